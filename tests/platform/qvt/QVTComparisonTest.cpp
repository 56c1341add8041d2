// Comparisons and truth tests read plain cells and literals in place. Each
// case is checked against the same comparison made on built values:
// getRecord(x) gives x's value and takes the general path.
#include "QVTTestFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace qvttest;

namespace {

// A table of 32 rows whose columns run through lists of edge values, most with a null in front.
// The lists differ in length, so the columns mostly drift against each other and give many
// combinations. The tests compare two ways of asking the same question over these rows.
struct ValuesModel {
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    QVTTable t;

    ValuesModel()
    {
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"));
        model.add(db);
        t = db.tables().New(0);
        t.setName(QStringLiteral("v"));
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        // The link points back into the same table, so ~parent.t reads another row of v and
        // ~parent.~parent.b goes two rows far.
        addField(t, qfkForeignKey, QStringLiteral("parent"), qdtUInt64, QStringLiteral("v"));
        addField(t, qfkData, QStringLiteral("t"), qdtString);
        addField(t, qfkData, QStringLiteral("i"), qdtInteger);
        addField(t, qfkData, QStringLiteral("u"), qdtUInt64);
        addField(t, qfkData, QStringLiteral("f"), qdtFloat);
        addField(t, qfkData, QStringLiteral("d"), qdtDateTime);
        addField(t, qfkData, QStringLiteral("b"), qdtBoolean);
        db.tables().add(t);
        model.setMode(qmNormal);

        // Texts: empty, case, Latin-1 beyond ASCII, Chinese, dates, numbers
        // with blanks; numbers: signs, the unsigned top, fractions.
        const QVariant texts[] = {QVariant(), "", "a", "A", "abc", "ab", "é", "中", "中文", "2024-05-01", "2024-05-01 12:00",
                                  " 12 ", "12", "true", "x12", QString(40, QLatin1Char('z'))};
        // As long as the list of floats, so i and f stay paired: 5 with 5.0, -1 with -0.5, the
        // largest integer with 1e300.
        const QVariant ints[] = {QVariant(), 0, -1, 1, 5, 12, qint64(9000000000000000000LL)};
        // The last value is too large for a signed 64-bit integer.
        const QVariant uints[] = {QVariant(), quint64(0), quint64(5), quint64(18000000000000000000ULL)};
        const QVariant floats[] = {QVariant(), 0.0, -0.5, 0.5, 5.0, 12.0, 1e300};
        const QDateTime day(QDate(2024, 5, 1), QTime(0, 0));
        // The last date is day 0 when dates are compared with numbers, the same as a null.
        const QVariant dates[] = {QVariant(), day, day.addSecs(12 * 3600), day.addDays(1), QDateTime(QDate(1899, 12, 30), QTime(0, 0))};
        const QVariant bools[] = {QVariant(), true, false};
        // Twice round the sixteen texts, so rows 17 to 32 repeat the texts beside other values.
        const int n = 2 * int(std::size(texts));
        for (int k = 0; k < n; ++k) {
            QVTRecord r = t.newRecord();
            // Keys start at 1, so row k has id k + 1; the fixed answers below count on it.
            r.setID64(quint64(k + 1));
            // Every third row has no parent. For k = 1 the formula gives 8; for k = 29 it gives
            // 203 % 34 + 1 = 34, a key no row has.
            if (k % 3 != 0)
                r.setAsUInt64(QStringLiteral("parent"), quint64((k * 7) % (n + 2) + 1)); // some lead nowhere
            auto set = [&](const char *name, const QVariant &v) {
                // An invalid variant stands for null: the field is left unset instead of being
                // written.
                if (v.isValid())
                    r.setAsVariant(QLatin1String(name), v);
            };
            set("t", texts[size_t(k) % std::size(texts)]);
            set("i", ints[size_t(k) % std::size(ints)]);
            set("u", uints[size_t(k) % std::size(uints)]);
            set("f", floats[size_t(k) % std::size(floats)]);
            set("d", dates[size_t(k) % std::size(dates)]);
            set("b", bools[size_t(k) % std::size(bools)]);
            t.append(r);
        }
    }

    // Gives the ids of the matching rows in list order as one text, such as "1,5", and an empty
    // text when none match.
    QString ids(const QString &filter) const
    {
        QStringList out;
        for (const QVTRecord &r : t.createRecordList(filter))
            out << QString::number(r.id64());
        return out.join(QLatin1Char(','));
    }
};

// Fields of each type, links one and two rows far, and calls that yield a boolean.
const char *const kOperands[] = {"t", "i", "u", "f", "d", "b", "~parent.t", "~parent.i", "~parent.d", "~parent.~parent.b",
                                 "isNull(t)", "IsNull(~parent.f)"};
const char *const kLiterals[] = {"''", "'a'", "'A'", "'ab'", "'é'", "'中'", "'中文'", "'2024-05-01'", "'2024-05-01 12:00'",
                                 "'12'", "' 12 '", "'x12'", "'true'", "0", "-1", "5", "12", "18000000000000000000", "0.5",
                                 "-0.5", "5.0", "true", "false", "null"};
const char *const kOps[] = {"=", "<>", "<", "<=", ">", ">="};

TEST(QVTComparisons, ReadInPlaceTheyAgreeWithBuiltValues)
{
    ValuesModel m;
    std::vector<QString> sides;
    for (const char *o : kOperands)
        sides.push_back(QString::fromUtf8(o));
    // Sides below this index read a row; those from it on are literals.
    const size_t fields = sides.size();
    for (const char *l : kLiterals)
        sides.push_back(QString::fromUtf8(l));
    int nonEmpty = 0;
    for (size_t x = 0; x < sides.size(); ++x) {
        // Both orders of a pair are tried, so a literal stands on the left as well as on the
        // right.
        for (size_t y = 0; y < sides.size(); ++y) {
            if (x >= fields && y >= fields)
                continue; // two literals
            for (const char *op : kOps) {
                const QString fast = QStringLiteral("%1 %2 %3").arg(sides[x], QLatin1String(op), sides[y]);
                // Literals are wrapped too, so neither side can be read in place here.
                const QString general = QStringLiteral("getRecord(%1) %2 getRecord(%3)").arg(sides[x], QLatin1String(op), sides[y]);
                const QString got = m.ids(fast);
                EXPECT_EQ(got, m.ids(general)) << qPrintable(fast);
                nonEmpty += got.isEmpty() ? 0 : 1;
            }
        }
    }
    // Two empty lists also agree, so at least one comparison must have matched something.
    EXPECT_GT(nonEmpty, 0);
}

TEST(QVTComparisons, TruthOfAFieldAgreesWithBuiltValues)
{
    ValuesModel m;
    for (const char *o : kOperands) {
        const QString field = QString::fromUtf8(o);
        // The field alone is the condition, then its negation, then the field as part of a longer
        // condition.
        EXPECT_EQ(m.ids(field), m.ids(QStringLiteral("getRecord(%1)").arg(field))) << o;
        EXPECT_EQ(m.ids(QStringLiteral("not %1").arg(field)), m.ids(QStringLiteral("not getRecord(%1)").arg(field))) << o;
        EXPECT_EQ(m.ids(QStringLiteral("(%1) and (i >= 0) or (t < 'b')").arg(field)),
                  m.ids(QStringLiteral("(getRecord(%1)) and (getRecord(i) >= 0) or (getRecord(t) < 'b')").arg(field)))
            << o;
    }
}

TEST(QVTComparisons, FixedAnswersOnEdgeValues)
{
    // Agreement would not show a mistake that both ways share, so these cases name the ids
    // outright. Id n holds entry n - 1 of each list, wrapping round: t > '中' gives 9, since
    // texts[8] is "中文", and u above 9000000000000000000 gives 4, since uints[3] is
    // 18000000000000000000. The bounds on id keep most answers within the first pass of the list
    // concerned.
    ValuesModel m;
    const struct {
        const char *filter;
        const char *ids;
    } cases[] = {
        // a null text is the empty text; texts compare by UTF-16 units, case kept
        {"(t = '') and (id < 17)", "1,2"},
        {"(t < 'a') and (id < 17)", "1,2,4,10,11,12,13"},
        {"(t > '中') and (id < 17)", "9"},
        {"(t >= 'é') and (t < '中') and (id < 17)", "7"},
        // integers and fractions; the unsigned top above every signed value
        {"(i = 5.0) and (id < 8)", "5"},
        {"(f < 1) and (f > -1) and (id < 8)", "1,2,3,4"},
        {"(u > 9000000000000000000) and (id < 5)", "4"},
        // dates against day texts, numbers and null (day 0)
        {"(d = '2024-05-01') and (id < 6)", "2"},
        {"(d > '2024-05-01') and (d < '2024-05-02 00:00') and (id < 6)", "3"},
        {"(d = 0) and (id < 6)", "1,5"},
        // booleans against texts go the general way
        {"(b = 'true') and (id < 4)", "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m.ids(QString::fromUtf8(c.filter)), QLatin1String(c.ids)) << c.filter;
}

// Rows of a statement's result, one text per row.
QStringList rowsOf(QVTTable result)
{
    // Cells are turned into text, so a null and an empty text look alike here; a query that must
    // tell them apart has to select isNull() as well.
    QStringList rows;
    for (int i = 0; i < result.recordCount(); ++i) {
        QStringList cells;
        for (int f = 0; f < result.tableSchema().fieldSchemas().count(); ++f)
            cells << result.records(i).asString(f);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST(QVTComparisons, GroupKeysReadInPlaceGroupAsBuiltValues)
{
    ValuesModel m;
    // The last three keys are constants and put all rows into one group by themselves.
    const char *const keys[] = {"t", "i", "u", "f", "d", "b", "~parent.t", "~parent.u", "isNull(~parent.d)", "'中'", "7", "true"};
    // aggregates over plain fields, links and every value form, against the
    // same over built values
    const QString fastItems = QStringLiteral("Count(*) as n, Sum(f) as s, Sum(i) as si, Sum(u) as su, Avg(d) as ad, "
                                             "Count(b) as cb, Sum(b) as sb, Sum(~parent.i) as pi, Max(t) as mt");
    const QString generalItems = QStringLiteral("Count(*) as n, Sum(getRecord(f)) as s, Sum(getRecord(i)) as si, "
                                                "Sum(getRecord(u)) as su, Avg(getRecord(d)) as ad, Count(getRecord(b)) as cb, "
                                                "Sum(getRecord(b)) as sb, "
                                                "Sum(getRecord(~parent.i)) as pi, Max(getRecord(t)) as mt");
    for (const char *k : keys) {
        // The second key splits the rows further, so even a constant key gives the more than one
        // group asked for below.
        for (const char *other : {"i", "b"}) {
            const QString key = QString::fromUtf8(k);
            const QString fast = QStringLiteral("select %1 as k, %2 from v group by %1, %3").arg(key, fastItems, QLatin1String(other));
            const QString general = QStringLiteral("select %1 as k, %2 from v group by getRecord(%1), getRecord(%3)")
                                        .arg(key, generalItems, QLatin1String(other));
            const QStringList got = rowsOf(m.model.executeSQL(fast, false));
            // The rows are compared as a list, so the groups must also come out in the same order.
            EXPECT_EQ(got, rowsOf(m.model.executeSQL(general, false))) << qPrintable(fast) << "\n" << qPrintable(general);
            EXPECT_GT(got.size(), 1) << qPrintable(fast);
        }
    }
    // integer sums beyond 64 bits come out as floats
    const struct {
        const char *sql;
        double sum;
    } sums[] = {
        {"select Sum(i) as s from v where i > 1000", 4 * 9e18},
        {"select Sum(u) as s from v where u > 0", 8 * (1.8e19 + 5)},
        {"select Sum(i) as s from v where (i > 1000) or (i = -1)", 4 * 9e18 - 5},
    };
    // i is 9e18 in the four rows k = 6, 13, 20 and 27, together 3.6e19, which is beyond even
    // unsigned 64 bits. u is 5 in eight rows and 1.8e19 in eight more. The last statement adds the
    // five rows where i is -1.
    for (const auto &c : sums) {
        QVTTable sum = m.model.executeSQL(QLatin1String(c.sql), false);
        // Stops the test if the row is missing, because record 0 is read next.
        ASSERT_EQ(sum.recordCount(), 1) << c.sql;
        EXPECT_DOUBLE_EQ(sum.records(0).asFloat(0), c.sum) << c.sql;
    }
    // a null text and the empty text are two groups
    const QStringList texts =
        rowsOf(m.model.executeSQL(QStringLiteral("select t, isNull(t) as z, Count(*) as n from v where id < 4 group by t"), false));
    // Ids 1 to 3 hold null, "" and "a". The first two print the same and differ only in the z
    // column.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("|true|1"), QStringLiteral("|false|1"), QStringLiteral("a|false|1")}));
}

// A grouped statement whose aggregates are sums and averages of row
// values adds each row into its group in one pass, reading plain cells in
// place; a sum over getRecord(x) groups the general way.
TEST(QVTComparisons, OnePassSumsAgreeWithTheGeneralGrouping)
{
    ValuesModel m;
    // Each key runs with each filter, 9 by 11 statements, both ways.
    const char *const keys[] = {"t", "i", "u", "f", "d", "b", "~parent.t", "isNull(~parent.d)", "'中'"};
    const char *const filters[] = {
        "",
        "where (not b or not (i = 5)) and (f <> 0.5)",
        "where b = true",
        "where (b = true) and (t >= 'a')",
        "where not b",
        "where d >= '2024-05-01' or u > 0",
        "where (u = 5) or (t = '中')",
        "where i = 5",
        "where (i <= 1) and ~parent.b",
        "where isNull(~parent.f) or f",
        "where t like '%a%'",
    };
    const QString sums = QStringLiteral("Sum(%1f) as s, Sum(%1i) as si, Sum(%1u) as su, Avg(%1d) as ad, Sum(%1b) as sb, "
                                        "Sum(%1t) as st, Avg(%1~parent.i) as pi");
    // Puts each field name into the wrapper, so "%1f" becomes "f" or "getRecord(f)". A plain arg()
    // on the list could only put text in front of the names and not close the bracket. "%1i" does
    // not touch "%1~parent.i", as there the link mark follows the placeholder.
    auto items = [&](const QString &wrap) {
        QString out = sums;
        return out.replace(QStringLiteral("%1f"), wrap.arg(QLatin1String("f")))
            .replace(QStringLiteral("%1i"), wrap.arg(QLatin1String("i")))
            .replace(QStringLiteral("%1u"), wrap.arg(QLatin1String("u")))
            .replace(QStringLiteral("%1d"), wrap.arg(QLatin1String("d")))
            .replace(QStringLiteral("%1b"), wrap.arg(QLatin1String("b")))
            .replace(QStringLiteral("%1t"), wrap.arg(QLatin1String("t")))
            .replace(QStringLiteral("%1~parent.i"), wrap.arg(QLatin1String("~parent.i")));
    };
    const QString fastItems = items(QStringLiteral("%1")), generalItems = items(QStringLiteral("getRecord(%1)"));
    for (const char *k : keys) {
        for (const char *filter : filters) {
            // b and i are further keys, so a constant first key or a narrow filter still leaves
            // several groups. Ordering by k alone leaves ties, whose order must agree as well.
            const QString rest = QStringLiteral("from v %1 group by %2, b, i order by k desc")
                                     .arg(QString::fromUtf8(filter), QString::fromUtf8(k));
            // f + i and t stand outside any aggregate, and t and f are not always keys, so both
            // ways must take them from the same row of a group.
            const QString select = QStringLiteral("select %1 as k, f + i as e, t, ").arg(QString::fromUtf8(k));
            const QString fast = select + fastItems + QLatin1Char(' ') + rest;
            const QString general = select + generalItems + QLatin1Char(' ') + rest;
            const QStringList got = rowsOf(m.model.executeSQL(fast, false));
            EXPECT_EQ(got, rowsOf(m.model.executeSQL(general, false))) << qPrintable(fast);
            // Makes sure no filter empties the result, which would let the comparison pass on
            // nothing.
            EXPECT_GT(got.size(), 1) << qPrintable(fast);
        }
    }
}

TEST(QVTComparisons, UpdatesFollowLinksAsTheRowsBeforeLeftThem)
{
    ValuesModel m;
    // The edge values are dropped; this test needs four rows in a chosen order.
    m.t.clear();
    const struct {
        // A parent of 0 means that the link is left null.
        quint64 id, parent;
        const char *t;
    } rows[] = {{2, 1, "b"}, {1, 0, "a"}, {3, 1, "c"}, {4, 0, "d"}};
    for (const auto &row : rows) {
        QVTRecord r = m.t.newRecord();
        r.setID64(row.id);
        if (row.parent)
            r.setAsUInt64(QStringLiteral("parent"), row.parent);
        r.setAsString(QStringLiteral("t"), QLatin1String(row.t));
        m.t.append(r);
    }
    // The second row moves the master of the third away from key 1.
    m.model.executeSQL(QStringLiteral("update v set id = id + 100, t = IIF(IsNull(parent), t, ~parent.t)"), false);
    QStringList got;
    for (int i = 0; i < m.t.recordCount(); ++i)
        got << QStringLiteral("%1:%2").arg(m.t.records(i).id64()).arg(m.t.records(i).asString(QStringLiteral("t")));
    // The update goes row by row. Row 2 runs first, still finds key 1 and takes "a". Row 1 has no
    // parent, keeps its text and becomes 101. Row 3 then looks for key 1, finds no such row and
    // gets an empty text. Row 4 keeps "d".
    EXPECT_EQ(got, (QStringList{QStringLiteral("102:a"), QStringLiteral("101:a"), QStringLiteral("103:"), QStringLiteral("104:d")}));
}

} // namespace
