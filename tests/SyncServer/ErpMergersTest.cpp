/*
 * Checks how server listings are merged into local tables and how local changes are packed for
 * upload, using JSON built in the tests in place of network answers. Rows enter a table either as
 * committed ones, which leave no change log entry, or as logged changes. A merger reads the
 * listing together with that log to decide what to add, overwrite, keep or remove; special mergers
 * also rebuild the node model history, re-key user animations and derive plan codes. The upload
 * tests go the other way and turn log entries into batched packets, so the change log links both
 * directions.
 */
#include "ChangeLogPause.h"
#include "MergeERPNodeModeFlieHistoryTable.h"
#include "MergeERPReadOnlyTable.h"
#include "MergeERPTable.h"
#include "MergeERPUserAnimationTable.h"
#include "MergeNodeModeFlieHistoryTable.h"
#include "MergePlanSegmentRelation.h"
#include "SyncProjectFixture.h"
#include "SyncServer.h"

#include <ProjectHooks.h>
#include "UploadSyncERPTable.h"

#include <ChangeLogSuspender.h>
#include <ProductionPlanDeriver.h>
#include <QVTDates.h>
#include <QVTEngine.h>
#include <QVTField.h>

#include <QDateTime>

using namespace SyncUpdateMerge;

namespace {

class ErpMergersTest : public SyncProjectFixture
{
protected:
    // Takes arrays of row objects as well as arrays of bare ids, so additions, updates and
    // removals can be compared in the same way.
    static QStringList ids(const Json::Value &array)
    {
        QStringList list;
        for (const Json::Value &v : array)
            list << QString::fromStdString(v.isObject() ? v["id"].asString() : v.asString());
        return list;
    }
};

TEST_F(ErpMergersTest, AListingIsSplitBySevenLocalSituations)
{
    // 1 present, 2 edited locally, 3 inserted locally and listed, 4 deleted
    // locally and listed, 5 absent locally, 6 present and not listed,
    // 7 inserted locally and not listed, 8 deleted locally and not listed.
    for (int id : {1, 2, 4, 6, 8})
        committedRow("quillon", {{"id", id}, {"name", "r"}});
    table("quillon").findByID64(2).setAsString(QStringLiteral("name"), QStringLiteral("edit"));
    appendRow(table("quillon"), {{"id", 3}});
    appendRow(table("quillon"), {{"id", 7}});
    for (int id : {4, 8})
        table("quillon").remove(table("quillon").findByID64(id));
    // Entries read action:record id, where 1 is an insertion, 2 an edit and 3 a deletion.
    ASSERT_EQ(logOf("quillon"), (QStringList{"2:2", "1:3", "1:7", "3:4", "3:8"}));
    const Json::Value listing =
        json(R"([{"id":"1"},{"id":"2"},{"id":"3"},{"id":"4"},{"id":"5"}])");
    MergeERPTable merger(QStringLiteral("quillon"));
    Json::Value add(Json::arrayValue), update(Json::arrayValue), remove(Json::arrayValue);
    merger.splitServerRows(listing, add, update, remove);
    // Row 4 is sorted as an update although it is gone locally: its logged deletion shows that the
    // row is known, so it must not come back as a new one.
    EXPECT_EQ(ids(update), (QStringList{"1", "2", "4"}));
    // Row 3 counts as an addition although it exists locally, because its log entry still marks it
    // as an insertion.
    EXPECT_EQ(ids(add), (QStringList{"3", "5"}));
    // Of the rows not listed, 7 is spared as a pending insertion and 8 has nothing left to remove,
    // which leaves 6.
    EXPECT_EQ(ids(remove), QStringList{"6"});
}

TEST_F(ErpMergersTest, AMergedListingKeepsLocalInsertionsAndDeletesWhatTheServerDropped)
{
    committedRow("quillon", {{"id", 1}, {"name", "a"}, {"order_no", 1}});
    committedRow("quillon", {{"id", 2}, {"name", "b"}, {"order_no", 2}});
    table("quillon").findByID64(2).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    appendRow(table("quillon"), {{"id", 3}, {"name", "new"}, {"order_no", 3}});
    MergeERPTable merger(QStringLiteral("quillon"));
    // Row 2 has a pending edit but is no longer listed. The server's removal wins over an edit;
    // only a pending insertion such as row 3 protects a row.
    ASSERT_TRUE(merger.mergeData(json(R"([{"id":"1","name":"A","orderNo":1}])")));
    EXPECT_EQ(column("quillon", "name"), (QStringList{"1=A", "3=new"}));
    // The merge leaves the log alone, so the entry for row 2 outlives its row. The upload packer
    // has to cope with such entries and skips them.
    EXPECT_EQ(logOf("quillon"), (QStringList{"2:2", "1:3"}));
    // A null listing is an empty one.
    ASSERT_TRUE(merger.mergeData(Json::Value()));
    EXPECT_EQ(column("quillon", "name"), QStringList{"3=new"});
}

TEST_F(ErpMergersTest, AReadOnlyTableDropsItsLocalChanges)
{
    committedRow("node_model_file", {{"id", 1}, {"file_name", "a"}, {"order_no", 5}});
    table("node_model_file").findByID64(1).setAsString(QStringLiteral("file_name"), QStringLiteral("mine"));
    ASSERT_FALSE(logOf("node_model_file").isEmpty());
    MergeERPReadOnlyTable merger(QStringLiteral("node_model_file"));
    // Order numbers are taken as listed, so two rows that both arrive with 5 keep 5 instead of
    // being spread out.
    EXPECT_FALSE(merger.renumberOrder());
    ASSERT_TRUE(merger.mergeData(json(R"([{"id":"1","fileName":"server","orderNo":5},{"id":"2","orderNo":5}])")));
    // These tables are never uploaded, so the merge discards the pending edit's entry rather than
    // keep it for a commit.
    EXPECT_TRUE(logOf("node_model_file").isEmpty());
    EXPECT_EQ(column("node_model_file", "order_no"), (QStringList{"1=5", "2=5"}));
}

TEST_F(ErpMergersTest, UserAnimationsAreReKeyedToTheServerIds)
{
    // Shares id 10 with the animation below and has a log entry of its own, so re-keying by record
    // id without looking at the table name would be noticed.
    committedRow("quillon", {{"id", 10}, {"name", "other table, same id"}});
    table("quillon").findByID64(10).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    // The user_animation_id is what ties a local row to a listed one: 500 turns local id 10 into
    // 70, and 600 turns 11 into 80.
    committedRow("user_animation", {{"id", 10}, {"name", "ua"}, {"order_no", 1}, {"user_animation_id", 500}});
    table("user_animation").findByID64(10).setAsString(QStringLiteral("name"), QStringLiteral("mine"));
    appendRow(table("user_animation"), {{"id", 11}, {"name", "fresh"}, {"order_no", 2}, {"user_animation_id", 600}});
    ASSERT_EQ(logOf("user_animation"), (QStringList{"2:10", "1:11"}));
    MergeERPUserAnimationTable merger;
    ASSERT_TRUE(merger.mergeData(json(R"([
        {"id":"70","userAnimationId":"500","name":"server","orderNo":1},
        {"id":"80","userAnimationId":"600","name":"server fresh","orderNo":2}])")));
    // The pending edit keeps its local name under the new id, while the inserted row takes the
    // server's name.
    EXPECT_EQ(column("user_animation", "name"), (QStringList{"70=mine", "80=server fresh"}));
    // The edit's entry follows its row from 10 to 70. The insertion's entry disappears, since the
    // server already lists that row.
    EXPECT_EQ(logOf("user_animation"), QStringList{"2:70"});
    // The other table's change-log row keeps its record id.
    EXPECT_EQ(logOf("quillon"), QStringList{"2:10"});
}

TEST_F(ErpMergersTest, TheHistoryIsRebuiltFromTheNodeModelFiles)
{
    committedRow("node_model_file", {{"id", 3}, {"file_name", "m.qemt"}, {"file_id", "F3"}});
    committedRow("node_model_file_history", {{"id", 99}, {"file_id", "old"}});
    committedRow("quillon", {{"id", 1}, {"node_model_history_id", 99}});
    committedRow("quillon", {{"id", 2}, {"node_model_file_id", 3}});
    committedRow("quillon", {{"id", 3}});
    MergeERPNodeModeFlieHistoryTable merger;
    // This merger needs no listing: it builds the history from the local files, replacing row 99
    // with row 3 at version 1.
    ASSERT_TRUE(merger.mergeData(Json::Value()));
    EXPECT_EQ(column("node_model_file_history", "file_id"), QStringList{"3=F3"});
    EXPECT_EQ(column("node_model_file_history", "node_model_file_version"), QStringList{"3=1"});
    // Row 2 named its file directly and now points at the derived version 3, with the direct
    // reference cleared. Row 1 pointed at the dropped version 99 and row 3 at nothing, so both are
    // removed.
    EXPECT_EQ(column("quillon", "node_model_history_id"), QStringList{"2=3"});
    EXPECT_TRUE(table("quillon").findByID64(2).dataIsNull(QStringLiteral("node_model_file_id")));
    EXPECT_TRUE(logOf("node_model_file_history").isEmpty());
}

TEST_F(ErpMergersTest, TheProjectHistoryListTiesAnimationsToVersions)
{
    committedRow("node_model_file", {{"id", 3}, {"file_id", "F3"}});
    committedRow("node_model_file", {{"id", 4}, {"file_id", "F4"}});
    committedRow("node_model_file_history", {{"id", 50}, {"node_model_file_id", 3}, {"file_id", "F3"}});
    committedRow("quillon", {{"id", 1}, {"node_model_file_id", 3}}); // moved to the first matching row
    committedRow("quillon", {{"id", 2}, {"node_model_file_id", 4}}); // no version of F4: removed
    committedRow("quillon", {{"id", 3}, {"node_model_history_id", 61}});
    committedRow("quillon", {{"id", 4}, {"node_model_history_id", 99}}); // unknown version: removed
    MergeNodeModeFlieHistoryTable merger;
    // A version matches when both the file and its current file id agree. Row 60 belongs to file 3
    // but carries a different file id, so animation 1 goes to 61, the first match, and not to 62.
    // Animation 3 already points at 61 and stays.
    ASSERT_TRUE(merger.mergeData(json(R"([
        {"id":"60","nodeModelFileId":"3","fileId":"F3'"},
        {"id":"61","nodeModelFileId":"3","fileId":"F3"},
        {"id":"62","nodeModelFileId":"3","fileId":"F3"}])")));
    EXPECT_EQ(column("node_model_file_history", "file_id"), (QStringList{"60=F3'", "61=F3", "62=F3"}));
    EXPECT_EQ(column("quillon", "node_model_history_id"), (QStringList{"1=61", "3=61"}));
    EXPECT_TRUE(table("quillon").findByID64(1).dataIsNull(QStringLiteral("node_model_file_id")));
    // An empty list empties the history, and the animations go with it.
    MergeNodeModeFlieHistoryTable emptying;
    // An empty array is a real answer and clears the history, whereas a null value leaves it
    // untouched.
    ASSERT_TRUE(emptying.mergeData(json("[]")));
    EXPECT_EQ(table("node_model_file_history").recordCount(), 0);
    EXPECT_EQ(table("quillon").recordCount(), 0);
}

TEST_F(ErpMergersTest, AnAnswerWithoutAHistoryListLeavesTheHistory)
{
    committedRow("node_model_file", {{"id", 3}, {"file_id", "F3"}});
    committedRow("node_model_file_history", {{"id", 50}, {"node_model_file_id", 3}, {"file_id", "F3"}});
    committedRow("quillon", {{"id", 1}, {"node_model_history_id", 50}});
    MergeNodeModeFlieHistoryTable merger;
    // Null stands for an answer that held no list. This differs from MergeERPTable, where null is
    // merged as an empty listing and removes committed rows.
    ASSERT_TRUE(merger.mergeData(Json::Value()));
    EXPECT_EQ(column("node_model_file_history", "file_id"), QStringList{"50=F3"});
    EXPECT_EQ(column("quillon", "node_model_history_id"), QStringList{"1=50"});
}

TEST_F(ErpMergersTest, ChangeLogPauseRestoresWhatItFound)
{
    // Starting from both states matters: a pause opened while the log is already suspended must
    // not switch logging back on when it ends.
    for (const bool before : {false, true}) {
        before ? project()->suspendChangeLog() : project()->resumeChangeLog();
        {
            ChangeLogPause pause(project());
            EXPECT_TRUE(project()->changeLogSuspended());
        }
        EXPECT_EQ(project()->changeLogSuspended(), before);
    }
    // The last round leaves logging suspended, so it is resumed by hand.
    project()->resumeChangeLog();
}

TEST_F(ErpMergersTest, PlanTasksShowTheCodeOfTheirFirstSegment)
{
    committedRow("schedule", {{"id", 1}, {"schedule_type", 1}});
    committedRow("schedule", {{"id", 2}, {"schedule_type", 1}});
    // This task has no relation, so its old code must be cleared and not merely left alone.
    committedRow("schedule", {{"id", 3}, {"schedule_type", 1}, {"plan_customer_code", "stale"}});
    committedRow("schedule", {{"id", 4}, {"schedule_type", 2}, {"plan_customer_code", "own"}});
    committedRow("plan_segment_relation", {{"id", 1}, {"schedule_id", 1}, {"code", "A1"}});
    committedRow("plan_segment_relation", {{"id", 2}, {"schedule_id", 2}, {"code", "B2"}});
    committedRow("plan_segment_relation", {{"id", 3}, {"schedule_id", 2}, {"code", "B3"}});
    MergePlanSegmentRelation merger;
    EXPECT_TRUE(merger.refreshPlanCustomerCodes());
    // Type 1 tasks get the code of their first relation plus a suffix, which is added even for a
    // single relation; task 2 shows B2 although B3 exists as well. The type 2 task keeps its own
    // code.
    EXPECT_EQ(column("schedule", "plan_customer_code"), (QStringList{"1=A1等", "2=B2等", "3=", "4=own"}));
    // The column text looks the same for null and empty, so null is checked separately.
    EXPECT_TRUE(table("schedule").findByID64(3).dataIsNull(QStringLiteral("plan_customer_code")));
    // The codes are derived from other rows, so writing them must not create changes to upload.
    EXPECT_TRUE(logOf("schedule").isEmpty());
    EXPECT_FALSE(project()->changeLogSuspended());
}

TEST_F(ErpMergersTest, TheUpgradeHookFillsThePlanCodes)
{
    committedRow("schedule", {{"id", 1}, {"schedule_type", 1}});
    committedRow("plan_segment_relation", {{"id", 1}, {"schedule_id", 1}, {"code", "S"}});
    // The engine is requested before the hook is tested, because the hook is expected to be in
    // place once the engine exists.
    SyncServer::instance();
    ASSERT_TRUE(ProjectHooks::deriveScheduleCustomerCodes);
    ProjectHooks::deriveScheduleCustomerCodes();
    EXPECT_EQ(column("schedule", "plan_customer_code"), QStringList{"1=S等"});
}

TEST_F(ErpMergersTest, NewOrRemovedRelationsMakeTheDeriverForget)
{
    ProductionPlanDeriver *deriver = ProductionPlanDeriver::instance();
    committedRow("schedule", {{"id", 1}, {"schedule_type", 1}});
    committedRow("plan_segment_relation", {{"id", 1}, {"schedule_id", 1}, {"code", "A"}});
    struct Case
    {
        const char *datas;
        bool forgets;
    };
    // The cases share one table and build on each other: the second adds relation 2 and the third
    // deletes it. Changing a code leaves the derived state valid, while adding or deleting a
    // relation does not.
    for (const Case &c : {Case{R"({"updateData":[{"id":"1","code":"B"}]})", false},
                          Case{R"({"addData":[{"id":"2","scheduleId":"1","code":"C"}]})", true},
                          Case{R"({"deleteData":["2"]})", true}}) {
        // Both marks are set anew in each round, since an earlier case may have cleared the first.
        deriver->markRelationsDerived(7);
        deriver->markLinksDerived(7);
        TablePacket packet;
        packet.data = json(R"({"type":"JSON"})");
        packet.data["datas"] = json(c.datas);
        MergePlanSegmentRelation merger;
        QSet<quint64> ids;
        ASSERT_TRUE(merger.merge(QList<TablePacket *>{&packet}, ids));
        EXPECT_EQ(!deriver->relationsDerived(7), c.forgets) << c.datas;
        // Merging relations leaves the link mark in place; it goes only with the explicit call
        // after the loop.
        EXPECT_TRUE(deriver->linksDerived(7));
    }
    deriver->forgetDerivedLinks();
    EXPECT_FALSE(deriver->linksDerived(7));
    EXPECT_EQ(column("plan_segment_relation", "code"), QStringList{"1=B"});
}

class UploadPackageTest : public SyncProjectFixture
{
protected:
    // The packets are allocated on the heap and belong to the caller, which is why the tests end
    // with qDeleteAll.
    QList<Json::Value *> pack(int batch)
    {
        SyncUploadPackage::UploadSyncERPTable package(QStringLiteral("quillon"), batch);
        QList<Json::Value *> out;
        package.package(out);
        return out;
    }
};

TEST_F(UploadPackageTest, ChangeLogRowsArePackedInBatches)
{
    for (int i = 1; i <= 250; ++i)
        appendRow(table("quillon"), {{"id", i}, {"name", QString::number(i)}});
    QList<Json::Value *> packets = pack(100);
    ASSERT_EQ(packets.size(), 3);
    QList<int> sizes;
    for (const Json::Value *p : packets) {
        // A packet has one group for each action present. With insertions alone there is a single
        // ADD group, without empty UPDATE or DELETE groups.
        ASSERT_EQ(p->size(), 1u);
        EXPECT_EQ((*p)[0]["uploadAction"].asString(), "ADD");
        sizes << int((*p)[0]["animationDTOS"].size());
    }
    EXPECT_EQ(sizes, (QList<int>{100, 100, 50}));
    qDeleteAll(packets);
}

TEST_F(UploadPackageTest, APacketHoldsAdditionsUpdatesAndDeletionsInThatOrder)
{
    committedRow("quillon", {{"id", 1}, {"name", "a"}});
    committedRow("quillon", {{"id", 2}, {"name", "b"}});
    // The log now receives an edit, a deletion and an insertion in that order, so the order inside
    // the packet comes from the packer and not from the log.
    table("quillon").findByID64(1).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    table("quillon").remove(table("quillon").findByID64(2));
    appendRow(table("quillon"), {{"id", 3}, {"name", "c"}});
    appendRow(table("change_log"), {{"name", "quillon"}, {"record_id", 404}, {"action", 2}}); // gone since
    QList<Json::Value *> packets = pack(100);
    ASSERT_EQ(packets.size(), 1);
    const Json::Value &p = *packets.first();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0]["uploadAction"].asString(), "ADD");
    EXPECT_EQ(p[0]["animationDTOS"][0]["id"].asUInt64(), 3u);
    EXPECT_EQ(p[1]["uploadAction"].asString(), "UPDATE");
    // The entry for record 404 has no row to read values from and is left out, so only row 1
    // remains in the group.
    EXPECT_EQ(p[1]["animationDTOS"].size(), 1u);
    EXPECT_EQ(p[2]["uploadAction"].asString(), "DELETE");
    // A deleted row can no longer be read, so the group carries ids in deleteIds instead of row
    // objects.
    EXPECT_EQ(p[2]["deleteIds"][0].asUInt64(), 2u);
    qDeleteAll(packets);
}

TEST_F(UploadPackageTest, FieldValuesFollowTheirTypeCodes)
{
    QVTTable t = table("quillon");
    // The model is put in mode 0 for the schema change and in mode 2 before rows are written
    // again.
    auto add = [&](const char *name, int type) {
        project()->mainModel().setMode(0);
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(qfkData);
        f.setFieldName(QString::fromLatin1(name));
        f.setDataType(type);
        project()->mainModel().setMode(2);
    };
    add("flag", qdtBoolean);
    add("when_at", qdtDateTime);
    add("big", qdtInt64);
    add("ratio", qdtFloat);
    add("blob_data", qdtBlob);
    ChangeLogSuspender suspended;
    QVTRecord full = appendRow(t, {{"id", 1}, {"name", "n"}, {"order_no", 3}, {"flag", true}, {"big", -5},
                                   {"ratio", 0.5}, {"node_model_history_id", 9}});
    full.setAsVariant(QStringLiteral("blob_data"), QByteArray("x"));
    // The time is stored as a floating-point day number but leaves as whole milliseconds since the
    // epoch, so the conversion has to come back to the exact value.
    full.setAsFloat(QStringLiteral("when_at"),
                    qvt::dateTimeToDayNumber(QDateTime(QDate(2020, 5, 1), QTime(8, 0))));
    QVTRecord empty = appendRow(t, {{"id", 2}});
    // The fields are set to null explicitly, so the checks on this record do not depend on what a
    // new row contains by default.
    empty.setDataIsNull(QStringLiteral("name"));
    empty.setDataIsNull(QStringLiteral("order_no"));
    empty.setDataIsNull(QStringLiteral("flag"));
    empty.setDataIsNull(QStringLiteral("blob_data"));
    empty.setDataIsNull(QStringLiteral("when_at"));
    // The tenant is taken from Global at conversion time, so it is set first. This is the largest
    // unsigned 64-bit number, which a signed conversion could not hold.
    Singleton<Global>::instance()->tenantID = QStringLiteral("18446744073709551615");
    const Json::Value a = recordToErpJson(full);
    const Json::Value b = recordToErpJson(empty);
    EXPECT_EQ(a["name"].asString(), "n");
    EXPECT_TRUE(a["orderNo"].isInt());
    EXPECT_EQ(a["orderNo"].asInt(), 3);
    // A boolean leaves as the number 1, not as a JSON true.
    EXPECT_TRUE(a["flag"].isInt());
    EXPECT_EQ(a["flag"].asInt(), 1);
    EXPECT_EQ(a["big"].asInt64(), -5);
    EXPECT_DOUBLE_EQ(a["ratio"].asDouble(), 0.5);
    EXPECT_EQ(a["whenAt"].asInt64(), QDateTime(QDate(2020, 5, 1), QTime(8, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(a["nodeModelHistoryId"].asUInt64(), 9u);
    // A blob with content is left out altogether, whereas the null blob below is sent as an
    // explicit null.
    EXPECT_FALSE(a.isMember("blobData"));
    EXPECT_EQ(a["tenantId"].asUInt64(), 18446744073709551615u);
    // Null text becomes an empty string, while null numbers, booleans and times stay null.
    EXPECT_EQ(b["name"].asString(), "");
    EXPECT_TRUE(b["orderNo"].isNull());
    EXPECT_TRUE(b["flag"].isNull());
    EXPECT_TRUE(b.isMember("blobData"));
    EXPECT_TRUE(b["blobData"].isNull());
    EXPECT_TRUE(b["whenAt"].isNull());
}

} // namespace
