/*
 * Feeds server packets for one table into MergeTable and checks the rows, the log of pending local
 * changes and the error that come out. A packet carries its rows inline or in zip archives, and a
 * test sets up local rows first, either committed or with a pending change. The merge then runs,
 * and the table is read back as "id=value" texts and the log as "kind:id" texts. Two rules run
 * through the tests: unreadable input is refused before any row changes, and what the merge itself
 * writes is not logged as a local change.
 */
#include "MergeTable.h"
#include "StoredZip.h"
#include "SyncProjectFixture.h"
#include "UploadSyncERPTable.h"

#include <ChangeLogSuspender.h>
#include <QVTRecord.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using SyncUpdateMerge::MergeTable;

namespace {

// Holds the packet builders and the merge call shared by the tests; project, tables and log
// readers come from the base fixture.
class MergeTableTest : public SyncProjectFixture
{
protected:
    // Builds a packet of type JSON, whose rows stand directly under datas. Callers with many rows
    // pass "{}" and add the arrays afterwards.
    static TablePacket inlinePacket(const char *datas)
    {
        TablePacket packet;
        packet.data = json("{\"type\":\"JSON\"}");
        packet.data["datas"] = json(datas);
        return packet;
    }
    // Merges a single packet with a new MergeTable and keeps the error for the test. A caller that
    // does not ask for the deleted ids gets a set that is thrown away.
    bool mergeInto(const QString &tableName, const TablePacket &packet, QSet<quint64> *deleted = nullptr)
    {
        MergeTable merger(tableName);
        QSet<quint64> ids;
        // The merge takes pointers to packets it may change, so it works on a copy and the
        // caller's packet stays as it was.
        TablePacket copy = packet;
        // Both sides of the choice are sets of the same type that outlive the call, so the merge
        // writes into the caller's own set and not into a copy.
        const bool ok = merger.merge(QList<TablePacket *>{&copy}, deleted ? *deleted : ids);
        error = merger.lastError();
        return ok;
    }
    // Writes an archive below downloads/ and returns its path. The name is used as given, since
    // some tests depend on its suffix.
    QString zip(const QString &name, const QList<QPair<QByteArray, QByteArray>> &entries)
    {
        return m_dir.write(QStringLiteral("downloads/") + name, storedzip::make(entries));
    }
    // Set anew by every mergeInto call. Tests that run a MergeTable of their own ask that one
    // instead.
    SyncError *error = nullptr;
};

// Converts to camel case and back. Ordinary column names survive this, but extra underscores are
// lost: "a__b" becomes "aB" and returns as "a_b". A column name can therefore not always be
// regained from its key.
TEST(NameConversion, SnakeAndCamelCaseAreNotInverses)
{
    struct Case
    {
        const char *snake;
        const char *camel;
        const char *back;
    };
    for (const Case &c : {Case{"plan_start_date", "planStartDate", "plan_start_date"}, Case{"id", "id", "id"},
                          Case{"node_model_file_id", "nodeModelFileId", "node_model_file_id"},
                          Case{"a__b", "aB", "a_b"}, Case{"_id", "Id", "id"}, Case{"name_", "name", "name"},
                          Case{"task_name", "taskName", "task_name"}}) {
        const QString camel = snakeToCamel(QString::fromLatin1(c.snake));
        EXPECT_EQ(camel, QLatin1String(c.camel)) << c.snake;
        EXPECT_EQ(camelToSnake(camel), QLatin1String(c.back)) << c.snake;
    }
}

// Covers a row made locally that the server sends as an addition under the same id. It must become
// one row with the server's values.
TEST_F(MergeTableTest, AnInsertedRowWhoseIdExistsTakesTheServerValuesAndDropsThePendingInsertion)
{
    appendRow(table("quillon"), {{"id", 41}, {"name", "local"}, {"order_no", 1}});
    // Log entries read as kind and id: 1 is an insertion, and further down 2 is an edit and 3 a
    // deletion.
    ASSERT_EQ(logOf("quillon"), QStringList{"1:41"});
    ASSERT_TRUE(mergeInto("quillon", inlinePacket(R"({"addData":[{"id":"41","name":"server","orderNo":7}]})")));
    EXPECT_EQ(column("quillon", "name"), QStringList{"41=server"});
    EXPECT_EQ(column("quillon", "order_no"), QStringList{"41=7"});
    // The server has the row already, so the insertion must not wait to be sent.
    EXPECT_TRUE(logOf("quillon").isEmpty());
}

TEST_F(MergeTableTest, OrphansAreDroppedAlongSelfLinkedChains)
{
    // A parent counts if it is in the table already, not just if it is in the batch.
    committedRow("node_model_catalog", {{"id", 1}, {"name", "root"}});
    // 10 -> 1 exists locally; 11 -> 12 -> 13 -> 99 (missing): the whole
    // chain goes even though each parent arrives in the batch; 20 -> 10
    // (same batch, kept); 30 has no parent (0).
    ASSERT_TRUE(mergeInto("node_model_catalog", inlinePacket(R"({"addData":[
        {"id":"11","parentId":"12","name":"c"},
        {"id":"10","parentId":"1","name":"a"},
        {"id":"12","parentId":"13","name":"d"},
        {"id":"20","parentId":"10","name":"b"},
        {"id":"13","parentId":"99","name":"e"},
        {"id":"30","parentId":"0","name":"f"}]})")));
    // Row 20 stays because its parent 10 does, while 11, 12 and 13 fall together as their chain
    // ends at the missing 99.
    EXPECT_EQ(column("node_model_catalog", "name"), (QStringList{"1=root", "10=a", "20=b", "30=f"}));
}

// Here every row but the last has its parent in the batch, yet none may stay. The length matters:
// a call nested once per link would go 10000 deep, and as each parent comes after its child, one
// forward pass would find just the last row.
TEST_F(MergeTableTest, ALongSelfLinkedOrphanChainIsDroppedWhole)
{
    Json::Value adds(Json::arrayValue);
    const int n = 10000;
    for (int i = 0; i < n; ++i) {
        Json::Value row(Json::objectValue);
        // The ids run from 100 to 10099, so the final parent 5 can be none of them.
        row["id"] = std::to_string(100 + i);
        // Each row points at the next; the last points nowhere.
        row["parentId"] = std::to_string(i + 1 < n ? 101 + i : 5);
        adds.append(row);
    }
    TablePacket packet = inlinePacket("{}");
    packet.data["datas"]["addData"] = adds;
    ASSERT_TRUE(mergeInto("node_model_catalog", packet));
    EXPECT_EQ(table("node_model_catalog").recordCount(), 0);
}

TEST_F(MergeTableTest, UpdatesKeepPendingLocalEditsOnTopAndIgnoreRowsGoneLocally)
{
    committedRow("quillon", {{"id", 5}, {"name", "old"}, {"order_no", 1}});
    committedRow("quillon", {{"id", 6}, {"name", "gone"}, {"order_no", 2}});
    // This edit is pending, as the log shows below, and guards the name against the server's
    // value.
    table("quillon").findByID64(5).setAsString(QStringLiteral("name"), QStringLiteral("mine"));
    // The list is built in place by a lambda called at once, as the removal takes a list of
    // records even for one row.
    project()->mainModel().batchRemoveRecord([&] {
        QVTRecordList list = QVTRecordList::create();
        list.add(table("quillon").findByID64(6));
        return list;
    }());
    ASSERT_EQ(logOf("quillon"), (QStringList{"2:5", "3:6"}));
    ASSERT_TRUE(mergeInto("quillon", inlinePacket(R"({"updateData":[
        {"id":"5","name":"theirs","orderNo":4,"groupingName":"g"},
        {"id":"6","name":"back","orderNo":5}]})")));
    const QVTRecord row = table("quillon").findByID64(5);
    // Protection goes field by field: name was edited here and stays, while order_no was not and
    // takes the server's 4.
    EXPECT_EQ(row.asString("name"), QStringLiteral("mine"));
    EXPECT_EQ(row.asInteger("order_no"), 4);
    EXPECT_EQ(row.asString("grouping_name"), QStringLiteral("g"));
    // An update does not bring back a row that was deleted here.
    EXPECT_TRUE(table("quillon").findByID64(6).isNull());
    // The same two entries as before the merge: the pending changes still wait, and the server's
    // values add none.
    EXPECT_EQ(logOf("quillon"), (QStringList{"2:5", "3:6"}));
}

// A deletion by the server beats a pending edit of the same row.
TEST_F(MergeTableTest, ServerDeletionsWinAndAreNotLoggedAsLocalOnes)
{
    committedRow("quillon", {{"id", 8}, {"name", "a"}});
    committedRow("quillon", {{"id", 9}, {"name", "b"}});
    table("quillon").findByID64(8).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    QSet<quint64> deleted;
    // The ids come once as text and once as a number, and 77 does not exist here.
    ASSERT_TRUE(mergeInto("quillon", inlinePacket(R"({"deleteData":["8", 77]})"), &deleted));
    EXPECT_EQ(column("quillon", "name"), QStringList{"9=b"});
    // The set reports the ids the server sent, including the one without a local row.
    EXPECT_EQ(deleted, (QSet<quint64>{8, 77}));
    // The edit's row stays; no deletion of 8 is waiting to go back up.
    EXPECT_EQ(logOf("quillon"), QStringList{"2:8"});
    // The log is held back during the merge and has to run again afterwards, or later local edits
    // would go unrecorded.
    EXPECT_FALSE(project()->changeLogSuspended());
}

// Numbers are repaired in the order of their values, not of the rows: one that is not above its
// predecessor becomes the predecessor plus one. So 2, 2, 2 turns into 2, 3, 4, and 5, 1, 1 into 5,
// 1, 2. Gaps stay, as 1, 5 shows.
TEST_F(MergeTableTest, OrderNumbersAreRepairedAfterAMerge)
{
    struct Case
    {
        QList<int> before;
        QList<int> after;
    };
    for (const Case &c : {Case{{3, 3, 5}, {3, 4, 5}}, Case{{2, 2, 2}, {2, 3, 4}}, Case{{1, 5}, {1, 5}},
                          Case{{5, 1, 1}, {5, 1, 2}}}) {
        // The ids start at 1 again in each case, so clearing the table must not leave logged
        // deletions of them. The suspension lasts to the end of the pass and thus covers the merge
        // too.
        ChangeLogSuspender suspended;
        table("quillon").clear();
        Json::Value adds(Json::arrayValue);
        for (int i = 0; i < c.before.size(); ++i) {
            Json::Value row(Json::objectValue);
            row["id"] = std::to_string(i + 1);
            row["orderNo"] = c.before.at(i);
            adds.append(row);
        }
        TablePacket packet = inlinePacket("{}");
        packet.data["datas"]["addData"] = adds;
        ASSERT_TRUE(mergeInto("quillon", packet));
        QList<int> after;
        // Rows are read in table order, which lines up with the order in which they were added.
        for (int i = 0; i < table("quillon").recordCount(); ++i)
            after << table("quillon").records(i).asInteger("order_no");
        EXPECT_EQ(after, c.after);
    }
}

// Tracks get a finish no earlier than their start, and tasks a row number of their own.
TEST_F(MergeTableTest, DatesOfTracksAndTheScheduleRowsAreRepaired)
{
    ASSERT_TRUE(mergeInto("matter_track", inlinePacket(R"({"addData":[
        {"id":"1","planStartDate":"2021-05-10","planFinishDate":"2021-05-01"},
        {"id":"2","planStartDate":"2021-05-10","planFinishDate":"2021-06-01"},
        {"id":"3","planStartDate":"","planFinishDate":"2021-01-01"}]})")));
    // Row 1 would finish nine days before it starts, so the finish moves to the start. Row 3 has
    // no start to compare with and keeps its date.
    EXPECT_EQ(column("matter_track", "plan_finish_date"), (QStringList{"1=2021-05-10", "2=2021-06-01", "3=2021-01-01"}));
    ASSERT_TRUE(mergeInto("schedule", inlinePacket(R"({"addData":[
        {"id":"1","ganttRow":1,"name":"a"},{"id":"2","ganttRow":1,"name":"b"},{"id":"3","ganttRow":2,"name":"c"}]})")))
        << (error ? error->message().toStdString() : "");
    // The second task on row 1 moves to 2, which pushes the task that was there on to 3.
    EXPECT_EQ(column("schedule", "gantt_row"), (QStringList{"1=1", "2=2", "3=3"}));
}

// The column definitions must be in the project before the values arrive, because the type of the
// column decides which values are allowed.
TEST_F(MergeTableTest, ExpandingColumnValuesOfTheWrongKindAreCleared)
{
    committedRow("matter_track_expand_column", {{"id", 1}, {"type", 2}});
    committedRow("matter_track_expand_column", {{"id", 2}, {"type", 3}});
    ASSERT_TRUE(mergeInto("matter_track_detail_expand_data", inlinePacket(R"({"addData":[
        {"id":"1","expandColumnId":"1","value":"2021-13-45"},
        {"id":"2","expandColumnId":"1","value":"2021-03-04"},
        {"id":"3","expandColumnId":"2","value":"abc"},
        {"id":"4","expandColumnId":"2","value":"12.5"}]})")));
    // In the column of type 2 the impossible date is cleared, and in the one of type 3 the text
    // that is no number. The rows themselves stay.
    EXPECT_EQ(column("matter_track_detail_expand_data", "value"), (QStringList{"1=", "2=2021-03-04", "3=", "4=12.5"}));
}

TEST_F(MergeTableTest, ArchivesAreReadByTheirSuffix)
{
    const QByteArray rows = R"({"addData":[{"id":"3","name":"from zip"}]})";
    TablePacket packet;
    packet.data = json(R"({"type":"JSONFILE","datas":{"url":"x"}})");
    // The suffix of an entry is matched without regard to case, so rows.JSON is read and notes.txt
    // is not. For the archive itself case counts: other.ZIP is passed over, and its row 4 must not
    // turn up.
    packet.files << zip("quillon.zip", {{"rows.JSON", rows}, {"notes.txt", "ignored"}})
                 << zip("other.ZIP", {{"more.json", R"({"addData":[{"id":"4","name":"never"}]})"}});
    ASSERT_TRUE(mergeInto("quillon", packet)) << (error ? error->message().toStdString() : "");
    EXPECT_EQ(column("quillon", "name"), QStringList{"3=from zip"});
}

TEST_F(MergeTableTest, AFileThatDoesNotParseFailsTheMergeBeforeAnythingChanges)
{
    committedRow("quillon", {{"id", 1}, {"name", "keep"}});
    TablePacket packet;
    packet.data = json(R"({"type":"JSONFILE"})");
    // The first file is valid and would delete row 1. If files were applied one after the other,
    // that row would be gone before the second one failed.
    packet.files << zip("quillon.zip", {{"a.json", R"({"deleteData":["1"]})"}, {"b.json", "{not json"}});
    EXPECT_FALSE(mergeInto("quillon", packet));
    ASSERT_TRUE(error);
    // A file that cannot be read has a different error type from a value that a table refuses.
    EXPECT_EQ(error->typeName(), QStringLiteral("FileError"));
    EXPECT_EQ(column("quillon", "name"), QStringList{"1=keep"});
}

TEST_F(MergeTableTest, AHostileArchiveWritesNothingOutsideItsFolder)
{
    committedRow("quillon", {{"id", 1}, {"name", "keep"}});
    const QString outside = QFileInfo(project()->folder()).absolutePath() + QStringLiteral("/evil.json");
    // One entry climbs by relative steps, the other names an absolute path. Both hold a deletion
    // of row 1, so the final check also shows that their content was not merged.
    for (const QByteArray &entry : {QByteArray("../../evil.json"), QFile::encodeName(outside)}) {
        TablePacket packet;
        packet.data = json(R"({"type":"JSONFILE"})");
        packet.files << zip("quillon.zip", {{entry, R"({"deleteData":["1"]})"}});
        // The merge has to fail as a whole; leaving out the entry and carrying on is not enough.
        EXPECT_FALSE(mergeInto("quillon", packet)) << entry.constData();
        EXPECT_FALSE(QFile::exists(outside));
        EXPECT_FALSE(QFile::exists(project()->folder() + QStringLiteral("evil.json")));
        EXPECT_TRUE(QDir(project()->folder()).entryList({QStringLiteral("evil*")}, QDir::Files).isEmpty());
    }
    // An archive named to climb out of the extraction folder is refused too.
    TablePacket packet;
    packet.data = json(R"({"type":"JSONFILE"})");
    // The content is harmless here, so the refusal can come from the archive's name alone.
    packet.files << m_dir.write(QStringLiteral("downloads/..zip"), storedzip::make({{"a.json", "{}"}}));
    EXPECT_FALSE(mergeInto("quillon", packet));
    EXPECT_EQ(column("quillon", "name"), QStringList{"1=keep"});
}

// Both rows have order number 3, which a merge that did any work would turn into 3 and 4. Their
// staying equal shows that the repairs did not run.
TEST_F(MergeTableTest, EmptyInputChangesNothingNotEvenTheRepairs)
{
    committedRow("quillon", {{"id", 1}, {"order_no", 3}});
    committedRow("quillon", {{"id", 2}, {"order_no", 3}});
    QSet<quint64> ids;
    MergeTable merger(QStringLiteral("quillon"));
    // No packets at all is a success, just as a packet with three empty arrays is.
    EXPECT_TRUE(merger.merge(QList<TablePacket *>{}, ids));
    EXPECT_TRUE(mergeInto("quillon", inlinePacket(R"({"addData":[],"updateData":[],"deleteData":[]})")));
    EXPECT_EQ(column("quillon", "order_no"), (QStringList{"1=3", "2=3"}));
}

// An object cannot be stored in a number column. The packet has a valid shape, so the error comes
// from writing the row and is that of the table.
TEST_F(MergeTableTest, AValueOfTheWrongTypeFailsAsATableError)
{
    EXPECT_FALSE(mergeInto("quillon", inlinePacket(R"({"addData":[{"id":"1","orderNo":{"x":1}}]})")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->typeName(), QStringLiteral("QVTError"));
}

TEST_F(MergeTableTest, TheCallerChoosesTheOrderOfTheSteps)
{
    // Insert then delete the same id: with deletions last the row is gone.
    TablePacket packet = inlinePacket(R"({"addData":[{"id":"3","name":"x"}],"deleteData":["3"]})");
    MergeTable merger(QStringLiteral("quillon"));
    QSet<quint64> ids;
    // The steps run in the order listed, so the row is inserted first and deleted last.
    ASSERT_TRUE(merger.mergeInOrder({&packet}, ids,
                                    {MergeTable::Step::Insert, MergeTable::Step::Update, MergeTable::Step::Delete}));
    EXPECT_TRUE(table("quillon").findByID64(3).isNull());
    // The same packet through merge() gives the opposite result: the deletion finds nothing yet,
    // and the insertion follows.
    ASSERT_TRUE(mergeInto("quillon", packet)); // deletions first: the row stays
    EXPECT_FALSE(table("quillon").findByID64(3).isNull());
}

// A circle of parents would keep any walk up the tree from ending, so one link of each is cut and
// the other rows stay attached.
TEST_F(MergeTableTest, RowsThatAreTheirOwnAncestorLoseTheClosingLink)
{
    for (const char *tableName : {"node_model_catalog", "schedule"}) {
        // 2 <-> 3, 4 -> 4, 5 under the circle: each circle is cut once.
        // (Tasks of one unique id are duplicates: each has its own.)
        ASSERT_TRUE(mergeInto(tableName, inlinePacket(R"({"addData":[
            {"id":"2","parentId":"3","name":"甲","uniqueId":2},{"id":"3","parentId":"2","name":"乙","uniqueId":3},
            {"id":"4","parentId":"4","name":"丙","uniqueId":4},{"id":"5","parentId":"2","name":"丁","uniqueId":5}]})")))
            << tableName;
        // Going up from 2 leads to 3 and back to 2, so the link of 3 is emptied. Row 5 merely
        // hangs below the circle and keeps its parent.
        EXPECT_EQ(column(tableName, "parent_id"), (QStringList{"2=3", "3=", "4=", "5=2"})) << tableName;
        // An update that closes a circle through a row it did not send.
        ASSERT_TRUE(mergeInto(tableName, inlinePacket(R"({"updateData":[{"id":"3","parentId":"5"}]})"))) << tableName;
        // The update makes 3 point to 5, which leads to 2 and from there back to 3. This time the
        // link of 2 closes the circle and is cut, although the server did not send that row.
        EXPECT_EQ(column(tableName, "parent_id"), (QStringList{"2=", "3=5", "4=", "5=2"})) << tableName;
        // The log gathers the messages of both merges, so the row cut first is still found here.
        // The table name in the message keeps the two passes of the loop apart.
        const QString log = QString::fromUtf8(logText());
        EXPECT_TRUE(log.contains(QStringLiteral("%1 的行 3（乙）是它自己的上级").arg(QLatin1String(tableName)))) << tableName;
        EXPECT_TRUE(log.contains(QStringLiteral("%1 的行 4（丙）是它自己的上级").arg(QLatin1String(tableName)))) << tableName;
        EXPECT_TRUE(log.contains(QStringLiteral("%1 的行 2（甲）是它自己的上级").arg(QLatin1String(tableName)))) << tableName;
    }
}

TEST_F(MergeTableTest, PacketsOfAnUnknownShapeFailTheUpdateAndChangeNothing)
{
    committedRow("quillon", {{"id", 1}, {"name", "keep"}});
    struct Case { const char *name; const char *data; const char *error; };
    // The bad packets also carry a deletion of row 1 where their shape allows it, so a merge that
    // used the readable half would be noticed.
    const Case cases[] = {
        {"unknown type", R"({"type":"XML","datas":{"deleteData":["1"]}})", "quillon 的更新数据类型“XML”无法识别，项目未改动。"},
        {"no type", R"({"datas":{"deleteData":["1"]}})", "quillon 的更新数据类型“”无法识别，项目未改动。"},
        {"datas a number", R"({"type":"JSON","datas":5})", "quillon 的更新数据中“datas”不是数组，项目未改动。"},
        {"rows an object", R"({"type":"JSON","datas":{"deleteData":["1"],"addData":{"id":"2"}}})",
         "quillon 的更新数据中“addData”不是数组，项目未改动。"},
        {"ids a text", R"({"type":"JSON","datas":{"deleteData":"1"}})", "quillon 的更新数据中“deleteData”不是数组，项目未改动。"},
    };
    for (const Case &c : cases) {
        TablePacket packet;
        packet.data = json(c.data);
        // A valid packet goes ahead of the bad one, and its row 3 must not appear either: all
        // packets are checked before the first row is written.
        TablePacket good = inlinePacket(R"({"addData":[{"id":"3","name":"new"}]})");
        MergeTable merger(QStringLiteral("quillon"));
        QSet<quint64> ids;
        EXPECT_FALSE(merger.merge(QList<TablePacket *>{&good, &packet}, ids)) << c.name;
        ASSERT_TRUE(merger.lastError()) << c.name;
        // The message names the table and the part that was not understood.
        EXPECT_EQ(merger.lastError()->message(), QString::fromUtf8(c.error)) << c.name;
        EXPECT_EQ(column("quillon", "name"), QStringList{"1=keep"}) << c.name;
    }
    // In a row file of an archive alike.
    TablePacket packet;
    packet.data = json(R"({"type":"JSONFILE"})");
    // The check covers rows read from files too: updateData is a number here, while the deletion
    // beside it is well formed.
    packet.files << zip("quillon.zip", {{"a.json", R"({"deleteData":["1"],"updateData":7})"}});
    EXPECT_FALSE(mergeInto("quillon", packet));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("quillon 的更新数据中“updateData”不是数组，项目未改动。"));
    EXPECT_EQ(column("quillon", "name"), QStringList{"1=keep"});
}

// The first row is fine and the second is not, so the message has to point to the row that failed,
// 7, and not just to the table.
TEST_F(MergeTableTest, AValueOfTheWrongTypeNamesTableRowAndField)
{
    EXPECT_FALSE(mergeInto("quillon", inlinePacket(R"({"addData":[{"id":"1","name":"a"},{"id":"7","orderNo":{"x":1}}]})")));
    ASSERT_TRUE(error);
    // The field appears under its column name order_no, not under the key orderNo that was sent.
    // The reason after the colon is left open by comparing the beginning alone.
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("quillon 的行 7 的字段 order_no 无法写入："))) << error->message().toStdString();
}

} // namespace
