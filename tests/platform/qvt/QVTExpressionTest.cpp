// The filter and expression texts callers use, evaluated on a small model.
#include "QVTFormatFloat_p.h"
#include "QVTTestFixture.h"

#include <gtest/gtest.h>

using namespace qvttest;

namespace {

// Evaluates filter and expression texts against a small in-memory model and compares the outcome,
// as text, with fixed expectations. The constructor defines three linked tables in design mode,
// switches to normal mode and fills in a few rows whose values and gaps the expectations rely on.
// Most texts sit in one table and run as a filter, on the table or on one record; others check
// error messages, very long texts, expressions compiled once for repeated use, and number formats.
// Changing a row here can change the expected result of many texts.
struct CatalogueModel {
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    // The schedule table, from which the tests start their filters and expressions.
    QVTTable t;

    CatalogueModel()
    {
        // Tables and fields are defined in design mode; the rows follow after the switch back to
        // normal.
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"));
        model.add(db);
        QVTTable plan = db.tables().New(0);
        plan.setName(QStringLiteral("simulate_display_plan"));
        addField(plan, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(plan, qfkData, QStringLiteral("name"), qdtString);
        addField(plan, qfkData, QStringLiteral("plan_type"), qdtInteger);
        db.tables().add(plan);

        t = db.tables().New(0);
        t.setName(QStringLiteral("schedule"));
        const struct {
            // Goes to addField as it is: 0 for id, 1 for the two fields that name a master table,
            // and 2 for the rest.
            int kind;
            const char *name;
            int type;
            // Empty for fields without a link. parent_id names its own table here, before that
            // table has been added to the database.
            const char *master;
        } fields[] = {
            {0, "id", qdtUInt64, ""}, {1, "parent_id", qdtUInt64, "schedule"}, {2, "name", qdtString, ""},
            {2, "type", qdtInteger, ""}, {2, "status", qdtInteger, ""}, {2, "order_no", qdtInteger, ""},
            {2, "schedule_type", qdtInteger, ""}, {2, "start_date_plan", qdtDateTime, ""}, {2, "end_date_plan", qdtDateTime, ""},
            {2, "start_date_real", qdtDateTime, ""}, {2, "end_date_real", qdtDateTime, ""}, {2, "is_critical_path", qdtBoolean, ""},
            {2, "enabled", qdtBoolean, ""}, {2, "cost", qdtFloat, ""}, {2, "quantity", qdtDecimal, ""},
            {2, "remnant_quantity", qdtDecimal, ""}, {2, "edo_id", qdtInt64, ""}, {2, "user_cloud_id", qdtString, ""},
            {2, "plan_customer_code", qdtString, ""}, {2, "craft_type", qdtString, ""}, {2, "IsHasPlanDate", qdtBoolean, ""},
            {2, "PDate", qdtDateTime, ""}, {2, "Visible", qdtBoolean, ""}, {2, "size", qdtInteger, ""},
            {1, "simulate_display_plan_id", qdtUInt64, "simulate_display_plan"}, {2, "code", qdtString, ""},
        };
        for (const auto &f : fields)
            addField(t, f.kind, QLatin1String(f.name), f.type, QLatin1String(f.master));
        db.tables().add(t);

        QVTTable edo = db.tables().New(0);
        edo.setName(QStringLiteral("schedule_edo"));
        addField(edo, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(edo, qfkForeignKey, QStringLiteral("schedule_id"), qdtUInt64, QStringLiteral("schedule"));
        // Has the same name as a field of the schedule table but other values, 5 and 6 against
        // 12345 and 777, so a query that resolved the name in the wrong table would give a
        // different result.
        addField(edo, qfkData, QStringLiteral("edo_id"), qdtInt64);
        db.tables().add(edo);
        model.setMode(qmNormal);

        // Sets only the fields named in the map. The others stay unset, and the null tests depend
        // on that.
        auto row = [](QVTTable table, const QVariantMap &values) {
            QVTRecord r = table.newRecord();
            for (auto it = values.begin(); it != values.end(); ++it)
                r.setAsVariant(it.key(), it.value());
            table.append(r);
        };
        row(plan, {{"id", 10}, {"name", "Plan A"}, {"plan_type", 1}});
        row(plan, {{"id", 11}, {"name", "Plan B"}, {"plan_type", 2}});
        // The cost is 1048576 and the size is twice that, so size/1048576.0 formats as 2.00. The
        // code contains a quote so that the doubled quote in a text can be tested. There is no
        // real end date, which makes it the null case for that field.
        row(t, {{"id", 1}, {"name", "Root"}, {"type", 1}, {"status", 0}, {"order_no", 1}, {"schedule_type", 0},
                {"start_date_plan", "2024-01-01"}, {"end_date_plan", "2024-01-31"}, {"start_date_real", "2024-01-03"},
                {"is_critical_path", true}, {"enabled", true}, {"cost", 1048576.0}, {"quantity", 5}, {"remnant_quantity", 5},
                {"edo_id", 12345}, {"user_cloud_id", "u1"}, {"plan_customer_code", "P1"}, {"craft_type", "TrackItem"},
                {"IsHasPlanDate", true}, {"PDate", "2024-01-15"}, {"Visible", true}, {"size", 2097152},
                {"simulate_display_plan_id", 10}, {"code", "A'1"}});
        // Child of row 1 and linked to the other plan. Its quantity of 3 exceeds the remnant of 1,
        // while in row 1 the two are equal.
        row(t, {{"id", 2}, {"parent_id", 1}, {"name", "Child"}, {"type", 2}, {"status", 1}, {"order_no", 3}, {"schedule_type", 1},
                {"start_date_plan", "2024-02-01"}, {"end_date_plan", "2024-02-10"}, {"start_date_real", "2024-02-01"},
                {"end_date_real", "2024-02-09"}, {"is_critical_path", false}, {"enabled", false}, {"cost", 2.5}, {"quantity", 3},
                {"remnant_quantity", 1}, {"edo_id", 777}, {"user_cloud_id", "u2"}, {"craft_type", "Procedure"},
                {"IsHasPlanDate", false}, {"Visible", false}, {"simulate_display_plan_id", 11}, {"code", "B"}});
        // Most fields are left null on purpose. It still matches "(remnant_quantity = 0)",
        // "(quantity = remnant_quantity)" and "(is_critical_path=false)", so the filters treat a
        // null there like zero or false.
        row(t, {{"id", 3}, {"parent_id", 2}, {"name", "Leaf"}, {"type", 1}, {"status", 2}, {"order_no", 2}, {"schedule_type", 0}});
        // Tasks 1 and 2 have a row here and task 3 has none, which gives the EXIST queries both
        // answers.
        row(edo, {{"id", 100}, {"schedule_id", 1}, {"edo_id", 5}});
        row(edo, {{"id", 101}, {"schedule_id", 2}, {"edo_id", 6}});
    }

    // Joins the ids of the matching rows with commas, in the order the list returns them. No match
    // gives an empty string, and an empty filter matches all rows.
    QString ids(const QString &filter) const
    {
        QStringList out;
        for (const QVTRecord &r : t.createRecordList(filter))
            out << QString::number(r.id64());
        return out.join(QLatin1Char(','));
    }
};

struct Case {
    const char *text;
    int record;         // 0: filter (expected = matching ids); -1: table expression
    // Results are compared as text whatever their type, so a boolean appears as true and a number
    // without needless decimals.
    const char *expected;
};

// Some results worked out: Sum(cost[]) adds 1048576 and 2.5 and gets nothing from the null in row
// 3. DaysBetween from 2024-01-01 to 2024-01-31 is 30 in either direction. In "(type=2) and
// (status=0) or (order_no=2)" the first part matches no row and the last matches row 3; if "or"
// bound tighter, the result would be empty. The pair 9007199254740993 and 9007199254740992 differs
// only when compared as whole numbers, since a double cannot hold both.
const Case kCatalogue[] = {
    // equality, lists, null tests
    {"(name = 'Root') and (order_no = 1)", 0, "1"},
    {"(name='Child')", 0, "2"},
    {"name = 'Leaf'", 0, "3"},
    {"order_no=3", 0, "2"},
    {"parent_id is not null", 0, "2,3"},
    {"schedule_type=0", 0, "1,3"},
    {"schedule_type= 1", 0, "2"},
    {"((type=1) and (status=0))", 0, "1"},
    {"true", 0, "1,2,3"},
    {"(false)", 0, ""},
    {"false", 0, ""},
    {"", 0, "1,2,3"},
    {"id in [1,3]", 0, "1,3"},
    {"id in []", 0, ""},
    {"(id IN [2])", 0, "2"},
    {"(Name like '%OO%')", 0, "1"},
    {"(type=1) AND (name like 'r%')", 0, "1"},
    {"edo_id like '%23%'", 0, "1"},
    {"name like 'C_ild'", 0, "2"},
    {"isNull(end_date_real)=false", 0, "2"},
    {"dataIsNull(start_date_plan)=false", 0, "1,2"},
    {"( DataIsNull(start_date_plan))", 0, "3"},
    {"(parent_id is null)", 0, "1"},
    {"(id = 1 ) and isNull(parent_id )", 0, "1"},
    {"(quantity = remnant_quantity)", 0, "1,3"},
    {"(quantity > remnant_quantity) AND (remnant_quantity > 0)", 0, "2"},
    {"(remnant_quantity = 0)", 0, "3"},
    {"(type = 1)and(status<>2)", 0, "1"},
    {"(type=1)and(status < 2)", 0, "1"},
    {"code = 'A''1'", 0, "1"},
    {"(code = 'A''1')or(code = 'B')", 0, "1,2"},
    {"name != 'Root'", 0, "2,3"},
    {"(status == 1)", 0, "2"},
    {"status='1'", 0, "2"},
    {"user_cloud_id != ''", 0, "1,2"},
    {"(user_cloud_id='u2') and (enabled = false)", 0, "2"},
    {"(enabled=True)and(type=1)", 0, "1"},
    {"(parent_id is null) and Visible", 0, "1"},
    {"craft_type = 'TrackItem'", 0, "1"},
    {" (id = 1) or (id = 3) ", 0, "1,3"},
    {"(is_critical_path=false)", 0, "2,3"},
    {"edo_id = 18446744073709551615", 0, ""},
    {"id = 0", 0, ""},
    // paths through links
    {"~parent_id.name = 'Root'", 0, "2"},
    {"(~simulate_display_plan_id.plan_type = 1) and ( (type = 1))", 0, "1"},
    {"((parent_id = 1) or (~parent_id.parent_id = 1)) and (craft_type = 'Procedure')", 0, "2"},
    {"((parent_id = 1) or (~parent_id.parent_id = 1))", 0, "2,3"},
    // dates against ISO text in double quotes, tabs and glued clauses
    {"(PDate<=\"2024-01-31\") and IsHasPlanDate", 0, "1"},
    {"(start_date_plan >= \"2024-01-01\") and (start_date_plan < \"2024-02-01\")", 0, "1"},
    {"(start_date_plan >= \"2024-01-15 00:00:00\")", 0, "2"},
    {"((start_date_plan >= \"2024-01-01\")\t\t\t\tand\t(end_date_plan < \"2024-03-01\"))", 0, "1,2"},
    {"(true)  and ((start_date_plan >= \"2024-01-01\") and (end_date_plan<= \"2024-02-28\") \t\t\t\t\t\t\t\t\tor "
     "((start_date_plan<= \"2024-01-01\") and (end_date_plan>= \"2024-01-01\")))and (false or (status=0) or (status=1))"
     "and (is_critical_path=true)", 0, "1"},
    {"((start_date_plan < \"2024-02-05\") and (end_date_plan >= \"2024-01-20\"))", 0, "1,2"},
    {"(DaysBetween( start_date_plan, start_date_real ) > 0)", 0, "1"},
    // precedence: and binds tighter than or; not applies to one term
    {"(type=2) and (status=0) or (order_no=2)", 0, "3"},
    {"not (type=1) or not (status=0)", 0, "2,3"},
    {"(cost > 5) and (name like '%o%')", 0, "1"},
    // column queries
    {"not schedule.id[parent_id=?id].exist", 0, "3"},
    {"IIF(schedule_edo.edo_id[schedule_id = ?id].EXIST,1,0) = 1", 0, "1,2"},
    {"GetRecordLevel(getRecord(schedule.parent_id))<=0", 0, "1,2"},
    {"Max(order_no[])", -1, "3"},
    {"Min(order_no[])", -1, "1"},
    {"Count(order_no[])", -1, "3"},
    {"Sum(cost[])", -1, "1048578.5"},
    // function names in any case
    {"sUM(cost[])", -1, "1048578.5"},
    {"iif(status='1','b','c')", 2, "b"},
    {"formatdatetime('yyyy', start_date_plan)", 1, "2024"},
    {"Max(schedule_edo.edo_id[])", -1, "6"},
    // expressions on records
    {"~parent_id.name", 2, "Root"},
    {"~parent_id.~parent_id.name", 3, "Root"},
    {"~parent_id.name", 1, ""},
    {"~simulate_display_plan_id.plan_type", 1, "1"},
    {"Trunc(start_date_plan)", 1, "45292"},
    {"IIF(schedule_edo.edo_id[schedule_id = ?id].EXIST,1,0)", 1, "1"},
    {"IIF(schedule_edo.edo_id[schedule_id = ?id].EXIST,1,0)", 3, "0"},
    {"not schedule.id[parent_id=?id].exist", 3, "true"},
    {"IIF( (plan_customer_code is not NULL) and (start_date_plan is not NULL) and (start_date_real is not NULL) and "
     "(DaysBetween( start_date_plan, start_date_real ) > 0), '1', '' )", 1, "1"},
    {"IIF( (plan_customer_code is not NULL) and (start_date_plan is not NULL), '1', '' )", 2, ""},
    {"IIF((start_date_plan is NULL), NULL, FormatDatetime('yyyy-MM-dd', start_date_plan))", 1, "2024-01-01"},
    {"= IIF( (start_date_plan is NULL) , NULL, FormatDatetime('yyyy-MM-dd', start_date_plan) )", 3, ""},
    {"FormatDatetime('yyyy-MM-dd HH:mm:ss', '2024-03-05 14:30:07')", 1, "2024-03-05 14:30:07"},
    {"FormatDatetime('dd/MM/yyyy HH:mm', start_date_plan)", 1, "01/01/2024 00:00"},
    {"FormatDatetime('yyyy', 'no date')", 1, ""},
    {"IIF(status='UNSTARTED','a',IIF(status='1','b',''))", 2, "b"},
    {"FormatFloat('0.00', size/1048576.0) + 'MB'", 1, "2.00MB"},
    {"name+' '+code", 1, "Root A'1"},
    {"FloatToStr(cost) + name", 2, "2.5Child"},
    {"FRound(quantity, 4)", 2, "3"},
    {"CastFloat(cost/10000.00,4)", 1, "104.8576"},
    {"CastFloat(quantity * cost, 2)", 2, "7.5"},
    {"String(order_no)", 1, "1"},
    {"AsString(order_no)+'-'+IntToStr(type)", 1, "1-1"},
    {"''", 1, ""},
    {"'a:\\n' + IIF(DataIsNull(end_date_real), '', FormatDatetime('yyyy-MM-dd', end_date_real)+'\\n')", 1, "a:\n"},
    {"'a:\\n' + IIF(DataIsNull(end_date_real), '', FormatDatetime('yyyy-MM-dd', end_date_real)+'\\n')", 2, "a:\n2024-02-09\n"},
    {"DaysBetween(start_date_plan, end_date_plan)", 1, "30"},
    {"DaysBetween(end_date_plan, start_date_plan)", 1, "30"},
    {"GetRecordLevel(getRecord(schedule.parent_id))", 2, "0"},
    {"1 + 2 * 3", 1, "7"},
    {"-order_no", 1, "-1"},
    {"7 / 2", 1, "3.5"},
    {"18446744073709551615 = 18446744073709551615", 1, "true"},
    {"9007199254740993 = 9007199254740992", 1, "false"},
    {"@RowNo", 2, "2"},
    {"@IsLeaf = false", 0, "1,2"},
    {"\"say \"\"hi\"\"\"", 1, "say \"hi\""},
};

} // namespace

// Runs the whole table and goes on after a failure, so one run shows all the texts that break.
TEST(QVTExpressions, CatalogueTextsEvaluate)
{
    // One model serves all the cases, because evaluating a text is not meant to change it.
    CatalogueModel m;
    for (const Case &c : kCatalogue) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        if (text.startsWith(QLatin1Char('=')))
            text = text.mid(1); // display expressions carry a leading "="
        // An exception is reported as the failure of this one text instead of ending the loop.
        try {
            QString got;
            // Zero runs the text as a filter over the rows, a negative number evaluates it on the
            // table, and a positive one on the record with that id.
            if (c.record == 0)
                got = m.ids(text);
            else if (c.record < 0)
                got = m.t.evalExpr(text).asString();
            else
                got = m.t.findByID64(quint64(c.record)).evalExpr(text).asString();
            EXPECT_EQ(got, QString::fromUtf8(c.expected));
        } catch (const KRVException &e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

// A failed text must raise an exception that quotes the text and says what is wrong, so that a
// caller can find the faulty expression among many.
TEST(QVTExpressions, ErrorsNameTheTextAndPosition)
{
    CatalogueModel m;
    const struct {
        const char *text;
        // A part of the message, not the whole. Positions count from 1, and a text that breaks off
        // is reported one past its end: "Max(order_no[]" has 14 characters, hence position 15.
        const char *mentions;
    } cases[] = {
        {"Max(order_no[]", "position 15"},
        {"(a = 1)", "Unknown field 'a'"},
        {"(name = 1", "')' expected"},
        {"name = 'x' and", "position 15"},
        {"NoSuch(1)", "Unknown function 'NoSuch'"},
        {"nosuch_table.id[id = 1].exist", "Unknown table 'nosuch_table'"},
        {"schedule.nosuch[]", "Unknown field 'nosuch'"},
        {"IIF(1, 2)", "IIF takes 3"},
        {"name is 5", "null expected"},
        {"'open", "not closed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            m.t.findByID64(1).evalExpr(QLatin1String(c.text));
            // Reached only if the evaluation returned normally, which is a failure for any of
            // these texts.
            ADD_FAILURE() << "no exception";
        } catch (const KRVException &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.mentions))) << e.message().toStdString();
            // The full text has to be in the message as well as the detail.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.text))) << e.message().toStdString();
        }
    }
}

// Long chains of "or" and "and" have to evaluate no matter how many terms they have, while a long
// arithmetic chain may be refused but must fail in an orderly way.
TEST(QVTExpressions, LongGeneratedFiltersStayFlat)
{
    // callers join one term per id with "or"
    CatalogueModel m;
    QStringList terms;
    // Odd numbers ask for themselves and even ones for 3. Of the three rows, ids 1 and 3 are asked
    // for and id 2 never is, which gives "1,3".
    for (int i = 0; i < 20000; ++i)
        terms << QStringLiteral(" (id = %1) ").arg(i % 2 ? i : 3);
    EXPECT_EQ(m.ids(terms.join(QStringLiteral("or"))), QStringLiteral("1,3"));
    // Rows 1 and 3 have type 1, and their status values 0 and 2 are below 9, so the repeated term
    // removes nothing.
    EXPECT_EQ(m.ids(QStringLiteral("(type = 1)") + QStringLiteral(" and (status < 9)").repeated(20000)), QStringLiteral("1,3"));
    // The sum would be 5001 and match no row, so an empty result would mean that it was evaluated;
    // the exception shows that the engine declined.
    EXPECT_THROW(m.ids(QStringLiteral("1") + QStringLiteral(" + 1").repeated(5000) + QStringLiteral(" = 0")), KRVException);
}

// An expression is compiled against a table once and then evaluated on a record several times,
// with the caller supplying names that the engine does not know.
TEST(QVTExpressions, CompiledExpressionsUseTheResolverFirst)
{
    Fixture f;
    // The last argument sets schedule_type to 2, which the expression later shows as "Real".
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 4, QString(), 2);
    const QVTExpression e(QStringLiteral("IIF(@Level > 1, &schedule_type + ' ' + name, @RowNo * order_no)"), f.schedule);
    // Lists the names after @ without the prefix and in order of appearance; the field behind & is
    // not among them.
    EXPECT_EQ(e.atNames(), QStringList({"Level", "RowNo"}));
    EXPECT_THROW(e.eval(a), KRVException); // @Level is a name of the caller

    // Captured by reference, so changing it later changes the result without building the resolver
    // or the expression again.
    int level = 2;
    // Returning true means that out has been filled; returning false passes the name on to the
    // engine. The prefix comes separately from the name, so both have to be checked.
    const QVTExpression::Resolver grid = [&](QChar prefix, const QString &name, EVLData *out) {
        if (prefix == QLatin1Char('@') && name == QLatin1String("Level")) {
            *out = EVLData::fromInt(level);
            return true;
        }
        return false; // the engine answers the rest
    };
    // With level 2 the condition holds. The & gives the display name of the value 2, then follow a
    // space and the name.
    EXPECT_EQ(e.eval(a, &grid).asString(), QStringLiteral("Real A"));
    level = 1;
    // With level 1 the other branch runs: row number 1 times order_no 4. The resolver declines
    // RowNo, so this also checks the fallback.
    EXPECT_EQ(e.eval(a, &grid).asInt64(), 4); // @RowNo from the record
    // An empty condition holds for any record, in line with the empty filter that matches all
    // rows.
    EXPECT_TRUE(QVTExpression(QString(), f.schedule).test(a));

    // A broken text or an unknown field is refused while compiling, before there is a record to
    // evaluate.
    for (const char *bad : {"name = ", "nosuch > 1", "&nosuch"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(QVTExpression(QLatin1String(bad), f.schedule), KRVException);
    }
}

// Checks format codes directly on the formatting function, without a model or an expression.
TEST(QVTExpressions, FormatFloatFollowsItsFormatCodes)
{
    // Up to three sections split by semicolons serve positive, negative and zero values. Digits
    // fill the places from the right, and those left over go in front of the first place: 123456
    // in "00-00" gives 1234-56. In the exponent forms rounding comes before the final exponent:
    // 9.999 rounds to 10.00 and is shown as 1.00E+01.
    const struct {
        const char *format;
        double value;
        // Stored as UTF-8 because some results contain characters outside ASCII, so both it and
        // the format are decoded before comparing.
        const char *expected;
    } cases[] = {
        {"0.00", 2.5, "2.50"},
        {"0.##", 2.5, "2.5"},       // '#' decimals only where significant
        {"0.##", 2, "2"},           // and no point without decimals
        {"0.##", 2.346, "2.35"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1, "1.0"},
        {"0.0#", 1.25, "1.25"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"0", 2.5, "3"},            // halves away from zero
        {"0", -2.5, "-3"},
        {"000", 7, "007"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0", 999, "999"},
        {"#,##0", 1000, "1,000"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 0.5, "0.50"},
        {"0.00", -0.001, "0.00"},   // no minus on what shows as zero
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00)", 1.5, "1.50"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00 'MB'", 2, "2.00 MB"},
        {"0.00\"万元\"", 3.14159, "3.14万元"},
        {"'¥'#,##0.00", 1234.5, "¥1,234.50"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E+00", 9.999, "1.00E+01"}, // rounding carries into the exponent
        {"0.0E+0", 0, "0.0E+0"},
        {"00-00", 1234, "12-34"},
        {"00-00", 123456, "1234-56"},
        {"", 2.5, "2.5"},
    };
    // Format and value are added to the failure message, since many cases share this one check.
    for (const auto &c : cases)
        EXPECT_EQ(qvt_detail::formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}
