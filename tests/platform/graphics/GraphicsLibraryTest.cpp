/*
 * Checks the parts that put elements on screen: shared materials, elements and their manager, the
 * looks laid on a node, the selection and the overlay drawings. The manager files elements by
 * floor and id, and an element holds a graphic object that refers to a scene node. A node's look
 * is built from separate layers, namely a temporary look, a highlight, a transparency and a clip
 * plane, and each can be taken off without disturbing the others. Materials come from one library
 * and are shared, so many checks compare pointers and confirm that a shared set kept its colour.
 */
#include "EdoManager.h"
#include "EdoNode.h"
#include "MaterialLibrary.h"
#include "PathSymbol.h"
#include "PictureEntity.h"
#include "SelectionSet.h"
#include "TextEntity.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CVisualNode.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MaterialLibrary, OneSetPerColourValue)
{
    MaterialLibrary *lib = MaterialLibrary::instance();
    vgx::CStateSet *red = lib->GetColorMaterial(vgx::CColor(255, 0, 0, 255));
    EXPECT_EQ(lib->GetColorMaterial(vgx::CColor(255, 0, 0, 255)), red);
    // Only the alpha differs from red, and that is enough for a set of its own. Alpha 100 also
    // makes it transparent, with depth writing off.
    vgx::CStateSet *faded = lib->GetColorMaterial(vgx::CColor(255, 0, 0, 100));
    EXPECT_NE(faded, red);
    EXPECT_FALSE(red->IsTransparent());
    EXPECT_TRUE(faded->IsTransparent());
    EXPECT_FALSE(faded->IsDepthWriteEnabled());
    EXPECT_EQ(faded->GetDiffuse(), vgx::CColor(255, 0, 0, 100));

    // A set in use survives the update; an unused one may go.
    vgx::CRefPtr<vgx::CStateSet> held(red);
    // Nothing holds a reference to faded, so its pointer must not be used after this call.
    lib->updateMaterial();
    EXPECT_EQ(lib->GetColorMaterial(vgx::CColor(255, 0, 0, 255)), red);
}

TEST(EdoManager, FilesElementsByFloorAndOwnsThem)
{
    auto *manager = new EdoManager;
    // The global pointer is set by hand, and the test later checks that deleting the manager
    // clears it. The manager is therefore on the heap, where the test picks the moment of
    // deletion.
    EdoManager::s_pSelf = manager;
    auto *e = new Edo(7, 111);
    manager->addEdo(e);
    manager->addEdo(new Edo(8, 111));
    // The order of arguments turns round here: Edo takes id then floor, getEdo takes floor then
    // id.
    EXPECT_EQ(manager->getEdo(111, 7), e);
    EXPECT_EQ(manager->getEdo(7), e);
    EXPECT_EQ(manager->getEdo(112, 7), nullptr);
    EXPECT_EQ(manager->getAllEdo().value(111).size(), 2);
    // The new element is created before the old one is deleted, so the two addresses cannot
    // coincide and comparing them means something. From here on e may be compared but not
    // dereferenced.
    manager->addEdo(new Edo(7, 111)); // replaces (and deletes) the first
    EXPECT_NE(manager->getEdo(111, 7), e);

    vgx::CRefPtr<vgx::CGroupNode> model(new vgx::CGroupNode);
    // The graphic object takes its id from the element, 7, and wraps the given node without adding
    // a placement.
    IGraphicObject *g = manager->createMax3dGraphObj(7, model.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNode(), model.get());
    EXPECT_TRUE(g->GetPlacement(0).IsIdentity());
    EXPECT_EQ(g->GetId(), 7u);
    EXPECT_EQ(g->GetGeometryCount(), 0); // a scene node, no geometry objects
    // No element 9 was filed and the node is null as well, so no object is made.
    EXPECT_EQ(manager->createMax3dGraphObj(9, nullptr), nullptr);
    manager->getEdo(7)->setGraphicObject(g);
    manager->getEdo(7)->setLoad(true);
    // One reference is the test's own CRefPtr, the other belongs to the graphic object now held by
    // element 7. Deleting the manager deletes the element and releases that second one, which
    // brings the count back to 1.
    EXPECT_EQ(model->RefCount(), 2);

    delete manager;
    EXPECT_EQ(EdoManager::s_pSelf, nullptr);
    EXPECT_EQ(model->RefCount(), 1); // the element released its node
}

// A manager that counts the elements it is asked to build.
class CountingManager : public EdoManager
{
public:
    // Builds nothing: it notes the id and marks the element as loaded, so the list shows which
    // elements loadEdoGeometry passed on.
    void loadMax3dGeometry(Edo *edo) override
    {
        asked.append(edo->id());
        edo->setLoad(true);
    }
    QList<EDOID> asked;
};

TEST(EdoManager, GeometryOfChosenElementsIsBuiltOnceAndOnlyForThem)
{
    CountingManager manager;
    for (EDOID id : {1, 2, 3})
        manager.addEdo(new Edo(id, 10));
    manager.getEdo(10, 2)->setLoad(true);
    // Four entries lead to one call. The null is skipped, element 2 is loaded already, and element
    // 3 is built once although listed twice. Element 1 is not in the list and stays unloaded.
    manager.loadEdoGeometry({manager.getEdo(10, 3), nullptr, manager.getEdo(10, 2), manager.getEdo(10, 3)});
    EXPECT_EQ(manager.asked, (QList<EDOID>{3}));
    EXPECT_FALSE(manager.getEdo(10, 1)->isLoad());
}

TEST(GraphicInterfaces, BaseAnswersAreNeutral)
{
    // Neither struct overrides anything, so the answers checked below are those of the interfaces
    // themselves.
    struct Plain : IGraphicObject {
    } graphic;
    struct PlainGeometry : IGeometryObject {
    } geometry;
    EXPECT_EQ(graphic.GetId(), 0u);
    EXPECT_EQ(graphic.GetGeometryCount(), 0);
    EXPECT_EQ(graphic.GetGeometry(0), nullptr);
    EXPECT_TRUE(graphic.GetMatrix().IsIdentity());
    EXPECT_TRUE(graphic.GetPlacement(0).IsIdentity());
    EXPECT_EQ(graphic.GetLevel(), -1);
    EXPECT_FALSE(graphic.IsSelected());
    // The empty box is inverted, with its minimum at plus infinity and its maximum at minus
    // infinity. A union by minimum and maximum with another box then gives that other box
    // unchanged, which a box of zeros would not do.
    const vgx::CBox3f &box = graphic.GetBoundingBox();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isinf(box.Min()[i]) && box.Min()[i] > 0);
        EXPECT_TRUE(std::isinf(box.Max()[i]) && box.Max()[i] < 0);
    }
    EXPECT_EQ(geometry.GetGeometryCount(), 0);
    EXPECT_EQ(geometry.GetGeometry(0), nullptr);
    EXPECT_EQ(geometry.GetSceneNode(), nullptr);
    EXPECT_TRUE(geometry.GetMatrix().IsIdentity());
    EXPECT_FALSE(geometry.IsAuxiliary());
    EXPECT_TRUE(geometry.GetName().isEmpty());
}

TEST(Edo, SlicesKnowTheirWholeElement)
{
    // The elements live on the stack, so the test relies on addSliceEdo leaving their ownership
    // with the caller.
    Edo whole(10, 1), slice(11, 1);
    slice.setPercent(0.25f);
    whole.addSliceEdo(&slice);
    // If this were accepted, the element would become its own parent and count as a slice.
    whole.addSliceEdo(&whole); // an element is no slice of itself
    EXPECT_TRUE(slice.isSlice());
    EXPECT_EQ(slice.getParent(), &whole);
    EXPECT_FALSE(whole.isSlice());
    EXPECT_EQ(whole.getSliceEdos().size(), 1);
    EXPECT_EQ(whole.getSliceEdos().value(11), &slice);
    EXPECT_EQ(whole.getPercent(), 1.0f);
    EXPECT_EQ(slice.getPercent(), 0.25f);
}

TEST(Edo, SlicedInIdOrderAndDescriptiveFields)
{
    // The ids 13, 11 and 12 are added in that order and must come back as 11, 12, 13, that is b,
    // c, a.
    Edo whole(10, 1), a(13, 1), b(11, 1), c(12, 1);
    for (Edo *s : {&a, &b, &c})
        whole.addSliceEdo(s);
    EXPECT_EQ(whole.getSliced(), (QList<Edo *>{&b, &c, &a}));
    EXPECT_TRUE(a.getSliced().isEmpty());
    whole.setUniqueKey(QStringLiteral("k-10"));
    whole.setSpecification(QStringLiteral("C30"));
    EXPECT_EQ(whole.uniqueKey(), QStringLiteral("k-10"));
    EXPECT_EQ(whole.getSpecification(), QStringLiteral("C30"));
    EXPECT_FALSE(whole.isSite());
    whole.setSite(true);
    EXPECT_TRUE(whole.isSite());
}

TEST(EdoNode, TemporaryLookAndClipPlaneAreUndoneSeparately)
{
    vgx::CRefPtr<EdoNode> node(new EdoNode);
    vgx::CStateSet *look = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0, 255, 0, 255));
    node->setTempStateSet(look);
    // The node now needs both the look's colour and a clip plane, so it gets a combined set.
    // Writing the plane into look would clip every other user of that material.
    node->setClipPlane(0, 0, -1, 5);
    ASSERT_NE(node->GetNodeStateSet(), nullptr);
    EXPECT_EQ(node->GetNodeStateSet()->GetDiffuse(), vgx::CColor(0, 255, 0, 255));
    EXPECT_EQ(node->GetNodeStateSet()->GetClipPlanes().size(), 1u);
    EXPECT_TRUE(look->GetClipPlanes().empty()); // the shared material is untouched
    // Takes off the temporary look only. The set that remains carries the clip plane and no
    // colour, and once the plane goes too the node has no set at all.
    node->restoreStateSet();
    ASSERT_NE(node->GetNodeStateSet(), nullptr);
    EXPECT_FALSE(node->GetNodeStateSet()->IsSet(vgx::CStateSet::ATTR_DIFFUSE));
    EXPECT_TRUE(node->getClipPlane().has_value());
    node->removeClipPlane();
    EXPECT_EQ(node->GetNodeStateSet(), nullptr);
    node->setHide(true);
    EXPECT_FALSE(node->IsVisible());
}

vgx::CPrimitiveRenderable *colouredTriangle(const vgx::CColor &colour)
{
    // One triangle with a state set of its own. It is returned without a reference held, so the
    // caller has to put it into a CRefPtr or a visual node.
    auto *r = new vgx::CPrimitiveRenderable;
    r->SetVertexArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    r->SetIndexArray({0, 1, 2});
    auto *own = new vgx::CStateSet;
    own->SetDiffuse(colour);
    r->SetStateSet(own);
    return r;
}

TEST(EdoNode, TransparencyKeepsEachColourAndGivesTheOwnSetsBack)
{
    vgx::CRefPtr<EdoNode> node(new EdoNode);
    vgx::CRefPtr<vgx::CPrimitiveRenderable> red(colouredTriangle(vgx::CColor(255, 0, 0, 255)));
    vgx::CRefPtr<vgx::CPrimitiveRenderable> faded(colouredTriangle(vgx::CColor(0, 255, 0, 40)));
    auto *visual = new vgx::CVisualNode;
    visual->AddRenderable(red.get());
    visual->AddRenderable(faded.get());
    // The extra group puts the renderables two levels below the node, so fading has to walk down
    // the tree to reach them.
    auto *inner = new vgx::CGroupNode;
    inner->AddChild(visual);
    node->AddChild(inner);
    // A bare pointer that is read again after the set has been taken off, so the node must keep
    // the set alive until it puts it back.
    vgx::CStateSet *redOwn = red->GetStateSet();

    // The value is an alpha: 0 would be invisible and 255 gives the own look back. Each colour
    // takes the smaller of its own alpha and this one, so red goes from 255 to 150 while the green
    // one stays at 40.
    node->setTransparency(150);
    ASSERT_NE(red->GetStateSet(), redOwn);
    EXPECT_EQ(red->GetStateSet()->GetDiffuse(), vgx::CColor(255, 0, 0, 150));
    EXPECT_EQ(red->GetStateSet()->GetSceneBlending(), vgx::BLEND_ALPHA);
    EXPECT_FALSE(red->GetStateSet()->IsDepthWriteEnabled());
    EXPECT_EQ(faded->GetStateSet()->GetDiffuse(), vgx::CColor(0, 255, 0, 40)); // never more opaque
    EXPECT_EQ(redOwn->GetDiffuse(), vgx::CColor(255, 0, 0, 255));              // own set untouched
    EXPECT_EQ(node->GetNodeStateSet(), nullptr);

    node->setTransparency(10); // from the own colour again, not the faded copy
    EXPECT_EQ(red->GetStateSet()->GetDiffuse(), vgx::CColor(255, 0, 0, 10));

    // A set someone else put on meanwhile is kept.
    vgx::CStateSet *other = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(9, 9, 9, 255));
    faded->SetStateSet(other);
    // Red gets its own set back. The other renderable no longer wears the copy the node gave it,
    // so what it wears now is left alone.
    node->setTransparency(255);
    EXPECT_EQ(red->GetStateSet(), redOwn);
    EXPECT_EQ(faded->GetStateSet(), other);
}

TEST(EdoNode, LaidColourTakesTheTransparencyAndLayersComeOffSeparately)
{
    vgx::CRefPtr<EdoNode> node(new EdoNode);
    auto *visual = new vgx::CVisualNode;
    visual->AddRenderable(colouredTriangle(vgx::CColor(255, 0, 0, 255)));
    node->AddChild(visual);
    vgx::CStateSet *yellow = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(255, 255, 0, 255));
    vgx::CStateSet *blue = MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0, 0, 255, 100));

    node->setTempStateSet(yellow);
    EXPECT_EQ(node->GetNodeStateSet(), yellow); // a lone layer is used as it is
    // Two layers need a set of their own: yellow's colour with alpha 120. The library's yellow
    // stays opaque, as others may be using it.
    node->setTransparency(120);
    ASSERT_NE(node->GetNodeStateSet(), nullptr);
    EXPECT_EQ(node->GetNodeStateSet()->GetDiffuse(), vgx::CColor(255, 255, 0, 120));
    EXPECT_EQ(node->GetNodeStateSet()->GetSceneBlending(), vgx::BLEND_ALPHA);
    EXPECT_EQ(yellow->GetDiffuse(), vgx::CColor(255, 255, 0, 255));

    // The highlight lies above the temporary look, and its own alpha of 100 is kept, being below
    // the 120 of the transparency.
    node->setHighlight(blue);
    EXPECT_EQ(node->GetNodeStateSet()->GetDiffuse(), vgx::CColor(0, 0, 255, 100));
    node->clearHighlight();
    EXPECT_EQ(node->GetNodeStateSet()->GetDiffuse(), vgx::CColor(255, 255, 0, 120));
    // With the transparency gone yellow is the only layer again, so the node goes back to the
    // library's set itself and drops the combined one.
    node->setTransparency(255);
    EXPECT_EQ(node->GetNodeStateSet(), yellow);
    node->setHighlight(blue);
    node->restoreStateSet(); // the highlight stays
    EXPECT_EQ(node->GetNodeStateSet(), blue);
    node->clearHighlight();
    EXPECT_EQ(node->GetNodeStateSet(), nullptr);
}

TEST(EdoNode, SharedContentIsFadedOnTheNodeWithoutTouchingTheModel)
{
    vgx::CRefPtr<vgx::CGroupNode> model(new vgx::CGroupNode);
    auto *visual = new vgx::CVisualNode;
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r(colouredTriangle(vgx::CColor(0, 128, 255, 255)));
    visual->AddRenderable(r.get());
    model->AddChild(visual);
    vgx::CStateSet *own = r->GetStateSet();
    vgx::CRefPtr<EdoNode> node(new EdoNode);
    // The model hangs below a reference node, so the same renderables may be shown by several
    // elements at once.
    node->AddChild(new vgx::CRefGroupNode(model.get()));

    // Changing the renderable would fade every copy of the model. The node gets a set instead,
    // with the content's colour (0, 128, 255) and alpha 60, and loses it again at 255.
    node->setTransparency(60);
    EXPECT_EQ(r->GetStateSet(), own); // other copies of the model keep their look
    ASSERT_NE(node->GetNodeStateSet(), nullptr);
    EXPECT_EQ(node->GetNodeStateSet()->GetDiffuse(), vgx::CColor(0, 128, 255, 60));
    node->setTransparency(255);
    EXPECT_EQ(node->GetNodeStateSet(), nullptr);
}

TEST(SelectionSet, AddRemoveClearWithTheSelectionLook)
{
    SelectionSet set;
    int changes = 0;
    QObject::connect(&set, &SelectionSet::selectionChanged, [&] { ++changes; });
    vgx::CRefPtr<EdoNode> a(new EdoNode), b(new EdoNode);
    a->Tag().SetObjID(1);
    b->Tag().SetObjID(2);
    EXPECT_TRUE(set.AddNode(a.get()));
    // Calls that change nothing answer false: a node already in the set, a null one, and further
    // down one that has left it.
    EXPECT_FALSE(set.AddNode(a.get()));
    EXPECT_FALSE(set.AddNode(nullptr));
    EXPECT_TRUE(set.AddNode(b.get(), false));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_NE(a->GetNodeStateSet(), nullptr);
    EXPECT_TRUE(set.RemoveNode(a.get()));
    EXPECT_EQ(a->GetNodeStateSet(), nullptr);
    EXPECT_FALSE(set.RemoveNode(a.get()));
    set.Clear(true);
    EXPECT_EQ(set.Count(), 0);
    EXPECT_EQ(b->GetNodeStateSet(), nullptr);
    set.Clear(true); // empty: no signal
    // The set changed four times, by two adds, one removal and the first Clear, yet three signals
    // are expected, so a change need not be announced.
    EXPECT_EQ(changes, 3);
}

TEST(PathSymbol, PolylineIsAnUnpickableAuxiliaryNode)
{
    vgx::CRefPtr<PathSymbol> path(new PathSymbol);
    path->Init(500);
    EXPECT_EQ(path->GetPriority(), 500);
    EXPECT_LT(path->GetID(), 0);
    EXPECT_EQ(path->GetTempNodeType(), vgx::CVisualNode::TEMP_AUXILIARY);
    path->Update({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, vgx::CColor::Red);
    ASSERT_EQ(path->GetRenderableCount(), 1);
    auto *line = dynamic_cast<vgx::CPrimitiveRenderable *>(path->GetRenderable(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetPrimitiveType(), vgx::PRIM_LINE_STRIP);
    EXPECT_EQ(line->GetVertexArray().size(), 3u);
    EXPECT_EQ(line->GetStateSet()->GetDiffuse(), vgx::CColor::Red);
    // A single point makes no line. The old polyline has to go as well, or the symbol would keep
    // showing a path that is no longer given.
    path->Update({{0, 0, 0}}, vgx::CColor::Red);
    EXPECT_EQ(path->GetRenderableCount(), 0);
}

TEST(Overlays, EntitiesGiveBackTheirData)
{
    // No such file exists, so there is no image, yet the entity still answers with the position
    // and size it was given.
    vgx::CRefPtr<PictureEntity> picture(new PictureEntity({0.25f, 0.5f}, L"/no/such/logo.png", 100, 50, 50));
    vgx::CVec2f pos;
    int w = 0, h = 0;
    picture->GetData(pos, w, h);
    EXPECT_EQ(pos.x, 0.25f);
    EXPECT_EQ(pos.y, 0.5f);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_FALSE(picture->HasImage());
    EXPECT_EQ(picture->GetViewer(), nullptr);

    vgx::CRefPtr<TextEntity> text(
        new TextEntity({0.1f, 0.2f}, L"字幕", 24.0f, vgx::CColor::White, vgx::CColor(0, 0, 0, 128)));
    std::wstring content;
    float size = 0;
    vgx::CColor colour;
    // The background colour is not among the values given back; colour is that of the letters.
    text->GetData(pos, content, size, colour);
    EXPECT_EQ(content, L"字幕");
    EXPECT_EQ(size, 24.0f);
    EXPECT_EQ(colour, vgx::CColor::White);
}

// A text stands on its position with its middle: a short and a long line
// at x 0.45 are both centred there, their boxes' lower edges at y.
TEST(TextEntity, StandsCentredOnItsPosition)
{
    const QSize view(1920, 1080);
    // The lines differ widely in length, so a box that started at x instead of being centred there
    // would fail for at least one of them.
    for (const wchar_t *line : {L"字幕", L"第01条字幕：主体结构施工完成后开始安装幕墙与机电设备"}) {
        vgx::CRefPtr<TextEntity> text(
            new TextEntity({0.45f, 0.05f}, line, 48.0f, vgx::CColor::White, vgx::CColor(0, 0, 0, 128)));
        const QRectF box = text->Bounds(view);
        ASSERT_FALSE(box.isEmpty());
        // The middle belongs at 0.45 * 1920 = 864 pixels.
        EXPECT_NEAR(box.center().x(), 0.45 * view.width(), 1.0);
        // The position's y counts up from the lower edge while the box counts down from the top,
        // so 0.05 becomes 0.95 * 1080 = 1026.
        EXPECT_NEAR(box.bottom(), 0.95 * view.height(), 1.0);
        EXPECT_GE(box.left(), 0.0);
        EXPECT_LE(box.right(), view.width());
    }
}

} // namespace
