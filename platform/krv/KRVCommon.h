#pragma once
// File, folder, date-number and message-box helpers shared by the libraries.
// Paths accept either separator; results use "/".
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>

class QWidget;

// Program folder without a trailing separator.
QString exeDir();
// Program folder with a trailing "/".
QString exePath();

bool fileExists(const QString &path);
bool directoryExists(const QString &path);
// Creates the folder with every missing parent.
bool forceDirectories(const QString &path);
// Creates one folder; its parent must exist.
bool createDir(const QString &path);
bool deleteFile(const QString &path);
// Removes a folder with everything in it; true when it is gone afterwards.
bool deleteTree(const QString &path);
// Copies a file. With failIfExists false an existing target is replaced;
// copying a file onto itself leaves it untouched and succeeds.
bool copyFile(const QString &source, const QString &target, bool failIfExists);

// Folder part with a trailing "/", empty when the path has no folder.
QString extractFilePath(const QString &path);
// Name and extension without the folder.
QString extractFileName(const QString &path);
// Name without folder and extension.
QString extractFileNameOnly(const QString &path);
// Extension with its leading dot, empty when there is none.
QString extractFileExt(const QString &path);

QString base64Encode(const QByteArray &bytes);

// Date numbers: days since 1899-12-30, the fraction is the time of day.
double dateTimeToDouble(const QDateTime &dateTime);
QDateTime doubleToDateTime(double value);
int dateToInt(const QDate &date);
QDate intToDate(int value);
double timeToDouble(const QTime &time);

bool sameFloat(double a, double b, double epsilon = 1e-6);
int strToIntDef(const QString &text, int defaultValue);

// Modal message boxes. confirmDlg gives 1 for Yes and QMessageBox::No
// otherwise; with withCancel a Cancel button is added (QMessageBox::Cancel).
void showPrompt(const QString &text, bool warning, QWidget *parent);
void showError(const QString &text, QWidget *parent);
// While set, showPrompt and showError call the hook instead of opening a
// box (tests and unattended runs); an empty function restores the boxes.
using PromptHook = std::function<void(const QString &text, bool warning, QWidget *parent)>;
void setPromptHook(PromptHook hook);
int confirmDlg(const QString &text, bool withCancel, QWidget *parent);
