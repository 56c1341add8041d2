/*
 * Operates the edit panels of animation actions as a user would and compares what the widgets show
 * with what the action stores. The usual path is to add an action to the document, hand it to the
 * panel, work a widget and then read the action back. The document's undo step count is the common
 * measure: one completed edit adds one step, while showing a value or cancelling adds none.
 */
#include "PanelTestSupport.h"

#include <AniActionCamera.h>
#include <AniActionClip.h>
#include <AniActionColor.h>
#include <AniActionDim.h>
#include <AniActionKinds.h>
#include <AniNameTimeSubWidget.h>
#include <CameraActionEdit.h>
#include <ClipActionEdit.h>
#include <ColorGradationEdit.h>
#include <ColorLabel.h>
#include <DimensionEdit.h>
#include <DistDimensionNode.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <SequenceComplete.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// The constructor of the static object below registers the type before the tests run. The signal
// spy needs the name to record the size_t argument of the camera panel's jump signal.
struct RegisterSizeT {
    RegisterSizeT() { qRegisterMetaType<size_t>("size_t"); }
} registerSizeT;

// Sends the event straight to the field, so it works without the window really holding the focus.
// The fields tidy up their text when they are left, not while it is typed.
void leave(QWidget *edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// Picks the colour in the next colour dialog, or cancels it.
void answerColour(const QColor &colour)
{
    // Has to be set up before the click that opens the dialog: the dialog runs inside that click,
    // and the test goes on only once it is closed. An invalid colour stands for cancelling.
    whenModal([colour](QWidget *w) {
        auto *dialog = qobject_cast<QColorDialog *>(w);
        ASSERT_TRUE(dialog);
        if (colour.isValid()) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

using ActionPanelsTest = PanelFixture;

TEST_F(ActionPanelsTest, CameraPositionsAreListedJumpedToAndDeletedAsOneStep)
{
    CameraActionEdit panel;
    auto *camera = new AniActionCamera();
    for (uint32_t t : {0u, 2000u, 5000u})
        camera->setKeyFrame(KeyFrame(t, Json::Value(Json::objectValue)));
    addCurrent(camera);
    panel.setAniAction(camera);
    QListWidget *list = panel.positionList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("视角0"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("视角2"));
    EXPECT_FALSE(panel.deleteButton()->isEnabled());
    EXPECT_FALSE(panel.nameTime()->isEnabled());

    QSignalSpy jumps(&panel, &CameraActionEdit::sigSetKeyFrameIndicator);
    list->setCurrentRow(1);
    ASSERT_EQ(jumps.count(), 1);
    // The signal carries the time of the key frame, not the row: row 1 gives 2000.
    EXPECT_EQ(jumps[0][0].value<size_t>(), 2000u);
    EXPECT_TRUE(panel.deleteButton()->isEnabled());

    // Adds the third row to the selection while the second stays chosen. The deletion then takes
    // 2000 and 5000 together, leaves 0 and counts as one undo step.
    list->item(2)->setSelected(true);
    const int steps = doc->undoStepCount();
    panel.deleteButton()->click();
    EXPECT_EQ(keyTimes(doc->action(camera->id())), (std::vector<uint32_t>{0}));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // The panel base refilled the list on the document's notice.
    EXPECT_EQ(list->count(), 1);
    EXPECT_FALSE(panel.deleteButton()->isEnabled());
    ASSERT_TRUE(undo(camera));
    EXPECT_EQ(keyTimes(camera), (std::vector<uint32_t>{0, 2000, 5000}));
    EXPECT_EQ(jumps.count(), 1); // rebuilding the list jumps nowhere

    // Hands the restored action to the panel again, so that all three positions are listed before
    // they are selected. An action may lose its last key frame too.
    panel.setAniAction(camera);
    list->selectAll();
    panel.deleteButton()->click();
    EXPECT_TRUE(doc->action(camera->id())->keyFrames().empty());
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ActionPanelsTest, GrowPanelShowsAndStoresItsThreeValues)
{
    ClipActionEdit panel;
    auto *grow = addCurrent(new AniActionClip(AniKindGrow, 0, 2000));
    panel.setAniAction(grow);
    EXPECT_EQ(panel.directionBox()->currentText(), QStringLiteral(" Z轴"));
    EXPECT_TRUE(panel.growButton()->isChecked());
    EXPECT_EQ(panel.rateSlider()->value(), 0);
    EXPECT_EQ(panel.rateEdit()->text(), "0");
    EXPECT_EQ(panel.sequence()->actionId(), grow->id());

    int steps = doc->undoStepCount();
    // Judging by the checks in this test, index 0 is X, 2 is Z, 3 is -X and 4 is -Y.
    panel.directionBox()->setCurrentIndex(4);
    EXPECT_EQ(grow->direction(), vgx::CVec3f(0, -1, 0));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    panel.setAniAction(grow);
    EXPECT_EQ(panel.directionBox()->currentText(), QStringLiteral("-Y轴"));

    // A longer stored vector is normalised; one of none of the six shows X.
    const struct {
        vgx::CVec3f dir;
        int index;
    } shown[] = {{{0, 0, 2}, 2}, {{-3, 0, 0}, 3}, {{1, 1, 0}, 0}};
    // The panel follows setDirection without being given the action again. (0, 0, 2) scaled to
    // length 1 is Z, index 2, and (-3, 0, 0) is -X, index 3; (1, 1, 0) lies on no axis and falls
    // back to 0.
    for (const auto &c : shown) {
        grow->setDirection(c.dir);
        EXPECT_EQ(panel.directionBox()->currentIndex(), c.index);
        EXPECT_EQ(grow->direction(), c.dir); // showing writes nothing back
    }

    steps = doc->undoStepCount();
    panel.disappearButton()->click();
    EXPECT_FALSE(grow->isGrow());
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_TRUE(panel.disappearButton()->isChecked());

    // Dragging previews; the release stores once.
    steps = doc->undoStepCount();
    // Puts the slider in its dragging state without a mouse. Until the release the values reach
    // the number field but not the action, so three moves cost one undo step, not three.
    panel.rateSlider()->setSliderDown(true);
    for (int v : {10, 30, 60}) {
        panel.rateSlider()->setValue(v);
        EXPECT_EQ(panel.rateEdit()->text(), QString::number(v));
        EXPECT_EQ(grow->startPos(), 0);
    }
    panel.rateSlider()->setSliderDown(false);
    EXPECT_EQ(grow->startPos(), 60);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);

    // The field takes 0 to 100 only.
    typeInto(panel.rateEdit(), "150");
    EXPECT_EQ(panel.rateEdit()->text(), "15"); // the 0 is refused
    // The field stores as it is typed, so the last accepted text, 15, is already in the action.
    EXPECT_EQ(grow->startPos(), 15);
    EXPECT_EQ(panel.rateSlider()->value(), 15);
    typeInto(panel.rateEdit(), "100");
    EXPECT_EQ(grow->startPos(), 100);
}

TEST_F(ActionPanelsTest, ColourPanelPicksEachColourAsOneStep)
{
    ColorLabel swatch;
    swatch.setColor(Qt::red);
    // An invalid colour, which is what a cancelled dialog gives, leaves the swatch as it was.
    swatch.setColor(QColor());
    EXPECT_EQ(swatch.color(), QColor(Qt::red));

    ColorGradationEdit panel;
    auto *colour = addCurrent(new AniActionColor(AniKindColor, 0, 2000));
    // The start colour is half transparent on purpose. The swatch shows it opaque, so the checks
    // can tell whether a cancelled dialog or a change of the other colour writes the displayed
    // value back and loses the 128.
    colour->setColors(vgx::CColor(255, 0, 0, 128), vgx::CColor(0, 0, 255, 255));
    panel.setAniAction(colour);
    EXPECT_EQ(panel.startSwatch()->color(), QColor(255, 0, 0));
    EXPECT_EQ(panel.endSwatch()->color(), QColor(0, 0, 255));

    const int steps = doc->undoStepCount();
    answerColour(QColor());
    panel.startButton()->click();
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(colour->colors().first, vgx::CColor(255, 0, 0, 128));
    EXPECT_EQ(panel.startSwatch()->color(), QColor(255, 0, 0));

    answerColour(QColor(0, 255, 0));
    panel.endButton()->click();
    EXPECT_EQ(colour->colors().second, vgx::CColor(0, 255, 0, 255));
    EXPECT_EQ(colour->colors().first, vgx::CColor(255, 0, 0, 128));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);

    answerColour(QColor(0, 255, 0));
    panel.startButton()->click();
    // Picking a colour does replace the alpha: 128 becomes 255, and the undo brings it back.
    EXPECT_EQ(colour->colors().first, vgx::CColor(0, 255, 0, 255));
    ASSERT_TRUE(undo(colour));
    EXPECT_EQ(colour->colors().first, vgx::CColor(255, 0, 0, 128));
    // The end colour was a step of its own, so undoing the start colour leaves it green.
    EXPECT_EQ(colour->colors().second, vgx::CColor(0, 255, 0, 255));
}

class DimensionPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The action must be the current one before the panel is refreshed, as the panel is not
        // handed it directly. Times are stored in milliseconds and shown in seconds: 2000 appears
        // as 2.
        dim = addCurrent(new AniActionDim(2000, 5000, QStringLiteral("label"), {{0, 0, 0}, {1, 0, 0}}));
        dim->setAniType(AniKindTextDim);
        panel = std::make_unique<DimensionEdit>();
        panel->show();
        panel->refreshFromCurrentAction();
    }
    void TearDown() override
    {
        // The panel goes first, so that it does not outlive what the base fixture takes down.
        panel.reset();
        PanelFixture::TearDown();
    }
    AniActionDim *dim = nullptr;
    std::unique_ptr<DimensionEdit> panel;
};

TEST_F(DimensionPanelTest, NameIsCutToFiftyAndNeverLeftEmpty)
{
    EXPECT_EQ(panel->startTimeEdit()->text(), "2");
    EXPECT_EQ(panel->endTimeEdit()->text(), "5");
    EXPECT_EQ(panel->contentEdit()->text(), "label");
    replaceText(panel->nameEdit(), QString(51, QLatin1Char('n')));
    EXPECT_EQ(panel->nameEdit()->text(), QString(50, QLatin1Char('n')));
    EXPECT_EQ(dim->name(), QString(50, QLatin1Char('n')));
    replaceText(panel->nameEdit(), QString());
    // Emptying the field does not empty the stored name. Leaving it brings that name back, here
    // the fifty letters.
    leave(panel->nameEdit());
    EXPECT_EQ(panel->nameEdit()->text(), QString(50, QLatin1Char('n')));
    EXPECT_EQ(dim->name(), QString(50, QLatin1Char('n')));
}

TEST_F(DimensionPanelTest, TimesMoveOnlyWithinTheirNeighbours)
{
    // The cases run on the same action and build on each other. A start of 6 s lies past the end
    // at 5 s and is refused; 1 s is taken, and that makes an end of 1 s equal to the start and
    // refused in turn. No key follows the end, so it can move on to 7.25 s, stored as 7250.
    const struct {
        bool start;
        const char *typed;
        std::vector<uint32_t> keys;
        const char *shownAfterLeaving;
    } cases[] = {
        {true, "6", {2000, 5000}, "2"},
        {true, "1", {1000, 5000}, "1"},
        {false, "1", {1000, 5000}, "5"}, // equal to the start
        {false, "7.25", {1000, 7250}, "7.25"},
    };
    for (const auto &c : cases) {
        QLineEdit *field = c.start ? static_cast<QLineEdit *>(panel->startTimeEdit())
                                   : static_cast<QLineEdit *>(panel->endTimeEdit());
        replaceText(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(keyTimes(doc->action(dim->id())), c.keys) << c.typed;
        // A refused time stays in the field until it is left; then the stored one is shown again.
        leave(field);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shownAfterLeaving)) << c.typed;
    }
    // Typed over the selected field key by key: "1" moves, "1." reads as
    // 1 s and moves nothing, "1.5" moves again.
    replaceText(panel->startTimeEdit(), "3");
    // Counted after the start was set to 3 s, so that the two steps expected below come from the
    // typing alone.
    const int steps = doc->undoStepCount();
    panel->startTimeEdit()->selectAll();
    QTest::keyClicks(panel->startTimeEdit(), "1.5");
    EXPECT_EQ(keyTimes(doc->action(dim->id())), (std::vector<uint32_t>{1500, 7250}));
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
}

TEST_F(DimensionPanelTest, TwinkleFadeSizeAndWidthWriteTheAction)
{
    const int steps = doc->undoStepCount();
    panel->refreshFromCurrentAction();
    EXPECT_EQ(doc->undoStepCount(), steps);

    panel->twinkleBox()->click();
    EXPECT_TRUE(dim->twinkle());
    EXPECT_TRUE(panel->twinkleColorButton()->isEnabled());
    EXPECT_TRUE(panel->twinkleColorButton()->styleSheet().startsWith("background-color: #"));
    panel->twinkleBox()->click();
    EXPECT_FALSE(dim->twinkle());
    EXPECT_FALSE(panel->twinkleColorButton()->isEnabled());
    EXPECT_TRUE(panel->twinkleColorButton()->styleSheet().isEmpty());

    panel->fadeBox()->click();
    EXPECT_TRUE(dim->fadeInOut());
    panel->sizeBox()->setCurrentText("36");
    EXPECT_EQ(dim->fontSize(), 36);
    replaceText(panel->lineWidthEdit(), "7");
    EXPECT_EQ(dim->lineWidth(), 7);

    // Switched on again because the colour button is disabled while the twinkling is off, and a
    // click on it would open no dialog.
    panel->twinkleBox()->click();
    answerColour(QColor(10, 20, 30));
    panel->twinkleColorButton()->click();
    EXPECT_EQ(dim->twinkleColor(), vgx::CColor(10, 20, 30, 255));
    // The colour in hexadecimal: 10 is 0a, 20 is 14 and 30 is 1e.
    EXPECT_EQ(panel->twinkleColorButton()->styleSheet(), "background-color: #0a141e");

    // An emptied label text stores the node's own text; the field shows it
    // once left. Resetting to that text again records nothing.
    ASSERT_TRUE(dim->dimensionNode());
    replaceText(panel->contentEdit(), "other");
    EXPECT_EQ(dim->content(), "other");
    const QString own = dim->dimensionNode()->defaultContent();
    // Two blanks count as empty. The action takes the node's own text at once, while the field
    // keeps the blanks until it is left, so the typing is not disturbed.
    replaceText(panel->contentEdit(), "  ");
    EXPECT_EQ(dim->content(), own);
    EXPECT_EQ(panel->contentEdit()->text(), "  ");
    leave(panel->contentEdit());
    EXPECT_EQ(panel->contentEdit()->text(), own);
    const int before = doc->undoStepCount();
    panel->resetButton()->click();
    EXPECT_EQ(doc->undoStepCount(), before);
}

} // namespace
