/*
 * Opens a node-model package by parsing model.json, checking its ranges and links, and building
 * the objects that the Find methods then return by id. Array contents stay on disk: a mesh keeps
 * checked offsets and counts plus a shared handle on model.bin, and its getters read on demand.
 * AttachModel has to succeed before a lookup can find anything, and a rejected package leaves the
 * manager empty. Problems met while parsing are thrown as Failure and become the stored error text
 * in one place.
 */
#include "velotrand/ModelManager.h"

#include "ModelData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velo_trand {

static_assert(sizeof(vgx::CVec3f) == 12 && sizeof(vgx::CVec2f) == 8, "arrays are read straight into the vectors");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the data file is little-endian");

// ---- Mesh ----------------------------------------------------------------

bool Mesh::readRange(const Range &r, size_t elementSize, void *out) const
{
    // An array the package does not have counts as a successful read of nothing. Testing this
    // before m_data keeps such a mesh from being marked damaged.
    if (r.count == 0) return true;
    if (!m_data || !m_data->read(r.offset, r.count * elementSize, out)) {
        m_damaged = true;
        return false;
    }
    return true;
}

std::vector<vgx::CVec3f> Mesh::GetPositions() const
{
    // The count was checked against the size of model.bin during the attach, so this allocation is
    // bounded by the file's own size. A failed read gives an empty vector, and m_damaged tells
    // that apart from an array that was never there.
    std::vector<vgx::CVec3f> v(m_positions.count);
    if (!readRange(m_positions, sizeof(vgx::CVec3f), v.data())) v.clear();
    return v;
}

std::vector<uint32_t> Mesh::GetFaces() const
{
    std::vector<uint32_t> v(m_faces.count);
    if (!readRange(m_faces, sizeof(uint32_t), v.data())) return {};
    // The cast loses nothing because AttachModel refuses meshes with more than UINT32_MAX
    // positions.
    const uint32_t vertices = uint32_t(m_positions.count);
    // Index values are checked here and not at attach time, because the attach reads no array
    // contents. With 4 positions the indices 0 to 3 pass; a single 4 drops the whole list, so
    // callers can index the positions without testing again.
    for (uint32_t i : v) {
        if (i >= vertices) {
            m_damaged = true;
            return {};
        }
    }
    return v;
}

std::vector<vgx::CVec2f> Mesh::GetTexCoords() const
{
    std::vector<vgx::CVec2f> v(m_texCoords.count);
    if (!readRange(m_texCoords, sizeof(vgx::CVec2f), v.data())) v.clear();
    return v;
}

std::vector<vgx::CVec3f> Mesh::GetNormals() const
{
    std::vector<vgx::CVec3f> v(m_normals.count);
    if (!readRange(m_normals, sizeof(vgx::CVec3f), v.data())) v.clear();
    return v;
}

// ---- reading model.json ----------------------------------------------------

namespace {

// Limits of what one package may make a reader build.
constexpr uint64_t kMaxBuiltNodes = 2000000;
// 2 GiB. A package may always expand to this much geometry, however small its data file is.
constexpr uint64_t kMinGeometryBudget = uint64_t(2) << 30;
// A flat charge for each parametric node, whose geometry is not stored in model.bin and so has no
// size to look up.
constexpr uint64_t kParametricBytes = 4096;
constexpr uint32_t kMaxDepth = 1000;
// Ceiling for the running totals. Two values of at most 2^62 add up to at most 2^63, which still
// fits in 64 bits, so sums can be capped after the addition without wrapping.
constexpr uint64_t kSaturated = uint64_t(1) << 62;

struct Failure {
    std::string message;
};

// Leaves the parse from any depth, including the lambdas; AttachModel catches it and undoes what
// was built so far.
[[noreturn]] void fail(const std::string &m) { throw Failure{m}; }

// A missing or null key gives an empty text, so optional fields need no test of their own. A value
// of another type, such as a number, rejects the package.
std::string text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isString()) fail(std::string("\"") + key + "\" is not a text");
    return v.toString().toStdString();
}

int index(const QJsonValue &v, int size, const std::string &where)
{
    // A value that is not a number becomes -1 and is refused. The range test comes before int(d),
    // so the conversion never sees a value too large for an int. With size 5, the value 4 passes
    // while 5, 2.5 and "3" are refused.
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d >= size || d != double(int(d)))
        fail(where + ": node index out of range");
    return int(d);
}

// A bare file name: directory parts dropped, "." and ".." refused.
std::string bareFileName(const std::string &name)
{
    QString n = QString::fromStdString(name);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name. "maps\wood.png"
    // becomes "wood.png", and a name ending in a slash becomes empty, which the caller takes as no
    // texture.
    n = n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
    if (n == QLatin1String(".") || n == QLatin1String("..")) return {};
    return n.toStdString();
}

} // namespace

ModelManager::ModelManager() = default;
ModelManager::~ModelManager() = default;

// Drops the manager's own references only. A mesh that a caller still holds keeps model.bin open
// through its own handle.
void ModelManager::clear()
{
    m_data.reset();
    m_scenes.clear();
    m_meshes.clear();
    m_materials.clear();
    m_symbols.clear();
}

bool ModelManager::AttachModel(const std::string &modelPath, AttachSceneContext &context)
{
    // The earlier model goes before the new one is looked at, so a failed attach does not bring it
    // back.
    clear();
    m_error.clear();
    context.m_mainScenes.clear();
    const QString dir = QString::fromStdString(modelPath);
    try {
        QFile file(dir + QStringLiteral("/model.json"));
        // A pipe or device would block the read or never end.
        if (QFileInfo(file.fileName()).exists() && !QFileInfo(file.fileName()).isFile())
            fail("model.json is not a regular file");
        if (!file.open(QIODevice::ReadOnly))
            fail("not a node-model package: cannot open " + file.fileName().toStdString());
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &pe);
        if (pe.error != QJsonParseError::NoError)
            fail("model.json is damaged: " + pe.errorString().toStdString() + " at offset " +
                 std::to_string(pe.offset));
        if (!doc.isObject()) fail("model.json is not an object");
        const QJsonObject root = doc.object();
        if (root.value(QLatin1String("format")).toString() != QLatin1String("nodemodel"))
            fail("not a node-model package of this program (models converted by the model-viewing cloud "
                 "are in their maker's own format and cannot be read)");
        if (root.value(QLatin1String("version")).toInt(-1) != 1)
            fail("node-model package version " +
                 std::to_string(root.value(QLatin1String("version")).toInt(-1)) + " is not supported (1 is)");

        // Local until the end: if a later check throws, the manager's m_data has never been set.
        auto data = std::make_shared<ModelData>();
        std::string err;
        if (!data->open((dir + QStringLiteral("/model.bin")).toStdString(), err)) fail(err);
        const uint64_t dataSize = data->size();

        // Meshes.
        for (const QJsonValue &entry : root.value(QLatin1String("meshes")).toArray()) {
            const QJsonObject m = entry.toObject();
            const std::string id = text(m, "id");
            auto mesh = std::make_shared<Mesh>();
            // Every mesh shares the one open file, so it stays readable for as long as any of them
            // lives.
            mesh->m_data = data;
            // Fills one [offset, count] pair, the offset in bytes and the count in elements. An
            // absent key leaves the range as it was, and a value that is not an array yields -1
            // for both parts and fails.
            auto range = [&](const char *key, size_t elementSize, Mesh::Range &out) {
                const QJsonValue v = m.value(QLatin1String(key));
                if (v.isUndefined() || v.isNull()) return;
                const QJsonArray a = v.toArray();
                const double off = a.at(0).toDouble(-1), cnt = a.at(1).toDouble(-1);
                if (a.size() != 2 || off < 0 || cnt < 0 || off != double(uint64_t(off)) ||
                    cnt != double(uint64_t(cnt)))
                    fail("mesh " + id + ": \"" + key + "\" is not [offset, count]");
                out.offset = uint64_t(off);
                out.count = size_t(cnt);
                // Multiplying as double keeps a huge count from wrapping round to a small product.
                // With 1200 bytes in the file, offset 0 and 12-byte positions, a count of 100 just
                // fits and 101 does not. This is also what keeps the product in readRange from
                // overflowing.
                if (out.offset > dataSize || double(out.count) * double(elementSize) > double(dataSize - out.offset))
                    fail("mesh " + id + ": \"" + key + "\" lies outside model.bin");
            };
            range("positions", sizeof(vgx::CVec3f), mesh->m_positions);
            range("faces", sizeof(uint32_t), mesh->m_faces);
            range("texCoords", sizeof(vgx::CVec2f), mesh->m_texCoords);
            range("normals", sizeof(vgx::CVec3f), mesh->m_normals);
            if (mesh->m_faces.count % 3 != 0) fail("mesh " + id + ": face indices are not whole triangles");
            if (mesh->m_positions.count > UINT32_MAX) fail("mesh " + id + ": too many vertices");
            // Texture coordinates and normals are optional, but when present there must be one for
            // each position, so one vertex index serves all three arrays.
            for (const Mesh::Range *r : {&mesh->m_texCoords, &mesh->m_normals})
                if (r->count != 0 && r->count != mesh->m_positions.count)
                    fail("mesh " + id + ": per-vertex arrays differ in length from the positions");
            // A repeated id replaces the earlier mesh; materials, scenes and symbols behave the
            // same way.
            m_meshes[id] = mesh;
        }

        // Materials.
        for (const QJsonValue &entry : root.value(QLatin1String("materials")).toArray()) {
            const QJsonObject m = entry.toObject();
            const std::string id = text(m, "id");
            auto mat = std::make_shared<Material>();
            const std::string color = text(m, "color");
            if (!color.empty()) {
                bool ok = false;
                // Base 0 lets the prefix decide, so "0xFF8000" is read as hexadecimal and "255" as
                // decimal. The mask keeps the low 24 bits.
                mat->m_color = QString::fromStdString(color).toUInt(&ok, 0) & 0xFFFFFFu;
                if (!ok) fail("material " + id + ": colour \"" + color + "\" is not a number");
            }
            mat->m_opacity = float(m.value(QLatin1String("opacity")).toDouble(1.0));
            // An opacity out of range becomes fully opaque and is not clamped: both 1.5 and -0.2
            // give 1. The negated form also catches a NaN, for which every comparison is false.
            if (!(mat->m_opacity >= 0 && mat->m_opacity <= 1)) mat->m_opacity = 1.0f;
            const std::string map = bareFileName(text(m, "diffuseMap"));
            if (!map.empty()) {
                mat->m_diffuseMap = std::make_shared<Texture>();
                mat->m_diffuseMap->m_sourceFile = map;
            }
            m_materials[id] = mat;
        }

        // Nodes: made first, then linked, then checked for cycles.
        const QJsonArray nodes = root.value(QLatin1String("nodes")).toArray();
        const int count = nodes.size();
        std::vector<std::shared_ptr<Node>> made(static_cast<size_t>(count));
        // Links are held as indices until the graph has been checked. A child may also come later
        // in the array than its parent, so it may not exist yet when the parent is read.
        std::vector<std::vector<int>> children(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const QJsonObject o = nodes.at(i).toObject();
            const std::string where = "node " + std::to_string(i);
            const std::string type = text(o, "type");
            std::shared_ptr<Node> n;
            if (type == "GroupNode" || type == "CellNode") {
                auto g = type == "CellNode" ? std::make_shared<CellNode>() : std::make_shared<GroupNode>();
                const QJsonArray c = o.value(QLatin1String("children")).toArray();
                children[size_t(i)].reserve(size_t(c.size()));
                for (const QJsonValue &v : c) children[size_t(i)].push_back(index(v, count, where));
                n = g;
            } else if (type == "MeshNode") {
                auto m = std::make_shared<MeshNode>();
                m->m_meshId = text(o, "meshId");
                m->m_materialId = text(o, "materialId");
                n = m;
            } else if (type == "PGeomNode") {
                auto p = std::make_shared<PGeometryNode>();
                p->m_geometryType = text(o, "geometryType");
                p->m_parameters = text(o, "parameters");
                p->m_materialId = text(o, "materialId");
                n = p;
            } else if (type == "SymbolInstance") {
                auto s = std::make_shared<SymbolInstanceNode>();
                s->m_symbolId = text(o, "symbolId");
                n = s;
            } else {
                // An unknown type does not reject the package. The node still fills its slot,
                // because links are array positions, but its own children are not read.
                n = std::make_shared<OtherNode>();
            }
            n->m_type = type;
            n->m_userId = text(o, "userId");
            const QJsonValue t = o.value(QLatin1String("transform"));
            if (!t.isUndefined() && !t.isNull()) {
                const QJsonArray a = t.toArray();
                if (a.size() != 16) fail(where + ": transform is not 16 numbers");
                for (int k = 0; k < 16; ++k) n->m_transform.m[k] = float(a.at(k).toDouble());
            }
            const QJsonValue b = o.value(QLatin1String("bbox"));
            if (!b.isUndefined() && !b.isNull()) {
                const QJsonArray a = b.toArray();
                if (a.size() != 6) fail(where + ": bbox is not 6 numbers");
                n->m_box = vgx::CBox3f(vgx::CVec3f(float(a.at(0).toDouble()), float(a.at(1).toDouble()),
                                                   float(a.at(2).toDouble())),
                                       vgx::CVec3f(float(a.at(3).toDouble()), float(a.at(4).toDouble()),
                                                   float(a.at(5).toDouble())));
            }
            made[size_t(i)] = n;
        }
        // A symbol instance stands for its symbol's subtree, so it counts as
        // an edge too: an instance inside its own symbol would never end.
        std::map<std::string, int> symbolIndex;
        for (const QJsonValue &entry : root.value(QLatin1String("symbols")).toArray()) {
            const QJsonObject o = entry.toObject();
            const std::string id = text(o, "id");
            // A symbol without a node fails here, since the missing value is not a number.
            const int at = index(o.value(QLatin1String("node")), count, "symbol " + id);
            symbolIndex[id] = at;
            m_symbols[id] = made[size_t(at)];
        }
        std::vector<std::vector<int>> edges = children;
        for (int i = 0; i < count; ++i) {
            if (const auto *s = dynamic_cast<const SymbolInstanceNode *>(made[size_t(i)].get())) {
                const auto sym = symbolIndex.find(s->m_symbolId);
                // An instance of an unknown symbol gets no edge, so it counts as a single node
                // without geometry.
                if (sym != symbolIndex.end()) edges[size_t(i)].push_back(sym->second);
            }
        }
        // What a reader builds from each node when every parent and every
        // instance gets a copy of its own: nodes, geometry bytes and levels,
        // added up as the walk below finishes each node (saturating).
        std::vector<uint64_t> built(size_t(count), 0), bytes(size_t(count), 0);
        std::vector<uint32_t> depth(size_t(count), 0);
        // Geometry bytes of the node alone, without its children. The 24 is 12 for a position and
        // 12 for a normal: 1000 vertices with 6000 indices and no texture coordinates cost 24000 +
        // 24000 = 48000 bytes. A mesh id that is not found costs nothing.
        auto ownBytes = [&](int i) -> uint64_t {
            const Node *n = made[size_t(i)].get();
            if (const auto *m = dynamic_cast<const MeshNode *>(n)) {
                const auto mesh = m_meshes.find(m->m_meshId);
                if (mesh == m_meshes.end()) return 0;
                const Mesh &x = *mesh->second;
                // Normals are made when the package has none.
                return uint64_t(x.m_positions.count) * 24 + uint64_t(x.m_faces.count) * 4 +
                       uint64_t(x.m_texCoords.count) * 8;
            }
            return dynamic_cast<const PGeometryNode *>(n) ? kParametricBytes : 0;
        };
        // Runs once per node, after all its edges are finished, so the children's totals are
        // final. Repeated edges are added each time: a leaf builds 1 node, a group listing it
        // twice 1 + 1 + 1 = 3, and a group listing that group twice 1 + 3 + 3 = 7. The levels take
        // the maximum instead and come to 1, 2 and 3.
        auto finish = [&](int i) {
            uint64_t nodesBuilt = 1, geometry = ownBytes(i);
            uint32_t levels = 0;
            for (int c : edges[size_t(i)]) {
                nodesBuilt = std::min(nodesBuilt + built[size_t(c)], kSaturated);
                geometry = std::min(geometry + bytes[size_t(c)], kSaturated);
                levels = std::max(levels, depth[size_t(c)]);
            }
            built[size_t(i)] = nodesBuilt;
            bytes[size_t(i)] = geometry;
            depth[size_t(i)] = levels + 1;
            if (depth[size_t(i)] > kMaxDepth)
                fail("nodes are nested deeper than " + std::to_string(kMaxDepth) + " levels");
        };
        // Depth-first colouring: 1 on the current path, 2 done.
        std::vector<char> state(size_t(count), 0);
        // Starting from every node also covers those that no scene reaches, so a cycle or
        // excessive depth anywhere rejects the package.
        for (int start = 0; start < count; ++start) {
            if (state[size_t(start)]) continue;
            // An explicit stack, because the depth limit is applied only as nodes finish;
            // recursion could go as deep as there are nodes before that. Each entry holds a node
            // and the position of its next edge.
            std::vector<std::pair<int, size_t>> stack{{start, 0}};
            state[size_t(start)] = 1;
            while (!stack.empty()) {
                // These refer into the stack's last entry, so they must not be used after the pop
                // or the emplace_back below.
                auto &[node, next] = stack.back();
                const auto &kids = edges[size_t(node)];
                if (next == kids.size()) {
                    state[size_t(node)] = 2;
                    finish(node);
                    stack.pop_back();
                    continue;
                }
                const int child = kids[next++];
                // Meeting a node that is still on the path closes a cycle. A node in state 2 is
                // merely shared, which is allowed, and its stored totals are used again.
                if (state[size_t(child)] == 1)
                    fail("node " + std::to_string(child) + " is its own ancestor");
                if (state[size_t(child)] == 0) {
                    state[size_t(child)] = 1;
                    stack.emplace_back(child, 0);
                }
            }
        }
        // Linked only after the cycle check: nodes that own each other through shared pointers
        // would never be freed.
        for (int i = 0; i < count; ++i) {
            if (children[size_t(i)].empty()) continue;
            // The cast holds because only the GroupNode and CellNode branch fills children.
            auto *g = static_cast<GroupNode *>(made[size_t(i)].get());
            g->m_children.reserve(children[size_t(i)].size());
            for (int c : children[size_t(i)]) g->m_children.push_back(made[size_t(c)]);
        }

        // Scenes and symbols.
        std::map<std::string, std::vector<int>> sceneIndices;
        for (const QJsonValue &entry : root.value(QLatin1String("scenes")).toArray()) {
            const QJsonObject o = entry.toObject();
            const std::string id = text(o, "id");
            auto scene = std::make_shared<Scene>();
            const QJsonArray a = o.value(QLatin1String("nodes")).toArray();
            scene->m_nodes.reserve(size_t(a.size()));
            std::vector<int> &indices = sceneIndices[id];
            // Keeps the indices in step with m_scenes when an id is repeated, so the budget counts
            // the scene that lookups will return.
            indices.clear();
            for (const QJsonValue &v : a) {
                indices.push_back(index(v, count, "scene " + id));
                scene->m_nodes.push_back(made[size_t(indices.back())]);
            }
            m_scenes[id] = scene;
        }
        uint64_t sceneNodes = 0, sceneBytes = 0;
        for (const QJsonValue &v : root.value(QLatin1String("mainScenes")).toArray()) {
            if (!v.isString()) fail("mainScenes holds a value that is not a text");
            context.m_mainScenes.push_back(v.toString().toStdString());
            const auto scene = sceneIndices.find(context.m_mainScenes.back());
            // A main scene that does not exist stays in the context's list but adds nothing to the
            // totals; FindScene returns null for it.
            if (scene == sceneIndices.end()) continue;
            for (int i : scene->second) {
                // A scene listed twice among the main scenes, or a node listed twice in a scene,
                // is counted twice.
                sceneNodes = std::min(sceneNodes + built[size_t(i)], kSaturated);
                sceneBytes = std::min(sceneBytes + bytes[size_t(i)], kSaturated);
            }
        }
        // Shared nodes and symbols are built once per use: a few kilobytes
        // of description can stand for more than any computer holds.
        if (sceneNodes > kMaxBuiltNodes)
            fail("the model expands to more than " + std::to_string(kMaxBuiltNodes) + " nodes");
        // A 500 MiB data file gets the 2 GiB minimum, while one of 3 GiB may expand to 6 GiB.
        const uint64_t geometryBudget = std::max(kMinGeometryBudget, 2 * dataSize);
        if (sceneBytes > geometryBudget)
            fail("the model expands to more than " + std::to_string(geometryBudget >> 20) + " MiB of geometry");
        m_data = data;
    } catch (const Failure &f) {
        // The maps were filled while parsing, so they hold part of the rejected package until this
        // clears them.
        clear();
        context.m_mainScenes.clear();
        m_error = f.message;
        return false;
    }
    return true;
}

namespace {
// Looks up without inserting, which operator[] would do; an unknown id gives a null pointer.
template <typename T>
std::shared_ptr<T> findIn(const std::map<std::string, std::shared_ptr<T>> &map, const std::string &id)
{
    const auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}
} // namespace

std::shared_ptr<Scene> ModelManager::FindScene(const std::string &id) const { return findIn(m_scenes, id); }
std::shared_ptr<Mesh> ModelManager::FindMesh(const std::string &id) const { return findIn(m_meshes, id); }
std::shared_ptr<Material> ModelManager::FindMaterial(const std::string &id) const { return findIn(m_materials, id); }
std::shared_ptr<Node> ModelManager::FindSymbol(const std::string &id) const { return findIn(m_symbols, id); }

bool ModelManager::EnsureDirectory(const std::string &path)
{
    const QString p = QString::fromStdString(path);
    // mkpath also succeeds when the directory is already there.
    return QDir().mkpath(p) && QFileInfo(p).isDir();
}

} // namespace velo_trand
