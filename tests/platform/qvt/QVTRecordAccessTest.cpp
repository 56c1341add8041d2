// Typed reads by name, by position and through record refs, key reads and
// new records' keys, defaults and texts, against the general value read;
// the layout stamp of a table's records.
#include "QVTTestFixture.h"

#include <QvtFields.h>
#include <QVT.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

using testsupport::addField;

namespace {

// A database with one table whose fields cover the data types these tests compare: the key at
// position 0, twelve data fields from position 1 on, then the calculated "twice" and the enum
// "kind", fifteen in all. Tests take a fresh one where drawn keys or leftover defaults would
// disturb the next case. The loops over fields start at 1 to leave the key alone.
struct Model {
    QVTModel model;
    QVTTable t;
    Model()
    {
        model = qvtEngine().createModel(false, EVLEngine());
        // The schema is put together in design mode and the model is left in normal mode. Tests
        // that add a field or a table later switch to design mode for that step and back again
        // before they make records.
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("mydb"));
        model.add(db);
        t = db.tables().New(qtkNormal);
        t.setName(QStringLiteral("every"));
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        // The order fixes the field positions, so the first string field is at 1 and the integer
        // field at 3. Each name is "f" and the number of the type constant, and tests spell some
        // of them out, such as "f0" and "f2": a change to those numbers would break the literals
        // and the expression of "twice".
        const int types[] = {qdtString, qdtBoolean, qdtInteger, qdtSmallInt, qdtFloat, qdtDecimal, qdtDateTime,
                             qdtMemo,   qdtBlob,    qdtWideString, qdtInt64, qdtUInt64};
        for (int dt : types)
            addField(t, qfkData, QStringLiteral("f%1").arg(dt), dt);
        addField(t, qfkCalculated, QStringLiteral("twice"), qdtInteger).setDefaultExpr(QStringLiteral("f2 * 2"));
        addField(t, qfkEnum, QStringLiteral("kind"), qdtInteger).setEnumNames(QStringLiteral("1=a|2=b"));
        db.tables().add(t);
        model.setMode(qmNormal);
    }
    // Looks the field up by name in the schema as it is now, so it also finds fields added after
    // construction. The index goes on unchecked: the name must exist.
    QVTFieldSchema field(const QString &name) const
    {
        const QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
        return fs.items(fs.indexOf(name));
    }
};

// Compares bit patterns, so 0.0 and -0.0 differ here though == calls them equal. Two NaNs pass
// whatever their bits, since == would reject even a NaN compared with itself.
bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Checks several reads of one cell against one general value. T is deduced from the list and from
// the general value, so both must have exactly the same type: an int read cannot be mixed with a
// qint64 one.
template <class T>
void expectAll(const char *what, std::initializer_list<T> reads, const T &general)
{
    int way = 0;
    for (const T &v : reads)
        EXPECT_EQ(v, general) << what << ", way " << way++;
}

// A cell's view against the typed reads of its field: a number of the
// field's own form reads as the view holds it, a text as its characters,
// and Other only where a typed read is needed.
void expectCellAgrees(const QVTRecordRef &ref, int i, const QVTRecordRef::Cell &c, int type, bool calculated)
{
    using Cell = QVTRecordRef::Cell;
    // Null is reported for stored cells only. A calculated field has to show Other even when its
    // value is null, because a view looks at what is stored and does not evaluate the expression.
    EXPECT_EQ(c.kind == Cell::Null, ref.dataIsNull(i) && !calculated);
    if (calculated) {
        EXPECT_EQ(c.kind, Cell::Other);
        return;
    }
    const bool text = qvt::isTextType(type);
    switch (c.kind) {
    case Cell::Integer:
        // Unsigned 64-bit fields are kept out of this kind and have their own: a value such as
        // 2^63 does not fit the signed member.
        EXPECT_TRUE(qvt::isIntegerType(type) && type != qdtUInt64);
        EXPECT_EQ(c.integer, ref.asInt64(i));
        // The narrow read is expected to match a plain cast, which keeps the low 32 bits: 2^53 + 1
        // held in a 64-bit cell reads as 1 through asInteger.
        EXPECT_EQ(int(c.integer), ref.asInteger(i));
        break;
    case Cell::Unsigned:
        EXPECT_EQ(type, qdtUInt64);
        EXPECT_EQ(c.unsignedValue, ref.asUInt64(i));
        break;
    case Cell::Float:
        EXPECT_TRUE(qvt::isFloatType(type));
        EXPECT_PRED2(sameDouble, c.number, ref.asFloat(i));
        break;
    case Cell::Boolean:
        EXPECT_EQ(type, qdtBoolean);
        // A boolean travels in the integer member, and a value other than zero counts as true.
        EXPECT_EQ(c.integer != 0, ref.asBoolean(i));
        break;
    case Cell::Latin1:
        EXPECT_TRUE(text);
        // The text is built with the view's size instead of up to a terminator, so a NUL inside
        // the text has to survive. The wide case below does the same with a count of UTF-16 units.
        EXPECT_EQ(QString(QLatin1String(c.latin1, c.size)), ref.asString(i));
        break;
    case Cell::Wide:
        EXPECT_TRUE(text);
        EXPECT_EQ(QStringView(c.units, c.size).toString(), ref.asString(i));
        break;
    case Cell::Null:
        EXPECT_TRUE(ref.asString(i).isEmpty());
        EXPECT_EQ(ref.asInt64(i), 0);
        break;
    case Cell::Other: {
        // a text field's cell textOf cannot show, or a number of another form
        QLatin1String latin1;
        QStringView units;
        // Only a text field is checked further. expectReadsAgree also wants textOf to succeed on
        // each text field that is not calculated, so between the two checks such a field can never
        // pass with Other.
        if (text) {
            EXPECT_EQ(ref.textOf(i, &latin1, &units), QVTRecordRef::NoText);
        }
        break;
    }
    }
}

// Every typed read of every field of the record against the general read.
void expectReadsAgree(const QVTRecord &r, const QVTRecordRef &ref)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next value. The
    // loops below rely on both handles being null or both being valid.
    ASSERT_EQ(bool(ref), bool(r));
    // One slot more than there are fields, so the count returned by cells shows that it stops at
    // the last field and not at the capacity it was given.
    std::vector<QVTRecordRef::Cell> cells(size_t(r.fieldCount()) + 1);
    ASSERT_EQ(ref.cells(cells.data(), int(cells.size())), r.fieldCount());
    for (int i = 0; i < r.fieldCount(); ++i) {
        SCOPED_TRACE(r.field(i).name().toStdString());
        expectCellAgrees(ref, i, cells[size_t(i)], r.field(i).dataType(), r.field(i).fieldKind() == qfkCalculated);
    }
    EXPECT_EQ(ref.id64(), r.id64());
    // The record's key is the value of the field at position 0, so id64 and the general read of
    // that field must give the same number.
    EXPECT_EQ(r.id64(), r.field(0).value().asUInt64());
    for (int i = 0; i < r.fieldCount(); ++i) {
        const QVTField field = r.field(i);
        const QString name = field.name();
        SCOPED_TRACE(name.toStdString());
        const EVLData general = field.value();
        // by position, by name and through the ref
        expectAll("asString", {r.asString(i), r.asString(name), ref.asString(i)}, general.asString());
        // Checked apart from the text, because Qt's == treats a null QString and an empty one as
        // equal and expectAll would not notice the difference.
        EXPECT_EQ(r.asString(i).isNull(), general.asString().isNull());
        expectAll("asInteger", {r.asInteger(i), r.asInteger(name), ref.asInteger(i)}, general.asInteger());
        expectAll("asInt64", {r.asInt64(i), r.asInt64(name), ref.asInt64(i)}, general.asInt64());
        expectAll("asUInt64", {r.asUInt64(i), r.asUInt64(name), ref.asUInt64(i)}, general.asUInt64());
        expectAll("asBoolean", {r.asBoolean(i), r.asBoolean(name), ref.asBoolean(i)}, general.asBoolean());
        // Doubles go through sameDouble instead of expectAll: a NaN would fail against itself with
        // ==, and a lost sign of -0.0 would pass.
        for (double v : {r.asFloat(i), r.asFloat(name), ref.asFloat(i)})
            EXPECT_PRED2(sameDouble, v, general.asFloat());
        // the cell's own characters give the same text
        QLatin1String latin1;
        QStringView units;
        const QVTRecordRef::TextForm form = ref.textOf(i, &latin1, &units);
        // The condition looks at the field and not at its value, so a null cell of a text field
        // must still give a text form, one that reads as empty. Calculated texts have no stored
        // characters to show.
        const bool plainText = qvt::isTextType(field.dataType()) && field.fieldKind() != qfkCalculated;
        EXPECT_EQ(form != QVTRecordRef::NoText, plainText);
        if (form == QVTRecordRef::Latin1Text) {
            EXPECT_EQ(QString(latin1), general.asString());
        } else if (form == QVTRecordRef::WideText) {
            EXPECT_EQ(units.toString(), general.asString());
        }
        EXPECT_EQ(r.asVariant(i), general.asVariant());
        EXPECT_EQ(r.asVariant(name), general.asVariant());
        EXPECT_EQ(r.dataIsNull(i), general.isNull());
        EXPECT_EQ(ref.dataIsNull(i), general.isNull());
    }
    // out of range and unknown names read as nothing
    EXPECT_EQ(ref.asUInt64(r.fieldCount()), 0u);
    // The positions just past either end, -1 and fieldCount, are tried. A read there gives zero, a
    // null text or a null cell and does not throw.
    EXPECT_TRUE(ref.asString(-1).isNull());
    EXPECT_TRUE(ref.dataIsNull(r.fieldCount()));
    EXPECT_EQ(r.asInt64(QStringLiteral("none")), 0);
}

} // namespace

// Writes each value into the writable fields of a record, once outside the table and once inside
// it, and compares the ways of reading it. The records left in the table then serve the second
// half, which checks cellsOf against the cells of each single record.
TEST(QVTRecordAccess, TypedReadsOfEveryCellFormAgreeWithTheGeneralRead)
{
    // Values on both sides of a limit: 2^53 + 1 is the first whole number a double cannot hold,
    // 2^63 is one past the signed maximum, -9.3e18 lies below the signed minimum of about
    // -9.22e18, U+00FF is the last Latin-1 character and U+0100 the first beyond it, and two texts
    // have eight and nine characters. An invalid QVariant stands for null.
    const QVariant values[] = {
        QVariant(),
        QVariant(qint64(0)),
        QVariant(qint64(-1)),
        QVariant(std::numeric_limits<qint64>::min()),
        QVariant(std::numeric_limits<qint64>::max()),
        QVariant(std::numeric_limits<quint64>::max()),
        QVariant(quint64(1) << 63),
        QVariant(qint64((1LL << 53) + 1)),
        QVariant(int(7)),
        QVariant(true),
        QVariant(false),
        QVariant(0.5),
        QVariant(-2.5),
        QVariant(-0.0),
        QVariant(1e300),
        QVariant(-9.3e18),
        QVariant(45352.75),
        QVariant(std::nan("")),
        QVariant(QString()),
        QVariant(QLatin1String("")),
        QVariant(QStringLiteral("12")),
        QVariant(QStringLiteral(" -3 ")),
        QVariant(QStringLiteral("18446744073709551615")),
        QVariant(QStringLiteral("2.5e3")),
        QVariant(QStringLiteral("TRUE")),
        QVariant(QStringLiteral("2024-03-01")),
        QVariant(QStringLiteral("abcdefgh")),
        QVariant(QStringLiteral("abcdefghi")),
        QVariant(QStringLiteral("caf\u00e9 \u00ff")),
        QVariant(QStringLiteral("a\u0100")),
        QVariant(QStringLiteral("\u5de5\u7a0b")),
        QVariant(QString(QChar(0)) + QStringLiteral("x")),
        QVariant(QStringLiteral("0123456789abcdef0123456789abcdef\u00e9")),
        QVariant(QByteArray("\x00\x01\xff", 3)),
        QVariant(QByteArray("42")),
    };
    Model m;
    const int fields = m.t.tableSchema().fieldSchemas().count();
    for (bool inTable : {false, true}) {
        for (const QVariant &v : values) {
            SCOPED_TRACE((inTable ? "in the table, " : "out of a table, ") + v.toString().toStdString() + " of type " +
                         (v.isValid() ? v.typeName() : "nothing"));
            // The record is appended while still as made and written afterwards, so in the second
            // pass the writes go to a record that is already in the table.
            QVTRecord r = m.t.newRecord();
            if (inTable)
                m.t.append(r);
            // Starts after the key, which keeps its drawn value, and passes over the calculated
            // field, whose value comes from f2.
            for (int i = 1; i < fields; ++i) {
                if (r.field(i).fieldKind() != qfkCalculated)
                    r.setAsVariant(i, v);
            }
            // The record just appended is the last one, so its position is the count less one.
            // Outside a table there is no position to ask by, and the ref is made from the
            // record's own data instead.
            const QVTRecordRef ref = inTable ? m.t.recordRef(m.t.recordCount() - 1) : QVTRecordRef();
            expectReadsAgree(r, inTable ? ref : QVTRecordRef(r.data().get()));
            if (inTable) {
                EXPECT_EQ(ref.record(), r);
            }
        }
    }
    // Positions outside the table and a null table give a null ref. Such a ref gives back a null
    // record and fills no cells.
    EXPECT_TRUE(m.t.recordRef(m.t.recordCount()).isNull());
    EXPECT_TRUE(m.t.recordRef(-1).isNull());
    EXPECT_TRUE(QVTTable().recordRef(0).isNull());
    EXPECT_TRUE(QVTRecordRef().record().isNull());
    QVTRecordRef::Cell none;
    EXPECT_EQ(QVTRecordRef().cells(&none, 1), 0);

    // The table's views of some cells of many records, fields in any order
    // and twice, agree with each record's own; a field out of range is
    // Other, and the records end with the table.
    const int count = m.t.recordCount();
    // Starts with the awkward picks: the last field before the first, one field twice, and a
    // position past either end. With fifteen fields the loop below adds 14 more, so n is 20.
    std::vector<int> picked = {fields - 1, 0, -1, 3, 3, fields};
    for (int i = 1; i < fields; ++i)
        picked.push_back(i);
    const int n = int(picked.size());
    std::vector<QVTRecordRef::Cell> views(size_t(count * n));
    std::vector<QVTRecordRef::Cell> own(static_cast<size_t>(fields));
    // Asks for count records from position 2 on, which is two more than remain, and expects only
    // those that exist: with the 35 values above, 33 records. Their cells lie record by record, n
    // to a record, so pick 3 of record 4 is at (4 - 2) * 20 + 3 = 43.
    EXPECT_EQ(m.t.cellsOf(2, count, picked.data(), n, views.data()), count - 2);
    for (int k = 2; k < count; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(m.t.recordRef(k).cells(own.data(), fields), fields);
        for (int i = 0; i < n; ++i) {
            const QVTRecordRef::Cell &v = views[size_t((k - 2) * n + i)];
            // A bad position does not shift the picks after it: its slot is still filled, with
            // Other, and own must not be indexed by it.
            if (picked[size_t(i)] < 0 || picked[size_t(i)] >= fields) {
                EXPECT_EQ(v.kind, QVTRecordRef::Cell::Other);
                continue;
            }
            const QVTRecordRef::Cell &o = own[size_t(picked[size_t(i)])];
            EXPECT_EQ(v.kind, o.kind) << "field " << picked[size_t(i)];
            if (v.kind == QVTRecordRef::Cell::Latin1 || v.kind == QVTRecordRef::Cell::Wide) {
                EXPECT_EQ(v.size, o.size);
                // For two char pointers EXPECT_EQ compares addresses, not characters. Both views
                // must therefore point at the same stored characters; a copy with equal contents
                // would fail.
                EXPECT_EQ(v.latin1, o.latin1);
            } else if (v.kind != QVTRecordRef::Cell::Null && v.kind != QVTRecordRef::Cell::Other) {
                EXPECT_EQ(v.unsignedValue, o.unsignedValue);
            }
        }
    }
    EXPECT_EQ(m.t.cellsOf(count, 4, picked.data(), n, views.data()), 0);
    EXPECT_EQ(QVTTable().cellsOf(0, 4, picked.data(), n, views.data()), 0);
}

// Each typed setter and setAsVariant write the same value into two records of the same table,
// field by field, and the stored results must agree in type, value and null state. This includes
// values that do not suit the field, such as a text in a number field.
TEST(QVTRecordAccess, TypedWritesStoreWhatTheGeneralWriteStores)
{
    // The typed writes of each kind into every field, against setAsVariant
    // of the same value, in and out of a table.
    struct Write {
        const char *what;
        std::function<void(QVTRecord &, int)> typed;
        QVariant general;
    };
    const QString latin = QStringLiteral("caf\u00e9 au lait");
    const Write writes[] = {
        {"int -5", [](QVTRecord &r, int i) { r.setAsInteger(i, -5); }, QVariant(qint64(-5))},
        {"int max", [](QVTRecord &r, int i) { r.setAsInteger(i, std::numeric_limits<int>::max()); }, QVariant(qint64(std::numeric_limits<int>::max()))},
        {"int64 min", [](QVTRecord &r, int i) { r.setAsInt64(i, std::numeric_limits<qint64>::min()); }, QVariant(std::numeric_limits<qint64>::min())},
        {"uint64 max", [](QVTRecord &r, int i) { r.setAsUInt64(i, std::numeric_limits<quint64>::max()); }, QVariant(std::numeric_limits<quint64>::max())},
        {"float 2.75", [](QVTRecord &r, int i) { r.setAsFloat(i, 2.75); }, QVariant(2.75)},
        {"float inf", [](QVTRecord &r, int i) { r.setAsFloat(i, HUGE_VAL); }, QVariant(double(HUGE_VAL))},
        {"bool true", [](QVTRecord &r, int i) { r.setAsBoolean(i, true); }, QVariant(true)},
        {"text short", [](QVTRecord &r, int i) { r.setAsString(i, QStringLiteral("8")); }, QVariant(QStringLiteral("8"))},
        {"text Latin-1", [latin](QVTRecord &r, int i) { r.setAsString(i, latin); }, QVariant(latin)},
        {"text wide", [](QVTRecord &r, int i) { r.setAsString(i, QStringLiteral("x\u5de5")); }, QVariant(QStringLiteral("x\u5de5"))},
        {"text empty", [](QVTRecord &r, int i) { r.setAsString(i, QString()); }, QVariant(QString())},
    };
    Model m;
    const int fields = m.t.tableSchema().fieldSchemas().count();
    for (bool inTable : {false, true}) {
        for (const Write &w : writes) {
            SCOPED_TRACE(std::string(inTable ? "in the table, " : "out of a table, ") + w.what);
            // Two records, so that neither write can hide what the other one stored.
            QVTRecord typed = m.t.newRecord(), general = m.t.newRecord();
            if (inTable) {
                m.t.append(typed);
                m.t.append(general);
            }
            for (int i = 1; i < fields; ++i) {
                if (typed.field(i).fieldKind() == qfkCalculated)
                    continue;
                SCOPED_TRACE(typed.field(i).name().toStdString());
                w.typed(typed, i);
                general.setAsVariant(i, w.general);
                const QVariant a = typed.asVariant(i), b = general.asVariant(i);
                // The type is compared as well, since QVariant's == converts between numeric
                // types: a whole 1 equals 1.0, so a cell stored in the wrong form would slip
                // through.
                EXPECT_EQ(a.userType(), b.userType());
                // NaN is not equal to itself, so two doubles that are both NaN are let through by
                // hand.
                EXPECT_TRUE(a == b || (a.userType() == QMetaType::Double && std::isnan(a.toDouble()) && std::isnan(b.toDouble())));
                EXPECT_EQ(typed.dataIsNull(i), general.dataIsNull(i));
            }
        }
    }
}

// Edits the schema between one new record and the next. A default, a field or a key type changed
// after records were made must show in the very next record, so nothing worked out from the old
// schema may be used again.
TEST(QVTRecordAccess, NewRecordsFollowDefaultAndKeyEdits)
{
    Model m;
    QVTFieldSchema f2 = m.field(QStringLiteral("f2"));
    QVTRecord first = m.t.newRecord();
    EXPECT_TRUE(first.dataIsNull(QStringLiteral("f2")));
    f2.setDefaultExpr(QStringLiteral("40 + 2"));
    EXPECT_EQ(m.t.newRecord().asInteger(QStringLiteral("f2")), 42);
    // An expression of blanks only counts as no default, so the cell is null and not a text of
    // spaces.
    f2.setDefaultExpr(QStringLiteral("   "));
    EXPECT_TRUE(m.t.newRecord().dataIsNull(QStringLiteral("f2")));
    f2.setDefaultExpr(QStringLiteral("7"));
    // a field added later, with a default of its own
    m.model.setMode(qmDesign);
    // A default is an expression: the inner quotes make it the text x, where a bare x would be
    // read as a name.
    addField(m.t, qfkData, QStringLiteral("later"), qdtString).setDefaultExpr(QStringLiteral("'x'"));
    m.model.setMode(qmNormal);
    QVTRecord r = m.t.newRecord();
    EXPECT_EQ(r.asInteger(QStringLiteral("f2")), 7);
    EXPECT_EQ(r.asString(QStringLiteral("later")), QStringLiteral("x"));
    // keys count on from the table's largest, whatever the key's type
    m.t.append(r);
    // This record is dropped at once, but its key is used up. That is why the next one made,
    // signedKey, is expected at r's key plus 2 and not plus 1.
    EXPECT_EQ(m.t.newRecord().id64(), r.id64() + 1);
    m.field(QStringLiteral("id")).setDataType(qdtInt64);
    QVTRecord signedKey = m.t.newRecord();
    EXPECT_EQ(signedKey.asVariant(QStringLiteral("id")).userType(), QMetaType::LongLong);
    EXPECT_EQ(signedKey.id64(), r.id64() + 2);
    // Keys are looked up by their 64 bits: -3 in a signed key field is found as the unsigned
    // 18446744073709551613.
    signedKey.setAsInt64(QStringLiteral("id"), -3);
    EXPECT_EQ(signedKey.id64(), quint64(-3));
    m.t.append(signedKey);
    EXPECT_EQ(m.t.findByID64(quint64(-3)), signedKey);
    // With a text key field the record's key reads as its decimal digits, while id64 and the
    // lookup by number go on working for a record appended before the change.
    m.field(QStringLiteral("id")).setDataType(qdtString);
    EXPECT_EQ(r.asString(QStringLiteral("id")), QString::number(r.id64()));
    EXPECT_EQ(m.t.findByID64(r.id64()), r);
}

TEST(QVTRecordAccess, DefaultsAreRightInEveryRecordMadeInARow)
{
    Model m;
    const auto name = [](int type) { return QStringLiteral("f%1").arg(type); };
    // The expected value is a function of the key because some defaults read the record's id. The
    // constant ones ignore the argument.
    struct Case {
        int type;
        const char *expr;
        std::function<QVariant(quint64 key)> expected;
    };
    // The cases share one model and each draws four keys, three in the loop and one in the closing
    // check. The six cases before "id * 10" use keys 1 to 24, so its first record has key 25 and
    // the default 250.
    const Case cases[] = {
        {qdtBoolean, "false", [](quint64) { return QVariant(false); }},
        {qdtBoolean, "TRUE", [](quint64) { return QVariant(true); }},
        {qdtInteger, "-5", [](quint64) { return QVariant(qlonglong(-5)); }},
        {qdtFloat, "2.5", [](quint64) { return QVariant(2.5); }},
        {qdtString, "'默认 text'", [](quint64) { return QVariant(QStringLiteral("默认 text")); }},
        {qdtString, "null", [](quint64) { return QVariant(); }},
        // reads the record: worked out for each one
        {qdtInteger, "id * 10", [](quint64 key) { return QVariant(qlonglong(key * 10)); }},
        {qdtInteger, "-id", [](quint64 key) { return QVariant(-qlonglong(key)); }},
        // does not parse: the text itself
        {qdtString, "'open", [](quint64) { return QVariant(QStringLiteral("'open")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        QVTFieldSchema f = m.field(name(c.type));
        f.setDefaultExpr(QString::fromUtf8(c.expr));
        // The three records are kept alive together, so that a default value shared between them
        // would show when the first one is edited below.
        std::vector<QVTRecord> made;
        for (int i = 0; i < 3; ++i) {
            made.push_back(m.t.newRecord());
            const QVariant got = made.back().asVariant(name(c.type)), want = c.expected(made.back().id64());
            EXPECT_EQ(got.userType(), want.userType()) << "record " << i;
            EXPECT_EQ(got, want) << "record " << i;
        }
        // each record's cell is its own
        made[0].setAsVariant(name(c.type), c.type == qdtString ? QVariant(QStringLiteral("mine")) : QVariant(1));
        // Writing into the first record must leave the second with the default, worked out from
        // the second record's own key.
        EXPECT_EQ(made[1].asVariant(name(c.type)), c.expected(made[1].id64()));
        // Clears the default before the next case, which may use the same field, and checks that
        // the field is null again.
        f.setDefaultExpr(QString());
        EXPECT_TRUE(m.t.newRecord().dataIsNull(name(c.type)));
    }

    // several defaults at once, and the schema edited between records
    QVTFieldSchema number = m.field(name(qdtInteger)), flag = m.field(name(qdtBoolean));
    number.setDefaultExpr(QStringLiteral("7"));
    flag.setDefaultExpr(QStringLiteral("true"));
    for (int i = 0; i < 2; ++i) {
        const QVTRecord r = m.t.newRecord();
        EXPECT_EQ(r.asInteger(name(qdtInteger)), 7);
        EXPECT_TRUE(r.asBoolean(name(qdtBoolean)));
    }
    number.setDefaultExpr(QStringLiteral("8"));
    EXPECT_EQ(m.t.newRecord().asInteger(name(qdtInteger)), 8);
    // The expression stays 8 and only the field's type changes, so the next record must hold the
    // text "8": a default is converted to the type the field has now.
    number.setDataType(qdtString);
    EXPECT_EQ(m.t.newRecord().asVariant(name(qdtInteger)), QVariant(QStringLiteral("8")));
    m.model.setMode(qmDesign);
    // This default reads the key and must be worked out for each record, next to constant defaults
    // in other fields of the same record.
    addField(m.t, qfkData, QStringLiteral("later"), qdtInteger).setDefaultExpr(QStringLiteral("id + 1"));
    m.model.setMode(qmNormal);
    for (int i = 0; i < 2; ++i) {
        const QVTRecord r = m.t.newRecord();
        EXPECT_EQ(r.asVariant(name(qdtInteger)), QVariant(QStringLiteral("8")));
        EXPECT_TRUE(r.asBoolean(name(qdtBoolean)));
        EXPECT_EQ(r.asInt64(QStringLiteral("later")), qint64(r.id64() + 1));
    }
    flag.setDefaultExpr(QStringLiteral("false"));
    EXPECT_FALSE(m.t.newRecord().asBoolean(name(qdtBoolean)));
}

TEST(QVTRecordAccess, KeysDrawnAfterABulkAppendCountOnFromTheLargestAppended)
{
    // records of the table and of another one with a key field of the same
    // name, in one append; the largest key (~0 aside) sets the next one
    struct Case {
        std::vector<quint64> keys;
        bool fromOther;
        quint64 next;
    };
    // The next key is the largest one appended plus one: 5, 90 and 7 give 91. ~0 is left out
    // because adding one to it would wrap to 0, so 3, ~0 and 40 give 41.
    const Case cases[] = {
        {{5, 90, 7}, false, 91},
        {{200, 150}, true, 201},
        {{3, ~quint64(0), 40}, false, 41},
        {{2}, false, 3}, // one record, below the next drawn one (3)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.size() * 10 + c.fromOther);
        Model m;
        QVTTable other;
        if (c.fromOther) {
            m.model.setMode(qmDesign);
            other = m.model.databases(0).tables().New(qtkNormal);
            other.setName(QStringLiteral("other"));
            addField(other, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            // Here f2 is at position 1 and in the receiving table it comes later, behind other
            // fields. The check of f2 after the append therefore holds only if values are carried
            // over by field name and not by position.
            addField(other, qfkData, QStringLiteral("f2"), qdtInteger);
            m.model.databases(0).tables().add(other);
            m.model.setMode(qmNormal);
        }
        m.t.newRecord(); // keys are drawn from here on
        QVTRecordList list = QVTRecordList::create();
        for (size_t i = 0; i < c.keys.size(); ++i) {
            QVTRecord r = c.fromOther ? other.newRecord() : m.t.newRecord();
            // Replaces the key that newRecord has just drawn. The value in f2 is the record's
            // place in the list, which shows below that a key finds its own record and that the
            // append kept the order.
            r.setID64(c.keys[i]);
            r.setAsInteger(QStringLiteral("f2"), int(i));
            list.add(r);
        }
        m.t.append(list);
        ASSERT_EQ(m.t.recordCount(), int(c.keys.size()));
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const QVTRecord found = m.t.findByID64(c.keys[i]);
            // Stops the test on a miss, since the reads after it need a record. The key ~0 does
            // not set the next key, but it must be found like the others.
            ASSERT_TRUE(found) << c.keys[i];
            EXPECT_EQ(found.asInteger(QStringLiteral("f2")), int(i));
            EXPECT_EQ(found.recNo(), int(i));
        }
        EXPECT_EQ(m.t.newRecord().id64(), c.next);
    }
}

// Clears a table of 3000 records twice, refilling it with 2000 each time, while one handle keeps
// record 1234 of the first filling. That record has to stay readable outside the table, and the
// table has to count its keys from 1 again.
TEST(QVTRecordAccess, AClearedTableFillsAgainAndKeptRecordsStayReadable)
{
    Model m;
    QVTRecordList rows = QVTRecordList::create();
    for (int i = 0; i < 3000; ++i) {
        QVTRecord r = m.t.newRecord();
        r.setAsInteger(QStringLiteral("f2"), i);
        r.setAsString(QStringLiteral("f0"), QStringLiteral("row %1 \u5de5").arg(i));
        rows.add(r);
    }
    m.t.append(rows);
    const QVTRecord kept = m.t.records(1234);
    const quint64 keptKey = kept.id64();
    // Lets go of the list, so that of the first filling only the record in kept is still held from
    // outside once the table is cleared.
    rows = QVTRecordList::create();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m.t.clear();
        EXPECT_EQ(m.t.recordCount(), 0);
        // The kept record still exists and still has its key, but the lookup must no longer lead
        // to it.
        EXPECT_FALSE(m.t.findByID64(keptKey));
        // a record a handle keeps leaves the table whole
        EXPECT_FALSE(kept.isInTable());
        EXPECT_EQ(kept.recNo(), -1);
        EXPECT_EQ(kept.asInteger(QStringLiteral("f2")), 1234);
        EXPECT_EQ(kept.asString(QStringLiteral("f0")), QStringLiteral("row 1234 \u5de5"));
        // keys count from the start again; every key is found
        QVTRecordList again = QVTRecordList::create();
        for (int i = 0; i < 2000; ++i) {
            QVTRecord r = m.t.newRecord();
            r.setAsInteger(QStringLiteral("f2"), -i);
            again.add(r);
        }
        m.t.append(again);
        // Because keys start at 1 again, the refill also gives out the kept record's key, 1235, a
        // second time. The last check of this test depends on that.
        EXPECT_EQ(m.t.records(0).id64(), 1u);
        for (int i = 0; i < 2000; i += 7) {
            const QVTRecord r = m.t.findByID64(quint64(i + 1));
            ASSERT_TRUE(r);
            EXPECT_EQ(r.recNo(), i);
            // The refill stores -i where the first filling stored i, so a record left over from
            // before the clear could not pass for a new one.
            EXPECT_EQ(r.asInteger(QStringLiteral("f2")), -i);
        }
    }
    // the kept record may join the table again; its key's first record
    // in table order is still the refill's
    m.t.append(kept);
    EXPECT_EQ(kept.recNo(), 2000);
    EXPECT_EQ(m.t.records(2000), kept);
    // Two records now have key 1235: the refill's at position 1234 and the kept one at 2000. The
    // lookup must give the earlier, 1235 - 1 = 1234.
    EXPECT_EQ(m.t.findByID64(keptKey).recNo(), int(keptKey) - 1);
}

TEST(QVTRecordAccess, NewRecordsWithTextsStoreWhatSetAsStringStores)
{
    // Each text written by newRecord into every field, given as Latin-1
    // bytes or as a QString, against setAsString of the same characters on
    // a plain new record: out of the table, in it, after the cell is
    // written again, and copied.
    const QByteArray texts[] = {QByteArray(),
                                QByteArray("8"),
                                QByteArray("eight ch"),
                                QByteArray("nine char"),
                                QByteArray("{\n\t\"name\" : \"\\u5de5\",\n\t\"order_no\" : 4\n}"),
                                QByteArray("caf\xe9 au lait"),
                                QByteArray("nul\0inside", 10),
                                QByteArray("42"),
                                QByteArray("2024-03-01")};
    struct Given {
        QString text;
        bool asBytes; // else as the QString
    };
    std::vector<Given> given;
    for (const QByteArray &text : texts)
        for (bool asBytes : {true, false})
            given.push_back({QString::fromLatin1(text.constData(), text.size()), asBytes});
    // only as QStrings: a null one, and texts beyond Latin-1
    for (const QString &text : {QString(), QStringLiteral("柱-3<二-B>"), QStringLiteral("a long plain text, then 键")})
        given.push_back({text, false});
    Model m;
    // One text field gets a default of its own, which a text given to newRecord for that field
    // must win over.
    m.field(QStringLiteral("f0")).setDefaultExpr(QStringLiteral("'a default longer than eight'"));
    const int fields = m.t.tableSchema().fieldSchemas().count();
    const QString another = QStringLiteral("another text");
    for (const Given &g : given) {
        // Needed as a local because the cell is given as a pointer and a size, and the bytes must
        // outlive the call. For texts beyond Latin-1 the conversion loses characters, but those
        // are listed only with asBytes false and never use it.
        const QByteArray text = g.text.toLatin1();
        for (int i = 1; i < fields; ++i) {
            if (m.t.tableSchema().fieldSchemas().items(i).fieldKind() == qfkCalculated)
                continue;
            SCOPED_TRACE(m.t.tableSchema().fieldSchemas().items(i).fieldName().toStdString() + " <- " + g.text.toStdString()
                         + (g.asBytes ? " (bytes)" : " (QString)"));
            // The second cell goes to field 1 as well. When i is 1 the same field is given twice
            // and the later text must win, just as the two setAsString calls below leave the
            // second text.
            QVTRecord made = g.asBytes ? m.t.newRecord({{i, text.constData(), text.size()}, {1, "another text", 12}})
                                       : m.t.newRecord({{i, g.text}, {1, another}});
            // Made straight after the other record, so its key is one higher, which is checked
            // below: giving texts to newRecord draws one key, like a plain call.
            QVTRecord written = m.t.newRecord();
            written.setAsString(i, g.text);
            written.setAsString(1, another);
            EXPECT_EQ(made.id64() + 1, written.id64());
            // Compares the two records as they are at the time of the call, so it can be repeated
            // after each change. The key is left out because the two differ in it by one.
            auto expectSame = [&](const char *when) {
                SCOPED_TRACE(when);
                for (int k = 1; k < fields; ++k) {
                    EXPECT_EQ(made.asVariant(k), written.asVariant(k)) << k;
                    EXPECT_EQ(made.dataIsNull(k), written.dataIsNull(k)) << k;
                }
            };
            expectSame("made");
            m.t.append(made);
            m.t.append(written);
            expectSame("in the table");
            // This is a second handle on the same table, not another table. The copied record
            // lands behind made at 0 and written at 1, which is why it is read at position 2.
            QVTTable copies = m.t;
            copies.appendFrom(m.t.createRecordList(QStringLiteral("id = %1").arg(made.id64())));
            EXPECT_EQ(copies.records(2).asVariant(i), written.asVariant(i));
            made.setAsString(i, QStringLiteral("written again, longer than eight"));
            written.setAsString(i, QStringLiteral("written again, longer than eight"));
            expectSame("written again");
            // Empties the table for the next field, so that the copy is again at position 2.
            m.t.clear();
        }
    }
}

TEST(QVTTableRecords, SortsKeepTiesInOrderAndPutANullWholeNumberWithZero)
{
    // Each case: the sort fields, the direction, per record its values of
    // those fields (an invalid QVariant: null), and the records' order after.
    const QVariant null;
    // The largest unsigned value. Compared as a signed number it would be -1 and sort before 5
    // rather than last.
    const quint64 top = ~quint64(0);
    struct Case {
        const char *name;
        QString fields;
        bool ascending;
        std::vector<std::vector<QVariant>> values;
        std::vector<int> order;
    };
    const QString i = QStringLiteral("f%1").arg(qdtInteger), u = QStringLiteral("f%1").arg(qdtUInt64),
                  b = QStringLiteral("f%1").arg(qdtBoolean), w = QStringLiteral("f%1").arg(qdtInt64),
                  d = QStringLiteral("f%1").arg(qdtFloat), tag = QStringLiteral("f%1").arg(qdtMemo);
    // In "integers up" the null at 1 comes before the zero at 3 because the two tie and keep their
    // first order. "Integers down" keeps ties in that order too, 0 before 4 and 1 before 3, so a
    // descending sort is not an ascending one reversed. In the two-key case records 3 and 1 tie on
    // null and 0, and the second key, descending, puts 8 before 7.
    const Case cases[] = {
        {"integers up", i, true, {{3}, {null}, {-2}, {0}, {3}, {1}}, {2, 1, 3, 5, 0, 4}},
        {"integers down", i, false, {{3}, {null}, {-2}, {0}, {3}, {1}}, {0, 4, 5, 1, 3, 2}},
        {"unsigned past the signed range", u, true, {{top}, {5u}, {null}, {quint64(1) << 63}}, {2, 1, 3, 0}},
        {"booleans", b, true, {{true}, {null}, {false}, {true}}, {1, 2, 0, 3}},
        {"two keys, the second down", i + QStringLiteral(";-") + w, true,
         {{1, 5}, {0, 7}, {1, -9}, {null, 8}, {1, 5}}, {3, 1, 0, 4, 2}},
        {"already in order", i, true, {{null}, {0}, {1}, {1}}, {0, 1, 2, 3}},
        {"one run appended to another", i, true, {{1}, {4}, {4}, {9}, {0}, {4}, {10}}, {4, 0, 1, 2, 5, 3, 6}},
        {"many short runs", i, true, {{1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}, {1}, {0}},
         {1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {"texts in a few runs", QStringLiteral("f0"), true, {{"3"}, {"5"}, {"1"}, {"2"}, {"0"}, {"4"}}, {4, 2, 3, 0, 5, 1}},
        {"a whole number then a fraction", i + QStringLiteral(";") + d, true,
         {{2, 0.5}, {1, 2.5}, {2, -0.5}, {1, null}}, {3, 1, 2, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        // Strips the minus signs that mark a descending key and splits at the semicolons, giving
        // the field names in the same order as each record's values.
        const QStringList names = QString(c.fields).remove(QLatin1Char('-')).split(QLatin1Char(';'));
        for (size_t r = 0; r < c.values.size(); ++r) {
            QVTRecord rec = m.t.newRecord();
            // Stores the position before the sort in a field no case sorts by, so the order
            // afterwards can be read back from the records. Invalid values are not written below
            // and leave their cells null.
            rec.setAsString(tag, QString::number(r));
            for (int k = 0; k < names.size(); ++k)
                if (c.values[r][size_t(k)].isValid())
                    rec.setAsVariant(names[k], c.values[r][size_t(k)]);
            m.t.append(rec);
        }
        m.t.sort(c.fields, c.ascending);
        std::vector<int> order;
        for (int r = 0; r < m.t.recordCount(); ++r)
            order.push_back(m.t.records(r).asString(tag).toInt());
        EXPECT_EQ(order, c.order);
        // The sort moves records but keeps their keys, so a lookup by key has to give the new
        // position.
        for (int r = 0; r < m.t.recordCount(); ++r)
            EXPECT_EQ(m.t.findByID64(m.t.records(r).id64()).recNo(), r);
    }
}

TEST(QVTTableRecords, TheLayoutStampGrowsOncePerChangeOfTheRecords)
{
    qvttest::Fixture f(false);
    auto add = [&](quint64 id) { return f.addTask(id, 0, QStringLiteral("t%1").arg(id), int(id)); };
    QVTRecord a = add(10), b = add(11);
    f.addEdo(1, 10, 100);
    struct Step {
        const char *what;
        std::function<void()> run;
        quint64 grows; // of schedule's stamp
    };
    // The steps run one after the other on the same table, each on what the one before left: the
    // second sort moves nothing because the first has already ordered the records, and the last
    // clear finds an empty table. Reordering them changes the expected growth.
    const Step steps[] = {
        {"append", [&] { add(12); }, 1},
        {"append a list",
         [&] {
             // Three records appended as a list count as one change, not three.
             QVTRecordList list = QVTRecordList::create();
             for (int i = 0; i < 3; ++i)
                 list.add(f.schedule.newRecord());
             f.schedule.append(list);
         },
         1},
        {"insert", [&] { f.schedule.insert(0, f.schedule.newRecord()); }, 1},
        {"a value written", [&] { b.setAsString(QStringLiteral("name"), QStringLiteral("renamed")); }, 0},
        {"remove", [&] { f.schedule.remove(f.schedule.records(0)); }, 1},
        {"a sort that moves", [&] { f.schedule.sort(QStringLiteral("order_no"), false); }, 1},
        {"a sort that moves nothing", [&] { f.schedule.sort(QStringLiteral("order_no"), false); }, 0},
        {"an append while events are off",
         [&] {
             // Design mode is only for this append; the stamp has to grow although events are off.
             f.model.setMode(qmDesign);
             f.schedule.append(f.schedule.newRecord());
             f.model.setMode(qmNormal);
         },
         1},
        {"two records of the table removed together with a detail",
         [&] {
             // Both records are still in the table, since the remove step took the one inserted at
             // 0. The detail added at the start refers to task 10, which is a, so it goes with it
             // and moves the detail table's stamp too.
             QVTRecordList gone = QVTRecordList::create();
             gone.add(a);
             gone.add(b);
             f.model.batchRemoveRecord(gone);
         },
         1},
        {"a transaction rolled back",
         [&] {
             // The append and the removal count one each, and the rollback undoes both and counts
             // one for each again: 1 + 1 + 2 = 4. The stamp does not go back to its old value,
             // though the records do.
             f.model.beginTransaction();
             add(20);
             f.schedule.remove(f.schedule.records(0));
             f.model.rollback();
         },
         4},
        {"clear", [&] { f.schedule.clear(); }, 1},
        {"clear of an empty table", [&] { f.schedule.clear(); }, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        const quint64 before = f.schedule.layoutStamp();
        const quint64 edoBefore = f.edo.layoutStamp();
        s.run();
        // Whether the detail table should change is read from the step's name: only a step whose
        // text contains "detail" may move its stamp. A new step has to be worded with that in
        // mind.
        EXPECT_EQ(f.schedule.layoutStamp() - before, s.grows);
        // the detail's stamp moves only with its own records
        EXPECT_EQ(f.edo.layoutStamp() != edoBefore, std::string(s.what).find("detail") != std::string::npos);
    }
}

TEST(QVTRecordAccess, RecordsMadeFromOthersHoldWhatTheTypedCopyWrites)
{
    // Every value in every field of a source record, copied into a field
    // of the same type and into one of another type, against setAsVariant
    // of the source's value on a plain new record; the copies stay whole
    // when the sources are gone, and a rolled back append takes them out.
    const QVariant values[] = {
        QVariant(),
        QVariant(qint64(-7)),
        QVariant(std::numeric_limits<quint64>::max()),
        QVariant(true),
        QVariant(-2.5),
        QVariant(QString()),
        QVariant(QStringLiteral("eight ch")),
        QVariant(QStringLiteral("nine char")),
        QVariant(QStringLiteral("caf\u00e9 au lait, longer")),
        QVariant(QStringLiteral("\u5de5\u7a0b")),
        QVariant(QString(QChar(0)) + QStringLiteral("x")),
        QVariant(QStringLiteral("nul") + QString(QChar(0)) + QStringLiteral("inside, long")),
        QVariant(QByteArray("\x00\x01\xff", 3)),
    };
    // Two models with the same schema, so the source can be destroyed later while the target lives
    // on.
    Model source, target;
    const int fields = source.t.tableSchema().fieldSchemas().count();
    std::vector<int> positions;
    for (const QVariant &v : values) {
        QVTRecord r = source.t.newRecord();
        for (int i = 1; i < fields; ++i)
            if (r.field(i).fieldKind() != qfkCalculated)
                r.setAsVariant(i, v);
        source.t.append(r);
        positions.push_back(source.t.recordCount() - 1);
    }
    positions.push_back(0); // a record twice
    // each field into itself, the calculated one too, and into the next
    // field, mostly of another type
    std::vector<QVTTable::CellCopy> copies;
    // These pairs and the ones below overlap: field 3 first gets source field 3 and then source
    // field 2. The later copy wins, so apart from field 1 the final values come from the field
    // before. With fifteen fields there are 14 + 13 = 27 copies.
    for (int i = 1; i < fields; ++i)
        copies.push_back({i, i});
    for (int i = 1; i + 1 < fields; ++i)
        copies.push_back({i, i + 1});
    // The expected records repeat the copies in the same order with the ordinary setters. They are
    // made first and so draw the first keys of the target.
    std::vector<QVTRecord> expected;
    for (int at : positions) {
        const QVTRecord s = source.t.records(at);
        QVTRecord e = target.t.newRecord();
        for (const QVTTable::CellCopy &c : copies) {
            // A null cell is copied as null and not through setAsVariant, so that null is set
            // directly whatever the type of the target field.
            if (s.dataIsNull(c.source))
                e.setDataIsNull(c.target);
            else
                e.setAsVariant(c.target, s.asVariant(c.source));
        }
        expected.push_back(e);
    }
    const QVTRecordList made =
        target.t.newRecordsFrom(source.t, positions.data(), int(positions.size()), copies.data(), int(copies.size()));
    ASSERT_EQ(made.count(), int(positions.size()));
    source.t.clear();
    // After the clear the whole source model is replaced too, so a text in the new records that
    // still referred to the source's storage would no longer read right.
    source = Model();
    auto expectSame = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int k = 0; k < made.count(); ++k) {
            // The 13 values and the repeated first one make 14 positions. The expected records
            // took keys 1 to 14, so the made ones follow at 15 to 28, each 14 higher than its
            // counterpart.
            EXPECT_EQ(made.at(k).id64(), expected[size_t(k)].id64() + positions.size());
            for (int i = 1; i < fields; ++i) {
                EXPECT_EQ(made.at(k).asVariant(i), expected[size_t(k)].asVariant(i)) << "record " << k << ", field " << i;
                EXPECT_EQ(made.at(k).dataIsNull(i), expected[size_t(k)].dataIsNull(i)) << "record " << k << ", field " << i;
            }
        }
    };
    expectSame("made");
    target.model.beginTransaction();
    target.t.append(made);
    expectSame("in the table");
    EXPECT_EQ(target.t.findByID64(made.at(0).id64()), made.at(0));
    // The rollback takes the records out of the table, while the list still holds them. They can
    // therefore be appended again below with keys and contents unchanged.
    target.model.rollback();
    EXPECT_EQ(target.t.recordCount(), 0);
    EXPECT_TRUE(target.t.findByID64(made.at(0).id64()).isNull());
    target.t.append(made);
    expectSame("appended again");
    EXPECT_THROW(target.t.newRecordsFrom(QVTTable(), positions.data(), 1, copies.data(), 1), KRVException);
    // The count is the first position past the last record. Source positions are checked, and a
    // bad one throws, as a null source table does, where recordRef would quietly give a null ref.
    const int past = target.t.recordCount();
    EXPECT_THROW(target.t.newRecordsFrom(target.t, &past, 1, copies.data(), 1), KRVException);
}
