// Models, tables, records, conversions, order, keys and model files.
#include "QVTTestFixture.h"
#include <QvtFields.h>
#include "TempDir.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <random>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace qvttest;

namespace {

// Keeps list order and duplicates, so comparing the result with an expected QStringList checks
// which records are there and their sequence at once.
QStringList names(const QVTRecordList &l)
{
    QStringList out;
    for (const QVTRecord &r : l)
        out << r.asString(QStringLiteral("name"));
    return out;
}

// Reads by position through records(i), so the result shows the table's own order. Tests use it
// after insert, sort and load to see that rows landed where they should.
QStringList tableNames(const QVTTable &t)
{
    QStringList out;
    for (int i = 0; i < t.recordCount(); ++i)
        out << t.records(i).asString(QStringLiteral("name"));
    return out;
}

} // namespace

// A default-constructed handle has no object behind it. Reads through it give the empty value of
// each type, while a write throws, because there is nowhere to keep the value and dropping it
// silently would hide a mistake.
TEST(QVTHandles, NullHandlesTestFalseAndReadEmpty)
{
    QVTRecord r;
    EXPECT_FALSE(r);
    EXPECT_EQ(r.asString(QStringLiteral("x")), QString());
    EXPECT_EQ(r.asInteger(QStringLiteral("x")), 0);
    EXPECT_FALSE(r.asBoolean(QStringLiteral("x")));
    EXPECT_TRUE(r.dataIsNull(QStringLiteral("x")));
    EXPECT_THROW(r.setAsString(QStringLiteral("x"), QStringLiteral("y")), KRVException);
    EXPECT_FALSE(QVTTable());
    EXPECT_FALSE(QVTModel());
    EXPECT_TRUE(QVTRecordList().isNull());
    // A created list with no records is not a null list: isNull tells whether a list object
    // exists, not whether it has entries.
    EXPECT_FALSE(qvtEngine().createRecordList().isNull());

    Fixture f;
    EXPECT_FALSE(f.model.findTable(QStringLiteral("DB"), QStringLiteral("nope")));
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    // Copying a record handle does not copy the record. The write through copy is seen through a,
    // so code that needs an independent record has to make a new one.
    QVTRecord copy = a;
    copy.setAsString(QStringLiteral("name"), QStringLiteral("B"));
    EXPECT_EQ(a.asString(QStringLiteral("name")), QStringLiteral("B"));
    // A field name the table lacks is treated differently by the two directions: the write throws,
    // while the read below only returns an empty string. A misspelled name in a read therefore
    // passes unnoticed.
    EXPECT_THROW(a.setAsString(QStringLiteral("no_such_field"), QStringLiteral("x")), KRVException);
    EXPECT_EQ(a.asString(QStringLiteral("no_such_field")), QString());
}

TEST(QVTHandles, NamesResolveWithoutCaseAndUnderscores)
{
    Fixture f;
    EXPECT_EQ(f.model.findTable(QStringLiteral("db"), QStringLiteral("Schedule")), f.schedule);
    EXPECT_EQ(f.model.findTable(QStringLiteral("MYDB"), QStringLiteral("schedule_edo")), f.edo);
    // tableByName takes the table first and the database second, the reverse of findTable above.
    // Both accept the database under either of its names, DB or MYDB.
    EXPECT_EQ(f.model.tableByName(QStringLiteral("ScheduleEdo"), QStringLiteral("Db")), f.edo);
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 7);
    EXPECT_EQ(a.asInteger(QStringLiteral("OrderNo")), 7);
    EXPECT_EQ(a.asInteger(QStringLiteral("ORDER_NO")), 7);
    // The lookups above used other spellings, yet the table reports the name it was declared with;
    // matching ignores case and underscores without changing what is stored.
    EXPECT_EQ(f.schedule.name(), QStringLiteral("schedule"));

    // Letters beyond ASCII: equal ones match as they stand, others through
    // their lower case.
    QVTTable t = testsupport::addTable(f.model, QStringLiteral("names"), [](QVTTable n) {
        testsupport::addField(n, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        testsupport::addField(n, qfkData, QStringLiteral("Bau_Höhe"), qdtString);
        testsupport::addField(n, qfkData, QStringLiteral("楼层_名称"), qdtString);
    });
    QVTRecord r = t.newRecord();
    r.setAsString(QStringLiteral("Bau_Höhe"), QStringLiteral("h"));
    r.setAsString(QStringLiteral("楼层_名称"), QStringLiteral("f"));
    t.append(r);
    struct Case { const char *name; const char *value; };
    // Underscores are skipped wherever they stand, doubled, leading or trailing, and Ö matches ö.
    // Accents still count, so bauhohe finds nothing, and the whole name must match, so bauhöh and
    // 楼层_名 find nothing either. An unmatched name reads as an empty string.
    const Case cases[] = {
        {"bauhöhe", "h"}, {"BAU_HÖHE", "h"}, {"bau__hÖhe", "h"}, {"_bau_höhe_", "h"}, {"bauhohe", ""},
        {"bauhöh", ""}, {"楼层名称", "f"}, {"楼层_名", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.records(0).asString(QString::fromUtf8(c.name)), QString::fromUtf8(c.value)) << c.name;
}

// One write into a field and the four readings expected of the stored value. The field's type
// decides what is stored, so the same input can give different rows for different fields.
struct Conversion {
    const char *field;
    QVariant in;
    const char *asString;
    qint64 asInt64;
    double asFloat;
    bool asBoolean;
};

TEST(QVTRecordValues, ConversionsFollowFieldTypes)
{
    // Dates read as numbers count days from 1899-12-30, so 2024-03-01 is 45352; noon adds 0.5 and
    // 06:00 adds 0.25, which asInt64 drops. The text 12a stays as it is in the string field name
    // but becomes 0 in the integer field order_no. The largest unsigned key reads as -1 through
    // asInt64, since its 64 bits are all set.
    const Conversion cases[] = {
        {"name", QStringLiteral("12a"), "12a", 0, 0, false},
        {"name", QVariant(qint64(42)), "42", 42, 42, true},
        {"order_no", QStringLiteral("12"), "12", 12, 12, true},
        {"order_no", QStringLiteral("12a"), "0", 0, 0, false},
        {"order_no", QVariant(true), "1", 1, 1, true},
        {"cost", QVariant(12.5), "12.5", 12, 12.5, true},
        {"cost", QStringLiteral("0.1"), "0.1", 0, 0.1, true},
        {"is_critical_path", QStringLiteral("TRUE"), "true", 1, 1, true},
        {"is_critical_path", QVariant(0), "false", 0, 0, false},
        {"start_date_plan", QStringLiteral("2024-03-01"), "2024-03-01", 45352, 45352, true},
        {"start_date_plan", QStringLiteral("2024-03-01 12:00:00"), "2024-03-01T12:00:00", 45352, 45352.5, true},
        {"start_date_plan", QStringLiteral("2024-03-01T06:00:00"), "2024-03-01T06:00:00", 45352, 45352.25, true},
        {"id", QStringLiteral("18446744073709551615"), "18446744073709551615", -1, 18446744073709551615.0, true},
        {"big", QStringLiteral("-9223372036854775808"), "-9223372036854775808", std::numeric_limits<qint64>::min(), -9223372036854775808.0, true},
        {"schedule_type", QVariant(2), "2", 2, 2, true},
    };
    Fixture f;
    for (const Conversion &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.in.toString().toStdString());
        // Each case gets a fresh record that is never appended. Conversion depends only on the
        // field's type, so it must already work on a record outside the table, and no case sees a
        // value left by an earlier one.
        QVTRecord r = f.schedule.newRecord();
        r.setAsVariant(QLatin1String(c.field), c.in);
        EXPECT_EQ(r.asString(QLatin1String(c.field)), QLatin1String(c.asString));
        EXPECT_EQ(r.asInt64(QLatin1String(c.field)), c.asInt64);
        EXPECT_DOUBLE_EQ(r.asFloat(QLatin1String(c.field)), c.asFloat);
        EXPECT_EQ(r.asBoolean(QLatin1String(c.field)), c.asBoolean);
    }
}

// Qt's own date functions serve as the reference here: the helpers must give the same date or the
// same text, and also reject what Qt rejects. No expected values are written down, so a case is
// added by adding its input.
TEST(QVTRecordValues, DayTextsAgreeWithQt)
{
    // Besides ordinary days, these hold a leap day and the same day in a common year, month 13,
    // month 0, wrong separators, a missing digit, a trailing letter or space, a sign where a digit
    // belongs and full-width digits, which are digits in Unicode but not in ASCII.
    const char *texts[] = {"2024-03-01", "2024-02-29", "2023-02-29", "2024-13-01", "2024-00-10", "0999-01-01", "9999-12-31",
                           "2024/03/01", "2024-3-01", "2024-03-01T10:00", "2024-03-0a", "+024-03-01", "", "x",
                           "2024-03-01 ", "２０２４-03-01"};
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(qvt::isoDayFromText(text), QDate::fromString(text, Qt::ISODate));
    }
    // The years around 1000 and 10000 are where a four-digit year needs padding or no longer fits.
    // A year before the common era and an invalid date complete the edges.
    const QDate dates[] = {QDate(2024, 3, 1), QDate(1000, 1, 1), QDate(999, 12, 31), QDate(9999, 12, 31), QDate(10000, 1, 1),
                           QDate(-44, 3, 15), QDate()};
    for (const QDate &d : dates) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(qvt::isoDayText(d), d.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

TEST(QVTRecordValues, NullStateAndDefaults)
{
    Fixture f;
    QVTRecord r = f.schedule.newRecord();
    // A new record's fields are null unless the schema gives a default, which is why name is null
    // and is_critical_path below is not.
    EXPECT_TRUE(r.dataIsNull(QStringLiteral("name")));
    EXPECT_FALSE(r.dataIsNull(QStringLiteral("is_critical_path"))); // default "false"
    EXPECT_FALSE(r.asBoolean(QStringLiteral("is_critical_path")));
    r.setAsInteger(QStringLiteral("order_no"), 3);
    // Nulling a field that held 3 makes it read 0, the same as a stored zero. Only dataIsNull
    // tells the two apart.
    r.setDataIsNull(QStringLiteral("order_no"));
    EXPECT_TRUE(r.dataIsNull(QStringLiteral("order_no")));
    EXPECT_EQ(r.asInteger(QStringLiteral("order_no")), 0);
    // Writing a null string into a date field clears it to null instead of failing to parse.
    r.setAsString(QStringLiteral("start_date_plan"), QString());
    EXPECT_TRUE(r.isNull(QStringLiteral("start_date_plan")));
    // The length is passed because the first byte is NUL; without it QByteArray would stop there
    // and be empty. The 0xff byte also shows that the value is not treated as text.
    r.setAsVariant(QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(r.asVariant(QStringLiteral("blob")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(r.fieldByName(QStringLiteral("schedule_type")).fieldSchema().enumCaption(2), QStringLiteral("Real"));
}

TEST(QVTTableRecords, KeysOrderAndRemoval)
{
    Fixture f(false);
    // counter keys start at the table's minimum and are readable before append
    QVTRecord n1 = f.schedule.newRecord();
    EXPECT_EQ(n1.id64(), 1u);
    // newRecord takes a key from the counter at once, so the second record gets 2 although the
    // first was never appended. Keys of abandoned records are not handed out again here.
    EXPECT_EQ(f.schedule.newRecord().id64(), 2u);
    // A new record knows its table before it joins it. recNo of -1 is what marks it as not yet in
    // the table.
    EXPECT_EQ(n1.table(), f.schedule);
    EXPECT_EQ(n1.recNo(), -1);

    f.addTask(10, 0, QStringLiteral("A"), 1);
    f.addTask(20, 0, QStringLiteral("B"), 2);
    QVTRecord c = f.schedule.newRecord();
    c.setID64(30);
    c.setAsString(QStringLiteral("name"), QStringLiteral("C"));
    // Inserting at 0 moves the existing rows down by one, giving C, A, B.
    f.schedule.insert(0, c);
    EXPECT_EQ(tableNames(f.schedule), QStringList({"C", "A", "B"}));
    EXPECT_EQ(c.recNo(), 0);
    EXPECT_THROW(f.schedule.append(c), KRVException); // already in the table

    // duplicate keys are kept; findByID64 gives the first in table order
    QVTRecord dup = f.schedule.newRecord();
    dup.setID64(10);
    dup.setAsString(QStringLiteral("name"), QStringLiteral("A2"));
    f.schedule.insert(0, dup);
    // Key 10 is now held by A2 at row 0 and by A further down. The lookup has to follow table
    // order and not the order of insertion, or it would return A, which came first in time.
    EXPECT_EQ(f.schedule.findByID64(10), dup);
    f.schedule.remove(dup);
    EXPECT_EQ(f.schedule.findByID64(10).asString(QStringLiteral("name")), QStringLiteral("A"));
    EXPECT_FALSE(f.schedule.findByID64(999));

    // a removed record stays valid and can be appended again with a new id
    EXPECT_EQ(dup.asString(QStringLiteral("name")), QStringLiteral("A2"));
    EXPECT_EQ(dup.table(), f.schedule);
    // The new key is set while the record is outside the table, and append must file it under 40
    // and not under its former 10.
    dup.setID64(40);
    f.schedule.append(dup);
    EXPECT_EQ(f.schedule.findByID64(40), dup);
    EXPECT_EQ(f.schedule.recordCount(), 4);

    // key change keeps the index current
    QVTRecord a = f.schedule.findByID64(10);
    // Writing the key of a record in the table has to move its index entry too: the old key must
    // stop matching and the new one must find the same record.
    a.setID64(11);
    EXPECT_FALSE(f.schedule.findByID64(10));
    EXPECT_EQ(f.schedule.findByID64(11), a);
}

TEST(QVTTableRecords, KeyLookupsMatchAScanAfterManyChanges)
{
    // few distinct keys: long probe runs, repeated keys, removals inside
    // runs; with the key index kept from the start and built on demand,
    // looked up at random moments between appends, list appends, sorts,
    // clears and rolled-back transactions
    for (bool onDemand : {false, true}) {
        SCOPED_TRACE(onDemand);
        Fixture f;
        if (onDemand)
            f.schedule.setKeyIndexOnDemand(true);
        // The fixed seed gives the same sequence of operations on every run, so a failure reported
        // with a key and step can be reproduced.
        std::mt19937 rng(7);
        // The 1500 starting rows share 300 keys, about five rows for each key, so removing or
        // changing the first holder of a key usually leaves another that must take its place.
        const quint64 keys = 300;
        for (int i = 0; i < 1500; ++i)
            f.addTask(rng() % keys + 1, 0, QString(), i);
        if (!onDemand)
            f.schedule.findByID64(1); // index built
        // The reference answer is the first row in table order whose key is k, found without the
        // index. When no row matches, first stays a null record, and findByID64 must return a null
        // one as well.
        auto expectScan = [&](quint64 k, int step) {
            QVTRecord first;
            for (int i = 0; i < f.schedule.recordCount() && first.isNull(); ++i)
                if (f.schedule.records(i).id64() == k)
                    first = f.schedule.records(i);
            EXPECT_EQ(f.schedule.findByID64(k), first) << "key " << k << " step " << step;
        };
        for (int step = 0; step < 1500; ++step) {
            // A clear or a run of removals can empty the table. One row is added first, because
            // picking a random row below takes a remainder by the row count.
            if (f.schedule.recordCount() == 0)
                f.addTask(rng() % keys + 1, 0, QString(), step);
            // The row is picked before the switch, so one random number is used here whatever the
            // operation. The removal and key change cases work on it.
            QVTRecord r = f.schedule.records(int(rng() % quint32(f.schedule.recordCount())));
            // Out of 16 draws, three remove, three change a key and four fall to default and
            // append one row. Sorting and clearing draw again: a clear comes up about once in 1024
            // steps, since each one throws away the long runs the test depends on.
            switch (rng() % 16) {
            case 0:
            case 1:
            case 2:
                f.schedule.remove(r);
                break;
            case 3:
            case 4:
            case 5:
                r.setID64(rng() % keys + 1);
                break;
            case 6: { // several records in one append
                QVTRecordList list = QVTRecordList::create();
                for (int k = 0; k < 3; ++k) {
                    QVTRecord n = f.schedule.newRecord();
                    n.setID64(rng() % keys + 1);
                    list.add(n);
                }
                f.schedule.append(list);
                break;
            }
            case 7:
            case 8:
                expectScan(rng() % keys + 1, step);
                break;
            case 9:
                if (rng() % 8 == 0)
                    f.schedule.sort(QStringLiteral("order_no"), rng() % 2 == 0);
                break;
            case 10:
                if (rng() % 64 == 0)
                    f.schedule.clear();
                break;
            // The lookup in the middle must see the added row and miss the removed one, and after
            // the rollback the index must match the restored rows. Later lookups and the final
            // sweep would show entries the rollback left behind.
            case 11: { // changes rolled back, a lookup inside
                f.model.beginTransaction();
                f.addTask(rng() % keys + 1, 0, QString(), step);
                f.schedule.remove(f.schedule.records(0));
                expectScan(rng() % keys + 1, step);
                f.model.rollback();
                break;
            }
            default:
                f.addTask(rng() % keys + 1, 0, QString(), step);
            }
        }
        // The sweep covers 0 and 301 as well as the keys in use. Those two are never assigned, so
        // they check that a miss ends properly after all the removals.
        for (quint64 k = 0; k <= keys + 1; ++k)
            expectScan(k, -1);
    }
}

TEST(QVTTableRecords, AppendsAfterAReserveKeepOrderAndKeys)
{
    // room made before, between and smaller than the records there, with
    // the index built and not yet built; repeated keys find their first
    for (bool indexFirst : {false, true}) {
        SCOPED_TRACE(indexFirst);
        Fixture f(false);
        if (indexFirst)
            f.schedule.findByID64(1);
        // Room for 500 is made while the table is empty, and 300 rows then go in without filling
        // it.
        f.schedule.reserve(500);
        // Keys run from 1 to 250 and then start over, so rows 250 to 299 repeat keys 1 to 50.
        for (int i = 0; i < 300; ++i)
            f.addTask(quint64(i % 250 + 1), 0, QString(), i);
        // A reserve below the current 300 rows must neither drop rows nor fail; the larger one
        // after it makes room for all the rows to come.
        f.schedule.reserve(100);
        f.schedule.reserve(5000);
        QVTRecordList slice = QVTRecordList::create();
        // These 3700 records arrive in seven lists of 512 and a last one of 116, so the index
        // takes in many rows at a time on top of those added singly.
        for (int i = 300; i < 4000; ++i) {
            QVTRecord r = f.schedule.newRecord();
            r.setID64(quint64(i + 1));
            slice.add(r);
            if (slice.count() == 512) {
                f.schedule.append(slice);
                // The next records go into a new list. Appending the old one again would offer
                // records that are already in the table, which append refuses.
                slice = QVTRecordList::create();
            }
        }
        f.schedule.append(slice);
        ASSERT_EQ(f.schedule.recordCount(), 4000);
        // Every repeated key must resolve to its earlier row: row 260 has key 11, and the lookup
        // must return row 10.
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(f.schedule.findByID64(quint64(i % 250 + 1)), f.schedule.records(i % 250)) << i;
        for (int i = 300; i < 4000; ++i) {
            EXPECT_EQ(f.schedule.records(i).id64(), quint64(i + 1));
            EXPECT_EQ(f.schedule.findByID64(quint64(i + 1)), f.schedule.records(i)) << i;
        }
        EXPECT_TRUE(f.schedule.findByID64(4001).isNull());
    }
}

// Column aggregates, removals with cascade and rollbacks of mixed runs of
// changes, each checked against a scan of the tables after every step.
TEST(QVTTableRecords, AggregatesAndRollbacksMatchAScanAfterManyChanges)
{
    Fixture f;
    std::mt19937 rng(11);
    // Turns both tables into text, row by row with the key and the columns 1 to 3, so one
    // comparison covers order, membership and cell values. The bar after each table keeps its rows
    // apart from those of the next.
    auto snapshot = [&] {
        QStringList s;
        for (const QVTTable &t : {f.schedule, f.edo}) {
            for (int i = 0; i < t.recordCount(); ++i) {
                const QVTRecord r = t.records(i);
                s << QStringLiteral("%1:%2:%3:%4").arg(r.id64()).arg(r.asString(1)).arg(r.asString(2)).arg(r.asString(3));
            }
            s << QStringLiteral("|");
        }
        return s;
    };
    // Recomputes the aggregates by a plain scan. Null values are skipped, so a table without
    // values has a null maximum and minimum, while its sum reads as 0. The ASSERTs return from
    // this lambda only; the loop below has to test for a fatal failure itself.
    auto expectAggregates = [&](int step) {
        EVLData top, low;
        qint64 sum = 0;
        for (int i = 0; i < f.schedule.recordCount(); ++i) {
            const QVTRecord r = f.schedule.records(i);
            if (r.dataIsNull(QStringLiteral("order_no")))
                continue;
            const qint64 v = r.asInt64(QStringLiteral("order_no"));
            sum += v;
            if (top.isNull() || v > top.asInt64())
                top = EVLData::fromInt(v);
            if (low.isNull() || v < low.asInt64())
                low = EVLData::fromInt(v);
        }
        const EVLData max = f.schedule.evalExpr(QStringLiteral("Max(order_no[])"));
        // The column is written with its table name here and without it in the other two
        // expressions, so both spellings are exercised.
        const EVLData min = f.schedule.evalExpr(QStringLiteral("Min(schedule.order_no[])"));
        ASSERT_EQ(max.isNull(), top.isNull()) << step;
        ASSERT_EQ(min.isNull(), low.isNull()) << step;
        EXPECT_EQ(max.asInt64(), top.asInt64()) << step;
        EXPECT_EQ(min.asInt64(), low.asInt64()) << step;
        EXPECT_EQ(f.schedule.evalExpr(QStringLiteral("Sum(order_no[])")).asInt64(), sum) << step;
    };
    quint64 next = 1;
    // Keys come from a counter that a rollback does not turn back, so no task key is ever used
    // twice. About half of the tasks get a detail row, which gives the cascade both kinds to deal
    // with.
    auto add = [&](int order) {
        const quint64 id = next++;
        f.addTask(id, 0, QStringLiteral("t%1").arg(id), order);
        if (rng() % 2)
            f.addEdo(100000 + id, id, qint64(id));
    };
    for (int i = 0; i < 50; ++i)
        add(int(rng() % 1000));
    QStringList before;
    bool open = false;
    for (int step = 0; step < 600; ++step) {
        const int n = f.schedule.recordCount();
        switch (rng() % 9) {
        case 0:
        case 1:
            add(int(rng() % 2000) - 500);
            break;
        case 2: { // a list of new records in one append
            QVTRecordList list = QVTRecordList::create();
            for (int k = 0; k < 3; ++k) {
                QVTRecord r = f.schedule.newRecord();
                r.setID64(next++);
                r.setAsInteger(QStringLiteral("order_no"), int(rng() % 3000));
                list.add(r);
            }
            f.schedule.append(list);
            break;
        }
        // Values from -2000 to 1999 can raise or lower the current extremes. Overwriting the row
        // that holds the maximum forces the aggregate to find the next one, which adding rows
        // alone would never do.
        case 3:
            if (n)
                f.schedule.records(int(rng() % quint32(n))).setAsInteger(QStringLiteral("order_no"), int(rng() % 4000) - 2000);
            // Moving a detail row changes which task it is removed with, so the link's index must
            // drop it from the old task and file it under the new one.
            if (n && f.edo.recordCount()) // a detail row moves to another task
                f.edo.records(int(rng() % quint32(f.edo.recordCount())))
                    .setAsUInt64(QStringLiteral("schedule_id"), f.schedule.records(int(rng() % quint32(n))).id64());
            break;
        case 4:
            if (n)
                f.schedule.records(int(rng() % quint32(n))).setDataIsNull(QStringLiteral("order_no"), true);
            break;
        case 5:
            if (n)
                f.schedule.remove(f.schedule.records(int(rng() % quint32(n))));
            break;
        // Up to four random picks, which may coincide, and the first one listed again on purpose.
        // A record named more than once must be removed once, with its detail rows. When the table
        // is empty the list is empty too, and the call must do nothing.
        case 6: { // several at once, one listed twice, with their detail rows
            QVTRecordList list = QVTRecordList::create();
            for (int k = 0; k < 4 && n; ++k)
                list.add(f.schedule.records(int(rng() % quint32(n))));
            if (!list.isEmpty())
                list.add(list.records(0));
            f.model.batchRemoveRecord(list);
            break;
        }
        case 7:
            f.schedule.sort(QStringLiteral("order_no"), rng() % 2 == 0);
            break;
        // This draw either opens a transaction or rolls the open one back, so the steps between, a
        // random number of them, are undone together. Sorts, cascades and list appends must all be
        // reversed in the right order to reach the earlier snapshot.
        default:
            if (!open) {
                // The snapshot is taken before the transaction begins; it is what the rollback
                // must restore, row order included.
                before = snapshot();
                f.model.beginTransaction();
                open = true;
            } else {
                f.model.rollback();
                open = false;
                EXPECT_EQ(snapshot(), before) << step;
            }
        }
        // The aggregates are checked after every step, also while a transaction is open and right
        // after a rollback, since any of these can leave a remembered value stale.
        expectAggregates(step);
        // Every detail row must still have its task. This fails if removing a task, singly or in a
        // batch, leaves its detail rows behind, or if a rollback restores only one side.
        for (int i = 0; i < f.edo.recordCount(); ++i)
            ASSERT_TRUE(f.schedule.findByID64(f.edo.records(i).asUInt64(QStringLiteral("schedule_id")))) << step;
        // the detail rows of a few tasks, found through the link's index, against a scan
        for (int k = 0; k < 3 && f.schedule.recordCount(); ++k) {
            const QVTRecord task = f.schedule.records(int(rng() % quint32(f.schedule.recordCount())));
            int scanned = 0;
            for (int i = 0; i < f.edo.recordCount(); ++i)
                scanned += f.edo.records(i).asUInt64(QStringLiteral("schedule_id")) == task.id64();
            EXPECT_EQ(task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id")).count(), scanned) << step;
        }
        // A fatal failure inside expectAggregates ends the lambda but not the test. Without this
        // return, the remaining steps would go on and bury the first failure under later ones.
        if (HasFatalFailure())
            return;
    }
}

TEST(QVTTableRecords, AppendingAListWithARecordTwiceChangesNothing)
{
    // Small and large lists (large ones are filed after they join), with the
    // key index kept or built on demand; the refused record first or last.
    struct Case {
        int size;
        bool onDemand;
        bool twiceAtEnd; // else: a record of the table listed at the end
    };
    // Each combination reaches the refusal at a different point: after a handful of records or
    // after nearly 2000, with the offender listed twice or already in the table.
    const Case cases[] = {{3, false, true}, {3, true, true}, {2000, false, true}, {2000, true, true}, {2000, false, false}, {2000, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.onDemand << " " << c.twiceAtEnd);
        Fixture f;
        f.schedule.setKeyIndexOnDemand(c.onDemand);
        f.addTask(1, 0, QStringLiteral("A"), 1);
        QVTRecordList list = QVTRecordList::create();
        std::vector<QVTRecord> made;
        // Makes one record fewer than the size, because the offending entry added below completes
        // the list.
        for (int i = 0; i + 1 < c.size; ++i) {
            made.push_back(f.schedule.newRecord());
            list.add(made.back());
        }
        list.add(c.twiceAtEnd ? made.front() : f.schedule.records(0));
        // The refusal must take back everything: the table keeps its single row, and the records
        // listed before the offender are outside the table again, with a recNo of -1.
        EXPECT_THROW(f.schedule.append(list), KRVException);
        EXPECT_EQ(f.schedule.recordCount(), 1);
        for (const QVTRecord &r : made) {
            EXPECT_EQ(r.recNo(), -1);
            EXPECT_FALSE(r.isInTable());
        }
        // The same records, each listed once, must now be accepted. A record still marked as
        // joined, or a key still in the index from the refused attempt, would show up here.
        QVTRecordList once = QVTRecordList::create();
        for (const QVTRecord &r : made)
            once.add(r);
        f.schedule.append(once);
        ASSERT_EQ(f.schedule.recordCount(), int(made.size()) + 1);
        // Row 0 is the task added at the start, so made[i] stands at row i + 1. Finding it by key
        // as well shows that the index points at the right row.
        for (size_t i = 0; i < made.size(); ++i) {
            EXPECT_EQ(made[i].recNo(), int(i) + 1);
            EXPECT_EQ(f.schedule.findByID64(made[i].id64()).recNo(), int(i) + 1);
        }
    }
}

TEST(QVTTableRecords, StableSortLocateAndAppendFrom)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("A"), 2);
    f.addTask(2, 0, QStringLiteral("B"), 1);
    f.addTask(3, 0, QStringLiteral("C"), 2);
    f.addTask(4, 0, QStringLiteral("D"), 1);
    // Equal values keep their previous order: B and D share 1, A and C share 2, which gives B, D,
    // A, C.
    f.schedule.sort(QStringLiteral("order_no"), true);
    EXPECT_EQ(tableNames(f.schedule), QStringList({"B", "D", "A", "C"}));
    EXPECT_TRUE(f.model.hasCommand());
    // Descending order is not the ascending result read backwards. A still comes before C and B
    // before D; a plain reversal would give C, A, D, B.
    f.schedule.sort(QStringLiteral("order_no"), false);
    EXPECT_EQ(tableNames(f.schedule), QStringList({"A", "C", "B", "D"}));

    EXPECT_EQ(f.schedule.locate(QStringLiteral("order_no"), 1).asString(QStringLiteral("name")), QStringLiteral("B"));
    // The search value is converted to the field's type before comparing, so the text 1 finds the
    // same row as the number 1.
    EXPECT_EQ(f.schedule.locate(QStringLiteral("order_no"), QStringLiteral("1")).asString(QStringLiteral("name")), QStringLiteral("B"));
    // Several field names are separated by semicolons, with one value for each in the same order.
    // B also has order 1, but only D matches both.
    EXPECT_EQ(f.schedule.locate(QStringLiteral("order_no;name"), QVariantList{1, QStringLiteral("D")}).id64(), 4u);
    EXPECT_FALSE(f.schedule.locate(QStringLiteral("name"), QStringLiteral("Z")));
    // the on-demand index follows writes and appends
    f.schedule.findByID64(4).setAsString(QStringLiteral("name"), QStringLiteral("Z"));
    EXPECT_EQ(f.schedule.locate(QStringLiteral("name"), QStringLiteral("Z")).id64(), 4u);
    f.addTask(5, 0, QStringLiteral("Y"), 9);
    EXPECT_EQ(f.schedule.locate(QStringLiteral("name"), QStringLiteral("Y")).id64(), 5u);

    // appendFrom copies by name; keys kept when the source has the key field
    QVTModel scratch = qvtEngine().createModel(false, EVLEngine());
    QVTDatabase db = scratch.New(QStringLiteral("DB"));
    scratch.add(db);
    QVTTable copy = db.tables().New(0);
    copy.setName(QStringLiteral("copy"));
    addField(copy, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    addField(copy, qfkData, QStringLiteral("Name"), qdtString);
    addField(copy, qfkData, QStringLiteral("order_no"), qdtString);
    db.tables().add(copy);
    // Fields are paired by name without regard to case, so name fills Name. order_no is an integer
    // in the source and a string in the copy, so its 2 arrives as the text 2.
    copy.appendFrom(f.schedule);
    ASSERT_EQ(copy.recordCount(), 5);
    EXPECT_EQ(copy.records(0).id64(), 1u);
    EXPECT_EQ(copy.records(0).asString(QStringLiteral("order_no")), QStringLiteral("2"));
}

// Locating by one field gives what the general path (the same field twice)
// gives, for every kind of key: converted text, null, no match, padded
// names.
TEST(QVTTableRecords, LocateByOneFieldMatchesTheGeneralPath)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("A"), 2);
    f.addTask(2, 0, QStringLiteral("B"), 1);
    f.addTask(3, 0, QString(), 1, QStringLiteral("2024-01-05"));
    f.addTask(4, 0, QStringLiteral("B"), 7);
    // Makes the name null outright, so the case with an invalid QVariant below has exactly one row
    // to find.
    f.schedule.findByID64(3).setDataIsNull(QStringLiteral("name"), true);
    // Where several rows match, the first in table order is expected: tasks 2 and 3 both have
    // order 1, and 2 is the answer. No task has key 0, which leaves 0 free to mean no match.
    const struct
    {
        const char *field;
        QVariant value;
        quint64 expected; // 0: none
    } cases[] = {
        {"name", QStringLiteral("B"), 2},
        {" name ", QStringLiteral("A"), 1},
        {"order_no", 1, 2},
        {"order_no", QStringLiteral("7"), 4},
        {"order_no", 99, 0},
        {"name", QVariant(), 3},
        {"name", QStringLiteral("Z"), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString name = QLatin1String(c.field);
        const QVTRecord got = f.schedule.locate(name, c.value);
        EXPECT_EQ(got.isNull() ? 0u : got.id64(), c.expected);
        // Naming the field twice with the same value asks the same question but makes it a search
        // over two fields. Both routes must agree on conversion, nulls and trimming.
        const QVTRecord general = f.schedule.locate(name + QLatin1Char(';') + name, QVariantList{c.value, c.value});
        EXPECT_EQ(general.isNull() ? 0u : general.id64(), c.expected);
    }
    // An empty field name simply finds nothing, whereas a name the table lacks is an error and
    // throws.
    EXPECT_FALSE(f.schedule.locate(QString(), 1));
    EXPECT_THROW(f.schedule.locate(QStringLiteral("no_such_field"), 1), KRVException);
}

TEST(QVTTableRecords, TreesDetailsAndCascade)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("root"), 1);
    f.addTask(2, 1, QStringLiteral("child"), 1);
    QVTRecord g = f.addTask(3, 2, QStringLiteral("grandchild"), 1);
    f.addEdo(100, 2, 5);
    f.addEdo(101, 3, 6);
    f.addEdo(102, 2, 7);
    QVTRecord child = f.schedule.findByID64(2);
    // Levels count from the root at 0, so the grandchild, two parent steps down, is at 2.
    EXPECT_EQ(g.level(), 2);
    EXPECT_TRUE(g.isLeaf());
    EXPECT_FALSE(child.isLeaf());
    EXPECT_TRUE(f.schedule.findByID64(1).isRoot());
    EXPECT_EQ(g.fieldByName(QStringLiteral("parent_id")).masterRecord(), child);
    EXPECT_FALSE(f.schedule.findByID64(1).fieldByName(QStringLiteral("parent_id")).masterRecord());
    // The tilde before a field name selects the link made by that field, here from a task to the
    // rows naming it as parent.
    EXPECT_EQ(names(child.detailRecords(QStringLiteral("schedule"), QStringLiteral("~parent_id"))), QStringList({"grandchild"}));
    // With an empty link name the rows are still found through schedule_id, and they come in table
    // order: 100, then 102.
    QVTRecordList edos = child.detailRecords(QStringLiteral("schedule_edo"), QString());
    ASSERT_EQ(edos.count(), 2);
    EXPECT_EQ(edos[0].id64(), 100u);
    EXPECT_EQ(edos[1].id64(), 102u);

    // Aggregate link: the edo rows go with their schedule row; the tree
    // link (not Aggregate) leaves the grandchild in place
    QVTRecordList l = qvtEngine().createRecordList();
    l.add(child);
    f.model.batchRemoveRecord(l);
    EXPECT_EQ(f.edo.recordCount(), 1);
    EXPECT_EQ(f.edo.records(0).id64(), 101u);
    EXPECT_EQ(f.schedule.recordCount(), 2);
    // The grandchild still holds parent_id 2, but no such row exists any more, so following the
    // link gives a null record.
    EXPECT_FALSE(g.fieldByName(QStringLiteral("parent_id")).masterRecord());
}

TEST(QVTTableRecords, FiltersAndViews)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("Alpha"), 3);
    f.addTask(2, 0, QStringLiteral("beta"), 1);
    f.addTask(3, 0, QStringLiteral("Gamma"), 2);
    EXPECT_EQ(names(f.schedule.createRecordList()), QStringList({"Alpha", "beta", "Gamma"}));
    EXPECT_EQ(f.schedule.createRecordList(QStringLiteral("false")).count(), 0);
    EXPECT_EQ(names(f.schedule.createRecordList(QStringLiteral("order_no >= 2"))), QStringList({"Alpha", "Gamma"}));
    // The pattern has a capital A, yet beta matches: like ignores case.
    EXPECT_EQ(names(f.schedule.createRecordList(QStringLiteral("name like '%A%'"))), QStringList({"Alpha", "beta", "Gamma"}));
    // The second argument is the row at which the search starts, that row included. From row 0 the
    // first order below 3 is beta at row 1; from row 2 it is Gamma in that row itself.
    EXPECT_EQ(f.schedule.locateEx(QStringLiteral("order_no < 3"), 0).id64(), 2u);
    EXPECT_EQ(f.schedule.locateEx(QStringLiteral("order_no < 3"), 2).id64(), 3u);

    // Only Alpha with 3 and Gamma with 2 pass the filter, so the sorted view starts with Gamma,
    // key 3.
    QVTView v = f.schedule.createView(QStringLiteral("order_no > 1"));
    v.sort(QStringLiteral("order_no"));
    ASSERT_EQ(v.recordCount(), 2);
    EXPECT_EQ(v.records(0).id64(), 3u);
    f.addTask(4, 0, QStringLiteral("Delta"), 5);      // appears
    f.schedule.findByID64(3).setAsInteger(QStringLiteral("order_no"), 9); // moves
    // The view was not told to refresh; asking for its count is enough. Delta has joined with 5
    // and Gamma has moved to the end with 9, leaving the order 1, 4, 3.
    ASSERT_EQ(v.recordCount(), 3);
    EXPECT_EQ(v.records(0).id64(), 1u);
    EXPECT_EQ(v.records(2).id64(), 3u);
    v.setFilter(QStringLiteral("name = 'beta'"));
    EXPECT_EQ(v.recordCount(), 1);
    EXPECT_EQ(f.schedule.recordCount(), 4); // views never touch the table order
    EXPECT_EQ(f.schedule.records(0).id64(), 1u);
}

TEST(QVTTableRecords, BadFiltersThrowWithTextAndPosition)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("A"), 1);
    // One text for each kind of mistake: a missing operand, an open parenthesis, an unknown field,
    // an open quote, surplus text after a complete condition and a character outside the syntax.
    const char *bad[] = {"name = ", "(name = 'x'", "nosuch = 1", "name = 'x", "name = 1 1", "#"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        try {
            f.schedule.createRecordList(QLatin1String(text));
            ADD_FAILURE() << "no exception";
        } catch (const KRVException &e) {
            // The message must carry the whole filter text and mention a position, so that whoever
            // wrote the filter can find the mistake from the message alone.
            EXPECT_TRUE(e.message().contains(QLatin1String(text))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("position"))) << e.message().toStdString();
        }
    }
    // an unknown field is found also when the table is empty
    EXPECT_THROW(f.edo.createRecordList(QStringLiteral("nosuch = 1")), KRVException);
}

TEST(QVTFilterText, QuotedValuesCannotChangeAFilter)
{
    Fixture f;
    f.addTask(1, 0, QStringLiteral("O'Brien"), 1);
    f.addTask(2, 0, QStringLiteral("x') or ('1'='1"), 1);
    f.addTask(3, 0, QStringLiteral("50%_off\\"), 1);
    f.addTask(4, 0, QStringLiteral("50 percent off"), 1);
    // The stored names contain quotes, parentheses, a backslash and the wildcards of like. Quoted
    // through QVTFilterText each is one literal value, so only rows that really contain it come
    // back. The id list names 4 before 1, but the result is in table order.
    const struct {
        QString filter;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("name = %1").arg(QVTFilterText::quote(QStringLiteral("O'Brien"))), {"O'Brien"}},
        {QStringLiteral("name = %1").arg(QVTFilterText::quote(QStringLiteral("x') or ('1'='1"))), {"x') or ('1'='1"}},
        {QStringLiteral("name like %1").arg(QVTFilterText::likeContains(QStringLiteral("%_off\\"))), {"50%_off\\"}},
        {QStringLiteral("name like %1").arg(QVTFilterText::likeStartsWith(QStringLiteral("50"))), {"50%_off\\", "50 percent off"}},
        {QStringLiteral("id in [%1]").arg(QVTFilterText::idList({4, 1})), {"O'Brien", "50 percent off"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(names(f.schedule.createRecordList(c.filter)), c.expected);
    }
}

TEST(QVTModelState, ModifiedFlagAndIdProvider)
{
    Fixture f;
    EXPECT_FALSE(f.model.hasCommand());
    f.addTask(1, 0, QStringLiteral("A"), 1);
    EXPECT_TRUE(f.model.hasCommand());
    // fetchCommand reports the pending change and clears it in the same call, so a second caller
    // would be told that nothing changed.
    EXPECT_TRUE(f.model.fetchCommand());
    EXPECT_FALSE(f.model.hasCommand());
    QVTView v = f.schedule.createView(QString());
    // Sorting a view reorders only the view, so the model does not count as modified.
    v.sort(QStringLiteral("name"));
    EXPECT_FALSE(f.model.hasCommand());

    Fixture scratch(false);
    scratch.addTask(1, 0, QStringLiteral("A"), 1);
    EXPECT_FALSE(scratch.model.hasCommand());

    // The counter is captured by reference and must outlive the calls to newRecord. Both tables
    // draw from it: the first gets 1000, the second 1001, instead of each counting on its own.
    quint64 next = 1000;
    QVTIdProvider ids([&next] { return next++; });
    ids.install(f.model);
    EXPECT_EQ(f.schedule.newRecord().id64(), 1000u);
    EXPECT_EQ(f.edo.newRecord().id64(), 1001u);
}

TEST(QVTFiles, RoundTripKeepsEverything)
{
    testsupport::TempDir dir;
    Fixture f;
    // From here on, values away from their defaults are set at each level, model, field, table and
    // cell, because a default would look right after loading even if it had never been saved.
    f.model.extProperties().add(QStringLiteral("IgnoreProcessInt64"), QStringLiteral("True"));
    f.schedule.tableSchema().fieldSchemas().find(QStringLiteral("id")).extProperties().add(QStringLiteral("DataType"), QStringLiteral("Int64"));
    f.schedule.tableSchema().setPrimaryKeyMinVal(7);
    f.schedule.tableSchema().fieldSchemas().find(QStringLiteral("cost")).setPrecision(3);
    // The largest unsigned 64-bit key does not fit the signed integers of SQLite as a number, nor
    // a double without rounding, so both forms must carry it another way. The name mixes Chinese
    // characters with quotes for the same reason.
    QVTRecord a = f.addTask(18446744073709551615ull, 0, QStringLiteral("名称 'A'"), 3, QStringLiteral("2024-03-01T06:30:00"));
    a.setAsVariant(QStringLiteral("blob"), QByteArray("\x00\x01\x02", 3));
    a.setAsInt64(QStringLiteral("big"), -5);
    a.setAsFloat(QStringLiteral("cost"), 0.1);
    f.addTask(2, 0, QStringLiteral("B"), 1);
    f.addTask(2, 0, QStringLiteral("B2"), 1); // repeated key
    f.addEdo(5, 2, 77);
    const QString path = dir.file(QStringLiteral("Project.qvt"));
    QVTModelPersistent(f.model).saveToFile(path, true, false);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    // The same expectations run against the SQLite file and the JSON text, so a property that only
    // one of the two forms keeps fails under that form's trace.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form ? "json" : "sqlite");
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        if (form == 0)
            QVTModelPersistent(m).loadFromFile(path, false, false);
        else
            QVTModelPersistent(m).loadFromData(QVTModelPersistent(f.model).saveToJson());
        // Loading fills the tables but must not count as an edit, otherwise every freshly opened
        // file would seem to need saving.
        EXPECT_FALSE(m.hasCommand());
        EXPECT_EQ(m.databases(0).secondName(), QStringLiteral("mydb"));
        EXPECT_EQ(m.extProperties().find(QStringLiteral("IgnoreProcessInt64")).value(), QStringLiteral("True"));
        QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
        ASSERT_TRUE(s);
        EXPECT_EQ(tableNames(s), QStringList({"名称 'A'", "B", "B2"}));
        QVTRecord r = s.records(0);
        EXPECT_EQ(r.id64(), 18446744073709551615ull);
        EXPECT_EQ(r.asString(QStringLiteral("start_date_plan")), QStringLiteral("2024-03-01T06:30:00"));
        EXPECT_EQ(r.asVariant(QStringLiteral("blob")).toByteArray(), QByteArray("\x00\x01\x02", 3));
        EXPECT_EQ(r.asInt64(QStringLiteral("big")), -5);
        EXPECT_DOUBLE_EQ(r.asFloat(QStringLiteral("cost")), 0.1);
        EXPECT_TRUE(r.dataIsNull(QStringLiteral("parent_id")));
        // Two rows share key 2. Both survive the file in their order, and the lookup gives B, the
        // earlier one, as it did before saving.
        EXPECT_EQ(s.findByID64(2).asString(QStringLiteral("name")), QStringLiteral("B"));
        const QVTTableSchema ts = s.tableSchema();
        EXPECT_EQ(ts.primaryKeyMinVal(), 7u);
        EXPECT_EQ(ts.fieldSchemas().find(QStringLiteral("id")).extProperties().find(QStringLiteral("DataType")).value(), QStringLiteral("Int64"));
        EXPECT_EQ(ts.fieldSchemas().find(QStringLiteral("cost")).precision(), 3);
        EXPECT_EQ(ts.fieldSchemas().find(QStringLiteral("schedule_type")).enumNames(), QStringLiteral("1 = Plan|\t2 = Real"));
        EXPECT_EQ(ts.fieldSchemas().find(QStringLiteral("parent_id")).foreignKeySchema().masterTableName(), QStringLiteral("schedule"));
        EXPECT_TRUE(m.findTable(QStringLiteral("DB"), QStringLiteral("schedule_edo")).tableSchema().fieldSchemas()
                        .find(QStringLiteral("schedule_id")).foreignKeySchema().aggregate());
        EXPECT_EQ(s.findByID64(2).detailRecords(QStringLiteral("schedule_edo")).count(), 1);
        // The counter starts from the loaded minimum of 7, not from 1 and not after the largest
        // key present, which would overflow here.
        EXPECT_EQ(s.newRecord().id64(), 7u);
    }
}

TEST(QVTFiles, TextsKeepEveryCharacterThroughFilesEditsAndFilters)
{
    // short, exactly inline-sized, longer, Latin-1, wider, NUL and long texts
    const QString nul = QString::fromUtf16(u"a\0b", 3);
    const QStringList texts = {QString(), QStringLiteral("x"), QStringLiteral("8 chars!"), QStringLiteral("nine char"),
                               QStringLiteral("ÀÉÎ"), QStringLiteral("déjà vu, 9+ chars"), QStringLiteral("名称"),
                               QStringLiteral("mixed 名 and é"), nul, QString(300, QLatin1Char('L')),
                               QStringLiteral("beyond the BMP 😀𝄞 名")};
    testsupport::TempDir dir;
    Fixture f;
    for (int i = 0; i < texts.size(); ++i)
        f.addTask(quint64(i + 1), 0, texts[i], i);
    const QString path = dir.file(QStringLiteral("Texts.qvt"));
    QVTModelPersistent(f.model).saveToFile(path, true, false);

    // The model itself has to come last. The edits at the end of each pass change m, and in form 0
    // m is f.model, from which the JSON of form 2 is still to be made.
    for (int form : {1, 2, 0}) { // the file, the JSON text, the model itself
        SCOPED_TRACE(form);
        // This copies only the handle, so in form 0 all the edits below reach the fixture's own
        // model.
        QVTModel m = f.model;
        if (form > 0) {
            m = qvtEngine().createModel(true, EVLEngine());
            if (form == 1)
                QVTModelPersistent(m).loadFromFile(path, false, false);
            else
                QVTModelPersistent(m).loadFromData(QVTModelPersistent(f.model).saveToJson());
        }
        QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
        ASSERT_TRUE(s);
        EXPECT_EQ(tableNames(s), texts);
        // case-insensitive like over every stored form
        EXPECT_EQ(names(s.createRecordList(QStringLiteral("name like '%é%'"))),
                  QStringList({"ÀÉÎ", "déjà vu, 9+ chars", "mixed 名 and é"}));
        EXPECT_EQ(names(s.createRecordList(QStringLiteral("name like 'N%'"))), QStringList({"nine char"}));
        EXPECT_EQ(names(s.createRecordList(QStringLiteral("name like '%CHARS!'"))), QStringList({"8 chars!"}));
        // The lower-case spelling matched ÀÉÎ under like, but equality distinguishes case and
        // finds nothing.
        EXPECT_EQ(s.createRecordList(QStringLiteral("name = 'àéî'")).count(), 0); // = compares exactly
        EXPECT_EQ(s.locate(QStringLiteral("name"), texts[5]).id64(), 6u);

        // a field added after loading moves the cells; rewrites change the form
        m.setMode(qmDesign);
        addField(s, qfkData, QStringLiteral("extra"), qdtString);
        m.setMode(qmNormal);
        EXPECT_EQ(tableNames(s), texts);
        // Row i receives text 10 - i of the eleven, so rows swap short texts for long ones and
        // Latin-1 for wider ones, and a cell must cope with a value of another size and form than
        // it held.
        for (int i = 0; i < s.recordCount(); ++i)
            s.records(i).setAsString(QStringLiteral("name"), texts[texts.size() - 1 - i]);
        QStringList reversed = texts;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(tableNames(s), reversed);
        // The search by name before the edits may have left an index behind. It must have followed
        // the rewrites, which moved this text from row 6 to row 4.
        EXPECT_EQ(s.locate(QStringLiteral("name"), texts[6]).asString(QStringLiteral("name")), texts[6]);
    }
}

TEST(QVTFiles, AnEmptyTextAndNoTextStayApartThroughAFile)
{
    testsupport::TempDir dir;
    Fixture f;
    f.addTask(1, 0, QStringLiteral("x"), 0);
    f.addTask(2, 0, QStringLiteral("y"), 1);
    f.addTask(3, 0, QStringLiteral("z"), 2);
    // An empty but non-null string is stored as a value, unlike the null string or setDataIsNull.
    // The ASSERTs below confirm that the two rows differ before saving; without that the
    // comparison after loading would prove nothing.
    f.schedule.records(0).setAsString(QStringLiteral("name"), QStringLiteral(""));
    f.schedule.records(1).setDataIsNull(QStringLiteral("name"));
    ASSERT_FALSE(f.schedule.records(0).isNull(QStringLiteral("name")));
    ASSERT_TRUE(f.schedule.records(1).isNull(QStringLiteral("name")));
    const QString path = dir.file(QStringLiteral("Empty.qvt"));
    QVTModelPersistent(f.model).saveToFile(path, true, false);
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m).loadFromFile(path, false, false);
    const QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s.recordCount(), 3);
    const bool nullBefore[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // asString gives an empty text for both rows 0 and 1, so only isNull can show that the
        // file kept them apart.
        EXPECT_EQ(s.records(i).isNull(QStringLiteral("name")), nullBefore[i]);
        EXPECT_EQ(s.records(i).asString(QStringLiteral("name")), f.schedule.records(i).asString(QStringLiteral("name")));
    }
}

TEST(QVTFiles, TextBytesOfAFileReadAsUtf8DecodingReadsThem)
{
    // well formed, then every kind of malformed UTF-8 and a leading byte order mark
    const QList<QByteArray> bytes = {"plain", "\xC3\xA9t\xC3\xA9", "\xE5\x90\x8D\xE7\xA7\xB0 W-1", "\xF0\x9F\x98\x80 x",
                                     "\xC0\xAF overlong", "\xED\xA0\x80 surrogate", "cut \xE5\x90", "\xF4\x90\x80\x80 too high",
                                     "\x80 stray", "\xEF\xBB\xBF\xE5\x90\x8D bom", QByteArray("a\0\xE5\x90\x8D", 5)};
    testsupport::TempDir dir;
    Fixture f;
    for (int i = 0; i < bytes.size(); ++i)
        f.addTask(quint64(i + 1), 0, QStringLiteral("placeholder"), i);
    const QString path = dir.file(QStringLiteral("Bytes.qvt"));
    QVTModelPersistent(f.model).saveToFile(path);
    {
        // The file is edited directly because text set through the model is a QString and could
        // never hold malformed bytes. The block closes the database before the model opens the
        // file.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // table t0 is "schedule"; column c2 its "name"
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE t0 SET c2 = ? WHERE _pos = ?", -1, &st, nullptr), SQLITE_OK);
        for (int i = 0; i < bytes.size(); ++i) {
            // A statement that has been stepped must be reset before new values can be bound to
            // it. SQLITE_STATIC is enough because bytes outlives every step.
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, bytes[i].constData(), bytes[i].size(), SQLITE_STATIC);
            sqlite3_bind_int(st, 2, i);
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // QString::fromUtf8 is the reference, so the loader must replace malformed sequences and treat
    // a leading byte order mark just as Qt does.
    QStringList expected;
    for (const QByteArray &b : bytes)
        expected << QString::fromUtf8(b.constData(), b.size());
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m).loadFromFile(path);
    QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    EXPECT_EQ(tableNames(s), expected);
    // The search must work on the decoded text: entries 2, 9 and 10 contain 名, one of them behind
    // a byte order mark and one behind a NUL. Entry 6 has only the first two of its three bytes
    // and must not match.
    EXPECT_EQ(names(s.createRecordList(QStringLiteral("name like '%名%'"))), QStringList({expected[2], expected[9], expected[10]}));
    // saved again as read
    const QString again = dir.file(QStringLiteral("Again.qvt"));
    // After one load the texts are well formed, so a second trip through a file must no longer
    // change them.
    QVTModelPersistent(m).saveToFile(again);
    QVTModel m2 = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m2).loadFromFile(again);
    EXPECT_EQ(tableNames(m2.findTable(QStringLiteral("DB"), QStringLiteral("schedule"))), expected);
}

TEST(QVTFiles, KeyLookupsRightAfterALoadFindTheFirstOfEachKey)
{
    testsupport::TempDir dir;
    Fixture f;
    // keys 1..40 twice over, then a few once
    for (int i = 0; i < 100; ++i)
        f.addTask(quint64(i % 40 + 1), 0, QStringLiteral("r%1").arg(i), i);
    const QString path = dir.file(QStringLiteral("Keys.qvt"));
    QVTModelPersistent(f.model).saveToFile(path);
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m).loadFromFile(path);
    QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    // No lookup or edit comes between the load and this loop, so it tests the index exactly as
    // loading leaves it.
    for (quint64 k = 1; k <= 40; ++k)
        EXPECT_EQ(s.findByID64(k).asString(QStringLiteral("name")), QStringLiteral("r%1").arg(k - 1)) << k;
    EXPECT_TRUE(s.findByID64(41).isNull());
    // removing the first of a key leaves the next; a changed key moves
    s.remove(s.findByID64(5));
    // Key 5 was held by rows 4, 44 and 84, so with r4 gone the next in order is r44.
    EXPECT_EQ(s.findByID64(5).asString(QStringLiteral("name")), QStringLiteral("r44"));
    // The first holder of key 7, r6, moves to 41, a key that had no row until now. Key 7 passes to
    // r46.
    s.findByID64(7).setID64(41);
    EXPECT_EQ(s.findByID64(41).asString(QStringLiteral("name")), QStringLiteral("r6"));
    EXPECT_EQ(s.findByID64(7).asString(QStringLiteral("name")), QStringLiteral("r46"));
    for (int i = 0; i < 100; ++i) { // the index grows
        QVTRecord r = s.newRecord();
        r.setID64(quint64(1000 + i));
        s.append(r);
    }
    // Removing the only row of key 41 after the index has grown must leave no trace of it, while
    // key 40, never touched, still finds r39.
    s.remove(s.findByID64(41));
    EXPECT_TRUE(s.findByID64(41).isNull());
    EXPECT_EQ(s.findByID64(40).asString(QStringLiteral("name")), QStringLiteral("r39"));
}

TEST(QVTFiles, FailuresLeaveFilesAndModelsAlone)
{
    testsupport::TempDir dir;
    Fixture f;
    f.addTask(1, 0, QStringLiteral("A"), 1);
    const QString path = dir.file(QStringLiteral("p.qvt"));
    QVTModelPersistent(f.model).saveToFile(path);
    // The bytes of the good file are read before any failing save, as the reference for the
    // comparison below and as material for the damaged files.
    const QByteArray good = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    // a save that cannot finish leaves the old file as it was
    EXPECT_THROW(QVTModelPersistent(f.model).saveToFile(dir.file(QStringLiteral("missing/dir/p.qvt"))), KRVException);
    // Clears a plain file from the temporary path, if there is one, so that a folder can take its
    // place and block the next save.
    QFile::remove(path + QStringLiteral(".tmp"));
    dir.write(QStringLiteral("p.qvt.tmp/blocker"), "x"); // the temp path is a folder
    EXPECT_THROW(QVTModelPersistent(f.model).saveToFile(path), KRVException);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing every byte shows that the failed save did not even begin to overwrite the existing
    // file.
    EXPECT_EQ(file.readAll(), good);

    // The inputs fail at different depths: no content, an unknown format, a valid beginning that
    // breaks off at two places, well-formed JSON without the expected content and JSON that ends
    // too early.
    const struct {
        const char *name;
        QByteArray bytes;
    } bad[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello world")},
        {"truncated", good.left(good.size() / 2)},
        {"header only", good.left(100)},
        {"foreign json", QByteArray("{\"x\": 1}")},
        {"broken json", QByteArray("{\"qvt\": 1, \"databases\": [")},
    };
    // The target already holds a row, so a load that clears the model before it has read the whole
    // input would lose it.
    Fixture target;
    target.addTask(9, 0, QStringLiteral("kept"), 1);
    for (const auto &b : bad) {
        SCOPED_TRACE(b.name);
        const QString p = dir.write(QLatin1String(b.name) + QStringLiteral(".qvt"), b.bytes);
        // Each input goes through the file route and the memory route. Both must throw, and
        // afterwards the model must still have its table and the row kept.
        EXPECT_THROW(QVTModelPersistent(target.model).loadFromFile(p), KRVException);
        EXPECT_THROW(QVTModelPersistent(target.model).loadFromData(b.bytes), KRVException);
        ASSERT_TRUE(target.model.findTable(QStringLiteral("DB"), QStringLiteral("schedule")));
        EXPECT_EQ(target.schedule.findByID64(9).asString(QStringLiteral("name")), QStringLiteral("kept"));
    }
    EXPECT_THROW(QVTModelPersistent(target.model).loadFromFile(dir.file(QStringLiteral("none.qvt"))), KRVException);
}

TEST(QVTFiles, ResourceAndConvertedModelsLoad)
{
    // the JSON text in a resource, and the SQLite file made from it at build time
    for (const QString &path : {QStringLiteral(":/qvttest/Behavior.QVT"), QStringLiteral(QVT_TEST_MODELS_DIR "/BehaviorLog.QVT")}) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Confirms that the two paths really hold different forms: the resource begins with a
        // brace, as JSON does, and the built file does not. Otherwise the loop could test one form
        // twice.
        EXPECT_EQ(file.read(1) == "{", path.startsWith(QLatin1Char(':')));
        QVTModel m = qvtEngine().createModel(false, EVLEngine());
        QVTModelPersistent(m).loadFromFile(path, false, false);
        QVTTable b = m.findTable(QStringLiteral("DB"), QStringLiteral("Behavior"));
        ASSERT_TRUE(b);
        ASSERT_EQ(b.recordCount(), 3);
        EXPECT_EQ(b.locate(QStringLiteral("FnCode"), QStringLiteral("F002")).asString(QStringLiteral("FnName")), QStringLiteral("保存工程"));
        // The largest unsigned key must come through the JSON and the converted file alike,
        // without rounding or a change of sign.
        EXPECT_EQ(b.records(2).id64(), 18446744073709551615ull);
        EXPECT_EQ(b.records(2).asString(QStringLiteral("FnName")), QStringLiteral("Quote ' and \""));
        EXPECT_TRUE(b.records(2).dataIsNull(QStringLiteral("Type")));
        // displayText gives the caption of the stored enum value, so the list of captions must
        // have been loaded with the field.
        EXPECT_EQ(b.records(1).fieldByName(QStringLiteral("Type")).displayText(), QStringLiteral("Button"));
    }

    QVTModel s = qvtEngine().createModel(false, EVLEngine());
    QVTModelPersistent(s).loadFromFile(QStringLiteral(":/qvttest/Small.QVT"));
    QVTTable t = s.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t.findByID64(18446744073709551615ull).asString(QStringLiteral("name")), QStringLiteral("b"));
    EXPECT_EQ(t.records(0).asVariant(QStringLiteral("b")).toByteArray(), QByteArray("\x00\x01", 2));
    // A missing resource throws like a missing file, instead of giving an empty model.
    EXPECT_THROW(QVTModelPersistent(s).loadFromFile(QStringLiteral(":/qvttest/None.QVT")), KRVException);
}

TEST(QVTFiles, FilesWithViewsOrTriggersAreRefused)
{
    testsupport::TempDir dir;
    Fixture f;
    f.addTask(1, 0, QStringLiteral("A"), 1);
    const QString path = dir.file(QStringLiteral("p.qvt"));
    QVTModelPersistent(f.model).saveToFile(path);
    // turn the first data table into a view over itself
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The view returns the same rows under the same name, so reading t0 would succeed. The refusal
    // therefore has to come from looking at what kind of object t0 is.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE t0 RENAME TO x; CREATE VIEW t0 AS SELECT * FROM x", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    EXPECT_THROW(QVTModelPersistent(m).loadFromFile(path), KRVException);
    // The refused load must leave the new model empty, with no database half built.
    EXPECT_EQ(m.databaseCount(), 0);
}

TEST(QVTTableRecords, ViewsFollowValueWritesTheirFilterOrSortReads)
{
    // Each case writes one value and lists the view's keys afterwards. Writing order 9 to task 1
    // under a descending sort gives 9, 3, 2, hence 132. Renaming Alpha empties the view on the
    // parent's name, although task 1 was never in that view. Some writes touch a field the view
    // does not read and must leave it as it was.
    const struct {
        const char *filter;
        const char *sort;
        bool event;       // a filter event reading order_no as well
        quint64 id;       // record written
        const char *field;
        QVariant value;
        const char *rows; // ids of the view afterwards
    } cases[] = {
        {"order_no > 1", "", false, 2, "name", QStringLiteral("Zeta"), "23"},
        {"order_no > 1", "", false, 2, "order_no", 0, "3"},
        {"order_no > 1 and name <> 'x'", "", false, 1, "order_no", 7, "123"},
        {"", "-order_no", false, 1, "order_no", 9, "132"},
        {"", "name", false, 3, "name", QStringLiteral("Aaa"), "312"},
        {"", "order_no;name", false, 2, "name", QStringLiteral("Zz"), "123"},
        {"", "name;-order_no", false, 2, "name", QStringLiteral("Zz"), "132"},
        {"IIF(order_no > 1, 1, 0) = 1", "", false, 2, "order_no", 0, "3"},
        {"~parent_id.name = 'Alpha'", "", false, 1, "name", QStringLiteral("Omega"), ""},
        {"", "", true, 3, "order_no", 0, "2"},
        {"name <> ''", "", true, 2, "order_no", 0, "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " / " + c.sort + " / " + c.field);
        Fixture f;
        f.addTask(1, 0, QStringLiteral("Alpha"), 1);
        f.addTask(2, 1, QStringLiteral("Beta"), 2);
        f.addTask(3, 1, QStringLiteral("Gamma"), 3);
        // A filter event is a function, so the view cannot see from any text which fields it
        // reads. It must follow a write to order_no even when the filter text names only name, or
        // nothing.
        const QVTFilterRecordEvent event =
            c.event ? QVTFilterRecordEvent([](const QVTRecord &r) { return r.asInteger(QStringLiteral("order_no")) > 1; }) : QVTFilterRecordEvent();
        QVTView v = f.schedule.createView(QLatin1String(c.filter), event);
        if (*c.sort)
            v.sort(QLatin1String(c.sort));
        ASSERT_GT(v.recordCount(), 0); // read once, so the write below comes after a refresh
        f.schedule.findByID64(c.id).setAsVariant(QLatin1String(c.field), c.value);
        // The keys are single digits, so joining them without a separator is unambiguous, and an
        // empty string means an empty view.
        QString ids;
        for (int i = 0; i < v.recordCount(); ++i)
            ids += QString::number(v.records(i).id64());
        EXPECT_EQ(ids, QLatin1String(c.rows));
    }
}

TEST(QVTTableRecords, SearchesAfterRemovingAFewRowsOfMany)
{
    qvttest::Fixture f(false);
    for (int i = 1; i <= 100; ++i)
        f.addTask(quint64(i), 0, QStringLiteral("t%1").arg(i), i % 10, QString(), i % 2);
    // The searches build their indexes, then a few rows go, one at a time and in a batch.
    ASSERT_FALSE(f.schedule.locate(QStringLiteral("name"), QStringLiteral("t5")).isNull());
    // Orders are i % 10, so tasks 7, 17 and so on up to 97 have order 7, ten in all.
    ASSERT_EQ(f.schedule.createRecordList(QStringLiteral("order_no=7")).count(), 10);
    // The handle is kept because the record stays usable after its removal and is appended again
    // at the end.
    QVTRecord r5 = f.schedule.findByID64(5);
    f.schedule.remove(r5);
    QVTRecordList batch = QVTRecordList::create();
    batch.add(f.schedule.findByID64(17));
    batch.add(f.schedule.findByID64(27));
    f.model.batchRemoveRecord(batch);
    struct Case { const char *field; QVariant value; quint64 id; };
    // A null record has key 0, which stands for no match. With task 5 removed, the first row of
    // order 5 is task 15; order 7 still begins with task 7, since only 17 and 27 went.
    const Case cases[] = {
        {"name", QStringLiteral("t5"), 0},
        {"name", QStringLiteral("t6"), 6},
        {"name", QStringLiteral("t17"), 0},
        {"order_no", 7, 7},
        {"order_no", 5, 15},
    };
    for (const Case &c : cases)
        EXPECT_EQ(f.schedule.locate(QLatin1String(c.field), c.value).id64(), c.id) << c.field;
    // Order 7 has lost two of its ten rows and order 5 one, so a count of ten here would mean that
    // removed rows are still in the index.
    EXPECT_EQ(f.schedule.createRecordList(QStringLiteral("order_no=7")).count(), 8);
    EXPECT_EQ(f.schedule.createRecordList(QStringLiteral("order_no=5")).count(), 9);
    // Added again, a removed row is found again.
    f.schedule.append(r5);
    EXPECT_EQ(f.schedule.locate(QStringLiteral("name"), QStringLiteral("t5")).id64(), 5u);
}
