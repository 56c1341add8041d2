// The eight material and rebar tables: schema, schedule dates, the spread
// over work days, their computation from elements and the CSV files.
#include "MaterialFixture.h"

#include <DecimalText.h>
#include <ElementTypeMetaData.h>
#include <EdoPropertyAndQuantity.h>
#include <KRVException.h>
#include <Global.h>
#include <PXMRestDay.h>
#include <SyncMaterial.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Base of the table tests: it puts the object under test next to the source tables that
// MaterialFixture provides. Tests fill the source tables, call one step of `material`, and read
// the outcome back through table() and rows(). The build tests further down derive from it.
class MaterialTablesTest : public MaterialFixture
{
protected:
    // Looks in the private model of `material`, not in the fixture's source tables, which the
    // tests reach through t(). The name passes through QLatin1String, so it has to be plain ASCII.
    QVTTable table(const char *name) const { return material.model().findTable(QStringLiteral("db"), QLatin1String(name)); }
    // Rows of a table as "field=value" texts of the named fields.
    QStringList rows(const char *name, const QStringList &fields) const
    {
        QStringList out;
        const QVTTable t = table(name);
        for (int i = 0; i < t.recordCount(); ++i) {
            QStringList cells;
            // A null field becomes "<null>" while an empty text stays empty, so expected lists can
            // tell the two apart: "||体积|m3|2" has an empty material and spec, not null ones.
            for (const QString &f : fields)
                cells << (t.records(i).dataIsNull(f) ? QStringLiteral("<null>") : t.records(i).asString(f));
            out << cells.join(QLatin1Char('|'));
        }
        // Rows are compared without regard to storage order. The sort is by text and not by
        // number, so expected lists must be written that way: "-0.5" before "2", "2.5|2" before
        // "2|<null>", and a digit before "<null>".
        out.sort();
        return out;
    }
    // Stores one task and returns its id, which link() then needs. An empty text stands for a date
    // that is not set.
    quint64 schedule(const char *planStart, const char *planEnd, const char *realStart, const char *realEnd)
    {
        return row("schedule", {{"start_date_plan", planStart},
                                {"end_date_plan", planEnd},
                                {"start_date_real", realStart},
                                {"end_date_real", realEnd}})
            .id64();
    }
    // Ties an element to a task on a floor. The element id is not checked here, so a test can link
    // an id that has no element.
    void link(quint64 task, quint64 edoId, quint64 floor)
    {
        row("schedule_edo", {{"schedule_id", task}, {"edo_id", edoId}, {"floor_id", floor}});
    }

    // GoogleTest makes a new fixture object for each test, so each test starts with its own
    // SyncMaterial and rows built in one test do not show up in the next.
    SyncMaterial material;
};

TEST_F(MaterialTablesTest, ThePrivateModelHoldsTheEightTables)
{
    // Each entry reads "table:field/kind/type,...", with kind and type as the integer values of
    // their enums; "floor_id/2/15" is field floor_id of kind 2 and type 15. Order counts for both
    // tables and fields, because the lists are compared element by element. The CSV headers tested
    // below follow the same field order, with the first field written as "id".
    const QStringList expected{
        "materialDimension:materialDimensionID/0/15,building_id/2/15,floor_id/2/15,element_type_id/2/2,"
        "plan_start_date/2/9,plan_end_date/2/9,real_start_date/2/9,real_end_date/2/9",
        "materialQuantity:materialQuantityID/0/15,material_dimension_id/1/15,material/2/10,spec/2/10,"
        "system_type/2/10,quantity_type/2/10,unit/2/10,quantity/2/7",
        "materialDimensionSegment:materialDimensionSegmentID/0/15,building_id/2/15,floor_id/2/15,"
        "element_type_id/2/2,segment_id/2/15,plan_start_date/2/9,plan_end_date/2/9,real_start_date/2/9,"
        "real_end_date/2/9",
        "materialQuantitySegment:materialQuantitySegmentID/0/15,material_dimension_segment_id/1/15,material/2/10,"
        "spec/2/10,system_type/2/10,quantity_type/2/10,unit/2/10,quantity/2/7",
        "barMaterialDimension:barMaterialDimensionID/0/15,building_id/2/15,floor_id/2/15,element_type_id/2/2,"
        "plan_start_date/2/9,plan_end_date/2/9,real_start_date/2/9,real_end_date/2/9",
        "barMaterialQuantity:barMaterialQuantityID/0/15,bar_material_dimension_id/1/15,type/2/2,type_name/2/0,"
        "diam/2/7,level/2/0,weight/2/7,join_type/2/0,join_int/2/7,sizing/2/0,number/2/2,bar_lb/2/2",
        "barMaterialDimensionSegment:barMaterialDimensionSegmentID/0/15,building_id/2/15,floor_id/2/15,"
        "element_type_id/2/2,segment_id/2/15,plan_start_date/2/9,plan_end_date/2/9,real_start_date/2/9,"
        "real_end_date/2/9",
        "barMaterialQuantitySegment:barMaterialQuantitySegmentID/0/15,bar_material_dimension_segment_id/1/15,"
        "type/2/2,type_name/2/0,diam/2/7,level/2/0,weight/2/7,join_type/2/0,join_int/2/7,sizing/2/0,number/2/2,"
        "bar_lb/2/2"};
    const QVTDatabase db = material.model().databases(0);
    QStringList got;
    for (int i = 0; i < db.tables().count(); ++i) {
        const QVTTable t = db.tables().items(i);
        QStringList fields;
        for (int f = 0; f < t.tableSchema().fieldSchemas().count(); ++f) {
            const QVTFieldSchema s = t.tableSchema().fieldSchemas().items(f);
            fields << QStringLiteral("%1/%2/%3").arg(s.fieldName()).arg(s.fieldKind()).arg(s.dataType());
        }
        got << t.name() + QLatin1Char(':') + fields.join(QLatin1Char(','));
        // The tables exist with their full schema as soon as the object is constructed, before any
        // build has run.
        EXPECT_EQ(t.recordCount(), 0);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(db.name(), QStringLiteral("db"));
}

TEST_F(MaterialTablesTest, ScheduleDatesPerElementAndSegment)
{
    edo(1, 1, 1000);
    // Only element 2 gets a segment, so it is the one expected under two keys below.
    edo(2, 1, 1000)->setSegmentId(7);
    const quint64 a = schedule("2024-03-01", "2024-03-05", "2024-03-02", "");
    const quint64 b = schedule("2024-04-01", "2024-04-02", "", "");
    link(a, 1, 1);
    link(a, 2, 1);
    link(b, 2, 1); // the later row wins
    link(a, 99, 1); // unknown element
    QMap<QString, ScheduleDates> dates;
    material.collectScheduleDates(dates, t("schedule_edo"));
    // Keys are "segment-element". Each linked element has an entry under segment 0, and element 2
    // has a second one under its own segment 7. The unknown element 99 leaves no key. QMap returns
    // its keys sorted, so the order of the list is fixed.
    EXPECT_EQ(dates.keys(), (QStringList{"0-1", "0-2", "7-2"}));
    EXPECT_EQ(dates.value("0-1").planStart, QStringLiteral("2024-03-01"));
    EXPECT_EQ(dates.value("0-1").planEnd, QStringLiteral("2024-03-05"));
    EXPECT_EQ(dates.value("0-1").realStart, QStringLiteral("2024-03-02"));
    // QString compares a null and an empty text as equal, so this accepts either form of a missing
    // date.
    EXPECT_EQ(dates.value("0-1").realEnd, QString());
    EXPECT_EQ(dates.value("7-2").planStart, QStringLiteral("2024-04-01"));
    // The later task has replaced the earlier one under the segment 0 key as well, not just under
    // "7-2".
    EXPECT_EQ(dates.value("0-2").planEnd, QStringLiteral("2024-04-02"));
}

TEST_F(MaterialTablesTest, SplitByWorkDaysSpreadsOverTheWorkDaysOnly)
{
    QVTTable calendar = db.tables().New(qtkNormal);
    // The schema is put together in design mode, and the mode goes back to normal before the first
    // row is stored.
    model.setMode(qmDesign);
    calendar.setName(QStringLiteral("schedule_calendar"));
    for (const char *f : {"day_start_time", "day_end_time", "one_day_work", "one_day_rest", "week_rest_base"})
        testsupport::addField(calendar, qfkData, QLatin1String(f), qdtString);
    db.tables().add(calendar);
    model.setMode(qmNormal);
    // Days 6 and 7 rest each week, which are Saturday and Sunday in the numbering where Monday is
    // 1. The one_day_work and one_day_rest fields stay unset, so the weekly rule alone decides
    // here.
    row("schedule_calendar", {{"day_start_time", "08:00"}, {"day_end_time", "17:00"}, {"week_rest_base", "6;7"}});
    PXMRestDay days;
    ASSERT_TRUE(days.loadFromTable(t("schedule_calendar")));

    QVTTable dim = table("materialDimension");
    QVTTable qty = table("materialQuantity");
    // Friday 2024-03-01 to Monday 2024-03-04: Friday and Monday, plus Sunday worked? no: two work days
    // Thursday 2024-02-29 to Monday 2024-03-04: three work days around a weekend
    QVTRecord d = dim.newRecord();
    // The span has five calendar days, 29 February to 4 March. Taking out Saturday the 2nd and
    // Sunday the 3rd leaves the 29th, the 1st and the 4th.
    d.setAsString(QStringLiteral("plan_start_date"), QStringLiteral("2024-02-29T00:00:00"));
    d.setAsString(QStringLiteral("plan_end_date"), QStringLiteral("2024-03-04T00:00:00"));
    d.setAsInteger(QStringLiteral("element_type_id"), 1000);
    dim.append(d);
    // This row has a start but no end, so there is no span to spread and it must come through
    // untouched.
    QVTRecord undated = dim.newRecord();
    undated.setAsString(QStringLiteral("plan_start_date"), QStringLiteral("2024-02-29T00:00:00"));
    dim.append(undated);
    QVTRecord q = qty.newRecord();
    // The quantity hangs on its dimension row by id alone. When the dimension row is replaced by
    // one per day, the quantity has to be copied to each new id.
    q.setAsUInt64(QStringLiteral("material_dimension_id"), d.id64());
    q.setAsFloat(QStringLiteral("quantity"), 3.0);
    q.setAsString(QStringLiteral("material"), QStringLiteral("C30"));
    qty.append(q);

    // The last argument names the fields to be divided among the days. Fields outside it, such as
    // the material text, are copied whole to each day.
    material.splitByWorkDays(days, dim, qty, QString(), QStringLiteral("material_dimension_id"),
                             {QStringLiteral("quantity")});
    ASSERT_EQ(dim.recordCount(), 4); // undated row kept, three new ones
    // The original row is gone after the split. If it stayed beside its daily rows, its quantity
    // would count twice.
    EXPECT_EQ(dim.findByID64(d.id64()).isNull(), true);
    QStringList dates;
    for (int i = 0; i < dim.recordCount(); ++i) {
        const QVTRecord r = dim.records(i);
        if (r.id64() == undated.id64())
            continue;
        EXPECT_EQ(r.asInteger(QStringLiteral("element_type_id")), 1000);
        // The stored text may carry a time part, as the input does, so it is parsed as a date and
        // time and reduced to the day before comparing.
        const QDate start = QDateTime::fromString(r.asString(QStringLiteral("plan_start_date")), Qt::ISODate).date();
        dates << start.toString(Qt::ISODate);
        // Reads the quantities through the master-detail link, which shows that each copied row
        // points at its new dimension row.
        const QVTRecordList details = r.detailRecords(QStringLiteral("materialQuantity"));
        ASSERT_EQ(details.count(), 1);
        // Each day gets 3.0 times 1/3, about 1.0. The share is not exact in binary, so the
        // comparison is made in float with the few units of tolerance that EXPECT_FLOAT_EQ allows.
        EXPECT_FLOAT_EQ(float(details.items(0).asFloat(QStringLiteral("quantity"))), 3.0f * float(1.0 / 3.0));
        EXPECT_EQ(details.items(0).asString(QStringLiteral("material")), QStringLiteral("C30"));
    }
    dates.sort();
    EXPECT_EQ(dates, (QStringList{"2024-02-29", "2024-03-01", "2024-03-04"}));
    // One quantity row per work day; a fourth would mean that the row of the removed dimension was
    // left behind.
    EXPECT_EQ(qty.recordCount(), 3);
}

TEST_F(MaterialTablesTest, CsvCellsAreEscapedInTheServicesOrder)
{
    // The cases fix the rules of a cell. A quote is doubled wherever it stands, but only a comma
    // puts the cell in quotes, so a"b becomes a""b without enclosing ones. Line breaks, tabs and
    // backslashes become two-character escapes. The last cell of a row ends in CRLF instead of a
    // comma.
    struct
    {
        const char *cell;
        bool last;
        const char *line;
    } cases[] = {
        {"plain", false, "plain,"},
        {"a\"b", false, "a\"\"b,"},
        {"a,b", false, "\"a,b\","},
        {"say \"x\", y", true, "\"say \"\"x\"\", y\"\r\n"},
        {"line\nbreak\r\ttab", false, "line\\nbreak\\r\\ttab,"},
        {"back\\slash\n", false, "back\\\\slash\\n,"},
        {"", true, "\r\n"},
    };
    // Two cases depend on the order of steps. The enclosing quotes go on after the inner ones are
    // doubled, or they would be doubled too. Backslashes are doubled before a line break turns
    // into \n, or the backslash of that new escape would be doubled as well.
    for (const auto &c : cases) {
        QString line;
        // The cell is appended to what `line` already holds, so a row is built by calling this
        // once per column; here each case starts from an empty text.
        SyncMaterial::appendCsvCell(line, QString::fromUtf8(c.cell), c.last);
        EXPECT_EQ(line, QString::fromUtf8(c.line)) << c.cell;
    }
}

TEST_F(MaterialTablesTest, CsvFilesHoldTheHeaderTheRowsAndTheUserContext)
{
    // Global is shared by the whole process and these values outlast the test. A test that
    // compares the context columns therefore sets all three itself.
    Global *g = Singleton<Global>::instance();
    g->projectId = 9001;
    g->orgId = 7;
    g->tenantID = QStringLiteral("t-7");
    QVTTable dim = table("materialDimension");
    QVTRecord d = dim.newRecord();
    // The largest 64-bit value must come out in full as an unsigned number: as a signed one it
    // would read -1, and by way of a double it would lose its last digits.
    d.setAsUInt64(QStringLiteral("building_id"), 18446744073709551615ULL);
    d.setAsUInt64(QStringLiteral("floor_id"), 2);
    d.setAsInteger(QStringLiteral("element_type_id"), -1000);
    dim.append(d);
    QVTTable qty = table("materialQuantity");
    QVTRecord q = qty.newRecord();
    q.setAsUInt64(QStringLiteral("material_dimension_id"), d.id64());
    q.setAsString(QStringLiteral("material"), QStringLiteral("C30 \"fine\""));
    q.setAsString(QStringLiteral("spec"), QStringLiteral("200,300"));
    q.setAsString(QStringLiteral("system_type"), QStringLiteral("a\nb"));
    q.setAsFloat(QStringLiteral("quantity"), 2.5);
    qty.append(q);
    // an older, longer file of a name is replaced whole, never overwritten in part
    dir.write(QStringLiteral("barMaterialQuantitySegment.csv"), QByteArray(4096, 'x'));

    material.writeCsvFiles(dir.path());
    QStringList files = QDir(dir.path()).entryList({"*.csv"}, QDir::Files, QDir::Name);
    // A table without rows gets its file too, so there is one file for each of the eight tables.
    EXPECT_EQ(files.size(), 8);
    // The file is opened without text mode so that the CRLF line ends reach the comparison
    // unchanged. The check inside is an EXPECT because ASSERT macros return without a value and
    // cannot be used in a lambda that returns one.
    auto read = [this](const char *name) {
        QFile f(dir.file(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QString::fromUtf8(f.readAll());
    };
    const QString id = QString::number(d.id64());
    // The four dates that were never set become four empty cells, and the user context closes the
    // row.
    EXPECT_EQ(read("materialDimension.csv"),
              QStringLiteral("id,building_id,floor_id,element_type_id,plan_start_date,plan_end_date,real_start_date,"
                             "real_end_date,project_id,org_id,tenant_id\r\n")
                  + id + QStringLiteral(",18446744073709551615,2,-1000,,,,,9001,7,t-7\r\n"));
    // The same cell rules hold in the file: quotes doubled without enclosing ones, the comma cell
    // enclosed, the line break as two characters. The quantity has nine decimal places.
    EXPECT_EQ(read("materialQuantity.csv"),
              QStringLiteral("id,material_dimension_id,material,spec,system_type,quantity_type,unit,quantity,"
                             "project_id,org_id,tenant_id\r\n")
                  + QString::number(q.id64()) + QLatin1Char(',') + id
                  + QStringLiteral(",C30 \"\"fine\"\",\"200,300\",a\\nb,,,2.500000000,9001,7,t-7\r\n"));
    // The table is empty, so the file is its header alone, and none of the 4096 bytes written
    // beforehand remain.
    EXPECT_EQ(read("barMaterialQuantitySegment.csv"),
              QStringLiteral("id,bar_material_dimension_segment_id,type,type_name,diam,level,weight,join_type,"
                             "join_int,sizing,number,bar_lb,project_id,org_id,tenant_id\r\n"));
}

TEST_F(MaterialTablesTest, CsvTextsOfEveryStoredFormAndFilesOfSeveralMegabytesMatchTheCellWriter)
{
    // Latin-1 texts short and long, with and without characters to escape
    // (also inside a whole eight-byte run), and wide ones; enough rows that
    // the file leaves in several pieces. Each line as appendCsvCell writes it.
    Global *g = Singleton<Global>::instance();
    g->projectId = 5;
    g->orgId = 6;
    // The quote makes sure that the context columns are escaped like any other cell.
    g->tenantID = QStringLiteral("t\"6");
    const QString texts[] = {QString(), QStringLiteral("m3"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefghijklmnopq"),
                             QStringLiteral("caf\u00e9"), QStringLiteral("cr\u00e8me br\u00fbl\u00e9e au four"),
                             QStringLiteral("abc,efghijkl"), QStringLiteral("abcdefghijkl\t"), QStringLiteral("\"quoted\" and \\"),
                             QStringLiteral("line\r\nbreak"), QStringLiteral("\u73b0\u6d47,\u6df7\u51dd\u571f"), QStringLiteral("x\U0001F600y"),
                             QStringLiteral("\u00ff\u00e0,")};
    // With 13 texts, material steps on each row and spec every 13 rows, so every pairing of the
    // two comes up within 169 rows. The unit runs five texts ahead of the material.
    const int kTexts = int(std::size(texts));
    QVTTable qty = table("materialQuantity");
    QVTRecordList added = QVTRecordList::create();
    QByteArray expected = "id,material_dimension_id,material,spec,system_type,quantity_type,unit,quantity,project_id,org_id,"
                          "tenant_id\r\n";
    // The context is the same on each row, so its expected text is built once and added to the end
    // of each line.
    QString context;
    SyncMaterial::appendCsvCell(context, QStringLiteral("5"), false);
    SyncMaterial::appendCsvCell(context, QStringLiteral("6"), false);
    SyncMaterial::appendCsvCell(context, g->tenantID, true);
    for (int i = 0; i < 40000; ++i) {
        QVTRecord q = qty.newRecord();
        q.setAsUInt64(QStringLiteral("material_dimension_id"), quint64(i));
        const QString material = texts[i % kTexts], spec = texts[(i / kTexts) % kTexts], unit = texts[(i + 5) % kTexts];
        q.setAsString(QStringLiteral("material"), material);
        q.setAsString(QStringLiteral("spec"), spec);
        q.setAsString(QStringLiteral("unit"), unit);
        // Multiples of 0.25 are exact in binary, so rounding plays no part here; the test of the
        // nine places covers that.
        q.setAsFloat(QStringLiteral("quantity"), i * 0.25);
        added.add(q);
        QString line;
        SyncMaterial::appendCsvCell(line, QString::number(q.id64()), false);
        SyncMaterial::appendCsvCell(line, QString::number(i), false);
        // The cells follow the column order material, spec, system_type, quantity_type, unit; the
        // two empty ones are the columns that no row sets.
        for (const QString &cell : {material, spec, QString(), QString(), unit})
            SyncMaterial::appendCsvCell(line, cell, false);
        // The largest quantity is 39999 * 0.25 = 9999.75, which prints as 14 characters and fits
        // easily.
        char number[32];
        std::snprintf(number, sizeof number, "%.9f", i * 0.25);
        SyncMaterial::appendCsvCell(line, QLatin1String(number), false);
        expected += (line + context).toUtf8();
    }
    qty.append(added);
    material.writeCsvFiles(dir.path());
    QFile f(dir.file(QStringLiteral("materialQuantity.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    // Guards the purpose of the test: with less than 2 MiB the file might leave in one piece and
    // the joins between pieces would go untested.
    ASSERT_GT(written.size(), 2 << 20);
    if (written != expected) {
        const QList<QByteArray> ours = written.split('\n'), theirs = expected.split('\n');
        for (int i = 0; i < std::min(ours.size(), theirs.size()); ++i)
            ASSERT_EQ(ours.at(i).toStdString(), theirs.at(i).toStdString()) << "line " << i;
        EXPECT_EQ(ours.size(), theirs.size());
    }
}

TEST(DecimalTextTest, IntegersAreWrittenAsToCharsWritesThem)
{
    // every digit count and the values around each power of ten, the
    // limits, and a spread of ids of 19 and 20 digits
    std::vector<uint64_t> unsignedValues{0, std::numeric_limits<uint64_t>::max()};
    std::vector<int64_t> signedValues{0, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                      std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    uint64_t power = 1;
    for (int digits = 1; digits <= 20; ++digits) {
        for (const uint64_t v : {power - 1, power, power + 1, power * 5 + 3})
            unsignedValues.push_back(v);
        // Power ends at 10^19, the largest power of ten that fits in 64 bits. In that last round
        // power * 5 + 3 wraps around, which is well defined for unsigned numbers and just gives
        // one more value.
        if (digits < 20)
            power *= 10;
    }
    // A xorshift generator with a fixed start, so a failure comes back on each run. The start must
    // not be zero, since zero would stay zero through all three steps.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        unsignedValues.push_back(x);
        // The growing shift spreads the values over all bit lengths; without it nearly all of them
        // would have 19 or 20 digits.
        unsignedValues.push_back(x >> (i % 64));
    }
    for (const uint64_t v : unsignedValues) {
        // Values above the signed maximum turn negative in this cast, which is wanted here. The
        // next line halves the value first, so it fits in int64_t and its negation cannot
        // overflow.
        signedValues.push_back(int64_t(v));
        signedValues.push_back(-int64_t(v >> 1));
    }
    for (const uint64_t v : unsignedValues) {
        char ours[32], theirs[32];
        // write() returns the position after the last character, and the length is taken from that
        // pointer, not from a terminating zero. The longest text is 20 characters, so 32 are
        // enough.
        const char *end = decimaltext::write(ours, v);
        const char *expected = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
        ASSERT_EQ(std::string(ours, size_t(end - ours)), std::string(theirs, size_t(expected - theirs))) << v;
    }
    for (const int64_t v : signedValues) {
        char ours[32], theirs[32];
        // The signed argument picks the signed form of write(), which has to handle the minimum,
        // whose positive counterpart does not fit in int64_t.
        const char *end = decimaltext::write(ours, v);
        const char *expected = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
        ASSERT_EQ(std::string(ours, size_t(end - ours)), std::string(theirs, size_t(expected - theirs))) << v;
    }
}

TEST_F(MaterialTablesTest, NumbersAreWrittenWithNinePlacesAsPrintfRoundsThem)
{
    // ties of the tenth place, values just beside them, signs, tiny and
    // huge values (beyond 2^52 too), and texts that need no escaping,
    // in UTF-8
    std::vector<double> values{2.5, 0.1, 1.0 / 3, -2.0 / 3, -0.0, 0.0, 5e-10, 1.5e-9, 2.5e-9, 0.9999999995,
                               0.99999999949999, 1.0000000005, 123456.123456789, -7.0000000025, 1e-300,
                               4503599627370495.5, 9007199254740993.0, 1e20, -3.5e18, 4.9e-324, 1.0 - 0x1p-53,
                               0x1p-30, 4503599627370495.75};
    // fractions of every scale, with all their bits
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 300; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // x >> 11 leaves 53 bits, which a double holds exactly. The exponent then scales the value
        // to below 2^-20 at i % 60 = 0 and up to below 2^39 at 59. Even rounds give negative
        // numbers, odd ones positive.
        values.push_back(std::ldexp(double(x >> 11), -53 + (i % 60) - 20) * (i % 2 ? 1 : -1));
    }
    QVTTable qty = table("materialQuantity");
    QVTRecordList added = QVTRecordList::create();
    for (double v : values) {
        QVTRecord q = qty.newRecord();
        q.setAsUInt64(QStringLiteral("material_dimension_id"), 1);
        q.setAsString(QStringLiteral("unit"), QStringLiteral("m3"));
        // a character beyond the basic plane in one of them
        q.setAsString(QStringLiteral("material"), added.count() == 0 ? QStringLiteral("混凝土😀") : QStringLiteral("现浇混凝土"));
        q.setAsFloat(QStringLiteral("quantity"), v);
        added.add(q);
    }
    qty.append(added);
    material.writeCsvFiles(dir.path());
    QFile f(dir.file(QStringLiteral("materialQuantity.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at the commas works because no cell here contains one. The empty part after the
    // last CRLF is skipped, which leaves the header and one line per value.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), int(values.size()) + 1);
    const QStringList header = lines.at(0).split(QLatin1Char(','));
    const int quantity = header.indexOf(QStringLiteral("quantity"));
    for (int i = 0; i < int(values.size()); ++i) {
        const QStringList cells = lines.at(i + 1).split(QLatin1Char(','));
        // Printing any finite double with nine places takes at most 320 characters and the closing
        // zero.
        char printed[400];
        // printf sets the expected text, including its sign on zero: -0.0 must read -0.000000000.
        // A carry may run into the whole part: 1 - 2^-53 becomes 1.000000000.
        std::snprintf(printed, sizeof printed, "%.9f", values[i]);
        EXPECT_EQ(cells.value(quantity), QLatin1String(printed)) << values[i];
        EXPECT_EQ(cells.value(header.indexOf(QStringLiteral("unit"))), QStringLiteral("m3"));
        EXPECT_EQ(cells.value(header.indexOf(QStringLiteral("material"))),
                  i == 0 ? QStringLiteral("混凝土😀") : QStringLiteral("现浇混凝土"));
    }
}

// Adds the reference rows for the tests that run the whole computation. Those tests create
// elements, quantities and bars, call load(), then buildMaterialTables(), and compare the result
// tables.
class MaterialBuildTest : public MaterialTablesTest
{
protected:
    void SetUp() override
    {
        MaterialTablesTest::SetUp();
        // The last argument is the id of the row. Both floors point to building 5, the id that the
        // dimension rows are expected to show.
        row("building", {{"name", "A"}}, 5);
        row("floor", {{"name", "1F"}, {"building_id", 5}}, 1);
        row("floor", {{"name", "2F"}, {"building_id", 5}}, 2);
        // Marks the code TJ as summable for type 1000, so its quantity is shared out among the
        // segments of a sliced element. A code without such a mark goes whole to each segment.
        row("element_type_quantity", {{"element_type_id", 1000}, {"code", "TJ"}, {"is_enable_sum", true}});
    }
    std::vector<std::unique_ptr<Edo>> owned;
};

TEST_F(MaterialBuildTest, ElementsGiveDimensionAndQuantityRows)
{
    const quint64 task = schedule("2024-03-01", "2024-03-05", "2024-03-02", "2024-03-06");
    // two walls with the same dates share one dimension row
    edo(10, 1, 1000);
    edo(11, 1, 1000);
    link(task, 10, 1);
    link(task, 11, 1);
    quantity(10, "TJ", "体积", "m3", 2.0);
    quantity(11, "TJ", "体积", "m3", 3.0);
    // quantities within 1e-06 of 0 write nothing; -1e-06 and below are kept
    edo(12, 1, 1000);
    // 5e-07 lies inside the band around zero and gives no row, while the negative quantity of
    // element 13 is far enough from zero to be kept.
    quantity(12, "TJ", "体积", "m3", 5e-07);
    edo(13, 1, 1000);
    quantity(13, "TJ", "体积", "m3", -0.5);
    // a whole element with its only slice in segment 7 at 0.5
    Edo *sliced = edo(14, 1, 1000);
    Edo *slice = edo(140, 1, 1000);
    slice->setSegmentId(7);
    // The slice takes half of the element, and the half that no slice covers falls to segment 0.
    slice->setPercent(0.5f);
    sliced->addSliceEdo(slice);
    quantity(14, "TJ", "体积", "m3", 4.0);
    quantity(14, "WQWCZHSJSJMJ", "外墙外侧装饰脚手架面积", "m2", 8.0); // not summable: whole in every segment
    // sites and type 50000 give nothing
    edo(15, 1, 1000)->setSite(true);
    quantity(15, "TJ", "体积", "m3", 1.0);
    edo(16, 1, 50000);
    quantity(16, "TJ", "体积", "m3", 1.0);
    load();

    material.buildMaterialTables();
    const QVTTable dim = table("materialDimension");
    ASSERT_EQ(dim.recordCount(), 2); // dated walls, undated walls
    EXPECT_EQ(rows("materialDimension", {"building_id", "floor_id", "element_type_id", "plan_start_date",
                                         "plan_end_date", "real_start_date", "real_end_date"})
                  .size(),
              2);
    const QVTRecord dated = dim.locate(QStringLiteral("plan_start_date"), QStringLiteral("2024-03-01"));
    ASSERT_FALSE(dated.isNull());
    EXPECT_EQ(dated.asUInt64(QStringLiteral("building_id")), 5u);
    EXPECT_EQ(dated.asString(QStringLiteral("real_end_date")), QStringLiteral("2024-03-06"));
    // The two walls share the dimension row, but their quantities are not added up: 2 and 3 stay
    // separate rows.
    EXPECT_EQ(dated.detailRecords(QStringLiteral("materialQuantity")).count(), 2);

    // The tables without segments ignore slicing, so element 14 appears with its full 4. The
    // scaffold row gets its material and spec texts while the volume rows leave them empty.
    EXPECT_EQ(rows("materialQuantity", {"material", "spec", "quantity_type", "unit", "quantity"}),
              (QStringList{"||体积|m3|-0.5", "||体积|m3|2", "||体积|m3|3", "||体积|m3|4",
                           "脚手架|外墙脚手架|外墙外侧装饰脚手架面积|m2|8"}));
    // segment rows: an unsliced element lies whole in segment 0; the sliced one in 7 and 0 at half of the
    // summable volume, with the scaffold area whole in both
    EXPECT_EQ(rows("materialDimensionSegment", {"segment_id", "element_type_id", "plan_start_date"}),
              (QStringList{"0|1000|2024-03-01", "0|1000|<null>", "7|1000|<null>"}));
    // Of the three volumes of 2, one is wall 10 and two are the halves of 4.0 for segments 7 and
    // 0. The area of 8 appears twice for the same two segments.
    EXPECT_EQ(rows("materialQuantitySegment", {"quantity_type", "quantity"}),
              (QStringList{"体积|-0.5", "体积|2", "体积|2", "体积|2", "体积|3", "外墙外侧装饰脚手架面积|8",
                           "外墙外侧装饰脚手架面积|8"}));
    EXPECT_EQ(table("barMaterialQuantity").recordCount(), 0);
}

TEST_F(MaterialBuildTest, RebarRowsJointsChildrenAndFloorGroups)
{
    Edo *rebar = edo(20, 1, 2001, 2);
    Edo *slice = edo(200, 1, 2001, 2);
    slice->setSegmentId(3);
    // A quarter goes to segment 3, which leaves three quarters for segment 0.
    slice->setPercent(0.25f);
    rebar->addSliceEdo(slice);
    // The first bar has a joint type that is counted; the second has joint type 0 and so must end
    // with a null join_int.
    bar(20, 1, "HRB400", 4, 12.0, 2.0, 0, 1, 5, 10.0);
    bar(20, 2, "HPB300", 3, 8.0, 1.0, 7, 2, 0, 4.0);
    edo(21, 1, 2001, 2); // specialty 2 without rebar
    edo(22, 1, 1000, 1);
    bar(22, 1, "HRB400", 1, 10.0, 1.0, 1, 1, 1, 1.0); // civil element with rebar
    // a parent wall on floor 1 with a slab child filed on floor 2
    Edo *parent = edo(30, 1, 1000);
    // The child differs from its parent in both floor and type, so the expected rows show which of
    // the two each column is taken from.
    Edo *child = edo(31, 2, 1019);
    parent->addChild(child);
    quantity(31, "TJ", "体积", "m3", 1.5);
    bar(31, 1, "HRB400", 2, 10.0, 1.0, 0, 1, 0, 2.0);
    load();

    material.buildMaterialTables();
    // Joint type 0 gives the name 绑扎 and no count. The bar given 4 and 2.0 has 8 joints, the one
    // given 1 and 1.0 has 1. Bar type 7 keeps its number but has an empty type name.
    EXPECT_EQ(rows("barMaterialQuantity", {"type", "type_name", "bar_lb", "diam", "level", "weight", "join_type",
                                           "join_int", "sizing", "number"}),
              (QStringList{"0|普通钢筋|1|10|HRB400|2|绑扎|<null>|<null>|<null>",
                           "0|普通钢筋|1|12|HRB400|10|直螺纹连接|8|<null>|<null>",
                           "1|冷轧带肋|1|10|HRB400|1|单面焊|1|<null>|<null>",
                           "7||2|8|HPB300|4|绑扎|<null>|<null>|<null>"}));
    // Weight and joint count are both split by the slice: 10 becomes 2.5 and 7.5, 8 joints become
    // 2 and 6, and 4 becomes 1 and 3. Elements 22 and 31 have no slices and keep 1 and 2 whole. A
    // missing joint count stays null.
    EXPECT_EQ(rows("barMaterialQuantitySegment", {"weight", "join_int"}),
              (QStringList{"1|1", "1|<null>", "2.5|2", "2|<null>", "3|<null>", "7.5|6"}));
    // the child: bar dimension by the parent's type, material dimensions by its own, all store the parent's
    EXPECT_EQ(rows("barMaterialDimension", {"floor_id", "element_type_id"}), (QStringList{"1|1000", "1|2001", "2|1000"}));
    // Only the child has a quantity, so it gives the only material dimension: its own floor 2 with
    // the parent's type 1000. Elements that have bars but no quantities add no row here.
    EXPECT_EQ(rows("materialDimension", {"floor_id", "element_type_id"}), (QStringList{"2|1000"}));
    EXPECT_EQ(rows("materialQuantity", {"quantity"}), (QStringList{"1.5"})); // once, though in two floor groups
    EXPECT_EQ(rows("materialDimensionSegment", {"segment_id", "element_type_id"}), (QStringList{"0|1000"}));
}

TEST_F(MaterialBuildTest, TheFieldValueCacheFollowsTheElements)
{
    edo(10, 1, 1000);
    quantity(10, "TJ", "体积", "m3", 2.0);
    load();
    material.buildMaterialTables();
    // One element with one quantity leaves a single entry, which the second model below must not
    // pick up.
    EXPECT_EQ(material.fieldValueCacheSize(), 1);
    // another model: the old entries go with the old elements
    manager->clear();
    edo(11, 1, 1000);
    quantity(11, "TJ", "体积", "m3", 3.0);
    // The loaded quantities are dropped before load() runs again, so that the second build works
    // from element 11 and not from what was read for element 10.
    EdoPropertyAndQuantity::destroy();
    load();
    // Empties the result tables, so the comparison sees the rows of the second build alone.
    material.clearTables();
    material.buildMaterialTables();
    EXPECT_EQ(rows("materialQuantity", {"quantity"}), (QStringList{"3"}));
}

// A quantity formula that gives no finite number is an error of its
// element, never a quantity row of "inf" or "nan".
TEST_F(MaterialBuildTest, NonFiniteQuantitiesAreErrorsOfTheirElement)
{
    // The dictionary belongs to a shared instance and the rows added below are not taken out
    // again. The cases therefore use type numbers that appear in no other test here.
    QVTTable dict =
        ElementTypeMetaData::instance()->model().findTable(QStringLiteral("DB"), QStringLiteral("MaterialFieldValueDict"));
    ASSERT_FALSE(dict.isNull());
    // The first three formulas give infinity (1/0), not-a-number (0/0) and an overflow, as 1e300
    // squared exceeds the range of a double. The last gives 3/2 = 1.5 and shows that the added
    // dictionary rows really are used.
    const struct {
        int type;
        const char *formula;
        double a, b;
        bool finite;
    } cases[] = {
        {30990, "[a]/[b]", 1.0, 0.0, false},
        {30991, "[b]/[b]", 0.0, 0.0, false},
        {30992, "[a]*[a]*[b]", 1e300, 10.0, false},
        {30993, "[a]/[b]", 3.0, 2.0, true},
    };
    quint64 element = 60;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formula);
        QVTRecord r = dict.newRecord();
        r.setAsInteger(QStringLiteral("ElementTypeID"), c.type);
        r.setAsString(QStringLiteral("Name"), QStringLiteral("QuantityType"));
        r.setAsString(QStringLiteral("ValueExpr"), QLatin1String(c.formula));
        dict.append(r);
        manager->clear();
        material.clearTables();
        // The dictionary has just changed, so values cached from it must go before the next build.
        material.clearFieldValueCache();
        // A new id for each case, so that the number looked for in the error message can only
        // belong to the element of this case.
        ++element;
        edo(element, 1, c.type);
        quantity(element, "A", "a", "m3", c.a);
        quantity(element, "B", "b", "m3", c.b);
        EdoPropertyAndQuantity::destroy();
        load();
        if (c.finite) {
            material.buildMaterialTables();
            // Just the result of the formula is stored; the inputs 3 and 2 give no rows of their
            // own.
            EXPECT_EQ(rows("materialQuantity", {"quantity"}), (QStringList{"1.5"}));
            continue;
        }
        try {
            material.buildMaterialTables();
            // Reached only when the build did not throw; the message lists what was stored
            // instead.
            ADD_FAILURE() << "stored: " << rows("materialQuantity", {"quantity"}).join(',').toStdString();
        } catch (const KRVException &e) {
            // The error has to name the element, so that a user can find it among many. The check
            // after it makes sure that the failed build left no quantity row behind.
            EXPECT_TRUE(e.message().contains(QString::number(element))) << e.message().toStdString();
            EXPECT_EQ(table("materialQuantity").recordCount(), 0);
        }
    }
}

} // namespace
