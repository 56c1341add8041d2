// The tracking-plan page built directly, under Xvfb: the plan grid, new,
// deleted and moved plans, the change of a plan's tracking item, the
// plan-date rule, the relays between model and components, the cloud
// refresh, the plan QR code and the locating-drawing export from the page.
#include "BoxNodes.h"
#include "LocateFixture.h"
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <ContextMenuTableView.h>
#include <CraftSelectorDelegate.h>
#include <DisplayModelWidget.h>
#include <Edo.h>
#include <Global.h>
#include <ZYVProgressBar.h>
#include <EdoNode.h>
#include <ExportTrackPlanDwgWgt.h>
#include <KRVCustomComboBoxEx.h>
#include <MatterTrackSetting.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ModelViewer.h>
#include <PrintQRTrackPlan.h>
#include <SelectionSet.h>
#include <SyncServer.h>
#include <TestPaths.h>
#include <TrackDetailWgt.h>
#include <TrackPlan.h>
#include <TrackingData.h>
#include <TreeWidget.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTView.h>

#include <functional>
#include <memory>

namespace {

// An empty spy also reads as false, so where the emission itself matters the tests check isEmpty()
// too.
bool lastValue(const QSignalSpy &spy)
{
    return !spy.isEmpty() && spy.last().at(0).toBool();
}

// The floor id shared by the floor row, the element records and the Edo objects, so that they all
// refer to the same place.
constexpr quint64 kFloor = 10;

} // namespace

// Fixture with two tracking items, one building and one floor, but without plans. Tests add their
// plans first and then call page(), which builds the page over what the tables hold at that
// moment.
class TrackPlanTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("plans"));
        // item is created first but has order number 2, and otherItem the reverse. The two orders
        // can thus be told apart: a new plan takes item, while the drop-down list, sorted by
        // order_no, begins with otherItem.
        item = data.addCraft("桩基跟踪", "TrackItem", 0, 2).id64();
        otherItem = data.addCraft("钢筋跟踪", "TrackItem", 0, 1).id64();
        data.addCraft("工序", "Procedure", item, 1);
        // The tables have to exist before the building and floor rows are added. The page's floor
        // tree is later filled from these rows.
        data.addFloorTables();
        data.addBuilding(1, "A");
        data.addFloor(kFloor, 1, "1F");
    }
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    // Builds and initialises a page that the caller owns. It goes with the caller's block, so
    // several pages can follow one another in a test, and the last is gone before the fixture is
    // torn down.
    std::unique_ptr<TrackPlan> page()
    {
        auto w = std::make_unique<TrackPlan>();
        w->init();
        return w;
    }
    // Plan names in grid order.
    static QStringList gridNames(TrackPlan &w)
    {
        QStringList names;
        const QVTView view = w.planGrid()->viewAt(0);
        for (int i = 0; i < view.recordCount(); ++i)
            names << view.records(i).asString("name");
        return names;
    }
    // Sets the current plan in the data source and then the current row in the view, since code
    // may ask either of them. The Rows flag selects the whole row and not a single cell.
    static void makeCurrent(TrackPlan &w, const QVTRecord &plan)
    {
        w.planGrid()->setCurrentRecord(plan);
        const QModelIndex index = w.planGrid()->dataSourceModel()->indexOf(plan, 0);
        w.planGrid()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Looks the plan up anew at each call, so changes made by the page are seen; the record is
    // null once the plan has been deleted.
    QVTRecord plan(quint64 id) { return table("matter_track").findByID64(id); }

    testsupport::TrackingData data;
    quint64 item = 0, otherItem = 0;
};

TEST_F(TrackPlanTest, TheFormListsThePlansByOrderAndKeepsTheModelAreaHidden)
{
    // Added in reverse, so the expected list can come from order_no alone and not from the order
    // of entry.
    data.addPlan("second", item, 2);
    data.addPlan("first", item, 1);
    auto w = page();
    EXPECT_EQ(w->objectName(), "TrackPlan");
    for (const char *name : {"verticalLayout", "splitter", "layoutWidget", "horizontalLayout", "m_tvTrackPlan", "m_trackDetail"})
        EXPECT_NE(w->findChild<QObject *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(gridNames(*w), (QStringList{"first", "second"}));
    ASSERT_NE(w->modelArea(), nullptr);
    // isHidden() and not isVisible(): the page itself is never shown here, so isVisible() would be
    // false in either state.
    EXPECT_TRUE(w->modelArea()->isHidden());
    w->showModelArea(Qt::Checked);
    EXPECT_FALSE(w->modelArea()->isHidden());
    w->showModelArea(Qt::Unchecked);
    EXPECT_TRUE(w->modelArea()->isHidden());
    // The model area's floor tree comes from the project.
    ASSERT_EQ(w->modelArea()->floorTree()->topLevelItemCount(), 1);
    EXPECT_EQ(w->modelArea()->floorTree()->topLevelItem(0)->text(0), "A");
}

TEST_F(TrackPlanTest, ANewPlanTakesTheFreeNameTheFirstItemAndTheNextOrder)
{
    {
        SCOPED_TRACE("empty table");
        auto w = page();
        QSignalSpy deletable(w.get(), &TrackPlan::sigSetBtnDeletePlanEnabled);
        w->slotCreatePlan();
        ASSERT_EQ(table("matter_track").recordCount(), 1);
        const QVTRecord p = table("matter_track").records(0);
        EXPECT_EQ(p.asString("name"), "跟踪计划1");
        EXPECT_EQ(p.asInteger("order_no"), 1);
        EXPECT_EQ(p.asString("type"), "桩基");
        EXPECT_EQ(p.asUInt64("craft_id"), item) << "the first tracking item listed";
        EXPECT_TRUE(lastValue(deletable));
        // The grid's current plan and the page's cached plan both have to point to the new record
        // at once.
        EXPECT_EQ(w->currentPlan(), p);
        EXPECT_EQ(w->cachedPlan(), p);
        table("matter_track").clear();
    }
    {
        SCOPED_TRACE("names 1 and 3 taken");
        // The names 1 and 3 are taken, so the gap gives 跟踪计划2. The order number follows the
        // highest one, 4 + 1 = 5, and not the count of plans, which puts the new plan last.
        data.addPlan("跟踪计划1", item, 4);
        data.addPlan("跟踪计划3", item, 2);
        auto w = page();
        w->slotCreatePlan();
        const QVTRecord p = w->currentPlan();
        EXPECT_EQ(p.asString("name"), "跟踪计划2");
        EXPECT_EQ(p.asInteger("order_no"), 5);
        EXPECT_EQ(gridNames(*w), (QStringList{"跟踪计划3", "跟踪计划1", "跟踪计划2"}));
    }
    {
        SCOPED_TRACE("no tracking item");
        // Turns every craft row into a stage, so no tracking item is left that a new plan could
        // refer to. The message appears and no row is added.
        QVTTable crafts = table("craft_library");
        for (int i = 0; i < crafts.recordCount(); ++i)
            crafts.records(i).setAsString("craft_type", "Stage");
        auto w = page();
        const int before = table("matter_track").recordCount();
        ModalAnswers answers;
        answers.yes();
        w->slotCreatePlan();
        EXPECT_EQ(answers.texts, QStringList{"没有跟踪事项，请在网页端添加跟踪事项！"});
        EXPECT_EQ(table("matter_track").recordCount(), before);
    }
}

TEST_F(TrackPlanTest, DeletionAsksAndTheLastPlanTurnsTheButtonsOff)
{
    const QVTRecord a = data.addPlan("a", item, 1);
    auto w = page();
    QSignalSpy deletable(w.get(), &TrackPlan::sigSetBtnDeletePlanEnabled);
    QSignalSpy up(w.get(), &TrackPlan::sigCanMoveUp), down(w.get(), &TrackPlan::sigCanMoveDown);
    makeCurrent(*w, a);
    {
        ModalAnswers answers;
        answers.no();
        w->slotDeletePlan();
        EXPECT_EQ(answers.texts, QStringList{"是否删除选中的跟踪计划？"});
        EXPECT_FALSE(plan(a.id64()).isNull());
    }
    // Cleared after the refused attempt, so the isEmpty() check below speaks for the real deletion
    // alone.
    deletable.clear();
    {
        ModalAnswers answers;
        answers.yes();
        w->slotDeletePlan();
    }
    EXPECT_EQ(table("matter_track").recordCount(), 0);
    ASSERT_FALSE(deletable.isEmpty());
    EXPECT_FALSE(lastValue(deletable));
    EXPECT_FALSE(lastValue(up));
    EXPECT_FALSE(lastValue(down));
    // Without a current plan nothing is asked.
    ModalAnswers none;
    w->slotDeletePlan();
    EXPECT_TRUE(none.texts.isEmpty()) << none.texts.join('|').toStdString();
}

TEST_F(TrackPlanTest, MovingFollowsTheCurrentRow)
{
    const QVTRecord a = data.addPlan("a", item, 1), b = data.addPlan("b", item, 2), c = data.addPlan("c", item, 3);
    auto w = page();
    QSignalSpy up(w.get(), &TrackPlan::sigCanMoveUp), down(w.get(), &TrackPlan::sigCanMoveDown);
    struct Case {
        const char *name;
        QVTRecord current;
        bool up, down;
    };
    // Up is possible unless the plan is first, down unless it is last; the middle plan of three
    // allows both.
    for (const Case &k : {Case{"first", a, false, true}, Case{"middle", b, true, true}, Case{"last", c, true, false}}) {
        SCOPED_TRACE(k.name);
        makeCurrent(*w, k.current);
        w->slotSelectionChanged();
        EXPECT_EQ(lastValue(up), k.up);
        EXPECT_EQ(lastValue(down), k.down);
    }
    // The same plan again: the components are not loaded again.
    QSignalSpy reloaded(w.get(), &TrackPlan::sigSetBtnCreateElementEnabled);
    w->slotSelectionChanged();
    EXPECT_TRUE(reloaded.isEmpty());

    // Without a current row both moves are off. The components grid differs here: with rows but no
    // current one it still allows moving down.
    w->planGrid()->selectionModel()->clearCurrentIndex();
    w->slotSelectionChanged();
    EXPECT_FALSE(lastValue(up));
    EXPECT_FALSE(lastValue(down));

    makeCurrent(*w, a);
    w->moveDown();
    EXPECT_EQ(gridNames(*w), (QStringList{"b", "a", "c"}));
    // Just the relation of the two numbers is checked, as it decides the order in the grid.
    EXPECT_GT(plan(a.id64()).asInteger("order_no"), plan(b.id64()).asInteger("order_no"));
    makeCurrent(*w, c);
    w->moveUp();
    EXPECT_EQ(gridNames(*w), (QStringList{"b", "c", "a"}));
}

TEST_F(TrackPlanTest, TheItemListOfThePlanGridAndItsClosing)
{
    const QVTRecord a = data.addPlan("a", item, 1);
    auto w = page();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    makeCurrent(*w, a);
    QVTDataSourceModel *model = w->planGrid()->dataSourceModel();
    QModelIndex craftCell;
    // The delegate itself is asked which column holds the tracking item, so the test does not rely
    // on a fixed column number.
    for (int column = 0; column < model->columnCount(); ++column)
        if (CraftSelectorDelegate::isCraftCell(model->index(0, column)))
            craftCell = model->index(0, column);
    ASSERT_TRUE(craftCell.isValid());
    EXPECT_FALSE(CraftSelectorDelegate::isCraftCell(model->index(0, craftCell.column() - 1)));

    QStyleOptionViewItem option;
    // A rectangle that a new combo box would not have by chance, so the geometry check below
    // proves that the delegate applied it.
    option.rect = QRect(3, 4, 120, 18);
    std::unique_ptr<QWidget> editor(w->craftDelegate()->createEditor(w->planGrid()->viewport(), option, craftCell));
    auto *combo = qobject_cast<KRVCustomComboBoxEx *>(editor.get());
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->hasBorder());
    // Tracking items by order_no, each with its id.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "钢筋跟踪");
    EXPECT_EQ(combo->itemData(0).toULongLong(), otherItem);
    EXPECT_EQ(combo->itemText(1), "桩基跟踪");
    w->craftDelegate()->setEditorData(combo, craftCell);
    // The plan refers to item, which is second in the list because of its order number 2, hence
    // index 1.
    EXPECT_EQ(combo->currentIndex(), 1);
    w->craftDelegate()->updateEditorGeometry(combo, option, craftCell);
    EXPECT_EQ(combo->geometry(), option.rect);

    // Choosing closes the editor and hands it to the page, which writes the item.
    QSignalSpy closed(w->craftDelegate(), &CraftSelectorDelegate::sigCloseEditor);
    combo->setCurrentIndex(0);
    // Qt sends activated() when a user chooses an entry, not when code sets the index, so it is
    // emitted by hand to set off the closing.
    emit combo->activated(0);
    ASSERT_EQ(closed.size(), 1);
    // The delegate only reports the closed editor; the page's slot stores the id of the chosen
    // entry. The plan has no components, so no question comes first.
    EXPECT_EQ(plan(a.id64()).asUInt64("craft_id"), otherItem);
}

TEST_F(TrackPlanTest, ChangingThePlansItemAsksOnlyWhenComponentsWouldGo)
{
    struct Case {
        const char *name;
        bool components;
        bool chooseOther;
        int answer; // 0 none expected, 1 yes, -1 no
        bool changed, componentsLeft;
    };
    // The question depends on two conditions together: another item was chosen and there are
    // components to lose. If either is missing, no box may appear; No leaves both the item and the
    // components as they were.
    for (const Case &c : {Case{"the same item", true, false, 0, false, true},
                          Case{"no components", false, true, 0, true, false},
                          Case{"No keeps everything", true, true, -1, false, true},
                          Case{"Yes removes the components", true, true, 1, true, false}}) {
        SCOPED_TRACE(c.name);
        const QVTRecord p = data.addPlan(c.name, item, 1);
        if (c.components) {
            data.addComponent(p.id64(), "c1");
            data.addComponent(p.id64(), "c2", 2);
        }
        auto w = page();
        makeCurrent(*w, p);
        QComboBox combo;
        // The slot takes the chosen item's id from the combo box's entry data, so a plain combo
        // box with one entry is enough here. The type is given explicitly so that the id is stored
        // as 64 bits.
        combo.addItem("x", QVariant::fromValue<quint64>(c.chooseOther ? otherItem : item));
        ModalAnswers answers;
        if (c.answer > 0)
            answers.yes();
        if (c.answer < 0)
            answers.no();
        w->slotCloseEditor(&combo);
        EXPECT_EQ(answers.texts, c.answer ? QStringList{"改变跟踪事项将会删除所有构件明细，是否继续？"} : QStringList());
        EXPECT_EQ(plan(p.id64()).asUInt64("craft_id"), c.changed ? otherItem : item);
        EXPECT_EQ(!plan(p.id64()).detailRecords("matter_track_detail").isEmpty(), c.componentsLeft);
        // Takes the plan away again, so the next case works with its own plan alone.
        table("matter_track").remove(plan(p.id64()));
    }
}

TEST_F(TrackPlanTest, PlanDatesKeepTheirOrder)
{
    struct Case {
        const char *name;
        const char *start, *finish; // stored before ("" empty)
        const char *field;
        const char *value; // nullptr: cleared
        const char *wantStart, *wantFinish;
    };
    const Case cases[] = {
        {"start after finish", "2024-03-01", "2024-03-10", "plan_start_date", "2024-03-20", "2024-03-20", "2024-03-20"},
        {"start before finish", "2024-03-01", "2024-03-10", "plan_start_date", "2024-03-05", "2024-03-05", "2024-03-10"},
        {"finish before start", "2024-03-01", "2024-03-10", "plan_finish_date", "2024-02-20", "2024-02-20", "2024-02-20"},
        {"finish after start", "2024-03-01", "2024-03-10", "plan_finish_date", "2024-04-01", "2024-03-01", "2024-04-01"},
        {"start with no finish", "2024-03-01", "", "plan_start_date", "2024-05-01", "2024-05-01", ""},
        {"finish with no start", "", "2024-03-10", "plan_finish_date", "2024-01-01", "", "2024-01-01"},
        {"both empty", "", "", "plan_start_date", "2024-05-01", "2024-05-01", ""},
        {"start cleared", "2024-03-01", "2024-03-10", "plan_start_date", nullptr, "", "2024-03-10"},
    };
    // The page is needed although no grid cell is edited: its rule reacts to writes on the record
    // for as long as the page exists.
    auto w = page();
    QVTRecord p = data.addPlan("dates", item, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both dates are emptied first, because cases with "" store nothing for that end and would
        // otherwise keep the date of the case before. The start is then stored before a later
        // finish, so preparing the dates does not set off the rule.
        p.setAsVariant("plan_start_date", QVariant());
        p.setAsVariant("plan_finish_date", QVariant());
        if (*c.start)
            p.setAsString("plan_start_date", c.start);
        if (*c.finish)
            p.setAsString("plan_finish_date", c.finish);
        // This write is the one under test. A new start of March 20 with a finish of March 10
        // pulls the finish to March 20, while clearing the start leaves the finish alone.
        if (c.value)
            p.setAsString(c.field, c.value);
        else
            p.setAsVariant(c.field, QVariant());
        // The first ten characters are the date, YYYY-MM-DD; a time that may follow is not
        // compared.
        EXPECT_EQ(p.asString("plan_start_date").left(10), QString(c.wantStart));
        EXPECT_EQ(p.asString("plan_finish_date").left(10), QString(c.wantFinish));
    }
    // The page gone, the rule goes with it.
    w.reset();
    p.setAsString("plan_start_date", "2024-03-01");
    p.setAsString("plan_finish_date", "2024-03-10");
    p.setAsString("plan_start_date", "2024-03-20");
    // The same step moved the finish to March 20 in the first case; with the page destroyed it has
    // to stay at March 10.
    EXPECT_EQ(p.asString("plan_finish_date").left(10), "2024-03-10");
}

TEST_F(TrackPlanTest, TheDetailGridsSignalsAreRelayed)
{
    auto w = page();
    // Pairs each signal of the detail widget with the page's signal that must repeat it. Member
    // pointers let one loop emit the first and spy on the second, and some names differ between
    // the two.
    struct Relay {
        void (TrackDetailWgt::*from)(bool);
        void (TrackPlan::*to)(bool);
        const char *name;
    };
    for (const Relay &r : {Relay{&TrackDetailWgt::sigSetBtnCreateElementEnabled, &TrackPlan::sigSetBtnCreateElementEnabled, "create"},
                           Relay{&TrackDetailWgt::sigSetBtnDeleteDetailEnabled, &TrackPlan::sigSetBtnDeleteDetailEnabled, "delete"},
                           Relay{&TrackDetailWgt::sigSetBtnBatchWriteDataEnabled, &TrackPlan::sigSetBtnBatchWriteDataEnabled, "batch"},
                           Relay{&TrackDetailWgt::sigCanMoveUp, &TrackPlan::sigCanMoveUpDetail, "up"},
                           Relay{&TrackDetailWgt::sigCanMoveDown, &TrackPlan::sigCanMoveDownDetail, "down"}}) {
        SCOPED_TRACE(r.name);
        QSignalSpy spy(w.get(), r.to);
        // true comes first on purpose. After it the last value is true, so reading false in the
        // second round requires a new emission and cannot come from an empty spy.
        for (bool value : {true, false}) {
            (w->detailWidget()->*r.from)(value);
            EXPECT_EQ(lastValue(spy), value);
        }
    }
}

TEST_F(TrackPlanTest, ModelAndComponentsSelectEachOtherOnlyWhenLinkedAndShown)
{
    const QVTRecord p = data.addPlan("p", item, 1);
    const quint64 c1 = data.addComponent(p.id64(), "c1").id64();
    const quint64 c2 = data.addComponent(p.id64(), "c2", 2).id64();
    data.addElement(c1, 100).setAsUInt64("floor_id", kFloor);
    data.addElement(c2, 101).setAsUInt64("floor_id", kFloor);
    auto w = page();
    w->resize(1000, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    makeCurrent(*w, p);

    // The nodes are given bare pointers, so this vector keeps the elements alive while the test
    // works with them.
    std::vector<std::unique_ptr<Edo>> edos;
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    for (quint64 id : {100, 101}) {
        edos.push_back(std::make_unique<Edo>(id, kFloor));
        auto *node = new EdoNode(edos.back().get());
        // Element 100 covers x from 0 to 2 and element 101 from 3 to 5, so the two boxes do not
        // overlap.
        node->AddChild(testscene::boxNode({float(id - 100) * 3, -1, -1}, {float(id - 100) * 3 + 2, 1, 1},
                                          vgx::CColor(128, 128, 128, 255)));
        nodes[QStringLiteral("chunk")].insert(id, node);
    }
    ModelViewer *viewer = w->modelArea()->viewer();
    viewer->loadNode(nodes);

    auto selectedComponents = [&] {
        QStringList names;
        for (const QVTRecord &r : w->detailWidget()->grid()->selectedRecords())
            names << r.asString("name");
        return names;
    };
    // The picked element is 101, which belongs to c2; c2 is therefore the one row that may become
    // selected.
    QHash<quint64, EdoNode *> picked{{101, nodes["chunk"].value(101)}};
    struct Case {
        const char *name;
        bool linked, shown;
        QStringList selected;
    };
    // Both conditions are needed: the link switched on and the model area shown. With either
    // missing, a pick in the model must leave the grid alone.
    for (const Case &c : {Case{"not linked", false, true, {}}, Case{"area hidden", true, false, {}},
                          Case{"linked and shown", true, true, {"c2"}}}) {
        SCOPED_TRACE(c.name);
        // Starts each case without selected rows, so a selection found afterwards can come from
        // the picked nodes alone.
        w->detailWidget()->grid()->clearSelection();
        w->showModelArea(c.shown ? Qt::Checked : Qt::Unchecked);
        w->slotModelSel(c.linked ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(w->modelInterconnect(), c.linked);
        w->slotSelectNodes(picked);
        EXPECT_EQ(selectedComponents(), c.selected);
    }

    // Components chosen in the grid light up their elements.
    viewer->getSelectionSet()->Clear(true);
    w->detailWidget()->grid()->clearSelection();
    QVTDataSourceModel *model = w->detailWidget()->grid()->dataSourceModel();
    const QModelIndex first = model->index(0, 0); // c1, by order
    ASSERT_TRUE(first.isValid());
    w->detailWidget()->grid()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QList<quint64> lit = viewer->getSelectionSet()->GetAllSelectedNodes().keys();
    EXPECT_EQ(lit, QList<quint64>{100});

    // Unlinked, grid choices leave the model alone.
    w->slotModelSel(Qt::Unchecked);
    viewer->getSelectionSet()->Clear(true);
    // Another row than before, so the choice really changes; the empty selection set then shows
    // that the missing link stopped it.
    w->detailWidget()->grid()->selectionModel()->setCurrentIndex(model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(viewer->getSelectionSet()->GetAllSelectedNodes().isEmpty());

    // Hide and unhide through the page.
    viewer->highlightEdos({101}, false, true);
    w->slotHideEdo();
    EXPECT_TRUE(nodes["chunk"].value(101)->isHide());
    w->slotCancedHide();
    EXPECT_FALSE(nodes["chunk"].value(101)->isHide());
    w->showModelArea(Qt::Checked);
    // Gives the event loop time to lay out the shown area before its height is measured and the
    // picture is taken.
    QTest::qWait(200);
    EXPECT_GT(w->modelArea()->height(), 100) << "the shown area gets room";
    EXPECT_TRUE(w->grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-plans-page.png"))));
}

TEST_F(TrackPlanTest, ACloudUpdateKeepsTheFloorChecksAndReloadsTheComponents)
{
    const QVTRecord p = data.addPlan("p", item, 1);
    data.addComponent(p.id64(), "c1");
    auto w = page();
    makeCurrent(*w, p);
    w->modelArea()->floorTree()->setCheckedIds({kFloor}, nullptr, Qt::Checked);
    // Added after the page has loaded the plan's components, so the grid can show it only after
    // loading them again.
    data.addComponent(p.id64(), "arrived", 2);
    QSignalSpy createEnabled(w.get(), &TrackPlan::sigSetBtnCreateElementEnabled);
    // Emitting the end-of-update signal sets off the page's refresh without a cloud connection.
    emit SyncServer::instance()->sigEndUpdate();
    EXPECT_TRUE(lastValue(createEnabled)) << "the components of the plan were loaded again";
    EXPECT_EQ(w->detailWidget()->grid()->model()->rowCount(), 2);
    QSet<UINT64> checked;
    w->modelArea()->floorTree()->collectLeafIds(checked, 1);
    // The floor tree must carry its check marks through the refresh; a tree rebuilt without them
    // would give an empty set here.
    EXPECT_EQ(checked, (QSet<UINT64>{kFloor}));
}

TEST_F(TrackPlanTest, TheSettingsReloadTheComponentsOnlyWhenThePlansItemChanged)
{
    const QVTRecord p = data.addPlan("p", item, 1);
    auto w = page();
    makeCurrent(*w, p);
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "a column added" : "nothing changed");
        // A new spy for each round, attached after the plan became current, so it counts just the
        // reload caused by the settings dialog.
        QSignalSpy reloaded(w.get(), &TrackPlan::sigSetBtnCreateElementEnabled);
        ModalAnswers answers;
        bool opened = false;
        // An ASSERT inside the callback ends the callback alone and not the test, so the opened
        // flag carries the result out and is checked after the dialog has closed.
        answers.push([&](QWidget *dlg) {
            auto *settings = qobject_cast<MatterTrackSetting *>(dlg);
            ASSERT_NE(settings, nullptr);
            opened = true;
            if (change)
                settings->slotRecAdd();
            settings->slotOk();
        });
        w->slotTrackSetting();
        EXPECT_TRUE(opened);
        // OK without a change must not reload the components, while an added column must, as the
        // grid's columns depend on it.
        EXPECT_EQ(reloaded.isEmpty(), !change);
    }
}

TEST_F(TrackPlanTest, APlansCodeIsPrintedForTheButtonsPlanOnly)
{
    const QVTRecord p = data.addPlan("二维码计划", item, 1);
    auto w = page();
    QString shown;
    {
        ModalAnswers answers;
        answers.push([&](QWidget *dlg) {
            if (auto *qr = qobject_cast<PrintQRTrackPlan *>(dlg))
                shown = qr->planName() + "|" + QString::number(qr->planId());
            dlg->close();
        });
        // The slot finds its plan through the sender, so it has to be reached by a real click. The
        // button carries the plan's id in the "ID" property, and a direct call would have no
        // sender.
        QPushButton button;
        button.setProperty("ID", QVariant::fromValue<quint64>(p.id64()));
        QObject::connect(&button, &QPushButton::clicked, w.get(), &TrackPlan::slotPrintQR);
        button.click();
    }
    EXPECT_EQ(shown, QStringLiteral("二维码计划|%1").arg(p.id64()));
    // Another sender: nothing opens.
    ModalAnswers none;
    bool opened = false;
    none.push([&](QWidget *dlg) {
        opened = true;
        dlg->close();
    });
    // A timer is a sender, too, but neither a button nor a holder of an "ID" property. The wait
    // below lets it fire, and no dialog may open.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, w.get(), &TrackPlan::slotPrintQR);
    timer.setSingleShot(true);
    timer.start(0);
    QTest::qWait(50);
    EXPECT_FALSE(opened);
}

TEST_F(TrackPlanTest, TheExportFromThePageAsksRecordsAndReportsTheUpload)
{
    // P has order number 2 and the other plan 1, so P is the second entry in the export list, the
    // one ticked below.
    const QVTRecord p = data.addPlan("P", item, 2);
    data.addPlan("other", item, 1);
    const quint64 c = data.addComponent(p.id64(), "c").id64();
    data.addElement(c, 1).setAsUInt64("floor_id", kFloor);
    // The element a column with geometry, in the project's element manager.
    struct Manager {
        ~Manager() { MirelEdoManager::release(); }
    } releaseManager;
    // Has the id and floor of the element record added above, which is how the export can get from
    // the component to its geometry.
    auto *edo = new Edo(1, kFloor);
    edo->setTypeId(1025);
    std::vector<vgx::CRefPtr<vgx::CGeometry>> solids{vgx::CRefPtr<vgx::CGeometry>(locatefixture::boxColumn(0, 0, 400))};
    edo->setGraphicObject(new testsupport::ElementGraphic({std::make_shared<testsupport::ElementGeometry>(std::move(solids))}));
    edo->setLoad(true);
    MirelEdoManager::instance()->addEdo(edo);

    auto w = page();
    Global::s_pProgressBar = std::make_shared<ZYVProgressBar>();
    // The progress bar is a global pointer, so it is reset when the test is left. It is declared
    // after w and therefore goes before the page.
    struct ResetBar {
        ~ResetBar() { Global::s_pProgressBar.reset(); }
    } resetBar;
    ZYVProgressBar *bar = Global::s_pProgressBar.get();
    struct Case {
        const char *name;
        bool folderIsFile;
        bool yes;
        QStringList texts;
        bool recorded;
    };
    const QString folder = m_dir.path() + "/drawings";
    // The three ways out: a failed drawing is named by plan, building and floor and records
    // nothing; No keeps the files but records nothing; Yes records the drawings although the
    // upload then reports an error.
    for (const Case &k : {Case{"a drawing fails", true, false, {"以下图纸生成失败，可能文件被占用:\nP_A_1F.dxf"}, false},
                          Case{"No to the upload", false, false, {"导出成功\n是否继续提交数据？"}, false},
                          Case{"Yes without a cloud", false, true, {"导出成功\n是否继续提交数据？", "定位图纸上传出错！"}, true}}) {
        SCOPED_TRACE(k.name);
        table("matter_track_dwg").clear();
        QStringList listed;
        ModalAnswers answers;
        answers.push([&](QWidget *dlg) {
            auto *choose = qobject_cast<ExportTrackPlanDwgWgt *>(dlg);
            ASSERT_NE(choose, nullptr);
            for (int i = 0; i < choose->planList()->count(); ++i)
                listed << choose->planList()->item(i)->text();
            choose->planList()->item(1)->setCheckState(Qt::Checked);
            choose->folderEdit()->setText(folder);
            // accept() takes the folder while it is still usable. The callback runs inside the
            // dialog's event loop, so the exchange below is finished before the export goes on to
            // write.
            choose->accept();
            // The writer meets a file where the folder was.
            if (k.folderIsFile) {
                // A plain file at the folder's path makes each write below that path fail, which
                // brings about the failure message without touching access rights.
                QDir(folder).removeRecursively();
                QFile f(folder);
                f.open(QIODevice::WriteOnly);
            }
        });
        // While the question is open the shared progress shows the steps.
        bool progressShown = false;
        // A std::function and not auto, because the callback queues itself again and needs a name
        // for that. It captures by reference, so it has to stay alive until the export returns.
        std::function<void(QWidget *)> answer = [&](QWidget *box) {
            auto *question = qobject_cast<QMessageBox *>(box);
            if (!question) {
                // The progress window is modal too: wait for the box.
                answers.push(answer);
                return;
            }
            // Read while the box is open, because the bar is hidden again by the time the slot
            // returns. At least two of its three steps must be done by then.
            progressShown = bar->isVisible() && bar->maximum() == 3 && bar->value() >= 2;
            QAbstractButton *b = question->button(k.yes ? QMessageBox::Yes : QMessageBox::No);
            // button() gives null when the box has no such button, as with the failure message,
            // which is closed with OK instead.
            if (!b)
                b = question->button(QMessageBox::Ok);
            ASSERT_NE(b, nullptr);
            b->click();
        };
        answers.push(answer);
        w->slotExportTrackPlanDwg();
        EXPECT_TRUE(progressShown);
        EXPECT_FALSE(bar->isVisible()) << "hidden whichever way the export ends";
        EXPECT_EQ(listed, (QStringList{"other", "P"})) << "the plan grid's order";
        EXPECT_EQ(answers.texts, k.texts);
        EXPECT_EQ(table("matter_track_dwg").recordCount() > 0, k.recorded);
        // The path may hold a file or a folder, depending on the case. Each call deals with one
        // kind, so the next case starts with nothing there.
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
}
