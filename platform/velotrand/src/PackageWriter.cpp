/*
 * Collects a model's parts in memory through the Add methods and writes them out as one package
 * directory. Write builds everything in a hidden sibling directory and renames it into place, so
 * the target path never shows a half-written package. Inside it, writeInto packs the mesh arrays
 * into model.bin while the JSON text records where each one starts, then adds the textures, the
 * element database and an optional thumbnail. The Add methods check nothing; size limits and
 * non-finite numbers are caught during writing.
 */
#include "velotrand/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <KRVJsonText.h>

#include <sqlite3.h>

#include <cmath>

namespace velo_trand {

// The returned index is how children, scenes and symbols refer to this node. It stays valid
// because nodes are only appended and are written in the same order.
int PackageWriter::AddNode(NodeSpec node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size() - 1);
}

void PackageWriter::AddMesh(const std::string &id, MeshData mesh) { m_meshes.emplace_back(id, std::move(mesh)); }

void PackageWriter::AddMaterial(const std::string &id, MaterialData material)
{
    m_materials.emplace_back(id, std::move(material));
}

void PackageWriter::AddScene(const std::string &id, std::vector<int> nodes, bool main)
{
    m_scenes.emplace_back(id, std::move(nodes));
    if (main) m_mainScenes.push_back(id);
}

// A second call with the same id replaces the node, unlike the other Add methods, which append.
void PackageWriter::AddSymbol(const std::string &id, int node) { m_symbols[id] = node; }

void PackageWriter::AddElement(int64_t id, const QString &familyName) { m_elements.emplace_back(id, familyName); }

void PackageWriter::AddTexture(const QString &fileName, const QByteArray &bytes)
{
    // Only the last path part is kept, so the file lands directly in the texture directory.
    m_textures.emplace_back(QFileInfo(fileName).fileName(), bytes);
}

namespace {

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // The flush brings out errors of buffered data, such as a full disk, while they can still be
    // reported; the destructor could not return them.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

// Creates the database in a single transaction, which avoids a commit for each row. Once a step
// fails, ok skips the remaining ones, but the statements are still finalized and the connection
// closed. Closing without the COMMIT rolls the rows back.
bool writeElements(const QString &path, const std::vector<std::pair<int64_t, QString>> &rows,
                   const std::vector<PackageWriter::Quantity> &quantities, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
        // A failed open usually still hands out a handle, needed for the message and then to be
        // closed.
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "BEGIN; CREATE TABLE element(id INTEGER NOT NULL, family_name TEXT NOT NULL DEFAULT '');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO element(id, family_name) VALUES (?, ?)", -1, &st, nullptr) ==
                   SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const QByteArray name = rows[i].second.toUtf8();
        sqlite3_bind_int64(st, 1, rows[i].first);
        // SQLITE_TRANSIENT makes SQLite copy the bytes. The binding outlives sqlite3_reset,
        // whereas name is gone at the end of each pass.
        sqlite3_bind_text(st, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        // A statement has to be reset before it can be bound and stepped again.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // If an earlier step failed, the second prepare is skipped and the later finalize would
    // otherwise get the freed statement; on null it does nothing.
    st = nullptr;
    ok = ok && sqlite3_exec(db,
                            "CREATE TABLE edo_quantity(edo_id INTEGER NOT NULL, code TEXT, name TEXT, unit TEXT,"
                            " display_index REAL, value REAL, is_shown INTEGER, is_enabled INTEGER);",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO edo_quantity VALUES (?, ?, ?, ?, ?, ?, 1, 1)", -1, &st, nullptr) ==
                   SQLITE_OK;
    for (size_t i = 0; ok && i < quantities.size(); ++i) {
        const PackageWriter::Quantity &q = quantities[i];
        const QByteArray code = q.code.toUtf8(), name = q.name.toUtf8(), unit = q.unit.toUtf8();
        sqlite3_bind_int64(st, 1, q.id);
        sqlite3_bind_text(st, 2, code.constData(), code.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, unit.constData(), unit.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, q.displayIndex);
        sqlite3_bind_double(st, 6, q.value);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The message belongs to the connection, so it is fetched before the close.
    if (!ok) *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return ok;
}

} // namespace

namespace {

// JSON text written straight out: large models have hundreds of thousands
// of nodes and meshes, which a document object would sort key by key.
class JsonText {
public:
    std::string out;
    // Set when a number was not finite: JSON has no form for it.
    bool nonFinite = false;
    void raw(const char *s) { out += s; }
    void str(const std::string &s) { krvjson::appendQuoted(out, s); }
    void num(double v)
    {
        if (!std::isfinite(v)) {
            // Writing goes on with a 0 in place of the number, which spares every caller a test;
            // writeInto looks at the flag once, at the end.
            nonFinite = true;
            v = 0;
        }
        krvjson::appendGeneral(out, v, 9);
    }
    void num(uint64_t v) { krvjson::appendUnsigned(out, v); }
    // The key is not escaped, so it must be a plain name without quotes or backslashes, as the
    // literals passed here are.
    void key(const char *k)
    {
        out += '"';
        out += k;
        out += "\":";
    }
    void ints(const std::vector<int> &v)
    {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            krvjson::appendInteger(out, v[i]);
        }
        out += ']';
    }
};

} // namespace

bool PackageWriter::writeInto(const QString &dir, QString *error) const
{
    const QString modelDir = dir + QStringLiteral("/resource/model");
    for (const QString &sub : {modelDir + QStringLiteral("/texture"), dir + QStringLiteral("/property"),
                               dir + QStringLiteral("/thumbnail")}) {
        if (!QDir().mkpath(sub)) {
            *error = QStringLiteral("cannot create %1").arg(sub);
            return false;
        }
    }

    QByteArray bin;
    // Summed before anything is copied, because the buffer calls below take an int. The factors
    // are bytes per element: 4 vertices, 6 indices and no other arrays give 48 + 24 = 72.
    size_t total = 0;
    for (const auto &m : m_meshes)
        total += m.second.positions.size() * 12 + m.second.faces.size() * 4 + m.second.texCoords.size() * 8 +
                 m.second.normals.size() * 12;
    if (total > size_t(INT32_MAX)) {
        *error = QStringLiteral("the model's arrays exceed 2 GB");
        return false;
    }
    auto finite = [](const void *data, size_t n) {
        const float *p = static_cast<const float *>(data);
        for (size_t i = 0; i < n; ++i)
            if (!std::isfinite(p[i])) return false;
        return true;
    };
    // Coordinates go into model.bin as raw bytes and never pass through JsonText::num, so its flag
    // would miss them.
    for (const auto &[id, m] : m_meshes)
        if (!finite(m.positions.data(), m.positions.size() * 3) || !finite(m.normals.data(), m.normals.size() * 3) ||
            !finite(m.texCoords.data(), m.texCoords.size() * 2)) {
            *error = QStringLiteral("mesh %1 holds a coordinate that is not a finite number").arg(QString::fromStdString(id));
            return false;
        }
    bin.reserve(int(total));
    JsonText j;
    // Writes the [offset, count] pair and then appends the array, so the offset has to be taken
    // before the append. For a first mesh with 4 vertices and 6 indices the positions get [0,4]
    // and the faces [48,6], and the next mesh starts at 72. The leading comma relies on a key
    // having been written before.
    auto range = [&](const char *key, const void *p, size_t bytes, size_t count) {
        j.raw(",");
        j.key(key);
        j.raw("[");
        j.num(uint64_t(bin.size()));
        j.raw(",");
        j.num(uint64_t(count));
        j.raw("]");
        bin.append(static_cast<const char *>(p), int(bytes));
    };

    j.raw("{\"format\":\"nodemodel\",\"version\":1,\"mainScenes\":[");
    for (size_t i = 0; i < m_mainScenes.size(); ++i) {
        if (i) j.raw(",");
        j.str(m_mainScenes[i]);
    }
    j.raw("],\n\"scenes\":[");
    for (size_t i = 0; i < m_scenes.size(); ++i) {
        j.raw(i ? ",\n{" : "{");
        j.key("id");
        j.str(m_scenes[i].first);
        j.raw(",");
        j.key("nodes");
        j.ints(m_scenes[i].second);
        j.raw("}");
    }
    j.raw("],\n\"symbols\":[");
    bool first = true;
    for (const auto &[id, node] : m_symbols) {
        j.raw(first ? "{" : ",{");
        first = false;
        j.key("id");
        j.str(id);
        j.raw(",");
        j.key("node");
        j.num(uint64_t(node));
        j.raw("}");
    }
    j.raw("],\n\"materials\":[");
    for (size_t i = 0; i < m_materials.size(); ++i) {
        const MaterialData &m = m_materials[i].second;
        j.raw(i ? ",\n{" : "{");
        j.key("id");
        j.str(m_materials[i].first);
        j.raw(",");
        j.key("color");
        // Six digits with leading zeros: 255 becomes "0x0000FF". Only the digits are put in upper
        // case, as the reader expects a prefix it can recognise and the "0x" is added apart.
        j.str("0x" + QStringLiteral("%1").arg(m.color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper().toStdString());
        j.raw(",");
        j.key("opacity");
        j.num(double(m.opacity));
        if (!m.diffuseMap.empty()) {
            j.raw(",");
            j.key("diffuseMap");
            j.str(m.diffuseMap);
        }
        j.raw("}");
    }
    j.raw("],\n\"meshes\":[");
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        const MeshData &m = m_meshes[i].second;
        j.raw(i ? ",\n{" : "{");
        j.key("id");
        j.str(m_meshes[i].first);
        range("positions", m.positions.data(), m.positions.size() * 12, m.positions.size());
        range("faces", m.faces.data(), m.faces.size() * 4, m.faces.size());
        // Optional arrays are left out when empty, which the reader takes as absent.
        if (!m.texCoords.empty()) range("texCoords", m.texCoords.data(), m.texCoords.size() * 8, m.texCoords.size());
        if (!m.normals.empty()) range("normals", m.normals.data(), m.normals.size() * 12, m.normals.size());
        j.raw("}");
    }
    j.raw("],\n\"nodes\":[");
    // The position in this array is the node's index, so no node may be skipped or moved here.
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const NodeSpec &n = m_nodes[i];
        j.raw(i ? ",\n{" : "{");
        j.key("type");
        j.str(n.type);
        j.raw(",");
        j.key("userId");
        j.str(n.userId);
        // An identity transform is left out, which keeps the text short for models with very many
        // nodes.
        if (!n.transform.IsIdentity()) {
            j.raw(",");
            j.key("transform");
            j.raw("[");
            for (int k = 0; k < 16; ++k) {
                if (k) j.raw(",");
                j.num(double(n.transform.m[k]));
            }
            j.raw("]");
        }
        if (n.box.IsValid()) {
            j.raw(",");
            j.key("bbox");
            const float b[6] = {n.box.m_min.x, n.box.m_min.y, n.box.m_min.z, n.box.m_max.x, n.box.m_max.y, n.box.m_max.z};
            j.raw("[");
            for (int k = 0; k < 6; ++k) {
                if (k) j.raw(",");
                j.num(double(b[k]));
            }
            j.raw("]");
        }
        if (!n.children.empty()) {
            j.raw(",");
            j.key("children");
            j.ints(n.children);
        }
        // Empty fields are omitted; on reading, a missing text comes back as an empty one, so
        // nothing is lost.
        auto put = [&j](const char *key, const std::string &v) {
            if (v.empty()) return;
            j.raw(",");
            j.key(key);
            j.str(v);
        };
        put("meshId", n.meshId);
        put("materialId", n.materialId);
        put("geometryType", n.geometryType);
        put("parameters", n.parameters);
        put("symbolId", n.symbolId);
        j.raw("}");
    }
    j.raw("]}\n");
    // Tested before the first file is written, since the text then holds zeros in place of the
    // real values.
    if (j.nonFinite) {
        *error = QStringLiteral("the model holds a placement, box or opacity that is not a finite number");
        return false;
    }

    if (!writeFile(modelDir + QStringLiteral("/model.bin"), bin, error)) return false;
    if (j.out.size() > size_t(INT32_MAX)) {
        *error = QStringLiteral("the model description exceeds 2 GB");
        return false;
    }
    // fromRawData does not copy the text, so j has to live until writeFile returns.
    if (!writeFile(modelDir + QStringLiteral("/model.json"), QByteArray::fromRawData(j.out.data(), int(j.out.size())),
                   error))
        return false;
    for (const auto &[name, bytes] : m_textures)
        if (!writeFile(modelDir + QStringLiteral("/texture/") + name, bytes, error)) return false;
    if (!writeElements(dir + QStringLiteral("/property/velotrand.db"), m_elements, m_quantities, error)) return false;
    // A package without a thumbnail is valid; only a failed save is an error.
    if (!m_thumbnail.isNull() && !m_thumbnail.save(dir + QStringLiteral("/thumbnail/96.png"), "PNG")) {
        *error = QStringLiteral("cannot write the thumbnail");
        return false;
    }
    return true;
}

bool PackageWriter::Write(const QString &packageDir, QString *error) const
{
    QString dummy;
    // Lets the helpers write to *error without testing for null.
    if (!error) error = &dummy;
    const QFileInfo target(packageDir);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    // Kept beside the target so that the rename stays within one directory. For "/out/house" the
    // name is "/out/.house.", 32 hexadecimal digits and ".partial"; the fresh UUID keeps two
    // writers of the same target apart.
    const QString tmp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") +
                        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".partial");
    if (!writeInto(tmp, error)) {
        QDir(tmp).removeRecursively();
        return false;
    }
    // Replace an earlier package only once the new one is complete.
    const QString old = tmp + QStringLiteral(".old");
    const bool hadOld = target.exists();
    // The earlier package is moved aside first because a directory is not renamed over an existing
    // one.
    if (hadOld && !QDir().rename(target.absoluteFilePath(), old)) {
        QDir(tmp).removeRecursively();
        *error = QStringLiteral("cannot replace %1").arg(target.absoluteFilePath());
        return false;
    }
    if (!QDir().rename(tmp, target.absoluteFilePath())) {
        // Puts the earlier package back when the new one cannot take its place.
        if (hadOld) QDir().rename(old, target.absoluteFilePath());
        QDir(tmp).removeRecursively();
        *error = QStringLiteral("cannot move the package to %1").arg(target.absoluteFilePath());
        return false;
    }
    // Deleted last, when the new package is already in place; the result of this clean-up does not
    // change the return value.
    if (hadOld) QDir(old).removeRecursively();
    return true;
}

} // namespace velo_trand
