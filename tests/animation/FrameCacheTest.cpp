// Frames after a change: the values the kinds keep from their key frames
// between frames (colours, transparencies, grow direction and settings,
// decoded transform keys, fitted boxes) must follow every way the key
// frames change: an edit, a preview, undo, redo and a load.
#include "KindTestSupport.h"

#include <AniActionClip.h>
#include <AniActionColor.h>
#include <AniActionFadeInOut.h>
#include <AniActionKinds.h>
#include <AniActionTransfrom.h>

#include <vgx/CVisualNode.h>

#include <functional>
#include <sstream>

using vgx::CColor;
using vgx::CVec3f;

namespace {

class FrameCacheTest : public SceneTest
{
protected:
    // What the scene shows of element 0 at t, as text.
    std::string shownAt(uint32_t t)
    {
        collect(t); // after a shown frame: what the kinds kept is read
        std::ostringstream out;
        if (const NodeMaterial *m = material(0)) {
            if (m->hasColor)
                out << "colour " << int(m->color.r) << ',' << int(m->color.g) << ',' << int(m->color.b) << ' ';
            if (m->hasTransparency)
                out << "alpha " << m->transparency << ' ';
            for (const CVec3f &d : m->growDirections)
                out << "grow " << d.x << ',' << d.y << ',' << d.z << " from " << m->growKeyFrame.startPos()
                    << (m->growKeyFrame.isGrow() ? " in " : " out ");
        }
        doc->applyAt(t);
        // The clip planes the frame wrote, from the grow settings.
        auto *visual = static_cast<vgx::CVisualNode *>(nodes[0].get());
        for (int i = 0; i < visual->GetRenderableCount(); ++i)
            if (const vgx::CStateSet *s = visual->GetRenderable(i)->GetStateSet())
                for (const auto &plane : s->GetClipPlanes())
                    out << "plane " << plane.second.a << ',' << plane.second.b << ',' << plane.second.c << ','
                        << plane.second.d << ' ';
        const CVec3f c = shownCentre(nodes[0]);
        out << "centre " << c.x << ',' << c.y << ',' << c.z;
        return out.str();
    }
    // The document written out and read back into an emptied one.
    void reload()
    {
        Json::Value stored;
        doc->saveDocument(stored);
        doc->clear();
        bindScene();
        ASSERT_TRUE(doc->loadDocument(stored));
    }
};

struct KindCase
{
    const char *name;
    std::function<AniAction *()> make;
    // An edit of the action's key frames through its own setter.
    std::function<void(AniAction *, bool preview)> edit;
    bool hasPreview;
};

TEST_F(FrameCacheTest, AFrameAfterAChangeShowsTheNewValues)
{
    addBox({0, 0, 0}, {2, 2, 2});
    bindScene();
    const KindCase cases[] = {
        {"colour", [] { return new AniActionColor(AniKindColor, 0, 1000); },
         [](AniAction *a, bool) { static_cast<AniActionColor *>(a)->setColors(CColor::Red, CColor::Blue); }, false},
        {"fade", [] { return new AniActionFadeOut(AniKindFadeOut, 0, 1000); },
         [](AniAction *a, bool preview) { static_cast<AniActionFadeInOut *>(a)->setTransparencies(200, 40, preview); },
         true},
        {"grow direction", [] { return new AniActionClip(AniKindGrow, 0, 1000); },
         [](AniAction *a, bool) { static_cast<AniActionClip *>(a)->setDirection({1, 0, 0}); }, false},
        {"grow start", [] { return new AniActionClip(AniKindGrow, 0, 1000); },
         [](AniAction *a, bool preview) { static_cast<AniActionClip *>(a)->setStartPos(30, preview); }, true},
        {"move", [] { return new AniActionTransfrom(AniKindMove, 0, 1000); },
         [](AniAction *a, bool) { static_cast<AniActionTransfrom *>(a)->setTransformKey(moveKey(1000, {0, 0, 8})); },
         false},
    };
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.name);
        doc->clear();
        bindScene();
        AniAction *a = add(c.make(), {nodes[0]});
        const std::string before = shownAt(500);
        if (c.hasPreview) {
            c.edit(a, true);
            EXPECT_EQ(shownAt(500), before) << "a preview leaves nothing behind";
        }
        c.edit(a, false);
        const std::string after = shownAt(500);
        EXPECT_NE(after, before);
        EXPECT_TRUE(doc->undo());
        EXPECT_EQ(shownAt(500), before) << "undo";
        EXPECT_TRUE(doc->redo());
        EXPECT_EQ(shownAt(500), after) << "redo";
        reload();
        EXPECT_EQ(shownAt(500), after) << "load";
        // A fresh action with the edit shows the same.
        doc->clear();
        bindScene();
        AniAction *fresh = add(c.make(), {nodes[0]});
        c.edit(fresh, false);
        EXPECT_EQ(shownAt(500), after) << "fresh action";
    }
}

TEST_F(FrameCacheTest, AMoveFollowsItsElementsWhenTheyChange)
{
    addBox({0, 0, 0}, {2, 2, 2});
    addBox({0, 10, 0}, {2, 12, 2});
    bindScene();
    auto *move = add(new AniActionTransfrom(AniKindMove, 0, 1000), {nodes[0]});
    move->setTransformKey(moveKey(1000, {0, 0, 0}, 1.5707963f));
    doc->applyAt(500);
    const CVec3f alone = shownCentre(nodes[0]);
    // Turning about the centre of both elements moves the first one.
    move->setRelatedNodes({nodes[0], nodes[1]});
    doc->applyAt(500);
    const CVec3f both = shownCentre(nodes[0]);
    EXPECT_GT((both - alone).Length(), 1.0f);
    EXPECT_TRUE(doc->undo());
    doc->applyAt(500);
    expectPoint(shownCentre(nodes[0]), alone, 1e-4f, "undone");
    // A new rest place of the element: the turn is about its new centre.
    nodes[0]->SetTransform(vgx::CMatrix4f::Translation({0, 20, 0}));
    Animations::instance()->registerNodes({nodes[0]});
    doc->applyAt(500);
    expectPoint(shownCentre(nodes[0]), alone + CVec3f(0, 20, 0), 1e-4f, "moved rest");
}

} // namespace
