/*
 * Splits an element among the flow segments of its slices. elementSegmentShares takes the
 * element's segment_edo rows and each slice's part from sliced_edo, applies up to three segment
 * filters and books what no slice covers under segment 0. A live SegmentShareRun lets many such
 * calls share one read: its constructor publishes the loaded data through two file-level pointers
 * and its destructor puts the previous ones back, so nested runs have to end in reverse order.
 * Without loaded data the call queries the tables itself.
 */
#include "SegmentShares.h"

#include "FlatIdMap.h"
#include "EngineProgress.h"
#include "IniFile.h"
#include "QuantitySources.h"

#include <QCoreApplication>
#include <QVTTable.h>
#include <XSqlDatabase.h>
#include <XSqlTable.h>

#include <limits>

using namespace QuantitySources;

namespace {
// Points into the m_percent of the innermost live run; null outside a run. That address is why a
// run must not be copied.
const QHash<qint64, double> *s_currentRun = nullptr;

// Every row of the query in table order, a page at a time, the progress
// (may be null) pulsed between pages; the first column is the rowid.
template <class Take>
void readPaged(XSQLite::XSqlDatabase &db, const std::string &columns, const std::string &table, EngineProgress *progress,
               Take take)
{
    constexpr int kPage = 8192;
    // Each page starts after the last rowid of the one before, so rows already read are not
    // scanned again as they would be with an offset.
    for (qint64 after = std::numeric_limits<qint64>::min();;) {
        const std::vector<XSQLite::XSqlRecord> page =
            db.Query("SELECT rowid, " + columns + " FROM " + table + " WHERE rowid > ? ORDER BY rowid LIMIT "
                         + std::to_string(kPage),
                     {after});
        for (const XSQLite::XSqlRecord &r : page)
            take(r);
        if (progress)
            progress->pulse();
        // A short page is the last one. A table of exactly 8192 rows takes a second, empty page to
        // end the loop. back() below is reached only with a full page.
        if (page.size() < size_t(kPage))
            break;
        after = page.back().GetValue(0).AsInt64();
    }
}

// With progress the rows are paged so that it can be pulsed, and a null database gives an empty
// hash; without it the table is opened as a whole. A repeated id keeps its last value.
QHash<qint64, double> readSlicedEdo(EngineProgress *progress = nullptr)
{
    QHash<qint64, double> out;
    if (progress) {
        if (XSQLite::XSqlDatabase *db = modelDatabase())
            readPaged(*db, "id, edo_volume_percent", "sliced_edo", progress, [&](const XSQLite::XSqlRecord &r) {
                out.insert(r.GetValue(1).AsInt64(), r.GetValue(2).AsDouble());
            });
        return out;
    }
    XSQLite::XSqlTable table = modelTable(QStringLiteral("sliced_edo"));
    table.Open("", "", "");
    for (int i = 0; i < table.RecordCount(); ++i) {
        const XSQLite::XSqlRecord r = table.GetRecord(i);
        out.insert(r.GetValue("id").AsInt64(), r.GetValue("edo_volume_percent").AsDouble());
    }
    return out;
}
} // namespace

static const SegmentShareRun *s_currentShareRun = nullptr;

SegmentShareRun::SegmentShareRun(int expectedLookups, EngineProgress *progress)
    : m_percent(readSlicedEdo(progress)), m_previous(s_currentRun), m_outer(s_currentShareRun)
{
    s_currentRun = &m_percent;
    s_currentShareRun = this;
    if (expectedLookups <= 0)
        return;
    XSQLite::XSqlDatabase *db = modelDatabase();
    if (!db)
        return;
    // With 100 expected lookups the table is loaded up to 1600 rows; above that m_rowsOf stays
    // null and callers query per element. The product is taken in qint64 so that it can't overflow
    // int.
    const std::vector<XSQLite::XSqlRecord> count = db->Query("SELECT COUNT(*) FROM segment_edo");
    // a lookup per element costs about what a sixteenth of a pass does
    if (count.empty() || count.front().GetValue(0).AsInt64() > qint64(expectedLookups) * 16)
        return;
    std::vector<std::pair<qint64, Row>> inOrder;
    inOrder.reserve(size_t(count.front().GetValue(0).AsInt64()));
    readPaged(*db, "edo_id, segment_id, sliced_edo_id", "segment_edo", progress, [&](const XSQLite::XSqlRecord &r) {
        inOrder.push_back({r.GetValue(1).AsInt64(), Row{r.GetValue(2).AsInt64(), r.GetValue(3).AsInt64()}});
    });
    const int n = int(inOrder.size());
    // count the rows of each element, then place them, table order kept
    m_rowsOf = std::make_unique<FlatIdMap>(size_t(n));
    // In this pass second is a plain counter of the element's rows.
    for (const auto &e : inOrder)
        if (FlatIdMap::Range *run = m_rowsOf->find(quint64(e.first), true))
            ++run->second;
    int offset = 0;
    // Turns the counts into start offsets. Rows of elements 7, 9, 7 count 2 and 1; if 7 is visited
    // first, it starts at 0 and 9 at 2.
    m_rowsOf->forEach([&](FlatIdMap::Range &run) {
        const int count = run.second;
        run.first = run.second = offset;
        offset += count;
    });
    m_rows.resize(size_t(offset));
    // second now moves from the start of the run to its end as rows are placed: 7 ends as [0, 2)
    // and 9 as [2, 3), the half-open range currentRows walks.
    for (const auto &e : inOrder)
        if (FlatIdMap::Range *run = m_rowsOf->find(quint64(e.first), false))
            m_rows[size_t(run->second++)] = e.second;
}

SegmentShareRun::~SegmentShareRun()
{
    s_currentRun = m_previous;
    s_currentShareRun = m_outer;
}

const QHash<qint64, double> *SegmentShareRun::current()
{
    return s_currentRun;
}

// Asks the innermost run alone. True with nothing added means the element has no rows, so the
// caller need not query. Rows are appended, so the vector should come in empty.
bool SegmentShareRun::currentRows(qint64 edoId, QVector<Row> &rows)
{
    const SegmentShareRun *run = s_currentShareRun;
    if (!run || !run->m_rowsOf)
        return false;
    // id 0 names no element
    if (const FlatIdMap::Range *r = static_cast<const FlatIdMap &>(*run->m_rowsOf).find(quint64(edoId)))
        for (int i = r->first; i < r->second; ++i)
            rows.append(run->m_rows[size_t(i)]);
    return true;
}

void elementSegmentShares(quint64 edoId, SegmentShares &shares, SegmentShares &total,
                          const QList<quint64> *selectedSegments, const SegmentIdMultiMap *scheduleSegments,
                          const SegmentIdMultiMap *contractSegments)
{
    const QVTTable segment = projectTable(QStringLiteral("segment"));
    QVector<SegmentShareRun::Row> rows;
    if (!SegmentShareRun::currentRows(qint64(edoId), rows)) {
        XSQLite::XSqlTable table = modelTable(QStringLiteral("segment_edo"));
        table.Open("", ("edo_id = " + QString::number(edoId)).toStdString(), "");
        for (int i = 0; i < table.RecordCount(); ++i) {
            const XSQLite::XSqlRecord r = table.GetRecord(i);
            rows.append({r.GetValue("segment_id").AsInt64(), r.GetValue("sliced_edo_id").AsInt64()});
        }
    }
    // Declared outside the branch because percent may point to it throughout the loop.
    QHash<qint64, double> ownCopy;
    const QHash<qint64, double> *percent = SegmentShareRun::current();
    if (!percent) {
        ownCopy = readSlicedEdo();
        percent = &ownCopy;
    }
    bool filtered = false;
    double sum = 0;
    double taken = 0;
    for (const SegmentShareRun::Row &r : qAsConst(rows)) {
        const quint64 z = quint64(r.segment);
        const QVTRecord seg = segment.isNull() ? QVTRecord() : segment.findByID64(z);
        const QString name = seg.isNull() ? QString() : seg.asString(QStringLiteral("name"));
        // A slice without a sliced_edo row counts as 1.0, the whole element.
        const double g = percent->value(r.sliced, 1.0);
        // sum takes in every slice, filtered out or not, so the remainder below is the part
        // without a slice and not the part a filter dropped. taken adds up only the kept slices.
        sum += g;
        if (selectedSegments) {
            filtered = true;
            if (!selectedSegments->contains(z))
                continue;
        }
        if (scheduleSegments) {
            filtered = true;
            // An element the schedule map does not mention is not restricted by it.
            const QList<quint64> l = scheduleSegments->values(edoId);
            if (!l.isEmpty() && !l.contains(z))
                continue;
            filtered = !l.isEmpty();
        }
        if (contractSegments) {
            filtered = true;
            const QList<quint64> l = contractSegments->values(edoId);
            if (!l.isEmpty() && !l.contains(z))
                continue;
        }
        shares.insert(z, SegmentShare{name, float(g)});
        taken += g;
    }
    // Segment 0 stands for the part no slice covers, so selecting it lets the remainder through.
    if (selectedSegments && selectedSegments->contains(0))
        filtered = false;
    // Slice parts can add up to more than 1; the remainder then stops at 0 instead of going
    // negative.
    const double remainder = sum > 1 ? 0.0 : 1.0 - sum;
    // Unfiltered slices of 0.3 and 0.5 leave 0.2 under segment 0 and a total of 1; an element
    // without rows goes there whole. If a selection keeps only the 0.3 slice, the total is 0.3 and
    // no remainder is booked.
    if (!filtered && remainder > 0) {
        shares.insert(0, SegmentShare{QString(), float(remainder)});
        total.insert(0, SegmentShare{QString(), 1.0f});
    } else {
        total.insert(0, SegmentShare{QString(), float(taken)});
    }
}

// No options, no "SystemType" key or a null value lets every system pass, while an empty list
// passes none. The value is an untyped pointer, so whoever fills the option must store a
// QList<quint64> there; the cast can't check it.
bool passesSystemTypeFilter(const CalcOptions *options, quint64 systemId)
{
    if (!options)
        return true;
    const auto it = options->constFind(QStringLiteral("SystemType"));
    if (it == options->constEnd() || !it.value())
        return true;
    return static_cast<const QList<quint64> *>(it.value())->contains(systemId);
}

QStringList unslicedQuantityTypes()
{
    IniFile ini(QCoreApplication::applicationDirPath() + QStringLiteral("/UnSlicedQtyType.ini"));
    // Keeping empty parts means "A||B" gives three entries, the middle one empty.
    return ini.value(QStringLiteral("Unsliced"), QStringLiteral("UnslicedQuantityType"))
        .split(QLatin1Char('|'), Qt::KeepEmptyParts, Qt::CaseSensitive);
}
