/*
 * Builds small .qemt packages on disk and runs them through the import: loading a scene,
 * converting to .qbp, checking the properties and finding the geometry file. packageFiles turns
 * rows into a geo.db index plus the geometry file its offsets point into, and the fixture's
 * package() adds these to a package beside which the import unpacks a folder of the same name. The
 * manifest links the parts, since its model number picks the geometry file and its element ids
 * name the rows. The last test checks the header of mesh files on its own.
 */
#include "CQEMTMesh.h"
#include "CRenderGeo.h"
#include "GeoIndexCursor.h"
#include "GroupNodeAni.h"
#include "ImportMaterialManager.h"
#include "QemtModelAnalyze.h"
#include "QemtPackage.h"
#include "TempDir.h"
#include "VisualNodeAni.h"

#include <QemtAnalyser.h>

#include <vgx/CMeshParameter.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSphere.h>
#include <vgx/CTextureHelper.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testsupport::QemtEntries;
using testsupport::TempDir;
using vgx::CRefPtr;

// One line of the geo_data table. offset and length are normally filled in from where the geometry
// landed; a test sets them only to point outside the file.
struct Row {
    qint64 id;
    QByteArray geometry; // appended to the geometry file
    QString texture;
    QVector<double> placement;
    qint64 offset = -1; // -1: where the geometry went
    qint64 length = -1;
};

// Takes over g and releases it on return, so callers can pass a fresh object straight from new and
// must not use it afterwards.
QByteArray bytesOf(vgx::CGeometry *g)
{
    CRefPtr<vgx::CGeometry> hold(g);
    const std::vector<uint8_t> b = vgx::CGeometry::ToBytes(*g);
    return QByteArray(reinterpret_cast<const char *>(b.data()), int(b.size()));
}

// The mesh is returned without an owner; the caller has to put it into a CRefPtr or pass it to
// bytesOf.
CQEMTMesh *triangleMesh()
{
    auto *m = new CQEMTMesh;
    m->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m->texCoords = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.75f}};
    m->triangleIndices = {0, 1, 2};
    m->lineIndices = {0, 1, 1, 2};
    return m;
}

// geo.db and the geometry file of the rows, made in dir.
QemtEntries packageFiles(const TempDir &dir, QList<Row> rows)
{
    // Some leading bytes, so that the first geometry starts at 6 and a reader that ignores the
    // offset fails.
    QByteArray geo = QByteArray("header");
    const QString dbPath = dir.file("geo-staging.db");
    // A database from an earlier call in the same dir would make CREATE TABLE fail.
    QFile::remove(dbPath);
    {
        // The connection and the query live in this scope because Qt wants no user of a connection
        // left when removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qemt-fixture"));
        db.setDatabaseName(dbPath);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec("CREATE TABLE geo_data (id INTEGER, offset INTEGER, length INTEGER, placement BLOB, "
                           "color INTEGER, texture TEXT, spare INTEGER, extra BLOB)"));
        for (Row &r : rows) {
            const qint64 at = geo.size();
            geo += r.geometry;
            q.prepare("INSERT INTO geo_data VALUES (?, ?, ?, ?, ?, ?, 0, ?)");
            q.addBindValue(r.id);
            q.addBindValue(r.offset >= 0 ? r.offset : at);
            q.addBindValue(r.length >= 0 ? r.length : qint64(r.geometry.size()));
            // The placement is stored as raw doubles: 16 of them make 128 bytes, and an empty
            // vector gives an empty blob.
            QByteArray placement(reinterpret_cast<const char *>(r.placement.constData()),
                                 int(r.placement.size() * sizeof(double)));
            q.addBindValue(placement);
            // As a qint64 the colour stays positive; in a signed 32-bit int the 0xff on top would
            // make it negative.
            q.addBindValue(qint64(0xff204060));
            q.addBindValue(r.texture);
            q.addBindValue(QByteArray("x"));
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("qemt-fixture"));
    // Read only after the database is closed, so the file holds all the rows.
    QFile f(dbPath);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // geo.db has to stay first, because the failure test takes entry [0] as the index without its
    // geometry. The name 42.geo matches the model number in kManifest.
    return {{"geo.db", f.readAll()}, {"42.geo", geo}};
}

// The offset goes into elements 12 to 14, the last row of the matrix as stored.
QVector<double> translation(double x, double y, double z)
{
    QVector<double> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return m;
}

// Names only the ids 1 to 3, so a row with another id loads without a name. The order of "files"
// matters to the conversion, which takes the last one.
const QByteArray kManifest = R"({"modelNumber": 42,
  "elements": [{"id": 1, "name": "线"}, {"id": 2, "name": "球"}, {"id": 3, "name": "网格"}],
  "properties": ["TVR"], "files": ["a.qbp", "b.qbp"]})";

// Each test gets its own analyser and temporary folder. Within a test, packages need different
// names when they must not share an unpacked folder.
class QemtImportTest : public ::testing::Test
{
protected:
    QemtModelAnalyze holder{createQemtAnalyser()};
    TempDir dir;

    QString package(const QemtEntries &entries, const QString &name = QStringLiteral("m.qemt"))
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(testsupport::writeQemtPackage(path, entries));
        return path;
    }
};

const VisualNodeAni *child(const GroupNodeAni *root, int i)
{
    return dynamic_cast<const VisualNodeAni *>(root->GetChild(i));
}

// Accepts null and returns null for another type, so a failed cast in child() ends in the caller's
// ASSERT and not in a crash.
const vgx::CPrimitiveRenderable *renderableOf(const VisualNodeAni *n)
{
    return n ? dynamic_cast<const vgx::CPrimitiveRenderable *>(n->GetRenderable(0)) : nullptr;
}

// Seven rows go in and four children come out, in row order: ids 1, 2, 3 and 99. Rows 4 and 5
// point outside the file and row 6 has an unknown type code; each is skipped without ending the
// load.
TEST_F(QemtImportTest, EveryRowWithGeometryBecomesANamedElement)
{
    CRenderGeo *lines = new CRenderGeo;
    {
        CRefPtr<CQEMTMesh> mesh(triangleMesh());
        // Without triangles only the line indices 0, 1, 1, 2 are left to draw.
        mesh->triangleIndices.clear();
        lines->setChild(mesh.get());
        CRenderState s;
        s.primitiveType = 2;
        s.lineColor = vgx::CColor(200, 10, 10, 255);
        s.lineWidth = 3;
        lines->setRenderState(s);
    }
    // The shift in row 5 needs qint64, as 1 << 40 does not fit an int. Row 6 gives its size, 8,
    // because the text would otherwise end at its first zero byte. The placement of row 3 has
    // three doubles where a matrix needs sixteen.
    const QList<Row> rows{
        {1, bytesOf(lines), QString(), {}},
        {2, bytesOf(new vgx::CSphere({0, 0, 0}, 1)), "123.png", translation(10, 20, 30)},
        {3, bytesOf(triangleMesh()), "..\\..\\evil\\456.png", QVector<double>(3, 1.0)},
        {4, bytesOf(triangleMesh()), QString(), {}, 1 << 30, 100},   // beyond the end of the file
        {5, bytesOf(triangleMesh()), QString(), {}, 0, qint64(1) << 40}, // longer than the file
        {6, QByteArray("\xa0\x0f\0\0\0\0\0\0", 8), QString(), {}},     // a class nobody knows
        {99, bytesOf(triangleMesh()), QString(), {}},
    };
    QemtEntries entries = packageFiles(dir, rows);
    // A second geometry file of another model number, full of bytes that are no geometry; reading
    // it in place of 42.geo would lose the elements.
    entries.append({"7.geo", QByteArray(4096, '\x7f')});
    entries.append({"manifest.json", kManifest});
    const QString path = package(entries);
    // A working copy left by an interrupted run, of other bytes.
    QDir().mkpath(dir.file("m"));
    // The leftover must neither be read as geometry nor survive the load.
    dir.write("m/42.geo" + QString::fromLatin1(kGeoWorkingCopySuffix), QByteArray(100000, '\x01'));

    CRefPtr<GroupNodeAni> root(loadQemtScene(&holder, path));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->NumChildren(), 4);
    EXPECT_FALSE(QFileInfo::exists(dir.file("m/42.geo") + QString::fromLatin1(kGeoWorkingCopySuffix)));

    // The line geometry: a line renderable over the mesh's line indices.
    const VisualNodeAni *line = child(root.get(), 0);
    ASSERT_NE(renderableOf(line), nullptr);
    EXPECT_EQ(line->name, QStringLiteral("线"));
    EXPECT_EQ(renderableOf(line)->GetPrimitiveType(), vgx::PRIM_LINES);
    EXPECT_EQ(renderableOf(line)->GetIndexArray(), (std::vector<uint32_t>{0, 1, 1, 2}));
    ASSERT_NE(renderableOf(line)->GetStateSet(), nullptr);
    EXPECT_EQ(renderableOf(line)->GetStateSet()->GetLineWidth(), 3.0f);

    // The library's sphere: placed, textured by its id, generated
    // coordinates.
    const VisualNodeAni *sphere = child(root.get(), 1);
    ASSERT_NE(renderableOf(sphere), nullptr);
    EXPECT_EQ(sphere->name, QStringLiteral("球"));
    EXPECT_EQ(renderableOf(sphere)->GetPrimitiveType(), vgx::PRIM_TRIANGLES);
    ASSERT_NE(sphere->GetTransform(), nullptr);
    // The placement ends up in the node's transform; the vertices compared below stay in the
    // sphere's own space.
    EXPECT_EQ(sphere->GetTransform()->TransformPoint({0, 0, 0}), vgx::CVec3f(10, 20, 30));
    EXPECT_EQ(ImportMaterialManager::instance().texturePath(123), QDir(dir.file("m")).filePath("123.png"));
    {
        CRefPtr<vgx::CGeometry> g(new vgx::CSphere({0, 0, 0}, 1));
        std::vector<vgx::CVec3f> p, n;
        std::vector<uint32_t> t, l;
        std::vector<vgx::CVec2f> uv;
        // The expected lists are made with the same library calls and parameters and not written
        // down as numbers, so the test follows the library's tessellation. Changing the parameters
        // in the import means changing them here.
        vgx::CMeshParameter(100, 0.5235987755982989, 3, false).GetMeshAndLines(g.get(), p, n, t, l, 0.0, uv);
        vgx::CTextureHelper::FormatTextureCoords(uv, {1000, 1000}, {0, 0}, {1, 0});
        EXPECT_EQ(renderableOf(sphere)->GetVertexArray(), p);
        EXPECT_EQ(renderableOf(sphere)->GetTextureArray(0), uv);
    }

    // The package's own mesh keeps its coordinates; a placement of the
    // wrong size is ignored; the texture stays inside the folder.
    const VisualNodeAni *mesh = child(root.get(), 2);
    ASSERT_NE(renderableOf(mesh), nullptr);
    EXPECT_EQ(mesh->name, QStringLiteral("网格"));
    EXPECT_EQ(renderableOf(mesh)->GetTextureArray(0), CRefPtr<CQEMTMesh>(triangleMesh())->texCoords);
    EXPECT_TRUE(mesh->GetTransform() == nullptr || mesh->GetTransform()->IsIdentity());
    // Only the last part of the backslashed path counts, on any platform: the id is 456 and the
    // file is looked for in m.
    EXPECT_EQ(ImportMaterialManager::instance().texturePath(456), QDir(dir.file("m")).filePath("456.png"));

    // An id the analyser did not name.
    ASSERT_NE(child(root.get(), 3), nullptr);
    EXPECT_TRUE(child(root.get(), 3)->name.isEmpty());
}

// Two kinds of failure are kept apart. Null means the package could not be analysed at all; a root
// without children means it could, but gave no geometry.
TEST_F(QemtImportTest, FailuresGiveNullOrAnEmptyRoot)
{
    // No analyser, no package, no model number: nothing.
    QemtModelAnalyze none(nullptr);
    // A readable package, so that the null below is due to the missing analyser alone.
    const QString good = package({{"manifest.json", kManifest}});
    EXPECT_EQ(loadQemtScene(&none, good), nullptr);
    EXPECT_EQ(loadQemtScene(&holder, dir.file("missing.qemt")), nullptr);
    EXPECT_EQ(loadQemtScene(&holder, package({{"manifest.json", "{}"}}, "n.qemt")), nullptr);

    // No index, or no geometry file of the model number: an empty root.
    const struct {
        const char *label;
        QemtEntries entries;
    } cases[] = {
        {"no geo.db", {{"manifest.json", kManifest}, {"42.geo", "g"}}},
        {"geo.db without the table", {{"manifest.json", kManifest}, {"geo.db", "not a database"}}},
        {"no geometry file", {{"manifest.json", kManifest}, packageFiles(dir, {{1, bytesOf(triangleMesh()), {}, {}}})[0]}},
    };
    int n = 0;
    for (const auto &c : cases) {
        // A name for each case, so files unpacked for one cannot fill the gap in the next.
        const QString path = package(c.entries, QStringLiteral("e%1.qemt").arg(n++));
        CRefPtr<GroupNodeAni> root(loadQemtScene(&holder, path));
        ASSERT_TRUE(root) << c.label;
        EXPECT_EQ(root->NumChildren(), 0) << c.label;
    }
}

// The manifest lists a.qbp before b.qbp, so the result holds "second". It lies beside the package
// and its name starts with the package's, followed by an underscore.
TEST_F(QemtImportTest, ConvertCopiesTheLastProducedFileAndCheckWantsTvr)
{
    const QString path = package({{"manifest.json", kManifest}, {"a.qbp", "first"}, {"b.qbp", "second"}});
    const QString qbp = convertQemtToQbp(&holder, path);
    ASSERT_FALSE(qbp.isEmpty());
    EXPECT_EQ(QFileInfo(qbp).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(qbp).fileName().startsWith("m_"));
    EXPECT_TRUE(qbp.endsWith(".qbp"));
    QFile f(qbp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // A manifest without files gives an empty path.
    EXPECT_TRUE(convertQemtToQbp(&holder, package({{"manifest.json", "{}"}}, "none.qemt")).isEmpty());

    EXPECT_TRUE(holder.checkPackage(path));
    // The property must match exactly: neither lower case nor a trailing blank will do.
    EXPECT_FALSE(holder.checkPackage(package({{"manifest.json", R"({"properties": ["tvr", "TVR "]})"}}, "l.qemt")));
    QemtModelAnalyze none(nullptr);
    EXPECT_FALSE(none.checkPackage(path));
    // Works on the text of the path only; no such file exists here.
    EXPECT_EQ(QemtModelAnalyze::packageFolder("/p/m.qemt"), QStringLiteral("/p/m"));
}

// The whole file name has to match the number. 420.geo and x42.geo contain 42 and a third name
// merely begins with 42.geo, yet only 42.geo itself is found. A number without a file gives an
// empty path.
TEST_F(QemtImportTest, GeometryFileIsTheOneOfTheModelNumber)
{
    for (const char *name : {"7.geo", "42.geo", "420.geo", "42.geo" "~qemt_~u$~0_sw~.f~l", "x42.geo"})
        dir.write(QStringLiteral("f/") + name, "g");
    EXPECT_EQ(findGeoFile(dir.file("f"), 42), dir.file("f/42.geo"));
    EXPECT_EQ(findGeoFile(dir.file("f"), 7), dir.file("f/7.geo"));
    EXPECT_TRUE(findGeoFile(dir.file("f"), 5).isEmpty());
}

TEST(QemtMeshFile, HeaderAndVersion)
{
    TempDir dir;
    // Eight letters of magic, the version in four bytes, then extra bytes of data, so a bare
    // header is 12 bytes long.
    auto header = [](uint32_t version, int extra) {
        QByteArray b("XMSBMESH");
        b.append(reinterpret_cast<const char *>(&version), 4);
        return b + QByteArray(extra, 'x');
    };
    // A header without data is refused even with the right version. The last case swaps only the
    // magic: mid(8) keeps the version and data of a header that would pass.
    const struct {
        const char *label;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"version 2 with data", header(2, 1), true},
        {"header only", header(2, 0), false},
        {"version 3", header(3, 8), false},
        {"other magic", QByteArray("XMSBMASH") + header(2, 4).mid(8), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkMeshFile(dir.write(c.label, c.bytes)), c.ok) << c.label;
    // A file that does not exist is simply refused.
    EXPECT_FALSE(checkMeshFile(dir.file("missing")));
}

} // namespace
