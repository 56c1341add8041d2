/*
 * Checks the SQLite wrapper against a real file with four rows, made afresh for each test. Queries
 * go through a table object bound to an open database, which loads its rows either at construction
 * or on Open with columns, condition and order. Failures surface as XSqlException, while opening a
 * missing file just returns false.
 */
#include "XSqlDatabase.h"
#include "XSqlTable.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace XSQLite;

namespace {

// A real database file with table "edo" (id, floor_id, name).
class QuedraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Open refuses a missing file even for writing, so an empty one is made first; SQLite
        // takes that as a new database.
        path = dir.write("model.db", QByteArray()).toStdString();
        ASSERT_TRUE(db.Open(path, true));
        db.Execute("CREATE TABLE edo (id INTEGER PRIMARY KEY, floor_id INTEGER, name TEXT, area REAL)");
        const struct
        {
            // The id 9000000000 does not fit in 32 bits.
            qint64 id, floor;
            const char *name;
            double area;
        } rows[] = {{11, 1, "柱", 2.5}, {12, 1, "梁", 1.0}, {21, 2, "板", 10.25}, {9000000000LL, 2, "墙", 0}};
        for (const auto &r : rows)
            db.Execute("INSERT INTO edo VALUES (?, ?, ?, ?)", {r.id, r.floor, r.name, r.area});
    }

    // Declared before db and so destroyed after it: the folder outlives the connection to the file
    // in it.
    testsupport::TempDir dir;
    std::string path;
    XSqlDatabase db;
};

TEST_F(QuedraTest, OpenReadsColumnsWhereAndOrder)
{
    // With false the table starts without rows until Open; with true it has them from
    // construction.
    XSqlTable table(&db, "edo", false);
    EXPECT_EQ(table.RecordCount(), 0);
    ASSERT_TRUE(table.Open("id, floor_id", "floor_id = 2", "id DESC"));
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.GetRecord(0).GetValue("id").AsInt64(), 9000000000LL);
    // The column was asked for as "id", so the lookup by name ignores case.
    EXPECT_EQ(table.GetRecord(1).GetValue("ID").AsInteger(), 21);
    // Columns that were not asked for read as null.
    EXPECT_TRUE(table.GetRecord(0).GetValue("name").IsNull());
    EXPECT_FALSE(table.GetRecord(5).IsValid());
}

TEST_F(QuedraTest, ValuesConvertAndKeyLookupWorks)
{
    XSqlTable table(&db, "edo", true);
    ASSERT_EQ(table.RecordCount(), 4);
    // 21 is a key and no possible position among four rows, so a lookup by index could not pass.
    const XSqlRecord r = table.GetRecordByKeyId(21);
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.GetValue("name").AsQString(), QString("板"));
    EXPECT_DOUBLE_EQ(r.GetValue("area").AsDouble(), 10.25);
    EXPECT_EQ(r.GetValue("area").AsString(), "10.25");
    EXPECT_EQ(r.GetValue("floor_id").AsString(), "2");
    EXPECT_FALSE(table.GetRecordByKeyId(99).IsValid());
}

TEST_F(QuedraTest, BoundParametersKeepTextAsData)
{
    XSqlTable table(&db, "edo", false);
    // Pasted into the statement, the quotes would end the text literal early; bound, the whole
    // string is one pattern that no name matches.
    const std::string hostile = "x' OR '1'='1";
    ASSERT_TRUE(table.Open("id", "name LIKE ?", "", {"%" + hostile + "%"}));
    EXPECT_EQ(table.RecordCount(), 0);
    // Opening the same table object again replaces its earlier rows.
    ASSERT_TRUE(table.Open("id", "name LIKE ?", "", {std::string("%梁%")}));
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(QuedraTest, ErrorsThrowWithTheLibraryMessage)
{
    XSqlTable bad(&db, "no_such_table", false);
    try {
        bad.Open("", "", "");
        FAIL() << "no exception";
    } catch (const XSqlException &e) {
        EXPECT_NE(e.msg().find("no such table"), std::string::npos) << e.msg();
    }
    // A table name is an identifier, never SQL.
    XSqlTable injected(&db, "edo; DROP TABLE edo", false);
    EXPECT_THROW(injected.Open("", "", ""), XSqlException);
    XSqlTable still(&db, "edo", true);
    // Four rows left show that the second statement in the name was not run.
    EXPECT_EQ(still.RecordCount(), 4);
}

TEST_F(QuedraTest, OpenTellsMissingFilesFromForeignFiles)
{
    XSqlDatabase other;
    EXPECT_FALSE(other.Open(dir.file("missing.db").toStdString(), true));
    EXPECT_FALSE(other.IsOpen());
    // The file exists but does not start with SQLite's header, so this throws instead of returning
    // false.
    const std::string junk = dir.write("junk.db", QByteArray(4096, 'j')).toStdString();
    EXPECT_THROW(other.Open(junk, true), XSqlException);
    EXPECT_FALSE(other.IsOpen());
    // Building a table on a closed database is allowed as long as it loads nothing; the error
    // comes with Open.
    XSqlTable closed(&other, "edo", false);
    EXPECT_THROW(closed.Open("", "", ""), XSqlException);
}

TEST_F(QuedraTest, ReadOnlyOpenRefusesWrites)
{
    // The writing connection is closed first, so the refusal below can only come from how ro was
    // opened.
    db.Close();
    XSqlDatabase ro;
    ASSERT_TRUE(ro.Open(path, false));
    EXPECT_THROW(ro.Execute("DELETE FROM edo"), XSqlException);
    EXPECT_EQ(XSqlTable(&ro, "edo", true).RecordCount(), 4);
}

} // namespace
