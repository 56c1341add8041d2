// Prints each speed and memory figure of the table engine as the ratio it
// is judged by: engine against plain SQLite or a plain C++ loop on the
// same generated data (10 tables x 100,000 rows x 12 mixed fields). Texts
// are as project models hold them: Chinese element names with ASCII
// marks, Chinese remarks with figures, ASCII codes.
//   bench_qvt [rows-per-table] [tables]
#include "BenchTiming.h"
#include "QVT.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a run cannot distort a
// figure.
double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The kernel reports memory in pages, total size first and resident second, so the second number
// times the page size gives bytes. A file that can't be opened or parsed gives 0; callers use the
// difference of two readings.
long rssBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The order here is a contract: fill() writes fields by index 0 to 11 in this order, and the
// SQLite tables hold the same values as c0 to c11. A field moved or added here must be changed in
// fill(), plainSave() and plainLoad() too.
const struct {
    const char *name;
    int kind;
    int type;
} kFields[] = {{"id", qfkPrimaryKey, qdtUInt64}, {"parent_id", qfkForeignKey, qdtUInt64}, {"name", qfkData, qdtString},
               {"a", qfkData, qdtInteger}, {"b", qfkData, qdtInt64}, {"c", qfkData, qdtFloat}, {"d", qfkData, qdtDecimal},
               {"date", qfkData, qdtDateTime}, {"flag", qfkData, qdtBoolean}, {"note", qfkData, qdtString},
               {"code", qfkData, qdtString}, {"amount", qfkData, qdtFloat}};

// One generated record, the common source for both sides. A parent of 0 means no parent: it is
// left unset in the engine and stored as NULL in SQLite.
struct Row {
    quint64 id, parent;
    QString name;
    qint64 a, b;
    double c, d, date;
    bool flag;
    QString note, code;
    double amount;
};

// All values come from the caller's generator, so a fixed seed repeats the same data, and
// successive calls continue the sequence and give each table different rows. Adding or removing a
// draw changes everything generated after it.
std::vector<Row> generate(int rows, std::mt19937_64 &rng)
{
    static const char *words[] = {"alpha", "beta", "gamma", "delta", "wall", "slab", "beam", "column", "xylo", "roof"};
    static const char *const kinds[] = {"外墙", "内墙", "楼板", "梁", "柱", "门", "窗", "屋面", "楼梯", "基础"};
    static const char *const remarks[] = {"一层东侧，需复核", "按图纸施工", "与结构专业核对标高", "防火等级二级",
                                          "现浇混凝土 C30", "预留洞口 300x300", "", "待定"};
    std::vector<Row> out;
    out.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        Row r;
        r.id = rng();
        // A parent is picked among the rows already made, so it exists in the same table: row 3
        // can point at rows 0, 1 or 2. Row 0 has none, which also avoids a modulo by zero.
        r.parent = i ? out[size_t(rng() % size_t(i))].id : 0;
        // "xylo" is the only word with an x, so about one name in ten matches the '%x%' filter
        // that main() scans for.
        r.name = QStringLiteral("%1 %2-%3").arg(QString::fromUtf8(kinds[rng() % 10]), QLatin1String(words[rng() % 10])).arg(i);
        r.a = qint64(rng() % 100);
        // Full-range 64-bit values are practically unique, so an equality filter on this field
        // finds about one row.
        r.b = qint64(rng());
        r.c = double(rng() % 100000) / 100.0;
        r.d = double(rng() % 1000) / 10.0;
        r.date = 45000 + double(rng() % 1000);
        r.flag = rng() % 2;
        r.note = QStringLiteral("第%1行 %2").arg(i).arg(QString::fromUtf8(remarks[rng() % 8]));
        // Padded to six digits, so 42 becomes C000042. With 50,000 possible codes, a table of
        // 100,000 rows holds each about twice on average, and a lookup by code meets duplicates.
        r.code = QStringLiteral("C%1").arg(rng() % 50000, 6, 10, QLatin1Char('0'));
        r.amount = double(rng() % 1000000) / 7.0;
        out.push_back(std::move(r));
    }
    return out;
}

// Builds the schema from kFields and adds the table to the database only once its fields are
// complete. Rows come later, through fill().
QVTTable buildTable(QVTDatabase db, const QString &name)
{
    QVTTable t = db.tables().New(0);
    t.setName(name);
    QVTFieldSchemas fs = t.tableSchema().fieldSchemas();
    for (const auto &f : kFields) {
        QVTFieldSchema s = fs.add(f.kind);
        s.setFieldName(QLatin1String(f.name));
        s.setDataType(f.type);
        // The foreign key names its own table as master, matching generate(), which takes parents
        // from the same table.
        if (f.kind == qfkForeignKey)
            s.foreignKeySchema().setMasterTableName(name);
    }
    db.tables().add(t);
    return t;
}

// Collects the records in a list and hands them over in a single append rather than row by row.
// Field indexes follow kFields.
void fill(QVTTable t, const std::vector<Row> &rows)
{
    QVTRecordList list = qvtEngine().createRecordList();
    for (const Row &r : rows) {
        QVTRecord rec = t.newRecord();
        rec.setAsUInt64(0, r.id);
        if (r.parent)
            rec.setAsUInt64(1, r.parent);
        rec.setAsString(2, r.name);
        rec.setAsInt64(3, r.a);
        rec.setAsInt64(4, r.b);
        rec.setAsFloat(5, r.c);
        rec.setAsFloat(6, r.d);
        rec.setAsFloat(7, r.date);
        rec.setAsBoolean(8, r.flag);
        rec.setAsString(9, r.note);
        rec.setAsString(10, r.code);
        rec.setAsFloat(11, r.amount);
        list.add(rec);
    }
    t.append(list);
}

// Accepts the success codes of open, exec and prepare as well as those of step, so one helper
// serves all calls. Any other code ends the whole run with exit status 1, since a figure from a
// half-done SQLite side would mean nothing.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The plain program: one table per engine table, bulk insert in one transaction.
double plainSave(const QString &path, const std::vector<std::vector<Row>> &data)
{
    // A leftover file would make CREATE TABLE fail; removing it stays outside the timing.
    QFile::remove(path);
    const auto t0 = Clock::now();
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    // Without a journal or syncs SQLite writes at its fastest, which makes it a demanding
    // yardstick. BEGIN puts all tables into one transaction; otherwise each insert would commit on
    // its own.
    check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (size_t t = 0; t < data.size(); ++t) {
        const std::string n = "t" + std::to_string(t);
        // The columns have no declared type, so values are stored as bound. _pos is an alias of
        // the rowid, which lets plainLoad() read in order without a sort.
        check(sqlite3_exec(db, ("CREATE TABLE " + n + "(_pos INTEGER PRIMARY KEY, c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11)").c_str(),
                           nullptr, nullptr, nullptr),
              db, "create");
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, ("INSERT INTO " + n + " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)").c_str(), -1, &st, nullptr), db, "prepare");
        for (size_t i = 0; i < data[t].size(); ++i) {
            const Row &r = data[t][i];
            // A stepped statement must be reset before it can be bound again. Old bindings survive
            // a reset, so every parameter is bound anew for each row, including the NULL parent.
            sqlite3_reset(st);
            sqlite3_bind_int64(st, 1, sqlite3_int64(i));
            // SQLite integers are signed, so an id of 2^63 or more is stored as a negative number;
            // the cast back in plainLoad() restores the same bits.
            sqlite3_bind_int64(st, 2, sqlite3_int64(r.id));
            if (r.parent)
                sqlite3_bind_int64(st, 3, sqlite3_int64(r.parent));
            else
                sqlite3_bind_null(st, 3);
            const QByteArray name = r.name.toUtf8(), note = r.note.toUtf8(), code = r.code.toUtf8();
            // SQLite takes its own copy, because the byte arrays die at the end of this pass while
            // the statement keeps its bindings until they are replaced.
            sqlite3_bind_text(st, 4, name.constData(), name.size(), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 5, r.a);
            sqlite3_bind_int64(st, 6, r.b);
            sqlite3_bind_double(st, 7, r.c);
            sqlite3_bind_double(st, 8, r.d);
            sqlite3_bind_double(st, 9, r.date);
            sqlite3_bind_int(st, 10, r.flag);
            sqlite3_bind_text(st, 11, note.constData(), note.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 12, code.constData(), code.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 13, r.amount);
            check(sqlite3_step(st), db, "insert");
        }
        // Each statement has to be finalized before the close, which SQLite refuses while
        // statements are outstanding.
        sqlite3_finalize(st);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return seconds(t0, Clock::now());
}

// The plain program: read every row of every table into vectors.
double plainLoad(const QString &path, int tables, size_t *rowsRead)
{
    const auto t0 = Clock::now();
    sqlite3 *db = nullptr;
    // The connection is used by one thread only, so its mutex is left out and the plain side pays
    // nothing for locking.
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    std::vector<std::vector<Row>> all;
    all.resize(size_t(tables));
    size_t n = 0;
    for (int t = 0; t < tables; ++t) {
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(db, ("SELECT * FROM t" + std::to_string(t) + " ORDER BY _pos").c_str(), -1, &st, nullptr), db, "prepare");
        while (sqlite3_step(st) == SQLITE_ROW) {
            Row r;
            auto text = [&](int c) {
                return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
            };
            // Column 0 is _pos, so each field sits one above its index in kFields. A NULL parent
            // reads as 0, the mark for no parent.
            r.id = quint64(sqlite3_column_int64(st, 1));
            r.parent = quint64(sqlite3_column_int64(st, 2));
            r.name = text(3);
            r.a = sqlite3_column_int64(st, 4);
            r.b = sqlite3_column_int64(st, 5);
            r.c = sqlite3_column_double(st, 6);
            r.d = sqlite3_column_double(st, 7);
            r.date = sqlite3_column_double(st, 8);
            r.flag = sqlite3_column_int(st, 9) != 0;
            r.note = text(10);
            r.code = text(11);
            r.amount = sqlite3_column_double(st, 12);
            // The rows are kept, not just stepped over, so the plain side also pays for building
            // its data in memory, as the engine does.
            all[size_t(t)].push_back(std::move(r));
            ++n;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    *rowsRead = n;
    // The time is taken before the local vectors are destroyed, so freeing the rows is not
    // counted. The engine rounds in main() likewise stop their clock before the model goes away.
    return seconds(t0, Clock::now());
}

// Times whole batches and divides by their size, so the cost of reading the clock hardly shows in
// very short calls. The median of the batch averages damps outliers; with 50 batches it is the
// 26th smallest. fn gets a running index from 0, so callers can use a new key each time. Both
// counts must be at least 1.
template <class F>
double medianMicros(int batches, int perBatch, F fn)
{
    std::vector<double> t;
    for (int b = 0; b < batches; ++b) {
        const auto t0 = Clock::now();
        for (int i = 0; i < perBatch; ++i)
            fn(b * perBatch + i);
        t.push_back(seconds(t0, Clock::now()) * 1e6 / perBatch);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// A value equal to the limit still meets the goal. The verdict is only printed and does not affect
// the exit status.
void report(const char *what, double value, double limit, const char *unit)
{
    std::printf("%-58s %10.3f %-6s (goal <= %.2f: %s)\n", what, value, unit, limit, benchtiming::verdict(value <= limit));
}

} // namespace

// Generates the data, saves it on both sides, then measures memory, loading, lookups, filter scans
// and a million-row table. The order matters: the memory figure needs a heap cleared of the
// generated data, and the lookup tests reuse the first loaded model.
int main(int argc, char **argv)
{
    qvtStartPageThread(); // as the program runs
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to the minimum of 1000 rows.
    const int rows = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int tables = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QTemporaryDir dir;
    const QString enginePath = dir.filePath(QStringLiteral("bench.qvt"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.db"));
    // The fixed seed gives every run the same data, so figures of different runs can be compared.
    std::mt19937_64 rng(42);
    std::printf("table engine bench: %d tables x %d rows x 12 fields\n", tables, rows);

    std::vector<std::vector<Row>> data;
    for (int t = 0; t < tables; ++t)
        data.push_back(generate(rows, rng));

    double engineSave = 0;
    {
        // This model lives in its own block so that it is released before the memory baseline is
        // read.
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        m.setMode(qmDesign);
        QVTDatabase db = m.New(QStringLiteral("DB"));
        m.add(db);
        for (int t = 0; t < tables; ++t)
            buildTable(db, QStringLiteral("table%1").arg(t));
        m.setMode(qmLoad);
        for (int t = 0; t < tables; ++t)
            fill(db.tables().items(t), data[size_t(t)]);
        m.setMode(qmNormal);
        // The clock starts after the last mode switch, so building and filling the tables are not
        // counted as saving.
        const auto t0 = Clock::now();
        QVTModelPersistent(m).saveToFile(enginePath);
        engineSave = seconds(t0, Clock::now());
    }
    const double plainSaveTime = plainSave(plainPath, data);
    const qint64 fileSize = QFileInfo(enginePath).size();

    // memory first, on a quiet heap
    data.clear();
    // clear() alone keeps the capacity. The storage has to go back to the heap, and the trim then
    // returns it to the system; otherwise the load could reuse those pages and its growth would
    // look too small.
    data.shrink_to_fit();
    malloc_trim(0);
    const long rssBefore = rssBytes();
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    const auto l0 = Clock::now();
    QVTModelPersistent(m).loadFromFile(enginePath);
    const double firstLoad = seconds(l0, Clock::now());
    // Read before any lookup, so an index built on demand is not part of the memory figure.
    const long rssAfter = rssBytes();
    // the first lookup of each table after the load: the id index, if it is
    // built on demand, is built here
    double firstFind = 0, allFirstFinds = 0;
    for (int t = 0; t < tables; ++t) {
        QVTTable tt = m.findTable(QStringLiteral("DB"), QStringLiteral("table%1").arg(t));
        // The id is fetched before the clock starts, so only the lookup itself is timed.
        const quint64 id = tt.records(tt.recordCount() / 2).id64();
        const auto f0 = Clock::now();
        const bool found = !tt.findByID64(id).isNull();
        const double f = seconds(f0, Clock::now());
        if (!found)
            std::printf("findByID64 missed a loaded id\n");
        if (t == 0)
            firstFind = f;
        allFirstFinds += f;
    }
    size_t plainRows = 0;
    // Each side starts on a tidied heap: what the other side freed is
    // consolidated before, not during, its allocations.
    auto tidyHeap = [] { malloc_trim(0); };
    tidyHeap();
    // The first round adds the separately timed first lookups to the load, so that it covers the
    // same work as the later rounds, which look up one id per table inside their timing.
    std::vector<double> loadRatios{(firstLoad + allFirstFinds) / plainLoad(plainPath, tables, &plainRows)};
    // more rounds, the two sides alternating, for a ratio steady on a busy machine
    for (int round = 0; round < 4; ++round) {
        double engine = 0;
        tidyHeap();
        {
            QVTModel again = qvtEngine().createModel(true, EVLEngine());
            const auto a0 = Clock::now();
            QVTModelPersistent(again).loadFromFile(enginePath);
            for (int t = 0; t < tables; ++t) {
                QVTTable tt = again.findTable(QStringLiteral("DB"), QStringLiteral("table%1").arg(t));
                tt.findByID64(tt.records(0).id64());
            }
            engine = seconds(a0, Clock::now());
        }
        tidyHeap();
        loadRatios.push_back(engine / plainLoad(plainPath, tables, &plainRows));
    }
    // Five ratios in all, so the median is the third. Sorting also puts the best and worst rounds
    // at the front and back for the range printed below.
    std::sort(loadRatios.begin(), loadRatios.end());

    std::printf("\n");
    report("load and first lookup per table: engine / plain sqlite3", loadRatios[loadRatios.size() / 2], 1.5, "x");
    std::printf("  (rounds %.3f .. %.3f; first load %.3f s, its first lookups %.3f s)\n", loadRatios.front(), loadRatios.back(), firstLoad,
                allFirstFinds);
    report("first findByID64 after load (100,000-row table)", firstFind * 1e3, 1.0, "ms");
    report("save: engine / plain sqlite3 bulk insert", engineSave / plainSaveTime, 2.0, "x");
    report("memory: resident growth of the loaded model / file size", double(rssAfter - rssBefore) / double(fileSize), 2.5, "x");

    // lookups on one table of the loaded model
    QVTTable t0 = m.findTable(QStringLiteral("DB"), QStringLiteral("table0"));
    std::vector<quint64> ids;
    std::vector<QString> codes;
    std::vector<qint64> bs;
    for (int i = 0; i < t0.recordCount(); ++i) {
        ids.push_back(t0.records(i).id64());
        codes.push_back(t0.records(i).asString(QStringLiteral("code")));
        bs.push_back(t0.records(i).asInt64(QStringLiteral("b")));
    }
    std::shuffle(ids.begin(), ids.end(), rng);
    t0.locate(QStringLiteral("code"), codes[0]); // builds the index
    // 50 batches of 200 make 10,000 lookups; the modulo wraps around when the table has fewer
    // rows, as the minimum of 1000 does.
    const double locate = medianMicros(50, 200, [&](int i) { t0.locate(QStringLiteral("code"), codes[size_t(i) % codes.size()]); });
    report("locate on one field (index built), per lookup", locate, 5.0, "us");
    // An untimed first filter, so that an index built on demand is not charged to the lookups that
    // follow.
    t0.createRecordList(QStringLiteral("b = %1").arg(bs[0]));
    // The filter text is formatted inside the timed call with a changing constant, so the figure
    // includes making the text.
    const double eqFilter = medianMicros(50, 200, [&](int i) {
        t0.createRecordList(QStringLiteral("b = %1").arg(bs[size_t(i) % bs.size()]));
    });
    report("\"field = constant\" filter (index built), per lookup", eqFilter, 5.0, "us");

    // general filter scan against a hand-written loop over the same values
    struct Plain {
        qint64 a;
        QString name;
    };
    // The values are copied out of the records first, so the hand-written loop runs over plain
    // memory and sets a strict standard.
    std::vector<Plain> plain;
    for (int i = 0; i < t0.recordCount(); ++i)
        plain.push_back(Plain{t0.records(i).asInt64(QStringLiteral("a")), t0.records(i).asString(QStringLiteral("name"))});
    // 94 of the 100 values of a pass the first test and about a tenth of the names the second, so
    // roughly 9,400 of 100,000 rows match.
    const QString filter = QStringLiteral("(a > 5) and (name like '%x%')");
    size_t engineHits = 0, plainHits = 0;
    std::vector<double> scanRatios;
    for (int round = 0; round < 9; ++round) {
        // One batch of one call turns medianMicros() into a simple stopwatch; the median is taken
        // over the nine rounds instead.
        const double scanEngine = medianMicros(1, 1, [&](int) { engineHits = size_t(t0.createRecordList(filter).count()); });
        const double scanPlain = medianMicros(1, 1, [&](int) {
            // The loop gathers its matches rather than just counting them, since the engine also
            // has to produce a list.
            std::vector<const Plain *> hits;
            for (const Plain &p : plain)
                if (p.a > 5 && p.name.contains(QLatin1Char('x'), Qt::CaseInsensitive))
                    hits.push_back(&p);
            plainHits = hits.size();
        });
        scanRatios.push_back(scanEngine / scanPlain);
    }
    std::sort(scanRatios.begin(), scanRatios.end());
    if (engineHits != plainHits)
        std::printf("filter mismatch: engine %zu, loop %zu\n", engineHits, plainHits);
    report("filter scan \"(a > 5) and (name like '%x%')\": engine / loop", scanRatios[scanRatios.size() / 2], 3.0, "x");

    // findByID64 at 10^6 rows
    QVTModel big = qvtEngine().createModel(false, EVLEngine());
    QVTDatabase bdb = big.New(QStringLiteral("DB"));
    big.add(bdb);
    QVTTable bt = bdb.tables().New(0);
    bt.setName(QStringLiteral("big"));
    bt.tableSchema().fieldSchemas().add(qfkPrimaryKey).setFieldName(QStringLiteral("id"));
    bdb.tables().add(bt);
    std::vector<quint64> bigIds;
    {
        QVTRecordList list = qvtEngine().createRecordList();
        for (int i = 0; i < 1000000; ++i) {
            QVTRecord r = bt.newRecord();
            const quint64 id = rng();
            r.setID64(id);
            bigIds.push_back(id);
            list.add(r);
        }
        bt.append(list);
    }
    // Shuffled so that lookups jump around the table instead of following the insertion order,
    // which would favour the processor's caches.
    std::shuffle(bigIds.begin(), bigIds.end(), rng);
    {
        // The table goes through a file because this figure is about a freshly loaded model, on
        // which no lookup has run yet.
        const QString bigPath = dir.filePath(QStringLiteral("big.qvt"));
        QVTModelPersistent(big).saveToFile(bigPath);
        QVTModel loaded = qvtEngine().createModel(false, EVLEngine());
        QVTModelPersistent(loaded).loadFromFile(bigPath);
        QVTTable lt = loaded.findTable(QStringLiteral("DB"), QStringLiteral("big"));
        const auto f0 = Clock::now();
        lt.findByID64(bigIds[0]);
        report("first findByID64 after loading 10^6 rows", seconds(f0, Clock::now()) * 1e3, 1.0, "ms");
    }
    // One untimed lookup on the model built in memory, so that any work left to the first call
    // stays out of the median.
    bt.findByID64(bigIds[0]);
    // 200 batches of 1000 use 200,000 different positions of the shuffled list, so no position is
    // repeated.
    const double find = medianMicros(200, 1000, [&](int i) { bt.findByID64(bigIds[size_t(i) % bigIds.size()]); });
    report("findByID64 at 10^6 rows, median per lookup", find, 0.3, "us");
    std::printf("\n(file %lld bytes, %zu rows read by the plain program)\n", static_cast<long long>(fileSize), plainRows);
    return 0;
}
