/*
 * Drives the logo size dialog through its own widgets and checks the sizes and signals that come
 * out. The fixture types into the two number fields, reads the result with logoSize and watches
 * the signals with spies. The cases cover the coupling of width and height by a kept ratio, and
 * the ways to leave the dialog.
 */
#include <AdjustLogoSizeDlg.h>

#include <MessageBoxes.h>
#include <NumericLineEdits.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AdjustLogoSizeDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { setMessageBoxesUnattended(true); }
    // Clearing first and then sending single keys makes the dialog see each intermediate number,
    // so tests look at the last change signal and not at their count.
    void type(QLineEdit *edit, const QString &text)
    {
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QPair<int, int> size() const
    {
        // The -1 start values would show up in a comparison if logoSize left an output unset.
        int w = -1, h = -1;
        dlg.logoSize(w, h);
        return {w, h};
    }
    AdjustLogoSizeDlg dlg;
};

} // namespace

TEST_F(AdjustLogoSizeDlgTest, TypingKeepsTheRatioOfTheSizeGiven)
{
    QSignalSpy changed(&dlg, &AdjustLogoSizeDlg::sigWidthHeightChanged);
    dlg.setLogoSize(400, 200);
    EXPECT_EQ(changed.count(), 0);
    struct Step
    {
        bool height;
        const char *text;
        QPair<int, int> expected;
    };
    // 400 x 200 gives the ratio 2, so height 150 makes width 300 and width 1000 makes height 500.
    // Height 2000 would need width 4000, but the derived width stops at 3000.
    const Step steps[] = {{true, "150", {300, 150}}, {false, "1000", {1000, 500}}, {true, "2000", {3000, 2000}}};
    for (const Step &s : steps) {
        type(s.height ? dlg.heightEdit() : dlg.widthEdit(), QString::fromLatin1(s.text));
        EXPECT_EQ(size(), s.expected) << s.text;
        ASSERT_FALSE(changed.isEmpty());
        EXPECT_EQ(changed.last().at(0).toInt(), s.expected.first);
        EXPECT_EQ(changed.last().at(1).toInt(), s.expected.second);
    }
    // Unchecked, the fields are independent; checking couples the height.
    dlg.keepRateBox()->setChecked(false);
    type(dlg.widthEdit(), QStringLiteral("100"));
    EXPECT_EQ(size(), qMakePair(100, 2000));
    dlg.keepRateBox()->setChecked(true);
    // The height is recomputed from the width with the ratio first given, 100 / 2 = 50, not with
    // the 3000 : 2000 shown in between.
    EXPECT_EQ(size(), qMakePair(100, 50));
    // Clearing a field reports 0.
    dlg.widthEdit()->clear();
    EXPECT_EQ(changed.last().at(0).toInt(), 0);
}

TEST_F(AdjustLogoSizeDlgTest, ZeroHeightNeverCouples)
{
    // A height of 0 gives no usable ratio, so typing a width must leave the height alone.
    dlg.setLogoSize(300, 0);
    type(dlg.widthEdit(), QStringLiteral("120"));
    EXPECT_EQ(size(), qMakePair(120, 0));
}

TEST_F(AdjustLogoSizeDlgTest, OkNeedsTwoByTwoEscIsIgnoredCloseCancels)
{
    QSignalSpy ok(&dlg, &AdjustLogoSizeDlg::sigOk), cancel(&dlg, &AdjustLogoSizeDlg::sigCancel);
    dlg.show();
    // One side below 2 is enough for OK to be refused: no signal, and the dialog stays open. 2 x 2
    // is accepted.
    dlg.setLogoSize(1, 40);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(ok.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    dlg.setLogoSize(2, 2);
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    EXPECT_EQ(ok.count(), 1);
    EXPECT_FALSE(dlg.isVisible());

    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    // Still 0 after the accepted OK as well, so neither OK nor Esc counts as a cancel. Only
    // close() does.
    EXPECT_EQ(cancel.count(), 0);
    dlg.close();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_FALSE(dlg.isVisible());
}
