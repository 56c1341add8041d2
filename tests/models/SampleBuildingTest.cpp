#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "VisualNodeAni.h"

#include "ProjectFixture.h"

#include <Global.h>
#include <MirelProject.h>

#include <QImage>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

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
    // Ten storeys of about 3.6 m.
    const vgx::CBox3f box = root->GetBoundingBox();
    EXPECT_NEAR(box.Max().z, 36000.0f, 1.0f);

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
