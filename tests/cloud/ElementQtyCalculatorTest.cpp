// Formula calculators of element types.
#include <CommonServices.h>
#include <ElementQtyCalculator.h>
#include <ElementQtyCalculators.h>
#include <QVT.h>

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

// Holds the lines caught by collect. It is a global because a Qt message handler is a plain
// function without a context pointer. evaluateCollecting empties it first, so it holds the lines
// of the latest such call.
QStringList g_debug;
void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        g_debug << text;
}

// The expression's value, its debug lines in g_debug.
double evaluateCollecting(ElementQtyCalculator &c, const QString &expression)
{
    g_debug.clear();
    // The handler goes in before setExpression, so lines logged while parsing count as well as
    // those logged while evaluating. The previous handler must come back afterwards, or later
    // messages would keep landing in g_debug.
    QtMessageHandler previous = qInstallMessageHandler(collect);
    c.setExpression(expression);
    const double value = c.evaluate();
    qInstallMessageHandler(previous);
    return value;
}

// One expression in UTF-8 with its value and the exact number of debug lines expected from parsing
// and evaluating it together.
struct ExpressionCase
{
    const char *expression;
    double expected;
    int debugLines;
};

TEST(ElementQtyCalculatorTest, ExpressionsOverBoundVariables)
{
    // The cases share one calculator and run in order: "V*(" follows a case worth 4 * 0.5 + 1 = 3,
    // so its expected 0 also shows that a failed parse does not give back the previous result.
    ElementQtyCalculator c;
    c.setVariable(QStringLiteral("[长度]"), 2.0);
    c.setVariable(QStringLiteral("V"), 4.0);
    const ExpressionCase cases[] = {
        {"[长度]*3", 6.0, 0},
        {"V*0.5+1", 3.0, 0},
        {"V*(", 0.0, 3},
        {"", 0.0, 3},
        {"Q+1", 0.0, 3},
    };
    for (const ExpressionCase &e : cases) {
        SCOPED_TRACE(e.expression);
        const double value = evaluateCollecting(c, QString::fromUtf8(e.expression));
        EXPECT_DOUBLE_EQ(value, e.expected);
        EXPECT_EQ(g_debug.size(), e.debugLines) << g_debug.join("|").toStdString();
    }
}

TEST(ElementQtyCalculatorTest, DefineSetClearResetAndLongExpressions)
{
    ElementQtyCalculator c;
    EXPECT_TRUE(c.defineVariable(QStringLiteral("A"), 1.0));
    // A second define of a known name is refused and leaves the value at 1, while setVariable
    // overwrites it.
    EXPECT_FALSE(c.defineVariable(QStringLiteral("A"), 5.0));
    EXPECT_DOUBLE_EQ(c.variable(QStringLiteral("A")), 1.0);
    EXPECT_TRUE(c.setVariable(QStringLiteral("A"), 5.0));
    c.setExpression(QStringLiteral("A*2"));
    EXPECT_DOUBLE_EQ(c.evaluate(), 10.0);
    c.setVariable(QStringLiteral("A"), 6.0); // bound: no new expression needed
    EXPECT_DOUBLE_EQ(c.evaluate(), 12.0);
    // Reset keeps the names and zeroes the values, so A*2 is still known and gives 0 * 2 = 0.
    c.resetVariables();
    EXPECT_TRUE(c.hasVariable(QStringLiteral("A")));
    EXPECT_DOUBLE_EQ(c.evaluate(), 0.0);
    // Clear drops the names but not the expression text: A*2 gives 0 while A is unknown, and once
    // A is set to 1 the same text gives 2 with no new setExpression.
    c.clearVariables();
    EXPECT_EQ(c.variableCount(), 0);
    EXPECT_DOUBLE_EQ(c.evaluate(), 0.0);
    c.setVariable(QStringLiteral("A"), 1.0);
    EXPECT_DOUBLE_EQ(c.evaluate(), 2.0);

    QString longText = QStringLiteral("A");
    // Adds two characters at a time and stops at the first length above the limit. The sum is well
    // formed and A is 1, so the expected 0 comes from the length alone; the short A+A afterwards
    // shows that the calculator still works.
    while (longText.size() <= ElementQtyCalculator::kMaxExpressionLength)
        longText += QStringLiteral("+A");
    c.setExpression(longText);
    EXPECT_DOUBLE_EQ(c.evaluate(), 0.0);
    c.setExpression(QStringLiteral("A+A"));
    EXPECT_DOUBLE_EQ(c.evaluate(), 2.0);
}

// Each round clears the names and defines its own, in its order, as the
// element walks do; a parser kept from an earlier round must only come back
// for the same names in the same order. Equal texts are handed in once as
// new strings and once as one string kept for every round.
TEST(ElementQtyCalculatorTest, ParsedTextsComeBackOnlyForTheSameNamesInTheSameOrder)
{
    struct Round
    {
        const char *names;  // defined in this order
        double values[3];
        const char *expression;
        double expected;
        bool fails;
    };
    // The second round would give 1 - 5 = -4 instead of 4 if the parser of the first round, made
    // for A before B, were reused for the new order.
    const Round rounds[] = {
        {"A B", {5, 1}, "A-B", 4, false},
        {"B A", {1, 5}, "A-B", 4, false},     // other slots for the same names
        {"A", {5}, "A-B", 0, true},           // B is gone
        {"A B", {7, 2}, "A-B", 5, false},     // the first round's names again
        {"A B C", {7, 2, 1}, "A-B", 5, false}, // a longer list
        {"A B C", {7, 2, 1}, "A-B-C", 4, false},
        {"A BC", {9, 3}, "A-BC", 6, false},   // "BC" is one name here
        {"A B", {9, 3}, "A-BC", 0, true},     // and unknown here
        {"B A", {2, 9}, "A-B", 7, false},
        {"A B", {1, 1}, "A-B", 0, false},
    };
    for (const bool shared : {false, true}) {
        ElementQtyCalculator c;
        QHash<QString, QString> texts;
        int round = 0;
        for (const Round &r : rounds) {
            SCOPED_TRACE(::testing::Message() << (shared ? "one string" : "new strings") << ", round " << ++round);
            c.clearVariables();
            const QStringList names = QString::fromLatin1(r.names).split(QLatin1Char(' '));
            for (int i = 0; i < names.size(); ++i)
                c.setVariable(names.at(i), r.values[i]);
            QString text = QString::fromLatin1(r.expression);
            if (shared) {
                // The first string made for an expression is kept. value() returns a copy that
                // shares its data, so later rounds with that expression hand in the same buffer.
                if (!texts.contains(text))
                    texts.insert(text, text);
                text = texts.value(text);
            }
            const double value = evaluateCollecting(c, text);
            EXPECT_DOUBLE_EQ(value, r.expected);
            EXPECT_EQ(!g_debug.isEmpty(), r.fails) << g_debug.join("|").toStdString();
            // a value set after the expression is seen by the next evaluation
            if (!r.fails) {
                // A is looked up by name because it may stand second: in "B A" with {1, 5} the
                // index is 1, A becomes 6 and the result 4 + 1 = 5. Each expression that succeeds
                // adds A once, so one more in A is one more in the result.
                const int a = names.indexOf(QStringLiteral("A"));
                c.setVariable(QStringLiteral("A"), r.values[a] + 1);
                EXPECT_DOUBLE_EQ(c.evaluate(), r.expected + 1);
            }
        }
    }
}

TEST(ElementQtyCalculatorTest, PoolGivesOneCalculatorPerTypeWithTheProjectCodes)
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("t"));
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QStringLiteral("element_type_quantity"));
    QVTFieldSchema key = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    key.setFieldName(QStringLiteral("id"));
    key.setDataType(qdtUInt64);
    QVTFieldSchema type = t.tableSchema().fieldSchemas().add(qfkData);
    type.setFieldName(QStringLiteral("element_type_id"));
    type.setDataType(qdtInt64);
    QVTFieldSchema code = t.tableSchema().fieldSchemas().add(qfkData);
    code.setFieldName(QStringLiteral("code"));
    code.setDataType(qdtString);
    db.tables().add(t);
    model.setMode(qmNormal);
    auto row = [&](quint64 id, int typeId, const char *c) {
        QVTRecord r = t.newRecord();
        r.setID64(id);
        r.setAsInteger(QStringLiteral("element_type_id"), typeId);
        r.setAsString(QStringLiteral("code"), QLatin1String(c));
        t.append(r);
    };
    row(1, 8161, "YLCD");
    row(2, 8161, "TJ");
    row(3, 8162, "MJ");
    // The lookup ignores the name and answers every request with this table. It holds a copy of
    // the handle, and a row appended later is still expected to be seen through it.
    CommonServices::setTableLookup([t](const QString &) { return t; });

    ElementQtyCalculator *a = ElementQtyCalculators::instance()->calculator(8161);
    EXPECT_EQ(ElementQtyCalculators::instance()->calculator(8161, false), a);
    EXPECT_TRUE(a->hasVariable(QStringLiteral("YLCD")));
    EXPECT_TRUE(a->hasVariable(QStringLiteral("TJ")));
    EXPECT_FALSE(a->hasVariable(QStringLiteral("MJ")));
    a->setVariable(QStringLiteral("TJ"), 3.0);
    // This code arrives after the calculator was made. Asking with true has to add CD to the same
    // object and keep TJ at 3, so a pointer held by a caller stays usable.
    row(4, 8161, "CD");
    EXPECT_EQ(ElementQtyCalculators::instance()->calculator(8161, true), a);
    EXPECT_TRUE(a->hasVariable(QStringLiteral("CD")));
    EXPECT_DOUBLE_EQ(a->variable(QStringLiteral("TJ")), 3.0);
    EXPECT_NE(ElementQtyCalculators::instance()->spareCalculator(8161), a);
    // The lookup is process-wide and would otherwise stay in place for the tests that follow.
    CommonServices::setTableLookup(nullptr);
}

} // namespace

#include <ElementTypeMetaData.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ElementTypeMetaDataTest, IndexedPropertiesAndQuantities)
{
    ElementTypeMetaData *meta = ElementTypeMetaData::instance();
    EXPECT_EQ(ElementTypeMetaData::instance(), meta);
    EXPECT_TRUE(meta->hasQty(8161, QStringLiteral("YLCD")));
    EXPECT_FALSE(meta->hasQty(8162, QStringLiteral("YLCD")));
    ElementTypeQtyInfo qty;
    ASSERT_TRUE(meta->qtyInfo(8161, QStringLiteral("YLCD"), qty));
    EXPECT_EQ(qty.name, QStringLiteral("预留长度(m)"));
    EXPECT_EQ(qty.unit, QStringLiteral("m"));
    EXPECT_TRUE(meta->hasProp(1000, QStringLiteral("Description")));
    ElementTypePropInfo prop;
    // A marker value: a failed lookup must return false and leave the caller's structure
    // untouched.
    prop.name = QStringLiteral("kept");
    EXPECT_FALSE(meta->propInfo(1000, QStringLiteral("NoSuchCode"), prop));
    EXPECT_EQ(prop.name, QStringLiteral("kept"));
    const QVTTable dict = meta->model().findTable(QStringLiteral("DB"), QStringLiteral("MaterialFieldValueDict"));
    ASSERT_FALSE(dict.isNull());
    EXPECT_EQ(dict.records(0).asString(QStringLiteral("ValueExpr_Code")),
              QStringLiteral("[ConcTypeID]-[ConcGradeID];[MortarTypeID]-[MortarGradeID]"));
}

TEST(ElementTypeMetaDataTest, AResourceBesideTheProgramReplacesTheCompiledOne)
{
    QTemporaryDir dir;
    const QString compiled = ElementTypeMetaData::resourcePath(QString());
    // The folder is still empty, so the path falls back to the compiled resource.
    EXPECT_EQ(ElementTypeMetaData::resourcePath(dir.path()), compiled);
    // a fuller resource of the same schema: the compiled rows and one more
    {
        // This is a separate object, so the extra row goes into the saved copy and not into the
        // shared instance, which is checked below.
        ElementTypeMetaData source(compiled);
        QVTTable qty = source.model().findTable(QStringLiteral("DB"), QStringLiteral("ElementTypeQty"));
        ASSERT_FALSE(qty.isNull());
        QVTRecord r = qty.newRecord();
        r.setAsInteger(QStringLiteral("ElementTypeID"), 30999);
        r.setAsString(QStringLiteral("Code"), QStringLiteral("ZL"));
        r.setAsString(QStringLiteral("Name"), QStringLiteral("重量"));
        r.setAsString(QStringLiteral("Unit"), QStringLiteral("t"));
        qty.append(r);
        QVTModelPersistent(source.model()).saveToFile(dir.filePath(QStringLiteral("PXMMetaData.QVT")));
    }
    const QString beside = ElementTypeMetaData::resourcePath(dir.path());
    EXPECT_EQ(beside, dir.filePath(QStringLiteral("PXMMetaData.QVT")));
    ElementTypeMetaData full(beside);
    ElementTypeQtyInfo info;
    ASSERT_TRUE(full.qtyInfo(30999, QStringLiteral("ZL"), info));
    EXPECT_EQ(info.name, QStringLiteral("重量"));
    EXPECT_TRUE(full.hasQty(8161, QStringLiteral("YLCD")));
    EXPECT_FALSE(ElementTypeMetaData::instance()->hasQty(30999, QStringLiteral("ZL")));

    // a file that is not a model reads as empty metadata, without a crash
    QFile broken(dir.filePath(QStringLiteral("PXMMetaData.QVT")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a model");
    broken.close();
    // YLCD exists in the compiled metadata, so a false answer shows that a broken file is read as
    // empty and not replaced by the compiled resource.
    ElementTypeMetaData unreadable(beside);
    EXPECT_FALSE(unreadable.hasQty(8161, QStringLiteral("YLCD")));
}

} // namespace
