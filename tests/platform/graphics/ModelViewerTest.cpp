/*
 * Drives a ModelViewer through real scene nodes and checks what it shows, by visible ids and by
 * the pixels of offscreen renders. The fixture builds boxes from a table, files their nodes by
 * element id and loads them; the tests then filter, fade, highlight and recolour elements by id.
 * Several tests render a base picture first, undo their changes at the end and compare, so nothing
 * may stay altered. State sets are compared by pointer where the very same object has to come
 * back. The registry of see-through nodes and EdoManager::s_pSelf are static, so they reach beyond
 * one viewer.
 */
#include "Edo.h"
#include <PictureMatch.h>
#include "EdoManager.h"
#include "BoxNodes.h"
#include "FrontView.h"
#include "EdoNode.h"
#include "MaterialLibrary.h"
#include "ModelViewer.h"
#include "SelectCommand.h"
#include "SelectionSet.h"

#include <vgx/CCamera.h>
#include <vgx/CImage.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CScene.h>
#include <vgx/CVisualNode.h>

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using IdSet = ModelViewer::IdSet;

using testscene::boxNode;

// A row of the scene table, filled by position, so a change in member order must be matched in
// kElements. lo and hi are opposite corners of the box, and lo.y is the face towards the camera.
struct ElementSpec {
    quint64 id, floor;
    int type;
    quint64 system, segment;
    vgx::CVec3f lo, hi;
    vgx::CColor colour;
};

// Elements 1-3 in a row (red, green, blue) on floors 1 and 2, a placed
// model 7 above them, and element 20 below, cut into slices 21 and 22.
const ElementSpec kElements[] = {
    {1, 1, 10, 5, 100, {-5, -1, -1}, {-3, 1, 1}, {255, 0, 0, 255}},
    {2, 1, 20, 0, 200, {-1, -1, -1}, {1, 1, 1}, {0, 255, 0, 255}},
    {3, 2, 10, 6, 100, {3, -1, -1}, {5, 1, 1}, {0, 0, 255, 255}},
    {7, kPlacedModelFloor, 50000, 0, 0, {-1, -1, 2.5f}, {1, 1, 4}, {255, 255, 0, 255}},
    {20, 1, 30, 0, 0, {-1, -1, -4}, {1, 1, -2.5f}, {128, 128, 128, 255}},
    {21, 1, 30, 0, 300, {-1, -1.2f, -4}, {0, -1.1f, -2.5f}, {100, 100, 100, 255}},
    {22, 1, 30, 0, 301, {0, -1.2f, -4}, {1, -1.1f, -2.5f}, {90, 90, 90, 255}},
};

// Gives each test fresh elements, nodes and a viewer. Members are destroyed in reverse order, so
// the view goes first, while the Edo objects its nodes were built from still exist; keep edos
// declared before it.
class ModelViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const ElementSpec &s : kElements) {
            auto edo = std::make_unique<Edo>(s.id, s.floor);
            edo->setTypeId(s.type);
            edo->setSystemID(s.system);
            edo->setSegmentId(s.segment);
            auto *node = new EdoNode(edo.get());
            node->AddChild(boxNode(s.lo, s.hi, s.colour));
            nodes[QStringLiteral("chunk")].insert(s.id, node);
            edos.push_back(std::move(edo));
        }
        // Indices 4, 5 and 6 are elements 20, 21 and 22, by their rows in kElements. A row
        // inserted before them would link the wrong elements.
        edos[4]->addSliceEdo(edos[5].get());
        edos[4]->addSliceEdo(edos[6].get());
        view.loadNode(nodes);

        ASSERT_TRUE(testscene::showFromFront(view));
    }
    EdoNode *node(quint64 id) { return nodes.value(QStringLiteral("chunk")).value(id); }
    QImage render()
    {
        // The buffer is asked for in device pixels, so that positions from WorldToScreen index the
        // picture directly: at a ratio of 2, a view 300 wide gives an image 600 wide.
        const qreal r = view.devicePixelRatioF();
        vgx::CRefPtr<vgx::CImage> image(view.createOffscreenBuffer(int(view.width() * r), int(view.height() * r)));
        return image ? image->ToQImage() : QImage();
    }
    // The pixel showing the middle of an element's front face.
    QColor pixel(const QImage &image, quint64 id)
    {
        for (const ElementSpec &s : kElements)
            if (s.id == id) {
                // Centre in x and z, near face in y: element 1 gives (-4, -1, 0).
                const vgx::CVec3f p = view.viewer()->WorldToScreen({(s.lo.x + s.hi.x) / 2, s.lo.y, (s.lo.z + s.hi.z) / 2});
                return image.pixelColor(int(p.x), int(p.y));
            }
        return QColor();
    }
    // QSet iterates in no fixed order, so ids are sorted before they are compared with a written
    // list.
    QList<quint64> sorted(const IdSet &ids)
    {
        QList<quint64> list = ids.values();
        std::sort(list.begin(), list.end());
        return list;
    }

    std::vector<std::unique_ptr<Edo>> edos;
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    ModelViewer view;
};

// Compares the full set of visible ids, so an element wrongly left shown fails as well as one
// wrongly hidden. An empty system set or nullptr puts no limit on systems. With the last argument
// true, elements that do not match are hidden, except that the floor, type and segment filters
// leave placed model 7 as it was.
TEST_F(ModelViewerTest, FiltersShowTheMatchingElementsAndLeaveTheRestAsAsked)
{
    const struct {
        const char *what;
        std::function<void(ModelViewer &)> apply;
        QList<quint64> visible;
    } cases[] = {
        {"floor and type; placed model untouched", [](ModelViewer &v) { v.filterPrimary({1}, {10}, IdSet(), true); },
         {1, 7}},
        {"systems narrow the types", [](ModelViewer &v) { v.filterPrimary({1, 2}, {10}, {6}, true); }, {3, 7}},
        {"whole element stands for its slices", [](ModelViewer &v) { v.filterPrimary({1}, {10, 20, 30}, nullptr, true); },
         {1, 2, 7, 20}},
        {"slices stand in while shown",
         [](ModelViewer &v) {
             v.setShowSliceEdo(true);
             // Elements 20, 21 and 22 share floor 1 and type 30. With slices shown, 21 and 22
             // appear and 20 does not; with slices off it is the reverse.
             v.filterPrimary({1}, {30}, IdSet(), true);
         },
         {7, 21, 22}},
        {"not exclusive only shows",
         [](ModelViewer &v) {
             // Hiding everything first means that what is visible afterwards was shown by the
             // filter. Model 7 stays hidden, as the filter does not touch it.
             v.setEdosVisible({1, 2, 3, 7, 20, 21, 22}, false, false);
             v.filterPrimary({1}, {10}, nullptr, false);
         },
         {1}},
        {"ids alone, placed models too", [](ModelViewer &v) { v.filterPrimary({2, 3}, true); }, {2, 3}},
        {"segment and type", [](ModelViewer &v) { v.filterPrimaryBySegment({100}, {10}, IdSet(), true); }, {1, 3, 7}},
        {"segment of a slice shows its whole element",
         [](ModelViewer &v) { v.filterPrimaryBySegment({300}, {30}, IdSet(), true); }, {7, 20}},
        {"segment of a shown slice",
         [](ModelViewer &v) {
             v.setShowSliceEdo(true);
             v.filterPrimaryBySegment({300}, {30}, IdSet(), true);
         },
         {7, 21}},
        {"placed models by id only", [](ModelViewer &v) { v.filterPrimaryByMax3d({}, true); }, {1, 2, 3, 20, 21, 22}},
        {"hide some", [](ModelViewer &v) { v.setEdosVisible({1, 2}, false, false); }, {3, 7, 20, 21, 22}},
        {"show some, hide the others", [](ModelViewer &v) { v.setEdosVisible({1}, true, true); }, {1}},
    };
    for (const auto &c : cases) {
        // Some cases switch slices on and the cases share one view, so both settings are put back
        // each time. In the next call the ids get the second argument and the others its opposite:
        // with no ids to hide, the rest is shown.
        view.setShowSliceEdo(false);
        view.setEdosVisible({}, false, true); // everything shown
        c.apply(view);
        EXPECT_EQ(sorted(view.getAllVisibleEdos()), c.visible) << c.what;
    }
}

// Slices read from a model store have no nodes of their own: their whole
// element stands for them also while slices are shown, so that a segment of
// one of its slices shows it rather than nothing.
TEST_F(ModelViewerTest, ASegmentOfSlicesWithoutNodesShowsTheirWholeElement)
{
    // Only element 40 gets a node. Its slices 41 and 42 carry segments 400 and 401 and exist
    // merely as Edo objects linked to it.
    auto whole = std::make_unique<Edo>(40, 1);
    whole->setTypeId(30);
    auto west = std::make_unique<Edo>(41, 1);
    west->setTypeId(30);
    west->setSegmentId(400);
    auto east = std::make_unique<Edo>(42, 1);
    east->setTypeId(30);
    east->setSegmentId(401);
    whole->addSliceEdo(west.get());
    whole->addSliceEdo(east.get());
    auto *node = new EdoNode(whole.get());
    node->AddChild(boxNode({3, -1, -4}, {5, 1, -2.5f}, vgx::CColor{60, 60, 60, 255}));
    nodes[QStringLiteral("chunk")].insert(40, node);
    // The slices were linked by raw pointer. Moving the owners into edos keeps the objects alive
    // and leaves their addresses unchanged.
    for (auto *e : {&whole, &west, &east})
        edos.push_back(std::move(*e));
    view.loadNode(nodes);
    for (bool slicesShown : {false, true}) {
        view.setShowSliceEdo(slicesShown);
        view.setEdosVisible({}, false, true);
        // 401 is the segment of slice 42, which has no node, so 40 is shown with slices off and
        // on. Model 7 remains visible from the reset.
        view.filterPrimaryBySegment({401}, {30}, IdSet(), true);
        EXPECT_EQ(sorted(view.getAllVisibleEdos()), (QList<quint64>{7, 40})) << slicesShown;
        // Element 20's slices have nodes: while shown, they stand in for it.
        view.setEdosVisible({}, false, true);
        view.filterPrimaryBySegment({300, 401}, {30}, IdSet(), true);
        EXPECT_EQ(sorted(view.getAllVisibleEdos()),
                  slicesShown ? (QList<quint64>{7, 21, 40}) : (QList<quint64>{7, 20, 40})) << slicesShown;
    }
}

TEST_F(ModelViewerTest, HiddenAndTranslucentElementsChangeWhatIsDrawnAndComeBackExactly)
{
    const QImage base = render();
    ASSERT_FALSE(base.isNull());
    // Each element's own colour, each channel within 2 units; a shown-again
    // element brings back the whole picture, no pixel further than that.
    const int channel = 2;
    EXPECT_TRUE(testsupport::colourNear(pixel(base, 1), QColor(255, 0, 0), channel));
    EXPECT_TRUE(testsupport::colourNear(pixel(base, 2), QColor(0, 255, 0), channel));
    EXPECT_TRUE(testsupport::colourNear(pixel(base, 3), QColor(0, 0, 255), channel));

    view.setEdosVisible({1}, false, false);
    EXPECT_TRUE(testsupport::colourNear(pixel(render(), 1), QColor(255, 255, 255), channel));
    view.setEdosVisible({1}, true, false);
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, channel, 0));

    view.setTransparency({1, 3}, 10); // nearly clear, but still its own colour
    QImage faded = render();
    // The alpha of 10 is out of 255. Red over white keeps red at 255, while one blended layer
    // leaves green at about 255 - 10 = 245. For blue element 3, blue stays full and red drops a
    // little.
    EXPECT_GE(pixel(faded, 1).red(), 253);
    EXPECT_GT(pixel(faded, 1).green(), 200);
    EXPECT_GT(pixel(faded, 3).blue(), pixel(faded, 3).red());
    EXPECT_GT(pixel(faded, 3).red(), 200);
    EXPECT_TRUE(testsupport::colourNear(pixel(faded, 2), QColor(0, 255, 0), channel));

    view.setTransparency({1}, 150);
    // One layer at alpha 150 leaves about 255 - 150 = 105 of the white in green; the bounds are
    // wide on purpose.
    const int half = pixel(render(), 1).green();
    EXPECT_GT(half, 30);
    EXPECT_LT(half, 200);

    view.clearAllTransparency();
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));
}

// The clear must reach nodes in this viewer's tables whoever faded them, and must not exchange the
// state sets of opaque nodes. Nodes of another viewer keep their alpha.
TEST_F(ModelViewerTest, ClearingTransparencyReachesNodesMadeSeeThroughByEveryPath)
{
    const QImage base = render();
    // Drawn sets of every element, to see that a clear of opaque nodes changes none.
    const auto looks = [&] {
        std::vector<const vgx::CStateSet *> out;
        for (const ElementSpec &s : kElements) {
            // Both levels are recorded, the node's own set and that of its first renderable. They
            // are pointers, so equal lists mean the same objects, not just equal colours.
            EdoNode *n = node(s.id);
            out.push_back(n->GetNodeStateSet());
            out.push_back(static_cast<vgx::CVisualNode *>(n->GetChild(0))->GetRenderable(0)->GetStateSet());
        }
        return out;
    };
    const auto before = looks();
    view.clearAllTransparency();
    EXPECT_EQ(looks(), before);
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));

    // a node loaded already see-through, one filed under another floor and
    // key, one of another viewer, and one freed while see-through
    edos.push_back(std::make_unique<Edo>(50, 1));
    vgx::CRefPtr<EdoNode> loaded(new EdoNode(edos.back().get()));
    loaded->AddChild(boxNode({-5, -1, 2}, {-3, 1, 3}, vgx::CColor(0, 255, 255, 255)));
    loaded->setTransparency(40);
    view.loadNode({{QStringLiteral("late"), {{50, loaded.get()}}}});
    vgx::CRefPtr<EdoNode> misfiled(new EdoNode);
    misfiled->setTransparency(70);
    // Written straight into the table under floor 9 and id 77. The node has no Edo and was not
    // loaded, so the table entry alone ties it to this viewer.
    view.getAllEdoNode()[9][77] = misfiled.get();
    ModelViewer other;
    edos.push_back(std::make_unique<Edo>(60, 1));
    vgx::CRefPtr<EdoNode> foreign(new EdoNode(edos.back().get()));
    other.loadNode({{QStringLiteral("other"), {{60, foreign.get()}}}});
    foreign->setTransparency(30);
    {
        // The last reference goes at the closing brace while the alpha is still 20. The node has
        // to leave the static registry when destroyed, or the registry could not be empty at the
        // end of the test.
        vgx::CRefPtr<EdoNode> freed(new EdoNode);
        freed->setTransparency(20);
    }
    EXPECT_FALSE(EdoNode::seeThroughNodes().isEmpty());

    view.setTransparency({1, 3}, 10); // through the viewer
    node(2)->setTransparency(60);      // on the node itself, as the schedule players do
    node(7)->setTransparency(100);
    view.clearAllTransparency();
    for (const ElementSpec &s : kElements)
        EXPECT_EQ(node(s.id)->transparency(), 255) << s.id;
    EXPECT_EQ(loaded->transparency(), 255);
    EXPECT_EQ(misfiled->transparency(), 255);
    EXPECT_EQ(foreign->transparency(), 30); // not this viewer's
    view.getAllEdoNode()[9].remove(77);
    // The base picture was drawn before this box was loaded, so it must be hidden for the
    // comparison.
    loaded->SetVisible(false);
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));

    other.clearAllTransparency();
    EXPECT_EQ(foreign->transparency(), 255);
    EXPECT_TRUE(EdoNode::seeThroughNodes().isEmpty());
    view.clearAllTransparency();
    EXPECT_EQ(looks(), before);
}

// The union of the groups gets the alpha and the viewer's other elements become opaque. Nodes
// already at that alpha keep the set they are drawn with, so a repeated call does not lay them
// again.
TEST_F(ModelViewerTest, OnlyTransparentLaysTheGroupsClearsTheRestAndKeepsWhatIsLaid)
{
    const QImage base = render();
    const auto drawnSet = [&](quint64 id) {
        return static_cast<vgx::CVisualNode *>(node(id)->GetChild(0))->GetRenderable(0)->GetStateSet();
    };
    // Held by reference so that element 3's first set survives the replacement below and can be
    // put back for the last comparison.
    const vgx::CRefPtr<vgx::CStateSet> ownThree(drawnSet(3));
    ModelViewer other;
    edos.push_back(std::make_unique<Edo>(60, 1));
    vgx::CRefPtr<EdoNode> foreign(new EdoNode(edos.back().get()));
    other.loadNode({{QStringLiteral("other"), {{60, foreign.get()}}}});
    foreign->setTransparency(30);

    view.setOnlyTransparent({{1, 99}, {3, 7}}, 10);
    for (const ElementSpec &s : kElements)
        EXPECT_EQ(node(s.id)->transparency(), s.id == 1 || s.id == 3 || s.id == 7 ? 10 : 255) << s.id;
    const QImage faded = render();
    EXPECT_GE(pixel(faded, 1).red(), 253);
    EXPECT_GT(pixel(faded, 1).green(), 200);
    EXPECT_TRUE(testsupport::colourNear(pixel(faded, 2), QColor(0, 255, 0), 2));

    // Again with other groups: the nodes staying at the alpha keep their
    // laid sets, the one whose laid set was replaced meanwhile is laid
    // anew, the others are opaque again.
    const vgx::CStateSet *laidOne = drawnSet(1);
    // A clone is recoloured, so the original stays as it was. It goes onto the renderable
    // directly, past the node, so the box now carries alpha 255 though its node was set to 10.
    vgx::CRefPtr<vgx::CStateSet> replaced(ownThree->Clone());
    replaced->SetDiffuse(vgx::CColor(0, 0, 250, 255));
    static_cast<vgx::CVisualNode *>(node(3)->GetChild(0))->GetRenderable(0)->SetStateSet(replaced.get());
    node(2)->setTransparency(100); // laid on the node itself
    // 7 has left the groups and 2 was faded outside this call, so both must turn opaque. The empty
    // group adds nothing.
    view.setOnlyTransparent({{1, 3}, {}}, 10);
    EXPECT_EQ(drawnSet(1), laidOne);
    EXPECT_NE(drawnSet(3), replaced.get());
    // The new laid set takes its colour from the replacement and its alpha from the call: (0, 0,
    // 250, 255) becomes (0, 0, 250, 10).
    EXPECT_EQ(drawnSet(3)->GetDiffuse(), vgx::CColor(0, 0, 250, 10));
    for (const ElementSpec &s : kElements)
        EXPECT_EQ(node(s.id)->transparency(), s.id == 1 || s.id == 3 ? 10 : 255) << s.id;
    EXPECT_EQ(foreign->transparency(), 30); // not this viewer's

    view.setOnlyTransparent({}, 10);
    for (const ElementSpec &s : kElements)
        EXPECT_EQ(node(s.id)->transparency(), 255) << s.id;
    // What comes back is the set found when the alpha was laid anew, here the replacement, not the
    // first one.
    EXPECT_EQ(drawnSet(3), replaced.get());
    static_cast<vgx::CVisualNode *>(node(3)->GetChild(0))->GetRenderable(0)->SetStateSet(ownThree.get());
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));
    other.clearAllTransparency();
}

TEST_F(ModelViewerTest, HighlightSelectsTheElementsAndClearingGivesTheirLookBack)
{
    const QImage base = render();
    view.highlightEdos(IdSet{2, 99}, false, false);
    EXPECT_EQ(view.getSelectionSet()->GetAllSelectedNodes().keys(), QList<quint64>{2});
    // Element 2 is pure green by itself, so blue ahead of both other channels comes from the
    // highlight.
    const QColor lit = pixel(render(), 2);
    EXPECT_GT(lit.blue(), lit.green() + 40);
    EXPECT_GT(lit.blue(), lit.red() + 40);
    view.getSelectionSet()->Clear(false);
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));

    const vgx::CVec3f eye = view.viewer()->GetCamera()->Position();
    view.highlightEdos(IdSet{3}, false, false);
    // Keyed by floor. With both flags true, element 3 stays selected beside 1 and the camera
    // moves; with both false, as in the call after it, the new ids replace the selection.
    view.highlightEdos(QHash<quint64, IdSet>{{1, {1}}, {2, {1}}}, true, true); // element 1 is on floor 1 only
    EXPECT_EQ(sorted(view.getSelectionSet()->GetAllSelectedNodes().keys().toSet()), (QList<quint64>{1, 3}));
    EXPECT_GT((view.viewer()->GetCamera()->Position() - eye).Length(), 0.1f);
    view.highlightEdos(IdSet{2}, false, false);
    EXPECT_EQ(view.getSelectionSet()->GetAllSelectedNodes().keys(), QList<quint64>{2});
}

// A temporary colour lies on the node, over the box's own set, and a transparency set later has to
// fade that colour rather than the green beneath it.
TEST_F(ModelViewerTest, TemporaryColoursFadeWithTheElementAndAreTakenOffTogether)
{
    const QImage base = render();
    vgx::CStateSet *yellow = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(255, 255, 0, 255));
    node(2)->setTempStateSet(yellow);
    node(3)->setTempStateSet(yellow);
    const QColor coloured = pixel(render(), 2);
    EXPECT_GT(coloured.red(), coloured.blue() + 60) << coloured.name().toStdString(); // lit yellow
    EXPECT_GT(coloured.green(), coloured.blue() + 60);

    view.setTransparency({2}, 60);
    // Yellow has little blue, so at alpha 60 most of it comes from the white behind, about 255 -
    // 60 = 195 in one layer. Red stays above blue, which tells faded yellow from plain white.
    const QColor fadedColour = pixel(render(), 2);
    EXPECT_GT(fadedColour.blue(), coloured.blue() + 40) << fadedColour.name().toStdString(); // white shows through
    EXPECT_GT(fadedColour.red(), fadedColour.blue());

    view.clearAllTempStateSet();
    view.clearAllTransparency();
    EXPECT_EQ(node(2)->GetNodeStateSet(), nullptr);
    EXPECT_TRUE(testsupport::picturesMatch(render(), base, 2, 0));
}

// The tables are keyed by floor first and element id second. After the lookups, placed models
// sharing one model's data are added, and at the end the tables are cleared to see who still holds
// a node.
TEST_F(ModelViewerTest, NodeTablesFileLookUpAndReleaseTheElementNodes)
{
    EXPECT_EQ(view.getEdoNode(1, 2), node(2));
    EXPECT_EQ(view.getEdoNode(2, 2), nullptr);
    EXPECT_EQ(view.getEdoNode(kPlacedModelFloor, 7), node(7));
    EXPECT_EQ(sorted(view.getEdosFromIds({1, 7, 99}).keys().toSet()), (QList<quint64>{1, 7}));
    // More ids than any floor has nodes: each floor's own nodes are walked.
    const ViewerBase::EdoNodeHash all = view.getEdosFromIds({1, 2, 3, 7, 20, 21, 22, 99, 100});
    EXPECT_EQ(sorted(all.keys().toSet()), (QList<quint64>{1, 2, 3, 7, 20, 21, 22}));
    for (auto it = all.begin(); it != all.end(); ++it)
        EXPECT_EQ(it.value(), node(it.key())) << it.key();

    // Placed models: each element's node draws the model's shared data.
    EdoManager manager;
    // Makes this local manager the global one, from which loadEdoNodeCache() takes its elements
    // below. The pointer is reset at the end because the object goes away with the function.
    EdoManager::s_pSelf = &manager;
    vgx::CRefPtr<vgx::CGroupNode> model(new vgx::CGroupNode);
    model->AddChild(boxNode({6, -1, -1}, {7, 1, 1}, vgx::CColor(0, 0, 0, 255)));
    vgx::CRenderable *modelBox = static_cast<vgx::CVisualNode *>(model->GetChild(0))->GetRenderable(0);
    vgx::CStateSet *modelLook = modelBox->GetStateSet();
    auto *placedA = new Edo(30, kPlacedModelFloor), *placedB = new Edo(31, kPlacedModelFloor);
    placedA->setGraphicObject(manager.createMax3dGraphObj(30, model.get()));
    placedB->setGraphicObject(manager.createMax3dGraphObj(31, model.get()));
    manager.addEdo(placedA);
    manager.addEdo(placedB);
    manager.addEdo(new Edo(40, 3));
    vgx::CRefPtr<EdoNode> a(new EdoNode(placedA));
    auto *b = new EdoNode(placedB);
    // Lifts the second copy to z 2 to 4, clear of the first at -1 to 1, so that the pick below
    // meets the first.
    b->SetTransform(vgx::CMatrix4f::Translation({0, 0, 3}));
    view.loadNode({{QStringLiteral("m"), {{30, a.get()}, {31, b}}}});
    ASSERT_EQ(a->NumChildren(), 1);
    auto *visual = dynamic_cast<vgx::CVisualNode *>(static_cast<vgx::CGroupNode *>(a->GetChild(0))->GetChild(0));
    ASSERT_NE(visual, nullptr);
    auto *drawn = dynamic_cast<vgx::CRefRenderable *>(visual->GetRenderable(0));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->GetSource(), modelBox);
    EXPECT_TRUE(view.getAllVisibleEdos().contains(31));

    // A pick on a copy leads to its element; its looks stay its own.
    const vgx::CVec3f front = view.viewer()->WorldToScreen({6.5f, -1, 0});
    EXPECT_EQ(SelectCommand::EdoNodeOf(view.viewer()->PickObject(int(front.x), int(front.y))), a.get());
    a->setTransparency(50);
    // The fade is laid on the copy. Had it gone to the shared set, the other placed element would
    // fade as well.
    EXPECT_EQ(drawn->GetStateSet()->GetDiffuse(), vgx::CColor(0, 0, 0, 50));
    EXPECT_EQ(modelBox->GetStateSet(), modelLook);
    EXPECT_EQ(modelLook->GetDiffuse(), vgx::CColor(0, 0, 0, 255));
    a->setTransparency(255);
    EXPECT_EQ(drawn->GetStateSet(), nullptr);

    view.loadEdoNodeCache(); // keys for the manager's elements, placed models excepted
    // Element 40 has no node, so its key is in the table with a null value. Code that walks the
    // tables has to expect this.
    EXPECT_TRUE(view.getAllEdoNode().value(3).contains(40));
    EXPECT_EQ(view.getEdoNode(3, 40), nullptr);
    EXPECT_FALSE(view.getAllVisibleEdos().contains(40));

    view.clearEdoNodes();
    EXPECT_TRUE(view.getAllEdoNode().isEmpty());
    // A null parent shows that clearing took the node out of the scene too, not just out of the
    // tables.
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->RefCount(), 1); // only ours is left
    EdoManager::s_pSelf = nullptr;
}

} // namespace
