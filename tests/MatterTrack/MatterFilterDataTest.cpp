// A condition of the filter on its own values, without widgets: the filter
// texts it writes, each run by the table engine on a small query table.
#include "MatterFilterFixture.h"

#include <MatterFilterData.h>

using MatterFilterDataTest = MatterFilterFixture;

TEST_F(MatterFilterDataTest, NumberConditionsAreWrittenByCode)
{
    const QVTTable t = queryTable({{QStringLiteral("a"), {}, {}, {}, {}, {}, {}, 3.5},
                                   {QStringLiteral("b"), {}, {}, {}, {}, {}, {}, QVariant()},
                                   {QStringLiteral("c"), {}, {}, {}, {}, {}, {}, 350.0}});
    MatterFilterData d(MatterFilterData::NamedColumn, MatterFilterData::NumberCondition, true);
    d.fieldName = QStringLiteral("amount");
    d.checked = true;
    struct Case
    {
        QString text, filter;
        QStringList codes;
    };
    const QList<Case> cases = {
        {QStringLiteral("3.50"), QStringLiteral("(amount = 3.5)"), {QStringLiteral("a")}},
        {QString(), QStringLiteral("( DataIsNull(amount))"), {QStringLiteral("b")}},
        {QStringLiteral("350"), QStringLiteral("(amount = 350)"), {QStringLiteral("c")}},
        {QStringLiteral("1234567"), QStringLiteral("(amount = 1.23457e+06)"), {}},
        // beyond a double: still a number the engine reads
        {QString(400, QLatin1Char('9')), QStringLiteral("(amount = 1.79769e+308)"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.left(20).toStdString());
        d.text = c.text;
        EXPECT_EQ(d.filterText(), c.filter);
        EXPECT_EQ(selectedCodes(t, d.filterText()), c.codes);
    }
    d.checked = false;
    EXPECT_TRUE(d.filterText().isEmpty());
}
