/*
 * Tests the document that owns the animation actions: handing out ids, notifying observers,
 * removing groups, undo and redo, clearing, its two instances, the factory and the order in which
 * actions are applied. Most tests add named probes through addAction and compare the observer's
 * event list, where each entry is an event number and an action name. By these tests 0 is added, 1
 * removed, 2 changed and 3 an undo step being recorded. The factory's table and the probes' log
 * are shared by all tests, so they are restored or cleared where used.
 */
#include "AnimationTestSupport.h"

#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniKeyFrameEditor.h>
#include <Animations.h>

namespace {

AniAction *makeGroup(const QString &name, uint32_t parent = 0)
{
    auto *g = new AniAction(AniKindPlain);
    g->setGroup(true);
    g->setName(name);
    g->setParentId(parent);
    return g;
}

AniAction *makeNamed(int kind, const QString &name, uint32_t parent = 0)
{
    auto *a = new ProbeAction(kind);
    a->setName(name);
    a->setParentId(parent);
    // An action without key frames applies nothing. One frame at 0 holds at any time, so these
    // probes show up in the log of applyAt.
    a->setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
    return a;
}

// A kind registered for one test and taken out again.
class ScopedKind
{
public:
    // registerKind returns the creator it replaces. Keeping that one lets the destructor put the
    // shared table back even when an assertion leaves the test early.
    ScopedKind(int kind, AniActionFactory::Creator c) : m_kind(kind), m_old(AniActionFactory::registerKind(kind, c)) {}
    ~ScopedKind() { AniActionFactory::registerKind(m_kind, m_old); }

private:
    int m_kind;
    AniActionFactory::Creator m_old;
};

// Stands in as a factory creator. While loading it adds no key frames, since those are to come
// from the data read afterwards.
AniAction *spanProbe(int kind, uint32_t start, uint32_t end, bool loading)
{
    auto *a = new ProbeAction(kind);
    if (!loading) {
        a->setKeyFrame(KeyFrame(start, Json::Value(Json::objectValue)));
        a->setKeyFrame(KeyFrame(end, Json::Value(Json::objectValue)));
    }
    return a;
}

// Is registered as a plain observer, yet the document also asks it for the current action, because
// it is a key frame editor as well.
class Editor : public AniObserver, public AniKeyFrameEditor
{
public:
    void onEvent(int, void *) override {}
    AniAction *currentAction() const override { return current; }
    AniAction *current = nullptr;
};

} // namespace

// Ids start at 1, and 0 is the answer for a null action. After id 2 is removed the next action
// gets 4, so an id is not given out twice. Removing an unknown id still returns true.
TEST_F(DocumentTest, IdsAndListIndicesAreHandedOutInOrder)
{
    const uint32_t a = doc->addAction(makeNamed(23, "a"), true);
    const uint32_t b = doc->addAction(makeNamed(23, "b"), true);
    const uint32_t c = doc->addAction(makeNamed(23, "c"), true);
    EXPECT_EQ((std::vector<uint32_t>{a, b, c}), (std::vector<uint32_t>{1, 2, 3}));
    for (uint32_t id : {a, b, c})
        EXPECT_EQ(doc->action(id)->listIndex(), int(id));
    doc->removeAction(b);
    EXPECT_EQ(doc->addAction(makeNamed(23, "d"), true), 4u);
    EXPECT_EQ(doc->addAction(nullptr, true), 0u);
    EXPECT_TRUE(doc->removeAction(99));
    EXPECT_EQ(doc->action(99), nullptr);
}

TEST_F(DocumentTest, AddingSendsAddedThenChanged)
{
    doc->addAction(makeNamed(23, "a"), false);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"0:a", "2:a"}));
    EXPECT_FALSE(doc->canUndo());
    observer.events.clear();
    doc->addAction(makeNamed(23, "b"), true);
    // With recording on, the undo notice comes before the action is added, and it has no name to
    // show, hence the dash.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"3:-", "0:b", "2:b"}));
}

// The camera is not lost with its group: the group and both members are reported as removed, then
// a copy of the camera is added.
TEST_F(DocumentTest, RemovingAGroupKeepsItsCameraAsACopyInItsPlace)
{
    const uint32_t g = doc->addAction(makeGroup("g"), true);
    doc->addAction(makeNamed(AniKindCamera, "cam", g), true);
    doc->addAction(makeNamed(AniKindMove, "move", g), true);
    doc->clearUndoStack();
    observer.events.clear();

    doc->removeAction(g);
    EXPECT_EQ(observer.changes(), (std::vector<std::string>{"1:g", "1:cam", "1:move", "0:cam", "2:cam"}));
    AniAction *copy = doc->cameraAction();
    ASSERT_NE(copy, nullptr);
    // Ids 1 to 3 belong to the group and its members, so the copy gets a new id, 4. It has no
    // parent and takes over the group's list index.
    EXPECT_EQ(copy->id(), 4u);
    EXPECT_EQ(copy->parentId(), 0u);
    EXPECT_EQ(copy->listIndex(), 1);
    // Removal and copy form one step, so the single undo below takes the copy away and brings back
    // the group with both members under their old ids.
    EXPECT_EQ(doc->undoStepCount(), 1);

    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(doc->action(4), nullptr);
    ASSERT_NE(doc->action(g), nullptr);
    EXPECT_EQ(doc->action(2)->name(), QString("cam"));
    EXPECT_EQ(doc->action(3)->parentId(), g);
    EXPECT_EQ(doc->groupMembers(doc->action(g)).size(), 2u);
}

TEST_F(DocumentTest, RemovingAGroupTakesNestedMembersInOneStep)
{
    const uint32_t outer = doc->addAction(makeGroup("outer"), true);
    const uint32_t inner = doc->addAction(makeGroup("inner", outer), true);
    doc->addAction(makeNamed(23, "deep", inner), true);
    const uint32_t other = doc->addAction(makeNamed(23, "other"), true);
    doc->clearUndoStack();

    doc->removeAction(outer);
    // The list may hold null entries, so they are skipped; what remains must be the action outside
    // the group.
    for (AniAction *a : doc->allActions()) {
        if (a) {
            EXPECT_EQ(a->id(), other) << "nothing unreachable stays behind";
        }
    }
    EXPECT_EQ(doc->undoStepCount(), 1);

    observer.events.clear();
    ASSERT_TRUE(doc->undo());
    // Undo reports in the opposite order to adding: first all the changed events, then all the
    // added ones, parents before their members.
    EXPECT_EQ(observer.changes(),
              (std::vector<std::string>{"2:outer", "2:inner", "2:deep", "0:outer", "0:inner", "0:deep"}));
    EXPECT_EQ(doc->action(3)->parentId(), inner);
    ASSERT_TRUE(doc->redo());
    EXPECT_EQ(doc->action(outer), nullptr);
    EXPECT_EQ(doc->action(3), nullptr);
}

// clear() drops the actions, the undo steps and the modified flag, and numbering starts again at
// 1. The by-part flag, the sky data and the speech settings stay.
TEST_F(DocumentTest, ClearKeepsSettingsAndRestartsIds)
{
    doc->setByPart(true);
    Json::Value sky(Json::objectValue);
    sky["Sky"] = 1;
    doc->setSkyData(sky);
    doc->textToSpeechSettings().speed = 1200;
    doc->addAction(makeNamed(23, "a"), true);
    doc->clear();
    EXPECT_TRUE(doc->isByPart());
    EXPECT_EQ(doc->skyData()["Sky"].asInt(), 1);
    EXPECT_EQ(doc->textToSpeechSettings().speed, 1200);
    EXPECT_FALSE(doc->canUndo());
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(doc->addAction(makeNamed(23, "b"), true), 1u);
    // Since clear() leaves these settings alone, they have to be put back by hand, or they would
    // outlive the test on this document.
    doc->setByPart(false);
    doc->setSkyData(Json::Value());
    doc->textToSpeechSettings() = TTSSetting();
}

// The selection decides which document instance() returns. Each numbers its own actions, so both
// have an id 1, and switching back and forth finds the same two objects.
TEST_F(DocumentTest, TwoInstances)
{
    AniActionManager *primary = AniActionManager::instance();
    primary->addAction(makeNamed(23, "p"), true);
    AniActionManager::selectInstance(true);
    AniActionManager *secondary = AniActionManager::instance();
    EXPECT_NE(secondary, primary);
    EXPECT_EQ(secondary->addAction(makeNamed(23, "s"), true), 1u);
    EXPECT_EQ(secondary->action(1)->name(), QString("s"));
    AniActionManager::selectInstance(false);
    EXPECT_EQ(AniActionManager::instance(), primary);
    EXPECT_EQ(primary->action(1)->name(), QString("p"));
    AniActionManager::selectInstance(true);
    EXPECT_EQ(AniActionManager::instance(), secondary);
    // Destroys the selected document, here the secondary one, and falls back to the primary. The
    // secondary pointer must not be used after this.
    AniActionManager::destroyInstance();
    EXPECT_EQ(AniActionManager::instance(), primary);
}

TEST_F(DocumentTest, ObserversAndTheKeyFrameEditor)
{
    Editor editor;
    RecordingObserver second;
    doc->addObserver(&editor);
    doc->addObserver(&second);
    doc->addObserver(&second);
    auto *a = makeNamed(23, "a");
    doc->addAction(a, false);
    EXPECT_EQ(second.events.size(), 4u) << "a second registration hears twice";
    editor.current = a;
    EXPECT_EQ(doc->currentAction(), a);
    // Removes just one of the two registrations, so the rename below is heard once. Its undo
    // notice still has the old name.
    doc->removeObserver(&second);
    second.events.clear();
    a->setName("b");
    EXPECT_EQ(second.events, (std::vector<std::string>{"3:a", "2:b"}));
    doc->removeObserver(&editor);
    EXPECT_EQ(doc->currentAction(), nullptr);
}

TEST_F(DocumentTest, FactoryBuildsByKind)
{
    ScopedKind kind(AniKindFadeIn, &spanProbe);
    ScopedKind subtitle(AniKindSubtitle, &spanProbe);
    auto node = makeMeshNode(1, boxPoints({0, 0, 0}, {1, 1, 1}));

    // The kind sets the default length: a fade from 1000 ends at 3000, the subtitle below at 6000.
    // Nothing is registered with the document, so the id stays 0 and no event is sent.
    std::unique_ptr<AniAction> fade(createAniAction(AniKindFadeIn, 1000, 5, {node.get()}));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->startTime(), 1000u);
    EXPECT_EQ(fade->endTime(), 3000u);
    EXPECT_EQ(fade->parentId(), 5u);
    EXPECT_EQ(fade->aniType(), AniKindFadeIn);
    EXPECT_EQ(fade->relatedNodes().size(), 1u);
    EXPECT_EQ(fade->id(), 0u);

    std::unique_ptr<AniAction> sub(createAniAction(AniKindSubtitle, 1000, 0, {}));
    EXPECT_EQ(sub->endTime(), 6000u);

    // This start time, the largest 32-bit value, asks for an empty action to load into: no key
    // frames, and the given parent and node are ignored.
    std::unique_ptr<AniAction> loading(createAniAction(AniKindFadeIn, 4294967295u, 5, {node.get()}));
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->keyFrameCount(), 0);
    EXPECT_EQ(loading->parentId(), 0u);
    EXPECT_TRUE(loading->relatedNodes().empty());

    std::unique_ptr<AniAction> plain(createAniAction(AniKindPlain, 0, 0, {}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->keyFrameCount(), 0);
    for (int unknown : {7, 19, 35, -1})
        EXPECT_EQ(createAniAction(unknown, 0, 0, {}), nullptr) << unknown;
    EXPECT_TRUE(observer.events.empty());
}

// The camera goes first and the grow action last, whatever their place in the list. Those between
// follow the list index, so rot, moved to 0, comes before move.
TEST_F(DocumentTest, ApplyRunsCameraFirstThenTreeOrderThenGrow)
{
    AniAction *grow = makeNamed(AniKindGrow, "grow");
    AniAction *move = makeNamed(AniKindMove, "move");
    AniAction *cam = makeNamed(AniKindCamera, "cam");
    AniAction *rot = makeNamed(AniKindRotate, "rot");
    doc->addAction(grow, false);
    doc->addAction(move, false);
    doc->addAction(cam, false);
    doc->addAction(rot, false);
    rot->setListIndex(0);

    ProbeAction::log().clear();
    doc->applyAt(500);
    EXPECT_EQ(ProbeAction::log(), (std::vector<std::string>{"cam", "rot", "move", "grow"}));
    EXPECT_EQ(doc->currentTime(), 500u);

    ProbeAction::log().clear();
    // With these flags the camera is left out and the document's current time stays at 500, though
    // the other actions run for 700.
    doc->applyAt(700, true, false, true);
    EXPECT_EQ(ProbeAction::log(), (std::vector<std::string>{"rot", "move", "grow"}));
    EXPECT_EQ(doc->currentTime(), 500u);

    ProbeAction::log().clear();
    // With false as the second argument no action runs, but the current time still moves to 900.
    doc->applyAt(900, false);
    EXPECT_TRUE(ProbeAction::log().empty());
    EXPECT_EQ(doc->currentTime(), 900u);
}
