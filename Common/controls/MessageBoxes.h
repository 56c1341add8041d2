#pragma once
// The program's modal message boxes with their fixed captions. Without a
// parent a box is modal over the main window set at start-up (or has no
// parent when none is set). Pending events are processed once after a box
// closes, so the window below repaints before the caller goes on.
#include <QMessageBox>
#include <QString>

class QWidget;

// Unattended: boxes are written to standard error ("caption: text") and
// return at once; a question gets its most cautious button (Cancel, No,
// else the first). Set at start-up for runs nobody answers.
void setMessageBoxesUnattended(bool unattended);
bool messageBoxesUnattended();

// The window that parents boxes shown without one; null clears it.
void setMessageBoxMainWindow(QWidget *window);
QWidget *messageBoxMainWindow();

void showInformation(const QString &text, QWidget *parent = nullptr);
void showWarning(const QString &text, QWidget *parent = nullptr);
// A warning under a caption of its own.
void showCaptionedWarning(const QString &caption, const QString &text, QWidget *parent = nullptr);
void showCritical(const QString &text, QWidget *parent = nullptr);
QMessageBox::StandardButton askQuestion(const QString &text, QMessageBox::StandardButtons buttons,
                                        QWidget *parent = nullptr);
// A question shown as a warning under a caption of its own.
QMessageBox::StandardButton askCaptionedWarning(const QString &caption, const QString &text,
                                                QMessageBox::StandardButtons buttons, QWidget *parent = nullptr);

// 0 when |a - b| <= tolerance, else 1 when a > b and -1 when a < b.
int compareWithTolerance(float a, float b, float tolerance);
