/*
 * Drives the panel of a follow action through its own buttons and fields and checks what reaches
 * the action: its target, its outer key frame times and its name. Each test starts from one action
 * on element 1 that runs from 1000 to 4000 ms. The panel shares the fixture's selection and
 * reports zooms through a callback. Key frames set directly on the action show in the fields after
 * refresh(), so the tests call it before they type or read.
 */
#include "PanelTestSupport.h"

#include "../app/ModalAnswer.h"

#include <AniActionFollow.h>
#include <AniSelectionSet.h>
#include <FollowAni.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>

#include <QToolButton>

namespace {

class FollowPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        a = addElement(1);
        b = addElement(2);
        c = addElement(3);
        follow = addCurrent(new AniActionFollow(AniKindFollow, 1000, 4000), {a});
        panel = new FollowAni;
        panel->setSelection(&selection, [this](AniNodePtr node) { zoomed.push_back(node.get()); });
        panel->refresh();
    }
    // The panel was given the address of selection, so it is deleted here, while that member still
    // exists, and before the base fixture takes the document down.
    void TearDown() override
    {
        selection.clear();
        delete panel;
        PanelFixture::TearDown();
    }

    AniNodePtr a, b, c;
    AniActionFollow *follow = nullptr;
    FollowAni *panel = nullptr;
    AniSelectionSet selection;
    std::vector<vgx::CSceneNode *> zoomed;
};

TEST_F(FollowPanelTest, TargetComesFromASingleSelectedElementNotFollowingItself)
{
    struct Case {
        const char *what;
        std::vector<int> selected; // indices into a, b, c
        QString message;
        int target;
    } cases[] = {
        {"nothing selected", {}, QStringLiteral("请先选择构件!"), -1},
        {"two selected", {1, 2}, QStringLiteral("只能选择一个构件!"), -1},
        {"its own element", {0}, QStringLiteral("所选构件不能在此动作中!"), -1},
        {"another element", {2}, QString(), 3},
    };
    // The accepted case must stay last: the target is never reset between cases, so the refusals
    // before it can expect -1, and the undo after the loop takes back exactly this one step.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        selection.clear();
        const AniNodePtr nodes[] = {a, b, c};
        for (int i : k.selected)
            selection.addNode(nodes[i]);
        const int steps = doc->undoStepCount();
        // Armed before the click, because a message box blocks inside click() until it is
        // answered.
        auto answer = answerNextModal(QMessageBox::Ok);
        panel->setTargetButton()->click();
        EXPECT_EQ(answer->seen, !k.message.isEmpty());
        EXPECT_EQ(answer->text, k.message);
        EXPECT_EQ(follow->targetNodeId(), k.target);
        EXPECT_EQ(panel->showTargetButton()->isEnabled(), k.target >= 0);
        EXPECT_EQ(doc->undoStepCount(), steps + (k.target >= 0 ? 1 : 0));
    }
    // An undo takes the target back; the refill after it disables the button.
    ASSERT_TRUE(undo(follow));
    panel->refresh();
    EXPECT_EQ(follow->targetNodeId(), -1);
    EXPECT_FALSE(panel->showTargetButton()->isEnabled());
    EXPECT_TRUE(panel->targetNameEdit()->text().isEmpty());
}

TEST_F(FollowPanelTest, HighlightSelectsOnlyAVisibleTargetAndAlwaysZooms)
{
    follow->setTargetNodeId(3);
    // b is selected beforehand to show that the old selection goes in both rounds: a visible
    // target replaces it (count 1), a hidden one leaves nothing selected (count 0).
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        c->SetVisible(visible);
        selection.clear();
        selection.addNode(b);
        zoomed.clear();
        // The target was set on the action without a refill, so the button is enabled by hand;
        // click() does nothing on a disabled button.
        panel->showTargetButton()->setEnabled(true);
        panel->showTargetButton()->click();
        EXPECT_FALSE(selection.contains(2));
        EXPECT_EQ(selection.contains(3), visible);
        EXPECT_EQ(selection.count(), visible ? 1 : 0);
        ASSERT_EQ(zoomed.size(), 1u);
        EXPECT_EQ(zoomed[0], c.get());
    }
}

// Start before the second key frame, end after the next-to-last; a typed
// value is rounded to the millisecond, one undo step per accepted change.
TEST_F(FollowPanelTest, TimeFieldsMoveTheOuterKeyFramesWithinTheirNeighbours)
{
    struct Case {
        const char *field;
        QString text;
        std::vector<uint32_t> keys;
    } cases[] = {
        {"start", QStringLiteral("2.3"), {2300, 4000}},
        {"start", QStringLiteral("4"), {1000, 4000}},
        {"start", QStringLiteral("0.29"), {290, 4000}},
        {"end", QStringLiteral("1"), {1000, 4000}},
        {"end", QStringLiteral("4.01"), {1000, 4010}},
        {"end", QStringLiteral("5.005"), {1000, 4000}}, // three decimals: refused by the field
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.field) + " " + k.text.toStdString());
        // Puts both key frames back, so that a change accepted in one case does not move the
        // limits of the next. With only two, each is the other's neighbour: start 4 and end 1
        // would make them coincide and are refused.
        follow->setKeyFrames({{1000, KeyFrame(1000, Json::Value(Json::objectValue))},
                              {4000, KeyFrame(4000, Json::Value(Json::objectValue))}});
        panel->refresh();
        QLineEdit *field = std::string(k.field) == "start" ? static_cast<QLineEdit *>(panel->startTimeEdit())
                                                           : panel->endTimeEdit();
        replaceText(field, k.text);
        std::vector<uint32_t> keys;
        follow->keyFrameTimes(keys, false);
        EXPECT_EQ(keys, k.keys);
    }
}

TEST_F(FollowPanelTest, RefillWritesNothingAndShowsShortSeconds)
{
    follow->setKeyFrames({{1500, KeyFrame(1500, Json::Value(Json::objectValue))},
                          {4000, KeyFrame(4000, Json::Value(Json::objectValue))}});
    // Counted after the key frames are set, so only the refill and the event could add a step.
    const int steps = doc->undoStepCount();
    panel->refresh();
    panel->onEvent(AniActionManager::EventChanged, follow);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(panel->startTimeEdit()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(panel->endTimeEdit()->text(), QStringLiteral("4"));

    // One key frame: both fields empty.
    follow->setKeyFrames({{1500, KeyFrame(1500, Json::Value(Json::objectValue))}});
    panel->refresh();
    EXPECT_TRUE(panel->startTimeEdit()->text().isEmpty());
    EXPECT_TRUE(panel->endTimeEdit()->text().isEmpty());
}

TEST_F(FollowPanelTest, NameIsCutAndNeverEmptied)
{
    const QString sixty(60, QChar('n'));
    replaceText(panel->nameEdit(), sixty);
    EXPECT_EQ(follow->name(), sixty.left(50));
    EXPECT_EQ(panel->nameEdit()->text(), sixty.left(50));
    replaceText(panel->nameEdit(), QStringLiteral("   "));
    EXPECT_EQ(follow->name(), sixty.left(50));
    // Blank text leaves the name alone but stays in the field; leaving the field is what puts the
    // kept name back.
    panel->slotNameFocusOut();
    EXPECT_EQ(panel->nameEdit()->text(), sixty.left(50));
}

} // namespace
