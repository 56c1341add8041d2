/*
 * Tests the validators, line edits, popup button, header style and light indicator used in forms
 * and tables. Text controls are driven by validator calls, synthetic key and focus events, and
 * their margins and signals are compared with exact values. Painted controls are drawn into images
 * and judged by single pixels with a small colour tolerance. Each test creates its own controls,
 * so the order of the tests does not matter.
 */
#include "ControlShot.h"
#include "PictureMatch.h"
#include "HeaderViewStyle.h"
#include "InstantPopupButton.h"
#include "LightPoint.h"
#include "LineEditEx.h"
#include "NumericLineEdits.h"
#include "TestPaths.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionHeader>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One validator input. Only the lower bound varies between cases; the upper bound 10 and the two
// decimals are fixed in the test body.
struct ValidateCase
{
    double bottom;
    QString input;
    QValidator::State expected;
};

class DoubleValidatorTest : public ::testing::TestWithParam<ValidateCase>
{
};

TEST_P(DoubleValidatorTest, ValidatesInput)
{
    const ValidateCase &c = GetParam();
    QLineEdit edit;
    setDoubleValidator(&edit, c.bottom, 10, 2);
    // validate() takes text and cursor by reference and may change both, so it works on a copy and
    // the cursor is compared afterwards.
    QString input = c.input;
    int pos = input.size();
    EXPECT_EQ(edit.validator()->validate(input, pos), c.expected) << c.input.toStdString();
    EXPECT_EQ(pos, c.input.size());
}

// Test names may hold only letters, digits and underscores, so inputs such as "-" or the empty
// text cannot serve as names.
std::string caseName(const ::testing::TestParamInfo<ValidateCase> &info)
{
    return "case" + std::to_string(info.index);
}

// A lone minus is accepted while the lower bound is negative and refused when it is 0. Values
// above the range, such as 11 and 10.01, and a third decimal are refused outright instead of being
// intermediate, so they cannot even be typed. The bound -10 itself is allowed.
INSTANTIATE_TEST_SUITE_P(Inputs, DoubleValidatorTest,
                         ::testing::Values(ValidateCase{-10, "-", QValidator::Acceptable},
                                           ValidateCase{-10, "-1.5", QValidator::Acceptable},
                                           ValidateCase{-10, "1.234", QValidator::Invalid},
                                           ValidateCase{-10, "1.23", QValidator::Acceptable},
                                           ValidateCase{-10, "11", QValidator::Invalid},
                                           ValidateCase{-10, "-10", QValidator::Acceptable},
                                           ValidateCase{-10, "10.01", QValidator::Invalid},
                                           ValidateCase{-10, "", QValidator::Intermediate},
                                           ValidateCase{-10, "abc", QValidator::Invalid},
                                           ValidateCase{-10, ".5", QValidator::Acceptable},
                                           ValidateCase{0, "-", QValidator::Invalid},
                                           ValidateCase{0, "-1", QValidator::Invalid}),
                         caseName);

TEST(IntValidator, RestrictsTypedText)
{
    QLineEdit edit;
    setIntValidator(&edit, 0, 100);
    edit.show();
    // The letters are refused one by one. "123" stays although it exceeds 100, because a line edit
    // blocks only invalid input and a number with as many digits as the maximum is still
    // intermediate.
    QTest::keyClicks(&edit, "12a3x4");
    // "1234" is above the range, so the last digit is refused.
    EXPECT_EQ(edit.text(), "123");
    // The edit is the validator's parent and so deletes it.
    EXPECT_EQ(edit.validator()->parent(), &edit);
}

// Gives the edit a start text, makes it lose focus and expects "0". The text is set from code,
// which does not pass through the validator, so blanks are possible as a start value.
template <typename Edit> void checkZeroAfterFocusOut(const QString &start)
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *edit = new Edit(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setText(start);
    // The spies come after setText(), so the start text is not counted as a change.
    QSignalSpy focusOut(edit, &LineEditEx::focusOut);
    QSignalSpy changed(edit, &QLineEdit::textChanged);
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    // Sending the event directly makes the result independent of whether the window system really
    // moves the focus.
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(edit->text(), "0");
    EXPECT_EQ(focusOut.count(), 1);
    EXPECT_GE(changed.count(), 1);
}

TEST(NumericEdits, EmptyOrBlankBecomesZeroOnFocusOut)
{
    checkZeroAfterFocusOut<DoubleValidatorLineEdit>("");
    checkZeroAfterFocusOut<DoubleValidatorLineEdit>("   ");
    checkZeroAfterFocusOut<IntValidatorLineEdit>("");
}

TEST(LineEditEx, TextMarginsFollowSideWidgets)
{
    LineEditEx edit;
    auto *left = new QLabel("L");
    left->setFixedWidth(20);
    edit.setSideWidget(left, 0);
    // The left margin is 4 plus the widget width 20 plus the spacing 4, which gives 28. Without a
    // right widget the right margin stays 0.
    EXPECT_EQ(edit.textMargins(), QMargins(28, 1, 0, 1));
    EXPECT_EQ(edit.sideWidget(0), left);
    EXPECT_EQ(left->parentWidget(), &edit);
    EXPECT_EQ(left->cursor().shape(), Qt::ArrowCursor);

    auto *right = new QLabel("R");
    right->setFixedWidth(10);
    edit.setSideWidget(right, 1);
    // The same sum on the right: 4 + 10 + 4 = 18. The left side must not change.
    EXPECT_EQ(edit.textMargins(), QMargins(28, 1, 18, 1));
    EXPECT_EQ(edit.sideWidget(1), right);
    EXPECT_EQ(edit.sideWidget(2), nullptr);

    // Without spacing the sums shrink to 4 + 20 = 24 and 4 + 10 = 14.
    edit.setSpacing(0);
    EXPECT_EQ(edit.textMargins(), QMargins(24, 1, 14, 1));
    // The outer margins replace the defaults: 2 + 20 = 22 on the left and 4 + 10 = 14 on the
    // right, while top and bottom are taken as given.
    edit.setMargins(2, 3, 4, 5);
    EXPECT_EQ(edit.textMargins(), QMargins(22, 3, 14, 5));
    edit.resize(200, 26);
    edit.show();
    saveControlShot(&edit, "LineEditEx.png");
}

TEST(LineEditEx, KeyReachesReceiverBeforeText)
{
    LineEditEx edit;
    QString seen = "unset";
    // The receiver stores the text at the moment of the signal. It must still be empty, because
    // the signal comes before the edit handles the key.
    QObject::connect(&edit, &LineEditEx::keyPressed, [&](QKeyEvent *) { seen = edit.text(); });
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(seen, "");
    EXPECT_EQ(edit.text(), "a");
}

TEST(InstantPopupButton, ShowsCheckedActionText)
{
    InstantPopupButton button;
    button.setShowCheckedText(true);
    // The last argument is the group number. Actions in group 1 exclude each other and belong to
    // that group; 0 means no group, and the action then belongs to the button.
    QAction *a = button.addTextAction("A", true, 1);
    QAction *b = button.addTextAction("B", true, 1);
    QAction *free = button.addTextAction("F", true, 0);
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(a->parent(), button.actionGroup(1));
    EXPECT_EQ(free->parent(), &button);
    EXPECT_EQ(button.actionGroup(5), nullptr);

    a->setChecked(true);
    EXPECT_EQ(button.text(), "A");
    b->setChecked(true); // the group switches: A off, then B on
    EXPECT_EQ(button.text(), "B");
    EXPECT_FALSE(a->isChecked());

    free->setChecked(true);
    EXPECT_EQ(button.text(), "F");
    // Unchecking the ungrouped action empties the text. It does not fall back to B.
    free->setChecked(false);
    EXPECT_EQ(button.text(), "");
    EXPECT_EQ(button.menuActions().size(), 3);
    saveControlShot(&button, "InstantPopupButton.png");

    button.setText("X");
    // Clearing also has to remove a text set by hand and the groups themselves, not only the menu
    // entries.
    button.clearActions();
    EXPECT_EQ(button.text(), "");
    EXPECT_TRUE(button.menuActions().isEmpty());
    EXPECT_EQ(button.actionGroup(1), nullptr);
}

TEST(InstantPopupButton, CheckedActionPrefersLowerGroup)
{
    InstantPopupButton button;
    // Group 2 is filled before group 1, so the preference checked below must come from the group
    // number and not from the order of adding.
    QAction *second = button.addTextAction("two", true, 2);
    QAction *first = button.addTextAction("one", true, 1);
    QAction *outside = button.addTextAction("none", true, 0);
    EXPECT_EQ(button.checkedAction(), nullptr);
    // Ungrouped actions do not count as the checked action, even when nothing else is checked.
    outside->setChecked(true);
    EXPECT_EQ(button.checkedAction(), nullptr);
    second->setChecked(true);
    EXPECT_EQ(button.checkedAction(), second);
    first->setChecked(true);
    EXPECT_EQ(button.checkedAction(), first);
    EXPECT_EQ(button.text(), ""); // text shown only on request

    auto *own = new QAction("own", &button);
    own->setCheckable(true);
    // An action created by the caller must join the group's exclusivity like one made by
    // addTextAction().
    button.addAction(own, 1);
    own->setChecked(true);
    EXPECT_FALSE(first->isChecked());
}

// Paints one header section without a header view, by filling in the style option by hand.
// State_On selects the highlighted look. The image starts transparent, so a pixel the style did
// not touch keeps alpha 0.
QImage paintHeaderSection(bool highlighted)
{
    HeaderViewStyle style(QApplication::style());
    QImage image(60, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QStyleOptionHeader option;
    option.rect = image.rect();
    option.orientation = Qt::Horizontal;
    option.text = "Name";
    option.textAlignment = Qt::AlignCenter;
    option.state = QStyle::State_Enabled | (highlighted ? QStyle::State_On : QStyle::State_None);
    option.fontMetrics = QFontMetrics(QApplication::font());
    QPainter painter(&image);
    style.drawControl(QStyle::CE_Header, &option, &painter);
    return image;
}

TEST(HeaderViewStyle, HighlightedAndNormalSections)
{
    const QImage lit = paintHeaderSection(true);
    lit.save(testsupport::artifactPath("HeaderViewStyle.png"));
    // In a 60 x 24 image, rows 22 and 23 are a bottom edge two pixels thick, row 0 is the top edge
    // and column 59 the right edge. The point (2, 10) lies in the fill.
    const QColor blue(57, 169, 211), grey(103, 108, 112), yellow(255, 239, 181);
    // Each channel within 2 units of the colour the style sets.
    EXPECT_TRUE(testsupport::colourNear(lit.pixelColor(30, 23), blue, 2));
    EXPECT_TRUE(testsupport::colourNear(lit.pixelColor(30, 22), blue, 2));
    EXPECT_TRUE(testsupport::colourNear(lit.pixelColor(30, 0), grey, 2));
    EXPECT_TRUE(testsupport::colourNear(lit.pixelColor(59, 10), grey, 2));
    EXPECT_TRUE(testsupport::colourNear(lit.pixelColor(2, 10), yellow, 2));

    const QImage normal = paintHeaderSection(false);
    EXPECT_TRUE(testsupport::colourNear(normal.pixelColor(30, 23), grey, 2));
    // The normal section has a bottom edge of one pixel, so row 22 is already untouched, as are
    // the top and left edges.
    EXPECT_EQ(normal.pixelColor(30, 22).alpha(), 0);
    EXPECT_TRUE(testsupport::colourNear(normal.pixelColor(59, 10), grey, 2));
    EXPECT_EQ(normal.pixelColor(30, 0).alpha(), 0);
    EXPECT_EQ(normal.pixelColor(0, 10).alpha(), 0);
}

TEST(HeaderViewStyle, BorderWidthsPackOneBytePerEdge)
{
    // Widths are limited to 0..255 before packing, so -3 becomes 0 and 300 becomes 255. Otherwise
    // they would spill into the bytes of the other edges.
    const int packed = HeaderViewStyle::packWidths(1, -3, 300, 2);
    EXPECT_EQ(HeaderViewStyle::unpackWidth(packed, 0), 1);
    EXPECT_EQ(HeaderViewStyle::unpackWidth(packed, 1), 0);
    EXPECT_EQ(HeaderViewStyle::unpackWidth(packed, 2), 255);
    EXPECT_EQ(HeaderViewStyle::unpackWidth(packed, 3), 2);
}

TEST(LightPoint, GlowFollowsColourAndOffset)
{
    LightPoint light;
    EXPECT_EQ(light.bgColor(), QColor(255, 255, 255, 255));
    EXPECT_EQ(light.sizeHint(), QSize(100, 100));
    EXPECT_EQ(light.minimumSizeHint(), QSize(5, 5));
    light.setBgColor(QColor(0, 200, 0));
    light.resize(100, 100);
    const QImage bright = light.grab().toImage();
    saveControlShot(&light, "LightPoint.png");
    light.setAlphaOffset(-200);
    const QImage faded = light.grab().toImage();
    // Green minus red measures how strongly the glow covers the background. A more transparent
    // glow lets more background through, so the difference must shrink, whatever the exact colours
    // are.
    const QColor c1 = bright.pixelColor(30, 50), c2 = faded.pixelColor(30, 50);
    EXPECT_GT(c1.green() - c1.red(), c2.green() - c2.red());
}

} // namespace
