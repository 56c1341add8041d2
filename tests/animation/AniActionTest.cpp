/*
 * Tests a single animation action: its key frames, related nodes, copies, JSON form, edits and
 * conversion to another kind. Actions built on the stack are outside any document, so their edits
 * only change their own state. Once an action is added to a document, the same setters record an
 * undo step, notify the observers and apply the document again. Most key frames carry one number,
 * v, which shows which frame survived a move, a copy or a conversion.
 */
#include "AnimationTestSupport.h"

#include <AniActionKinds.h>
#include <TransformKey.h>

#include <json/json.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// The time is given to the frame itself; setKeyFrame then files the frame under it, so the two
// agree from the start.
KeyFrame frame(uint32_t t, int value = 0)
{
    Json::Value d(Json::objectValue);
    d["v"] = value;
    return KeyFrame(t, d);
}

} // namespace

TEST(AniActionBase, NewActionDefaults)
{
    AniAction a(3);
    EXPECT_EQ(a.name(), QString::fromUtf8("<新动作>"));
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(a.isLoop());
    EXPECT_FALSE(a.isPingPong());
    EXPECT_EQ(a.orderType(), 1);
    EXPECT_TRUE(a.holdBeforeFirst());
    EXPECT_TRUE(a.holdAfterLast());
    EXPECT_EQ(a.keyFrameCount(), 0);
    // A cycle of -1 means that no stagger order is in force.
    EXPECT_EQ(a.cycle(), -1);
    EXPECT_EQ(a.aniType(), 3);
    EXPECT_EQ(a.typeShortName(), QString::fromUtf8("旋转"));
}

TEST(AniActionBase, KeyFrameQueries)
{
    AniAction a;
    // Without key frames the answer has the time that was asked for and null data.
    EXPECT_EQ(a.keyFrameAtOrAfter(50).time, 50u);
    EXPECT_TRUE(a.keyFrameAtOrAfter(50).data.isNull());
    EXPECT_EQ(a.startTime(), 0u);
    EXPECT_EQ(a.duration(), 0u);
    a.setKeyFrame(frame(1000, 1));
    EXPECT_EQ(a.duration(), 0u);
    a.setKeyFrame(frame(2000, 2));
    EXPECT_EQ(a.startTime(), 1000u);
    EXPECT_EQ(a.endTime(), 2000u);
    EXPECT_EQ(a.duration(), 1000u);
    EXPECT_EQ(a.keyFrameAtOrAfter(1500).time, 2000u);
    // Past the last key frame the last one is returned, so the result may lie before the time
    // asked for.
    EXPECT_EQ(a.keyFrameAtOrAfter(2500).time, 2000u);
    EXPECT_EQ(a.keyFrameAtOrAfter(1000).data["v"].asInt(), 1);
    EXPECT_EQ(a.keyFrameTimeAt(1), 2000u);
    // An index out of range gives 0, which looks the same as a frame at time 0. keyFrameIndex, in
    // contrast, gives -1 when no frame has exactly that time.
    EXPECT_EQ(a.keyFrameTimeAt(2), 0u);
    EXPECT_EQ(a.keyFrameTimeAt(-1), 0u);
    EXPECT_EQ(a.keyFrameIndex(2000), 1);
    EXPECT_EQ(a.keyFrameIndex(1500), -1);
    EXPECT_EQ(a.lastKeyFrame().data["v"].asInt(), 2);
}

TEST(AniActionBase, OffsetAndMoveKeyFrames)
{
    AniAction a;
    a.setKeyFrame(frame(300));
    a.setKeyFrame(frame(2000));
    // The first frame would land at 300 - 500 = -200, so the whole offset is refused and no frame
    // moves. The largest 32-bit value is refused in the same way, since the sum no longer fits.
    EXPECT_FALSE(a.offsetKeyFrames(-500));
    EXPECT_EQ(a.startTime(), 300u);
    EXPECT_FALSE(a.offsetKeyFrames(int64_t(UINT32_MAX)));

    AniAction b;
    b.setKeyFrame(frame(500));
    b.setKeyFrame(frame(2000));
    // 500 - 500 = 0 is still allowed. Each frame is stored under its time and also holds it, so an
    // offset has to change both the map key and the field.
    EXPECT_TRUE(b.offsetKeyFrames(-500));
    EXPECT_EQ(b.keyFrameTimeAt(0), 0u);
    EXPECT_EQ(b.keyFrameTimeAt(1), 1500u);
    EXPECT_EQ(b.keyFrames().at(1500).time, 1500u);

    AniAction c;
    c.setKeyFrame(frame(1000, 1));
    c.setKeyFrame(frame(2000, 2));
    // The target time is taken. The moved frame replaces the one there, so a single frame is left,
    // with value 1 and its own time set to 2000.
    c.moveKeyFrame(1000, 2000, true);
    EXPECT_EQ(c.keyFrameCount(), 1);
    EXPECT_EQ(c.keyFrames().at(2000).data["v"].asInt(), 1);
    EXPECT_EQ(c.keyFrames().at(2000).time, 2000u);
}

// A loop or ping-pong and a node order both divide up the time, so setting one side clears the
// other; the last call wins.
TEST(AniActionBase, LoopAndStaggerExcludeEachOther)
{
    AniAction a;
    a.setVecOrder({2});
    a.setLoop(true);
    EXPECT_TRUE(a.vecOrder().empty());
    a.setVecOrder({2, 3});
    EXPECT_FALSE(a.isLoop());
    a.setPingPong(true);
    EXPECT_TRUE(a.vecOrder().empty());
    a.setVecOrder({4});
    EXPECT_FALSE(a.isPingPong());
}

TEST(AniActionBase, RelatedNodeEdits)
{
    auto n1 = makeMeshNode(1, boxPoints({0, 0, 0}, {1, 1, 1}));
    auto n2 = makeMeshNode(2, boxPoints({0, 0, 0}, {1, 1, 1}));
    auto n3 = makeMeshNode(3, boxPoints({0, 0, 0}, {1, 1, 1}));
    AniAction a;
    a.setRelatedNodes({n1.get(), n2.get()});
    // The result counts the nodes really added: n2 is there already and n3 goes in once although
    // given twice, which makes 1.
    EXPECT_EQ(a.appendRelatedNodes({n2.get(), n3.get(), n3.get()}), 1);
    EXPECT_EQ(a.appendRelatedNodes({n1.get()}), 0);
    ASSERT_EQ(a.relatedNodes().size(), 3u);
    EXPECT_EQ(a.relatedNodes()[2].get(), n3.get());
    // Unlike appending, setting the list keeps duplicates. Removing n1 therefore takes out both
    // entries and returns 2.
    a.setRelatedNodes({n1.get(), n2.get(), n1.get()});
    EXPECT_EQ(a.removeRelatedNodes({n1.get()}), 2);
    ASSERT_EQ(a.relatedNodes().size(), 1u);
    EXPECT_EQ(a.removeRelatedNodes({n3.get()}), 0);

    // A different node object with id 2 still matches n2, because elements are compared by object
    // id and not by pointer.
    auto sameId = makeMeshNode(2, {});
    EXPECT_TRUE(a.hasRelatedElement(sameId.get()));
    EXPECT_FALSE(a.hasRelatedElement(n1.get()));
    EXPECT_FALSE(a.hasRelatedElement(nullptr));
}

TEST(AniActionBase, CloneCopiesDeeplyWithoutSchedule)
{
    auto n1 = makeMeshNode(1, boxPoints({0, 0, 0}, {1, 1, 1}));
    AniAction a(23);
    a.setName("source");
    a.setKeyFrame(frame(0, 1));
    a.setKeyFrame(frame(100, 2));
    a.setRelatedNodes({n1.get()});
    std::unique_ptr<AniAction> copy(a.clone());
    EXPECT_EQ(copy->name(), QString("source"));
    // The copy refers to the same scene node, while its key frame data is its own: value 9 written
    // to the source below leaves 1 in the copy.
    EXPECT_EQ(copy->relatedNodes()[0].get(), n1.get());
    EXPECT_TRUE(copy->nodeSchedule().empty());
    EXPECT_EQ(copy->cycle(), -1);
    a.updateKeyFrame(0, frame(0, 9));
    EXPECT_EQ(copy->keyFrames().at(0).data["v"].asInt(), 1);
}

// An action and its copy (an undo step's) hold the same key frames; no
// edit of either may show in the other.
TEST(AniActionBase, CopyAndSourceKeepTheirOwnKeyFrames)
{
    const std::vector<std::pair<const char *, std::function<void(AniAction &)>>> edits = {
        {"setKeyFrame", [](AniAction &a) { a.setKeyFrame(frame(100, 7)); }},
        {"updateKeyFrame", [](AniAction &a) { a.updateKeyFrame(0, frame(0, 7)); }},
        {"removeKeyFrame", [](AniAction &a) { a.removeKeyFrame(100); }},
        {"moveKeyFrame", [](AniAction &a) { a.moveKeyFrame(100, 300, false); }},
        {"offsetKeyFrames", [](AniAction &a) { a.offsetKeyFrames(50); }},
        {"setKeyFrames", [](AniAction &a) { a.setKeyFrames({{5, frame(5, 7)}}); }},
    };
    for (const auto &edit : edits) {
        // Each edit is tried in both directions, because an edit that leaks through shared frames
        // could do so from the source or from the copy alone.
        for (bool editCopy : {false, true}) {
            SCOPED_TRACE(std::string(edit.first) + (editCopy ? " on the copy" : " on the source"));
            AniAction a(23);
            a.setKeyFrame(frame(0, 1));
            a.setKeyFrame(frame(100, 2));
            const KeyFrameMap before = a.keyFrames();
            std::unique_ptr<AniAction> copy(a.clone());
            AniAction &edited = editCopy ? *copy : a;
            const AniAction &other = editCopy ? a : *copy;
            edit.second(edited);
            // Makes sure the edit did something; otherwise the check on the other action would
            // prove nothing. A new row in the table has to change frames at 0 and 100.
            EXPECT_NE(edited.keyFrames(), before);
            EXPECT_EQ(other.keyFrames(), before);
        }
    }
}

TEST(AniActionJson, WritesAndReadsTheActionObject)
{
    AniAction a(23);
    a.setName(QString::fromUtf8("颜色 1"));
    a.setId(7);
    a.setParentId(3);
    a.setEnabled(false);
    a.setKeyFrame(frame(1000, 1));
    a.setKeyFrame(frame(0, 2));
    Json::Value obj(Json::objectValue);
    a.toJson(obj);
    EXPECT_EQ(obj["strName"].asString(), "颜色 1");
    EXPECT_EQ(obj["unID"].asUInt(), 7u);
    EXPECT_EQ(obj["parentID"].asUInt(), 3u);
    EXPECT_FALSE(obj["bEnabled"].asBool());
    EXPECT_EQ(obj["aniType"].asInt(), 23);
    EXPECT_EQ(obj["orderType"].asInt(), 1);
    // The frames are written as an array in time order, so the one at 0 comes first although it
    // was set second.
    ASSERT_EQ(obj["mapKeyFrameData"].size(), 2u);
    EXPECT_EQ(obj["mapKeyFrameData"][0]["time"].asUInt(), 0u);
    // An action without nodes still writes this field as an empty string, but an empty vecOrder is
    // left out altogether.
    EXPECT_EQ(obj["vecRelationNode"].asString(), "");
    EXPECT_FALSE(obj.isMember("vecOrder"));

    AniAction b;
    b.fromJson(obj);
    EXPECT_EQ(b.name(), a.name());
    EXPECT_EQ(b.id(), 7u);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_EQ(b.keyFrameCount(), 2);
    EXPECT_EQ(b.keyFrames().at(1000).data["v"].asInt(), 1);

    // A group writes no key frames even when it holds some.
    AniAction group;
    group.setGroup(true);
    group.setKeyFrame(frame(5));
    Json::Value g(Json::objectValue);
    group.toJson(g);
    // The field is there but null, and reading it back gives a group without key frames.
    EXPECT_TRUE(g["mapKeyFrameData"].isNull());
    AniAction groupBack;
    groupBack.fromJson(g);
    EXPECT_TRUE(groupBack.isGroup());
    EXPECT_EQ(groupBack.keyFrameCount(), 0);
}

TEST(AniActionJson, ReaderEdgeCases)
{
    Json::Value obj(Json::objectValue);
    obj["strName"] = "x";
    // The empty item between the commas reads as 0, giving {2, 0, 3}. In vecRelationNode an empty
    // item is skipped instead.
    obj["vecOrder"] = "2,,3";
    Json::Value frames(Json::arrayValue);
    Json::Value f1(Json::objectValue), f2(Json::objectValue);
    f1["time"] = 100;
    f1["data"]["v"] = 1;
    f2["time"] = 100;
    f2["data"]["v"] = 2;
    frames.append(f1);
    frames.append(f2);
    obj["mapKeyFrameData"] = frames;
    AniAction a;
    a.fromJson(obj);
    // A new action is enabled, so reading an object overwrites that default even when the field is
    // missing.
    EXPECT_FALSE(a.isEnabled()) << "no bEnabled reads as disabled";
    EXPECT_EQ(a.vecOrder(), (std::vector<int32_t>{2, 0, 3}));
    ASSERT_EQ(a.keyFrameCount(), 1);
    EXPECT_EQ(a.keyFrames().at(100).data["v"].asInt(), 2) << "the later element wins";

    Json::Value bad(Json::objectValue);
    // An object cannot be converted to a number, so JsonCpp throws, and fromJson passes the
    // exception on to its caller.
    bad["unID"] = Json::Value(Json::objectValue);
    AniAction b;
    EXPECT_THROW(b.fromJson(bad), Json::Exception);
}

TEST_F(DocumentTest, RelatedNodesResolveThroughTheNodeMap)
{
    auto n7 = makeMeshNode(7, boxPoints({0, 0, 0}, {1, 1, 1}));
    auto n12 = makeMeshNode(12, boxPoints({0, 0, 0}, {1, 1, 1}));
    // The text holds only ids, so the map from id to node must be filled before fromJson can
    // resolve them.
    doc->rebuildNodeMap({n7.get(), n12.get()});
    Json::Value obj(Json::objectValue);
    // Nodes keep the order of the text, not of their ids. The empty item and the unknown id 99 are
    // dropped, so writing the action again gives only 12,7.
    obj["vecRelationNode"] = "12,,7,99";
    AniAction a;
    a.fromJson(obj);
    ASSERT_EQ(a.relatedNodes().size(), 2u);
    EXPECT_EQ(a.relatedNodes()[0].get(), n12.get());
    EXPECT_EQ(a.relatedNodes()[1].get(), n7.get());
    Json::Value out(Json::objectValue);
    a.toJson(out);
    EXPECT_EQ(out["vecRelationNode"].asString(), "12,7");
}

// Adding an action to the document is what switches on undo, notices and applying; this probe is
// never added.
TEST_F(DocumentTest, UnregisteredEditsNeitherRecordNotifyNorApply)
{
    ProbeAction a;
    a.setName("free");
    a.setKeyFrame(frame(0));
    a.setKeyFrame(frame(100));
    a.setEnabled(false);
    a.setEnabled(true);
    a.setLoop(true);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_FALSE(doc->canUndo());
    EXPECT_EQ(a.applied, 0);
}

// A real change records the undo step first and notifies afterwards. In the rename the undo notice
// therefore still has the old name, a, and the change notice the new one, b.
TEST_F(DocumentTest, EditsFollowTheChangeProtocol)
{
    ProbeAction *a = addProbe("a", {0, 1000});
    doc->clearUndoStack();
    observer.events.clear();
    a->applied = 0;

    a->setLoop(true);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"undo:a", "changed:a"}));
    EXPECT_EQ(doc->undoStepCount(), 1);
    EXPECT_GT(a->applied, 0) << "the document is applied again";

    observer.events.clear();
    a->setName("b");
    EXPECT_EQ(observer.events, (std::vector<std::string>{"undo:a", "changed:b"}));
    EXPECT_EQ(doc->undoStepCount(), 2);

    // An equal value changes nothing.
    observer.events.clear();
    a->setName("b");
    a->setLoop(true);
    // Writes back the frame it already has. The result false tells the caller that nothing
    // changed, and neither a notice nor a step follows.
    EXPECT_FALSE(a->updateKeyFrame(0, a->keyFrames().at(0)));
    EXPECT_TRUE(observer.events.empty());
    EXPECT_EQ(doc->undoStepCount(), 2);
}

// A preview applies the document with the edit in place and then puts the old value back, so the
// user sees it while the action and the undo stack stay as they were.
TEST_F(DocumentTest, PreviewShowsTheEditButKeepsNeitherStateNorStep)
{
    ProbeAction *a = addProbe("a", {0, 1000});
    doc->clearUndoStack();
    a->applied = 0;

    // The last two arguments are record and preview. Preview wins here: although record is true,
    // no step is left, and the call still returns true.
    EXPECT_TRUE(a->updateKeyFrame(0, frame(0, 5), true, true));
    EXPECT_EQ(a->keyFrames().at(0).data["v"].asInt(), 0);
    EXPECT_GT(a->applied, 0);
    EXPECT_FALSE(doc->canUndo());

    a->setEnabled(false, true);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(doc->canUndo());

    // Without record the edit stays but leaves no step either.
    EXPECT_TRUE(a->updateKeyFrame(0, frame(0, 6), false, false));
    EXPECT_EQ(a->keyFrames().at(0).data["v"].asInt(), 6);
    EXPECT_FALSE(doc->canUndo());
}

// Replacing the frame at 1000 must not split into a removal and an insertion with a step each, and
// the merging of steps must be closed again afterwards.
TEST_F(DocumentTest, SetKeyFrameReplacingOneIsASingleStep)
{
    ProbeAction *a = addProbe("a", {0, 1000});
    doc->clearUndoStack();
    a->setKeyFrame(frame(1000, 4));
    EXPECT_EQ(doc->undoStepCount(), 1);
    EXPECT_FALSE(doc->isUndoMerging());
    a->setKeyFrame(frame(2000, 5));
    EXPECT_EQ(doc->undoStepCount(), 2);
    ASSERT_TRUE(doc->undo());
    ASSERT_TRUE(doc->undo());
    // The first undo takes out the frame at 2000, the second brings back the old frame at 1000, so
    // two frames are left and v reads 0 again.
    AniAction *back = doc->action(a->id());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->keyFrameCount(), 2);
    EXPECT_EQ(back->keyFrames().at(1000).data["v"].asInt(), 0);
}

TEST(AniActionConvert, TransformKindsAdjustTheirKeys)
{
    AniAction old(1);
    old.setListIndex(9);
    TransformKey key;
    initTransformKey(key, false);
    key.time = 100;
    key.scale = {2, 3, 4};
    key.pivot.position = {1, 1, 1};
    key.pivot.axis1 = {1, 0, 0};
    key.locationTransform.position = {5, 6, 7};
    KeyFrame kf(100, Json::Value(Json::objectValue));
    // This entry does not belong to the transform key. It has to survive both writing the key into
    // the frame and the conversion to each kind.
    kf.data["keep"] = true;
    key.toKeyFrame(kf);
    old.setKeyFrame(kf);

    struct Case
    {
        int kind;
        vgx::CVec3f scale, pivotPos, pivotAxis1;
    };
    // The source has scale 2, 3, 4, pivot 1, 1, 1, first axis 1, 0, 0 and location 5, 6, 7. Kinds
    // 2 and 3 set the scale to 1, kinds 3 and 4 put the pivot at the negated location, and kinds 2
    // and 4 set the axis to 0, 1, 0. Kind 5 keeps all three.
    const Case cases[] = {
        {2, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}},
        {3, {1, 1, 1}, {-5, -6, -7}, {1, 0, 0}},
        {4, {2, 3, 4}, {-5, -6, -7}, {0, 1, 0}},
        {5, {2, 3, 4}, {1, 1, 1}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        AniAction fresh(c.kind);
        fresh.convertKeyFramesFrom(old);
        // The new action also takes over the old one's place in the list.
        EXPECT_EQ(fresh.listIndex(), 9);
        ASSERT_EQ(fresh.keyFrameCount(), 1);
        TransformKey k;
        initTransformKey(k, false);
        k.fromKeyFrame(fresh.keyFrames().at(100));
        EXPECT_EQ(k.scale, c.scale) << c.kind;
        EXPECT_EQ(k.pivot.position, c.pivotPos) << c.kind;
        EXPECT_EQ(k.pivot.axis1, c.pivotAxis1) << c.kind;
        EXPECT_TRUE(fresh.keyFrames().at(100).data["keep"].asBool());
    }
}

// Frame data of one kind means nothing to a kind outside the transforms, so only the times carry
// over, matched by position. The frames at 0 and 2000 move to 300 and 900 and keep their values 7
// and 8.
TEST(AniActionConvert, OtherKindsKeepTheirOwnFramesAtTheOldTimes)
{
    AniAction old(2);
    old.setKeyFrame(frame(300, 1));
    old.setKeyFrame(frame(900, 2));
    AniAction fresh(23);
    fresh.setKeyFrame(frame(0, 7));
    fresh.setKeyFrame(frame(2000, 8));
    fresh.convertKeyFramesFrom(old);
    ASSERT_EQ(fresh.keyFrameCount(), 2);
    EXPECT_EQ(fresh.keyFrames().at(300).data["v"].asInt(), 7);
    EXPECT_EQ(fresh.keyFrames().at(900).data["v"].asInt(), 8);
}
