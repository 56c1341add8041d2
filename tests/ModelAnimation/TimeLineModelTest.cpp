/*
 * Drives a TimeLineModel through document edits and checks the rows, markers, selection and
 * indicator that come out. The fixture's helpers change the document, its notifications pass
 * through a small forwarding observer to the model's onEvent, and the assertions then read the
 * model directly. One test leaves the document out and feeds events by hand, because it needs an
 * order in which a member is announced before its group. Times are in milliseconds and rows are 18
 * pixels high.
 */
#include "DocumentFixture.h"

#include <AniActionKinds.h>
#include <KeyFrameButton.h>
#include <PlaneItem.h>
#include <TimeLineModel.h>

#include <QSignalSpy>

namespace {

class TimeLineModelTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Registered before a test adds actions, since the model learns of them only through these
        // events.
        doc->addObserver(&observer);
    }
    void TearDown() override
    {
        // Detached while the document still exists, so that nothing in the base teardown can reach
        // the model.
        doc->removeObserver(&observer);
        DocumentFixture::TearDown();
    }
    // Looks the row up afresh on each call and gives null for an action without one, so tests hold
    // no row pointer across an edit.
    PlaneItem *row(const AniAction *a) const { return model.rowForId(a->id()); }

    // Must stay declared before observer: members are built in declaration order, and observer
    // binds a reference to model.
    TimeLineModel model;
    struct Forward : AniObserver
    {
        explicit Forward(TimeLineModel &m) : model(m) {}
        void onEvent(int code, void *action) override { model.onEvent(code, action); }
        TimeLineModel &model;
    } observer{model};
};

} // namespace

TEST_F(TimeLineModelTest, RowsCarryOneMarkerPerKeyFrameAndFollowKeyFrameEdits)
{
    AniAction *a = addAction("a", {0, 2000, 5000});
    ASSERT_NE(row(a), nullptr);
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{0, 2000, 5000}));
    a->moveKeyFrame(2000, 3000, true);
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{0, 3000, 5000}));
    a->removeKeyFrame(0);
    EXPECT_EQ(markerTimes(row(a)), (std::vector<size_t>{3000, 5000}));
    // After a move and a removal the surviving markers must have settled: prevTime equals time, so
    // no drag offset is left over.
    for (const KeyFrameButton *m : row(a)->markers()) {
        EXPECT_EQ(m->prevTime, m->time);
        EXPECT_TRUE(m->movable);
        EXPECT_EQ(m->owner, row(a));
    }
    // An action of the logo kind gets no row at all, so the count of visible rows stays at 1.
    AniAction *logo = addAction("logo", {0, 1000}, 0, AniKindLogo);
    EXPECT_EQ(row(logo), nullptr);
    EXPECT_EQ(model.visibleRows().size(), 1);
}

TEST_F(TimeLineModelTest, GroupMarkersSpanTheirMembersAndFollowThemUpwards)
{
    AniAction *outer = addGroup("outer");
    AniAction *g = addGroup("g", outer->id());
    AniAction *m1 = addAction("m1", {2000, 3500, 5000}, g->id());
    AniAction *m2 = addAction("m2", {3000, 9000}, g->id());
    // A group shows only the earliest and latest time among its members: 2000 from m1 and 9000
    // from m2, while 3000, 3500 and 5000 between them give no marker.
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{2000, 9000}));
    EXPECT_EQ(markerTimes(row(outer)), (std::vector<size_t>{2000, 9000}));
    // Group markers are derived from the members, so they point to no action of their own.
    for (const KeyFrameButton *m : row(g)->markers())
        EXPECT_EQ(m->action, nullptr);

    // Without m2 the latest time falls back to m1's 5000, and the change has to pass through g up
    // to outer.
    doc->removeAction(m2->id());
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{2000, 5000}));
    EXPECT_EQ(markerTimes(row(outer)), (std::vector<size_t>{2000, 5000}));
    doc->removeAction(m1->id());
    EXPECT_TRUE(row(g)->markers().isEmpty());
    EXPECT_TRUE(row(outer)->markers().isEmpty());

    AniAction *s1 = addAction("s1", {4000}, g->id());
    addAction("s2", {4000}, g->id());
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{4000})) << "one distinct time, one marker";
    // s1 now has 1000 and 4000, so the span opens again from one marker to two.
    s1->setKeyFrame(KeyFrame(1000, Json::Value(Json::objectValue)));
    EXPECT_EQ(markerTimes(row(g)), (std::vector<size_t>{1000, 4000}));
}

TEST(TimeLineRows, RowAddedBeforeItsGroupStaysOnTopUntilItsNextChange)
{
    // Announced as a reader might: the member before its group.
    AniAction g(0), m(23);
    // Both actions are filled in by hand, and m names parent 50 before the model has heard of that
    // id.
    g.setGroup(true);
    g.setName(QStringLiteral("g"));
    g.setId(50);
    g.setListIndex(2);
    m.setName(QStringLiteral("m"));
    m.setId(51);
    m.setParentId(50);
    m.setListIndex(1);
    m.setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
    TimeLineModel rows;
    rows.onEvent(AniActionManager::EventAdded, &m);
    rows.onEvent(AniActionManager::EventAdded, &g);
    EXPECT_EQ(timeLineOutline(rows), "m,g()");
    // Adding g did not adopt the waiting m; the change event for m makes the model look up its
    // parent again and move the row.
    rows.onEvent(AniActionManager::EventChanged, &m);
    EXPECT_EQ(timeLineOutline(rows), "g(m)");
    EXPECT_EQ(markerTimes(rows.rowForId(50)), std::vector<size_t>{0});
}

TEST_F(TimeLineModelTest, CollapsingHidesDescendantsAndShortensTheRows)
{
    AniAction *g = addGroup("g");
    AniAction *inner = addGroup("inner", g->id());
    addAction("a", {0}, inner->id());
    addAction("b", {0}, g->id());
    addAction("c", {0});
    EXPECT_EQ(timeLineVisibleNames(model), (std::vector<std::string>{"g", "inner", "a", "b", "c"}));
    // Created after the rows are in place, so only collapse changes are counted.
    QSignalSpy rebuilt(&model, &TimeLineModel::visibleRowsChanged);
    model.setCollapsed(inner->id(), true);
    EXPECT_EQ(timeLineVisibleNames(model), (std::vector<std::string>{"g", "inner", "b", "c"}));
    model.setCollapsed(g->id(), true);
    EXPECT_EQ(timeLineVisibleNames(model), (std::vector<std::string>{"g", "c"}));
    model.setCollapsed(g->id(), true);
    EXPECT_EQ(rebuilt.size(), 2) << "an unchanged flag rebuilds nothing";
    // inner keeps its own collapsed flag while g is closed, so a stays hidden when g opens again.
    model.setCollapsed(g->id(), false);
    EXPECT_EQ(timeLineVisibleNames(model), (std::vector<std::string>{"g", "inner", "b", "c"}));
    // Row 3 covers y from 54 to 71, so 71 is its last pixel and 72 is already below the four
    // visible rows.
    EXPECT_EQ(model.rowAt(3 * 18 + 17), model.visibleRows()[3]);
    EXPECT_EQ(model.rowAt(4 * 18), nullptr);
    EXPECT_EQ(model.rowAt(-1), nullptr);
}

TEST_F(TimeLineModelTest, CurrentMarkerIsTheSelectedRowsMarkerAtTheIndicator)
{
    AniAction *a = addAction("a", {0, 2000});
    AniAction *b = addAction("b", {1000, 3000});
    QSignalSpy current(&model, &TimeLineModel::keyFrameButtonSelectedChanged);
    model.setIndicator(3000);
    EXPECT_EQ(model.currentKeyFrameTime(), -1) << "no row selected";
    model.selectActionRow(a->id(), true);
    // Row a has markers at 0 and 2000 only, so the indicator at 3000 meets none.
    EXPECT_EQ(model.currentKeyFrameTime(), -1);
    model.selectActionRow(b->id(), true);
    EXPECT_EQ(model.currentKeyFrameTime(), 3000);
    EXPECT_EQ(model.currentMarker()->owner, row(b));
    EXPECT_EQ(current.size(), 3) << "the indicator move and each selection determine it anew";

    model.setIndicator(3000);
    EXPECT_EQ(current.size(), 3) << "an unchanged indicator determines nothing";
    // Selecting b kept a selected, so moving to 2000 finds the marker in a.
    model.setIndicator(2000);
    EXPECT_EQ(model.currentMarker()->owner, row(a));

    a->removeKeyFrame(2000);
    EXPECT_EQ(model.currentKeyFrameTime(), -1) << "a deleted marker is no longer current";
    EXPECT_EQ(model.selectedItems(), (QList<PlaneItem *>{row(a), row(b)}));
    model.selectActionRow(9999, true);
    EXPECT_TRUE(model.selectedItems().isEmpty()) << "an id without a row clears the selection";
}

TEST_F(TimeLineModelTest, RemovingRowsClearsTheSelectionAndTheMapOfTheSubtree)
{
    AniAction *g = addGroup("g");
    AniAction *m = addAction("m", {0, 1000}, g->id());
    AniAction *x = addAction("x", {0, 1000});
    model.selectActionRow(m->id(), true);
    model.selectActionRow(x->id(), true);
    model.setIndicator(1000);
    model.setPressedMarker(row(m)->markers().back());
    // Read before the removal, so the lookup afterwards need not touch m.
    const uint mId = m->id();
    doc->removeAction(g->id());
    EXPECT_EQ(model.rowForId(mId), nullptr);
    EXPECT_EQ(model.rowMap().size(), 1u);
    // x still has its row, yet it loses its selection too; that is why its marker at 1000 does not
    // become current.
    EXPECT_TRUE(model.selectedItems().isEmpty());
    EXPECT_EQ(model.pressedMarker(), nullptr);
    EXPECT_EQ(model.currentMarker(), nullptr);
    EXPECT_EQ(timeLineOutline(model), "x");
}

TEST_F(TimeLineModelTest, SelectedRowsInTreeOrderAndTimeScale)
{
    AniAction *g = addGroup("g");
    AniAction *m = addAction("m", {0}, g->id());
    AniAction *x = addAction("x", {0});
    model.selectActionRow(x->id(), true);
    EXPECT_EQ(model.selectedItemsInTreeOrder(), QList<PlaneItem *>{row(x)});
    model.setCollapsed(g->id(), true);
    // A row hidden under a collapsed group can still be selected. Tree order puts m before x,
    // while selectedItems keeps the order of selection.
    model.selectActionRow(m->id(), true);
    EXPECT_EQ(model.selectedItemsInTreeOrder(), (QList<PlaneItem *>{row(m), row(x)}));
    EXPECT_EQ(model.selectedItems(), (QList<PlaneItem *>{row(x), row(m)}));

    // A tick is 5 pixels and 1000 ms, and x is rounded down: 9 / 5 gives tick 1, so 1000. Negative
    // x gives 0, and 5000 is held to the limit of 1000 pixels, which is 200 ticks or 200000 ms.
    const int xs[] = {0, 4, 5, 9, 10, -3, 5000};
    const size_t times[] = {0, 0, 1000, 1000, 2000, 0, 200000};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(model.xToTime(xs[i], 1000), times[i]) << xs[i];
    // 2999 * 5 / 1000 is 14.995 and is cut to 14; with 100 ms per tick, 250 gives 12.5 and so 12.
    EXPECT_EQ(model.timeToX(2999), 14);
    model.setMsPerTick(100);
    EXPECT_EQ(model.timeToX(250), 12);
}

TEST_F(TimeLineModelTest, ClearAllEmptiesEverythingWithoutSignals)
{
    AniAction *a = addAction("a", {0, 1000});
    model.selectActionRow(a->id(), true);
    model.setIndicator(1000);
    QSignalSpy current(&model, &TimeLineModel::keyFrameButtonSelectedChanged);
    model.clearAll();
    EXPECT_TRUE(current.isEmpty());
    EXPECT_TRUE(model.rowMap().empty());
    EXPECT_TRUE(model.visibleRows().isEmpty());
    EXPECT_TRUE(model.selectedItems().isEmpty());
    EXPECT_EQ(model.indicator(), 0u);
    EXPECT_EQ(model.currentKeyFrameTime(), -1);
    // The document still reports the rename to the model, which must not create a row from a
    // change event.
    a->setName(QStringLiteral("b"));
    EXPECT_TRUE(model.rowMap().empty()) << "a change of an action without a row adds none";
}
