/*
 * Shows one AniActionTwinkle in a TwinkleEdit panel and checks that values pass between them both
 * ways. The fixture creates the panel before it makes the action current. Results are read from
 * the widgets, the action and the document's undo count, so a change that is shown but not stored,
 * or stored in too many steps, is noticed.
 */
#include "PanelTestSupport.h"

#include "../app/ModalAnswer.h"

#include <AniActionTwinkle.h>
#include <ColorLabel.h>
#include <NumericLineEdits.h>
#include <TwinkleEdit.h>

#include <QToolButton>

namespace {

class TwinklePanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        panel = new TwinkleEdit;
        twinkle = addCurrent(new AniActionTwinkle(AniKindTwinkle, 0, 3000));
    }
    void TearDown() override
    {
        delete panel;
        PanelFixture::TearDown();
    }
    TwinkleEdit *panel = nullptr;
    AniActionTwinkle *twinkle = nullptr;
};

TEST_F(TwinklePanelTest, NewActionShowsYellowAndTwoAndOtherKindsLeaveItAlone)
{
    EXPECT_EQ(panel->colorSwatch()->color(), QColor(255, 255, 0));
    EXPECT_EQ(panel->countEdit()->text(), QStringLiteral("2"));
    AniActionTwinkle other(24, 0, 1000);
    AniAction plain(23);
    twinkle->setTimes(5);
    panel->setAniAction(&plain);
    panel->setAniAction(nullptr);
    EXPECT_EQ(panel->countEdit()->text(), QStringLiteral("5"));
}

TEST_F(TwinklePanelTest, CountFollowsTypingWithinItsRange)
{
    struct Case {
        QString typed;
        int times;
        int steps; // undo steps of the whole typing
    } cases[] = {
        {QString(), 0, 1},
        {QStringLiteral("12"), 12, 3},     // empty, 1, 12
        {QStringLiteral("1001"), 100, 4},  // 1001 passes as unfinished input, not stored
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        // Starting at 7 makes the emptied field a real change to 0 with its own step; 1001 then
        // stores 0, 1, 10 and 100, four steps.
        twinkle->setTimes(7);
        const int steps = doc->undoStepCount();
        typeInto(panel->countEdit(), k.typed);
        EXPECT_EQ(twinkle->times(), k.times);
        EXPECT_EQ(doc->undoStepCount(), steps + k.steps);
    }
}

TEST_F(TwinklePanelTest, CancelledColourDialogChangesNothing)
{
    const int steps = doc->undoStepCount();
    // Set up before the click, because the dialog is modal and the click returns after it has
    // closed.
    auto answer = answerNextModal(QMessageBox::Cancel);
    panel->colorButton()->click();
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(panel->colorSwatch()->color(), QColor(255, 255, 0));
    EXPECT_EQ(twinkle->color(), vgx::CColor(255, 255, 0, 255));
    EXPECT_EQ(doc->undoStepCount(), steps);
}

} // namespace
