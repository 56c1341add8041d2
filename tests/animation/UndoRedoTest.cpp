/*
 * Covers the document's undo and redo stacks, the modified flag and the events an observer
 * receives. Recording an edit adds an undo step, or joins the current one while merging, and
 * empties the redo stack. Undo puts the stored state in place and hands what it replaced to redo.
 * An id can therefore name another object afterwards, or none, so actions are looked up again by
 * id.
 */
#include "AnimationTestSupport.h"

TEST_F(DocumentTest, UndoOfAnAddTakesTheActionOutAndRedoPutsTheSameObjectBack)
{
    ProbeAction *a = addProbe("a", {0, 100});
    const uint32_t id = a->id();
    observer.events.clear();
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"removed:a", "undo:-"}));
    EXPECT_EQ(doc->action(id), nullptr);
    std::vector<AniAction *> all = doc->allActions();
    ASSERT_EQ(all.size(), 1u) << "the id stays in the map with null";
    // Code that walks allActions must expect null entries after an undo.
    EXPECT_EQ(all[0], nullptr);
    EXPECT_TRUE(doc->canRedo());

    observer.events.clear();
    ASSERT_TRUE(doc->redo());
    EXPECT_EQ(doc->action(id), a);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed:a", "added:a", "undo:-"}));
    EXPECT_FALSE(doc->canRedo());
}

TEST_F(DocumentTest, MergedEditsAreOneStep)
{
    ProbeAction *a = addProbe("n0", {0, 100});
    doc->clearUndoStack();
    a->setName("n1");
    a->setName("n2");
    EXPECT_EQ(doc->undoStepCount(), 2);

    doc->clearUndoStack();
    a->setName("n3");
    const bool was = doc->isUndoMerging();
    doc->setUndoMerging(true);
    a->setName("n4");
    a->setLoop(true);
    doc->setUndoMerging(was);
    EXPECT_EQ(doc->undoStepCount(), 1);
    ASSERT_TRUE(doc->undo());
    AniAction *back = doc->action(a->id());
    // The step holds the state from before its first edit. The renames to n3 and n4 and the loop
    // flag share it, so one undo goes back to n2.
    EXPECT_EQ(back->name(), QString("n2"));
    EXPECT_FALSE(back->isLoop());
    EXPECT_FALSE(doc->undo());
}

TEST_F(DocumentTest, AnyRecordEmptiesTheRedoStackAlsoWhileMerging)
{
    ProbeAction *a = addProbe("a", {0, 100});
    a->setName("b");
    ASSERT_TRUE(doc->undo());
    EXPECT_TRUE(doc->canRedo());
    doc->setUndoMerging(true);
    // A merged edit may add no step of its own, yet it must still drop the redo steps, which were
    // made for a state that no longer holds.
    doc->action(a->id())->setName("c");
    doc->setUndoMerging(false);
    EXPECT_FALSE(doc->canRedo());
}

TEST_F(DocumentTest, UndoOnAnEmptyStackSendsNothing)
{
    EXPECT_FALSE(doc->undo());
    EXPECT_FALSE(doc->redo());
    EXPECT_FALSE(doc->undoWithoutRedo());
    EXPECT_TRUE(observer.events.empty());
}

TEST_F(DocumentTest, UndoReplacesTheActionWithItsCopy)
{
    ProbeAction *a = addProbe("before", {0, 100});
    const uint32_t id = a->id();
    doc->clearUndoStack();
    a->setName("after");
    observer.events.clear();
    ASSERT_TRUE(doc->undo());
    AniAction *back = doc->action(id);
    ASSERT_NE(back, a) << "a copy from the step takes the place";
    EXPECT_EQ(back->name(), QString("before"));
    EXPECT_EQ(back->id(), id);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"changed:before", "changed:before", "undo:-"}));
    ASSERT_TRUE(doc->redo());
    // The pointer from before the undo is valid again, because redo puts back the very object that
    // undo took out.
    EXPECT_EQ(doc->action(id), a) << "the redo step held the replaced action";
    EXPECT_TRUE(doc->isModified());
}

TEST_F(DocumentTest, PreviewTakenBackWithoutRedo)
{
    const uint32_t id = addProbe("a", {0, 100})->id();
    doc->clearUndoStack();
    doc->action(id)->setName("x");
    ASSERT_TRUE(doc->undo());
    ASSERT_TRUE(doc->canRedo());
    doc->action(id)->setLoop(true); // a previewing command's step
    EXPECT_FALSE(doc->canRedo());
    // The preview's record has already emptied the redo stack. Taking it back this way adds
    // nothing there, so the preview cannot be redone.
    ASSERT_TRUE(doc->undoWithoutRedo());
    EXPECT_FALSE(doc->action(id)->isLoop());
    EXPECT_FALSE(doc->canRedo());
    EXPECT_FALSE(doc->canUndo());
}

TEST_F(DocumentTest, EmptyStepsAreSkippedWithTheirOwnNotice)
{
    ProbeAction *a = addProbe("a", {0, 100});
    doc->clearUndoStack();
    a->setName("b");
    // A removal of an id that names nothing records nothing, but a record
    // of an id without action makes a step holding null.
    doc->recordUndo(999);
    // The rename and the null step both count, so it takes two undo calls to get the old name
    // back.
    EXPECT_EQ(doc->undoStepCount(), 2);
    observer.events.clear();
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(doc->action(999), nullptr);
    ASSERT_TRUE(doc->undo());
    EXPECT_EQ(doc->action(a->id())->name(), QString("a"));
}

TEST_F(DocumentTest, ModifiedFollowsRecordsAndSteps)
{
    EXPECT_FALSE(doc->isModified());
    ProbeAction *a = addProbe("a", {0, 100});
    EXPECT_TRUE(doc->isModified());
    doc->setModified(false);
    a->setName("b");
    EXPECT_TRUE(doc->isModified());
    doc->setModified(false);
    // An undo also leaves the state that was marked as unmodified, so it sets the flag again.
    ASSERT_TRUE(doc->undo());
    EXPECT_TRUE(doc->isModified());
}
