/*
 * Tests the multi-select combo, the search fields, the picture button and the picture preview.
 * Input is simulated with QTest events or by calling slots, and the outcome is read from text,
 * state, signal counts and painted pixels. Several controls depend on their surroundings: the
 * combo popup looks at the real cursor position, and the search field reacts only with keyboard
 * focus. Those tests therefore show the control and prepare cursor or focus first.
 */
#include "ControlShot.h"
#include "PictureMatch.h"
#include "MultiComboBox.h"
#include "PicPreview.h"
#include "PushButton.h"
#include "QueryEditWidget.h"
#include "QueryLineEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(MultiComboBox, JoinsCheckedTexts)
{
    MultiComboBox combo;
    EXPECT_TRUE(combo.checkedData().isEmpty());
    QSignalSpy state(&combo, &MultiComboBox::signalStateChanged);
    combo.addItem(1, "A", true);
    combo.addItem(2, "B", false);
    combo.addItem(3, "C", true);
    EXPECT_EQ(combo.text(), "A;C");
    EXPECT_EQ(combo.lineEdit()->text(), "A;C");
    EXPECT_EQ(combo.lineEdit()->toolTip(), "A;C");
    // Each addItem() reports a state, including that of the unchecked item B, whose argument is 0.
    EXPECT_EQ(state.count(), 3);
    EXPECT_EQ(state.at(1).at(0).toInt(), 0);
    EXPECT_TRUE(combo.checkedData().isEmpty()); // not gathered yet
    // This call gathers the checked items and stores them; checkedData() just returns what was
    // stored last. Without it the list stays empty, as the line above shows.
    EXPECT_EQ(combo.checkedItemData(), (QVector<QVariant>{1, 3}));
    EXPECT_EQ(combo.checkedData(), (QVector<QVariant>{1, 3}));
    EXPECT_EQ(combo.size(), QSize(150, 22));

    // Whatever the combo writes into the edit is replaced by the joined text.
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.lineEdit()->text(), "A;C");
    combo.show();
    saveControlShot(&combo, "MultiComboBox.png");

    // Clearing must also drop the gathered data, not only the items and the joined text.
    combo.clearItems();
    EXPECT_EQ(combo.text(), "");
    EXPECT_EQ(combo.lineEdit()->text(), "");
    EXPECT_TRUE(combo.checkedData().isEmpty());
}

TEST(MultiComboBox, ClickInListTogglesAndKeepsItOpen)
{
    MultiComboBox combo;
    combo.addItem(1, "A", false);
    combo.addItem(2, "B", false);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QListWidget *list = combo.listWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Makes row 1 current, as a click on it would, because hidePopup() toggles the current row.
    // NoUpdate leaves the selection alone.
    list->selectionModel()->setCurrentIndex(list->model()->index(1, 0),
                                            QItemSelectionModel::NoUpdate);

    // Cursor over the list below the combo: toggle, stay open.
    QCursor::setPos(combo.mapToGlobal(QPoint(20, combo.height() + 30)));
    // A click in the list makes the combo try to close, which is imitated here by calling
    // hidePopup() directly. The cursor position decides what happens.
    combo.hidePopup();
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(combo.text(), "B");
    EXPECT_TRUE(list->window()->isVisible());
    saveControlShot(list->window(), "MultiComboBoxPopup.png");

    // Cursor over the combo itself: close without toggling.
    QCursor::setPos(combo.mapToGlobal(QPoint(20, 5)));
    combo.hidePopup();
    // Lets pending events run, so that the closing has taken effect before visibility is checked.
    QApplication::processEvents();
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(list->window()->isVisible());
}

// Provides a search field that is visible and has focus. If one of the assertions in SetUp()
// fails, the test body does not run.
struct QueryFixture : ::testing::Test
{
    QueryLineEdit edit;
    void SetUp() override
    {
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
        // Focus is given only to widgets in the active window, so the window has to be activated
        // before setFocus().
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
        ASSERT_TRUE(edit.hasFocus());
    }
};

TEST_F(QueryFixture, ReturnQueriesOnce)
{
    QSignalSpy query(&edit, &QueryLineEdit::signalQuery);
    QTest::keyClicks(&edit, "beam");
    QTest::keyClick(&edit, Qt::Key_Return);
    // Typing must not start a query; only Return does, and just once.
    EXPECT_EQ(query.count(), 1);
    EXPECT_EQ(edit.textMargins(), QMargins(0, 0, 38, 0));
    EXPECT_EQ(edit.searchButton()->toolTip(), "搜索");
    EXPECT_EQ(edit.searchButton()->size(), QSize(16, 16)); // a quarter of the picture
    saveControlShot(&edit, "QueryLineEdit.png");
}

TEST_F(QueryFixture, QueryNeedsFocus)
{
    QSignalSpy query(&edit, &QueryLineEdit::signalQuery);
    edit.clearFocus();
    // The slot itself checks the focus, so a direct call does nothing either.
    edit.slotQuery();
    EXPECT_EQ(query.count(), 0);
}

TEST_F(QueryFixture, ClearOnlyNonBlankText)
{
    QSignalSpy cleared(&edit, &QueryLineEdit::signalClear);
    // Blanks count as nothing to clear, so the text stays and no signal is sent.
    edit.setText("   ");
    edit.slotClear();
    EXPECT_EQ(edit.text(), "   ");
    EXPECT_EQ(cleared.count(), 0);
    edit.setText("x");
    // The button has to lead to the same result as the slot: empty text and one signal.
    QTest::mouseClick(edit.clearButton(), Qt::LeftButton);
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(cleared.count(), 1);
}

TEST(QueryEditWidget, StartsWithPrompt)
{
    QueryEditWidget edit;
    // The prompt is real text and not a placeholder, so text() returns it until something replaces
    // it.
    EXPECT_EQ(edit.text(), "请输入搜索内容");
    EXPECT_EQ(edit.searchButton()->size(), QSize(16, 16));
    edit.show();
    saveControlShot(&edit, "QueryEditWidget.png");
}

TEST(PushButton, StatesAndClicks)
{
    PushButton button;
    button.setPixmapFile(":/ZyvViewer/Res/Pic/QueryInEdit.png");
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    // Only the left button counts, so a right press leaves the state unchanged.
    QTest::mousePress(&button, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(button.state(), PushButton::Normal);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(button.state(), PushButton::Pressed);
    // The release lies outside the button, which cancels the click. The state becomes Hover and
    // not Normal.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(button.state(), PushButton::Hover);
    EXPECT_EQ(clicked.count(), 0);

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(16, 16)); // edge counts
    EXPECT_EQ(clicked.count(), 1);
    // The button is not checkable, so clicked() carries false.
    EXPECT_FALSE(clicked.at(0).at(0).toBool());
    saveControlShot(&button, "PushButton.png");

    // While disabled the button ignores clicks, so the count stays at 1. Enabling it returns to
    // Normal, not to the state before.
    button.setButtonEnabled(false);
    EXPECT_EQ(button.state(), PushButton::Disabled);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(clicked.count(), 1);
    button.setButtonEnabled(true);
    EXPECT_EQ(button.state(), PushButton::Normal);
}

TEST(PushButton, MissingPictureGivesEmptyButton)
{
    PushButton button;
    // A picture that cannot be loaded is no error here; the button just shrinks to nothing.
    button.setPixmapFile("/nonexistent/picture.png");
    EXPECT_EQ(button.size(), QSize(0, 0));
}

TEST(PicPreview, ScalesToFitAndCentres)
{
    PicPreview preview;
    preview.resize(200, 200);
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::red);
    preview.setImage(image);
    const QImage shot = preview.grab().toImage();
    saveControlShot(&preview, "PicPreview.png");
    // The scale is the smaller of 200/400 and 200/300, so 0.5. The picture becomes 200 x 150 and
    // starts at (200 - 150) / 2 = 25 from the top.
    EXPECT_EQ(preview.drawnRect(), QRect(0, 25, 200, 150));
    // The scaled picture keeps its colour, each channel within 2 units.
    EXPECT_TRUE(testsupport::colourNear(shot.pixelColor(100, 100), QColor(Qt::red), 2));
    // Row 10 lies above the picture, which starts at row 25, so the background must show there.
    EXPECT_FALSE(testsupport::colourNear(shot.pixelColor(100, 10), QColor(Qt::red), 2));
}

} // namespace
