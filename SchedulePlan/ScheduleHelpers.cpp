/*
 * Works out the date span of related tasks, converts id sets and points to and from text, draws a
 * task colour and pastes pixel blocks into an image. The functions keep no state between calls.
 * Only the date span reads the project tables, through the current plan's filter and, on request,
 * through noModelBillTasks.
 */
#include "ScheduleHelpers.h"

#include "CurrentSchedulePlan.h"
#include "NoModelBillTasks.h"

#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

#include <cstring>

namespace {

QDateTime isoDay(const QString &text)
{
    // The first ten characters are the yyyy-MM-dd part; a time behind them is ignored. Unreadable
    // text gives a null value, which widen passes over.
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    return date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

void widen(QDateTime &start, QDateTime &end, const QDateTime &from, const QDateTime &to)
{
    // Each end is tested by itself, so a task with only one valid date still widens that side.
    if (from.isValid() && (start.isNull() || start > from))
        start = from;
    if (to.isValid() && (end.isNull() || end < to))
        end = to;
}

} // namespace

void relatedScheduleDateRange(QDateTime &start, QDateTime &end, int flag)
{
    const QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
    if (schedule.isNull())
        return;
    QVTRecordList tasks = QVTRecordList::create();
    for (const QVTRecord &task : schedule.createRecordList(CurrentSchedulePlan::instance()->filterText())) {
        if (!task.detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("schedule_id")).isEmpty())
            tasks.add(task);
    }
    // This may add a task that is already listed, which does not matter because repeated dates
    // leave the span unchanged.
    if (flag == 1)
        noModelBillTasks(tasks);
    for (const QVTRecord &task : tasks) {
        widen(start, end, isoDay(task.asString(QStringLiteral("start_date_plan"))),
              isoDay(task.asString(QStringLiteral("end_date_plan"))));
        widen(start, end, isoDay(task.asString(QStringLiteral("start_date_real"))),
              isoDay(task.asString(QStringLiteral("end_date_real"))));
    }
}

QSet<quint64> idSetFromField(const QVTRecord &record, const QString &field)
{
    QSet<quint64> ids;
    const QStringList parts = record.asString(field).split(QLatin1Char(','));
    for (const QString &part : parts)
        ids.insert(part.toULongLong(nullptr, 10));
    return ids;
}

QString idSetToText(const QSet<quint64> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    // The ids come in the set's own order, which is not fixed, so equal sets can give different
    // texts. Compare the sets, not the texts.
    for (quint64 id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

QString pointToText(const QPointF &point)
{
    return QStringLiteral("%1,%2").arg(point.x(), 0, 'g').arg(point.y(), 0, 'g');
}

QPointF pointFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return QPointF(0, 0);
    return QPointF(parts.at(0).toFloat(), parts.at(1).toFloat());
}

int randomTaskColor()
{
    // Blue, green, red in this order, as the stored colours always came.
    QRandomGenerator *random = QRandomGenerator::global();
    const quint32 blue = random->bounded(256u);
    const quint32 green = random->bounded(256u);
    const quint32 red = random->bounded(256u);
    // Red 18, green 52 and blue 86 give 0xFF123456. The top bit is set, so the returned int is
    // negative.
    return int(0xFF000000u | (red << 16) | (green << 8) | blue);
}

void pasteRgbBlock(QImage &image, const uchar *pixels, int x, int y, int width, int height)
{
    if (image.isNull() || image.depth() != 24 || !pixels || width <= 0 || height <= 0)
        return;
    const int imageWidth = image.width(), imageHeight = image.height();
    if (x >= imageWidth)
        return;
    // In an image 100 wide, a block 40 wide at x 70 moves to 100 - 40 - 1 = 59 and covers columns
    // 59 to 98. A block too wide for the image gets a negative x and is not pasted.
    if (x + width >= imageWidth)
        x = imageWidth - width - 1;
    if (x < 0)
        return;
    if (y >= imageHeight)
        return;
    if (y + height >= imageHeight)
        y = imageHeight - height - 1;
    if (y < 0)
        return;
    // y counts from the bottom edge. With image height 100, y 10 and height 20, firstRow is 72;
    // the first source row goes there and the last to row 91.
    const int firstRow = imageHeight - y - height + 2;
    const int offset = x * image.depth() / 8;
    const int rowBytes = width * 3;
    for (int i = 0; i < height; ++i) {
        const int row = firstRow + i;
        // Below y 2 the last rows would lie past the image: dropped.
        if (row < 0 || row >= imageHeight)
            continue;
        // The target address comes from scanLine because QImage pads its rows to 4 bytes, while
        // the source rows follow each other without padding.
        std::memcpy(image.scanLine(row) + offset, pixels + size_t(i) * size_t(rowBytes), size_t(rowBytes));
    }
}
