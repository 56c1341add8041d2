// The tracked-element model view's states on a GL-free view: the procedure
// colour each component takes, transparency of untracked elements, the
// option off and the refresh after a cloud update.
#include "ProjectFixture.h"

#include <TrackedElementView.h>
#include <TrackedModelDisplay.h>
#include <TrackingData.h>

#include <MirelProject.h>
#include <QVTTable.h>

#include <QHash>
#include <QPair>
#include <QVTModel.h>

#include <functional>

namespace {

// Stands in for the drawn view and records what the display asks of it in plain containers. nodes,
// visible, transparent and colours are independent of each other, so a test has to fill nodes
// before a colour can land and visible before an element can fade.
class FakeView : public TrackedElementView
{
public:
    QSet<quint64> visibleEdos() const override { return visible; }
    void clearAllTransparency() override { transparent.clear(); }
    // Adds to the set instead of replacing it. An id from an earlier call stays until
    // clearAllTransparency, so a test that expects an exact set also fails if the display does not
    // clear first.
    void setTransparency(const QSet<quint64> &ids, int a) override
    {
        transparent += ids;
        alpha = a;
    }
    // Refuses an element that is not in nodes and stores nothing for it. A second colour for the
    // same floor and element overwrites the first, so the map shows the last one laid.
    bool setTempColour(quint64 floor, quint64 edo, quint32 rgb) override
    {
        if (!nodes.contains(edo))
            return false;
        colours.insert({floor, edo}, rgb);
        return true;
    }
    // Empties the map whoever filled it. Some tests call it themselves between two colourings, so
    // that a colour left over from the first cannot pass for one laid by the second.
    void clearAllTempStateSet() override { colours.clear(); }

    QSet<quint64> nodes, visible, transparent;
    // Keyed by (floor, element): a colour sent with the wrong floor lands under another key and
    // the lookups with Floor miss it.
    QHash<QPair<quint64, quint64>, quint32> colours;
    // Stays -1 until setTransparency is called, so a check of the alpha fails if nothing was ever
    // faded.
    int alpha = -1;
};

// Also keeps the calls in their order: (element, colour) and (floor, element).
struct OrderView : FakeView {
    QList<QPair<quint64, quint32>> order;
    QList<QPair<quint64, quint64>> placed;
    // Logs before the base class looks at nodes, so a refused call is in both lists as well.
    bool setTempColour(quint64 floor, quint64 edo, quint32 rgb) override
    {
        order.append({edo, rgb});
        placed.append({floor, edo});
        return FakeView::setTempColour(floor, edo, rgb);
    }
};

// The floor id that component() writes on its links. The display hands it back with the element,
// which is why lookups in colours use {Floor, element}.
constexpr quint64 Floor = 7;

} // namespace

class TrackedModelDisplayTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("display"));
        item = data.addCraft("项", "TrackItem").id64();
        // Direct D (1); stage S (2): P1, P2, P3; lone E (3) met before stage T (3): T first, E after it.
        proc["D"] = procedure("D", item, 1, 0x0000ff);
        const quint64 s = data.addCraft("S", "Stage", item, 2).id64();
        // The sequence the cases below rest on is D, P1, P2, P3, T1, E. Inside stage S the numbers
        // 9, 1, 5 would give P2, P3, P1 if they were sorted by, and then P1 would beat P2; the
        // procedures of a stage are expected in the order they were added.
        proc["P1"] = procedure("P1", s, 9, 0xff0000);
        proc["P2"] = procedure("P2", s, 1, 0x00ff00);
        proc["P3"] = procedure("P3", s, 5, -1);
        proc["E"] = procedure("E", item, 3, 0x445566);
        const quint64 t = data.addCraft("T", "Stage", item, 3).id64();
        proc["T1"] = procedure("T1", t, 1, 0xffff00);
        // X hangs under a second item, so it has no place in the sequence of item and finishing it
        // must not colour a component whose plan uses item.
        proc["X"] = procedure("X", data.addCraft("其他", "TrackItem").id64(), 1, 0x808080);
        // A plan made this way counts as ticked: the tests colour its components without writing
        // is_checked first.
        plan = data.addPlan("计划", item).id64();
    }
    // A negative colour means that finish_color is not written at all, which is how P3 comes to
    // have none. The parameter is signed and 64 bits wide so that -1 cannot collide with a colour.
    quint64 procedure(const char *name, quint64 parent, int order, qint64 colour)
    {
        QVTRecord r = data.addCraft(QLatin1String(name), "Procedure", parent, order);
        if (colour >= 0)
            r.setAsVariant("finish_color", colour);
        return r.id64();
    }
    // A component of the plan on one element, with the listed procedures finished.
    quint64 component(quint64 planId, quint64 edo, const QStringList &finished, const QString &date = "2024-05-01")
    {
        const quint64 c = data.addComponent(planId, QStringLiteral("c%1").arg(edo)).id64();
        data.addElement(c, edo).setAsUInt64("floor_id", Floor);
        for (const QString &p : finished)
            data.addProcedureRow(c, proc.value(p)).setAsString("real_finish_time", date);
        view.nodes.insert(edo);
        return c;
    }
    // The component's row of a procedure.
    QVTRecord procedureRow(quint64 component, const char *procedure)
    {
        QVTTable rows = project()->table("matter_track_detail_procedure");
        for (int i = 0; i < rows.recordCount(); ++i) {
            const QVTRecord r = rows.records(i);
            if (r.asUInt64("matter_track_detail_id") == component && r.asUInt64("craft_procedure_id") == proc.value(procedure))
                return r;
        }
        return QVTRecord();
    }
    testsupport::TrackingData data;
    QHash<QString, quint64> proc;
    quint64 item = 0, plan = 0;
    FakeView view;
};

// The cases share one plan but not an element: case i gets its own component on element 100 + i,
// so one colouring covers the whole list. The result is checked both in the map of
// componentColours, keyed by component, and in what reached the view, keyed by floor and element.
TEST_F(TrackedModelDisplayTest, EachComponentTakesTheColourOfItsFurthestFinishedProcedure)
{
    struct Case {
        const char *what;
        QStringList finished;
        qint64 rgb; // -1: left unchanged
    };
    // The furthest finished procedure decides alone. With P1, P2 and P3 finished, P3 is furthest
    // and has no colour, so the component gets none; it does not fall back to the green of P2.
    const QList<Case> cases = {
        {"P2 after P1 in the stage, whatever the dates", {"P2", "P1"}, 0x00ff00},
        {"P3 furthest without a colour keeps the material", {"P1", "P2", "P3"}, -1},
        {"a stage procedure beats a direct one of lower order", {"P1", "D"}, 0xff0000},
        {"equal order: the later-met head comes first", {"E", "T1"}, 0x445566},
        {"the later-met head alone", {"T1"}, 0xffff00},
        {"nothing finished", {}, -1},
        {"only another item's procedure", {"X"}, -1},
    };
    QList<quint64> components;
    for (int i = 0; i < cases.size(); ++i)
        components.append(component(plan, 100 + quint64(i), cases[i].finished));
    // A procedure row without a finish time does not count.
    data.addProcedureRow(components[0], proc["P3"]);

    // Read after the waiting P3 row was added to component 0. If that row counted, the colourless
    // P3 would be its furthest procedure and the expected 0x00ff00 would be gone.
    const QHash<quint64, quint32> colours =
        TrackedModelDisplay::componentColours(project()->table("matter_track").findByID64(plan));
    TrackedModelDisplay display(&view);
    // The tests pass 2 for on and 0 for off. The model is switched on before the colouring,
    // because a colouring asked for while it is hidden lays nothing.
    display.setShowModel(2);
    display.setProcedureColour(2);
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QPair<quint64, quint64> node{Floor, 100 + quint64(i)};
        // No colour is checked as a missing key, since value() returns 0 for one and that could
        // not be told from black.
        if (cases[i].rgb < 0) {
            EXPECT_FALSE(colours.contains(components[i]));
            EXPECT_FALSE(view.colours.contains(node));
        } else {
            EXPECT_EQ(colours.value(components[i]), quint32(cases[i].rgb));
            EXPECT_EQ(view.colours.value(node), quint32(cases[i].rgb));
        }
    }
}

TEST_F(TrackedModelDisplayTest, AnElementOfTwoTickedPlansTakesTheColourOfTheLaterPlan)
{
    // The later plan's link is stored first: colours still come plan by plan.
    const quint64 later = data.addPlan("后", item, 2).id64();
    const quint64 c2 = data.addComponent(later, "c2").id64();
    data.addElement(c2, 100).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(c2, proc["P2"]).setAsString("real_finish_time", "2024-05-01");
    const quint64 c1 = data.addComponent(plan, "c1").id64();
    data.addElement(c1, 100).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(c1, proc["P1"]).setAsString("real_finish_time", "2024-05-01");
    view.nodes.insert(100);
    OrderView ordered;
    // The nodes were noted in view, not in this second view. Without the copy setTempColour would
    // refuse the element and ordered.colours would stay empty.
    ordered.nodes = view.nodes;
    TrackedModelDisplay display(&ordered);
    display.setShowModel(2);
    display.setProcedureColour(2);
    // Red for the plan from SetUp, then green for the later one. The log says more than the final
    // map: both calls are made, although the first colour is overwritten at once.
    EXPECT_EQ(ordered.order, (QList<QPair<quint64, quint32>>{{100, 0xff0000u}, {100, 0x00ff00u}}));
    EXPECT_EQ(ordered.colours.value({Floor, 100}), 0x00ff00u);
}

TEST_F(TrackedModelDisplayTest, AComponentOnSeveralFloorsColoursEachElementOnItsOwnFloor)
{
    // Links of one component alternate floors; the view gets them in link order.
    const quint64 c = data.addComponent(plan, "c").id64();
    const QList<QPair<quint64, quint64>> links = {{Floor, 100}, {8, 200}, {8, 201}, {Floor, 101}};
    for (const auto &l : links) {
        data.addElement(c, l.second).setAsUInt64("floor_id", l.first);
        view.nodes.insert(l.second);
    }
    data.addProcedureRow(c, proc["P1"]).setAsString("real_finish_time", "2024-05-01");
    OrderView ordered;
    ordered.nodes = view.nodes;
    TrackedModelDisplay display(&ordered);
    display.setShowModel(2);
    display.setProcedureColour(2);
    // Compares the whole list, so calls grouped by floor, (7,100), (7,101), (8,200), (8,201),
    // would fail although the final colours were the same.
    EXPECT_EQ(ordered.placed, links);
    for (const auto &l : links)
        EXPECT_EQ(ordered.colours.value(l), 0xff0000u) << l.first << "/" << l.second;
}

TEST_F(TrackedModelDisplayTest, AComponentOfNoPlanAmongOthersStaysUncoloured)
{
    // In table order: a component, one whose plan is gone, another; rows
    // and links in the same order, and one more row of the first at the end.
    const quint64 first = component(plan, 100, {"P1"});
    const quint64 orphan = component(plan, 101, {"P2"});
    // Only the plan reference is changed. The component keeps its link, its node and its finished
    // P2, so the missing plan is the one reason left for it to stay uncoloured.
    project()->table("matter_track_detail").findByID64(orphan).setAsUInt64("matter_track_id", 999999);
    component(plan, 102, {"P2"});
    // The rows of the first component are no longer next to each other: P1 comes before the rows
    // of the other two and P2 after them. A reading that takes a component's rows as one unbroken
    // run would miss P2 and leave element 100 red.
    data.addProcedureRow(first, proc["P2"]).setAsString("real_finish_time", "2024-05-01");
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    display.setProcedureColour(2);
    EXPECT_EQ(view.colours.value({Floor, 100}), 0x00ff00u);
    EXPECT_FALSE(view.colours.contains({Floor, 101}));
    EXPECT_EQ(view.colours.value({Floor, 102}), 0x00ff00u);
}

TEST_F(TrackedModelDisplayTest, ColoursWaitForTheModelAndGoWhenTheOptionIsOff)
{
    component(plan, 100, {"P1"});
    // A component of an unticked plan and an element without a node stay uncoloured.
    const quint64 other = data.addPlan("未勾选", item).id64();
    project()->table("matter_track").findByID64(other).setAsVariant("is_checked", false);
    component(other, 101, {"P1"});
    const quint64 noNode = component(plan, 102, {"P1"});
    (void)noNode;
    // component() has just added the node of 102. Taking it out again leaves a ticked plan and a
    // finished procedure, but nothing in the view to colour.
    view.nodes.remove(102);
    // Put straight into the map, because setTempColour would refuse 555, which is not in nodes.
    view.colours.insert({Floor, 555}, 0x123456); // a colour laid earlier

    TrackedModelDisplay display(&view);
    display.setProcedureColour(2);
    EXPECT_EQ(display.procedureColourState(), 2);
    // The colour on 555 already makes one entry, so the count shows that the hidden model gained
    // no colour. The option itself is kept, as the state of 2 shows.
    EXPECT_EQ(view.colours.size(), 1) << "nothing coloured while the model is hidden";

    // The colour option is not set again after this, so the red on element 100 has to come from
    // the state kept while the model was hidden.
    display.setShowModel(2);
    display.afterFilter();
    EXPECT_EQ(view.colours.value({Floor, 100}), 0xff0000u);
    // Element 101 has a node and a finished P1; the unticked plan alone keeps it uncoloured.
    EXPECT_FALSE(view.colours.contains({Floor, 101}));
    EXPECT_FALSE(view.colours.contains({Floor, 102}));

    display.setProcedureColour(0);
    EXPECT_TRUE(view.colours.isEmpty()) << "off takes every temporary colour away, stale ones too";
}

TEST_F(TrackedModelDisplayTest, UntrackedElementsFadeAndElementsOfUntickedPlansStaySolid)
{
    component(plan, 100, {"P1"});
    const quint64 other = data.addPlan("未勾选", item).id64();
    project()->table("matter_track").findByID64(other).setAsVariant("is_checked", false);
    component(other, 101, {});
    view.visible = {100, 101, 5, 6};
    view.transparent = {100}; // left from before

    TrackedModelDisplay display(&view);
    // Fading needs no setShowModel(2) here, unlike the colours.
    display.setLucency(2);
    // Visible elements less the linked ones: {100, 101, 5, 6} without {100, 101} leaves {5, 6}.
    // The tick plays no part, so 101 stays solid although its plan would give it no colour.
    EXPECT_EQ(view.transparent, (QSet<quint64>{5, 6}));
    EXPECT_EQ(view.alpha, TrackedModelDisplay::UntrackedAlpha);
    // Asks for the ids without a display or a view, so visibility does not limit them.
    EXPECT_EQ(TrackedModelDisplay::trackedEdoIds(), (QSet<quint64>{100, 101}));

    display.setLucency(0);
    EXPECT_TRUE(view.transparent.isEmpty());
}

TEST_F(TrackedModelDisplayTest, ARefreshDropsTheColoursAndAppliesTheOptionsAgain)
{
    const quint64 c = component(plan, 100, {"P1"});
    view.visible = {100, 5};
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    display.setLucency(2);
    display.setProcedureColour(2);
    ASSERT_EQ(view.colours.value({Floor, 100}), 0xff0000u);

    // The cloud finished P2 and a new element shows.
    data.addProcedureRow(c, proc["P2"]).setAsString("real_finish_time", "2024-06-01");
    // Element 6 has no link, so it has to join 5 among the faded ones once the refresh asks the
    // view again what is visible.
    view.visible.insert(6);
    view.colours.insert({Floor, 555}, 0x123456);
    // The options are not set again: the refresh works from the states the display kept. Green
    // shows that the new P2 row was read, and the missing 555 that old colours were cleared before
    // new ones were laid.
    display.refresh();
    EXPECT_EQ(view.colours.value({Floor, 100}), 0x00ff00u);
    EXPECT_FALSE(view.colours.contains({Floor, 555}));
    EXPECT_EQ(view.transparent, (QSet<quint64>{5, 6}));

    // With the options off a refresh lays nothing.
    display.setLucency(0);
    display.setProcedureColour(0);
    // The rows and links are still there, so anything laid now would mean that the refresh ignores
    // the options.
    display.refresh();
    EXPECT_TRUE(view.colours.isEmpty());
    EXPECT_TRUE(view.transparent.isEmpty());
}

// In each case a display first colours and fades, so that it holds results of the old tables. Then
// the change is made and the same options are set again. Setting an option to the value it already
// has must therefore apply it anew with the changed data.
TEST_F(TrackedModelDisplayTest, KeptColoursAndIdsFollowEveryChangeOfTheirTables)
{
    struct Case {
        const char *what;
        // Gets the component as an argument because a new one is made for each case, long after
        // this list was built.
        std::function<void(quint64 component)> change;
        qint64 rgb;       // colour of element 100 afterwards, -1 none
        bool faded;       // element 100 see-through afterwards
    };
    // The clean-up empties this table after each case, so records(0) in a change is the link of
    // element 100.
    QVTTable links = project()->table("matter_track_detail_edo");
    QVTTable procedureRows = project()->table("matter_track_detail_procedure");
    auto row = [&](quint64 component, const char *procedure) { return procedureRow(component, procedure); };
    const QList<Case> cases = {
        {"nothing changed", [](quint64) {}, 0xff0000, false},
        {"a later procedure finished", [&](quint64 c) { data.addProcedureRow(c, proc["P2"]).setAsString("real_finish_time", "2024-06-01"); },
         0x00ff00, false},
        {"the finish time written on an existing row",
         [&](quint64 c) {
             // Takes the finish time off all rows of the component, D as well as P1. With nothing
             // finished there is no colour to fall back to, hence -1.
             for (int i = 0; i < procedureRows.recordCount(); ++i)
                 if (procedureRows.records(i).asUInt64("matter_track_detail_id") == c)
                     procedureRows.records(i).setAsVariant("real_finish_time", QVariant());
         },
         -1, false},
        {"a later procedure's finish date written on its waiting row",
         [&](quint64 c) { row(c, "P2").setAsString("real_finish_time", "2024-06-01"); }, 0x00ff00, false},
        {"the furthest finish date taken off: the one before it counts",
         [&](quint64 c) { row(c, "P1").setAsVariant("real_finish_time", QVariant()); }, 0x0000ff, false},
        {"the furthest finish date moved to another day", [&](quint64 c) { row(c, "P1").setAsString("real_finish_time", "2024-07-01"); },
         0xff0000, false},
        {"a finish date written and rolled back",
         [&](quint64 c) {
             // P2 is finished only inside the transaction. A display that noticed the write but
             // not the rollback would show green instead of the red of P1.
             QVTModel model = procedureRows.model();
             model.beginTransaction();
             row(c, "P2").setAsString("real_finish_time", "2024-06-01");
             model.rollback();
         },
         0xff0000, false},
        {"the plan renamed", [&](quint64) { project()->table("matter_track").findByID64(plan).setAsString("name", "新名"); }, 0xff0000,
         false},
        {"the link's element name written", [&](quint64) { links.records(0).setAsString("edo_name", "KZ"); }, 0xff0000, false},
        {"the link moved to another element", [&](quint64) { links.records(0).setAsUInt64("edo_id", 101); }, -1, true},
        {"the procedure's colour changed", [&](quint64) { project()->table("craft_library").findByID64(proc["P1"]).setAsVariant("finish_color", qint64(0x0a0b0c)); },
         0x0a0b0c, false},
        {"the plan unticked", [&](quint64) { project()->table("matter_track").findByID64(plan).setAsVariant("is_checked", false); },
         -1, false},
        {"the element's link removed",
         [&](quint64) {
             // Runs from the last row to the first, so that a removal does not shift the rows
             // still to be visited.
             for (int i = links.recordCount() - 1; i >= 0; --i)
                 if (links.records(i).asUInt64("edo_id") == 100)
                     links.remove(links.records(i));
         },
         -1, true},
        {"the component removed", [&](quint64 c) { project()->table("matter_track_detail").remove(project()->table("matter_track_detail").findByID64(c)); },
         -1, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Earlier cases change the colour of P1 and untick the plan. The clean-up at the end of
        // the loop touches neither table, so both values are put back here.
        project()->table("craft_library").findByID64(proc["P1"]).setAsVariant("finish_color", qint64(0xff0000));
        project()->table("matter_track").findByID64(plan).setAsVariant("is_checked", true);
        // P1 beats D; P2 waits, and beats P1 once finished.
        const quint64 c = component(plan, 100, {"D", "P1"});
        data.addProcedureRow(c, proc["P2"]);
        view.visible = {100, 5};
        TrackedModelDisplay display(&view);
        display.setShowModel(2);
        display.setProcedureColour(2);
        display.setLucency(2);
        k.change(c);
        // Without this a display that lays nothing the second time would pass on the old colour.
        // The faded set needs no such step, since setLucency clears it.
        view.clearAllTempStateSet();
        display.setProcedureColour(2);
        display.setLucency(2);
        // The colour is widened to a signed 64-bit value so that -1 can stand for no entry.
        EXPECT_EQ(view.colours.contains({Floor, 100}) ? qint64(view.colours.value({Floor, 100})) : -1, k.rgb);
        EXPECT_EQ(view.transparent.contains(100), k.faded);
        // Clean up for the next case.
        for (int i = links.recordCount() - 1; i >= 0; --i)
            links.remove(links.records(i));
        QVTTable details = project()->table("matter_track_detail");
        for (int i = details.recordCount() - 1; i >= 0; --i)
            details.remove(details.records(i));
    }
}

// The first fading fills what the display keeps of the ids. One link is then written inside the
// bracket and one after it, so both the held-back and the ordinary way of hearing about a change
// are covered.
TEST_F(TrackedModelDisplayTest, ChangesInsideAnUpdateBracketAreSeenAtOnce)
{
    const quint64 c = component(plan, 100, {"P1"});
    view.visible = {100, 5, 6};
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    display.setLucency(2);
    ASSERT_EQ(view.transparent, (QSet<quint64>{5, 6}));
    QVTModel model = project()->table("matter_track_detail_edo").model();
    model.beginUpdate();
    // Links element 6 while the bracket is still open. An answer from the kept ids would go on
    // fading it.
    data.addElement(c, 6).setAsUInt64("floor_id", Floor);
    display.setLucency(2);
    EXPECT_EQ(view.transparent, (QSet<quint64>{5})) << "notifications held back: the ids are read again";
    model.endUpdate();
    // Written after the bracket was closed: the display must take this link in too. With 100, 6
    // and 5 all linked, no visible element is left to fade.
    data.addElement(c, 5).setAsUInt64("floor_id", Floor);
    display.setLucency(2);
    EXPECT_TRUE(view.transparent.isEmpty());
}

TEST_F(TrackedModelDisplayTest, TicksTakeEffectAtTheNextColouring)
{
    // Plan "后" comes later in the table: ticked, its colour wins.
    component(plan, 100, {"P1"});
    const quint64 later = data.addPlan("后", item, 2).id64();
    component(later, 100, {"D"});
    QVTTable plans = project()->table("matter_track");
    auto tick = [&](quint64 id, bool on) { plans.findByID64(id).setAsBoolean("is_checked", on); };
    // Unticked before the display reads anything, so that a later step can tick a plan that was
    // left out at the first colouring.
    tick(later, false);
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    display.setProcedureColour(2);
    ASSERT_EQ(view.colours.value({Floor, 100}), 0xff0000u);
    struct Step {
        const char *what;
        quint64 plan;
        bool on;
        qint64 rgb; // -1 none
    };
    // The steps build on each other. With both plans ticked, element 100 takes the blue of D from
    // the later plan although P1 is further on: the furthest procedure counts within a component,
    // while between components the later plan wins.
    const QList<Step> steps = {
        {"the plan unticked", plan, false, -1},
        {"ticked again", plan, true, 0xff0000},
        {"the later plan, unticked when the tables were read, ticked", later, true, 0x0000ff},
        {"the later plan unticked", later, false, 0xff0000},
        {"the first plan unticked as well", plan, false, -1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        tick(s.plan, s.on);
        view.clearAllTempStateSet();
        display.setProcedureColour(2);
        EXPECT_EQ(view.colours.contains({Floor, 100}) ? qint64(view.colours.value({Floor, 100})) : -1, s.rgb);
    }
}

TEST_F(TrackedModelDisplayTest, AKeptColouringAgreesWithAFreshReadingAfterEachChange)
{
    // One display keeps its colouring through all the steps; each step's
    // colours must be those a new display reads.
    QVTTable plans = project()->table("matter_track"), components = project()->table("matter_track_detail"),
             rows = project()->table("matter_track_detail_procedure"), links = project()->table("matter_track_detail_edo"),
             craft = project()->table("craft_library");
    auto row = [&](quint64 component, const char *procedure) { return procedureRow(component, procedure); };
    auto linkOf = [&](quint64 edo) { return links.locate("edo_id", edo); };
    const quint64 later = data.addPlan("后", item, 2).id64();
    // The item above X, a second item whose sequence holds none of the procedures finished in this
    // test.
    const quint64 other = craft.findByID64(proc["X"]).asUInt64("parent_id");
    const quint64 c100 = component(plan, 100, {"D", "P1"});
    // P2 waits without a finish time, so c100 starts out with the red of P1 and the first step has
    // only a date to write.
    data.addProcedureRow(c100, proc["P2"]);
    const quint64 c101 = component(plan, 101, {"D"});
    component(later, 102, {"P2"});
    // Element 103 gets its node here because a link is later moved to it without going through
    // component(), which would have added one.
    view.nodes += {103, 104};
    struct Step {
        const char *what;
        std::function<void()> change;
        quint64 edo;
        qint64 rgb; // of that element afterwards, -1 none
    };
    // The order of the steps matters, as each starts from the tables the last one left. P2, for
    // example, gets 0x0a0b0c in the second step, and later steps expect that colour on elements
    // 100 and 103.
    const QList<Step> steps = {
        {"a waiting row finished", [&] { row(c100, "P2").setAsString("real_finish_time", "2024-06-01"); }, 100, 0x00ff00},
        {"a colour changed and a finish date taken off",
         [&] {
             craft.findByID64(proc["P2"]).setAsVariant("finish_color", qint64(0x0a0b0c));
             row(c101, "D").setAsVariant("real_finish_time", QVariant());
         },
         100, 0x0a0b0c},
        {"a component moved to the later plan, then unticked",
         [&] {
             components.findByID64(c100).setAsUInt64("matter_track_id", later);
             plans.findByID64(later).setAsBoolean("is_checked", false);
         },
         100, -1},
        {"the later plan ticked and given another item",
         [&] {
             // The plan is ticked again but now uses the item of X. P2 is not in that item's
             // sequence, so element 102 has no colour although its procedure is finished.
             plans.findByID64(later).setAsBoolean("is_checked", true);
             plans.findByID64(later).setAsUInt64("craft_id", other);
         },
         102, -1},
        {"the item back and a link moved to another element",
         [&] {
             plans.findByID64(later).setAsUInt64("craft_id", item);
             linkOf(102).setAsUInt64("edo_id", 103);
         },
         103, 0x0a0b0c},
        {"a row given another procedure and a date",
         [&] {
             // The row is fetched once and held: after the procedure id is written, looking for
             // the D row of c101 would no longer find it.
             QVTRecord r = row(c101, "D");
             r.setAsUInt64("craft_procedure_id", proc["P1"]);
             r.setAsString("real_finish_time", "2024-06-02");
         },
         101, 0xff0000},
        {"a finished row given another procedure", [&] { row(c101, "P1").setAsUInt64("craft_procedure_id", proc["D"]); }, 101, 0x0000ff},
        {"a finished row added", [&] { data.addProcedureRow(c101, proc["E"]).setAsString("real_finish_time", "2024-06-03"); }, 101, 0x445566},
        {"that row removed", [&] { rows.remove(row(c101, "E")); }, 101, 0x0000ff},
        {"the rows sorted, then a finish date taken off",
         [&] {
             // Sorting gives the rows other positions. A display that remembers them by position
             // would then take the finish date from the wrong component.
             rows.sort("real_finish_time", false);
             row(c101, "D").setAsVariant("real_finish_time", QVariant());
         },
         101, -1},
        {"a finish date taken off and written again",
         [&] {
             // Both writes happen before the next colouring, so the display has to end up with P2
             // finished again after hearing of its removal first.
             row(c100, "P2").setAsVariant("real_finish_time", QVariant());
             row(c100, "P2").setAsString("real_finish_time", "2024-06-04");
         },
         100, 0x0a0b0c},
        {"a link given to another component", [&] { linkOf(103).setAsUInt64("matter_track_detail_id", c101); }, 103, -1},
        {"writes rolled back",
         [&] {
             // The transaction is opened on the model of the procedure rows, yet the colour
             // written to craft_library has to be undone with it: were it kept, P2 would give
             // 0x010203.
             QVTModel model = rows.model();
             model.beginTransaction();
             craft.findByID64(proc["P2"]).setAsVariant("finish_color", qint64(0x010203));
             row(c100, "P2").setAsVariant("real_finish_time", QVariant());
             model.rollback();
         },
         100, 0x0a0b0c},
        {"a new ticked plan with a component", [&] { component(data.addPlan("新", item, 3).id64(), 104, {"D"}); }, 104, 0x0000ff},
    };
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    display.setProcedureColour(2);
    // Makes sure that the kept display has read the tables before the first change; otherwise it
    // would have nothing old to hold on to.
    ASSERT_EQ(view.colours.value({Floor, 102}), 0x00ff00u);
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        view.clearAllTempStateSet();
        display.setProcedureColour(2);
        const auto kept = view.colours;
        view.clearAllTempStateSet();
        // Built after the change, so it has nothing kept from earlier steps and shows what the
        // tables say now.
        TrackedModelDisplay fresh(&view);
        fresh.setShowModel(2);
        fresh.setProcedureColour(2);
        // Compares the complete maps, which also catches a wrong colour on an element the step
        // does not name.
        EXPECT_EQ(kept, view.colours);
        // A fixed value beside the comparison, for the case that both displays are wrong in the
        // same way.
        EXPECT_EQ(view.colours.contains({Floor, s.edo}) ? qint64(view.colours.value({Floor, s.edo})) : -1, s.rgb);
    }
}
