#pragma once
// File, folder and date-number helpers shared by the libraries (the message
// boxes are apart, in KRVMessages.h).
// Paths accept either separator; results use "/".
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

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

// Date numbers: days since 1899-12-30, the fraction is the time of day
// (the table engine's day numbers). An invalid date-time gives 0; a number
// reads to the millisecond, and one out of range gives an invalid date-time.
double dateTimeToDouble(const QDateTime &dateTime);
QDateTime doubleToDateTime(double value);
int dateToInt(const QDate &date);
QDate intToDate(int value);
double timeToDouble(const QTime &time);

bool sameFloat(double a, double b, double epsilon = 1e-6);
int strToIntDef(const QString &text, int defaultValue);
