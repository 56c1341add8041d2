/*
 * Tests the strip that shows and edits the name and the start and end time of an animation action,
 * and the panels that follow the document. Times are stored as key frames in milliseconds and
 * shown in seconds. Input goes through simulated keys and focus events: a name is written while it
 * is typed, a time only on Enter or on leaving the field. An edit test needs the action both in
 * source.current, which edits go to, and in the strip through setAniAction(), which fills the
 * fields.
 */
#include "ViewTestSupport.h"

#include <AniNameTimeSubWidget.h>
#include <AnimationEditBasic.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <memory>

namespace {

// Sends the event straight to the widget, so the strip need not be shown or hold the focus.
// sendEvent() returns after the event is handled, so the result can be checked at once and the
// event can live on the stack.
void leave(QWidget *edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

// Replaces the whole text the way a user does. setText() would not do, as it bypasses the
// validator and does not emit textEdited().
void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Key by key where the test keys can type it.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(edit, c.toLatin1());
        else
            edit->insert(QString(c));
    }
}

class StripTest : public DocumentFixture
{
protected:
    AniNameTimeSubWidget strip;
};

// A panel that records what it is given to show.
class RecordingPanel : public AnimationEditBasic
{
public:
    explicit RecordingPanel(int kind) : AnimationEditBasic(kind) {}
    void setAniAction(AniAction *action) override
    {
        // The base class runs first, so the panel has its normal behaviour; the action is recorded
        // even when it is null, which is how an emptied panel is seen.
        AnimationEditBasic::setAniAction(action);
        shown.push_back(action);
    }
    std::vector<AniAction *> shown;
};

} // namespace

TEST_F(StripTest, ShowsNameAndTimesInSecondsAndEmptiesWithoutAction)
{
    struct Case
    {
        std::initializer_list<uint32_t> keys;
        // Trailing zeros are dropped: 1230 ms shows as "1.23" and 2500 ms as "2.5". Without key
        // frames both times read "0", and the fields stay enabled.
        const char *start, *end;
    } cases[] = {{{0, 2000}, "0", "2"}, {{1230, 2500}, "1.23", "2.5"}, {{}, "0", "0"}};
    for (const Case &c : cases) {
        AniAction *a = addAction("动作", c.keys);
        strip.setAniAction(a);
        EXPECT_EQ(strip.nameEdit()->text(), QStringLiteral("动作"));
        EXPECT_EQ(strip.startTimeEdit()->text(), QString::fromLatin1(c.start));
        EXPECT_EQ(strip.endTimeEdit()->text(), QString::fromLatin1(c.end));
        EXPECT_TRUE(strip.startTimeEdit()->isEnabled());
    }
    // A group can be renamed, but its times cannot be edited.
    strip.setAniAction(addGroup("组"));
    EXPECT_TRUE(strip.nameEdit()->isEnabled());
    EXPECT_FALSE(strip.startTimeEdit()->isEnabled());
    EXPECT_FALSE(strip.endTimeEdit()->isEnabled());

    strip.setAniAction(nullptr);
    // The casts give the list one element type, which the loop needs because the name and time
    // edits are of different classes.
    for (QLineEdit *e : {static_cast<QLineEdit *>(strip.nameEdit()), static_cast<QLineEdit *>(strip.startTimeEdit()),
                         static_cast<QLineEdit *>(strip.endTimeEdit())}) {
        EXPECT_TRUE(e->text().isEmpty());
        EXPECT_FALSE(e->isEnabled());
    }
}

// Typing "12" used to move the last key frame to 1 s first (replacing the
// key frame there) and then to 12 s: two steps and a lost key frame.
TEST_F(StripTest, TypedEndTimeIsWrittenOnceOnEnterAndKeepsTheOtherKeyFrames)
{
    AniAction *a = addAction("a", {0, 1000, 3000});
    source.current = a;
    strip.setAniAction(a);
    const int steps = doc->undoStepCount();

    type(strip.endTimeEdit(), "12");
    EXPECT_EQ(keyTimes(a), (std::vector<uint32_t>{0, 1000, 3000})) << "typing alone writes nothing";
    QTest::keyClick(strip.endTimeEdit(), Qt::Key_Return);
    EXPECT_EQ(keyTimes(a), (std::vector<uint32_t>{0, 1000, 12000}));
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    leave(strip.endTimeEdit());
    EXPECT_EQ(doc->undoStepCount(), steps + 1) << "leaving after Enter writes nothing more";
    EXPECT_EQ(strip.endTimeEdit()->text(), QStringLiteral("12"));

    ASSERT_TRUE(doc->undo());
    // The action is looked up again by its id, so the check does not depend on undo keeping the
    // same object.
    EXPECT_EQ(keyTimes(doc->action(a->id())), (std::vector<uint32_t>{0, 1000, 3000}));
}

// The first or last key frame may pass an intermediate one but may not land on another key frame
// or reach the opposite end. A refused time puts the stored one back in the field. Moving the end
// from 3000 to 800 gives 500, 800, 1000: the move is accepted, and the field then shows "1",
// because the frame at 1000 is now the last.
TEST_F(StripTest, CommitsOnLeavingTheFieldAndRefusesTimesThatWouldReplaceOrCross)
{
    struct Case
    {
        bool end;
        const char *text;
        std::vector<uint32_t> keys;
        const char *shown;
    } cases[] = {
        {true, "1", {500, 1000, 3000}, "3"},      // another key frame sits at 1 s
        {true, "0.5", {500, 1000, 3000}, "3"},    // equal to the start
        {true, "0.2", {500, 1000, 3000}, "3"},    // before the start
        {true, "0.8", {500, 800, 1000}, "1"},     // before an intermediate one, after the start
        {false, "3", {500, 1000, 3000}, "0.5"},   // equal to the end
        {false, "", {0, 1000, 3000}, "0"},        // an empty field reads as 0
        {false, "0.25", {250, 1000, 3000}, "0.25"},
    };
    for (const Case &c : cases) {
        AniAction *a = addAction("a", {500, 1000, 3000});
        source.current = a;
        strip.setAniAction(a);
        DoubleValidatorLineEdit *edit = c.end ? strip.endTimeEdit() : strip.startTimeEdit();
        type(edit, QString::fromLatin1(c.text));
        leave(edit);
        EXPECT_EQ(keyTimes(a), c.keys) << c.text;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown)) << c.text;
    }
}

// There is no key frame to move, so the typed time has nowhere to go: none is created, and leaving
// the field brings back "0".
TEST_F(StripTest, KeyFramelessActionKeepsTheTypedTextUntilLeft)
{
    AniAction *a = addAction("a", {});
    source.current = a;
    strip.setAniAction(a);
    type(strip.startTimeEdit(), "1.5");
    EXPECT_EQ(strip.startTimeEdit()->text(), QStringLiteral("1.5"));
    EXPECT_EQ(a->keyFrameCount(), 0);
    leave(strip.startTimeEdit());
    EXPECT_EQ(strip.startTimeEdit()->text(), QStringLiteral("0"));
}

TEST_F(StripTest, NameIsRenamedWhileTypingAndABlankNameComesBackOnLeaving)
{
    AniAction *a = addAction("旧名", {0, 2000});
    source.current = a;
    strip.setAniAction(a);
    // The blanks around the name are trimmed before it is stored. type() empties the field first,
    // and that moment must not rename the action to nothing either.
    type(strip.nameEdit(), "  新名 ");
    EXPECT_EQ(a->name(), QStringLiteral("新名"));
    type(strip.nameEdit(), "   ");
    EXPECT_EQ(a->name(), QStringLiteral("新名"));
    leave(strip.nameEdit());
    EXPECT_EQ(strip.nameEdit()->text(), QStringLiteral("新名"));

    // The strip still shows the action, so this proves that a rename goes to the current action of
    // the source and not to the one last shown.
    source.current = nullptr;
    type(strip.nameEdit(), "x");
    EXPECT_EQ(a->name(), QStringLiteral("新名")) << "no current action, nothing renamed";
}

TEST_F(StripTest, PanelFollowsAddedAndChangedActionsOfItsKindOnly)
{
    RecordingPanel panel(21);
    AniNameTimeSubWidget panelStrip;
    panel.setSubWidgets(&panelStrip, nullptr);

    // Nobody hands this action to the panel. It arrives through the document's notification,
    // because its kind 21 is the panel's.
    AniAction *fade = addAction("淡入", {0, 2000}, 0, 21);
    ASSERT_FALSE(panel.shown.empty());
    EXPECT_EQ(panel.shown.back(), fade);
    EXPECT_EQ(panelStrip.nameEdit()->text(), QStringLiteral("淡入"));

    panel.shown.clear();
    AniAction *other = addAction("颜色", {0, 2000}, 0, 23);
    other->setName(QStringLiteral("颜色2"));
    // fade is of the panel's own kind, so it is the event code that makes the panel ignore this
    // call.
    doc->notify(AniActionManager::EventUndoState, fade);
    EXPECT_TRUE(panel.shown.empty()) << "other kinds and code 3 leave the panel alone";

    AniAction *second = addAction("淡入2", {0, 2000}, 0, 21);
    ASSERT_FALSE(panel.shown.empty());
    EXPECT_EQ(panel.shown.back(), second);
    // The panel was showing second, not the removed fade, and is emptied all the same.
    doc->removeAction(fade->id());
    ASSERT_FALSE(panel.shown.empty());
    EXPECT_EQ(panel.shown.back(), nullptr) << "removing any action of the kind empties the panel";
    EXPECT_TRUE(panelStrip.nameEdit()->text().isEmpty());
}

TEST_F(StripTest, DestroyedPanelsAreNoLongerCalled)
{
    auto panel = std::make_unique<RecordingPanel>(23);
    // The panel of kind 23 records this action, which shows that it was registered before it is
    // destroyed.
    addAction("a", {0, 1000});
    EXPECT_FALSE(panel->shown.empty());
    panel.reset();
    // Under the address sanitizer a call into the destroyed panel fails here.
    AniAction *b = addAction("b", {0, 1000});
    // Adding, renaming and removing each notify the document's listeners, so all three are tried
    // after the panel is gone.
    b->setName(QStringLiteral("c"));
    doc->removeAction(b->id());
    SUCCEED();
}
