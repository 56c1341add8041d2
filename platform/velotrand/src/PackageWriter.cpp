#include "velotrand/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <sqlite3.h>

namespace velo_trand {

int PackageWriter::AddNode(NodeSpec node)
{
    m_nodes.push_back(std::move(node));
    return int(m_nodes.size() - 1);
}

void PackageWriter::AddMesh(const std::string &id, MeshSpec mesh) { m_meshes.emplace_back(id, std::move(mesh)); }

void PackageWriter::AddMaterial(const std::string &id, MaterialSpec material)
{
    m_materials.emplace_back(id, std::move(material));
}

void PackageWriter::AddScene(const std::string &id, std::vector<int> nodes, bool main)
{
    m_scenes.emplace_back(id, std::move(nodes));
    if (main) m_mainScenes.push_back(id);
}

void PackageWriter::AddSymbol(const std::string &id, int node) { m_symbols[id] = node; }

void PackageWriter::AddElement(int64_t id, const QString &familyName) { m_elements.emplace_back(id, familyName); }

void PackageWriter::AddTexture(const QString &fileName, const QByteArray &bytes)
{
    m_textures.emplace_back(QFileInfo(fileName).fileName(), bytes);
}

namespace {

QString str(const std::string &s) { return QString::fromStdString(s); }

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool writeElements(const QString &path, const std::vector<std::pair<int64_t, QString>> &rows, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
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
        sqlite3_bind_text(st, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) *error = QStringLiteral("cannot write %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
    return ok;
}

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
    size_t total = 0;
    for (const auto &m : m_meshes)
        total += m.second.positions.size() * 12 + m.second.faces.size() * 4 + m.second.texCoords.size() * 8 +
                 m.second.normals.size() * 12;
    bin.reserve(int(std::min<size_t>(total, size_t(INT32_MAX))));
    auto append = [&bin](const void *p, size_t bytes, size_t count) {
        QJsonArray range{double(bin.size()), double(count)};
        bin.append(static_cast<const char *>(p), int(bytes));
        return range;
    };
    QJsonObject meshes;
    for (const auto &[id, m] : m_meshes) {
        QJsonObject o;
        o.insert(QStringLiteral("positions"), append(m.positions.data(), m.positions.size() * 12, m.positions.size()));
        o.insert(QStringLiteral("faces"), append(m.faces.data(), m.faces.size() * 4, m.faces.size()));
        if (!m.texCoords.empty())
            o.insert(QStringLiteral("texCoords"),
                     append(m.texCoords.data(), m.texCoords.size() * 8, m.texCoords.size()));
        if (!m.normals.empty())
            o.insert(QStringLiteral("normals"), append(m.normals.data(), m.normals.size() * 12, m.normals.size()));
        meshes.insert(str(id), o);
    }

    QJsonObject materials;
    for (const auto &[id, m] : m_materials) {
        QJsonObject o{{QStringLiteral("color"),
                       QStringLiteral("0x") + QStringLiteral("%1").arg(m.color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper()},
                      {QStringLiteral("opacity"), double(m.opacity)}};
        if (!m.diffuseMap.empty()) o.insert(QStringLiteral("diffuseMap"), str(m.diffuseMap));
        materials.insert(str(id), o);
    }

    QJsonArray nodes;
    for (const NodeSpec &n : m_nodes) {
        QJsonObject o{{QStringLiteral("type"), str(n.type)}, {QStringLiteral("userId"), str(n.userId)}};
        if (!n.transform.IsIdentity()) {
            QJsonArray t;
            for (float v : n.transform.m) t.append(double(v));
            o.insert(QStringLiteral("transform"), t);
        }
        if (n.box.IsValid())
            o.insert(QStringLiteral("bbox"), QJsonArray{n.box.m_min.x, n.box.m_min.y, n.box.m_min.z, n.box.m_max.x,
                                                        n.box.m_max.y, n.box.m_max.z});
        if (!n.children.empty()) {
            QJsonArray c;
            for (int i : n.children) c.append(i);
            o.insert(QStringLiteral("children"), c);
        }
        auto put = [&o](const char *key, const std::string &v) {
            if (!v.empty()) o.insert(QLatin1String(key), str(v));
        };
        put("meshId", n.meshId);
        put("materialId", n.materialId);
        put("geometryType", n.geometryType);
        put("parameters", n.parameters);
        put("symbolId", n.symbolId);
        nodes.append(o);
    }

    QJsonObject scenes;
    for (const auto &[id, list] : m_scenes) {
        QJsonArray a;
        for (int i : list) a.append(i);
        scenes.insert(str(id), QJsonObject{{QStringLiteral("nodes"), a}});
    }
    QJsonArray mainScenes;
    for (const std::string &id : m_mainScenes) mainScenes.append(str(id));
    QJsonObject symbols;
    for (const auto &[id, node] : m_symbols) symbols.insert(str(id), node);

    const QJsonObject root{{QStringLiteral("format"), QStringLiteral("nodemodel")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("mainScenes"), mainScenes},
                           {QStringLiteral("scenes"), scenes},
                           {QStringLiteral("nodes"), nodes},
                           {QStringLiteral("symbols"), symbols},
                           {QStringLiteral("meshes"), meshes},
                           {QStringLiteral("materials"), materials}};
    if (!writeFile(modelDir + QStringLiteral("/model.bin"), bin, error)) return false;
    if (!writeFile(modelDir + QStringLiteral("/model.json"), QJsonDocument(root).toJson(QJsonDocument::Compact),
                   error))
        return false;
    for (const auto &[name, bytes] : m_textures)
        if (!writeFile(modelDir + QStringLiteral("/texture/") + name, bytes, error)) return false;
    if (!writeElements(dir + QStringLiteral("/property/velotrand.db"), m_elements, error)) return false;
    if (!m_thumbnail.isNull() && !m_thumbnail.save(dir + QStringLiteral("/thumbnail/96.png"), "PNG")) {
        *error = QStringLiteral("cannot write the thumbnail");
        return false;
    }
    return true;
}

bool PackageWriter::Write(const QString &packageDir, QString *error) const
{
    QString dummy;
    if (!error) error = &dummy;
    const QFileInfo target(packageDir);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    const QString tmp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") +
                        QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".partial");
    if (!writeInto(tmp, error)) {
        QDir(tmp).removeRecursively();
        return false;
    }
    // Replace an earlier package only once the new one is complete.
    const QString old = tmp + QStringLiteral(".old");
    const bool hadOld = target.exists();
    if (hadOld && !QDir().rename(target.absoluteFilePath(), old)) {
        QDir(tmp).removeRecursively();
        *error = QStringLiteral("cannot replace %1").arg(target.absoluteFilePath());
        return false;
    }
    if (!QDir().rename(tmp, target.absoluteFilePath())) {
        if (hadOld) QDir().rename(old, target.absoluteFilePath());
        QDir(tmp).removeRecursively();
        *error = QStringLiteral("cannot move the package to %1").arg(target.absoluteFilePath());
        return false;
    }
    if (hadOld) QDir(old).removeRecursively();
    return true;
}

} // namespace velo_trand
