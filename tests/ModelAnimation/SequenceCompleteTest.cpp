/*
 * Tests SequenceComplete, the block that edits an action's order type, its list of sequence
 * entries and its random ranges. A test adds an action to the document, hands it to the block with
 * setAniAction(), works the widgets and reads the result back from the document. Filling the block
 * must leave the document untouched, while each edit is stored with an undo step. After an edit or
 * undo the tests look the action up by id, because the document may hold another object for it.
 */
#include "ViewTestSupport.h"

#include <AniActionKinds.h>
#include <AniActionTransfrom.h>
#include <PositionEditState.h>
#include <SequenceComplete.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <map>
#include <vector>

namespace {

class SequenceTest : public DocumentFixture
{
protected:
    // Kinds from AniKindPosition to AniKindPath become an AniActionTransfrom, which the
    // static_casts in the tests depend on. For kinds that are not transforms, empty key frames are
    // set at 0 and 2000. Adding the action makes an undo step, so tests read the step count after
    // calling this.
    AniAction *addKind(int kind, std::vector<int32_t> order = {}, int orderType = 1)
    {
        AniAction *a = kind >= AniKindPosition && kind <= AniKindPath ? new AniActionTransfrom(kind, 0, 2000)
                                                                         : new AniAction(kind);
        if (!isTransformKind(kind)) {
            a->setKeyFrame(KeyFrame(0, Json::Value(Json::objectValue)));
            a->setKeyFrame(KeyFrame(2000, Json::Value(Json::objectValue)));
        }
        a->setVecOrder(order);
        a->setOrderType(orderType);
        doc->addAction(a, true);
        return a;
    }
    // A checkbox reacts on its indicator and label, not on the blank space beside them. Clicking 4
    // pixels from the left edge hits the indicator however wide the box is.
    static void click(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); }

    SequenceComplete block;
};

TEST_F(SequenceTest, RowsTextAndHeightFollowTheKind)
{
    // One line of expectations per kind: which of the four rows show, the label of the other box,
    // and the height when expanded.
    struct Case {
        int kind;
        bool move, rotate, scale, other;
        const char *otherText;
        int expandedHeight;
    };
    const Case cases[] = {
        {AniKindPosition, true, true, true, false, "", 300},
        {AniKindPath, true, true, true, false, "", 300},
        {AniKindMove, true, false, false, false, "", 90},
        {AniKindRotate, false, true, false, false, "", 90},
        {AniKindScale, false, false, true, false, "", 90},
        {AniKindFadeIn, false, false, false, true, "逐个淡入", 90},
        {AniKindFadeOut, false, false, false, true, "逐个淡出", 90},
        {AniKindColor, false, false, false, true, "逐个设置颜色", 90},
        {AniKindTwinkle, false, false, false, true, "逐个闪烁", 90},
        {AniKindJitter, false, false, false, true, "逐个抖动", 90},
        {AniKindGrow, false, false, false, true, "逐个生长", 90},
        {AniKindSubtitle, false, false, false, false, "", 90},
    };
    block.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        AniAction *a = addKind(c.kind);
        // Folded again for each kind, since the block would otherwise stay expanded from the round
        // before.
        block.toolButton()->setChecked(false);
        block.setAniAction(a);
        EXPECT_EQ(block.maximumHeight(), 21);
        QTest::mouseClick(block.toolButton(), Qt::LeftButton);
        EXPECT_TRUE(block.toolButton()->isChecked());
        EXPECT_EQ(block.maximumHeight(), c.expandedHeight);
        // isVisibleTo() asks whether the row would show with the block, regardless of windows
        // further up.
        EXPECT_EQ(block.moveRow()->isVisibleTo(&block), c.move);
        EXPECT_EQ(block.rotateRow()->isVisibleTo(&block), c.rotate);
        EXPECT_EQ(block.scaleRow()->isVisibleTo(&block), c.scale);
        EXPECT_EQ(block.otherRow()->isVisibleTo(&block), c.other);
        if (c.other) {
            EXPECT_EQ(block.otherOrder()->text(), QString::fromUtf8(c.otherText));
        }
        // Showing another action keeps the block expanded.
        block.setAniAction(nullptr);
        EXPECT_TRUE(block.toolButton()->isChecked());
        // With no action the expanded height is 90, even after a kind that needed 300.
        EXPECT_EQ(block.maximumHeight(), 90);
    }
}

TEST_F(SequenceTest, RefillingNeverWrites)
{
    auto *t = static_cast<AniActionTransfrom *>(addKind(AniKindPosition, {2, 4}, 5));
    // Entry 2 belongs to the move row, 3 to rotate and 4 to scale; the random ranges use the same
    // numbers as keys.
    t->setRandomValues({{2, 40.f}, {4, 1.5f}});
    AniAction *fade = addKind(AniKindFadeIn, {22}, 3);
    // Taken after both actions are added, so any difference at the end would come from refilling.
    const int steps = doc->undoStepCount();

    block.setAniAction(t);
    // The order type is the combo index plus one: type 5 is shown as index 4, and type 3 below as
    // index 2.
    EXPECT_EQ(block.orderCombo()->currentIndex(), 4);
    EXPECT_TRUE(block.moveOrder()->isChecked());
    EXPECT_FALSE(block.rotateOrder()->isChecked());
    EXPECT_TRUE(block.scaleOrder()->isChecked());
    EXPECT_EQ(block.moveRandomValue()->text(), "40");
    EXPECT_TRUE(block.moveRandomValue()->isEnabled());
    EXPECT_EQ(block.rotateRandomValue()->text(), "0");
    EXPECT_FALSE(block.rotateRandomValue()->isEnabled());
    EXPECT_EQ(block.scaleRandomValue()->text(), "1.5");

    block.setAniAction(fade);
    EXPECT_TRUE(block.otherOrder()->isChecked());
    EXPECT_EQ(block.orderCombo()->currentIndex(), 2);
    // The 40 of the previous action must not linger in the field of an action without ranges.
    EXPECT_EQ(block.moveRandomValue()->text(), "0");
    block.setAniAction(nullptr);
    EXPECT_EQ(block.actionId(), 0u);
    EXPECT_FALSE(block.otherOrder()->isChecked());

    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(t->vecOrder(), (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(t->orderType(), 5);
    EXPECT_EQ(t->randomValues(), (std::map<int, float>{{2, 40.f}, {4, 1.5f}}));
    EXPECT_EQ(fade->vecOrder(), (std::vector<int32_t>{22}));
}

TEST_F(SequenceTest, TheOtherBoxWritesTheActionsOwnKind)
{
    AniAction *fade = addKind(AniKindFadeIn, {22});
    block.setAniAction(fade);
    block.orderCombo()->setCurrentIndex(1);
    EXPECT_EQ(fade->orderType(), 2);
    // The stored 22 is replaced, not kept: changing the order type also writes the list anew from
    // the boxes, and the checked other box yields 21 for a fade-in.
    EXPECT_EQ(fade->vecOrder(), (std::vector<int32_t>{21}));
    // Both settings are one undo step.
    ASSERT_TRUE(doc->undo());
    AniAction *back = doc->action(fade->id());
    EXPECT_EQ(back->orderType(), 1);
    EXPECT_EQ(back->vecOrder(), (std::vector<int32_t>{22}));
}

TEST_F(SequenceTest, BoxesAndRandomFieldsEditTheTransformAction)
{
    auto *t = static_cast<AniActionTransfrom *>(addKind(AniKindPosition, {2, 3}));
    t->setRandomValues({{2, 50.f}, {3, 10.f}});
    block.show();
    // Expanded first, so that the rows have room to take the clicks.
    block.toolButton()->setChecked(true);
    block.setAniAction(t);

    // Unchecking moves drops the move entry and its random range; the field
    // keeps its number, disabled.
    click(block.moveOrder());
    t = static_cast<AniActionTransfrom *>(doc->action(t->id()));
    EXPECT_EQ(t->vecOrder(), (std::vector<int32_t>{3}));
    EXPECT_EQ(t->randomValues(), (std::map<int, float>{{3, 10.f}}));
    EXPECT_EQ(block.moveRandomValue()->text(), "50");
    EXPECT_FALSE(block.moveRandomValue()->isEnabled());

    // A checked box whose field holds 0 stores no range.
    click(block.scaleOrder());
    t = static_cast<AniActionTransfrom *>(doc->action(t->id()));
    EXPECT_EQ(t->vecOrder(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(t->randomValues(), (std::map<int, float>{{3, 10.f}}));

    block.scaleRandomValue()->setFocus();
    // With the 0 selected, the first typed character replaces it instead of being added to it.
    block.scaleRandomValue()->selectAll();
    QTest::keyClicks(block.scaleRandomValue(), "2.25");
    t = static_cast<AniActionTransfrom *>(doc->action(t->id()));
    EXPECT_EQ(t->randomValues(), (std::map<int, float>{{3, 10.f}, {4, 2.25f}}));

    // Undo steps back one edit at a time.
    ASSERT_TRUE(doc->undo());
    t = static_cast<AniActionTransfrom *>(doc->action(t->id()));
    // Typing stores a value per character, so one undo takes back the last one: 2.25 becomes 2.2,
    // not the empty range from before the typing.
    EXPECT_EQ(t->randomValues(), (std::map<int, float>{{3, 10.f}, {4, 2.2f}}));
}

// Records whether the transform panel's busy flag was up at each notice.
class BusyWatcher : public AniObserver
{
public:
    void onEvent(AniEvent code, AniAction *) override
    {
        // Other notices are skipped, so seen holds one entry per change to an action.
        if (code == AniActionManager::EventChanged)
            seen.push_back(positionEditBusy);
    }
    std::vector<bool> seen;
};

TEST_F(SequenceTest, TheTransformPanelSleepsThroughAnApply)
{
    auto *t = static_cast<AniActionTransfrom *>(addKind(AniKindMove));
    block.setAniAction(t);
    BusyWatcher watcher;
    // Added after the block is filled, so it records the two edits alone.
    doc->addObserver(&watcher);
    block.orderCombo()->setCurrentIndex(2);
    click(block.moveOrder());
    // The watcher lives on the stack and has to be taken off before it goes out of scope.
    doc->removeObserver(&watcher);
    // One notice for the combo and one for the checkbox, both sent while the flag was up. The flag
    // must be down again afterwards, or the transform panel would go on ignoring changes.
    EXPECT_EQ(watcher.seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(positionEditBusy);
}

TEST_F(SequenceTest, OrderAxisIsStoredWithNoBoxChecked)
{
    AniAction *grow = addKind(AniKindGrow);
    block.setAniAction(grow);
    const int steps = doc->undoStepCount();
    // Index 5 is stored as type 6, and this counts as an edit with its own undo step although the
    // entry list stays empty.
    block.orderCombo()->setCurrentIndex(5);
    EXPECT_EQ(grow->orderType(), 6);
    EXPECT_TRUE(grow->vecOrder().empty());
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
}

TEST_F(SequenceTest, LoopEmptiesTheListAndTheNextRefillShowsIt)
{
    AniAction *jitter = addKind(AniKindJitter, {25});
    block.setAniAction(jitter);
    EXPECT_TRUE(block.otherOrder()->isChecked());
    // Turning the loop on clears the entry list in the action itself. Passing the same action to
    // the block again must still reread it, which unchecks the box.
    jitter->setLoop(true);
    block.setAniAction(jitter);
    EXPECT_FALSE(block.otherOrder()->isChecked());
}

TEST_F(SequenceTest, AnActionRemovedMeanwhileIsLeftAlone)
{
    AniAction *colour = addKind(AniKindColor);
    const uint32_t id = colour->id();
    block.setAniAction(colour);
    // The block still shows the action that is now gone from the document.
    ASSERT_TRUE(doc->removeAction(id));
    // Counted after the removal, which is a change of its own.
    const int steps = doc->undoStepCount();
    block.orderCombo()->setCurrentIndex(3);
    click(block.otherOrder());
    // Neither edit may add an undo step or bring the removed id back.
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(doc->action(id), nullptr);
}

} // namespace
