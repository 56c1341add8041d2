// The composite-element window opened from the tracking-detail query page.
#include "QueryGridFixture.h"

#include <ComponentDetailWnd.h>
#include <Edo.h>
#include <QVTGridDataSourceModel.h>
#include <QVTTableView.h>
#include <QueryTrackDetail.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QStandardItemModel>

// Selects rows on a tracking-detail page, asks the page for its component window and checks when
// that window opens, what it lists and how it follows later selections. The elements and the page
// share the fixture's manager, so a selected component leads to its composite element and the
// children registered there.
class QueryTrackDetailWindowTest : public QueryGridFixture
{
};

TEST_F(QueryTrackDetailWindowTest, TheWindowShowsTheOneElementOfTheSelectedComponent)
{
    auto *composite = new Edo(1000, 0);
    manager.addEdo(composite);
    for (quint64 id : {1100, 1101}) {
        auto *child = new Edo(id, 0);
        child->setName(QStringLiteral("子%1").arg(id));
        composite->addChild(child);
        manager.addEdo(child);
    }
    QueryTrackDetail page;
    page.resize(1200, 400);
    page.show();
    page.updateDetails(plans({data.planId}));
    QApplication::processEvents();
    QList<QSet<quint64>> refreshed;
    QObject::connect(&page, &QueryTrackDetail::sigRefreshComponentDetailWnd,
                     [&](const QSet<quint64> &ids) { refreshed.append(ids); });
    QVTGridDataSourceModel *m = page.detailModel();
    // Clearing first leaves exactly one selected row, whatever an earlier step selected.
    const auto select = [&](int row) {
        page.tableView()->selectionModel()->clear();
        page.tableView()->selectionModel()->select(m->index(row, 1), QItemSelectionModel::Select);
    };

    // two rows: nothing opens
    select(0);
    // No clear here, so rows 0 and 1 are both selected and the slot has no single component to
    // show.
    page.tableView()->selectionModel()->select(m->index(1, 1), QItemSelectionModel::Select);
    page.slotShowComponentDetailWnd();
    EXPECT_EQ(page.componentDetailWnd(), nullptr);
    EXPECT_TRUE(refreshed.isEmpty());

    select(0);
    page.slotShowComponentDetailWnd();
    ComponentDetailWnd *wnd = page.componentDetailWnd();
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(wnd->isVisible());
    EXPECT_EQ(wnd->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(wnd->parent(), nullptr);
    EXPECT_EQ(wnd->geometry().size(), QSize(1000, 530));
    QStringList children;
    for (int r = 0; r < wnd->childModel()->rowCount(); ++r)
        children.append(wnd->childModel()->item(r)->text());
    EXPECT_EQ(children, (QStringList{"子1100", "子1101"}));

    // while it shows, a new selection reaches it; the window is reused
    select(1);
    ASSERT_FALSE(refreshed.isEmpty());
    // Row 1 stands for element 1001. Clearing and selecting are separate selection changes, so
    // just the last id set is compared.
    EXPECT_EQ(refreshed.last(), QSet<quint64>{1001});
    select(0);
    page.slotShowComponentDetailWnd();
    // The same pointer shows that a second opening reuses the window.
    EXPECT_EQ(page.componentDetailWnd(), wnd);
    wnd->hide();
}
