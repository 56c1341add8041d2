#pragma once
// Shares of an element in the flow segments of its slices, the system
// filter of the bill-quantity calculation and the unsliced unit list.
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

class EngineProgress;
class FlatIdMap;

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
// every elementSegmentShares call uses that copy. With expected element
// lookups many beside segment_edo's rows, that table is read once too and
// its rows grouped by element, in table order.
class SegmentShareRun
{
public:
    // progress (may be null) is pulsed while segment_edo is read.
    explicit SegmentShareRun(int expectedLookups = 0, EngineProgress *progress = nullptr);
    ~SegmentShareRun();
    SegmentShareRun(const SegmentShareRun &) = delete;
    SegmentShareRun &operator=(const SegmentShareRun &) = delete;
    static const QHash<qint64, double> *current();

    // A segment_edo row of an element.
    struct Row
    {
        qint64 segment, sliced;
    };
    // False when the open run did not read segment_edo; else rows holds the
    // element's rows in table order.
    static bool currentRows(qint64 edoId, QVector<Row> &rows);

private:
    QHash<qint64, double> m_percent;
    const QHash<qint64, double> *m_previous;
    // every row, the rows of an element together, and each element's run of
    // them: two flat allocations, quick to free
    std::vector<Row> m_rows;
    std::unique_ptr<FlatIdMap> m_rowsOf;
    const SegmentShareRun *m_outer;
};

void elementSegmentShares(quint64 edoId, SegmentShares &shares, SegmentShares &total,
                          const QList<quint64> *selectedSegments, const SegmentIdMultiMap *scheduleSegments,
                          const SegmentIdMultiMap *contractSegments);

bool passesSystemTypeFilter(const CalcOptions *options, quint64 systemId);

// "UnSlicedQtyType.ini" in the program folder, group
// "UnslicedQuantityType", key "Unsliced", split at "|" (empty parts kept).
QStringList unslicedQuantityTypes();
