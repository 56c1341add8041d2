#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "VisualNodeAni.h"

#include "ProjectFixture.h"

#include <Global.h>
#include <MirelProject.h>

#include <velotrand/ModelManager.h>

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <map>

class SampleBuilding : public ProjectFixture {};

// A new project offers the sample building as a translated node model whose
// package lies in the project and loads into named elements.
TEST_F(SampleBuilding, NewProjectHoldsTheTranslatedSampleModel)
{
    createAndOpen();
    const QVTTable files = project()->table(QStringLiteral("node_model_file"));
    const QVTTable history = project()->table(QStringLiteral("node_model_file_history"));
    const QVTTable catalogs = project()->table(QStringLiteral("node_model_catalog"));
    ASSERT_EQ(files.recordCount(), 1);
    ASSERT_EQ(history.recordCount(), 1);
    ASSERT_EQ(catalogs.recordCount(), 1);
    const QVTRecord file = files.records(0);
    EXPECT_EQ(file.asUInt64(QStringLiteral("catalog_id")), catalogs.records(0).id64());
    EXPECT_EQ(file.asInteger(QStringLiteral("translate_status")), 1);
    const QString id = file.asString(QStringLiteral("translate_file_id"));
    EXPECT_EQ(history.records(0).asUInt64(QStringLiteral("node_model_file_id")), file.id64());
    EXPECT_EQ(history.records(0).asString(QStringLiteral("file_id")), file.asString(QStringLiteral("file_id")));
    EXPECT_EQ(history.records(0).asString(QStringLiteral("translate_file_id")), id);

    const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/") + id;
    EXPECT_EQ(QImage(package + QStringLiteral("/thumbnail/96.png")).size(), QSize(96, 96));

    vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene(package.toStdString());
    ASSERT_TRUE(root);
    QSet<QString> names;
    QSet<QString> materials;
    for (int i = 0; i < root->NumChildren(); ++i) {
        auto *v = dynamic_cast<VisualNodeAni *>(root->GetChild(i));
        ASSERT_TRUE(v);
        names.insert(v->name);
    }
    // Thousands of elements, each its own node.
    EXPECT_GT(names.size(), 2000);
    EXPECT_EQ(names.size(), root->NumChildren());
    // Ten storeys of 3.6 m and the parapet of 1.2 m on the roof.
    const vgx::CBox3f box = root->GetBoundingBox();
    EXPECT_NEAR(box.Max().z, 37200.0f, 1.0f);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample-test"));
        db.setDatabaseName(package + QStringLiteral("/property/velotrand.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("SELECT id, family_name FROM element"), db);
        int rows = 0;
        while (q.next()) {
            ++rows;
            EXPECT_TRUE(names.contains(q.value(0).toString())) << q.value(0).toString().toStdString();
            EXPECT_FALSE(q.value(1).toString().isEmpty());
        }
        EXPECT_EQ(rows, names.size());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample-test"));
}

namespace {

struct Element {
    QString name;
    vgx::CBox3f box;
};

// The sample package's elements by id: whole names and boxes.
std::map<qint64, Element> sampleElements(const QString &package)
{
    std::map<qint64, Element> elements;
    velo_trand::ModelManager mm;
    velo_trand::AttachSceneContext ctx;
    if (!mm.AttachModel((package + QStringLiteral("/resource/model")).toStdString(), ctx)) return elements;
    mm.FindScene("s1")->ForeachUserNode([&](const std::shared_ptr<velo_trand::Node> &n) {
        // The sample is Z-up as written: every placement is the identity.
        if (n->GetTransform().IsIdentity())
            elements[QString::fromStdString(n->GetUserId()).toLongLong()].box = n->GetBoundingBox();
    });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sample-names"));
        db.setDatabaseName(package + QStringLiteral("/property/velotrand.db"));
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT id, family_name FROM element"), db);
            while (q.next()) elements[q.value(0).toLongLong()].name = q.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sample-names"));
    return elements;
}

bool contains(const vgx::CBox3f &b, const vgx::CVec3f &p, float tolerance = 1.0f)
{
    return p.x >= b.Min().x - tolerance && p.x <= b.Max().x + tolerance && p.y >= b.Min().y - tolerance &&
           p.y <= b.Max().y + tolerance && p.z >= b.Min().z - tolerance && p.z <= b.Max().z + tolerance;
}

} // namespace

// What a construction engineer looks for at a glance: names with storey and
// axes, closed beam-column joints, the ground slab, a stair core with its
// stairs on every storey, the roof parapet.
TEST_F(SampleBuilding, IsABuildingAnEngineerWouldAccept)
{
    createAndOpen();
    const QString id = project()->table(QStringLiteral("node_model_file")).records(0).asString(
        QStringLiteral("translate_file_id"));
    const std::map<qint64, Element> elements =
        sampleElements(Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/") + id);
    ASSERT_GT(elements.size(), 2000u);
    ASSERT_LT(elements.size(), 5000u);

    std::map<QString, std::vector<const Element *>> byKind;
    QSet<QString> names;
    static const QRegularExpression axis(QStringLiteral("\\b[A-F]-[1-9]\\b"));
    static const QRegularExpression storey(QStringLiteral("\\b(10|[1-9])F\\b"));
    for (const auto &[eid, e] : elements) {
        SCOPED_TRACE(e.name.toStdString());
        ASSERT_TRUE(e.box.IsValid()) << eid;
        names.insert(e.name);
        EXPECT_TRUE(axis.match(e.name).hasMatch());
        const QString kind = e.name.section(QLatin1Char(' '), 0, 0);
        // Below ground and on the roof the storey is no part of the name.
        if (kind != QStringLiteral("独立基础") && kind != QStringLiteral("地坪") && kind != QStringLiteral("女儿墙")) {
            EXPECT_TRUE(storey.match(e.name).hasMatch());
        }
        byKind[kind].push_back(&e);
    }
    // Every element is told apart by its name.
    EXPECT_EQ(size_t(names.size()), elements.size());

    // Both ends of every beam lie inside a column that spans the beam's depth.
    const auto &columns = byKind[QStringLiteral("框架柱")];
    ASSERT_EQ(columns.size(), 540u);
    const auto &beams = byKind[QStringLiteral("框架梁")];
    ASSERT_EQ(beams.size(), 930u);
    for (const Element *beam : beams) {
        SCOPED_TRACE(beam->name.toStdString());
        const vgx::CBox3f &b = beam->box;
        const vgx::CVec3f size = b.Max() - b.Min();
        const bool alongX = size.x > size.y;
        const vgx::CVec3f centre = b.Center();
        for (const float end : {alongX ? b.Min().x : b.Min().y, alongX ? b.Max().x : b.Max().y}) {
            int joints = 0;
            for (const float z : {b.Min().z, b.Max().z}) {
                const vgx::CVec3f p = alongX ? vgx::CVec3f(end, centre.y, z) : vgx::CVec3f(centre.x, end, z);
                for (const Element *c : columns) joints += contains(c->box, p) ? 1 : 0;
            }
            EXPECT_GE(joints, 2) << "open joint at " << end;
        }
    }

    // The ground slab covers the footprint with its top at floor level.
    double ground = 0;
    for (const Element *e : byKind[QStringLiteral("地坪")]) {
        EXPECT_NEAR(e->box.Max().z, 0.0f, 1.0f);
        ground += double(e->box.Max().x - e->box.Min().x) * double(e->box.Max().y - e->box.Min().y);
    }
    EXPECT_NEAR(ground, 48000.0 * 30000.0, 1.0);

    // The core's walls on every storey, two flights and a half landing on
    // every storey that a storey stands above, each flight rising half a storey.
    EXPECT_EQ(byKind[QStringLiteral("核心筒")].size(), 50u);
    const auto &flights = byKind[QStringLiteral("楼梯")];
    EXPECT_EQ(flights.size(), 18u);
    EXPECT_EQ(byKind[QStringLiteral("休息平台")].size(), 9u);
    for (const Element *f : flights) {
        SCOPED_TRACE(f->name.toStdString());
        const float rise = f->box.Max().z - f->box.Min().z;
        EXPECT_GT(rise, 1800.0f);
        EXPECT_LT(rise, 2100.0f);
    }

    // The parapet runs round the roof's whole edge.
    double parapet = 0;
    for (const Element *e : byKind[QStringLiteral("女儿墙")]) {
        EXPECT_NEAR(e->box.Min().z, 36000.0f, 1.0f);
        EXPECT_NEAR(e->box.Max().z, 37200.0f, 1.0f);
        parapet += std::max(e->box.Max().x - e->box.Min().x, e->box.Max().y - e->box.Min().y);
    }
    EXPECT_NEAR(parapet, 2 * (48000.0 + 30000.0), 1000.0);
}
