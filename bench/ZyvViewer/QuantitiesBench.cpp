// Times the element quantities; each ratio from the same run:
// - "Meterage" filled from N elements (slices, segments, rebar, children;
//   about ten rows each) against a hand loop computing the same rows into a
//   std::vector (ratio <= 2);
// - the five summaries over those rows against in-memory SQLite running the
//   same five GROUP BY ... SUM statements on the same rows (ratio <= 1.5);
// - with the senior window shown, a time-line change over M scheduled
//   elements until the grid shows the new rows (<= 200 ms), with the longest
//   gap between the progress window's paints (<= 200 ms) and between two
//   turns of the GUI thread's event loop (<= 50 ms).
//   QT_QPA_PLATFORM=offscreen taskset -c 0 bench_zyvviewer_quantities [N] [M] [fill]
#include "BenchTiming.h"
#include "ElementQuantityTable.h"
#include "MeterageSqlite.h"
#include "QuantityModelFixture.h"
#include "RebarCodes.h"
#include "SeniorQueryElementQuantityWgt.h"

#include <EdoQueries.h>
#include <ProgressBar.h>
#include <QVTRecord.h>
#include <QVTTableView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using quantitytest::QuantityModel;
using Q = ElementQuantityTable;

// Wall time of one call in milliseconds, from a clock that does not jump when the system time is
// set.
double once(const std::function<void()> &step)
{
    const auto a = Clock::now();
    step();
    return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
}

// With the three rounds used here this is the second smallest time, so one slow first round does
// not count.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// N elements on 20 floors of 4 buildings, 6 element types; 60 % with two
// slices, 20 % with two rebar items, every 50th with a child.
QVector<Edo *> buildElements(QuantityModel &m, int n, int firstId)
{
    // Buildings, floors and types are shared by all elements of a model, so only the batch that
    // starts at 1 creates them. A batch with another first id relies on their being there already.
    if (firstId == 1) {
        for (int b = 1; b <= 4; ++b)
            m.building(quint64(b), QStringLiteral("%1栋").arg(b));
        // Floors 100 to 119 go round the four buildings, five to each. For f = 6 this is floor 106
        // in building 3, named 2F.
        for (int f = 0; f < 20; ++f)
            m.floor(quint64(100 + f), quint64(1 + f % 4), QStringLiteral("%1F").arg(1 + f / 4));
        m.specialty(1, "土建");
        // Only the code TJ is made summable for the six types. The other three quantities thus
        // take the path that keeps the full value in each row.
        for (int t = 0; t < 6; ++t) {
            m.elementType(1001 + t, QStringLiteral("类型%1").arg(t));
            m.summable(1001 + t, "TJ");
        }
    }
    QVector<Edo *> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Ids go in steps of four to leave room for the parts: element 4 has slices 5 and 6 and
        // child 7, and the next element is 8.
        const EDOID id = EDOID(firstId + i) * 4;
        const int type = 1001 + i % 6;
        Edo *e = m.element(id, quint64(100 + i % 20), type, 1, QStringLiteral("类型%1").arg(i % 6), "土建");
        e->setSpecification(QStringLiteral("C%1").arg(20 + 5 * (i % 5)));
        QuantityModel::quantity(e, "TJ", "体积", "m3", 1.0 + i % 13);
        QuantityModel::quantity(e, "MJ", "面积", "m2", 2.0 + i % 7);
        QuantityModel::quantity(e, "CD", "长度", "m", 3.0 + i % 3);
        QuantityModel::quantity(e, "SL", "数量", "个", 1.0);
        // The two slices take 0.3 and 0.5 of the element, so 0.2 is left outside them. They fall
        // in different segments, one from 1 to 30 and the other 30 higher. Elements without slices
        // get one segment from 1 to 60.
        if (i % 5 < 3) {
            m.slice(e, id + 1, quint64(1 + i % 30), 0.3f);
            m.slice(e, id + 2, quint64(31 + i % 30), 0.5f);
        } else {
            e->setSegmentId(quint64(1 + i % 60));
        }
        // Elements with i % 5 == 0 are also among the sliced ones, so rebar is always met together
        // with slices here.
        if (i % 5 == 0) {
            QuantityModel::bar(e, 0, i % 4, "HRB400", 12.0, 1, 4, 2.0, 8.5);
            QuantityModel::bar(e, 1, 1, "HPB300", 8.0, 0, 6, 1.0, 3.5);
        }
        // Every 50th element has rebar and slices as well, so its child is visited on the rebar
        // path too.
        if (i % 50 == 0) {
            Edo *c = m.child(e, id + 3, type, 1);
            c->setTypeName(e->typeName());
            c->setSpecialtyName("土建");
            QuantityModel::quantity(c, "TJ", "体积", "m3", 0.5);
        }
        out << e;
    }
    return out;
}

// One quantity row of the hand loop: the fields "Meterage" holds.
struct HandRow {
    quint64 specialtyId;
    QString specialty, building, floor;
    quint64 segmentId;
    // Set for rebar rows whose segment id is 0; the plain quantity rows leave it false even then.
    bool nullSegment;
    QString segment;
    // Rows outside the segment selection are kept and marked, not dropped, so the number of rows
    // does not depend on the filter.
    bool filteredOut;
    int typeId;
    QString type, spec, quantityType, code, unit;
    bool sliced;
    // quantity holds the share only for summable codes and the full value otherwise, while
    // slicedQuantity holds the share in both cases.
    double quantity, slicedQuantity, percent;
};

// The yardstick for the fill: it computes the rows with plain loops and keeps them in a vector.
// The floor names found and the vector's memory stay from one run to the next, so the first run is
// the dearest.
struct HandLoop {
    QuantityModel *m;
    QSet<QString> summable;
    QHash<quint64, QPair<QString, QString>> floors;
    std::vector<HandRow> rows;

    // Looks up a floor and its building once and keeps both names. The result points into the
    // hash, so callers finish with one floor before asking for another.
    const QPair<QString, QString> &floorOf(quint64 f)
    {
        auto it = floors.find(f);
        if (it == floors.end()) {
            const QVTRecord r = m->floors.findByID64(f);
            const QString b = m->buildings.findByID64(r.asUInt64("building_id")).asString("name");
            it = floors.insert(f, qMakePair(b, r.asString("name")));
        }
        return it.value();
    }
    // Makes one row for each pair of segment share and non-zero quantity. A slice uses its
    // parent's quantities, with the shares found for the slice itself.
    void quantities(const Edo *x, const GlobalUtils::SegmentFilterMap *filter)
    {
        GlobalUtils::SegmentShareMap shares;
        GlobalUtils::addEdoSegmentShares(x, shares);
        const auto &fl = floorOf(x->floorID());
        const auto &items = x->isSlice() ? x->getParent()->getQuantity() : x->getQuantity();
        for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
            // Written as a negation so that a share that is not a number is skipped along with
            // zero and negative ones.
            const float r = s.value().second;
            if (!(r > 0.0f))
                continue;
            const bool out = !(GlobalUtils::segmentIsSelected(filter, s.key()) &&
                               GlobalUtils::edoInScheduleSegment(filter, x, s.key()));
            for (const EdoQuantity &q : items) {
                // Values within 0.00001 of zero make no row, and neither does one that is not a
                // number, as both comparisons are then false.
                if (!(float(q.value) < -1e-5f || float(q.value) > 1e-5f))
                    continue;
                const bool sl = summable.contains(QStringLiteral("%1--%2").arg(x->elementTypeID()).arg(q.code));
                // With a share of 0.3, a summable value of 5 gives quantity 1.5 and slicedQuantity
                // 1.5. A value of 4 whose code is not summable gives 4 and 1.2, with percent set
                // to 1.
                rows.push_back({quint64(x->specialtyID()), x->specialtyName(), fl.first, fl.second, s.key(), false,
                                s.value().first, out, x->elementTypeID(), x->typeName(), x->getSpecification(), q.name, q.code,
                                q.unit, sl, sl ? double(r) * q.value : q.value, double(r) * q.value,
                                sl ? double(x->getPercent()) : 1.0});
            }
        }
    }
    // Unlike the plain quantities, the bars are read from the element or slice itself, not from
    // the parent. Each bar gives a weight row per segment share and, if it has a joint type, a
    // second row with the number of joints.
    void rebar(const Edo *x, const GlobalUtils::SegmentFilterMap *filter)
    {
        GlobalUtils::SegmentShareMap shares;
        GlobalUtils::addEdoSegmentShares(x, shares);
        const auto &fl = floorOf(x->floorID());
        for (const EdoBarQuantity &b : x->getBarQuantity()) {
            const QString text = rebarText(b);
            for (auto s = shares.cbegin(); s != shares.cend(); ++s) {
                const float r = s.value().second;
                if (!(r > 0.0f))
                    continue;
                const bool out = !(GlobalUtils::segmentIsSelected(filter, s.key()) &&
                                   GlobalUtils::edoInScheduleSegment(filter, x, s.key()));
                // A slice's bar weight is taken whole, while other elements scale it by the
                // segment share and then by their percent. With weight 8.5, share 0.5 and percent
                // 0.8, w is 4.25 and the row holds 3.4.
                const double p = x->isSlice() ? 1.0 : double(x->getPercent());
                const double w = x->isSlice() ? b.weight : double(r) * b.weight;
                rows.push_back({2, QStringLiteral("钢筋"), fl.first, fl.second, s.key(), s.key() == 0, s.value().first,
                                out, x->elementTypeID(), x->typeName(), text, "ZL", "ZL", "kg", true, p * w, p * w, p});
                if (b.jointTypeCode != 0) {
                    // The joint count is scaled like the weight: count times multiplier, times
                    // percent and share unless it is a slice.
                    const double j = p * b.count * b.multiplier * (x->isSlice() ? 1.0 : double(r));
                    rows.push_back({2, QStringLiteral("钢筋"), fl.first, fl.second, s.key(), s.key() == 0,
                                    s.value().first, out, x->elementTypeID(), x->typeName(), text, "DJSL", "DJSL", "GS",
                                    true, j, j, p});
                }
            }
        }
    }
    // Children come before their element and rebar before plain quantities. Whether a child's
    // rebar is read depends on the parent having bars, not on the child.
    void run(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter)
    {
        rows.clear();
        for (Edo *e : elements) {
            for (int i = 0; i < e->getChildCount(); ++i) {
                if (e->hasBar())
                    rebar(e->getChild(i), filter);
                quantities(e->getChild(i), filter);
            }
            if (e->hasBar())
                rebar(e, filter);
            quantities(e, filter);
        }
    }
};

// Runs the statement and reads every result cell, as the summary keeps them.
int sqliteSummary(sqlite3 *db, const std::string &sql)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    int rows = 0;
    const int n = sqlite3_column_count(st);
    // Each cell is turned into a QString so that SQLite is also charged for handing over usable
    // text. The copy is needed anyway, because the column pointer is valid only until the next
    // step; NULL comes as a null pointer and is read as empty text.
    std::vector<QString> keep(static_cast<size_t>(n));
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            const unsigned char *t = sqlite3_column_text(st, c);
            keep[size_t(c)] = QString::fromUtf8(reinterpret_cast<const char *>(t ? t : reinterpret_cast<const unsigned char *>("")));
        }
        ++rows;
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int scheduled = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
    QuantityModel m;
    const QVector<Edo *> elements = buildElements(m, n, 1);
    // The filter stores a pointer to this list, so the list has to live as long as the filter is
    // in use.
    QList<quint64> none;
    GlobalUtils::SegmentFilterMap filter{{"SelectedSegment", &none}};

    // Filling "Meterage" against the hand loop, in turns.
    Q table;
    // The hand loop takes its summable keys from the table, so both sides split the same codes.
    HandLoop hand{&m, {}, {}, {}};
    hand.summable = QSet<QString>(table.summableKeys().cbegin(), table.summableKeys().cend());
    std::vector<double> fills, loops;
    // Each round refills the same table and the same vector, so the counts printed below are those
    // of one fill, not of three.
    for (int round = 0; round < 3; ++round) {
        fills.push_back(once([&] { table.fillFromElements(elements, &filter); }));
        loops.push_back(once([&] { hand.run(elements, &filter); }));
    }
    const double fillMs = median(fills), loopMs = median(loops);
    std::printf("elements %d, rows %d (hand loop %zu)\n", n, table.meterage().recordCount(), hand.rows.size());
    std::printf("%-40s %9.1f ms, hand loop %9.1f ms, ratio %.2f (goal <= 2: %s)\n", "fill Meterage", fillMs, loopMs,
                fillMs / loopMs, benchtiming::verdict(fillMs / loopMs <= 2));

    if (argc > 3 && std::strcmp(argv[3], "fill") == 0)
        return 0; // the fill alone, for profiling
    // The five summaries against SQLite.
    sqlite3 *db = quantitytest::meterageToSqlite(table);
    std::vector<double> ours, theirs;
    const Q::SummaryKind kinds[] = {Q::ByElementType, Q::BySegment, Q::ByFloor, Q::BySpecification, Q::ByBuilding};
    // Adds up the SQLite row counts and is used in the return value, so the results of the queries
    // are not left unused.
    int sink = 0;
    for (int round = 0; round < 3; ++round) {
        ours.push_back(once([&] {
            for (Q::SummaryKind k : kinds)
                table.fillSummary(k, Q::summarySortField(k));
        }));
        theirs.push_back(once([&] {
            for (Q::SummaryKind k : kinds)
                sink += sqliteSummary(db, quantitytest::sqliteSummaryStatement(k));
        }));
    }
    sqlite3_close(db);
    const double sumMs = median(ours), liteMs = median(theirs);
    std::printf("%-40s %9.1f ms, SQLite %9.1f ms, ratio %.2f (goal <= 1.5: %s)\n", "five summaries", sumMs, liteMs,
                sumMs / liteMs, benchtiming::verdict(sumMs / liteMs <= 1.5));

    // The senior window over the scheduled elements: a time-line change.
    QuantityModel scheduledModel;
    const QVector<Edo *> inRange = buildElements(scheduledModel, scheduled, 1);
    SeniorQueryElementQuantityWgt window;
    window.resize(1200, 600);
    window.show();
    // Lets the window do its first layout and painting before anything is timed.
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    std::vector<qint64> turns, paints;
    QTimer tick;
    // A timer with interval 0 fires whenever the event loop comes round, so its time stamps mark
    // the loop's turns.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] { turns.push_back(clock.nsecsElapsed()); });
    // Installed on the application, this filter sees the events of all objects on the GUI thread
    // and picks out the paints of a ProgressBar. Returning false lets each event go on to its
    // receiver.
    struct PaintWatch : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Paint && qobject_cast<ProgressBar *>(o))
                seen();
            return false;
        }
    } watch;
    // Must be set before the filter is installed, as calling an empty std::function throws.
    watch.seen = [&] { paints.push_back(clock.nsecsElapsed()); };
    app.installEventFilter(&watch);
    std::vector<double> updates;
    double longestTurn = 0, longestPaint = 0;
    // Rounds 0 and 2 pass all the elements and round 1 the first half, 5000 of 10,000, so each
    // call gets another set than the one before.
    for (int round = 0; round < 3; ++round) {
        // Each change brings the other half of the elements.
        const QVector<Edo *> half = round % 2 ? inRange.mid(0, scheduled / 2) : inRange;
        turns.clear();
        paints.clear();
        tick.start();
        clock.start();
        updates.push_back(once([&] {
            window.setDataChanged(true);
            window.calculateFromElements(half, &filter);
            // repaint draws at once, where update would only queue it, so the drawing of the new
            // rows is inside the measured time.
            window.tableView()->repaint();
        }));
        const qint64 end = clock.nsecsElapsed();
        tick.stop();
        // Adds the start and the end to a copy of the time stamps, so the waits before the first
        // and after the last also count. Stamps at 30 and 90 with the end at 100 give 30, 60 and
        // 10, so 60. With no stamps the whole change is one gap.
        auto gap = [&](std::vector<qint64> at) {
            at.insert(at.begin(), 0);
            at.push_back(end);
            qint64 g = 0;
            for (size_t i = 1; i < at.size(); ++i)
                g = std::max(g, at[i] - at[i - 1]);
            return double(g) / 1e6;
        };
        // The gaps keep the worst of all rounds, while the time of the change is reported as a
        // median.
        longestTurn = std::max(longestTurn, gap(turns));
        longestPaint = std::max(longestPaint, gap(paints));
    }
    app.removeEventFilter(&watch);
    std::printf("%-40s %9.1f ms (goal <= 200 ms: %s), %d grid rows\n", "time-line change, shown window",
                median(updates), benchtiming::verdict(median(updates) <= 200), window.tableView()->model()->rowCount());
    std::printf("%-40s %9.1f ms (goal <= 200 ms: %s)\n", "longest gap between progress paints", longestPaint,
                benchtiming::verdict(longestPaint <= 200));
    std::printf("%-40s %9.1f ms (goal <= 50 ms: %s)\n", "longest GUI wait", longestTurn, benchtiming::verdict(longestTurn <= 50));
    // The sum of row counts is not negative, so this returns 0 whatever the verdicts say.
    return sink < 0;
}
