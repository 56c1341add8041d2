/*
 * Packs small models with NodeModelPacker::Pack and checks the package folder it leaves: scene
 * nodes, meshes, materials, copied textures, the SQLite element and quantity tables and the
 * thumbnail. A typical test writes its input into a temporary folder, packs it and reads the
 * result back through Packed or packedQuantities, which go through ModelManager and plain SQL.
 * Some results are held against a second source, vgx::CModelLoader for the same OBJ file or the
 * admesh program for volumes. Where input is refused, the tests expect a message and no package
 * folder, so each case packs to a path of its own.
 */
#include <NodeModelPacker.h>
#include <velotrand/ModelManager.h>
#include <velotrand/PackageWriter.h>

#include "Chunk3ds.h"
#include "KRVZip.h"
#include "BoxModelFiles.h"
#include "ObjBoxes.h"
#include "SignModel.h"
#include "TempDir.h"

#include <vgx/CModelLoader.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CTexture.h>
#include <vgx/CTextureState.h>
#include <vgx/CVisualNode.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <set>

using velo_trand::NodeModelPacker;
using vgx::CVec3f;

namespace {

// OBJ faces number their vertices over the whole file, so base carries the count from one box to
// the next. Boxes that go into the same file must share one base, and a new file starts again from
// 0.
QByteArray objBox(const char *name, const char *material, CVec3f min, CVec3f max, int &base)
{
    const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
    return testsupport::objBox(name, material, lo, hi, base);
}

// The three names cover the ways an id can be given: "101-柱" holds an id and a name, "beam" a name
// alone and "7" an id alone. The materials differ as well: plain, textured and see-through.
QString threeBoxes(const testsupport::TempDir &dir)
{
    int base = 0;
    QByteArray obj = "mtllib boxes.mtl\n";
    obj += objBox("101-柱", "concrete", {0, 0, 0}, {1, 1, 3}, base);
    obj += objBox("beam", "steel", {0, 0, 3}, {6, 0.5f, 3.5f}, base);
    obj += objBox("7", "glass", {2, 2, 0}, {4, 2.2f, 3}, base);
    dir.write(QStringLiteral("boxes.mtl"),
              "newmtl concrete\nKd 0.8 0.8 0.8\n"
              "newmtl steel\nKd 0.2 0.4 1.0\nmap_Kd tex/steel.png\n"
              "newmtl glass\nKd 0.5 0.7 0.9\nd 0.4\n");
    QImage tex(4, 4, QImage::Format_RGB32);
    tex.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tex.save(&buffer, "PNG");
    dir.write(QStringLiteral("tex/steel.png"), png);
    return dir.write(QStringLiteral("boxes.obj"), obj);
}

// With a single colour in a lossless format, a test can compare any one pixel exactly.
QByteArray pngOf(QColor color)
{
    QImage tex(4, 4, QImage::Format_RGB32);
    tex.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tex.save(&buffer, "PNG");
    return png;
}

// The package's user nodes and element rows, as read back.
struct Packed {
    velo_trand::ModelManager mm;
    std::vector<std::shared_ptr<velo_trand::MeshNode>> nodes;
    std::map<qint64, QString> elements;
    bool ok = false;

    explicit Packed(const QString &pkg)
    {
        velo_trand::AttachSceneContext ctx;
        if (!mm.AttachModel((pkg + QStringLiteral("/resource/model")).toStdString(), ctx)) return;
        for (const std::string &id : ctx.GetMainSceneIds())
            mm.FindScene(id)->ForeachUserNode([this](const std::shared_ptr<velo_trand::Node> &n) {
                // A user node of another type is stored as null rather than skipped, so the node
                // count still covers it. Code that walks the list has to allow for that.
                nodes.push_back(std::dynamic_pointer_cast<velo_trand::MeshNode>(n));
            });
        // Qt keeps connections by name for the whole process, so the package path goes into the
        // name to keep two packages apart.
        const QString connection = QStringLiteral("packed-") + pkg;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(pkg + QStringLiteral("/property/velotrand.db"));
            if (!db.open()) return;
            // The constructor runs the statement at once; no exec() is needed.
            QSqlQuery q(QStringLiteral("SELECT id, family_name FROM element"), db);
            while (q.next()) elements[q.value(0).toLongLong()] = q.value(1).toString();
        }
        // The block above has ended the lives of the database handle and the query. Removing a
        // connection that is still in use makes Qt warn and leaves open queries invalid.
        QSqlDatabase::removeDatabase(connection);
        ok = true;
    }

    // The nodes' boxes placed in the scene.
    vgx::CBox3f worldBox() const
    {
        vgx::CBox3f box;
        for (const auto &n : nodes) {
            if (!n) continue;
            const vgx::CBox3f &b = n->GetBoundingBox();
            const vgx::CMatrix4f &m = n->GetTransform();
            // The three bits of i choose the lower or upper bound on x, y and z: i = 5 takes the
            // upper x, lower y and upper z. All eight corners are needed, since a rotation may
            // make any of them the outermost.
            for (int i = 0; i < 8; ++i) {
                const CVec3f p(i & 1 ? b.Max().x : b.Min().x, i & 2 ? b.Max().y : b.Min().y,
                               i & 4 ? b.Max().z : b.Min().z);
                // Points are treated as row vectors, so the translation stands in row 3 of the
                // matrix and each column gives one coordinate of the result.
                box.AddPoint(CVec3f(p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
                                    p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
                                    p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)));
            }
        }
        return box;
    }
};


// Element id to quantity code ("TJ" volume, "MJ" area) to value.
std::map<qint64, std::map<QString, double>> packedQuantities(const QString &pkg)
{
    std::map<qint64, std::map<QString, double>> rows;
    const QString connection = QStringLiteral("q-") + pkg;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(pkg + QStringLiteral("/property/velotrand.db"));
        // A database that does not open gives an empty map, as does a package without quantities,
        // so callers check the size or the count first.
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT edo_id, code, value FROM edo_quantity"), db);
            while (q.next()) rows[q.value(0).toLongLong()][q.value(1).toString()] = q.value(2).toDouble();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

} // namespace

// One tall box, 1 x 1 x 5 m standing on the origin, written as its format
// declares it: it arrives standing, 1 x 1 x 5 with 5 m3 and 22 m2,
// whatever the file's up axis and length unit.
TEST(NodeModelPacker, ModelsStandAsTheirFileDeclares)
{
    using testsupport::BoxCorners;
    const BoxCorners zUp{{0, 0, 0}, {1, 1, 5}};
    // The same box in a Y-up frame: up is +Y, the scene's -Y is +Z.
    const BoxCorners yUp{{0, 0, -1}, {1, 5, 0}};
    // Both in s units a metre.
    auto zUpIn = [](float s) { return BoxCorners{{0, 0, 0}, {s, s, 5 * s}}; };
    // Turning Y-up into Z-up takes (x, y, z) to (x, -z, y). With s = 1000 the corner (1000, 5000,
    // -1000) becomes (1000, 1000, 5000), which is (1, 1, 5) in metres. That is why z runs from -s
    // to 0 here and not from 0 to s.
    auto yUpIn = [](float s) { return BoxCorners{{0, 0, -s}, {s, 5 * s, 0}}; };
    int base = 0;
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 5};
    struct Case {
        const char *file;
        QByteArray bytes;
    };
    // FBX gives its unit in centimetres, so 1 goes with 100 units a metre and 0.1 with 1000.
    // Collada gives it in metres, hence 0.01 and 0.0254, and an inch file has about 39.37 units a
    // metre. OBJ, STL and PLY declare neither axis nor unit and are expected to be taken as Z-up
    // metres.
    const std::vector<Case> cases = {
        {"z.obj", testsupport::objBox("box", nullptr, lo, hi, base)},
        {"z.stl", testsupport::stlBox(zUp)},
        {"z.ply", testsupport::plyBox(zUp)},
        {"z.3ds", testsupport::file3ds({testsupport::box3ds("box", "", 0, 0, 0, 1, 1, 5)})},
        {"z.dae", testsupport::daeBox(zUp, "Z_UP")},
        {"y.dae", testsupport::daeBox(yUp, "Y_UP")},
        {"z.ifc", testsupport::ifcBox(zUp)},
        {"z.fbx", testsupport::fbxBox(zUp, 2)},
        {"y.fbx", testsupport::fbxBox(yUp, 1)},
        {"y.gltf", testsupport::gltfBox(yUp, {{"box", {0, 0, 0}}})},
        {"y.glb", testsupport::gltfBox(yUp, {{"box", {0, 0, 0}}}, {}, true)},
        {"centimetres.fbx", testsupport::fbxBox(zUpIn(100), 2, {}, 1)},
        {"millimetres.fbx", testsupport::fbxBox(yUpIn(1000), 1, {}, 0.1f)},
        {"centimetres.dae", testsupport::daeBox(zUpIn(100), "Z_UP", {}, 0.01f)},
        {"inches.dae", testsupport::daeBox(yUpIn(1 / 0.0254f), "Y_UP", {}, 0.0254f)},
        {"millimetres.ifc", testsupport::ifcBox(zUpIn(1000), true)},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString in = dir.write(QString::fromLatin1(c.file), c.bytes);
        const QString pkg = dir.file(QStringLiteral("pkg-") + QString::fromLatin1(c.file));
        // Apart from the thumbnail the options stay at their defaults, so axis and unit have to
        // come from the file.
        NodeModelPacker::Options o;
        o.thumbnail = false;
        const auto r = NodeModelPacker::Pack(in, pkg, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const Packed p(pkg);
        ASSERT_TRUE(p.ok);
        const vgx::CBox3f box = p.worldBox();
        ASSERT_TRUE(box.IsValid());
        // The lower corner is checked as well as the size: a box turned the wrong way round could
        // still measure 1 x 1 x 5 but would lie on the other side of the origin.
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.Min()[k], 0.0f, 1e-4) << k;
            EXPECT_NEAR(box.Max()[k], k == 2 ? 5.0f : 1.0f, 1e-4) << k;
        }
        const auto quantities = packedQuantities(pkg);
        // One box has to arrive as one element, however the format nests its nodes.
        ASSERT_EQ(quantities.size(), 1u);
        const auto &element = quantities.begin()->second;
        ASSERT_EQ(element.count(QStringLiteral("TJ")), 1u);
        EXPECT_NEAR(element.at(QStringLiteral("TJ")), 5.0, 1e-3);
        // Two ends of 1 m2 and four sides of 5 m2.
        EXPECT_NEAR(element.at(QStringLiteral("MJ")), 22.0, 1e-3);
    }
}

TEST(NodeModelPacker, NonFiniteCoordinatesAreRefused)
{
    struct Case {
        const char *file;
        QByteArray bytes;
    };
    // 1e39 is a valid number in the text but lies beyond the range of a float, about 3.4e38, so it
    // becomes infinite once it is stored as one.
    const std::vector<Case> cases = {
        {"inf.obj", "o a\nv 0 0 0\nv inf 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"nan.obj", "o a\nv 0 0 0\nv 1 0 0\nv 0 nan 0\nf 1 2 3\n"},
        {"huge.obj", "o a\nv 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n"},
        {"inf.stl", "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex -inf 0 0\nvertex 0 1 0\n"
                    "endloop\nendfacet\nendsolid s\n"},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString in = dir.write(QString::fromLatin1(c.file), c.bytes);
        const QString pkg = dir.file(QStringLiteral("pkg-") + QString::fromLatin1(c.file));
        const auto r = NodeModelPacker::Pack(in, pkg);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QStringLiteral("不是有效数字"))) << r.error.toStdString();
        // A refusal must not leave a half-written folder that could pass for a package.
        EXPECT_FALSE(QFile::exists(pkg));
    }
    // Nothing gets past the writer either: JSON has no form for them.
    const float inf = std::numeric_limits<float>::infinity();
    // Each round spoils one place and leaves the other two finite: 0 a vertex position, 1 the
    // node's transform, 2 the node's bounding box.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        velo_trand::PackageWriter w;
        velo_trand::PackageWriter::MeshData mesh;
        // The mesh is a valid triangle apart from the one value, so nothing else can be the cause
        // of the refusal.
        mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, which == 0 ? inf : 1.0f, 0}};
        mesh.faces = {0, 1, 2};
        w.AddMesh("m", mesh);
        velo_trand::PackageWriter::NodeSpec node;
        node.type = "MeshNode";
        node.meshId = "m";
        // Row 3 holds the translation, so this is a node moved by an undefined distance along x.
        if (which == 1) node.transform(3, 0) = std::nanf("");
        if (which == 2) node.box = vgx::CBox3f(CVec3f(0, 0, 0), CVec3f(inf, 1, 1));
        w.AddScene("s1", {w.AddNode(node)});
        QString error;
        const QString pkg = dir.file(QStringLiteral("writer-%1").arg(which));
        EXPECT_FALSE(w.Write(pkg, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("not a finite number"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(pkg));
    }
    // The listing includes hidden folders, because leftovers under a name with "partial" in it
    // would escape the checks on the package paths themselves.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).filter(QStringLiteral("partial")).isEmpty());
}

// Nodes that share a name, carry no name or claim the same id stay apart:
// one element each with ids of their own.
TEST(NodeModelPacker, EveryVisibleNodeIsAnElementOfItsOwn)
{
    testsupport::TempDir dir;
    struct Case {
        const char *file;
        QByteArray bytes;
        std::map<qint64, QString> elements;
        int nodes;
    };
    int base = 0;
    // base is captured by reference, so the boxes made by successive calls number their vertices
    // on through the same file.
    auto box = [&base](const char *name, float x) {
        const float lo[3] = {x, 0, 0}, hi[3] = {x + 1, 1, 1};
        return testsupport::objBox(name, nullptr, lo, hi, base);
    };
    // Both of the first two names claim id 5. The first gets it and is called "a"; the second
    // keeps its whole text "5-b" as its name and takes a new id. The four boxes use vertices 1 to
    // 32, so the line added below joins 33 and 34.
    QByteArray obj = box("5-a", 0) + box("5-b", 2) + box("wall", 4) + box("wall", 6);
    // A node of lines only shows no surface and is no element.
    obj += "o edges\nv 0 0 9\nv 1 0 9\nl 33 34\n";
    const testsupport::BoxCorners unit{{0, 0, 0}, {1, 1, 1}};
    // New ids follow the highest one claimed: after 5 come 6, 7 and 8. The glTF names claim none,
    // so its ids begin at 1.
    const std::vector<Case> cases = {
        {"ids.obj", obj,
         {{5, QStringLiteral("a")}, {6, QStringLiteral("5-b")}, {7, QStringLiteral("wall")}, {8, QStringLiteral("wall")}},
         4},
        {"twins.gltf", testsupport::gltfBox(unit, {{"a", {0, 0, 0}}, {"a", {3, 0, 0}}, {"", {6, 0, 0}}}),
         {{1, QStringLiteral("a")}, {2, QStringLiteral("a")}, {3, QStringLiteral("*")}},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString in = dir.write(QString::fromLatin1(c.file), c.bytes);
        const QString pkg = dir.file(QStringLiteral("pkg-") + QString::fromLatin1(c.file));
        const auto r = NodeModelPacker::Pack(in, pkg);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The count in the result has to agree with the rows in the database, which are compared
        // below.
        EXPECT_EQ(r.elements, int(c.elements.size()));
        const Packed p(pkg);
        ASSERT_TRUE(p.ok);
        // "*": whatever name the reader gives a node without one.
        std::map<qint64, QString> elements = p.elements;
        // The name is masked only if the id is present, so a missing element still makes the maps
        // differ.
        for (const auto &[id, name] : c.elements)
            if (name == QLatin1String("*") && elements.count(id)) elements[id] = name;
        EXPECT_EQ(elements, c.elements);
        ASSERT_EQ(int(p.nodes.size()), c.nodes);
        std::set<std::string> ids;
        // A set drops repeats, so its size equals the node count only if no two nodes share a user
        // id.
        for (const auto &n : p.nodes) ids.insert(n->GetUserId());
        EXPECT_EQ(int(ids.size()), c.nodes);
    }
}

// The reader cuts an "o" name at its first space; the element keeps it all.
TEST(NodeModelPacker, ObjNamesAreKeptWhole)
{
    testsupport::TempDir dir;
    int base = 0;
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    // A number followed by a blank is an id too: 12 is split off and the three names after it get
    // 13, 14 and 15. The boxes lie in the same place on purpose of the check on names alone; equal
    // geometry does not merge them.
    QByteArray obj = testsupport::objBox("12 框架柱 KZ1 1F A-1", nullptr, lo, hi, base);
    obj += testsupport::objBox("框架梁 KL1 2F B-3", nullptr, lo, hi, base);
    obj += testsupport::objBox("plain", nullptr, lo, hi, base);
    QByteArray group = testsupport::objBox("x", nullptr, lo, hi, base);
    // The helper writes "o" lines, so the line is rewritten to show that a group name with blanks
    // is kept in the same way.
    group.replace("o x", "g 楼板 B1 3F A-1");
    obj += group;
    const QString pkg = dir.file(QStringLiteral("pkg"));
    ASSERT_TRUE(NodeModelPacker::Pack(dir.write(QStringLiteral("names.obj"), obj), pkg).ok);
    const Packed p(pkg);
    EXPECT_EQ(p.elements, (std::map<qint64, QString>{{12, QStringLiteral("框架柱 KZ1 1F A-1")},
                                                      {13, QStringLiteral("框架梁 KL1 2F B-3")},
                                                      {14, QStringLiteral("plain")},
                                                      {15, QStringLiteral("楼板 B1 3F A-1")}}));
}

TEST(NodeModelPacker, EmbeddedTexturesAreCopied)
{
    const testsupport::BoxCorners unit{{0, 0, 0}, {1, 1, 1}};
    const QByteArray png = pngOf(Qt::red);
    struct Case {
        const char *file;
        QByteArray bytes;
    };
    // An entry without bytes is a file that the block below puts on disk itself.
    const std::vector<Case> cases = {
        {"data-uri.gltf", testsupport::gltfBox(unit, {{"box", {0, 0, 0}}}, png)},
        {"binary.glb", testsupport::gltfBox(unit, {{"box", {0, 0, 0}}}, png, true)},
        {"embedded.fbx", testsupport::fbxBox(unit, 1, png)},
        {"zipped.zae", {}},
    };
    testsupport::TempDir dir;
    {
        // Zipped Collada: the model, its image and the manifest in one archive.
        dir.write(QStringLiteral("zae/manifest.xml"), "<?xml version=\"1.0\"?><dae_root>./box.dae</dae_root>");
        dir.write(QStringLiteral("zae/box.dae"), testsupport::daeBox(unit, "Z_UP", "wall.png"));
        dir.write(QStringLiteral("zae/wall.png"), png);
        // The archive object is given back through release() once it has been written out.
        IKRVZipFile *zip = createZipFile(QStringLiteral("zipped"));
        zip->addFolder(dir.file(QStringLiteral("zae")), false, QString(), QString(), 0);
        QFile out(dir.file(QStringLiteral("zipped.zae")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        zip->writeTo(&out);
        zip->release();
        // Closing flushes the archive to disk before the packer opens it.
        out.close();
        // With the loose folder gone, the picture can come only from inside the archive.
        QDir(dir.file(QStringLiteral("zae"))).removeRecursively();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString pkg = dir.file(QStringLiteral("pkg-") + QString::fromLatin1(c.file));
        const QString in = c.bytes.isEmpty() ? dir.file(QString::fromLatin1(c.file))
                                             : dir.write(QString::fromLatin1(c.file), c.bytes);
        const auto r = NodeModelPacker::Pack(in, pkg);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const Packed p(pkg);
        ASSERT_EQ(p.nodes.size(), 1u);
        // Follows the chain a viewer needs: node to material id, material to diffuse map, map to a
        // file name in the package's texture folder.
        const auto material = p.mm.FindMaterial(p.nodes[0]->GetMaterialId());
        ASSERT_TRUE(material && material->GetDiffuseMap());
        const std::string file = material->GetDiffuseMap()->GetSourceFile();
        ASSERT_FALSE(file.empty());
        const QImage copied(pkg + QStringLiteral("/resource/model/texture/") + QString::fromStdString(file));
        ASSERT_FALSE(copied.isNull());
        // The embedded picture is red all over, so one pixel tells whether its content came
        // through.
        EXPECT_EQ(copied.pixelColor(1, 1), QColor(Qt::red));
        // Texture coordinates run parallel to the positions, so the two arrays must be equally
        // long.
        if (QString::fromLatin1(c.file).endsWith(QLatin1String(".gltf"))) {
            const auto mesh = p.mm.FindMesh(p.nodes[0]->GetMeshId());
            ASSERT_TRUE(mesh);
            EXPECT_EQ(mesh->GetTexCoords().size(), mesh->GetPositions().size());
        }
    }
}

namespace {

// Where the package's first node shows its picture: the colour a quarter
// down from its top.
QColor packedColourNearTop(const QString &pkg)
{
    const Packed p(pkg);
    // Anything missing on the way comes back as an invalid colour, so the caller's comparison
    // fails or, for a lost texture, shows "neither".
    if (!p.ok || p.nodes.empty()) return QColor();
    const auto &node = p.nodes[0];
    const auto mesh = p.mm.FindMesh(node->GetMeshId());
    const auto material = p.mm.FindMaterial(node->GetMaterialId());
    if (!mesh || !material || !material->GetDiffuseMap()) return QColor();
    // Read as the scene reads its textures.
    const vgx::CRefPtr<vgx::CTexture> texture(new vgx::CTexture(
        pkg + QStringLiteral("/resource/model/texture/") + QString::fromStdString(material->GetDiffuseMap()->GetSourceFile())));
    const QImage image = texture->Image();
    // The top has to be found after the node's transform: a Y-up model keeps its own axes in the
    // mesh, and the node turns it upright. The formula is the row-vector one used in worldBox.
    std::vector<CVec3f> world;
    const vgx::CMatrix4f &m = node->GetTransform();
    for (const CVec3f &v : mesh->GetPositions())
        world.emplace_back(v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + m(3, 0),
                           v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + m(3, 1),
                           v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + m(3, 2));
    // Positions and texture coordinates belong together by index, so the order of the vertices
    // must not change above.
    return testsupport::colourNearTop(world, mesh->GetTexCoords(), image);
}

} // namespace

// A sign whose picture is red above and blue below shows red at its top,
// on the packer's road and on the model loader's; a glTF, whose v runs
// down the picture, shows its picture as it declares.
TEST(NodeModelPacker, PicturesStandTheRightWayUpOnBothRoads)
{
    testsupport::TempDir dir;
    dir.write(QStringLiteral("sign.png"), testsupport::signPicture());
    dir.write(QStringLiteral("sign.mtl"), testsupport::mtlSign("sign.png"));
    const QString obj = dir.write(QStringLiteral("sign.obj"), testsupport::objSign("sign.mtl"));
    // The glTF box's upper corners have v = 1: the picture's bottom row.
    const QString glb = dir.write(QStringLiteral("box.glb"),
                                  testsupport::gltfBox({{0, 0, -1}, {1, 5, 0}}, {{"box", {0, 0, 0}}},
                                                       testsupport::signPicture(), true));
    // The two files are expected to differ: the OBJ sign shows the upper half of its picture near
    // its top, the glTF box the lower half.
    const struct {
        QString file;
        const char *top;
    } cases[] = {{obj, "top"}, {glb, "bottom"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString pkg = c.file + QStringLiteral(".pkg");
        NodeModelPacker::Options o;
        o.thumbnail = false;
        const auto r = NodeModelPacker::Pack(c.file, pkg, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_STREQ(testsupport::signHalf(packedColourNearTop(pkg)), c.top);
    }

    // The second road loads the same OBJ file without packing it, so a picture flipped on one of
    // the two roads shows up as a difference.
    vgx::CRefPtr<vgx::CGroupNode> root(vgx::CModelLoader::LoadModel(vgx::CModelLoader::FORMAT_OBJ, obj));
    ASSERT_TRUE(root) << vgx::CModelLoader::LastError().toStdString();
    auto *group = dynamic_cast<vgx::CGroupNode *>(root->GetChild(0));
    // The visual node may hang directly under the root or one group deeper; both shapes are
    // accepted.
    vgx::CSceneNode *leaf = group && group->NumChildren() ? group->GetChild(0) : root->GetChild(0);
    auto *visual = dynamic_cast<vgx::CVisualNode *>(leaf);
    ASSERT_TRUE(visual);
    auto *r = dynamic_cast<vgx::CPrimitiveRenderable *>(visual->GetRenderable(0));
    ASSERT_TRUE(r && r->GetStateSet() && r->GetStateSet()->GetTextureState(0));
    // The loader's texture name is opened as a file path here, whereas the packed texture above is
    // read through vgx::CTexture.
    const QImage image(r->GetStateSet()->GetTextureState(0)->GetTextureName());
    EXPECT_STREQ(testsupport::signHalf(testsupport::colourNearTop(r->GetVertexArray(), r->GetTextureArray(0), image)),
                 "top");
}

// The picture kinds that models bring along are drawn, right way up.
TEST(NodeModelPacker, TexturesOfTheCommonKindsAreDrawn)
{
    // Some of these formats lose detail, so the tests ask which half of the sign a colour belongs
    // to and do not compare exact values.
    const struct {
        const char *file;
        QByteArray bytes;
    } cases[] = {
        {"sign.tga", testsupport::signTga()},
        {"sign-rle.tga", testsupport::signTga(true)},
        {"sign.bmp", testsupport::signPicture("BMP")},
        {"sign.tif", testsupport::signPicture("TIFF")},
        {"sign.jpg", testsupport::signPicture("JPG")},
        {"sign.dds", {}}, // written by ImageMagick below
    };
    testsupport::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        if (c.bytes.isEmpty()) {
            const QString png = dir.write(QStringLiteral("sign-for-dds.png"), testsupport::signPicture());
            // The folder must exist first, since convert does not create it.
            ASSERT_TRUE(QDir().mkpath(dir.file(name)));
            // An exit code of 0 is required before the packer runs, so a missing or failing
            // ImageMagick is not mistaken for a packing error.
            ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {png, QStringLiteral("-define"),
                                                                   QStringLiteral("dds:compression=dxt1"),
                                                                   QStringLiteral("dds:") + dir.file(name + '/' + name)}),
                      0);
        } else {
            // Both %1 are replaced by the same name, giving "sign.tga/sign.tga". Each kind has a
            // folder of its own because the names sign.mtl and sign.obj repeat.
            dir.write(QStringLiteral("%1/%1").arg(name), c.bytes);
        }
        dir.write(QStringLiteral("%1/sign.mtl").arg(name), testsupport::mtlSign(c.file));
        const QString obj = dir.write(QStringLiteral("%1/sign.obj").arg(name), testsupport::objSign("sign.mtl"));
        const QString pkg = dir.file(QStringLiteral("pkg-") + name);
        NodeModelPacker::Options o;
        o.thumbnail = false;
        ASSERT_TRUE(NodeModelPacker::Pack(obj, pkg, o).ok);
        EXPECT_STREQ(testsupport::signHalf(packedColourNearTop(pkg)), "top");
    }
}

// A texture named in another letter case, by a Windows path or below a
// folder spelt otherwise is found beside the model; one that is not there
// is named in the result, and the model still packs.
TEST(NodeModelPacker, TexturesAreFoundBesideTheModelInAnyLetterCase)
{
    testsupport::TempDir dir;
    dir.write(QStringLiteral("m/sign.png"), testsupport::signPicture());
    dir.write(QStringLiteral("m/Maps/Sign.jpg"), testsupport::signPicture("JPG"));
    // The Windows path matches no folder here, so its last part, Sign.png, has to find sign.png
    // beside the model. "maps/SIGN.JPG" has to match Maps/Sign.jpg in both parts. The missing
    // picture is reported by its file name without the folder.
    const struct {
        const char *name;
        QByteArray map;
        const char *shown; // "neither": drawn without its picture
        QStringList missing;
    } cases[] = {
        {"letter case", "SIGN.PNG", "top", {}},
        {"windows path", "D:\\projects\\house\\maps\\Sign.png", "top", {}},
        {"folder spelt otherwise", "maps/SIGN.JPG", "top", {}},
        {"not there", "textures\\gone.png", "neither", {QStringLiteral("gone.png")}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file stem, so material files of earlier cases stay as they are
        // while the two pictures are shared.
        const QByteArray stem = "s" + QByteArray::number(++n);
        dir.write(QStringLiteral("m/%1.mtl").arg(QString::fromLatin1(stem)), testsupport::mtlSign(c.map));
        const QString obj = dir.write(QStringLiteral("m/%1.obj").arg(QString::fromLatin1(stem)),
                                      testsupport::objSign(stem + ".mtl"));
        const QString pkg = dir.file(QStringLiteral("pkg-") + QString::fromLatin1(stem));
        NodeModelPacker::Options o;
        o.thumbnail = false;
        const auto r = NodeModelPacker::Pack(obj, pkg, o);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_STREQ(testsupport::signHalf(packedColourNearTop(pkg)), c.shown);
        // For the pictures that are found this list must be empty, so a false report fails as
        // well.
        EXPECT_EQ(r.missingTextures, c.missing);
    }
}

// Elements are named by what they are: an IFC item mapped into a named
// beam takes the beam's name, numbered where one beam holds several; no
// element is left without a name.
TEST(NodeModelPacker, ElementsTakeTheNameOfTheirNearestNamedAncestor)
{
    const testsupport::BoxCorners rafter{{0, 0, 0}, {0.2f, 4, 0.3f}};
    // Beam #100 shows the shared shape #106 twice, the second time moved by 3 along x; beam #200
    // shows it once, moved by 6 along y. That makes three elements from two names. The mapped
    // items carry no name of their own, so the name has to come from the beam above them.
    QByteArray beams = R"(#100=IFCBEAM('5kTvXnbbzCWw8lcMd1dR4o',#6,'Sparren-10',$,$,#101,#102,$);
#101=IFCLOCALPLACEMENT(#26,#21);
#102=IFCPRODUCTDEFINITIONSHAPE($,$,(#103));
#103=IFCSHAPEREPRESENTATION(#20,'Body','MappedRepresentation',(#104,#105));
#104=IFCMAPPEDITEM(#106,#108);
#105=IFCMAPPEDITEM(#106,#109);
#106=IFCREPRESENTATIONMAP(#21,#107);
#107=IFCSHAPEREPRESENTATION(#20,'Body','SweptSolid',(#110));
#108=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#22,$,$);
#109=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#120,$,$);
#120=IFCCARTESIANPOINT((3.,0.,0.));
#200=IFCBEAM('6kTvXnbbzCWw8lcMd1dR4o',#6,'Pfette-3',$,$,#101,#202,$);
#202=IFCPRODUCTDEFINITIONSHAPE($,$,(#203));
#203=IFCSHAPEREPRESENTATION(#20,'Body','MappedRepresentation',(#204));
#204=IFCMAPPEDITEM(#106,#208);
#208=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#220,$,$);
#220=IFCCARTESIANPOINT((0.,6.,0.));
)";
    // The solid starts at #110, the number that #107 refers to. The lower numbers used above, such
    // as #6, #20 and #26, have to be supplied by ifcModel.
    beams += testsupport::ifcBoxSolid(rafter, 110);
    testsupport::TempDir dir;
    const QString ifc = dir.write(QStringLiteral("roof.ifc"), testsupport::ifcModel(beams, "#100,#200"));
    const QString pkg = dir.file(QStringLiteral("pkg"));
    const auto r = NodeModelPacker::Pack(ifc, pkg);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QStringList names;
    // Binding the loop to a member of the temporary keeps the whole Packed object alive until the
    // loop ends.
    for (const auto &[id, name] : Packed(pkg).elements) names << name;
    // Sorting makes the checks independent of the ids: "Pfette" comes before "Sparren", and " (1)"
    // before " (2)".
    names.sort();
    ASSERT_EQ(names.size(), 3) << names.join(QStringLiteral(" | ")).toStdString();
    for (const QString &name : names) EXPECT_FALSE(name.contains(QStringLiteral("IfcMappedItem"))) << name.toStdString();
    EXPECT_TRUE(names[0].contains(QStringLiteral("Pfette-3"))) << names[0].toStdString();
    // A beam that holds a single item gets no number.
    EXPECT_FALSE(names[0].contains(QStringLiteral("(")));
    EXPECT_TRUE(names[1].contains(QStringLiteral("Sparren-10")) && names[1].endsWith(QStringLiteral(" (1)")))
        << names[1].toStdString();
    EXPECT_TRUE(names[2].contains(QStringLiteral("Sparren-10")) && names[2].endsWith(QStringLiteral(" (2)")))
        << names[2].toStdString();

    // An unnamed FBX model under a named one.
    QByteArray fbx = testsupport::fbxBox({{0, 0, 0}, {1, 1, 1}}, 2);
    // Three edits turn the helper's file into the wanted tree. The box loses its name, a Null
    // model 3000 named 楼梯 is added at the end of the objects, and the links are changed so that
    // box 2000 hangs under 3000 and 3000 under the root, 0.
    fbx.replace("\"Model::box\"", "\"Model::\"");
    fbx.replace("}\nConnections:", "\tModel: 3000, \"Model::楼梯\", \"Null\" {\n\t\tVersion: 232\n\t}\n}\nConnections:");
    fbx.replace("C: \"OO\",2000,0", "C: \"OO\",3000,0\n\tC: \"OO\",2000,3000");
    const QString stairs = dir.file(QStringLiteral("pkg-fbx"));
    ASSERT_TRUE(NodeModelPacker::Pack(dir.write(QStringLiteral("stairs.fbx"), fbx), stairs).ok);
    // There is one element and not two: the Null model has no surface and gives only its name.
    EXPECT_EQ(Packed(stairs).elements, (std::map<qint64, QString>{{1, QStringLiteral("楼梯")}}));

    // Nodes with no name of their own, nor any named above them: the
    // model's file name.
    const QString gltf = dir.write(QStringLiteral("anonymous.gltf"),
                                   testsupport::gltfBox({{0, 0, 0}, {1, 1, 1}}, {{"", {0, 0, 0}}, {"", {3, 0, 0}}}));
    // Two nodes fall back on the same file name, so the check is on how the name starts and leaves
    // room for a number after it.
    ASSERT_TRUE(NodeModelPacker::Pack(gltf, dir.file(QStringLiteral("pkg2"))).ok);
    for (const auto &[id, name] : Packed(dir.file(QStringLiteral("pkg2"))).elements)
        EXPECT_TRUE(name.startsWith(QStringLiteral("anonymous"))) << name.toStdString();
}

// Zero-area triangles (a repeated corner, three points on a line) go, on
// the packer's road as on the model loader's.
TEST(NodeModelPacker, DegenerateTrianglesGoOnBothRoads)
{
    testsupport::TempDir dir;
    // The first two faces make up a unit square. Of the other three, "1 1 2" and "3 3 3" repeat a
    // corner, and "1 2 5" joins x = 0, 1 and 2 on one line.
    const QString obj = dir.write(QStringLiteral("flat.obj"), "o sheet\n"
                                                               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 0 0\n"
                                                               "f 1 2 3\nf 1 3 4\n"
                                                               "f 1 1 2\nf 3 3 3\nf 1 2 5\n");
    const QString pkg = dir.file(QStringLiteral("pkg"));
    const auto r = NodeModelPacker::Pack(obj, pkg);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.triangles, 2);
    const Packed p(pkg);
    ASSERT_EQ(p.nodes.size(), 1u);
    // Two triangles of three indices each.
    EXPECT_EQ(p.mm.FindMesh(p.nodes[0]->GetMeshId())->GetFaces().size(), 6u);

    vgx::CRefPtr<vgx::CGroupNode> root(vgx::CModelLoader::LoadModel(vgx::CModelLoader::FORMAT_OBJ, obj));
    ASSERT_TRUE(root) << vgx::CModelLoader::LastError().toStdString();
    size_t loaded = 0;
    // Held in a std::function because the lambda has to call itself by name. It goes down through
    // the groups and adds up the triangles of each primitive it meets.
    std::function<void(vgx::CSceneNode *)> walk = [&](vgx::CSceneNode *n) {
        if (auto *g = dynamic_cast<vgx::CGroupNode *>(n))
            for (int i = 0; i < g->NumChildren(); ++i) walk(g->GetChild(i));
        if (auto *v = dynamic_cast<vgx::CVisualNode *>(n))
            for (int i = 0; i < v->GetRenderableCount(); ++i)
                if (auto *pr = dynamic_cast<vgx::CPrimitiveRenderable *>(v->GetRenderable(i)))
                    loaded += pr->GetIndexArray().size() / 3;
    };
    walk(root.get());
    EXPECT_EQ(loaded, 2u);
}

TEST(NodeModelPacker, ObjMeshesBecomeNamedElements)
{
    testsupport::TempDir dir;
    const QString obj = threeBoxes(dir);
    const QString pkg = dir.file(QStringLiteral("pkg"));
    const auto r = NodeModelPacker::Pack(obj, pkg);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.elements, 3);
    EXPECT_EQ(r.meshNodes, 3);
    // Twelve triangles for each of the three boxes. The 36 checked for a single mesh further down
    // is something else: three indices for each of its twelve triangles.
    EXPECT_EQ(r.triangles, 36);

    velo_trand::ModelManager mm;
    velo_trand::AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel((pkg + QStringLiteral("/resource/model")).toStdString(), ctx)) << mm.LastError();
    ASSERT_EQ(ctx.GetMainSceneIds().size(), 1u);
    std::map<std::string, std::shared_ptr<velo_trand::MeshNode>> byId;
    // The nodes are collected by id because the order in which the scene hands them out is not
    // part of this check.
    mm.FindScene(ctx.GetMainSceneIds()[0])->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) {
        byId[n->GetUserId()] = std::dynamic_pointer_cast<velo_trand::MeshNode>(n);
    });
    // Explicit ids kept, the unnumbered name numbered after the highest.
    ASSERT_EQ(byId.size(), 3u);
    // The highest given id is 101, so "beam" becomes 102, although 7 and 101 leave smaller numbers
    // free.
    ASSERT_TRUE(byId.count("101") && byId.count("7") && byId.count("102"));
    for (const auto &[id, node] : byId) {
        ASSERT_TRUE(node) << id;
        auto mesh = mm.FindMesh(node->GetMeshId());
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->GetFaces().size(), 36u);
        // One normal for each vertex.
        EXPECT_EQ(mesh->GetNormals().size(), mesh->GetPositions().size());
    }
    // The boxes are compared exactly, which works because these coordinates have exact float
    // values.
    EXPECT_EQ(byId["101"]->GetBoundingBox().Max(), CVec3f(1, 1, 3));
    EXPECT_EQ(byId["102"]->GetBoundingBox().Min(), CVec3f(0, 0, 3));

    auto glass = mm.FindMaterial(byId["7"]->GetMaterialId());
    ASSERT_TRUE(glass);
    // The opacity comes from the line "d 0.4" in the material file.
    EXPECT_NEAR(glass->GetOpacity(), 0.4f, 1e-6);
    auto steel = mm.FindMaterial(byId["102"]->GetMaterialId());
    ASSERT_TRUE(steel && steel->GetDiffuseMap());
    // The material refers to the picture by its bare file name; the folder "tex" from the material
    // file is dropped.
    EXPECT_EQ(steel->GetDiffuseMap()->GetSourceFile(), "steel.png");
    // Kd 0.2 0.4 1.0 times 255 is 51, 102 and 255, packed as red, green and blue: 0x33, 0x66,
    // 0xFF.
    EXPECT_EQ(steel->GetColor(), 0x3366FFu);
    EXPECT_TRUE(QFile::exists(pkg + QStringLiteral("/resource/model/texture/steel.png")));

    {
        // The handle and the query live in this block so that both are gone before the connection
        // is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("packer-test"));
        db.setDatabaseName(pkg + QStringLiteral("/property/velotrand.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("SELECT id, family_name FROM element ORDER BY id"), db);
        std::map<int, QString> names;
        while (q.next()) names[q.value(0).toInt()] = q.value(1).toString();
        // "7" names only the id: the element is named by the model file.
    EXPECT_EQ(names, (std::map<int, QString>{{7, QStringLiteral("boxes")}, {101, QStringLiteral("柱")}, {102, QStringLiteral("beam")}}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("packer-test"));

    const QImage thumb(pkg + QStringLiteral("/thumbnail/96.png"));
    ASSERT_EQ(thumb.size(), QSize(96, 96));
    // The model fills a good part of the picture; the corners stay clear.
    int drawn = 0;
    // Any pixel that is not fully transparent counts as drawn; more than 921 of the 9216 are asked
    // for.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) drawn += qAlpha(thumb.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 96 * 96 / 10);
    EXPECT_LE(qAlpha(thumb.pixel(0, 0)), 2); // within 2 units of clear
    EXPECT_LE(qAlpha(thumb.pixel(95, 95)), 2);
}

TEST(NodeModelPacker, YUpFilesAreTurnedUpright)
{
    testsupport::TempDir dir;
    int base = 0;
    // An OBJ file does not say which axis is up, so the box that is tall along y needs the yUp
    // option below.
    const QString obj = dir.write(QStringLiteral("tall.obj"), objBox("1", "none", {0, 0, 0}, {1, 5, 1}, base));
    const QString pkg = dir.file(QStringLiteral("pkg"));
    NodeModelPacker::Options o;
    o.yUp = true;
    o.thumbnail = false;
    ASSERT_TRUE(NodeModelPacker::Pack(obj, pkg, o).ok);
    velo_trand::ModelManager mm;
    velo_trand::AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel((pkg + QStringLiteral("/resource/model")).toStdString(), ctx));
    std::shared_ptr<velo_trand::Node> node;
    // The scene id is given directly here, and the one box in the file gives one node.
    mm.FindScene("s1")->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) { node = n; });
    ASSERT_TRUE(node);
    // +Y of the file becomes +Z of the scene.
    const vgx::CMatrix4f &t = node->GetTransform();
    // Row 1 of the matrix tells where the file's y axis goes: its z entry is 1 and its y entry 0.
    EXPECT_NEAR(t(1, 2), 1.0f, 1e-6);
    EXPECT_NEAR(t(1, 1), 0.0f, 1e-6);
    // With the thumbnail switched off the file must be absent, not just empty.
    EXPECT_FALSE(QFile::exists(pkg + QStringLiteral("/thumbnail/96.png")));
}

// A refusal says in the dialog's language what is wrong with the file and
// what to do, naming the file alone: never the reader's words, never the
// folders above the file.
TEST(NodeModelPacker, UnreadableInputsFailWithTheirReason)
{
    testsupport::TempDir dir;
    struct Case {
        const char *file;
        QByteArray bytes;
        const char *message;
    };
    // The length given for noise.glb keeps the zero bytes, which would otherwise end the string
    // early. The file has the right first letters, so it is the content after them that fails.
    const std::vector<Case> cases = {
        {"missing.obj", {}, "找不到模型文件"},
        {"noise.glb", QByteArray("glTF\x02\0\0\0garbage", 16), "已损坏或内容不完整"},
        {"empty.obj", "# nothing here\n", "没有可显示的面"},
        {"zero.obj", "", "是空的"},
        {"text.xyz", "just some words\n", "无法识别"},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n", "没有可显示的面"},
        {"points.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                       "end_header\n0 0 0\n1 0 0\n0 1 0\n", "没有可显示的面"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // A null array means that the file is not written at all, while "" for zero.obj is empty
        // but not null and gives a file of no bytes. isEmpty() would treat the two alike.
        const QString in = c.bytes.isNull() ? dir.file(QString::fromLatin1(c.file))
                                            : dir.write(QString::fromLatin1(c.file), c.bytes);
        const QString pkg = dir.file(QStringLiteral("out-") + QString::fromLatin1(c.file));
        const auto r = NodeModelPacker::Pack(in, pkg);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
        // A reason in brackets is never left empty.
        EXPECT_FALSE(r.error.contains(QStringLiteral("()"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.file))) << r.error.toStdString();
        // The temporary folder's path must not appear; the check above asks for the file's own
        // name.
        EXPECT_FALSE(r.error.contains(dir.path())) << r.error.toStdString();
        // What to do about it, and no sentence of the reader's.
        EXPECT_TRUE(r.error.contains(QStringLiteral("请"))) << r.error.toStdString();
        // Three Latin words in a row count as an English sentence. A file name such as
        // "missing.obj" does not match.
        EXPECT_FALSE(r.error.contains(QRegularExpression(QStringLiteral("[A-Za-z]+ [A-Za-z]+ [A-Za-z]+"))))
            << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(pkg));
    }
}

TEST(NodeModelPacker, ProgramReportsFailureByExitCode)
{
    testsupport::TempDir dir;
    const QString obj = threeBoxes(dir);
    QProcess p;
    // NODEMODEL_PACK is a string literal set at build time with the program to start.
    p.start(QStringLiteral(NODEMODEL_PACK), {obj, dir.file(QStringLiteral("ok"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Progress lines first, the summary last.
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("progress 0\n")) << out.toStdString();
    // The summary follows the last progress line directly, so this one text checks both its place
    // and its count.
    EXPECT_TRUE(out.contains("progress 100\n3 elements")) << out.toStdString();

    // The same QProcess can be started again because the earlier run has been waited for.
    p.start(QStringLiteral(NODEMODEL_PACK), {dir.file(QStringLiteral("none.obj")), dir.file(QStringLiteral("bad"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("找不到模型文件 none.obj")));

    // Without an output folder the call itself is wrong, which gives 2, whereas 1 stands for a
    // model that could not be packed.
    p.start(QStringLiteral(NODEMODEL_PACK), {obj});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
}

// Textures come only from the model's own folder, as regular files: a
// material naming any other path packs without its picture.
TEST(NodeModelPacker, TexturesOutsideTheModelFolderAreLeftOut)
{
    testsupport::TempDir dir;
    QImage tex(4, 4, QImage::Format_RGB32);
    tex.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tex.save(&buffer, "PNG");
    dir.write(QStringLiteral("model/tex/inside.png"), png);
    // This file lies one level above the folder that holds the models, and its picture is valid,
    // so its place is the one reason to leave it out.
    const QString outside = dir.write(QStringLiteral("secret.png"), png);
    ASSERT_TRUE(QFile::link(outside, dir.file(QStringLiteral("model/link.png"))));
    // The link sits inside the model folder but leads out of it, so the place it points to must
    // decide. /dev/zero is no regular file, and reading it would never come to an end.
    const struct { const char *name; QString map; bool taken; } cases[] = {
        {"below the model", QStringLiteral("tex/inside.png"), true},
        {"up and out", QStringLiteral("../secret.png"), false},
        {"absolute, outside", outside, false},
        {"a device", QStringLiteral("/dev/zero"), false},
        {"a link to outside", QStringLiteral("link.png"), false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int base = 0;
        const QString stem = QStringLiteral("m%1").arg(++n);
        dir.write(QStringLiteral("model/") + stem + QStringLiteral(".mtl"),
                  "newmtl paint\nKd 0.8 0.8 0.8\nmap_Kd " + c.map.toUtf8() + "\n");
        const QString obj = dir.write(QStringLiteral("model/") + stem + QStringLiteral(".obj"),
                                      "mtllib " + stem.toUtf8() + ".mtl\n" + objBox("1", "paint", {0, 0, 0}, {1, 1, 1}, base));
        const QString pkg = dir.file(QStringLiteral("out-") + stem);
        const auto r = NodeModelPacker::Pack(obj, pkg);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // A texture folder that does not exist lists as empty too, so a picture left out passes
        // whether or not the folder was made.
        const QStringList textures = QDir(pkg + QStringLiteral("/resource/model/texture")).entryList(QDir::Files);
        EXPECT_EQ(!textures.isEmpty(), c.taken) << textures.join(' ').toStdString();
    }
}

namespace {

using Triangle = std::array<CVec3f, 3>;

// The twelve outward triangles of a box.
std::vector<Triangle> boxTriangles(CVec3f lo, CVec3f hi)
{
    // Corner i is coded in bits as in worldBox: 1 for x, 2 for y, 4 for z.
    auto c = [&](int i) { return CVec3f(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    // Each row lists a face's corners counter-clockwise as seen from outside, so the signed volume
    // comes out positive. The order is bottom, top, then the sides at low y, high y, low x and
    // high x. Each face gives two triangles, which puts the top face at places 2 and 3 of the
    // result.
    static const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> out;
    for (const auto &q : quads) {
        out.push_back({c(q[0]), c(q[1]), c(q[2])});
        out.push_back({c(q[0]), c(q[2]), c(q[3])});
    }
    return out;
}

// Joins the lists and nothing more: where two boxes touch, both walls stay.
std::vector<Triangle> operator+(std::vector<Triangle> a, const std::vector<Triangle> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The volume admesh finds in the triangles, written as an ASCII STL file.
double admeshVolume(const testsupport::TempDir &dir, const QString &name, const std::vector<Triangle> &triangles)
{
    QByteArray stl = "solid s\n";
    for (const Triangle &t : triangles) {
        // The normals are left at zero; the order of the corners carries the outward direction.
        stl += "facet normal 0 0 0\nouter loop\n";
        // Nine significant digits are enough to bring a float back unchanged.
        for (const CVec3f &p : t)
            stl += "vertex " + QByteArray::number(p.x, 'g', 9) + ' ' + QByteArray::number(p.y, 'g', 9) + ' ' +
                   QByteArray::number(p.z, 'g', 9) + '\n';
        stl += "endloop\nendfacet\n";
    }
    stl += "endsolid s\n";
    const QString path = dir.write(name + QStringLiteral(".stl"), stl);
    QProcess p;
    p.start(QStringLiteral("admesh"), {path});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // admesh prints the volume as a label, a colon and a number, so the text from the colon to the
    // end of the line is read. If admesh does not run, there is no such label and -1 comes back,
    // which cannot match the positive volumes expected.
    const int at = out.indexOf(QStringLiteral("Volume"));
    if (at < 0) return -1;
    return out.mid(out.indexOf(QLatin1Char(':'), at) + 1).section(QLatin1Char('\n'), 0, 0).trimmed().toDouble();
}

} // namespace

// Closed elements get their volume and surface in the element store, in
// cubic and square metres; admesh finds the same volume in the same
// triangles. Open elements get none.
TEST(NodeModelPacker, ClosedElementsGetTheirVolumeAndSurface)
{
    // The base is a right triangle with sides 3, 4 and 5 and an area of 6. At height 2 the volume
    // is 12 and the surface 2 x 6 + 12 x 2 = 36.
    const CVec3f a(0, 0, 0), b(3, 0, 0), c(0, 4, 0), up(0, 0, 2);
    const std::vector<Triangle> prism{{a, c, b},           {a + up, b + up, c + up}, {a, b, b + up}, {a, b + up, a + up},
                                      {b, c, c + up},      {b, c + up, b + up},      {c, a, a + up}, {c, a + up, c + up}};
    std::vector<Triangle> open = boxTriangles({0, 0, 0}, {1, 1, 1});
    open.erase(open.begin() + 2, open.begin() + 4); // the top face is missing
    struct Shape {
        const char *name;
        std::vector<Triangle> triangles;
        double volume, area; // in model units; volume < 0: open
    };
    // The areas are sums over the parts. The steps have boxes of 1 x 2 x 1 and 1 x 2 x 2, with
    // volumes 2 + 4 = 6 and areas 10 + 16 = 26, so the wall where they touch counts on both sides.
    const std::vector<Shape> shapes{
        {"1-box", boxTriangles({0, 0, 0}, {2, 3, 4}), 24, 52},
        {"2-prism", prism, 12, 36},
        {"3-two boxes", boxTriangles({10, 0, 0}, {11, 1, 1}) + boxTriangles({13, 0, 0}, {14, 2, 1}), 3, 16},
        {"4-steps", boxTriangles({0, 10, 0}, {1, 12, 1}) + boxTriangles({1, 10, 0}, {2, 12, 2}), 6, 26},
        {"5-open", open, -1, 0},
    };
    testsupport::TempDir dir;
    QByteArray obj;
    int base = 0;
    for (const Shape &s : shapes) {
        // The number in front of each name becomes the element's id, so shape i is found under id
        // i + 1 below.
        obj += QByteArray("o ") + s.name + '\n';
        for (const Triangle &t : s.triangles) {
            // Each triangle writes three vertices of its own, so neighbours share positions but no
            // indices. Whether a shape is closed has to be found from the positions.
            for (const CVec3f &p : t)
                obj += "v " + QByteArray::number(p.x) + ' ' + QByteArray::number(p.y) + ' ' + QByteArray::number(p.z) + '\n';
            obj += "f " + QByteArray::number(base + 1) + ' ' + QByteArray::number(base + 2) + ' ' +
                   QByteArray::number(base + 3) + '\n';
            base += 3;
        }
    }
    const QString model = dir.write(QStringLiteral("shapes.obj"), obj);

    // The same file is packed twice with a different length given to one unit. In millimetres the
    // box of 24 cubic units becomes 24e-9 m3.
    for (const auto &[unit, metres] : std::vector<std::pair<const char *, double>>{{"m", 1.0}, {"mm", 0.001}}) {
        SCOPED_TRACE(unit);
        const QString pkg = dir.file(QStringLiteral("pkg-") + QLatin1String(unit));
        NodeModelPacker::Options options;
        options.thumbnail = false;
        options.metresPerUnit = metres;
        ASSERT_TRUE(NodeModelPacker::Pack(model, pkg, options).ok);
        std::map<qint64, std::map<QString, std::pair<double, QString>>> rows;
        const QString connection = QStringLiteral("quantities-") + pkg;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(pkg + QStringLiteral("/property/velotrand.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(QStringLiteral("SELECT edo_id, code, name, unit, value, is_enabled FROM edo_quantity"), db);
            while (q.next()) {
                EXPECT_EQ(q.value(5).toInt(), 1);
                // The name and the unit are joined, so that one comparison covers both columns.
                rows[q.value(0).toLongLong()][q.value(1).toString()] = {q.value(4).toDouble(),
                                                                         q.value(2).toString() + q.value(3).toString()};
            }
        }
        QSqlDatabase::removeDatabase(connection);
        for (size_t i = 0; i < shapes.size(); ++i) {
            const Shape &s = shapes[i];
            SCOPED_TRACE(s.name);
            // Asking for an id without rows adds an empty entry, which is what the open shape has
            // to show.
            const auto &element = rows[qint64(i + 1)];
            if (s.volume < 0) {
                EXPECT_TRUE(element.empty());
                continue;
            }
            ASSERT_EQ(element.count(QStringLiteral("TJ")), 1u);
            ASSERT_EQ(element.count(QStringLiteral("MJ")), 1u);
            // Dividing by these factors brings the stored values back to model units, so the same
            // relative tolerance holds for metres and millimetres.
            const double m3 = metres * metres * metres, m2 = metres * metres;
            EXPECT_EQ(element.at(QStringLiteral("TJ")).second, QStringLiteral("体积m3"));
            EXPECT_EQ(element.at(QStringLiteral("MJ")).second, QStringLiteral("面积m2"));
            EXPECT_NEAR(element.at(QStringLiteral("TJ")).first / m3, s.volume, 1e-6 * s.volume);
            EXPECT_NEAR(element.at(QStringLiteral("MJ")).first / m2, s.area, 1e-6 * s.area);
            // admesh gets the triangles in model units. Its figure is read from printed text, and
            // the tolerance is ten times wider than for the exact value.
            const double checked = admeshVolume(dir, QString::number(i + 1), s.triangles);
            EXPECT_NEAR(element.at(QStringLiteral("TJ")).first / m3, checked, 1e-5 * s.volume);
        }
    }
}
