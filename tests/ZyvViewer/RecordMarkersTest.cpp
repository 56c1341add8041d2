/*
 * Checks how records become marker nodes in a scene and how clicks on those nodes reach the record
 * panels. rebuild() reads one kind of record through the installed table lookup and keeps a group
 * for each record and a marker for each element or model point. Visibility combines the kind's
 * switch with the set of visible floors, while pick() and highlightRecord() change which markers
 * are selected. Records that name the same element share a marker, so many tests are about who
 * owns a node and when it leaves the scene. A scene has to be set before a rebuild has any effect.
 */
#include "DisclosureManagerWgt.h"
#include "Global.h"
#include "ImageMarkerNode.h"
#include "IntegrationTables.h"
#include "MarkerGroup.h"
#include "MessageBoxes.h"
#include "QualitySafetyManagerWgt.h"
#include "RecordMarkers.h"
#include "TableFixture.h"
#include "TestPaths.h"
#include "TransBackgroundTableView.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QToolButton>
#include <QVTCustomRowNode.h>
#include <gtest/gtest.h>
#include <vgx/CScene.h>

namespace {

using vgx::CRefPtr;

// Builds one entry of a position text. Commas separate the coordinates inside an entry, so lists
// of entries are joined with ";".
QString pos(float x, float y, float z)
{
    return QStringLiteral("{\"x\":%1,\"y\":%2,\"z\":%3}").arg(x).arg(y).arg(z);
}

// Disclosures placed by element and quality issues placed by model points,
// over a scene of their own.
class RecordMarkersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::instance()->appDir = testsupport::programDir() + "/";
        setMessageBoxesUnattended(true);
        disclosure = m.addTable("virtual_disclosure_integration",
                                {{"code", qdtString}, {"status", qdtInteger}, {"category_id", qdtInteger},
                                 {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtString},
                                 {"plan_time", qdtString}, {"real_time", qdtString}, {"remark", qdtString},
                                 {"sys_creator_name", qdtString}, {"edo_name", qdtString}, {"target_id", qdtInteger},
                                 {"edo_id", qdtMemo}, {"floor_id", qdtMemo}, {"position", qdtMemo}});
        quality = m.addTable("quality_safety",
                             {{"type", qdtInteger}, {"status", qdtInteger}, {"update_time", qdtString},
                              {"region_name", qdtString}, {"danger_type_full_name", qdtString},
                              {"danger_item_content", qdtString}, {"danger_desc", qdtString},
                              {"change_name", qdtString}, {"change_limit_time", qdtString},
                              {"change_time", qdtString}, {"team_name", qdtString}, {"remark", qdtString}, {"edo_id", qdtString},
                              {"model_points", qdtString}});
        points = m.addTable("model_point", {{"floor_id", qdtUInt64}, {"point_x", qdtFloat}, {"point_y", qdtFloat},
                                            {"point_z", qdtFloat}});
        m.ready();
        // Finds a table by its own name and returns a null table for any other name. The lambda
        // reads the fixture's members, so TearDown replaces it.
        setIntegrationTableSource([this](const QString &name) {
            for (const QVTTable &t : {disclosure, quality, points})
                if (t.name() == name)
                    return t;
            return QVTTable();
        });
        scene = new vgx::CScene;
        // The second argument is the redraw callback; here it only counts, so a test can see that
        // a rebuild asked for a redraw.
        markers.setScene(scene->GetRootOcttreeNode(), [this] { ++redraws; });
    }
    void TearDown() override
    {
        setIntegrationTableSource({});
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    // The three texts are parallel lists separated by ";": the first element belongs to the first
    // floor and the first position. The record is returned so that a test can edit it between
    // rebuilds.
    QVTRecord addDisclosure(quint64 id, const QString &edo, const QString &floor, const QString &position)
    {
        return m.add(disclosure, id, {{"code", QStringLiteral("JD-%1").arg(id)}, {"edo_id", edo},
                                      {"floor_id", floor}, {"position", position},
                                      {"sys_create_time", "2024-05-01"}});
    }
    // Counts every child of the root, which equals the number of markers only while nothing else
    // is put into this scene.
    int sceneMarkers() const { return scene->GetRootOcttreeNode()->NumChildren(); }
    // Counts by the node's own visibility and not by map size, because hidden markers stay in the
    // map.
    static int shown(const QMap<quint64, ImageMarkerNode *> &ms)
    {
        int n = 0;
        for (ImageMarkerNode *mk : ms)
            n += mk->IsVisible() ? 1 : 0;
        return n;
    }

    const QString kDisclosure = QStringLiteral("交底管理");
    const QString kQuality = QStringLiteral("质量管理");
    tabletest::Model m;
    QVTTable disclosure, quality, points;
    // Declared before markers and so destroyed after them: a RecordMarkers object takes its nodes
    // out of the scene when it goes.
    CRefPtr<vgx::CScene> scene;
    RecordMarkers markers;
    int redraws = 0;
};

// The first rebuild with true creates the nodes, false only hides them, and a later true uses the
// same nodes again at their new places.
TEST_F(RecordMarkersTest, ToggleCreatesThenHidesThenMoves)
{
    addDisclosure(1, "12;13", "100;200", pos(1, 2, 3) + ";" + pos(4, 5, 6));
    markers.rebuild(kDisclosure, true);
    ASSERT_EQ(markers.markers(kDisclosure).size(), 2);
    EXPECT_EQ(sceneMarkers(), 2);
    EXPECT_EQ(shown(markers.markers(kDisclosure)), 0) << "no floor visible yet";
    EXPECT_GT(redraws, 0);

    // A marker shows only when its kind is on and its floor is in the set. Floor 100 belongs to
    // element 12, so 13 on floor 200 stays hidden until that floor is added.
    markers.setVisibleFloors({100});
    EXPECT_EQ(shown(markers.markers(kDisclosure)), 1);
    EXPECT_TRUE(markers.markers(kDisclosure).value(12)->IsVisible());
    markers.setVisibleFloors({100, 200});
    EXPECT_EQ(shown(markers.markers(kDisclosure)), 2);

    // The pointer is kept across the next rebuilds to prove that the same node is moved and not
    // replaced by a new one.
    ImageMarkerNode *first = markers.markers(kDisclosure).value(12);
    markers.rebuild(kDisclosure, false);
    EXPECT_FALSE(markers.isShown(kDisclosure));
    EXPECT_EQ(shown(markers.markers(kDisclosure)), 0);
    EXPECT_EQ(sceneMarkers(), 2) << "switched off, the markers stay in the scene";
    markers.setVisibleFloors({100});
    EXPECT_EQ(shown(markers.markers(kDisclosure)), 0) << "a kind switched off stays hidden";

    // Only the first entry changes, so 12 moves and 13 stays in place. The floor set {100}, given
    // while the kind was off, still applies when it is switched on again.
    disclosure.findByID64(1).setAsString(QStringLiteral("position"), pos(7, 8, 9) + ";" + pos(4, 5, 6));
    markers.rebuild(kDisclosure, true);
    EXPECT_EQ(sceneMarkers(), 2) << "moved, not duplicated";
    EXPECT_EQ(markers.markers(kDisclosure).value(12), first);
    EXPECT_FLOAT_EQ(first->GetAnchor().x, 7);
    EXPECT_FLOAT_EQ(first->GetAnchor().z, 9);
    EXPECT_TRUE(first->IsVisible());
    EXPECT_FALSE(markers.markers(kDisclosure).value(13)->IsVisible()) << "floor 200 is no longer visible";
}

TEST_F(RecordMarkersTest, PositionTexts)
{
    // An entry needs all three coordinates: without z there is no marker. A value that is not a
    // number, such as "a", reads as 0 and the marker is still placed. One position for two
    // elements is a list of unequal length, so neither gets a marker.
    const struct {
        const char *edo;
        const char *floor;
        QString position;
        bool placed;
        float x, y, z;
    } cases[] = {
        {"12", "1", QStringLiteral("{\"x\":1.5,\"y\":-2,\"z\":3}"), true, 1.5f, -2, 3},
        {"12", "1", QStringLiteral("{\"x\":1.5,\"y\":-2}"), false, 0, 0, 0},
        {"12", "1", QStringLiteral("{\"x\":a,\"y\":2,\"z\":3}"), true, 0, 2, 3},
        {"12;13", "1;1", QStringLiteral("{\"x\":1,\"y\":2,\"z\":3}"), false, 0, 0, 0},
        {"", "", QString(), false, 0, 0, 0},
    };
    quint64 id = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position.toStdString());
        // Each case gets its own markers and scene, and the table is emptied, so a marker from an
        // earlier case cannot satisfy a later one.
        RecordMarkers fresh;
        CRefPtr<vgx::CScene> own = new vgx::CScene;
        fresh.setScene(own->GetRootOcttreeNode(), {});
        disclosure.clear();
        addDisclosure(id++, QString::fromLatin1(c.edo), QString::fromLatin1(c.floor), c.position);
        fresh.rebuild(kDisclosure, true);
        ImageMarkerNode *mk = fresh.markers(kDisclosure).value(12);
        EXPECT_EQ(mk != nullptr, c.placed);
        EXPECT_EQ(fresh.groups(kDisclosure).size(), 1) << "every record has its group";
        if (mk) {
            EXPECT_FLOAT_EQ(mk->GetAnchor().x, c.x);
            EXPECT_FLOAT_EQ(mk->GetAnchor().y, c.y);
            EXPECT_FLOAT_EQ(mk->GetAnchor().z, c.z);
            EXPECT_EQ(mk->floorId(), 1u);
        }
    }
}

// Two checks apply in turn. List lengths are compared first, and a mismatch leaves the whole group
// untouched. Only then are the entries read one by one, where an unreadable place does not remove
// a marker whose element is still named.
TEST_F(RecordMarkersTest, UnequalListsKeepTheGroupAndABadEntryStillCounts)
{
    QVTRecord r = addDisclosure(1, "12;13", "1;1", pos(1, 1, 1) + ";" + pos(2, 2, 2));
    markers.rebuild(kDisclosure, true);
    MarkerGroup *g = markers.groups(kDisclosure).value(1);
    ASSERT_EQ(g->markers().size(), 2);

    // Three elements now stand against two floors and two positions, so this rebuild passes over
    // the record.
    r.setAsString(QStringLiteral("edo_id"), QStringLiteral("12;13;14"));
    markers.rebuild(kDisclosure, true);
    EXPECT_EQ(g->markers().size(), 2) << "unequal lists leave the group as it was";

    // 13's entry no longer reads as a place, but 13 is still named: kept.
    r.setAsString(QStringLiteral("edo_id"), QStringLiteral("12;13"));
    r.setAsString(QStringLiteral("position"), pos(1, 1, 1) + QStringLiteral(";{\"x\":2,\"y\":2}"));
    markers.rebuild(kDisclosure, true);
    EXPECT_EQ(g->markers().keys(), (QList<quint64>{12, 13}));

    // An empty position: the group stays and forgets its markers.
    r.setAsString(QStringLiteral("position"), QString());
    markers.rebuild(kDisclosure, true);
    ASSERT_EQ(markers.groups(kDisclosure).value(1), g);
    EXPECT_TRUE(g->markers().isEmpty());
}

// Element 12 is named by both records but gets a single marker, owned by the group of the record
// that was read first. Both groups list it, which makes the removal of its owner the delicate
// case.
TEST_F(RecordMarkersTest, SharedMarkerAndDeletedRecords)
{
    addDisclosure(1, "12", "1", pos(1, 1, 1));
    addDisclosure(2, "12;5", "1;1", pos(1, 1, 1) + ";" + pos(3, 3, 3));
    markers.setVisibleFloors({1});
    markers.rebuild(kDisclosure, true);
    ASSERT_EQ(markers.markers(kDisclosure).size(), 2);
    ImageMarkerNode *shared = markers.markers(kDisclosure).value(12);
    EXPECT_EQ(shared->group(), markers.groups(kDisclosure).value(1)) << "the record that made it";
    EXPECT_EQ(markers.groups(kDisclosure).value(2)->markers().value(12), shared);

    // The creator goes: its markers leave the map, the scene and the other
    // group, so none refers to the deleted group.
    disclosure.remove(disclosure.findByID64(1));
    markers.rebuild(kDisclosure, true);
    EXPECT_FALSE(markers.groups(kDisclosure).contains(1));
    // Every marker still listed must point back to the group that lists it. The shared one has
    // gone, and record 2 keeps only its own marker for element 5.
    for (MarkerGroup *g : markers.groups(kDisclosure))
        for (ImageMarkerNode *mk : g->markers())
            EXPECT_EQ(mk->group(), g);
    // The scene is checked apart from the maps, since a node left there would still lead to its
    // group after that group had been deleted.
    for (int i = 0; i < sceneMarkers(); ++i) {
        auto *mk = dynamic_cast<ImageMarkerNode *>(scene->GetRootOcttreeNode()->GetChild(i));
        ASSERT_TRUE(mk);
        EXPECT_TRUE(markers.groups(kDisclosure).values().contains(mk->group()));
    }

    // The next rebuild gives the remaining record its own marker, and a pick works.
    markers.rebuild(kDisclosure, true);
    // The rebuild that removed record 1 also took the shared marker away; it is this second
    // rebuild that creates one owned by record 2.
    ImageMarkerNode *again = markers.markers(kDisclosure).value(12);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->group(), markers.groups(kDisclosure).value(2));
    DisclosureManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    EXPECT_EQ(markers.pick(again, {}), &panel);
    EXPECT_TRUE(again->isSelected());
    EXPECT_EQ(panel.currentRecordId(), 2u);

    // Every record gone: groups and markers leave.
    disclosure.clear();
    markers.rebuild(kDisclosure, true);
    EXPECT_TRUE(markers.groups(kDisclosure).isEmpty());
    EXPECT_TRUE(markers.markers(kDisclosure).isEmpty());
    EXPECT_EQ(sceneMarkers(), 0);
}

TEST_F(RecordMarkersTest, MarkersOfEveryRecordShareTheirPicturesState)
{
    // One state per picture, whatever the record: the renderer draws
    // neighbours of one state by one instanced draw.
    addDisclosure(1, "12", "1", pos(1, 1, 1));
    addDisclosure(2, "13", "1", pos(2, 2, 2));
    addDisclosure(3, "14", "1", pos(3, 3, 3));
    markers.setVisibleFloors({1});
    markers.rebuild(kDisclosure, true);
    // This is a copy of the map, and highlighting changes a node's state but not the node, so its
    // pointers serve until a record is removed. After that the markers are fetched anew.
    const QMap<quint64, ImageMarkerNode *> m = markers.markers(kDisclosure);
    ASSERT_EQ(m.size(), 3);
    EXPECT_NE(m.value(12)->group(), m.value(13)->group());
    EXPECT_EQ(m.value(12)->stateSet(), m.value(13)->stateSet());
    EXPECT_EQ(m.value(12)->stateSet(), m.value(14)->stateSet());
    // Highlighted, a record's marker takes the selected picture's state,
    // and another record highlighted later takes the same one.
    markers.highlightRecord(kDisclosure, 1);
    // Kept for comparison: record 2's marker must take this very state, while highlighting record
    // 2 also returns record 1's marker to the plain one.
    vgx::CStateSet *selected = m.value(12)->stateSet();
    EXPECT_NE(selected, m.value(13)->stateSet());
    markers.highlightRecord(kDisclosure, 2);
    EXPECT_EQ(m.value(13)->stateSet(), selected);
    EXPECT_EQ(m.value(12)->stateSet(), m.value(14)->stateSet()) << "back to the plain picture";
    // A record deleted: the others keep a live state.
    disclosure.remove(disclosure.findByID64(1));
    markers.rebuild(kDisclosure, true);
    ASSERT_TRUE(markers.markers(kDisclosure).value(14));
    EXPECT_TRUE(markers.markers(kDisclosure).value(14)->stateSet()->GetTextureState(0));
}

TEST_F(RecordMarkersTest, PickSelectsWholeEntriesOfTheElement)
{
    // Element 12 is a whole entry in rows 1, 4 and 5. In "123" and "5120" it is only a run of
    // digits, which must not match.
    const struct {
        quint64 id;
        const char *edo;
    } rows[] = {{1, "12"}, {2, "123"}, {3, "5120"}, {4, "7;12"}, {5, "12;34"}};
    for (const auto &r : rows) {
        QStringList floors, places;
        // Adds one floor and one place per element, because lists of unequal length would produce
        // no markers.
        for (int i = 0; i < QString::fromLatin1(r.edo).split(';').size(); ++i) {
            floors << "1";
            places << pos(float(r.id), 0, 0);
        }
        addDisclosure(r.id, QString::fromLatin1(r.edo), floors.join(';'), places.join(';'));
    }
    DisclosureManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    markers.setVisibleFloors({1});
    markers.rebuild(kDisclosure, true);

    QList<ComponentWidgetBase *> shownPanels;
    // pick() calls this with the panel in which it selected the records; the list shows how often
    // that happened and for which panel.
    auto show = [&](ComponentWidgetBase *p) { shownPanels << p; };
    ImageMarkerNode *twelve = markers.markers(kDisclosure).value(12);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(markers.pick(twelve, show), &panel);
    EXPECT_EQ(shownPanels, (QList<ComponentWidgetBase *>{&panel}));
    // Ids are gathered in a set, so the order of the selected rows does not matter.
    QSet<quint64> selected;
    for (const QModelIndex &i : panel.tableView()->selectionModel()->selectedRows())
        selected << panel.tableView()->rowNode(i)->record().id64();
    EXPECT_EQ(selected, (QSet<quint64>{1, 4, 5})) << "12 selects neither 123 nor 5120";
    EXPECT_TRUE(twelve->isSelected());
    EXPECT_FALSE(markers.markers(kDisclosure).value(34)->isSelected()) << "only the clicked marker";

    // A highlighted marker again: nothing changes.
    EXPECT_EQ(markers.pick(twelve, show), nullptr);
    EXPECT_EQ(shownPanels.size(), 1);
    EXPECT_TRUE(twelve->isSelected());

    // Escape: no highlight, no current record, the detail area untouched.
    panel.selectRecordById(2);
    EXPECT_EQ(markers.pick(nullptr, show), nullptr);
    EXPECT_EQ(shownPanels.size(), 1);
    EXPECT_FALSE(twelve->isSelected());
    EXPECT_EQ(panel.currentRecordId(), 0u);
}

TEST_F(RecordMarkersTest, QualityPickHighlightsTheWholeIssue)
{
    // For quality and safety records the markers are keyed by model point id, and floor and place
    // come from the point's own row. The ids are separated by commas, and an id without a row,
    // such as 999, is skipped.
    m.add(points, 501, {{"floor_id", 1}, {"point_x", 1.0}, {"point_y", 2.0}, {"point_z", 3.0}});
    m.add(points, 502, {{"floor_id", 2}, {"point_x", 4.0}, {"point_y", 5.0}, {"point_z", 6.0}});
    m.add(quality, 7, {{"type", 0}, {"status", 1}, {"update_time", "2024-05-01"}, {"model_points", "501,502,999"}});
    // Type 1 belongs to the safety kind. It names point 501 as well, yet must not appear among the
    // quality markers.
    m.add(quality, 8, {{"type", 1}, {"status", 1}, {"update_time", "2024-05-01"}, {"model_points", "501"}});
    QualityManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    markers.setVisibleFloors({1});
    markers.rebuild(kQuality, true);
    const QMap<quint64, ImageMarkerNode *> ms = markers.markers(kQuality);
    ASSERT_EQ(ms.keys(), (QList<quint64>{501, 502})) << "999 has no model point; safety records not read";
    EXPECT_EQ(ms.value(502)->floorId(), 2u);
    EXPECT_FLOAT_EQ(ms.value(502)->GetAnchor().y, 5);
    EXPECT_TRUE(ms.value(501)->IsVisible());
    EXPECT_FALSE(ms.value(502)->IsVisible());

    // Unlike a disclosure pick, which marks only the clicked element, this selects all markers of
    // the record, including 502, whose floor is hidden.
    EXPECT_EQ(markers.pick(ms.value(501), {}), &panel);
    EXPECT_TRUE(ms.value(501)->isSelected());
    EXPECT_TRUE(ms.value(502)->isSelected()) << "every marker of the issue";
    EXPECT_EQ(panel.currentRecordId(), 7u);

    // No record has the id 99, so the call only removes the present highlight.
    markers.highlightRecord(kQuality, 99);
    EXPECT_FALSE(ms.value(501)->isSelected());
    markers.highlightRecord(kQuality, 7);
    EXPECT_TRUE(ms.value(502)->isSelected());
    // The safety kind keeps a map of its own, built from the type 1 record alone, so its only key
    // is 501.
    markers.rebuild(QStringLiteral("安全管理"), true);
    EXPECT_EQ(markers.markers(QStringLiteral("安全管理")).keys(), (QList<quint64>{501}));
}

TEST_F(RecordMarkersTest, MarkerButtonFlag)
{
    QToolButton b;
    // The button has no "flag" property yet, which counts as off, so the first call turns it on.
    // The return value is the new state, and the style sheet follows it; a null button gives
    // false.
    EXPECT_TRUE(RecordMarkers::toggleButtonFlag(&b));
    EXPECT_EQ(b.property("flag").toInt(), 1);
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("rgba(30, 145, 255, 255)")));
    EXPECT_FALSE(RecordMarkers::toggleButtonFlag(&b));
    EXPECT_EQ(b.property("flag").toInt(), 0);
    EXPECT_TRUE(b.styleSheet().contains(QStringLiteral("rgba(0, 0, 0, 100)")));
    EXPECT_FALSE(RecordMarkers::toggleButtonFlag(nullptr));
}

TEST_F(RecordMarkersTest, NothingBeforeASceneAndNothingLeftAfter)
{
    addDisclosure(1, "12", "1", pos(1, 1, 1));
    {
        RecordMarkers none;
        none.rebuild(kDisclosure, true);
        EXPECT_TRUE(none.groups(kDisclosure).isEmpty());
    }
    {
        // This object works on the fixture's scene, but the fixture's own markers are never
        // rebuilt here, so every node counted belongs to it. The closing brace destroys it, and
        // the count after that must be 0.
        RecordMarkers own;
        own.setScene(scene->GetRootOcttreeNode(), {});
        own.rebuild(kDisclosure, true);
        EXPECT_EQ(sceneMarkers(), 1);
    }
    EXPECT_EQ(sceneMarkers(), 0) << "the markers leave the scene with their groups";
    // Also a marker two records share, among many records.
    addDisclosure(2, "12;5", "1;1", pos(1, 1, 1) + ";" + pos(3, 3, 3));
    // Ids 3 to 399 add 397 records with elements 1003 to 1399. Together with 12, shared by records
    // 1 and 2, and 5 that makes 399 markers.
    for (quint64 r = 3; r < 400; ++r)
        addDisclosure(r, QString::number(1000 + r), "1", pos(float(r), 1, 1));
    {
        RecordMarkers own;
        own.setScene(scene->GetRootOcttreeNode(), {});
        own.rebuild(kDisclosure, true);
        EXPECT_EQ(sceneMarkers(), 399);
        // Record 2 lists the marker for 12, which record 1's group owns, so the object is
        // destroyed while a highlight rests on a shared marker.
        own.highlightRecord(kDisclosure, 2);
    }
    EXPECT_EQ(sceneMarkers(), 0);
}

} // namespace
