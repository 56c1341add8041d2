// Material field values of elements, counted quantities and the formula
// calculator's names.
#include "MaterialFixture.h"

#include <BarNames.h>
#include <ElementQtyCalculator.h>
#include <ElementQtyCalculators.h>
#include <MaterialFieldValues.h>
#include <QuantityTypeEvaluation.h>

#include <cmath>

namespace {

// Debug messages gathered by collect() since the last clear. A Qt message handler is a plain
// function pointer that can't capture a test's locals, so the list lives at namespace scope, and a
// test that reads it has to clear it first.
QStringList g_debug;
// Has the signature of QtMessageHandler, so qInstallMessageHandler() takes it. While installed it
// replaces the former handler, so messages of other types are dropped and not printed.
void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Debug messages alone count, since the tests take a non-empty list as the sign that the
    // calculator reported an error.
    if (type == QtDebugMsg)
        g_debug << text;
}

// One calculator runs through all the steps and its variables pile up until clearVariables() near
// the end, so the expected numbers depend on the order. Brackets belong to a variable's name here:
// "[a]" and "a" are two variables.
TEST(CalculatorNamesTest, NamesOfAnyCharactersNeverWidenTheParsersNames)
{
    ElementQtyCalculator c;
    c.setVariable(QStringLiteral("[预留长度(m)]"), 2.0);
    c.setExpression(QStringLiteral("[预留长度(m)]*3"));
    EXPECT_DOUBLE_EQ(c.evaluate(), 6.0);
    c.setVariable(QStringLiteral("[a]"), 5.0);
    c.setVariable(QStringLiteral("[b]"), 1.5);
    // Plain a and ab stand beside [a] with far larger values, so a mix-up shows in the result:
    // [a]*3 has to give 5*3 = 15 and not 300, while a-ab gives 100-1000 = -900.
    c.setVariable(QStringLiteral("a"), 100.0);
    c.setVariable(QStringLiteral("ab"), 1000.0);
    struct
    {
        const char *expression;
        double expected;
        // True where the evaluation has to log a debug message; the value is then 0. The flag is
        // checked apart from the value because 0 could also be an honest result.
        bool error;
    } cases[] = {
        {"[a]-[b]", 3.5, false},
        {"([a]+[b])*2", 13.0, false},
        {"[a]*3", 15.0, false},
        {"a-ab", -900.0, false},        // plain names stand alone
        {"[预留长度(m)]-(1)", 1.0, false}, // "(" and ")" stay operators
        {"[a]-[c]", 0.0, true},          // no such variable
        {"[a]*(", 0.0, true},
    };
    for (const auto &e : cases) {
        SCOPED_TRACE(e.expression);
        g_debug.clear();
        // The handler is swapped just around parsing and evaluation and put back before the
        // checks, so messages from elsewhere neither count as errors nor get lost.
        QtMessageHandler previous = qInstallMessageHandler(collect);
        c.setExpression(QString::fromUtf8(e.expression));
        const double v = c.evaluate();
        qInstallMessageHandler(previous);
        EXPECT_DOUBLE_EQ(v, e.expected);
        EXPECT_EQ(!g_debug.isEmpty(), e.error);
    }
    // a variable defined after an expression failed on it is seen next time
    c.setExpression(QStringLiteral("[c]+1"));
    // [c] is unknown at this point, so the result is 0; the same text set again after the
    // definition gives 4+1 = 5.
    EXPECT_DOUBLE_EQ(c.evaluate(), 0.0);
    c.defineVariable(QStringLiteral("[c]"), 4.0);
    c.setExpression(QStringLiteral("[c]+1"));
    EXPECT_DOUBLE_EQ(c.evaluate(), 5.0);
    // cleared names are gone from kept parsers too
    c.clearVariables();
    // [a] and [b] were 5 and 1.5 before the clear, so a parser holding on to the old values would
    // give 3.5 here in place of 0.
    c.setExpression(QStringLiteral("[a]-[b]"));
    EXPECT_DOUBLE_EQ(c.evaluate(), 0.0);
}

TEST(CalculatorNamesTest, KeptParsersFollowTheNamesDefinedAfterAClear)
{
    // after each clear the names are defined anew, in another order or
    // under other names: a parser kept from before must see them as they are now
    ElementQtyCalculator c;
    struct
    {
        const char *trace;
        std::vector<std::pair<const char *, double>> variables; // in the order defined
        const char *expression;
        double expected; // NAN: the expression names a variable that is gone
    } cases[] = {
        {"first", {{"[a]", 5}, {"[b]", 2}}, "[a]-[b]", 3},
        {"same names, other order", {{"[b]", 2}, {"[a]", 5}}, "[a]-[b]", 3},
        {"other names in the same places", {{"[c]", 10}, {"[d]", 1}}, "[c]-[d]", 9},
        {"only one of them", {{"[b]", 7}}, "[a]-[b]", NAN},
        {"one more name", {{"[a]", 1}, {"[b]", 2}, {"[e]", 4}}, "[a]-[b]+[e]", 3},
        {"back to the first", {{"[a]", 8}, {"[b]", 2}}, "[a]-[b]", 6},
    };
    // The cases share one calculator and their order matters: the second repeats the first
    // expression with its variables defined in reverse, where values matched by position would
    // give 2-5 = -3 in place of 3.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.trace);
        c.clearVariables();
        for (const auto &v : k.variables)
            c.setVariable(QLatin1String(v.first), v.second);
        g_debug.clear();
        QtMessageHandler previous = qInstallMessageHandler(collect);
        c.setExpression(QLatin1String(k.expression));
        const double value = c.evaluate();
        qInstallMessageHandler(previous);
        // NAN compares unequal to everything, itself included, so the marker has to be tested with
        // isnan().
        const bool gone = std::isnan(k.expected);
        EXPECT_EQ(!g_debug.isEmpty(), gone);
        EXPECT_DOUBLE_EQ(value, gone ? 0.0 : k.expected);
        // a new value is seen without a new expression
        if (!gone) {
            // Raising the first variable by 1 has to move the result: in the first case 5-2 = 3
            // becomes 6-2 = 4. A new case that evaluates must therefore use its first variable in
            // the expression.
            c.setVariable(QLatin1String(k.variables.front().first), k.variables.front().second + 1);
            EXPECT_NE(c.evaluate(), value);
        }
    }
}

// An opening bracket is paired with the next closing one after it, so "[a[b]" gives two
// overlapping names, "a[b" from the first bracket and "b" from the second. Repeats are kept, and
// an opening bracket that is not closed yields nothing.
TEST(CalculatorNamesTest, PlaceholdersAreFoundInOrder)
{
    struct
    {
        const char *expression;
        QStringList names;
    } cases[] = {
        {"[ConcTypeID]-[ConcGradeID]", {"ConcTypeID", "ConcGradeID"}},
        {"[a[b]", {"a[b", "b"}},
        {"[a]]x[b", {"a"}},
        {"no placeholder", {}},
        {"[x][x]", {"x", "x"}},
        {"]a[", {}},
    };
    for (const auto &e : cases) {
        QStringList names;
        extractPlaceholders(QString::fromUtf8(e.expression), names);
        EXPECT_EQ(names, e.names) << e.expression;
    }
}

// Numbers without a name, such as -1 for a bar or 10 for a joint, give an empty string.
TEST(CalculatorNamesTest, RebarAndJointNames)
{
    const std::pair<int, const char *> bars[] = {{0, "普通钢筋"}, {4, "预应力钢丝"}, {5, ""}, {7, ""}, {-1, ""}};
    for (const auto &b : bars)
        EXPECT_EQ(barTypeName(b.first), QString::fromUtf8(b.second)) << b.first;
    const std::pair<int, const char *> joins[] = {{0, "绑扎"}, {5, "直螺纹连接"}, {8, "锥螺纹(可调型)"}, {9, "气压焊"}, {10, ""}};
    for (const auto &j : joins)
        EXPECT_EQ(joinTypeName(j.first), QString::fromUtf8(j.second)) << j.first;
}

// The tests set up elements with edo() and property(), call load(), and then read the fields as a
// map from group number to field name and value.
class MaterialValuesTest : public MaterialFixture
{
protected:
    // Fills a map that starts empty, so a group the evaluation leaves out is absent from the
    // result and can be checked with contains() and size().
    MaterialFieldValues values(Edo *e)
    {
        MaterialFieldValues v;
        evaluateMaterialFieldValues(e, v);
        return v;
    }
};

// Spec joins type and grade with a dash. A missing type drops the dash as well ("G"), while a
// missing grade leaves it ("T-"). With no concrete fields the mortar pair takes their place
// ("M-7.5").
TEST_F(MaterialValuesTest, WallSpecificationsUnderCodeNaming)
{
    struct
    {
        const char *concType, *concGrade, *mortarType, *mortarGrade;
        const char *spec;
    } cases[] = {
        {"T", "G", "", "", "T-G"},
        {"", "G", "", "", "G"},
        {"T", "", "", "", "T-"},
        {"", "", "M", "7.5", "M-7.5"},
        {"", "", "", "", ""},
    };
    quint64 id = 1;
    for (const auto &c : cases) {
        Edo *e = edo(id, 1, 1000);
        property(id, "ConcTypeID", "砼类型", c.concType, true);
        property(id, "ConcGradeID", "砼标号", c.concGrade, true);
        property(id, "MortarTypeID", "砂浆类型", c.mortarType, true);
        property(id, "MortarGradeID", "砂浆标号", c.mortarGrade, true);
        property(id, "Material", "材质", "C30砼", true);
        ++id;
        load();
        const MaterialFieldValues v = values(e);
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(v.value("1").value("Spec"), QString::fromUtf8(c.spec));
        EXPECT_EQ(v.value("1").value("Material"), QString::fromUtf8("C30砼")); // values keep their case
        EXPECT_EQ(v.value("1").value("QuantityType"), QStringLiteral("tj"));
        EXPECT_EQ(v.value("2").value("Material"), QString::fromUtf8("脚手架"));
        EXPECT_EQ(v.value("2").value("Spec"), QString::fromUtf8("外墙脚手架"));
        EXPECT_EQ(v.value("2").value("QuantityType"), QStringLiteral("wqwczhsjsjmj"));
        EXPECT_EQ(v.value("3").value("QuantityType"), QStringLiteral("[wqnczhsjsjmj]+[nqzhsjsjmj]"));
        EXPECT_EQ(v.size(), 3);
        // Run at the end of every case, because the next one sets up another element and loads
        // again.
        EdoPropertyAndQuantity::destroy();
    }
}

// All seven elements are set up first and share one load(), so an element added here has to come
// before that call. The third argument of edo() is the element type, which decides the groups and
// their fields.
TEST_F(MaterialValuesTest, GroupsAndPropertiesByElementType)
{
    // floor finish without a remark loses the groups whose Material needs it
    Edo *finish = edo(1, 1, 3033);
    property(1, "Description", "名称", "地砖<b>", true);
    property(1, "Thickness", "块料厚度(mm)", "10", true);
    property(1, "Remark", "备注", "", true);
    // a floor finish with a remark keeps them
    Edo *finished = edo(2, 1, 3033);
    property(2, "Remark", "备注", "防滑", true);
    property(2, "Description", "名称", "地砖", true);
    // 1128 takes unflagged properties; Description loses its tag span
    Edo *core = edo(3, 1, 1128);
    property(3, "FillerType2", "类别", "泡沫", false);
    // The span runs from the first "<" to the last ">", so the a between the two tags goes as well
    // and 芯模 is left.
    property(3, "Description", "名称", "芯模<x>a<y>", false);
    property(3, "SectionWidth", "截宽(mm)", "100", false);
    // other types do not: an unflagged Material counts as empty
    Edo *wall = edo(4, 1, 1000);
    property(4, "Material", "材质", "砖", false);
    property(4, "Description", "名称", "x>y<z", false); // ">" before "<": kept
    // a display-name row under code naming finds nothing
    Edo *precast = edo(5, 1, 23002);
    property(5, "Material", "材质", "PC", true);
    property(5, "ConcTypeID", "砼类型", "T", true);
    // no rows at all
    Edo *none = edo(6, 1, 77777);
    // types whose Material and Spec are empty keep their quantity code
    Edo *measure = edo(7, 1, 30004);
    load();

    MaterialFieldValues v = values(finish);
    // Groups 1 and 2 are gone, yet the next one keeps its key "3": dropped groups don't renumber
    // the rest.
    EXPECT_FALSE(v.contains("1"));
    EXPECT_FALSE(v.contains("2"));
    EXPECT_EQ(v.value("3").value("Material"), QString::fromUtf8("找平层"));

    v = values(finished);
    EXPECT_EQ(v.value("1").value("Material"), QString::fromUtf8("防滑"));
    // The label 块料厚度 stands in the place of the value that element 2 doesn't have.
    EXPECT_EQ(v.value("1").value("Spec"), QString::fromUtf8("地砖-块料厚度")); // Thickness not set
    EXPECT_EQ(v.value("2").value("QuantityType"), QStringLiteral("dmj"));

    v = values(core);
    EXPECT_EQ(v.value("1").value("Material"), QString::fromUtf8("泡沫-芯模"));
    // SectionWidth fills the first part; the other two have no value and are empty, but their "*"
    // separators stay.
    EXPECT_EQ(v.value("1").value("Spec"), QStringLiteral("100**"));

    v = values(wall);
    EXPECT_EQ(v.value("1").value("Material"), QString());

    v = values(precast);
    EXPECT_EQ(v.value("1").value("Material"), QStringLiteral("PC"));
    EXPECT_EQ(v.value("1").value("Spec"), QString());

    EXPECT_TRUE(values(none).isEmpty());

    v = values(measure);
    EXPECT_EQ(v.value("1").value("Material"), QString());
    EXPECT_EQ(v.value("1").value("Spec"), QString());
    EXPECT_EQ(v.value("1").value("QuantityType"), QStringLiteral("sl"));
}

// Codes match without regard to case: the texts are in lower case, the map's keys in upper case. A
// formula takes unit and code from its first quantity, and a placeholder without a quantity counts
// as 0, so [wqnczhsjsjmj]+[missing] gives 4+0 = 4.
TEST_F(MaterialValuesTest, QuantityTypesByNameCodeAndFormula)
{
    QMap<QString, EdoQuantity> q;
    auto add = [&q](const char *code, const char *name, const char *unit, double value) {
        EdoQuantity e;
        e.code = QLatin1String(code);
        e.name = QString::fromUtf8(name);
        e.unit = QString::fromUtf8(unit);
        e.value = value;
        e.enabled = true;
        q.insert(e.code, e);
    };
    add("TJ", "体积", "m3", 2.5);
    add("WQNCZHSJSJMJ", "外墙内侧装饰脚手架面积", "m2", 4.0);
    add("NQZHSJSJMJ", "内墙装饰脚手架面积", "m2", 6.0);
    struct
    {
        const char *text;
        double value;
        const char *unit, *code, *display;
    } cases[] = {
        {"tj", 2.5, "m3", "TJ", "体积"},
        {"体积", 2.5, "m3", "TJ", "体积"},
        {"[wqnczhsjsjmj]+[nqzhsjsjmj]", 10.0, "m2", "WQNCZHSJSJMJ", "[外墙内侧装饰脚手架面积]+[内墙装饰脚手架面积]"},
        {"[wqnczhsjsjmj]+[missing]", 4.0, "m2", "WQNCZHSJSJMJ", "[外墙内侧装饰脚手架面积]+[missing]"},
        {"[none]*2", 0.0, "-", "-", "[none]*2"},
        {"[x]*2", 0.0, "-", "-", "[x]*2"}, // no formula: looked up as a name
        {"mj", 0.0, "-", "-", "mj"},
        {"[tj]*[", 0.0, "-", "-", "[tj]*["},          // no closing bracket: no formula
        {"[tj]**]", 0.0, "m3", "TJ", "[体积]**]"},    // syntax error gives 0
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The outputs start as "-", so one that the call leaves alone can be told from one it
        // writes. display starts as the text itself, which is what remains when no placeholder is
        // replaced by a name.
        QString unit = QStringLiteral("-"), code = QStringLiteral("-"), display = QString::fromUtf8(c.text);
        QtMessageHandler previous = qInstallMessageHandler(collect);
        const double v = evaluateQuantityType(QString::fromUtf8(c.text), 1000, q, unit, code, display);
        qInstallMessageHandler(previous);
        EXPECT_DOUBLE_EQ(v, c.value);
        EXPECT_EQ(unit, QString::fromUtf8(c.unit));
        EXPECT_EQ(code, QString::fromUtf8(c.code));
        EXPECT_EQ(display, QString::fromUtf8(c.display));
    }
    // the type's calculator is emptied by a formula evaluation
    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(1000, false);
    calc->setVariable(QStringLiteral("kept"), 1.0);
    QString unit, code, display;
    evaluateQuantityType(QStringLiteral("[tj]"), 1000, q, unit, code, display);
    EXPECT_FALSE(calc->hasVariable(QStringLiteral("kept")));
    // The same pointer comes back, so the calculator was cleared in place and not replaced by a
    // new one.
    EXPECT_EQ(ElementQtyCalculators::instance()->calculator(1000, false), calc);
}

// A formula past the calculator's cap is refused before its placeholders
// become variables; formulas that divide by zero or overflow say so by a
// value that is no number, for the caller to refuse.
TEST_F(MaterialValuesTest, HostileQuantityFormulas)
{
    QMap<QString, EdoQuantity> q;
    // HUGE is finite by itself, but its square, 1e600, lies past the largest double of about
    // 1.8e308 and becomes infinity.
    for (const auto &[code, value] : {std::pair{"TJ", 2.5}, {"ZERO", 0.0}, {"HUGE", 1e300}}) {
        EdoQuantity e;
        e.code = QLatin1String(code);
        e.name = e.code;
        e.unit = QStringLiteral("m3");
        e.value = value;
        e.enabled = true;
        q.insert(e.code, e);
    }
    // A well-formed sum whose placeholders all have different names, so nothing but its length can
    // get it refused. The loop stops at the first length above the cap.
    QString tooLong = QStringLiteral("[tj]");
    for (int k = 0; tooLong.size() <= ElementQtyCalculator::kMaxExpressionLength; ++k)
        tooLong += QStringLiteral("+[v%1]").arg(k);
    const struct {
        const char *name;
        QString text;
        // Also true for the text past the cap, because its refusal gives 0.0 and not infinity or
        // NaN.
        bool finite;
    } cases[] = {
        {"a division by zero", QStringLiteral("[tj]/[zero]"), false},
        {"zero by zero", QStringLiteral("[zero]/[zero]"), false},
        {"an overflow", QStringLiteral("[huge]*[huge]"), false},
        {"past the cap", tooLong, true},
        {"honest", QStringLiteral("[tj]*2"), true},
    };
    // The evaluations below use this calculator for type 1000, so its variable count shows what
    // they leave behind.
    ElementQtyCalculator *calc = ElementQtyCalculators::instance()->calculator(1000, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString unit, code, display = c.text;
        QtMessageHandler previous = qInstallMessageHandler(collect);
        // A plain formula first brings the calculator to a known set of variables, whatever the
        // case before left in it; the count taken next is the baseline for the refused text.
        evaluateQuantityType(QStringLiteral("[tj]"), 1000, q, unit, code, display);
        const int variables = calc->variableCount();
        // The baseline call had display as an output too, so it is set again before the call under
        // test.
        display = c.text;
        const double v = evaluateQuantityType(c.text, 1000, q, unit, code, display);
        qInstallMessageHandler(previous);
        EXPECT_EQ(std::isfinite(v), c.finite) << v;
        if (c.text.size() > ElementQtyCalculator::kMaxExpressionLength) {
            EXPECT_EQ(v, 0.0);
            EXPECT_EQ(calc->variableCount(), variables); // no variable made for it
            EXPECT_EQ(display, c.text);
        }
    }
}

} // namespace
