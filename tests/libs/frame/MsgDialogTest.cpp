// The message dialog: each kind returns the right answer for every way it
// can end, and no dimming overlay is left behind.
#include "DialogAnswerer.h"
#include "ModalWidget.h"
#include "MsgDialog.h"
#include "PictureMatch.h"
#include "TestPaths.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gmock/gmock.h>

#include <functional>

namespace {

using frametest::Answer;
using frametest::DialogAnswerer;
using frametest::visibleOverlays;

// The dialog tests open a message dialog through a call that blocks in its own event loop, and
// answer it from within that loop. The DialogAnswerer or single-shot timer must therefore be set
// up before the call, or the test would hang. Afterwards the tests compare the returned number, 1
// for OK and 0 for the other ways out, and look for overlays. The count made here includes hidden
// ModalWidgets, so comparing it before and after finds an overlay that was hidden but not
// released.
int overlayCount()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<ModalWidget *>(widget) != nullptr;
    return count;
}

// One dialog kind. The name becomes part of the generated test's name, so it may hold only
// letters, digits and underscores.
struct KindCase
{
    const char *name;
    std::function<int(const QString &, const QString &)> show;
    const char *icon;
};

// One way to end the dialog and the number the blocking call must then return.
struct AnswerCase
{
    Answer answer;
    int expected;
};

// GoogleTest finds these printers by argument-dependent lookup, so they have to stay in the
// namespace of the types they print.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(const AnswerCase &c, std::ostream *os) { *os << "answer " << static_cast<int>(c.answer); }

// Combining 4 kinds with 5 answers gives 20 tests.
class DialogKinds : public ::testing::TestWithParam<std::tuple<KindCase, AnswerCase>>
{
};

TEST_P(DialogKinds, ReturnTheAnswerAndLeaveNoOverlay)
{
    const KindCase &kind = std::get<0>(GetParam());
    const AnswerCase &answer = std::get<1>(GetParam());
    const int overlaysBefore = overlayCount();

    // Must be alive before show() is called, because that call returns only once the dialog has
    // been answered.
    DialogAnswerer answerer({answer.answer});
    const int result = kind.show(QStringLiteral("标题"), QStringLiteral("消息内容"));
    EXPECT_EQ(result, answer.expected);
    // An assertion, since first() on an empty list is not allowed; no recorded title ends the test
    // here.
    ASSERT_EQ(answerer.titles.size(), 1);
    EXPECT_EQ(answerer.titles.first(), QStringLiteral("标题"));
    EXPECT_EQ(answerer.messages.first(), QStringLiteral("消息内容"));
    EXPECT_EQ(answerer.overlaysWhileShown.first(), 1);
    // Read by the answerer while the dialog was up: a probe timer of its own
    // could miss a dialog that was answered before it fired.
    ASSERT_EQ(answerer.icons.size(), 1);
    // The kind's own picture. The label's pixmap comes back from Qt's
    // premultiplied form a unit or two off in semi-transparent pixels, by a
    // rounding that follows the processor's instruction set: each channel
    // may move 3 units, no pixel further.
    EXPECT_TRUE(testsupport::picturesMatch(answerer.icons.first(), QImage(QString::fromLatin1(kind.icon)), 3, 0));
    EXPECT_EQ(visibleOverlays(), 0);
    EXPECT_EQ(overlayCount(), overlaysBefore); // released with its dialog
}

std::string dialogCaseName(const ::testing::TestParamInfo<DialogKinds::ParamType> &info)
{
    // Indexed by the numeric value of Answer, so the order must follow its enumerators. A new
    // answer used in the suite needs an entry here, or the index runs past the end.
    static const char *const answers[] = {"Ok", "Cancel", "CloseButton", "Escape", "WindowClose"};
    // Gives names such as Error_Ok and Warning_WindowClose.
    return std::string(std::get<0>(info.param).name) + "_" + answers[static_cast<int>(std::get<1>(info.param).answer)];
}

INSTANTIATE_TEST_SUITE_P(
    AllWays, DialogKinds,
    ::testing::Combine(::testing::Values(KindCase{"Error", &MsgDialog::showError, ":/Dialog/Resources/Dialog/Error_Icon.png"},
                                         KindCase{"Prompt", &MsgDialog::showPrompt, ":/Dialog/Resources/Dialog/Prompt_Icon.png"},
                                         KindCase{"Success", &MsgDialog::showSuccess, ":/Dialog/Resources/Dialog/Success_Icon.png"},
                                         KindCase{"Warning", &MsgDialog::showWarning, ":/Dialog/Resources/Dialog/Warning_Icon.png"}),
                       ::testing::Values(AnswerCase{Answer::Ok, 1}, AnswerCase{Answer::Cancel, 0},
                                         AnswerCase{Answer::CloseButton, 0}, AnswerCase{Answer::Escape, 0},
                                         AnswerCase{Answer::WindowClose, 0})),
    dialogCaseName);

TEST(MsgDialog, OverlayCoversTheDesktopTranslucentAndFixed)
{
    MsgDialog dialog;
    QWidget *overlay = nullptr;
    // The timer fires inside exec(), 20 ms after the loop can first run it. Capturing by reference
    // works because the locals outlive exec().
    QTimer::singleShot(20, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<ModalWidget *>(widget) && widget->isVisible())
                overlay = widget;
        }
        if (overlay) {
            // The virtual geometry spans all screens of the desktop, not just the primary one.
            EXPECT_EQ(overlay->size(), QGuiApplication::primaryScreen()->virtualGeometry().size());
            EXPECT_DOUBLE_EQ(overlay->windowOpacity(), 0.8);
            EXPECT_FALSE(static_cast<ModalWidget *>(overlay)->moveEnabled());
            // Equal minimum and maximum sizes are what makes the overlay's size fixed.
            EXPECT_EQ(overlay->minimumSize(), overlay->maximumSize());
            // A drag on the overlay does not move it.
            const QPoint before = overlay->pos();
            QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
            QTest::mouseMove(overlay, QPoint(200, 200));
            QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
            EXPECT_EQ(overlay->pos(), before);
        }
        // Outside the if on purpose: exec() has to end even when no overlay was found.
        dialog.slotOK();
    });
    EXPECT_EQ(dialog.exec(), 1);
    // Without this, a missing overlay would pass, because the checks in the timer would be
    // skipped. Only the pointer's value is compared; the widget may be gone by now.
    EXPECT_NE(overlay, nullptr);
    EXPECT_EQ(visibleOverlays(), 0);
}

TEST(MsgDialog, FormTextsAndSetters)
{
    MsgDialog dialog;
    // Children are looked up by object name, so renaming one in the form breaks these tests.
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("label_title"));
    auto *info = dialog.findChild<QLabel *>(QStringLiteral("label_info"));
    EXPECT_EQ(title->text(), QStringLiteral("警告"));
    EXPECT_EQ(info->text(), QStringLiteral("请先下载项目"));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->text(), QStringLiteral("确定"));
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->text(), QStringLiteral("取消"));
    EXPECT_TRUE(info->wordWrap());
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 200));

    dialog.setMsgInfo(QStringLiteral("T1"), QStringLiteral("M1"));
    EXPECT_EQ(title->text(), QStringLiteral("T1"));
    EXPECT_EQ(info->text(), QStringLiteral("M1"));
    // With one argument only the message changes; the title stays T1.
    dialog.setMsgInfo(QStringLiteral("M2"));
    EXPECT_EQ(title->text(), QStringLiteral("T1"));
    EXPECT_EQ(info->text(), QStringLiteral("M2"));
    dialog.setTitle(QStringLiteral("T3"));
    EXPECT_EQ(title->text(), QStringLiteral("T3"));
    dialog.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(info->alignment(), Qt::AlignLeft | Qt::AlignTop);

    auto *icon = dialog.findChild<QLabel *>(QStringLiteral("label_Icon"));
    dialog.setMsgIcon(QStringLiteral(":/Dialog/Resources/Dialog/Success_Icon.png"));
    // The pointer is dereferenced next, so a missing pixmap must stop the test.
    ASSERT_NE(icon->pixmap(), nullptr);
    EXPECT_FALSE(icon->pixmap()->isNull());
    // An unknown picture has to clear the Success icon set before, not leave it standing.
    dialog.setMsgIcon(QStringLiteral(":/no/such/picture.png"));
    EXPECT_TRUE(!icon->pixmap() || icon->pixmap()->isNull());
}

TEST(MsgDialog, LongMessageWrapsInsideTheMessageArea)
{
    MsgDialog dialog;
    // Forty ideographs without a space, so the line can't rely on blanks to break.
    dialog.setMsgInfo(QString(40, QChar(0x9879)));
    dialog.show();
    auto *info = dialog.findChild<QLabel *>(QStringLiteral("label_info"));
    EXPECT_EQ(info->height(), 85);
    EXPECT_LE(info->width(), dialog.width());
    // Tested as a bit, because the alignment may carry a vertical flag as well.
    EXPECT_TRUE(info->alignment() & Qt::AlignHCenter);
    dialog.reject();
}

TEST(MsgDialog, SeveralDialogsRunOneAfterAnotherEachWithOneOverlay)
{
    MsgDialog first;
    MsgDialog second;
    // Answers are used in order: Ok ends the first dialog with 1, Escape the second with 0. An
    // overlay left by the first would make the second count 2.
    DialogAnswerer answerer({Answer::Ok, Answer::Escape});
    EXPECT_EQ(first.exec(), 1);
    EXPECT_EQ(second.exec(), 0);
    EXPECT_EQ(answerer.overlaysWhileShown, (QList<int>{1, 1}));
    EXPECT_EQ(visibleOverlays(), 0);
}

TEST(MsgDialog, ParentedDialogKeepsItsOverlayWithTheParent)
{
    QWidget parent;
    parent.show();
    const int before = overlayCount();
    {
        MsgDialog dialog(&parent);
        DialogAnswerer answerer({Answer::Cancel});
        EXPECT_EQ(dialog.exec(), 0);
        EXPECT_EQ(answerer.overlaysWhileShown.value(0), 1);
    }
    EXPECT_EQ(visibleOverlays(), 0);
    EXPECT_EQ(overlayCount(), before);
    // Finds an overlay that was handed to the parent and would live as long as it does.
    EXPECT_TRUE(parent.findChildren<ModalWidget *>().isEmpty());
}

TEST(ModalWidget, BackgroundColourSheet)
{
    ModalWidget overlay(nullptr);
    EXPECT_EQ(overlay.styleSheet(), QStringLiteral("QWidget{background-color:rgb(30,30,10);}"));
    overlay.setBackgroundColor(1, 22, 255);
    EXPECT_EQ(overlay.styleSheet(), QStringLiteral("QWidget{background-color:rgb(1,22,255);}"));
}

} // namespace

namespace {

TEST(MsgDialog, Screenshot)
{
    MsgDialog dialog;
    dialog.setMsgInfo(QStringLiteral("项目视图"), QStringLiteral("工作空间已经存在该项目，是否覆盖本地项目？"));
    dialog.setMsgIcon(QStringLiteral(":/Dialog/Resources/Dialog/Prompt_Icon.png"));
    dialog.show();
    // Runs the event loop for 50 ms so that layout and painting settle before the grab. Only
    // saving is checked, not the picture's content.
    QTest::qWait(50);
    ASSERT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("panova-msgdialog.png"))));
    dialog.reject();
}

} // namespace
