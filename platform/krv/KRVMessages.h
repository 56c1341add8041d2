#pragma once
// The helpers' message boxes, apart so that code without widgets links the
// other helpers without them.
#include <QString>

#include <functional>

class QWidget;

// Modal message boxes. confirmDlg gives 1 for Yes and QMessageBox::No
// otherwise; with withCancel a Cancel button is added (QMessageBox::Cancel).
void showPrompt(const QString &text, bool warning, QWidget *parent);
void showError(const QString &text, QWidget *parent);
// While set, showPrompt and showError call the hook instead of opening a
// box (tests and unattended runs); an empty function restores the boxes.
using PromptHook = std::function<void(const QString &text, bool warning, QWidget *parent)>;
void setPromptHook(PromptHook hook);
int confirmDlg(const QString &text, bool withCancel, QWidget *parent);
