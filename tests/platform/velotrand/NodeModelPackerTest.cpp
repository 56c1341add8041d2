#include <NodeModelPacker.h>
#include <velotrand/ModelManager.h>

#include "ObjBoxes.h"
#include "TempDir.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>

using velo_trand::NodeModelPacker;
using vgx::CVec3f;

namespace {

QByteArray objBox(const char *name, const char *material, CVec3f min, CVec3f max, int &base)
{
    const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
    return testsupport::objBox(name, material, lo, hi, base);
}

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

} // namespace

TEST(NodeModelPacker, ObjMeshesBecomeNamedElements)
{
    testsupport::TempDir dir;
    const QString obj = threeBoxes(dir);
    const QString pkg = dir.file(QStringLiteral("pkg"));
    const auto r = NodeModelPacker::Pack(obj, pkg);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.elements, 3);
    EXPECT_EQ(r.meshNodes, 3);
    EXPECT_EQ(r.triangles, 36);

    velo_trand::ModelManager mm;
    velo_trand::AttachSceneContext ctx;
    ASSERT_TRUE(mm.AttachModel((pkg + QStringLiteral("/resource/model")).toStdString(), ctx)) << mm.LastError();
    ASSERT_EQ(ctx.GetMainSceneIds().size(), 1u);
    std::map<std::string, std::shared_ptr<velo_trand::MeshNode>> byId;
    mm.FindScene(ctx.GetMainSceneIds()[0])->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) {
        byId[n->GetUserId()] = std::dynamic_pointer_cast<velo_trand::MeshNode>(n);
    });
    // Explicit ids kept, the unnumbered name numbered after the highest.
    ASSERT_EQ(byId.size(), 3u);
    ASSERT_TRUE(byId.count("101") && byId.count("7") && byId.count("102"));
    for (const auto &[id, node] : byId) {
        ASSERT_TRUE(node) << id;
        auto mesh = mm.FindMesh(node->GetMeshId());
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->GetFaces().size(), 36u);
        EXPECT_EQ(mesh->GetNormals().size(), mesh->GetPositions().size());
    }
    EXPECT_EQ(byId["101"]->GetBoundingBox().Max(), CVec3f(1, 1, 3));
    EXPECT_EQ(byId["102"]->GetBoundingBox().Min(), CVec3f(0, 0, 3));

    auto glass = mm.FindMaterial(byId["7"]->GetMaterialId());
    ASSERT_TRUE(glass);
    EXPECT_NEAR(glass->GetOpacity(), 0.4f, 1e-6);
    auto steel = mm.FindMaterial(byId["102"]->GetMaterialId());
    ASSERT_TRUE(steel && steel->GetDiffuseMap());
    EXPECT_EQ(steel->GetDiffuseMap()->GetSourceFile(), "steel.png");
    EXPECT_EQ(steel->GetColor(), 0x3366FFu);
    EXPECT_TRUE(QFile::exists(pkg + QStringLiteral("/resource/model/texture/steel.png")));

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("packer-test"));
        db.setDatabaseName(pkg + QStringLiteral("/property/velotrand.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("SELECT id, family_name FROM element ORDER BY id"), db);
        std::map<int, QString> names;
        while (q.next()) names[q.value(0).toInt()] = q.value(1).toString();
        EXPECT_EQ(names, (std::map<int, QString>{{7, QString()}, {101, QStringLiteral("柱")}, {102, QStringLiteral("beam")}}));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("packer-test"));

    const QImage thumb(pkg + QStringLiteral("/thumbnail/96.png"));
    ASSERT_EQ(thumb.size(), QSize(96, 96));
    // The model fills a good part of the picture; the corners stay clear.
    int drawn = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) drawn += qAlpha(thumb.pixel(x, y)) > 0;
    EXPECT_GT(drawn, 96 * 96 / 10);
    EXPECT_EQ(qAlpha(thumb.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(thumb.pixel(95, 95)), 0);
}

TEST(NodeModelPacker, YUpFilesAreTurnedUpright)
{
    testsupport::TempDir dir;
    int base = 0;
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
    mm.FindScene("s1")->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) { node = n; });
    ASSERT_TRUE(node);
    // +Y of the file becomes +Z of the scene.
    const vgx::CMatrix4f &t = node->GetTransform();
    EXPECT_NEAR(t(1, 2), 1.0f, 1e-6);
    EXPECT_NEAR(t(1, 1), 0.0f, 1e-6);
    EXPECT_FALSE(QFile::exists(pkg + QStringLiteral("/thumbnail/96.png")));
}

TEST(NodeModelPacker, UnreadableInputsFailWithTheirReason)
{
    testsupport::TempDir dir;
    struct Case {
        const char *file;
        QByteArray bytes;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"missing.obj", {}, "no such file"},
        {"noise.glb", QByteArray("glTF\x02\0\0\0garbage", 16), "cannot be read"},
        {"empty.obj", "# nothing here\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString in = c.bytes.isNull() ? dir.file(QString::fromLatin1(c.file))
                                            : dir.write(QString::fromLatin1(c.file), c.bytes);
        const QString pkg = dir.file(QStringLiteral("out-") + QString::fromLatin1(c.file));
        const auto r = NodeModelPacker::Pack(in, pkg);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(pkg));
    }
}

TEST(NodeModelPacker, ProgramReportsFailureByExitCode)
{
    testsupport::TempDir dir;
    const QString obj = threeBoxes(dir);
    QProcess p;
    p.start(QStringLiteral(NODEMODEL_PACK), {obj, dir.file(QStringLiteral("ok"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("3 elements"));

    p.start(QStringLiteral(NODEMODEL_PACK), {dir.file(QStringLiteral("none.obj")), dir.file(QStringLiteral("bad"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("no such file"));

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
    const QString outside = dir.write(QStringLiteral("secret.png"), png);
    ASSERT_TRUE(QFile::link(outside, dir.file(QStringLiteral("model/link.png"))));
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
        const QStringList textures = QDir(pkg + QStringLiteral("/resource/model/texture")).entryList(QDir::Files);
        EXPECT_EQ(!textures.isEmpty(), c.taken) << textures.join(' ').toStdString();
    }
}
