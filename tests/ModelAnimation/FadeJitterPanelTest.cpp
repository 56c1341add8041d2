/*
 * Drives the fade and jitter panels through their fields, sliders and combo box and checks what
 * reaches the action and how many undo steps it took. Most edits are bracketed by undoStepCount(),
 * so a refill that writes, or a drag that stores on every move, shows up as extra steps. The
 * fixtures run PanelFixture's SetUp before making widgets and delete the widgets before its
 * TearDown. Fade percentages run against the stored values: 100 percent is stored as 0 and 0
 * percent as 255.
 */
#include "PanelTestSupport.h"

#include <AniActionFadeInOut.h>
#include <AniActionJitter.h>
#include <AniNameTimeSubWidget.h>
#include <FadeInFadeOutEdit.h>
#include <JitterEdit.h>
#include <NumericLineEdits.h>

#include <QComboBox>
#include <QSlider>
#include <QTest>

namespace {

class FadePanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Both panels exist before a test adds its actions; JitterPanelTest does it the other way
        // round and has to fill its panel by hand.
        fadeIn = new FadeInEdit;
        fadeOut = new FadeOutEdit;
    }
    void TearDown() override
    {
        delete fadeIn;
        delete fadeOut;
        PanelFixture::TearDown();
    }
    FadeInFadeOutEdit *fadeIn = nullptr;
    FadeInFadeOutEdit *fadeOut = nullptr;
};

// The fade-out is added last, yet the fade-in panel must still show the fade-in's 100 and 0.
TEST_F(FadePanelTest, NewFadesShowTheirDefaultsAndOnlyTheirOwnKind)
{
    auto *in = addCurrent(new AniActionFadeIn(AniKindFadeIn, 0, 2000));
    auto *out = addCurrent(new AniActionFadeOut(AniKindFadeOut, 0, 2000));
    struct Case {
        FadeInFadeOutEdit *panel;
        int start, end;
    } cases[] = {{fadeIn, 100, 0}, {fadeOut, 0, 100}};
    for (const Case &k : cases) {
        EXPECT_EQ(k.panel->startSlider()->value(), k.start);
        EXPECT_EQ(k.panel->startEdit()->text(), QString::number(k.start));
        EXPECT_EQ(k.panel->endSlider()->value(), k.end);
    }
    // A refill with another kind, or none, leaves the rows alone.
    fadeIn->setAniAction(out);
    fadeIn->setAniAction(nullptr);
    EXPECT_EQ(fadeIn->startSlider()->value(), 100);
    EXPECT_EQ(in->transparencies(), std::make_pair(0, 255));
}

// The cases share one action, so their order matters. 50 percent is stored as 50 * 255 / 100 = 127
// with the fraction cut, the next three texts must leave that 127 in place, and 0 then stores 255.
TEST_F(FadePanelTest, TypedPercentsAreStoredOnceAndBadTextIsIgnored)
{
    AniActionFadeInOut *fade = addCurrent(new AniActionFadeIn(AniKindFadeIn, 0, 2000));
    struct Case {
        QString text;
        std::pair<int, int> stored;
        int slider;
    } cases[] = {
        {QStringLiteral("50"), {127, 255}, 50},
        {QStringLiteral("150"), {127, 255}, 50},
        {QStringLiteral("-5"), {127, 255}, 50},
        {QStringLiteral("abc"), {127, 255}, 50},
        {QStringLiteral("0"), {255, 255}, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        const int steps = doc->undoStepCount();
        const std::pair<int, int> before = fade->transparencies();
        fadeIn->startEdit()->setText(k.text); // past the validator, as pasted text would be
        fadeIn->SlotStartTextEdited();
        EXPECT_EQ(fade->transparencies(), k.stored);
        EXPECT_EQ(fadeIn->startSlider()->value(), k.slider);
        // A step is due only when the stored pair changes: one for 50, one for 0, none for the
        // texts between them.
        EXPECT_EQ(doc->undoStepCount(), steps + (before == k.stored ? 0 : 1));
    }
    // Undo takes back just the last case, from 255 to 127.
    ASSERT_TRUE(undo(fade));
    EXPECT_EQ(fade->transparencies(), std::make_pair(127, 255));
    // The fraction cut in storing must not shift the percentage: 127 still reads back as 50.
    EXPECT_EQ(FadeInFadeOutEdit::percentOf(127), 50);
}

// While the handle is held, new values reach only the text field. The release stores the last one
// as a single step, here 40 percent as 60 * 255 / 100 = 153.
TEST_F(FadePanelTest, DragPreviewsKeysAndGrooveStoreAtOnce)
{
    auto *fade = addCurrent(new AniActionFadeOut(AniKindFadeOut, 0, 2000));
    QSlider *end = fadeOut->endSlider();
    const int steps = doc->undoStepCount();
    end->setSliderDown(true);
    end->setValue(60);
    end->setValue(40);
    EXPECT_EQ(fade->transparencies(), std::make_pair(255, 0));
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(fadeOut->endEdit()->text(), QStringLiteral("40"));
    end->setSliderDown(false);
    EXPECT_EQ(fade->transparencies(), std::make_pair(255, 153));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // Keyboard and groove clicks have no release: stored at once.
    QTest::keyClick(end, Qt::Key_Left);
    EXPECT_EQ(fade->transparencies().second, FadeInFadeOutEdit::valueOf(39));
    end->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(fade->transparencies().second, FadeInFadeOutEdit::valueOf(39 + end->pageStep()));
    // One step each for the release, the arrow key and the page step.
    EXPECT_EQ(doc->undoStepCount(), steps + 3);
}

// The shared strip rounds typed seconds (2.3 s was stored as 2299 ms).
TEST_F(FadePanelTest, StripTimesAreRoundedToTheMillisecond)
{
    // All cases edit this one fade, so their order keeps the start before the end: 1.15 s is typed
    // as the end only after the start has dropped from 2.3 s to 0.29 s.
    auto *fade = addCurrent(new AniActionFadeIn(AniKindFadeIn, 0, 5000));
    struct Case {
        bool start;
        QString text;
        uint32_t ms;
    } cases[] = {{true, QStringLiteral("2.3"), 2300}, {true, QStringLiteral("0.29"), 290},
                 {false, QStringLiteral("4.1"), 4100}, {false, QStringLiteral("1.15"), 1150}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        QLineEdit *field = k.start ? static_cast<QLineEdit *>(fadeIn->nameTimeWidget()->startTimeEdit())
                                   : fadeIn->nameTimeWidget()->endTimeEdit();
        replaceText(field, k.text);
        emit field->returnPressed();
        EXPECT_EQ(k.start ? fade->startTime() : fade->endTime(), k.ms);
    }
}

// Here the panel shows one action while the one added last is current. Filling the panel and
// passing it a change event must add no undo step, and a typed value must land in the current
// action, not in the shown one.
TEST_F(FadePanelTest, EditsGoToTheCurrentActionAndRefillsWriteNothing)
{
    auto *shown = addCurrent(new AniActionFadeIn(AniKindFadeIn, 0, 2000));
    auto *other = addCurrent(new AniActionFadeIn(AniKindFadeIn, 3000, 5000));
    const int steps = doc->undoStepCount();
    fadeIn->setAniAction(shown);
    fadeIn->onEvent(AniActionManager::EventChanged, shown);
    EXPECT_EQ(doc->undoStepCount(), steps);
    // The shown fade ends at 2 s and the other at 5 s, so this text proves which one the panel
    // displays before the edit.
    EXPECT_EQ(fadeIn->nameTimeWidget()->endTimeEdit()->text(), QStringLiteral("2"));
    fadeIn->endEdit()->setText(QStringLiteral("20"));
    fadeIn->SlotEndTextEdited();
    // 20 percent is stored as 80 * 255 / 100 = 204.
    EXPECT_EQ(other->transparencies(), std::make_pair(0, 204));
    EXPECT_EQ(shown->transparencies(), std::make_pair(0, 255));
}

class JitterPanelTest : public PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        jitter = addCurrent(new AniActionJitter(AniKindJitter, 0, 2000));
        panel = new JitterEdit;
        // The action was added before the panel was made, so the panel is filled explicitly.
        panel->setAniAction(jitter);
    }
    void TearDown() override
    {
        delete panel;
        PanelFixture::TearDown();
    }
    AniActionJitter *jitter = nullptr;
    JitterEdit *panel = nullptr;
};

// Index 0 stands for the X axis and also for a direction that matches no axis. Length does not
// matter, so (0, 2, 0) shows as index 1, but a diagonal, a negative axis, a zero vector and a
// nearly zero one all show as 0. A refill that wrote the combo's value back would therefore turn a
// diagonal into X.
TEST_F(JitterPanelTest, DirectionsShowAsAnAxisOnlyWhenExact)
{
    struct Case {
        vgx::CVec3f dir;
        int index;
    } cases[] = {{{0, 2, 0}, 1}, {{1, 1, 0}, 0}, {{0, 0, 3}, 2}, {{0, 0, -1}, 0}, {{0, 0, 0}, 0}, {{0, 1e-9f, 0}, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.index);
        const int steps = doc->undoStepCount();
        jitter->setDir(k.dir);
        panel->setAniAction(jitter);
        EXPECT_EQ(panel->directionCombo()->currentIndex(), k.index);
        EXPECT_EQ(doc->undoStepCount(), steps + 1); // the setDir only: the refill writes nothing
    }
    // The last case left the combo at 0, and selecting the index it already has emits no change
    // signal. Showing Y first moves it to 1, so that choosing 0 is a real change and gets stored.
    jitter->setDir({0, 1, 0});
    panel->setAniAction(jitter);
    panel->directionCombo()->setCurrentIndex(0);
    EXPECT_EQ(jitter->dir(), vgx::CVec3f(1, 0, 0));
}

TEST_F(JitterPanelTest, AmplitudeAndFrequencyFollowEveryKeystroke)
{
    const int steps = doc->undoStepCount();
    typeInto(panel->amplitudeEdit(), QStringLiteral("35"));
    EXPECT_EQ(jitter->amplitude(), 35);
    EXPECT_EQ(doc->undoStepCount(), steps + 3); // empty (0), 3, 35
    // Each keystroke is its own step, so one undo goes back to the 3 typed before the 5.
    ASSERT_TRUE(undo(jitter));
    EXPECT_EQ(jitter->amplitude(), 3);

    panel->setAniAction(jitter);
    // "25" passes the validator as unfinished input; above 20 it is not stored.
    typeInto(panel->frequencyEdit(), QStringLiteral("25"));
    // The first key stores 2; the second makes 25, which is refused, so action and slider stay at
    // 2.
    EXPECT_EQ(jitter->rate(), 2u);
    EXPECT_EQ(panel->frequencySlider()->value(), 2);
    typeInto(panel->amplitudeEdit(), QStringLiteral("9999999"));
    // Seven nines are typed but only six count.
    EXPECT_EQ(jitter->amplitude(), 999999);
    typeInto(panel->frequencyEdit(), QStringLiteral("12"));
    EXPECT_EQ(jitter->rate(), 12u);
    EXPECT_EQ(panel->frequencySlider()->value(), 12);
}

TEST_F(JitterPanelTest, FrequencySliderPreviewsWhileHeld)
{
    QSlider *slider = panel->frequencySlider();
    const unsigned before = jitter->rate();
    const int steps = doc->undoStepCount();
    slider->setSliderDown(true);
    slider->setValue(7);
    slider->setValue(9);
    // The held slider changes the text alone; the rate moves once, on release, straight to 9
    // without storing the 7.
    EXPECT_EQ(jitter->rate(), before);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(panel->frequencyEdit()->text(), QStringLiteral("9"));
    slider->setSliderDown(false);
    EXPECT_EQ(jitter->rate(), 9u);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step has no release to wait for, so it is stored at once, taking the rate from 9 to
    // 12.
    EXPECT_EQ(jitter->rate(), 12u);
    EXPECT_EQ(doc->undoStepCount(), steps + 2);
}

} // namespace
