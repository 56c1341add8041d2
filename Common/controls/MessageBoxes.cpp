/*
 * Shows the modal message boxes, or in unattended mode prints them to standard error and answers
 * questions itself. Each function first asks writtenOut(), and only when that returns false opens
 * a box over boxParent(). The main window and the unattended flag are shared state kept in
 * function-local statics. After a box closes, pending events run once before control returns.
 */
#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <cstdio>

namespace {

// The QPointer becomes null when the window is destroyed, so later boxes get no parent instead of
// a dangling one. The returned reference serves for both reading and setting.
QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

QWidget *boxParent(QWidget *parent)
{
    return parent ? parent : mainWindow().data();
}

const QString kInformation = QStringLiteral("提示");
const QString kWarning = QStringLiteral("警告");
const QString kCritical = QStringLiteral("错误");
const QString kQuestion = QStringLiteral("确认");

bool &unattendedFlag()
{
    static bool unattended = false;
    return unattended;
}

// True when the box was written out instead of shown.
bool writtenOut(const QString &caption, const QString &text)
{
    if (!unattendedFlag())
        return false;
    std::fprintf(stderr, "%s: %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    std::fflush(stderr);
    return true;
}

} // namespace

void setMessageBoxesUnattended(bool unattended)
{
    unattendedFlag() = unattended;
}

bool messageBoxesUnattended()
{
    return unattendedFlag();
}

void setMessageBoxMainWindow(QWidget *window)
{
    mainWindow() = window;
}

QWidget *messageBoxMainWindow()
{
    return mainWindow().data();
}

void showInformation(const QString &text, QWidget *parent)
{
    if (writtenOut(kInformation, text))
        return;
    QMessageBox::information(boxParent(parent), kInformation, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

void showWarning(const QString &text, QWidget *parent)
{
    if (writtenOut(kWarning, text))
        return;
    QMessageBox::warning(boxParent(parent), kWarning, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

void showCaptionedWarning(const QString &caption, const QString &text, QWidget *parent)
{
    if (writtenOut(caption, text))
        return;
    QMessageBox::warning(boxParent(parent), caption, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

void showCritical(const QString &text, QWidget *parent)
{
    if (writtenOut(kCritical, text))
        return;
    QMessageBox::critical(boxParent(parent), kCritical, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

namespace {

// Picks the answer for a run without a user: Yes | No gives No, and Yes | No | Cancel gives Cancel
// because the list is searched in order. With none of the three, the lowest set bit wins, so Retry
// | Ignore gives Retry. An empty set gives NoButton.
QMessageBox::StandardButton mostCautious(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton cautious : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort})
        if (buttons.testFlag(cautious))
            return cautious;
    // 1u keeps the shift defined for bit 31, which a signed 1 would overflow.
    for (int bit = 0; bit < 32; ++bit)
        if (buttons & (1u << bit))
            return QMessageBox::StandardButton(1u << bit);
    return QMessageBox::NoButton;
}

} // namespace

QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons, QWidget *parent)
{
    if (writtenOut(kQuestion, text))
        return mostCautious(buttons);
    // NoButton as the default leaves the choice of default button to QMessageBox. The answer is
    // stored first so that events can be processed before it is returned.
    const QMessageBox::StandardButton answer =
        QMessageBox::question(boxParent(parent), kQuestion, text, buttons, QMessageBox::NoButton);
    QCoreApplication::processEvents();
    return answer;
}

QMessageBox::StandardButton askCaptionedWarning(const QString &caption, const QString &text,
                                                QMessageBox::StandardButtons buttons, QWidget *parent)
{
    if (writtenOut(caption, text))
        return mostCautious(buttons);
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(boxParent(parent), caption, text, buttons, QMessageBox::NoButton);
    QCoreApplication::processEvents();
    return answer;
}

int compareWithTolerance(float a, float b, float tolerance)
{
    const float difference = std::fabs(a - b);
    if (difference <= tolerance)
        return 0;
    return a > b ? 1 : -1;
}
