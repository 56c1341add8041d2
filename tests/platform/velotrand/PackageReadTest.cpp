/*
 * Tests that write small model packages into a temporary folder with PackageWriter, load them
 * through ModelManager::AttachModel, and check either what comes back or the text in LastError.
 * Many of them start from sample(), whose node numbers follow from the order of its AddNode calls;
 * the damage cases edit model.json by those numbers, so the two must change together. Write takes
 * the package root, while AttachModel takes the resource/model folder inside it. The last test
 * leaves models aside and gives hand-built SQLite files to ReadElementNames.
 */
#include <velotrand/ElementNames.h>
#include <velotrand/ModelManager.h>
#include <velotrand/PackageWriter.h>

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

using velo_trand::AttachSceneContext;
using velo_trand::ModelManager;
using velo_trand::PackageWriter;
using vgx::CVec3f;

namespace {

// A package with one of everything: a group holding a mesh node and a box,
// a symbol instance, an unknown node, two scenes.
PackageWriter sample()
{
    PackageWriter w;
    PackageWriter::MeshData mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {0, 1, 2};
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    w.AddMesh("m1", mesh);
    // The directory parts in the texture path are deliberate: the round trip expects just
    // "win.png" back.
    w.AddMaterial("glass", {0x336699, 0.25f, "sub/dir/../win.png"});
    PackageWriter::NodeSpec m;
    m.type = "MeshNode";
    m.userId = "17";
    m.meshId = "m1";
    m.materialId = "glass";
    m.transform = vgx::CMatrix4f::Translation(CVec3f(5, 6, 7));
    // AddNode returns the node's index, which groups, symbols and scenes use to refer to it, so
    // children are added before their parent. The order here gives mesh 0, box 1, group 2,
    // instance 3 and odd 4, and the damage cases rely on these numbers.
    const int meshNode = w.AddNode(m);
    PackageWriter::NodeSpec box;
    box.type = "PGeomNode";
    box.userId = "18";
    box.geometryType = "box";
    box.box = vgx::CBox3f(CVec3f(0, 0, 0), CVec3f(2, 4, 6));
    const int boxNode = w.AddNode(box);
    PackageWriter::NodeSpec group;
    group.type = "CellNode";
    group.children = {meshNode, boxNode};
    const int groupNode = w.AddNode(group);
    PackageWriter::NodeSpec inst;
    inst.type = "SymbolInstance";
    inst.userId = "19";
    // The symbol is named before AddSymbol defines it further down; the reference goes by id, not
    // by index.
    inst.symbolId = "sym";
    const int instNode = w.AddNode(inst);
    PackageWriter::NodeSpec odd;
    odd.type = "Lamp";
    const int oddNode = w.AddNode(odd);
    // The box node is now used twice, as the group's second child and as the root of the symbol.
    // The round trip checks that both lead to one object.
    w.AddSymbol("sym", boxNode);
    w.AddScene("a", {groupNode, instNode});
    w.AddScene("b", {oddNode});
    // The element number 17 is also the user id of the mesh node.
    w.AddElement(17, QStringLiteral("柱"));
    return w;
}

// Gives the folder that AttachModel expects, from the package root that Write was given.
QString modelDir(const QString &package) { return package + QStringLiteral("/resource/model"); }

// Reads the model description for editing. If the file can't be opened or parsed, the result is an
// empty object, not an error.
QJsonObject readJson(const QString &package)
{
    QFile f(modelDir(package) + QStringLiteral("/model.json"));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Puts an edited description back in place of the old one. The function returns void because
// ASSERT_TRUE needs that; a failed assertion leaves this helper and marks the test failed, but
// does not itself end the calling test.
void writeJson(const QString &package, const QJsonObject &o)
{
    QFile f(modelDir(package) + QStringLiteral("/model.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
}

} // namespace

// Writes sample() and compares the loaded objects with the values set there, using dynamic_cast to
// check which class each node type string became.
TEST(VeloTrandPackage, RoundTripKeepsEveryKindOfNode)
{
    testsupport::TempDir dir;
    const QString pkg = dir.file(QStringLiteral("p"));
    QString error;
    ASSERT_TRUE(sample().Write(pkg, &error)) << error.toStdString();

    ModelManager mm;
    AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel(modelDir(pkg).toStdString(), ctx)) << mm.LastError();
    // The scene ids come back in the order of the AddScene calls.
    ASSERT_EQ(ctx.GetMainSceneIds(), (std::vector<std::string>{"a", "b"}));

    auto scene = mm.FindScene("a");
    ASSERT_TRUE(scene);
    std::vector<std::shared_ptr<velo_trand::Node>> top;
    // The visit yields scene "a"'s two direct nodes, the group and the instance. The mesh and box
    // inside the group are not visited; they are reached through GetChild below.
    scene->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) { top.push_back(n); });
    ASSERT_EQ(top.size(), 2u);
    auto *cell = dynamic_cast<velo_trand::CellNode *>(top[0].get());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->GetNodeType(), "CellNode");
    // The group was written without a user id, which reads back as an empty string.
    EXPECT_TRUE(cell->GetUserId().empty());
    ASSERT_EQ(cell->GetCount(), 2);
    auto *mesh = dynamic_cast<velo_trand::MeshNode *>(cell->GetChild(0).get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->GetUserId(), "17");
    // The translation (5, 6, 7) sits in the fourth row of the matrix, so x is at (3, 0) and z at
    // (3, 2).
    EXPECT_EQ(mesh->GetTransform()(3, 0), 5.0f);
    EXPECT_EQ(mesh->GetTransform()(3, 2), 7.0f);
    auto *box = dynamic_cast<velo_trand::PGeometryNode *>(cell->GetChild(1).get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetGeometryType(), "box");
    EXPECT_EQ(box->GetBoundingBox().Max(), CVec3f(2, 4, 6));
    // The mesh node was written without a box, and none is worked out from its vertices, even
    // though the mesh has some.
    EXPECT_FALSE(mesh->GetBoundingBox().IsValid());
    // The symbol is the very box node the group holds.
    EXPECT_EQ(mm.FindSymbol("sym").get(), cell->GetChild(1).get());
    EXPECT_FALSE(mm.FindSymbol("nope"));

    auto m = mm.FindMesh("m1");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetPositions(), (std::vector<CVec3f>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(m->GetFaces(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m->GetNormals().size(), 3u);
    ASSERT_EQ(m->GetTexCoords().size(), 3u);
    EXPECT_EQ(m->GetTexCoords()[1].x, 1.0f);
    // Asked after the getters above on purpose: array data is read when a getter needs it, so
    // damage can show up as late as that.
    EXPECT_FALSE(m->IsDamaged());

    auto glass = mm.FindMaterial("glass");
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass->GetColor(), 0x336699u);
    EXPECT_FLOAT_EQ(glass->GetOpacity(), 0.25f);
    ASSERT_TRUE(glass->GetDiffuseMap());
    // Directory parts never reach the texture path.
    EXPECT_EQ(glass->GetDiffuseMap()->GetSourceFile(), "win.png");

    auto other = mm.FindScene("b");
    ASSERT_TRUE(other);
    // "Lamp" is not a type the reader has a class for, so the node arrives as OtherNode but keeps
    // its type string.
    other->ForeachUserNode([](const std::shared_ptr<velo_trand::Node> &n) {
        EXPECT_EQ(n->GetNodeType(), "Lamp");
        EXPECT_TRUE(dynamic_cast<velo_trand::OtherNode *>(n.get()));
    });
    EXPECT_TRUE(QFile::exists(pkg + QStringLiteral("/property/velotrand.db")));
}

// Spoils model.json in one way per case, and expects AttachModel to fail with a fitting message
// and leave nothing behind.
TEST(VeloTrandPackage, DamagedPackagesAreRefusedWithTheirReason)
{
    // The message is a fragment to be found somewhere in LastError, so the wording around it may
    // change freely.
    struct Case {
        const char *name;
        std::function<void(QJsonObject &)> edit;
        const char *message;
    };
    // Edits the entry of an id in one of the model's id-keyed arrays.
    auto entry = [](const char *array, const char *id, std::function<void(QJsonObject &)> edit) {
        // Captures by value, because the returned function runs after entry() has returned. The
        // array and id pointers stay valid since the callers pass string literals.
        return [=](QJsonObject &o) {
            QJsonArray a = o[array].toArray();
            for (int i = 0; i < a.size(); ++i) {
                QJsonObject e = a[i].toObject();
                if (e["id"].toString() != QLatin1String(id)) continue;
                edit(e);
                // toObject() gives a copy, so the edited entry must go back into the array, and
                // the array into the model, or the edit is lost.
                a[i] = e;
            }
            o[array] = a;
        };
    };
    // Replaces one data range of mesh "m1" with another [offset, count] pair. For example, {36, 2}
    // on "faces" asks for two indices, which can't form a triangle.
    auto meshRange = [&](const char *key, QJsonArray range) {
        return entry("meshes", "m1", [key, range](QJsonObject &m) { m[key] = range; });
    };
    // Sets one key of the node at index i, again copying out and storing back at both levels.
    auto node = [](int i, const char *key, QJsonValue v) {
        return [=](QJsonObject &o) {
            QJsonArray nodes = o["nodes"].toArray();
            QJsonObject n = nodes[i].toObject();
            n[key] = v;
            nodes[i] = n;
            o["nodes"] = nodes;
        };
    };
    // Node numbers are those of sample(), which has nodes 0 to 4: child 99 doesn't exist, and
    // children {0, 2} on node 2 make the group its own child. Normals {0, 2} give two normals for
    // three positions. The instance case needs two edits to close a loop: the symbol is pointed at
    // node 2, and node 2 then takes instance 3 as a child, so expanding 3 leads to 2 and back to
    // 3.
    const std::vector<Case> cases = {
        {"foreign format", [](QJsonObject &o) { o["format"] = "lumora"; }, "maker's own format"},
        {"newer version", [](QJsonObject &o) { o["version"] = 2; }, "version 2"},
        {"positions past the data", meshRange("positions", {0, 1000}), "outside model.bin"},
        {"negative offset", meshRange("faces", {-4, 3}), "is not [offset, count]"},
        {"faces not whole triangles", meshRange("faces", {36, 2}), "whole triangles"},
        {"normals of another length", meshRange("normals", {0, 2}), "differ in length"},
        {"child out of range", node(2, "children", QJsonArray{0, 99}), "out of range"},
        {"group inside itself", node(2, "children", QJsonArray{0, 2}), "its own ancestor"},
        {"instance inside its symbol",
         [&](QJsonObject &o) {
             // The symbol is the cell, which the instance is then placed in.
             entry("symbols", "sym", [](QJsonObject &s) { s["node"] = 2; })(o);
             QJsonArray nodes = o["nodes"].toArray();
             QJsonObject cell = nodes[2].toObject();
             cell["children"] = QJsonArray{0, 3};
             nodes[2] = cell;
             o["nodes"] = nodes;
         },
         "its own ancestor"},
        {"transform of 9 numbers", node(0, "transform", QJsonArray{1, 0, 0, 0, 1, 0, 0, 0, 1}), "16 numbers"},
        {"colour not a number",
         entry("materials", "glass", [](QJsonObject &g) { g["color"] = "blue"; }),
         "is not a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and package for each case keep one edit from reaching the next.
        testsupport::TempDir dir;
        const QString pkg = dir.file(QStringLiteral("p"));
        ASSERT_TRUE(sample().Write(pkg, nullptr));
        QJsonObject o = readJson(pkg);
        c.edit(o);
        writeJson(pkg, o);
        ModelManager mm;
        AttachSceneContext ctx;
        EXPECT_FALSE(mm.AttachModel(modelDir(pkg).toStdString(), ctx));
        EXPECT_NE(mm.LastError().find(c.message), std::string::npos) << mm.LastError();
        // A refused package must leave no partial result: no scene ids in the context, and no
        // scene or mesh to be found in the manager.
        EXPECT_TRUE(ctx.GetMainSceneIds().empty());
        EXPECT_FALSE(mm.FindScene("a"));
        EXPECT_FALSE(mm.FindMesh("m1"));
    }
}

// One manager and one context serve three failing attaches in a row, so LastError has to be
// checked straight after each call, before the next one can replace it.
TEST(VeloTrandPackage, MissingOrBrokenFilesAreRefused)
{
    testsupport::TempDir dir;
    const QString pkg = dir.file(QStringLiteral("p"));
    ASSERT_TRUE(sample().Write(pkg, nullptr));
    ModelManager mm;
    AttachSceneContext ctx;

    EXPECT_FALSE(mm.AttachModel(dir.file(QStringLiteral("none")).toStdString(), ctx));
    EXPECT_NE(mm.LastError().find("not a node-model package"), std::string::npos);

    // model.json stays intact here, so the error has to come from the data file and name it.
    QFile::remove(modelDir(pkg) + QStringLiteral("/model.bin"));
    EXPECT_FALSE(mm.AttachModel(modelDir(pkg).toStdString(), ctx));
    EXPECT_NE(mm.LastError().find("model.bin"), std::string::npos);

    testsupport::TempDir dir2;
    // The text stops in the middle of a key, as a half-written file would, so it fails as JSON
    // before any field can be looked at.
    dir2.write(QStringLiteral("resource/model/model.json"), "{\"format\": \"nodemodel\", \"vers");
    EXPECT_FALSE(mm.AttachModel((dir2.path() + QStringLiteral("/resource/model")).toStdString(), ctx));
    EXPECT_NE(mm.LastError().find("damaged"), std::string::npos);
}

// A pipe in place of a package file is refused, not waited on.
TEST(VeloTrandPackage, PipesInPlaceOfTheFilesAreRefused)
{
    for (const char *file : {"model.json", "model.bin"}) {
        SCOPED_TRACE(file);
        testsupport::TempDir dir;
        const QString pkg = dir.file(QStringLiteral("p"));
        ASSERT_TRUE(sample().Write(pkg, nullptr));
        const QString path = modelDir(pkg) + QLatin1Char('/') + QLatin1String(file);
        // mkfifo fails if the path already exists, so the real file has to go first.
        ASSERT_TRUE(QFile::remove(path));
        // Nothing opens the writing end, so an ordinary blocking open for reading would hang the
        // test here instead of failing.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        ModelManager mm;
        AttachSceneContext ctx;
        EXPECT_FALSE(mm.AttachModel(modelDir(pkg).toStdString(), ctx));
        EXPECT_NE(mm.LastError().find("regular file"), std::string::npos) << mm.LastError();
    }
}

TEST(VeloTrandPackage, BadFaceIndicesAndShortDataMarkTheMeshDamaged)
{
    testsupport::TempDir dir;
    const QString pkg = dir.file(QStringLiteral("p"));
    PackageWriter w = sample();
    PackageWriter::MeshData bad;
    bad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three positions allow the indices 0 to 2, so 3 points past the end. The writer accepts this
    // and the attach still succeeds; the trouble shows when the faces are read.
    bad.faces = {0, 1, 3};
    w.AddMesh("bad", bad);
    ASSERT_TRUE(w.Write(pkg, nullptr));
    ModelManager mm;
    AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel(modelDir(pkg).toStdString(), ctx));
    auto m = mm.FindMesh("bad");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->GetFaces().empty());
    EXPECT_TRUE(m->IsDamaged());

    // The data file shrinks after the attach: reads fail, nothing overreads.
    auto good = mm.FindMesh("m1");
    // Eight bytes can't hold the three positions of "m1". The mesh was looked up before the file
    // shrank, and its positions are first asked for afterwards, so this exercises the late read.
    ASSERT_TRUE(QFile::resize(modelDir(pkg) + QStringLiteral("/model.bin"), 8));
    EXPECT_TRUE(good->GetPositions().empty());
    EXPECT_TRUE(good->IsDamaged());
}

TEST(VeloTrandPackage, WritingAgainReplacesThePackageWhole)
{
    testsupport::TempDir dir;
    const QString pkg = dir.file(QStringLiteral("p"));
    ASSERT_TRUE(sample().Write(pkg, nullptr));
    // The first Write has already made the texture folder; QFile would not create it. The extra
    // file stands for leftovers that a merge of old and new content would keep.
    QFile stale(pkg + QStringLiteral("/resource/model/texture/old.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    PackageWriter w;
    // A scene without nodes is valid, so this is about the smallest package that can replace the
    // first one.
    w.AddScene("only", {});
    ASSERT_TRUE(w.Write(pkg, nullptr));
    EXPECT_FALSE(QFile::exists(stale.fileName()));
    ModelManager mm;
    AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel(modelDir(pkg).toStdString(), ctx));
    EXPECT_EQ(ctx.GetMainSceneIds(), std::vector<std::string>{"only"});
    // No temporary folders are left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("p")});
}

TEST(VeloTrandPackage, EnsureDirectoryMakesParents)
{
    testsupport::TempDir dir;
    const std::string p = dir.file(QStringLiteral("a/b/out")).toStdString();
    // Covers three situations: missing parents are created, an existing directory counts as
    // success, and a plain file at the path is a failure.
    EXPECT_TRUE(ModelManager::EnsureDirectory(p));
    EXPECT_TRUE(QDir(QString::fromStdString(p)).exists());
    EXPECT_TRUE(ModelManager::EnsureDirectory(p));
    dir.write(QStringLiteral("file"), "x");
    EXPECT_FALSE(ModelManager::EnsureDirectory(dir.file(QStringLiteral("file")).toStdString()));
}

// Shared nodes and symbols are built once per use: a package whose
// expansion no computer holds, or whose nesting no walk survives, is
// refused before anything is built; modest sharing reads.
TEST(VeloTrandPackage, ExplodingOrTooDeepGraphsAreRefused)
{
    // Adds a one-triangle mesh and a node that shows it, and returns the node's index. It needs at
    // least 3 vertices, since positions 1 and 2 are overwritten; further vertices stay at the
    // origin and just add data. The mesh id is fixed, so it is called once per writer.
    auto triangle = [](PackageWriter &w, size_t vertices) {
        PackageWriter::MeshData mesh;
        mesh.positions.assign(vertices, CVec3f(0, 0, 0));
        mesh.positions[1] = CVec3f(1, 0, 0);
        mesh.positions[2] = CVec3f(0, 1, 0);
        mesh.faces = {0, 1, 2};
        w.AddMesh("m", mesh);
        PackageWriter::NodeSpec n;
        n.type = "MeshNode";
        n.userId = "1";
        n.meshId = "m";
        return w.AddNode(n);
    };
    // Each level holds the one below twice, directly or through a symbol.
    auto doubling = [&](int levels, bool symbols) {
        // The file stays small while the expansion doubles per level. Ten levels are 11 stored
        // nodes that expand to 1024 triangles; forty levels are 41 stored nodes but 2^40
        // triangles, about 1.1 trillion. Going through symbols adds one instance node per level
        // and must be counted the same way.
        PackageWriter w;
        int below = triangle(w, 3);
        for (int k = 0; k < levels; ++k) {
            PackageWriter::NodeSpec g;
            g.type = "GroupNode";
            if (symbols) {
                const std::string id = "s" + std::to_string(k);
                w.AddSymbol(id, below);
                PackageWriter::NodeSpec inst;
                inst.type = "SymbolInstance";
                inst.symbolId = id;
                const int i = w.AddNode(inst);
                g.children = {i, i};
            } else {
                g.children = {below, below};
            }
            below = w.AddNode(g);
        }
        w.AddScene("s", {below});
        return w;
    };
    // Each group has a single child, so nothing multiplies: 900 levels expand to 901 nodes. Depth
    // alone is what this tests.
    auto chain = [&](int levels) {
        PackageWriter w;
        int below = triangle(w, 3);
        for (int k = 0; k < levels; ++k) {
            PackageWriter::NodeSpec g;
            g.type = "GroupNode";
            g.children = {below};
            below = w.AddNode(g);
        }
        w.AddScene("s", {below});
        return w;
    };
    // One mesh of 100,000 vertices placed 1000 times: 2.4 GB of copies.
    auto wideGeometry = [&]() {
        // Two stored nodes and a shallow tree, with about a thousand nodes after expansion. The
        // node count is modest, so the refusal has to come from adding up the geometry once per
        // placement.
        PackageWriter w;
        const int mesh = triangle(w, 100000);
        PackageWriter::NodeSpec g;
        g.type = "GroupNode";
        g.children.assign(1000, mesh);
        w.AddScene("s", {w.AddNode(g)});
        return w;
    };
    // The cases hold functions, not finished writers, so each package is built when its turn
    // comes.
    const struct {
        const char *name;
        std::function<PackageWriter()> make;
        const char *message; // null: it reads
    } cases[] = {
        {"40 levels of doubling", [&] { return doubling(40, false); }, "expands to more than"},
        {"40 levels of doubled symbols", [&] { return doubling(40, true); }, "expands to more than"},
        {"200,000 nested groups", [&] { return chain(200000); }, "nested deeper than"},
        {"one mesh placed 1000 times", wideGeometry, "MiB of geometry"},
        {"10 levels of doubling", [&] { return doubling(10, false); }, nullptr},
        {"900 nested groups", [&] { return chain(900); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString pkg = dir.file(QStringLiteral("p"));
        PackageWriter w = c.make();
        w.AddElement(1, QStringLiteral("e"));
        ASSERT_TRUE(w.Write(pkg, nullptr));
        ModelManager mm;
        AttachSceneContext ctx;
        const bool attached = mm.AttachModel(modelDir(pkg).toStdString(), ctx);
        // The cases that must load keep the limits from being set so tight that ordinary sharing
        // or nesting is refused.
        if (!c.message) {
            EXPECT_TRUE(attached) << mm.LastError();
            EXPECT_TRUE(mm.FindScene("s"));
            continue;
        }
        EXPECT_FALSE(attached);
        EXPECT_NE(mm.LastError().find(c.message), std::string::npos) << mm.LastError();
        EXPECT_FALSE(mm.FindScene("s"));
    }
}

// The element database of a package is read like a model file: a view,
// a computed column or a damaged file never runs or hangs the reader.
TEST(VeloTrandPackage, ElementNamesAreReadOnlyFromAPlainTable)
{
    // The view counts up from 1 with no end condition, so reading all its rows would not finish.
    // The generated column is computed when read, and its length comes from the row: n = 10 yields
    // ten characters, and a larger n would yield more. Both are refused although the name
    // "element" and the two columns are there.
    const struct { const char *name; QStringList sql; bool read; } cases[] = {
        {"plain table", {"CREATE TABLE element(id INTEGER, family_name TEXT)",
                         "INSERT INTO element VALUES (7, '柱'), (8, NULL)"}, true},
        {"endless view", {"CREATE VIEW element AS WITH RECURSIVE r(id, family_name) AS "
                          "(SELECT 1, 'a' UNION ALL SELECT id + 1, family_name FROM r) SELECT * FROM r"}, false},
        {"generated column", {"CREATE TABLE element(id INTEGER, n INTEGER, family_name TEXT GENERATED ALWAYS AS "
                              "(printf('%.*c', n, 'x')) VIRTUAL)",
                              "INSERT INTO element(id, n) VALUES (1, 10)"}, false},
        {"no element table", {"CREATE TABLE other(id INTEGER)"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("velotrand.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("names"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString &sql : c.sql)
                ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            // Releases the statement before the database is closed.
            q.finish();
            db.close();
        }
        // Qt wants no QSqlDatabase or QSqlQuery object left on a connection when it is removed,
        // which is why both live in the inner block. Removing it also frees the name "names" for
        // the next case.
        QSqlDatabase::removeDatabase(QStringLiteral("names"));
        QHash<int, QString> names;
        QString error;
        EXPECT_EQ(velo_trand::ReadElementNames(path, names, &error), c.read) << error.toStdString();
        if (c.read) {
            EXPECT_EQ(names.value(7), QStringLiteral("柱"));
            // Row 8 has a NULL name and still gets an entry, so a NULL does not make the reader
            // drop the row.
            EXPECT_TRUE(names.contains(8));
        } else {
            // A refusal leaves the map empty and gives a reason in the error text.
            EXPECT_TRUE(names.isEmpty());
            EXPECT_FALSE(error.isEmpty());
        }
    }
    // Not a database at all.
    testsupport::TempDir dir;
    // A full 4096 bytes, but without the header that an SQLite file begins with. The error
    // argument is left out here, as it is optional.
    dir.write(QStringLiteral("velotrand.db"), QByteArray(4096, 'z'));
    QHash<int, QString> names;
    EXPECT_FALSE(velo_trand::ReadElementNames(dir.file(QStringLiteral("velotrand.db")), names));
}
