// The grid-cell drop-down list: frame on request, and each closing of its
// list reported once, as a choice or as a closing without one.
#include <KRVCustomComboBoxEx.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each case builds its own combo, so a click in one case can't change where the next one starts.
// Three entries exist and entry 0 is current before a test attaches a spy, so the set-up adds
// nothing to the signal counts.
struct Box {
    KRVCustomComboBoxEx combo;
    Box()
    {
        combo.addItems({"a", "b", "c"});
        combo.resize(120, 24);
        combo.show();
        combo.setCurrentIndex(0);
    }
};

// Handling one event can post another, such as a hide that follows a click, so a few passes are
// made instead of one.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(KRVComboBoxEx, BorderFollowsTheSetting)
{
    Box b;
    EXPECT_TRUE(b.combo.hasBorder());
    b.combo.setHasBorder(false);
    EXPECT_FALSE(b.combo.hasBorder());
    EXPECT_FALSE(b.combo.hasFrame());
    b.combo.setHasBorder(true);
    EXPECT_TRUE(b.combo.hasFrame());
}

TEST(KRVComboBoxEx, EachClosingOfTheListIsReportedOnce)
{
    struct Case {
        const char *name;
        int clickRow; // -1: closed without a choice
        // Expected signal counts, then the index that must be current afterwards. Clicking row 2
        // gives one activation, no closing without a choice, and index 2.
        int activated, closedWithout, current;
    };
    for (const Case &c : {Case{"closed without a choice", -1, 0, 1, 0}, Case{"another entry", 2, 1, 0, 2},
                          Case{"the current entry again", 0, 1, 0, 0}}) {
        SCOPED_TRACE(c.name);
        Box b;
        QSignalSpy activated(&b.combo, QOverload<int>::of(&QComboBox::activated));
        QSignalSpy closed(&b.combo, &KRVCustomComboBoxEx::onSetCurrentIndex);
        b.combo.showPopup();
        settle();
        QAbstractItemView *view = b.combo.view();
        if (c.clickRow < 0) {
            b.combo.hidePopup();
        } else {
            const QRect r = view->visualRect(view->model()->index(c.clickRow, 0));
            // visualRect answers in viewport coordinates, so the click has to go to the viewport,
            // not to the view itself.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
        }
        settle();
        EXPECT_EQ(activated.size(), c.activated);
        EXPECT_EQ(closed.size(), c.closedWithout);
        // After a choice the spy is empty and first() must not be called on it.
        if (!closed.isEmpty()) {
            EXPECT_EQ(closed.first().at(0).toInt(), c.current);
        }
        EXPECT_EQ(b.combo.currentIndex(), c.current);
        // A second closing with the list already shut reports nothing more.
        b.combo.hidePopup();
        settle();
        EXPECT_EQ(closed.size(), c.closedWithout);
    }
}
