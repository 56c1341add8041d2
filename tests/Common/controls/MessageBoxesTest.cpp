/*
 * Tests message box helpers that block until the user answers. Since the calling test is stuck
 * inside the box's own event loop, a timer armed beforehand reads the box and presses a button
 * from within that loop. The main window and the unattended mode are settings shared by all calls,
 * so a test that changes one restores it at its end.
 */
#include <MessageBoxes.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Without a session bus, showing a window makes libdbus try to launch one
// (and leak its error text); set before the application exists.
const bool kNoSessionBus = [] {
    // A bus address that is already set is kept; only an empty or unset one is replaced.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // The value itself is of no interest. It lets the code run as the initializer of a global,
    // before main() starts.
    return true;
}();

// What was read from a box before it closed. hasDefault starts as true, so a test expecting false
// passes only if a box was really read.
struct Seen
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget *parent = nullptr;
    bool hasDefault = true;
};

// Reads the modal box once it is shown and presses the button.
void answerNextBox(Seen &seen, QMessageBox::StandardButton press)
{
    // The timer lives on the heap because it has to outlast this function, and it deletes itself
    // after the answer. The Seen object is held by reference and must live until then.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &seen, press] {
        // The cast gives null both when no modal window is open yet and when it is not a message
        // box. The timer then simply tries again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.parent = box->parentWidget();
        seen.hasDefault = box->defaultButton() != nullptr;
        // The click comes last because it ends the box, so everything has to be copied out before
        // it.
        box->button(press)->click();
    });
    timer->start();
}

} // namespace

TEST(MessageBoxes, CaptionsIconsAndButtons)
{
    struct Case
    {
        // Stored as a function so that the box opens inside the loop, after the timer has been
        // armed.
        std::function<void()> show;
        const char *title;
        QMessageBox::Icon icon;
    };
    const QList<Case> cases{
        {[] { showInformation(QStringLiteral("文本")); }, "提示", QMessageBox::Information},
        {[] { showWarning(QStringLiteral("文本")); }, "警告", QMessageBox::Warning},
        {[] { showCritical(QStringLiteral("文本")); }, "错误", QMessageBox::Critical},
    };
    for (const Case &c : cases) {
        Seen seen;
        // This must come before show(), which does not return until a button is pressed.
        answerNextBox(seen, QMessageBox::Ok);
        c.show();
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title));
        EXPECT_EQ(seen.text, QStringLiteral("文本"));
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(seen.parent, nullptr); // no main window yet
    }
}

TEST(MessageBoxes, QuestionReturnsThePressedButtonWithoutDefault)
{
    // Each button is pressed once, so a fixed return value could not pass.
    for (QMessageBox::StandardButton press : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
        Seen seen;
        answerNextBox(seen, press);
        const auto answer = askQuestion(QStringLiteral("继续?"), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(answer, press);
        EXPECT_EQ(seen.title, QStringLiteral("确认"));
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_FALSE(seen.hasDefault);
    }
}

TEST(MessageBoxes, ParentIsTheGivenWidgetElseTheMainWindow)
{
    QWidget main;
    QWidget other;
    main.show();
    setMessageBoxMainWindow(&main);
    Seen seen;
    answerNextBox(seen, QMessageBox::Ok);
    showInformation(QStringLiteral("a"));
    EXPECT_EQ(seen.parent, &main);
    answerNextBox(seen, QMessageBox::Ok);
    // An explicit parent wins over the main window, which is still set here.
    showWarning(QStringLiteral("b"), &other);
    EXPECT_EQ(seen.parent, &other);
    // Both widgets are local to this test. Resetting the pointer keeps later boxes from getting a
    // destroyed parent.
    setMessageBoxMainWindow(nullptr);
    EXPECT_EQ(messageBoxMainWindow(), nullptr);
}

TEST(MessageBoxes, CompareWithTolerance)
{
    struct Case
    {
        float a, b, tolerance;
        int expected;
    };
    // In the first case the difference equals the tolerance exactly and still counts as equal.
    // These halves are exact in binary, so rounding plays no part. The sign follows the first
    // value: 2 against 1 gives 1.
    for (const Case &c : {Case{1.0f, 1.5f, 0.5f, 0}, Case{2.0f, 1.0f, 0.5f, 1}, Case{1.0f, 2.0f, 0.5f, -1},
                          Case{-1.0f, -1.0f, 0.0f, 0}, Case{0.1f, 0.2f, 0.01f, -1}})
        EXPECT_EQ(compareWithTolerance(c.a, c.b, c.tolerance), c.expected) << c.a << " " << c.b;
}

TEST(MessageBoxes, UnattendedBoxesShowNothingAndQuestionsGetTheCautiousAnswer)
{
    setMessageBoxesUnattended(true);
    int shown = 0;
    QTimer watch;
    watch.setInterval(5);
    // If a box does open, this closes it and counts it, so the test fails instead of hanging in
    // the modal loop.
    QObject::connect(&watch, &QTimer::timeout, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ++shown;
            modal->close();
        }
    });
    watch.start();
    showInformation(QStringLiteral("i"));
    showWarning(QStringLiteral("w"));
    showCritical(QStringLiteral("c"));
    using B = QMessageBox;
    // Cancel is chosen before No, and No before Yes. Abort is preferred to Ok, and Save to
    // Discard. With a single button or none, that value comes back as it is.
    const struct {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {B::Yes | B::No | B::Cancel, B::Cancel},
        {B::Yes | B::No, B::No},
        {B::Ok | B::Abort, B::Abort},
        {B::Save | B::Discard, B::Save},
        {B::Ok, B::Ok},
        {B::NoButton, B::NoButton},
    };
    for (const auto &c : cases) {
        // Adds the button mask to failure messages, since the cases have no names.
        SCOPED_TRACE(int(c.buttons));
        EXPECT_EQ(askQuestion(QStringLiteral("q"), c.buttons), c.expected);
        EXPECT_EQ(askCaptionedWarning(QStringLiteral("c"), QStringLiteral("q"), c.buttons), c.expected);
    }
    setMessageBoxesUnattended(false);
    EXPECT_EQ(shown, 0);
}
