#pragma once
// Small helpers the schedule and 4D modules share: the date span of the
// related tasks, id lists and points kept as text, a task's random colour
// and the pasting of a rendered viewport into a composite frame.
#include <QDateTime>
#include <QPointF>
#include <QSet>
#include <QString>

class QImage;
class QVTRecord;

// Widens [start, end] (null values take the first dates met) by the
// planned and real dates of the current plan's tasks that have related
// elements, and with flag 1 also of the tasks with bills without model.
void relatedScheduleDateRange(QDateTime &start, QDateTime &end, int flag);

// Decimal ids separated by ","; empty parts and non-numbers give 0, so an
// empty field gives {0}.
QSet<quint64> idSetFromField(const QVTRecord &record, const QString &field);
QString idSetToText(const QSet<quint64> &ids);

// "x,y" with 6 significant digits; (0, 0) unless the text has two parts.
QString pointToText(const QPointF &point);
QPointF pointFromText(const QString &text);

// A task colour: 0xFFRRGGBB with each component uniform in 0..255.
int randomTaskColor();

// Copies a block of packed 24-bit rows into a 24-bit image, bottom-up as
// the off-screen pictures come: the block is shifted to fit the width and
// height first, and rows that would still fall outside the image are
// dropped.
void pasteRgbBlock(QImage &image, const uchar *pixels, int x, int y, int width, int height);
