// The model viewer page: the schedule sets from the production plan, the
// display modes over the floor and type filter, the rebuild after new
// data, the side widgets' hover and the page shown with its overlay.
#include "ElementQuantityWgt.h"
#include "PageFixture.h"

#include <QApplication>
#include <QEnterEvent>
#include <QRadioButton>
#include <QSpacerItem>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pagetest;

// TEST_F takes the suite's name from the class, so the shared fixture gets a name of its own here
// and nothing else.
class ZyvViewerPageTest : public PageFixture
{
};

namespace {

// Beam 1 is started, 2 and 3 are not, and 4 to 6 hang on no schedule. look() gives one letter per
// beam in that order: o is opaque, t translucent and - hidden.
TEST_F(ZyvViewerPageTest, SchedulePlanGivesTheSetsAndTheModesApplyInOrder)
{
    addPlan();
    tickAll();
    EXPECT_EQ(page->notStartedEdos(), (QSet<quint64>{2, 3})) << "started and not started gives not started";
    EXPECT_EQ(page->unlinkedEdos(), (QSet<quint64>{4, 5, 6}));
    EXPECT_EQ(look(), "otttt" "t") << "both lists start on translucent";
    EXPECT_EQ(node(2)->transparency(), 10);

    // In both lists 0 means translucent, 1 hidden and 2 opaque. The first acts on beams 2 and 3,
    // the second on 4 to 6, so 1 and 0 give "o--ttt". The last case returns to the start and shows
    // that no earlier choice lingers.
    const struct {
        int noStart, noRelate;
        const char *look;
    } cases[] = {
        {1, 0, "o--ttt"}, {0, 1, "ott---"}, {2, 1, "ooo---"}, {1, 2, "o--ooo"}, {2, 2, "oooooo"}, {0, 0, "otttt" "t"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.noStart << "/" << c.noRelate);
        f->m_cbxNoStart->choose(c.noStart);
        f->m_cbxNoRelate->choose(c.noRelate);
        // -1 is no mode, so a value that displayModes left unwritten would show.
        int a = -1, b = -1;
        page->displayModes(a, b);
        EXPECT_EQ(a, c.noStart);
        EXPECT_EQ(b, c.noRelate);
        EXPECT_EQ(look(), c.look);
    }

    // The first list is left on hidden, so the 2 read below cannot come from the list itself.
    f->m_cbxNoStart->choose(1);
    f->m_btnDisplayAll->setChecked(true);
    int a = -1, b = -1;
    page->displayModes(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2) << "switch off: 2 and 2 whatever the lists show";
    EXPECT_EQ(look(), "oooooo") << "only the floor and type filter, no transparency";

    // Back on the schedule view the lists count again: the first still hides 2 and 3, while 4 to
    // 6, translucent by the second, vanish with their unticked floor 2.
    f->m_btnDisplaySchedule->setChecked(true);
    tickFloor(2, Qt::Unchecked);
    EXPECT_EQ(look(), "o--" "---");
    EXPECT_EQ(page->overlay()->recordMarkers().visibleFloors(), QSet<quint64>{1});
}

TEST_F(ZyvViewerPageTest, WithoutAProductionPlanEveryElementIsUnlinked)
{
    // Without a plan the unlinked list alone decides the look, so hiding the unlinked elements
    // hides all six beams.
    tickAll();
    f->m_cbxNoRelate->choose(1);
    EXPECT_EQ(page->unlinkedEdos(), (QSet<quint64>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(page->notStartedEdos().isEmpty());
    EXPECT_EQ(look(), "------");
}

TEST_F(ZyvViewerPageTest, NewDataRebuildsTheSetsAndKeepsTheTicks)
{
    addPlan();
    tickAll();
    tickFloor(2, Qt::Unchecked);
    // The new schedule has no start and takes beam 4, which moves from the unlinked set to the not
    // started one once the signal has been handled.
    row(project()->table("schedule"), 3, {{"plan_customer_category_id", kCategory}});
    row(project()->table("schedule_edo"), 10, {{"schedule_id", 3}, {"edo_id", 4}});
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    EXPECT_EQ(page->notStartedEdos(), (QSet<quint64>{2, 3, 4}));
    QSet<quint64> floors;
    f->m_buildFloorTree->collectLeafIds(floors, 1);
    EXPECT_EQ(floors, QSet<quint64>{1}) << "floor 2 stays unticked";
    // The filter trees are connected again.
    tickFloor(2, Qt::Checked);
    EXPECT_EQ(page->overlay()->recordMarkers().visibleFloors(), (QSet<quint64>{1, 2}));
}

TEST_F(ZyvViewerPageTest, ASelectionReachesTheQuantityPageOnlyWhileItIsShown)
{
    page->resize(1400, 900);
    page->showPage();
    f->m_btnClose->click();
    ASSERT_FALSE(f->m_elementQuantity->isVisible());
    QList<quint64> seen;
    f->m_elementQuantity->quantities().setElementHook([&](const Edo *e) { seen << e->edoID(); });
    QHash<quint64, EdoNode *> selection;
    for (quint64 id : {2, 5})
        selection.insert(id, const_cast<EdoNode *>(node(id)));
    emit page->modelViewer()->sigSelectNodes(selection);
    EXPECT_TRUE(seen.isEmpty()) << "nothing computed while the quantity page is hidden";

    auto *button = page->overlay()->findChild<QToolButton *>(QStringLiteral("toolButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_TRUE(f->m_elementQuantity->isVisible());
    emit page->modelViewer()->sigSelectNodes(selection);
    // The selection is a QHash, whose order is not fixed, so the ids are sorted before they are
    // compared.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (QList<quint64>{2, 5}));
    EXPECT_EQ(f->m_elementQuantity->quantities().meterage().recordCount(), 0) << "the beams carry no quantities";
}

TEST_F(ZyvViewerPageTest, SideWidgetsWidenOnHoverUnlessTheFilterPageIsShown)
{
    page->resize(1400, 900);
    page->showPage();
    EXPECT_TRUE(page->overlay()->isVisible());
    EXPECT_EQ(f->leftGap->sizeHint().width(), 30);
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 250);
    // sendEvent delivers at once, so the widths can be read right after each call.
    const auto send = [](QWidget *w, QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QApplication::sendEvent(w, &e);
        } else {
            QEvent e(type);
            QApplication::sendEvent(w, &e);
        }
    };
    // Entering the right side widens both columns from 250 to 280 and closes the 30 pixel gap;
    // leaving puts both back.
    send(f->m_rightWidget, QEvent::Enter);
    EXPECT_EQ(f->leftGap->sizeHint().width(), 0);
    EXPECT_EQ(f->m_rightWidget->maximumWidth(), 280);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 280);
    EXPECT_FALSE(f->m_rightLight->isHidden());
    send(f->m_rightWidget, QEvent::Leave);
    EXPECT_EQ(f->rightGap->sizeHint().width(), 30);
    EXPECT_EQ(f->m_leftWidget->maximumWidth(), 250);
    EXPECT_TRUE(f->m_rightLight->isHidden());

    // The slot is called by its name, and invokeMethod returns false when no such slot exists.
    ASSERT_TRUE(QMetaObject::invokeMethod(page->overlay(), "slotShowFilterWidget"));
    send(f->m_leftWidget, QEvent::Enter);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 250) << "the filter page's side does not widen";
    send(f->m_rightWidget, QEvent::Enter);
    EXPECT_EQ(f->m_leftWidget->minimumWidth(), 280);
    EXPECT_TRUE(f->m_leftLight->isHidden()) << "no left light beside the filter page";

    page->hidePage();
    EXPECT_FALSE(page->overlay()->isVisible());
    EXPECT_FALSE(page->isVisible());
}

} // namespace
