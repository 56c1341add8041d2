/*
 * Checks how values pass between QVT record fields and JSON in both directions, and how fields are
 * copied between records. The fixture builds a new model for each test, with an "item" table that
 * covers the field types and two master tables for its foreign keys. Foreign keys are resolved
 * through two process-wide lookups, which SetUp installs and TearDown removes. The large table
 * test drives setQvtFieldFromJson case by case; the smaller tests cover dates, binary data,
 * defaults, writing to JSON and record copies.
 */
#include "CommonServices.h"
#include "CostTableLookup.h"
#include "QvtJsonFields.h"

#include <KRVCommon.h>
#include <QDateTime>
#include <QTimeZone>
#include <QVT.h>

#include <json/json.h>

#include <gtest/gtest.h>

#include <limits>

using namespace GlobalUtils;

namespace {

// "item" holds one field of every data type and kind; it links to itself
// (parent_id), to "owner" (a project table) and to "cost_item" (found only
// through the cost lookup).
class JsonFieldTest : public ::testing::Test
{
protected:
    // The order matters: the schema is built in qmDesign, the model goes to qmNormal, rows are
    // added, the lookups are set, and last the record under test is made.
    void SetUp() override
    {
        model = qvtEngine().createModel(false, EVLEngine());
        model.setMode(qmDesign);
        QVTDatabase db = model.New("DB");
        model.add(db);
        // The smallest keys, 10 here, 100 for owner and 1 for cost_item, are what the foreign key
        // cases are measured against.
        item = table(db, "item", 10);
        add(item, qfkData, "name", qdtString);
        add(item, qfkData, "memo", qdtMemo);
        add(item, qfkData, "wide", qdtWideString);
        add(item, qfkData, "flag", qdtBoolean).setDefaultExpr("true");
        add(item, qfkData, "count", qdtInteger);
        add(item, qfkData, "small", qdtSmallInt);
        add(item, qfkEnum, "kind", qdtInteger).setEnumNames("1=a|2=b");
        add(item, qfkData, "price", qdtFloat);
        add(item, qfkData, "amount", qdtDecimal);
        add(item, qfkData, "when", qdtDateTime);
        add(item, qfkData, "blob", qdtBlob);
        add(item, qfkData, "big", qdtInt64);
        add(item, qfkData, "ref", qdtUInt64);
        add(item, qfkForeignKey, "parent_id", qdtUInt64).foreignKeySchema().setMasterTableName("item");
        add(item, qfkForeignKey, "owner_id", qdtUInt64).foreignKeySchema().setMasterTableName("owner");
        add(item, qfkForeignKey, "cost_id", qdtUInt64).foreignKeySchema().setMasterTableName("cost_item");
        // Neither lookup knows this name, so the field stands for a link whose master table cannot
        // be found.
        add(item, qfkForeignKey, "lost_id", qdtUInt64).foreignKeySchema().setMasterTableName("nowhere");
        add(item, qfkOther, "other", qdtString);
        add(item, qfkCalculated, "calc", qdtString);
        owner = table(db, "owner", 100);
        cost = table(db, "cost_item", 1);
        model.setMode(qmNormal);
        append(owner, 500);
        // The key is above 32 bits, so a narrowing conversion on the way would miss this row.
        append(cost, 9000000000ULL);

        // This lookup does not know cost_item, so a cost_id can be resolved only by going on to
        // the cost lookup below.
        CommonServices::setTableLookup([this](const QString &name) {
            return name == "item" ? item : name == "owner" ? owner : QVTTable();
        });
        setCostTableLookup([this](const QString &name) { return name == "cost_item" ? cost : QVTTable(); });
        record = item.newRecord();
        record.setID64(11);
        item.append(record);
    }
    // Both lookups capture this, and GoogleTest destroys the fixture after each test. Left in
    // place they would point to a dead object.
    void TearDown() override
    {
        CommonServices::setTableLookup(nullptr);
        setCostTableLookup(nullptr);
    }

    // The key field and its smallest value are set before the table joins the database; SetUp adds
    // further fields to item afterwards, still in qmDesign.
    static QVTTable table(QVTDatabase db, const QString &name, quint64 minKey)
    {
        QVTTable t = db.tables().New(qtkNormal);
        t.setName(name);
        add(t, qfkPrimaryKey, "id", qdtUInt64);
        t.tableSchema().setPrimaryKeyMinVal(minKey);
        db.tables().add(t);
        return t;
    }
    // Returns the new field, so the caller can chain on a default, enum names or a master table.
    static QVTFieldSchema add(QVTTable t, int kind, const QString &name, int type)
    {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(name);
        f.setDataType(type);
        return f;
    }
    static void append(QVTTable t, quint64 id)
    {
        QVTRecord r = t.newRecord();
        r.setID64(id);
        t.append(r);
    }

    QVTModel model;
    QVTTable item, owner, cost;
    QVTRecord record;
};

// Gives the expected day number for a time in milliseconds, built from local time as QDateTime
// does by default.
double dayNumberOfMs(qint64 ms)
{
    return dateTimeToDouble(QDateTime::fromMSecsSinceEpoch(ms));
}

TEST_F(JsonFieldTest, JsonToFieldTable)
{
    // Markers for outcomes that no field text can express. They are compared by content with
    // expected, so a real expected value must not look like one of them.
    const char *kUnchanged = "<unchanged>";
    const char *kNull = "<null>";
    const char *kThrows = "<throws>";
    struct Case
    {
        const char *field;
        Json::Value value;
        // With resolve set, a key needs an existing master row: 500 is written, 499 is not. The
        // self link parent_id needs only a key not below 10, so 50 passes without a row.
        bool resolve;
        // Resolved, the offset is added to the key: 400 + 100 finds row 500, and 5 + 5 reaches
        // item's smallest key. Unresolved, it counts only in the check against the smallest key:
        // 50 + 60 = 110 is not below 100, yet 50 itself is written.
        quint64 offset;
        QString expected; // asString after the call, or one of the markers
    } cases[] = {
        // text-like types take JsonCpp's text of the value
        {"name", "甲乙", false, 0, "甲乙"},
        {"name", 12, false, 0, "12"},
        {"memo", "a\nb", false, 0, "a\nb"},
        {"wide", true, false, 0, "true"},
        {"name", Json::Value(Json::arrayValue), false, 0, kThrows},
        // null: default expression or null
        {"name", Json::Value(), false, 0, kNull},
        {"flag", Json::Value(), false, 0, "true"},
        // booleans
        {"flag", false, false, 0, "false"},
        {"flag", 1, false, 0, "true"},
        {"flag", "yes", false, 0, kThrows},
        // integers: type 2 parses text, other integer kinds do not
        {"count", "12", false, 0, "12"},
        {"count", 7, false, 0, "7"},
        {"count", 7.9, false, 0, "7"},
        {"small", 3, false, 0, "3"},
        {"small", "3", false, 0, kThrows},
        {"kind", 2, false, 0, "2"},
        // floating point: text parsed, unparsable text is 0
        {"price", "2.5", false, 0, "2.5"},
        {"price", "abc", false, 0, "0"},
        {"amount", 3, false, 0, "3"},
        // 64-bit numbers as text
        {"big", "-5", false, 0, "-5"},
        {"ref", Json::Value(Json::UInt64(std::numeric_limits<quint64>::max())), false, 0, "18446744073709551615"},
        // calculated fields are left alone
        {"calc", "x", false, 0, kUnchanged},
        // foreign keys, resolved: only existing masters (or, for a self
        // link, keys not below the table's smallest key)
        {"owner_id", 500, true, 0, "500"},
        {"owner_id", "500", true, 0, "500"},
        {"owner_id", 499, true, 0, kUnchanged},
        {"owner_id", 400, true, 100, "500"},
        {"parent_id", 50, true, 0, "50"},
        {"parent_id", 5, true, 0, kUnchanged},
        {"parent_id", 5, true, 5, "10"},
        {"cost_id", Json::Value(Json::UInt64(9000000000ULL)), true, 0, "9000000000"},
        {"lost_id", 1, true, 0, kUnchanged},
        {"lost_id", 1, false, 0, kUnchanged},
        // not resolved: below the master's smallest key nothing happens,
        // otherwise the value itself is written
        {"owner_id", 3, false, 0, kUnchanged},
        {"owner_id", 777, false, 0, "777"},
        {"owner_id", 50, false, 60, "50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.value.toStyledString());
        QVTField field = record.fieldByName(c.field);
        ASSERT_TRUE(field.isValid());
        // The cases share one record, so each starts from the same value and not from what an
        // earlier case left there.
        field.setAsString("1"); // a known old value
        // Read back instead of taken as "1", since the text depends on the field's type.
        const QString before = field.asString();
        // This case makes the call inside EXPECT_THROW, so the loop must move on before the
        // ordinary call below.
        if (c.expected == kThrows) {
            EXPECT_THROW(setQvtFieldFromJson(field, c.value, c.resolve, c.offset), Json::LogicError);
            continue;
        }
        setQvtFieldFromJson(field, c.value, c.resolve, c.offset);
        if (c.expected == kUnchanged)
            EXPECT_EQ(field.asString(), before);
        else if (c.expected == kNull)
            EXPECT_TRUE(field.dataIsNull());
        else
            EXPECT_EQ(field.asString(), c.expected);
    }
}

TEST_F(JsonFieldTest, IntegerTextThatDoesNotParseIsWrittenAsText)
{
    // The reference takes the same text through setAsString, so the test asks for equal treatment
    // without fixing what the library makes of "12a". Only 12, a parse of the leading digits, is
    // ruled out.
    QVTRecord reference = item.newRecord();
    reference.setAsString("count", "12a");
    setQvtFieldFromJson(record.fieldByName("count"), "12a", false, 0);
    EXPECT_EQ(record.asString("count"), reference.asString("count"));
    EXPECT_NE(record.asInteger("count"), 12);
}

TEST_F(JsonFieldTest, DatesBinaryAndNullDefaults)
{
    QVTField when = record.fieldByName("when");
    setQvtFieldFromJson(when, Json::Value(Json::Int64(1577836800000LL)), false, 0);
    EXPECT_DOUBLE_EQ(when.asFloat(), dayNumberOfMs(1577836800000LL));
    // The milliseconds are midnight UTC on 1 January 2020. The day number is in local time, so the
    // comparison goes through toUTC to hold in every time zone.
    EXPECT_EQ(doubleToDateTime(when.asFloat()).toUTC(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    setQvtFieldFromJson(when, "1577836800000", false, 0);
    EXPECT_DOUBLE_EQ(when.asFloat(), dayNumberOfMs(1577836800000LL));
    // Zero means no date: the field becomes null instead of 1 January 1970.
    setQvtFieldFromJson(when, 0, false, 0);
    EXPECT_TRUE(when.dataIsNull());

    QVTField blob = record.fieldByName("blob");
    setQvtFieldFromJson(blob, "aGkhAP8=", false, 0);
    // The length is given because the data contains a zero byte, at which the literal would
    // otherwise end.
    EXPECT_EQ(blob.asVariant().toByteArray(), QByteArray("hi!\0\xff", 5));

    QVTField flag = record.fieldByName("flag");
    // Starts from false, so that true afterwards can come only from the field's default expression
    // "true".
    flag.setAsBoolean(false);
    setQvtFieldFromJson(flag, Json::Value(), false, 0);
    EXPECT_FALSE(flag.dataIsNull());
    EXPECT_TRUE(flag.asBoolean());
    setQvtFieldFromJson(QVTField(), 1, false, 0); // an invalid field is ignored
}

TEST_F(JsonFieldTest, FieldToJsonTable)
{
    record.setAsString("name", "a\\nb\nc");
    record.setAsBoolean("flag", true);
    record.setAsInteger("count", -12);
    record.setAsFloat("price", 12345678.91);
    record.setAsString("when", "2020-01-01T08:30:00");
    record.setAsVariant("blob", QByteArray("x"));
    record.setAsInt64("big", -5);
    record.setAsUInt64("ref", std::numeric_limits<quint64>::max());
    record.setAsString("wide", "w");
    record.setDataIsNull("memo");

    Json::Value out(Json::objectValue);
    // An old value under the same name must be replaced, not kept.
    out["count"] = "stale";
    for (int i = 0; i < record.fieldCount(); ++i)
        writeQvtFieldToJson(record.field(i), out);

    EXPECT_FALSE(out.isMember("id"));
    // The stored backslash comes out doubled, while the real line break stays a single character.
    EXPECT_EQ(out["name"].asString(), "a\\\\nb\nc");
    EXPECT_TRUE(out["memo"].isNull());
    // Booleans are written as the numbers 1 and 0, not as JSON booleans; reading them back relies
    // on numbers being accepted for a flag.
    EXPECT_TRUE(out["flag"].isInt());
    EXPECT_EQ(out["flag"].asInt(), 1);
    EXPECT_EQ(out["count"].asInt(), -12);
    EXPECT_DOUBLE_EQ(out["price"].asDouble(), 12345678.91);
    // The text carried no zone, so it counts as local time, and the expected milliseconds are
    // built from local time too.
    EXPECT_EQ(out["when"].asInt64(), QDateTime(QDate(2020, 1, 1), QTime(8, 30)).toMSecsSinceEpoch());
    EXPECT_EQ(out["big"].asInt64(), -5);
    EXPECT_TRUE(out["ref"].isUInt64());
    EXPECT_EQ(out["ref"].asUInt64(), std::numeric_limits<quint64>::max());
    // Binary and wide-string fields hold values here but are left out of the object, as is the
    // primary key above.
    EXPECT_FALSE(out.isMember("blob"));
    EXPECT_FALSE(out.isMember("wide"));

    // And back: the text and numbers survive the round trip.
    QVTRecord copy = item.newRecord();
    for (const char *name : {"name", "flag", "count", "price", "big", "ref"})
        setQvtFieldFromJson(copy.fieldByName(name), out[name], false, 0);
    EXPECT_EQ(copy.asInteger("count"), -12);
    EXPECT_DOUBLE_EQ(copy.asFloat("price"), 12345678.91);
    EXPECT_EQ(copy.asUInt64("ref"), std::numeric_limits<quint64>::max());
}

TEST_F(JsonFieldTest, CopyRecordFieldsSkipsKeysAndForeignTables)
{
    record.setAsString("name", "src");
    record.setAsString("other", "o");
    record.setAsInteger("count", 4);
    QVTRecord target = item.newRecord();
    // An id unlike the source's 11, to show that the copy leaves the target's own key alone.
    target.setID64(99);
    copyRecordFields(record, target);
    EXPECT_EQ(target.id64(), 99u);
    EXPECT_EQ(target.asString("name"), QString("src"));
    EXPECT_EQ(target.asInteger("count"), 4);
    // A field of kind qfkOther is not copied, although both records have it.
    EXPECT_TRUE(target.asString("other").isEmpty());

    // The owner table has only its key, so a copy from item must add no field to it.
    QVTRecord foreign = owner.newRecord();
    copyRecordFields(record, foreign);
    EXPECT_EQ(foreign.fieldCount(), 1);
    // An invalid source record must be tolerated; the call only has to return.
    copyRecordFields(QVTRecord(), target);
}

} // namespace
