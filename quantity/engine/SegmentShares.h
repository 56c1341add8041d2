#pragma once
// Shares of an element in the flow segments of its slices, the system
// filter of the bill-quantity calculation and the unsliced unit list.
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QVariant>

struct SegmentShare
{
    QString name;
    float share = 0.0f;
};

using SegmentShares = QHash<quint64, SegmentShare>;
using SegmentIdMultiMap = QMultiHash<quint64, quint64>;
// Option key -> option data; a missing key restricts nothing.
using CalcOptions = QHash<QString, const void *>;

// While one exists, the sliced_edo table is read once (at its start) and
// every elementSegmentShares call uses that copy.
class SegmentShareRun
{
public:
    SegmentShareRun();
    ~SegmentShareRun();
    SegmentShareRun(const SegmentShareRun &) = delete;
    SegmentShareRun &operator=(const SegmentShareRun &) = delete;
    static const QHash<qint64, double> *current();

private:
    QHash<qint64, double> m_percent;
    const QHash<qint64, double> *m_previous;
};

void elementSegmentShares(quint64 edoId, SegmentShares &shares, SegmentShares &total,
                          const QList<quint64> *selectedSegments, const SegmentIdMultiMap *scheduleSegments,
                          const SegmentIdMultiMap *contractSegments);

bool passesSystemTypeFilter(const CalcOptions *options, quint64 systemId);

// "UnSlicedQtyType.ini" in the program folder, group
// "UnslicedQuantityType", key "Unsliced", split at "|" (empty parts kept).
QStringList unslicedQuantityTypes();
