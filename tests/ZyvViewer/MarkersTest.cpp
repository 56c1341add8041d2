/*
 * Checks record markers without drawing a frame: the picture and size of a marker node, the group
 * that keeps markers by id, and the select command that decides where a pick goes. The command
 * tests replace the viewer's picks with prepared hits, then see whether the overlay registered for
 * the page or the element pick receives the call. Global's appDir is shared state that the picture
 * test sets before it creates nodes.
 */
#include "Global.h"
#include "ImageMarkerNode.h"
#include "MarkerGroup.h"
#include "MarkerPickTarget.h"
#include "SelectCmd.h"
#include "TestPaths.h"
#include "ViewerBase.h"

#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>
#include <vgx/CCommand.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRenderEngine.h>
#include <vgx/CScene.h>
#include <vgx/CTextureState.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

using vgx::CRefPtr;

namespace {

// The markers read their pictures from the test programs' folder.
void usePrograms()
{
    Global::instance()->appDir = testsupport::programDir() + "/";
}

// Name of the texture in unit 0 of the marker's current state set; empty if that unit has none, so
// a missing texture shows up as a failed comparison.
QString textureOf(ImageMarkerNode &m)
{
    const vgx::CTextureState *t = m.stateSet()->GetTextureState(0);
    return t ? t->GetTextureName() : QString();
}

TEST(ImageMarker, PicturesSelectionAndScale)
{
    usePrograms();
    MarkerGroup group(QStringLiteral("质量管理"), 77);
    CRefPtr<ImageMarkerNode> a = new ImageMarkerNode(&group, {1, 2, 3}, 5, 9, 1.0);
    CRefPtr<ImageMarkerNode> b = new ImageMarkerNode(&group, {0, 0, 0}, 6, 9, 2.0);
    EXPECT_EQ(a->imagePath(), Global::instance()->appDir + QStringLiteral("marker/质量管理.png"));
    EXPECT_EQ(textureOf(*a), a->imagePath());
    EXPECT_EQ(a->GetRenderableCount(), 1);
    EXPECT_EQ(a->GetRenderable(0)->GetPrimitiveType(), 5);
    EXPECT_EQ(a->GetPriority(), 9999);
    EXPECT_TRUE(a->HasFlag(128));
    // Only the ratio is fixed here: b was made with scale 2.0 and a with 1.0, so b's scaling must
    // be twice a's on both axes.
    EXPECT_FLOAT_EQ(b->GetScaling().x, 2 * a->GetScaling().x);
    EXPECT_FLOAT_EQ(b->GetScaling().y, 2 * a->GetScaling().y);
    // The lower edge's middle is the anchor.
    const vgx::CBox3f box = a->GetPixelBox();
    // The box is 32 by 32 pixels: x runs from -16 to 16 around the anchor, y from 0 upwards, so
    // the marker stands on its point.
    EXPECT_FLOAT_EQ(box.Min().x, -16);
    EXPECT_FLOAT_EQ(box.Max().x, 16);
    EXPECT_FLOAT_EQ(box.Min().y, 0);
    EXPECT_FLOAT_EQ(box.Max().y, 32);

    // The state set's version serves as a change counter: if it stays equal, the repeated
    // setSelected() call did no work on the state.
    const uint64_t before = a->stateSet()->Version();
    a->setSelected(false); // the current state: the texture is not touched
    EXPECT_EQ(a->stateSet()->Version(), before);
    a->setSelected(true);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(textureOf(*a), Global::instance()->appDir + QStringLiteral("marker/质量管理-选择.png"));
    const uint64_t selected = a->stateSet()->Version();
    a->setSelected(true);
    EXPECT_EQ(a->stateSet()->Version(), selected);
    EXPECT_EQ(a->GetRenderableCount(), 1);
    // The generated pictures are there.
    EXPECT_TRUE(QFile::exists(a->imagePath()));
    // The picture file is looked up once while selected and once after going back, so imagePath()
    // must name an existing file in both states.
    a->setSelected(false);
    EXPECT_TRUE(QFile::exists(a->imagePath()));
}

TEST(ImageMarker, GroupInsertPruneSelect)
{
    MarkerGroup group(QStringLiteral("批注管理"), 1);
    CRefPtr<ImageMarkerNode> a = new ImageMarkerNode(&group, {0, 0, 0}, 1, 0, 1.0);
    CRefPtr<ImageMarkerNode> b = new ImageMarkerNode(&group, {0, 0, 0}, 2, 0, 1.0);
    CRefPtr<ImageMarkerNode> c = new ImageMarkerNode(&group, {0, 0, 0}, 2, 0, 1.0);
    group.insert(1, a.get());
    group.insert(2, b.get());
    // Same id as b: the later insert replaces the earlier one, so three inserts leave two entries
    // and b no longer follows the group's selection.
    group.insert(2, c.get());
    EXPECT_EQ(group.markers().size(), 2);
    EXPECT_EQ(group.markers().value(2), c.get());
    group.setSelected(true);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(c->isSelected());
    EXPECT_FALSE(b->isSelected());
    // The argument lists the ids to keep, not those to remove: {1} drops id 2, and an empty set
    // clears the group.
    group.prune({1});
    EXPECT_EQ(group.markers().keys(), QList<quint64>{1});
    group.prune({});
    EXPECT_TRUE(group.markers().isEmpty());
    EXPECT_TRUE(c->isSelected()); // pruned nodes are left alone
}

// A page with its overlay: what the command reports is recorded.
class FakeOverlay : public MarkerPickTarget
{
public:
    void onMarkerPicked(ImageMarkerNode *marker) override { picked.push_back(marker); }
    std::vector<ImageMarkerNode *> picked;
};

// The command with the viewer's picks and the element pick replaced.
class TestSelectCmd : public SelectCmd
{
public:
    std::vector<vgx::RaySceneQueryResult> hits;
    std::vector<vgx::CVec2<int>> elementPicks;

protected:
    std::vector<vgx::RaySceneQueryResult> pickAll(const vgx::CVec2<int> &) override { return hits; }
    void pickElementAt(const vgx::CVec2<int> &p) override { elementPicks.push_back(p); }
};

// Builds a hit with just the node and the distance set, the other fields keeping their defaults.
vgx::RaySceneQueryResult hitOn(vgx::CSceneNode *node, double distance)
{
    vgx::RaySceneQueryResult r;
    r.node = node;
    r.distance = distance;
    return r;
}

TEST(SelectCmd, MarkersGoToTheOverlayElementsToTheBase)
{
    QWidget page;
    auto *viewer = new ViewerBase(&page);
    FakeOverlay overlay;
    // The overlay is registered for the page, the parent given to the viewer; the command reaches
    // it through the viewer passed to Initial().
    MarkerPickTarget::registerFor(&page, &overlay);
    MarkerGroup group(QStringLiteral("批注管理"), 1);
    CRefPtr<ImageMarkerNode> first = new ImageMarkerNode(&group, {0, 0, 0}, 1, 0, 1.0);
    CRefPtr<ImageMarkerNode> second = new ImageMarkerNode(&group, {0, 0, 0}, 2, 0, 1.0);
    CRefPtr<vgx::CVisualNode> element = new vgx::CVisualNode;

    const struct
    {
        const char *what;
        std::vector<vgx::RaySceneQueryResult> hits;
        // The marker expected at the overlay; null means the pick must go to the element pick
        // instead. A marker wins even behind an element, as at distance 5 against 1, and of two
        // markers at equal distance the first in the list is taken.
        ImageMarkerNode *toOverlay;
    } cases[] = {
        {"marker over an element", {hitOn(element.get(), 1), hitOn(first.get(), 5)}, first.get()},
        {"two markers", {hitOn(first.get(), 2), hitOn(second.get(), 2)}, first.get()},
        {"beside the markers", {hitOn(element.get(), 1)}, nullptr},
        {"nothing", {}, nullptr},
    };
    for (const auto &c : cases) {
        TestSelectCmd cmd;
        cmd.Initial(0, viewer);
        ASSERT_EQ(cmd.overlay(), &overlay);
        // The overlay is shared by the cases while the command is new in each, so just the
        // overlay's record has to be emptied.
        overlay.picked.clear();
        cmd.hits = c.hits;
        cmd.PickObjectAtPt({10, 10});
        if (c.toOverlay) {
            EXPECT_EQ(overlay.picked, std::vector<ImageMarkerNode *>{c.toOverlay}) << c.what;
            EXPECT_TRUE(cmd.elementPicks.empty()) << c.what;
        } else {
            EXPECT_TRUE(overlay.picked.empty()) << c.what;
            EXPECT_EQ(cmd.elementPicks.size(), 1u) << c.what;
        }
    }
    // A rectangle never reaches the overlay.
    TestSelectCmd cmd;
    cmd.Initial(0, viewer);
    overlay.picked.clear();
    cmd.hits = {hitOn(first.get(), 1)};
    cmd.PickObjectsByRect({0, 0}, {50, 50});
    EXPECT_TRUE(overlay.picked.empty());
    // Esc tells the overlay that no marker is picked, other keys do not.
    cmd.OnKeyEvent(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_DOWN, 'A'));
    EXPECT_TRUE(overlay.picked.empty());
    cmd.OnKeyEvent(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_DOWN, 27));
    // This list holds one null pointer and is not empty: the overlay must be called exactly once,
    // with no marker.
    EXPECT_EQ(overlay.picked, std::vector<ImageMarkerNode *>{nullptr});
    // The registration is made through a static call and refers to locals of this test, so it is
    // taken back before they go out of scope.
    MarkerPickTarget::registerFor(&page, nullptr);
}

TEST(SelectCmd, OutsideAPageMarkersAreNotSpecial)
{
    QWidget page;
    auto *viewer = new ViewerBase(&page);
    MarkerGroup group(QStringLiteral("批注管理"), 1);
    CRefPtr<ImageMarkerNode> marker = new ImageMarkerNode(&group, {0, 0, 0}, 1, 0, 1.0);
    TestSelectCmd cmd;
    cmd.Initial(0, viewer);
    // No overlay was registered for this page, so the command finds none and the marker hit below
    // is handled like an ordinary element.
    EXPECT_EQ(cmd.overlay(), nullptr);
    cmd.hits = {hitOn(marker.get(), 1)};
    cmd.PickObjectAtPt({1, 1});
    EXPECT_EQ(cmd.elementPicks.size(), 1u);
}

TEST(SelectCmd, RegisteredUnderItsName)
{
    const std::wstring name = L"ZyvViewerSelCmd";
    // Created by name through the factory as the base type; the cast then proves which class the
    // name is bound to.
    std::unique_ptr<vgx::CCommand> cmd(vgx::CCommand::GetFactory().Create<vgx::CCommand>(name));
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(dynamic_cast<SelectCmd *>(cmd.get()));
}

} // namespace
