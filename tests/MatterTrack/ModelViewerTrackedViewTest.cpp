// The tracked-element display on a real model viewer (Xvfb, Mesa): colour
// materials on the tracked nodes, untracked nodes faded, and the picture.
#include "BoxNodes.h"
#include "FrontView.h"
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <DisplayModelWidget.h>
#include <ElementTypeTreeWidget.h>
#include <ModelViewerTrackedView.h>
#include <QvtFields.h>
#include <SelectionSet.h>
#include <TreeWidget.h>
#include <TestPaths.h>
#include <TrackedModelDisplay.h>
#include <TrackingData.h>

#include <Edo.h>
#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <ModelViewer.h>
#include <MirelProject.h>

#include <vgx/CCamera.h>
#include <vgx/CImage.h>

#include <QTest>

#include <memory>
#include <vector>

namespace {

// Checks how tracking records turn into colours, fading and hiding on scene nodes, first through
// TrackedModelDisplay on a bare ModelViewer and then through DisplayModelWidget with its floor and
// element type trees. The tests write plans, components, elements and procedure rows into the
// project, switch the display on, and read the state back from the nodes. This floor id ties the
// two sides together: the nodes' elements are built with it and the element records carry it in
// floor_id.
constexpr quint64 Floor = 7;

} // namespace

// Puts three grey boxes into a viewer, one for each entry of ids, so that a test can compare a
// coloured, an uncoloured and an untracked node side by side.
class ModelViewerTrackedViewTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("view"));
        // Left edges of boxes two units wide: they span -5 to -3, -1 to 1 and 3 to 5 and do not
        // overlap.
        const float xs[] = {-5, -1, 3};
        for (int i = 0; i < 3; ++i) {
            auto edo = std::make_unique<Edo>(ids[i], Floor);
            auto *node = new EdoNode(edo.get());
            node->AddChild(testscene::boxNode({xs[i], -1, -1}, {xs[i] + 2, 1, 1}, vgx::CColor(128, 128, 128, 255)));
            nodes[QStringLiteral("chunk")].insert(ids[i], node);
            // Moving the pointer leaves the Edo at its address, so the node built on it just above
            // stays valid.
            edos.push_back(std::move(edo));
        }
        view.loadNode(nodes);
        // A fatal failure in SetUp() keeps the test body from running without a usable picture.
        ASSERT_TRUE(testscene::showFromFront(view));
    }
    // Gives null for an id that has no node.
    EdoNode *node(quint64 id) { return nodes.value(QStringLiteral("chunk")).value(id); }

    const quint64 ids[3] = {100, 101, 5}; // coloured, tracked in an unticked plan, untracked
    // Members are destroyed in reverse order, so the view goes first, while the Edos its nodes
    // were built on still exist.
    std::vector<std::unique_ptr<Edo>> edos;
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    ModelViewer view;
};

TEST_F(ModelViewerTrackedViewTest, TrackedNodesTakeTheColourMaterialAndUntrackedOnesFade)
{
    testsupport::TrackingData data;
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    QVTRecord p1 = data.addCraft("P1", "Procedure", item, 1);
    // Red 0xd0, green 0x20, blue 0x20: the same three parts make up the material expected below.
    p1.setAsVariant("finish_color", qint64(0xd02020));
    const quint64 plan = data.addPlan("计划", item).id64();
    const quint64 c = data.addComponent(plan, "c").id64();
    // An element without a node among the component's elements is passed over.
    data.addElement(c, 99).setAsUInt64("floor_id", Floor);
    data.addElement(c, 100).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(c, p1.id64()).setAsString("real_finish_time", "2024-05-01");
    const quint64 other = data.addPlan("未勾选", item).id64();
    // Element 101 gets the same procedure and finish time as 100, so the unticked plan is the one
    // reason it stays without colour. It still counts as tracked and must not fade.
    project()->table("matter_track").findByID64(other).setAsVariant("is_checked", false);
    const quint64 oc = data.addComponent(other, "o").id64();
    data.addElement(oc, 101).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(oc, p1.id64()).setAsString("real_finish_time", "2024-05-01");

    ModelViewerTrackedView adapter(&view);
    TrackedModelDisplay display(&adapter);
    // The switches take 2 for on and 0 for off, which are the values of Qt::Checked and
    // Qt::Unchecked.
    display.setShowModel(2);
    display.setLucency(2);
    display.setProcedureColour(2);

    // Materials are compared by identity, so the library has to hand out the same object for the
    // same colour.
    EXPECT_EQ(node(100)->tempStateSet(), MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0xd0, 0x20, 0x20, 255)));
    EXPECT_EQ(node(101)->tempStateSet(), nullptr);
    EXPECT_EQ(node(5)->transparency(), TrackedModelDisplay::UntrackedAlpha);
    EXPECT_EQ(node(100)->transparency(), 255);
    EXPECT_EQ(node(101)->transparency(), 255);

    // The buffer is sized in device pixels, hence the factor on the widget's logical size.
    const qreal r = view.devicePixelRatioF();
    vgx::CRefPtr<vgx::CImage> image(view.createOffscreenBuffer(int(view.width() * r), int(view.height() * r)));
    ASSERT_TRUE(image);
    const QImage picture = image->ToQImage();
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-procedure-colours.png"))));
    // The middle of the front face of box 100: x halfway between -5 and -3, y at the near side -1,
    // z halfway between -1 and 1.
    const vgx::CVec3f mid = view.viewer()->WorldToScreen({-4, -1, 0});
    const QColor coloured = picture.pixelColor(int(mid.x), int(mid.y));
    // The unpainted box is grey, with red equal to green. The material has 0xd0 - 0x20 = 176
    // between them, which leaves room for shading above the margin of 40.
    EXPECT_GT(coloured.red(), coloured.green() + 40) << "the coloured element shows red";

    // Switching off must undo both effects: the material is taken away and the faded node is
    // opaque again, while the model itself stays shown.
    display.setProcedureColour(0);
    display.setLucency(0);
    EXPECT_EQ(node(100)->tempStateSet(), nullptr);
    EXPECT_EQ(node(5)->transparency(), 255);
}

// Supplies buildings and floors for the widget tests. The widget is left to the test, because its
// floor tree is already filled when the constructor returns and the records must exist by then.
class DisplayModelWidgetTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("widget"));
        // The tables come first, since the buildings and floors are rows in them. The last
        // argument of addBuilding() sets the order in the tree, so B with 1 stands above A with 2.
        // Floor 8 names building 99, which does not exist.
        data.addFloorTables();
        data.addBuilding(1, "A", 2);
        data.addBuilding(2, "B", 1);
        data.addFloor(Floor, 1, "1F");
        data.addFloor(8, 99, "lost");
    }
    testsupport::TrackingData data;
};

TEST_F(DisplayModelWidgetTest, TreesHidingAndColoursOnTheWidget)
{
    const quint64 item = data.addCraft("项", "TrackItem").id64();
    QVTRecord p1 = data.addCraft("P1", "Procedure", item, 1);
    p1.setAsVariant("finish_color", qint64(0x20a020));
    const quint64 c = data.addComponent(data.addPlan("计划", item).id64(), "c").id64();
    data.addElement(c, 100).setAsUInt64("floor_id", Floor);
    data.addProcedureRow(c, p1.id64()).setAsString("real_finish_time", "2024-05-01");

    DisplayModelWidget w;
    EXPECT_EQ(w.display().showModelState(), 0);
    TreeWidget *tree = w.floorTree();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "B");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "A");
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 1) << "the floor of a missing building is left out";
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "1F");

    auto edo = std::make_unique<Edo>(100, Floor);
    auto *node = new EdoNode(edo.get());
    node->AddChild(testscene::boxNode({-1, -1, -1}, {1, 1, 1}, vgx::CColor(128, 128, 128, 255)));
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    nodes[QStringLiteral("chunk")].insert(100, node);
    w.viewer()->loadNode(nodes);

    // Colouring is asked for while the model is still off, so no material may appear. The request
    // is remembered, and the colour shows once the model is on and refreshed.
    w.slotShowEdoByProcedureColor(2);
    EXPECT_EQ(node->tempStateSet(), nullptr) << "the model is not shown";
    w.slotShowModel(2);
    w.refreshProcedureColor();
    EXPECT_EQ(node->tempStateSet(), MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0x20, 0xa0, 0x20, 255)));

    // Hiding works on the selection: highlighting selects element 100, and slotHideEdo() hides it
    // and leaves the selection empty.
    w.slotHighlightEdos({100});
    w.slotHideEdo();
    EXPECT_TRUE(node->isHide());
    EXPECT_TRUE(w.viewer()->getSelectionSet()->GetAllSelectedNodes().isEmpty());
    w.slotCancedHide();
    EXPECT_FALSE(node->isHide());

    // A cloud update keeps the floor checks and lays the colours again.
    tree->setCheckedIds({Floor}, nullptr, Qt::Checked);
    w.slotSyncEndUpdate();
    QSet<UINT64> checked;
    // Depth 1 is where the floors sit, under the buildings at the top level.
    w.floorTree()->collectLeafIds(checked, 1);
    EXPECT_EQ(checked, (QSet<UINT64>{Floor}));
    EXPECT_EQ(w.floorTree()->topLevelItemCount(), 2) << "the tree is filled again, not appended to";
    EXPECT_EQ(node->tempStateSet(), MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0x20, 0xa0, 0x20, 255)));

    w.slotShowEdoByProcedureColor(0);
    EXPECT_EQ(node->tempStateSet(), nullptr);
    // The window must be on screen before the grab, and the colours go back on so that the picture
    // shows them.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.slotShowEdoByProcedureColor(2);
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-model-view.png"))));
}

// The model view's trees with the project's element types per floor.
class DisplayModelTypesTest : public Sim4DFixture
{
};

// Each of the two floors has one type of its own, so the type that disappears tells which floor
// was dropped.
TEST_F(DisplayModelTypesTest, ACloudUpdateListsOnlyTheTypesOfFloorsThatStillExist)
{
    testsupport::TrackingData data;
    data.addFloorTables();
    data.addBuilding(1, "A");
    data.addFloor(Floor, 1, "1F");
    const QVTRecord gone = data.addFloor(8, 1, "2F");
    addSpecialty(1, "结构");
    // A type has a record id (11) and a code (1025). The rows that link floors to types store the
    // code in element_type_id, and the tree reports codes too.
    addElementType(11, 1, "柱", 1025);
    addElementType(12, 1, "墙", 1027);
    QVTTable floorTypes = table("floor_element_type");
    for (const auto &[floor, code] : {std::pair<quint64, qint64>{Floor, 1025}, {8, 1027}}) {
        QVTRecord r = floorTypes.newRecord();
        r.setAsUInt64("floor_id", floor);
        r.setAsInt64("element_type_id", code);
        floorTypes.append(r);
    }
    DisplayModelWidget w;
    // The type tree follows the checked floors, so both must be checked for both types to appear.
    // Without that starting point the later check would prove nothing.
    w.floorTree()->setCheckedIds({Floor, 8}, nullptr, Qt::Checked);
    QSet<UINT64> types;
    w.elementTypeTree()->collectLeafIds(types, 2);
    ASSERT_EQ(types, (QSet<UINT64>{1025, 1027}));

    // The row is removed straight from the table, and the widget takes notice when
    // slotSyncEndUpdate() reads the floors again.
    table("floor").remove(gone);
    w.slotSyncEndUpdate();
    QSet<UINT64> floors;
    w.floorTree()->collectLeafIds(floors, 1);
    EXPECT_EQ(floors, (QSet<UINT64>{Floor}));
    types.clear();
    w.elementTypeTree()->collectLeafIds(types, 2);
    EXPECT_EQ(types, (QSet<UINT64>{1025})) << "the removed floor's types are gone";
}
