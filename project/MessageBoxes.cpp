/*
 * Shows modal message boxes with fixed titles over a shared main window, and compares floats
 * within a tolerance. Each box function picks its parent through boxParent(), waits for the user,
 * then handles pending events before it returns, so slots can run before the caller continues.
 */
#include "MessageBoxes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

QPointer<QWidget> &mainWindow()
{
    // QPointer turns null when the widget is destroyed, so later boxes get no parent instead of a
    // dangling one.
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

} // namespace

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
    QMessageBox::information(boxParent(parent), kInformation, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

void showWarning(const QString &text, QWidget *parent)
{
    QMessageBox::warning(boxParent(parent), kWarning, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

void showCritical(const QString &text, QWidget *parent)
{
    QMessageBox::critical(boxParent(parent), kCritical, text, QMessageBox::Ok, QMessageBox::NoButton);
    QCoreApplication::processEvents();
}

QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons, QWidget *parent)
{
    const QMessageBox::StandardButton answer =
        QMessageBox::question(boxParent(parent), kQuestion, text, buttons, QMessageBox::NoButton);
    QCoreApplication::processEvents();
    return answer;
}

int compareWithTolerance(float a, float b, float tolerance)
{
    // The bound is inclusive: 1.0 and 1.5 with tolerance 0.5 give 0, with 0.25 they give -1.
    const float difference = std::fabs(a - b);
    if (difference <= tolerance)
        return 0;
    return a > b ? 1 : -1;
}
