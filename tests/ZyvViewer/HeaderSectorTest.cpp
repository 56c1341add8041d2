/*
 * Drives a column header sector through clicks and slots, and checks that the order it holds, the
 * sigSort signals it sends and the arrow pictures it shows agree. The order is -1 for unsorted, 0
 * for up and 1 for down. A QSignalSpy records the signals, and shows() compares a label's picture
 * with the resource image.
 */
#include "CustomLabel.h"
#include "HeaderSector.h"
#include "PictureMatch.h"
#include "TestPaths.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The label shows the arrow picture `name`: its pixmap may come back from
// Qt's premultiplied form a unit or two off in semi-transparent pixels, so
// each channel may move 3 units, no pixel further.
::testing::AssertionResult shows(CustomLabel *label, const QString &name)
{
    if (!label->pixmap())
        return ::testing::AssertionFailure() << "no picture";
    return testsupport::picturesMatch(label->pixmap()->toImage(), QImage(":/Res/Pic/" + name + ".png"), 3, 0);
}

TEST(HeaderSector, CaptionClicksCycleOrder)
{
    HeaderSector sector("名称");
    EXPECT_EQ(sector.captionLabel()->text(), "名称");
    EXPECT_EQ(sector.sortOrder(), -1);
    sector.setSortable(true);
    QSignalSpy sort(&sector, &HeaderSector::sigSort);
    // From -1 the clicks step to 0, then 1, then back to -1, which is why both arrows are grey
    // afterwards.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(sector.captionLabel(), Qt::LeftButton);
    ASSERT_EQ(sort.count(), 3);
    EXPECT_EQ(sort.at(0).at(0).toInt(), 0);
    EXPECT_EQ(sort.at(1).at(0).toInt(), 1);
    EXPECT_EQ(sort.at(2).at(0).toInt(), -1);
    EXPECT_TRUE(shows(sector.upLabel(), "up_gray"));
    EXPECT_TRUE(shows(sector.downLabel(), "down_gray"));
}

TEST(HeaderSector, ArrowsSetOrSwitchOff)
{
    struct Case { int start; bool up; int expected; };
    // Clicking the arrow of the current order clears it, as 0 with up gives -1; the other arrow
    // switches directly, as 1 with up gives 0.
    for (const Case &c : {Case{0, true, -1}, Case{1, true, 0}, Case{-1, true, 0},
                          Case{1, false, -1}, Case{0, false, 1}, Case{-1, false, 1}}) {
        HeaderSector sector("x");
        sector.setSortable(true);
        if (c.start == 0)
            sector.slotUpSort();
        else if (c.start == 1)
            sector.slotDownSort();
        // Attached after the start order is set, so the count of 1 covers the click alone.
        QSignalSpy sort(&sector, &HeaderSector::sigSort);
        QTest::mouseClick(c.up ? sector.upLabel() : sector.downLabel(), Qt::LeftButton);
        ASSERT_EQ(sort.count(), 1);
        EXPECT_EQ(sort.at(0).at(0).toInt(), c.expected) << c.start << c.up;
        EXPECT_EQ(sector.sortOrder(), c.expected);
        EXPECT_EQ(bool(shows(sector.upLabel(), "up_blue")), c.expected == 0);
        EXPECT_EQ(bool(shows(sector.downLabel(), "down_blue")), c.expected == 1);
    }
}

TEST(HeaderSector, NotSortableIgnoresClicks)
{
    HeaderSector sector("序号");
    sector.resize(120, 30);
    // isVisible() needs shown parents: without this the later check for a visible sort area could
    // not pass.
    sector.show();
    QSignalSpy sort(&sector, &HeaderSector::sigSort);
    sector.slotSort();
    sector.slotUpSort();
    sector.slotDownSort();
    EXPECT_EQ(sort.count(), 0);
    EXPECT_EQ(sector.sortOrder(), -1);
    EXPECT_FALSE(sector.sortArea()->isVisible());
    EXPECT_EQ(sector.captionLabel()->cursor().shape(), Qt::ArrowCursor);

    sector.setSortable(true);
    EXPECT_TRUE(sector.sortArea()->isVisible());
    sector.slotDownSort();
    sector.setStyleSheet("background-color: rgb(40, 60, 90);");
    sector.grab().save(testsupport::artifactPath("HeaderSector.png"));
    sector.resetSort();
    EXPECT_EQ(sector.sortOrder(), -1);
    // The one signal comes from slotDownSort(); resetSort() changes the order silently.
    EXPECT_EQ(sort.count(), 1);
}

} // namespace
