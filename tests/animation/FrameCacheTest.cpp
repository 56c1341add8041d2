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

struct Change
{
    const char *name;
    std::function<void()> apply;
};

std::string sceneText(const std::vector<AniNodePtr> &nodes);

class FrameCacheTest : public SceneTest
{
protected:
    // Each change after played frames, in turn: the frame after it shows
    // what the same document read afresh shows. reloaded() finds the
    // changes' actions again in the document read back.
    void playEachChange(const std::vector<Change> &changes, const std::function<void()> &reloaded = [] {})
    {
        for (const Change &c : changes) {
            SCOPED_TRACE(c.name);
            for (uint32_t t : {0u, 300u, 600u, 900u})
                doc->applyAt(t);
            c.apply();
            doc->applyAt(450);
            const std::string played = sceneText(nodes);
            reload();
            doc->applyAt(450);
            EXPECT_EQ(played, sceneText(nodes));
            reloaded();
        }
    }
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

// What the scene shows of every element: transform, and per renderable
// the diffuse colour and the clip planes of its set.
std::string sceneText(const std::vector<AniNodePtr> &nodes)
{
    std::ostringstream out;
    for (const AniNodePtr &node : nodes) {
        out << "element " << aniObjectId(node.get()) << ':';
        if (const vgx::CMatrix4f *m = node->GetTransform())
            for (float v : m->m)
                out << ' ' << v;
        auto *visual = static_cast<vgx::CVisualNode *>(node.get());
        for (int i = 0; i < visual->GetRenderableCount(); ++i) {
            const vgx::CStateSet *s = visual->GetRenderable(i)->GetStateSet();
            if (!s)
                continue;
            const CColor c = s->GetDiffuse();
            out << " diffuse " << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ',' << int(c.a);
            for (const auto &plane : s->GetClipPlanes())
                out << " plane " << plane.second.a << ',' << plane.second.b << ',' << plane.second.c << ','
                    << plane.second.d;
        }
        out << '\n';
    }
    return out.str();
}

AniAction *firstOfKind(AniActionManager *doc, int kind)
{
    for (AniAction *a : doc->allActions())
        if (a && a->aniType() == kind)
            return a;
    return nullptr;
}

TEST_F(FrameCacheTest, AFrameAfterTheDocumentChangesShowsWhatAFreshOneShows)
{
    // Frames keep what they can of the frames before (the compositor's
    // entries, the kinds' values): after played frames and a change of the
    // document, a frame shows what the same document read afresh shows.
    for (int i = 0; i < 4; ++i)
        addBox({float(3 * i), 0, 0}, {float(3 * i) + 2, 2, 2});
    bindScene();
    auto *move = add(new AniActionTransfrom(AniKindMove, 0, 1000), {nodes[0], nodes[1]});
    move->setTransformKey(moveKey(1000, {0, 5, 0}, 0.5f));
    add(new AniActionColor(AniKindColor, 0, 1000), {nodes[1], nodes[2]});
    add(new AniActionFadeOut(AniKindFadeOut, 200, 800), {nodes[2], nodes[3]});
    add(new AniActionClip(AniKindGrow, 0, 1000), {nodes[3], nodes[0]});
    const std::vector<Change> changes = {
        {"none", [] {}},
        {"a second move", [&] {
             auto *a = add(new AniActionTransfrom(AniKindMove, 0, 600), {nodes[2], nodes[0]});
             a->setTransformKey(moveKey(600, {4, 0, 0}, 1.0f));
         }},
        {"the first move after the second in the tree",
         [&] { firstOfKind(doc, AniKindMove)->setListIndex(1000); }},
        {"the move removed", [&] { doc->removeAction(firstOfKind(doc, AniKindMove)->id()); }},
        {"a removal undone", [&] {
             doc->removeAction(firstOfKind(doc, AniKindColor)->id());
             doc->applyAt(700);
             EXPECT_TRUE(doc->undo());
         }},
        {"colour on other elements", [&] { firstOfKind(doc, AniKindColor)->setRelatedNodes({nodes[0], nodes[3]}); }},
        {"grow first in the tree", [&] { firstOfKind(doc, AniKindGrow)->setListIndex(0); }},
        {"the colour's end moved", [&] { firstOfKind(doc, AniKindColor)->moveKeyFrame(1000, 500, true); }},
        {"the grow's start moved", [&] { firstOfKind(doc, AniKindGrow)->moveKeyFrame(0, 300, true); }},
        {"fade switched off", [&] { firstOfKind(doc, AniKindFadeOut)->setEnabled(false); }},
        {"a second grow", [&] { add(new AniActionClip(AniKindGrow, 100, 900), {nodes[3], nodes[1]}); }},
        {"an undone removal redone", [&] {
             doc->removeAction(firstOfKind(doc, AniKindGrow)->id());
             doc->applyAt(700);
             EXPECT_TRUE(doc->undo());
             doc->applyAt(100);
             EXPECT_TRUE(doc->redo());
         }},
    };
    playEachChange(changes);
}

TEST_F(FrameCacheTest, AFrameAfterARestOrTreeChangeTurnsAboutWhereTheElementStands)
{
    // A turn keeps its fitted centre and the document its order of
    // actions from frame to frame: a rest place given between two frames,
    // a move before the turn that changed, or an action whose place in
    // the tick changed by a plain store must show in the next frame as in
    // a fresh document.
    addBox({0, 0, 0}, {2, 2, 2});
    addBox({6, 0, 0}, {8, 2, 2});
    bindScene();
    auto *before = add(new AniActionTransfrom(AniKindMove, 0, 1000), {nodes[0]});
    before->setTransformKey(moveKey(1000, {0, 3, 0}));
    auto *turn = add(new AniActionTransfrom(AniKindMove, 0, 1000), {nodes[0]});
    turn->setTransformKey(moveKey(1000, {0, 0, 0}, 1.5707963f));
    add(new AniActionColor(AniKindColor, 0, 1000), {nodes[1]});
    auto rest = [&](const vgx::CMatrix4f *m) {
        if (m)
            nodes[0]->SetTransform(*m);
        else
            nodes[0]->ClearTransform();
        Animations::instance()->registerNodes({nodes[0]});
    };
    const vgx::CMatrix4f up = vgx::CMatrix4f::Translation({0, 20, 0});
    const vgx::CMatrix4f aside = vgx::CMatrix4f::Translation({5, 0, 1});
    const vgx::CMatrix4f identity;
    const std::vector<Change> changes = {
        {"a rest place given", [&] { rest(&up); }},
        {"another rest place", [&] { rest(&aside); }},
        {"the rest at the identity", [&] { rest(&identity); }},
        {"a rest place again", [&] { rest(&up); }},
        {"the rest cleared", [&] { rest(nullptr); }},
        {"the move before the turn changed", [&] { before->setTransformKey(moveKey(1000, {0, 9, 0})); }},
        {"the move before the turn went after it", [&] { before->setListIndex(turn->listIndex() + 1); }},
        {"the turn made a group", [&] { turn->setGroup(true); }},
        {"the colour made a group", [&] { firstOfKind(doc, AniKindColor)->setGroup(true); }},
    };
    playEachChange(changes, [&] {
        before = static_cast<AniActionTransfrom *>(firstOfKind(doc, AniKindMove));
        for (AniAction *a : doc->allActions())
            if (a && a != before && a->aniType() == AniKindMove)
                turn = static_cast<AniActionTransfrom *>(a);
    });
}

} // namespace
