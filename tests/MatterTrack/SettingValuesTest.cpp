// What the tracking settings store: expand values checked against their
// column's type, and procedure finish colours.
#include "ProjectFixture.h"

#include <ExpandValues.h>
#include <FinishColor.h>
#include <TrackingData.h>

#include <MirelProject.h>
#include <QColor>
#include <QVTRecordList.h>

// Checks how two kinds of tracking settings are stored: expand values, which are texts tested
// against the type of their column, and finish colours, which become a number or an empty string.
// The value test writes a row per case into an open project, clears the unfit ones in one call and
// compares the rows with the cases by index. The colour test needs no project.
class ExpandValuesTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("values"));
    }
    testsupport::TrackingData data;
};

TEST_F(ExpandValuesTest, ValuesThatDoNotFitTheirColumnBecomeEmpty)
{
    const quint64 item = data.addCraft(QStringLiteral("item"), QStringLiteral("TrackItem")).id64();
    const quint64 component = data.addComponent(data.addPlan(QStringLiteral("p"), item).id64(), QStringLiteral("c")).id64();
    // The last argument is the column type: 2 takes dates, 3 takes numbers and 1 takes free text.
    const quint64 date = data.addExpandColumn(item, QStringLiteral("日期"), 2).id64();
    const quint64 number = data.addExpandColumn(item, QStringLiteral("数量"), 3).id64();
    const quint64 text = data.addExpandColumn(item, QStringLiteral("备注"), 1).id64();
    struct Case { quint64 column; QString value; QString expected; };
    const Case cases[] = {
        {date, "2024-13-45", ""},
        {date, "abc", ""},
        {date, "2024-05-01T08:00:00", "2024-05-01T08:00:00"},
        {date, "2024-05-01", "2024-05-01"},
        {date, "", ""},
        {number, "3.5", "3.5"},
        {number, "abc", ""},
        {number, "2024-05-01", ""},
        {number, "", ""},
        {text, "2024-13-45", "2024-13-45"},
        {text, "abc", "abc"},
        // A row whose column is gone is left alone.
        {987654321, "abc", "abc"},
    };
    QVector<QVTRecord> rows;
    for (const Case &c : cases)
        rows.append(data.addExpandValue(component, c.column, c.value));
    // Four rows change: two bad dates and two texts that are not numbers. Values that were empty
    // before do not count.
    EXPECT_EQ(ExpandValues::clearInvalid(), 4);
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].asString(QStringLiteral("value")), cases[i].expected) << cases[i].value.toStdString();
    // Another table is not touched.
    EXPECT_EQ(ExpandValues::clearInvalid(project()->table(QStringLiteral("matter_track_expand_column"))), 0);
}

// The number is red, green and blue as 0xRRGGBB, so (0x10, 0x20, 0x30) gives 0x102030 with or
// without the alpha of 0x40. Black would be 0 and is stored as an empty string, as are an unknown
// colour name and an unset value.
TEST(FinishColorTest, BlackIsEmptyAndAlphaIsIgnored)
{
    struct Case { QVariant edited; QVariant stored; };
    const Case cases[] = {
        {QColor(Qt::black), QString()},
        {QColor(0x10, 0x20, 0x30), qlonglong(0x102030)},
        {QColor(0x10, 0x20, 0x30, 0x40), qlonglong(0x102030)},
        {QColor(0, 0, 0, 200), QString()},
        {QStringLiteral("#ffffff"), qlonglong(0xffffff)},
        {QStringLiteral("no colour"), QString()},
        {QVariant(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited.toString().toStdString());
        const QVariant s = FinishColor::stored(c.edited);
        // QVariant's comparison may convert between types, so the type is checked apart to tell a
        // number from its text.
        EXPECT_EQ(s.type(), c.stored.type());
        EXPECT_EQ(s, c.stored);
    }
    // Round trip through the shown colour, opaque.
    const QColor shown = FinishColor::display(qlonglong(0x102030)).value<QColor>();
    EXPECT_EQ(shown, QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(shown.alpha(), 255);
    EXPECT_EQ(FinishColor::stored(shown), QVariant(qlonglong(0x102030)));
    EXPECT_FALSE(FinishColor::display(QString()).isValid());
    EXPECT_FALSE(FinishColor::display(QVariant()).isValid());
}
