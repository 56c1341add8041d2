/*
 * Checks how element names and groupings move between project records and the element tree. The
 * fixture links an animation row to a history row whose translate_file_id names a folder; names
 * come from a SQLite file in that folder, the grouping from the encoded grouping_name of the
 * animation itself. A test writes the database or the field first, then calls loadRecord and reads
 * names or the tree text back. Manager and model are shared by the whole process, so tear-down
 * empties them before the project closes.
 */
#include "ElementTreeFixture.h"

#include <MirelProject.h>
#include <ProjectFixture.h>

#include <Global.h>
#include <NodeElementGrouping.h>
#include <NodeElementManager.h>
#include <NodeElementModel.h>
#include <NodeModelFileRecord.h>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace QuillonModule;
using namespace elementtreetest;

namespace {

// A project with one animation on a node-model version whose element
// database names the elements of the identity texts 1001..1003.
class ElementRecordTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        // The history row has to come first, because the animation row stores its id64.
        history = appendRow(project()->table(QStringLiteral("node_model_file_history")),
                            {{QStringLiteral("translate_file_id"), QStringLiteral("4242")}});
        animation = appendRow(project()->table(QStringLiteral("quillon")),
                              {{QStringLiteral("name"), QStringLiteral("动画")},
                               {QStringLiteral("node_model_history_id"), history.id64()}});
        // Elements 0 to 3 get these identity texts by position. "x" matches no numeric id in the
        // database, so element 3 keeps its default name.
        setDocumentElements({0, 1, 2, 3}, {"1001", "1002", "1003", "x"});
    }
    void TearDown() override
    {
        manager->clear();
        clearDocument();
        ProjectFixture::TearDown();
    }
    void writeElementDatabase(const QString &translateId, const QList<QPair<int, QString>> &rows)
    {
        // projectAppDir is joined without a separator, so it must end in one. The id 4242 gives
        // NodeModel/4242/property below it.
        const QString folder =
            Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/") + translateId + "/property";
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            // The connection has its own name so that Qt's default connection is left alone. The
            // inner block ends the life of db and q before removeDatabase, which must not run
            // while a query or handle still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(folder + QStringLiteral("/velotrand.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE element (id INTEGER, family_name TEXT)")));
            for (const auto &row : rows) {
                q.prepare(QStringLiteral("INSERT INTO element VALUES (?, ?)"));
                q.addBindValue(row.first);
                q.addBindValue(row.second);
                ASSERT_TRUE(q.exec());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    }

    // Members are initialised in the order they are declared, so manager must stay above model.
    NodeElementManager *manager = Singleton<NodeElementManager>::instance();
    NodeElementModel *model = manager->model();
    QVTRecord history, animation;
};

TEST_F(ElementRecordTest, NamesFromTheElementDatabase)
{
    EXPECT_EQ(nodeModelFileRecord(animation.id64()).id64(), history.id64());
    EXPECT_TRUE(nodeModelFileRecord(animation.id64() + 1000).isNull());
    writeElementDatabase(QStringLiteral("4242"), {{1001, "柱"}, {1002, ""}, {1003, "旧"}, {1003, "梁"}});
    ASSERT_TRUE(manager->loadRecord(animation));
    EXPECT_EQ(manager->elementName(0), QStringLiteral("柱"));
    EXPECT_EQ(manager->elementName(1), QStringLiteral("构件#1")) << "an empty family name keeps the default";
    EXPECT_EQ(manager->elementName(2), QStringLiteral("梁")) << "a later row replaces an earlier one";
    EXPECT_EQ(manager->elementName(3), QStringLiteral("构件#3"));
    // Neither the fixture's connection nor one opened while loading may stay registered.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty()) << QSqlDatabase::connectionNames().join(',').toStdString();
}

TEST_F(ElementRecordTest, CloudIdsThatAreNoFolderNamesAreNotFollowed)
{
    writeElementDatabase(QStringLiteral("4242"), {{1001, "柱"}});
    // Followed as a path, this id would lead back to the database written above and give 柱. The
    // default name therefore shows that the id was refused.
    history.setAsString(QStringLiteral("translate_file_id"), QStringLiteral("../NodeModel/4242"));
    QDir().mkpath(Singleton<Global>::instance()->projectAppDir + QStringLiteral("x"));
    manager->loadRecord(animation);
    EXPECT_EQ(manager->elementName(0), QStringLiteral("构件#0"));
}

TEST_F(ElementRecordTest, GroupingRoundTripThroughTheRecord)
{
    // Groups are given as id, type, name and members. Type 2 with an empty name appears as 默认分组,
    // and the member order 2, 0 must survive.
    animation.setAsString(QStringLiteral("grouping_name"),
                          NodeElementGrouping::encode(grouping({{50, 1, "一层", {2, 0}}, {60, 2, "", {1, 3}}})));
    ASSERT_TRUE(manager->loadRecord(animation));
    EXPECT_EQ(treeText(*model), QStringLiteral("一层[2 0] 默认分组[1 3]"));
    model->findItem(3)->setData(QStringLiteral("楼梯"), Qt::EditRole);
    NodeElementStandardItem *group = model->SlotNewGroup();
    model->moveItems({model->findItem(1)}, 0, group);
    manager->saveRecord(animation);

    // Emptying the manager first makes sure that what is checked next came from the record and not
    // from the live tree.
    manager->clear();
    ASSERT_TRUE(manager->loadRecord(animation));
    EXPECT_EQ(treeText(*model), QStringLiteral("一层[2 0] 默认分组[3] 新建编组[1]"));
    EXPECT_EQ(manager->elementName(3), QStringLiteral("楼梯"));
}

TEST_F(ElementRecordTest, UnreadableGroupingIsKeptAndReported)
{
    // The text is well-formed base64, but the gzip data inside is incomplete.
    const QString stored = QString::fromLatin1(QByteArray("\x1f\x8b\x08\x00 cut gzip").toBase64());
    animation.setAsString(QStringLiteral("grouping_name"), stored);
    EXPECT_FALSE(manager->loadRecord(animation));
    EXPECT_FALSE(manager->groupingError().isEmpty());
    EXPECT_EQ(treeText(*model), QStringLiteral("默认分组[0 1 2 3]")) << "the elements still appear";
    model->SlotDeSelectAll();
    // A click on one check box, as the view sends it.
    model->setData(model->findItem(2)->index(), Qt::Checked, Qt::CheckStateRole);
    ASSERT_EQ(model->findItem(2)->checkState(), Qt::Checked);
    manager->saveRecord(animation);
    EXPECT_EQ(animation.asString(QStringLiteral("grouping_name")), stored) << "check boxes are no regrouping";

    // A tree that could not be filled writes nothing either.
    clearDocument();
    // This grouping is readable, so loading succeeds, yet without document elements the tree has
    // no rows. Saving that empty tree would wipe a good grouping, hence the check that the string
    // is unchanged.
    animation.setAsString(QStringLiteral("grouping_name"),
                          NodeElementGrouping::encode(grouping({{50, 1, "一层", {2}}})));
    const QString good = animation.asString(QStringLiteral("grouping_name"));
    ASSERT_TRUE(manager->loadRecord(animation));
    EXPECT_EQ(model->rowCount(), 0);
    manager->saveRecord(animation);
    EXPECT_EQ(animation.asString(QStringLiteral("grouping_name")), good);

    // Once the user regroups, his grouping is written.
    setDocumentElements({0, 1});
    animation.setAsString(QStringLiteral("grouping_name"), stored);
    EXPECT_FALSE(manager->loadRecord(animation));
    model->SlotNewGroup();
    manager->saveRecord(animation);
    Json::Value written;
    ASSERT_EQ(NodeElementGrouping::decode(animation.asString(QStringLiteral("grouping_name")), written),
              NodeElementGrouping::ReadStatus::Read);
    // The two groups are the default one, which took the elements when the stored text could not
    // be read, and the new one.
    EXPECT_EQ(written["ELEMENT_GROUPING"].size(), 2u);
}

} // namespace
