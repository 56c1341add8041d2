// Material tables of 10^5 elements (10^6 quantity rows, 2*10^5 rebar rows)
// against a hand loop summing the same quantities by the same keys; the
// CSV files against fwrite of the same bytes (and checks the bytes against
// the cell writer's); formula evaluations against muParser with its
// variables bound by hand. Prints each ratio.
#include <BenchTiming.h>
#include <CommonServices.h>
#include <EdoManager.h>
#include <EdoPropertyAndQuantity.h>
#include <EdoQueries.h>
#include <Global.h>
#include <ElementQtyCalculator.h>
#include <QVT.h>
#include <SyncMaterial.h>
#include <XSqlDatabase.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <muParser.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>
#include <memory>

namespace {

// main fills one of these on its own stack and points EdoManager::s_pSelf at it, so code that asks
// for the shared manager finds the bench's elements.
class Manager : public EdoManager
{
};

// Declares one table whose first field is the UInt64 primary key "id", followed by the given
// (name, type, master) triples. A non-null master turns the field into a foreign key to that
// table; the hand loop depends on this when it evaluates "~schedule_id.start_date_plan". main
// calls it while the model is in design mode.
void addTable(QVTDatabase db, const char *name, std::initializer_list<std::tuple<const char *, int, const char *>> fields)
{
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(QLatin1String(name));
    QVTFieldSchema key = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    key.setFieldName(QStringLiteral("id"));
    key.setDataType(qdtUInt64);
    for (const auto &f : fields) {
        QVTFieldSchema s = t.tableSchema().fieldSchemas().add(std::get<2>(f) ? qfkForeignKey : qfkData);
        s.setFieldName(QLatin1String(std::get<0>(f)));
        s.setDataType(std::get<1>(f));
        if (std::get<2>(f))
            s.foreignKeySchema().setMasterTableName(QLatin1String(std::get<2>(f)));
    }
    db.tables().add(t);
}

// Reads the clock without restarting it, so a caller restarts the timer before each piece of work
// it wants to time alone.
double seconds(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Takes its own copy because it sorts. For an even count it gives the upper of the two middle
// values, and the vector must not be empty; with the five rounds used here it picks index 2 after
// sorting.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string listed(const std::vector<double> &v)
{
    std::string out;
    // Room for one ratio with its leading space. snprintf cuts a longer number off at this size
    // instead of writing past the end.
    char one[32];
    for (double x : v) {
        std::snprintf(one, sizeof one, out.empty() ? "%.2f" : " %.2f", x);
        out += one;
    }
    return out;
}

// The files' bytes as the cell writer gives them: each cell through
// SyncMaterial::appendCsvCell, integers in decimal, floating point as
// "%.9f", nulls of other types empty, then the user context.
QList<QByteArray> referenceCsv(const QVTModel &model, const QStringList &files)
{
    // The three context cells are the same on every row, so they are built once and appended to
    // each data row below. The last argument is true just for the cell that ends a row, here and
    // in the header.
    QString context;
    SyncMaterial::appendCsvCell(context, QString::number(Global::instance()->projectId), false);
    SyncMaterial::appendCsvCell(context, QString::number(Global::instance()->orgId), false);
    SyncMaterial::appendCsvCell(context, Global::instance()->tenantID, true);
    QList<QByteArray> out;
    const QVTDatabase db = model.databases(0);
    for (const QString &file : files) {
        // The file name without its last suffix is the table name, so "floor.csv" is checked
        // against the table "floor".
        const QVTTable table = db.findTable(QFileInfo(file).completeBaseName());
        const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
        QString line;
        // The header names the primary key column "id" whatever the field itself is called; the
        // other columns keep their field names. The three context columns follow in the same order
        // as the context cells.
        for (int i = 0; i < fields.count(); ++i)
            SyncMaterial::appendCsvCell(line,
                                        fields.items(i).fieldKind() == qfkPrimaryKey ? QStringLiteral("id")
                                                                                     : fields.items(i).fieldName(),
                                        false);
        SyncMaterial::appendCsvCell(line, QStringLiteral("project_id"), false);
        SyncMaterial::appendCsvCell(line, QStringLiteral("org_id"), false);
        SyncMaterial::appendCsvCell(line, QStringLiteral("tenant_id"), true);
        QByteArray bytes = line.toUtf8();
        for (int r = 0; r < table.recordCount(); ++r) {
            const QVTRecord record = table.records(r);
            line.clear();
            for (int i = 0; i < fields.count(); ++i) {
                const int type = fields.items(i).dataType();
                QString cell;
                // Text fields go on to asString even when they are null, while a null of another
                // type skips the switch and leaves the cell empty, not "0".
                if (qvt::isTextType(type) || !record.dataIsNull(i)) {
                    switch (type) {
                    case qdtBoolean:
                        cell = record.asBoolean(i) ? QStringLiteral("1") : QStringLiteral("0");
                        break;
                    case qdtInteger:
                    case qdtSmallInt:
                    case qdtByte:
                    case qdtWord:
                    case qdtLongWord:
                        cell = QString::number(record.asInteger(i));
                        break;
                    case qdtInt64:
                        cell = QString::number(record.asInt64(i));
                        break;
                    case qdtUInt64:
                        cell = QString::number(record.asUInt64(i));
                        break;
                    case qdtFloat:
                    case qdtDecimal: {
                        // Large enough for any finite double in this format: the largest has 309
                        // digits before the point, and with a sign, the point, nine decimals and
                        // the ending zero byte that makes 321 characters.
                        char number[400];
                        std::snprintf(number, sizeof number, "%.9f", record.asFloat(i));
                        cell = QLatin1String(number);
                        break;
                    }
                    default:
                        cell = record.asString(i);
                    }
                }
                SyncMaterial::appendCsvCell(line, cell, false);
            }
            bytes += (line + context).toUtf8();
        }
        out << bytes;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double scale = argc > 1 ? QString::fromLatin1(argv[1]).toDouble() : 1.0;
    // At least 100 elements, so that every one of the 100 tasks gets a link below even at a tiny
    // scale. An argument that is not a number gives scale 0 and therefore this minimum.
    const int elements = qMax(100, int(100000 * scale));
    const int floors = 10, tasks = 100;
    QTemporaryDir dir;

    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    // Tables are declared in design mode, and the model goes to normal mode before the first row
    // is made.
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("bench"));
    model.add(db);
    addTable(db, "floor", {{"building_id", qdtUInt64, nullptr}});
    addTable(db, "schedule", {{"start_date_plan", qdtString, nullptr}, {"end_date_plan", qdtString, nullptr},
                              {"start_date_real", qdtString, nullptr}, {"end_date_real", qdtString, nullptr}});
    addTable(db, "schedule_edo", {{"schedule_id", qdtUInt64, "schedule"}, {"edo_id", qdtUInt64, nullptr},
                                  {"floor_id", qdtUInt64, nullptr}});
    addTable(db, "element_type_quantity",
             {{"element_type_id", qdtInt64, nullptr}, {"code", qdtString, nullptr}, {"is_enable_sum", qdtBoolean, nullptr}});
    addTable(db, "segment", {{"name", qdtString, nullptr}});
    model.setMode(qmNormal);
    // The lookup keeps its own handle on the database. It is taken out again at the end of main.
    CommonServices::setTableLookup([db](const QString &n) { return db.findTable(n); });
    {
        QVTTable f = db.findTable(QStringLiteral("floor"));
        for (int i = 1; i <= floors; ++i) {
            QVTRecord r = f.newRecord();
            r.setID64(quint64(i));
            // Even floors belong to building 1 and odd ones to building 2, five floors each.
            r.setAsUInt64(QStringLiteral("building_id"), 1 + quint64(i % 2));
            f.append(r);
        }
        QVTTable etq = db.findTable(QStringLiteral("element_type_quantity"));
        QVTRecord q = etq.newRecord();
        // The type id and the code tie three places together: the elements made below all have
        // type 1000, and "TJ" is the code that the quantity rows use for k = 0 and that the hand
        // loop sums.
        q.setAsInt64(QStringLiteral("element_type_id"), 1000);
        q.setAsString(QStringLiteral("code"), QStringLiteral("TJ"));
        q.setAsBoolean(QStringLiteral("is_enable_sum"), true);
        etq.append(q);
        QVTTable s = db.findTable(QStringLiteral("schedule"));
        QVTTable se = db.findTable(QStringLiteral("schedule_edo"));
        QVTRecordList taskRows = QVTRecordList::create(), links = QVTRecordList::create();
        // Task i + 1 starts i days after 1 January 2024, so the 100 tasks have 100 different start
        // dates, the last on 9 April. The real start is a day after the planned one, and
        // end_date_real is left unset.
        for (int i = 0; i < tasks; ++i) {
            QVTRecord r = s.newRecord();
            r.setID64(quint64(i + 1));
            const QDate d = QDate(2024, 1, 1).addDays(i);
            r.setAsString(QStringLiteral("start_date_plan"), d.toString(Qt::ISODate));
            r.setAsString(QStringLiteral("end_date_plan"), d.addDays(5).toString(Qt::ISODate));
            r.setAsString(QStringLiteral("start_date_real"), d.addDays(1).toString(Qt::ISODate));
            taskRows.add(r);
        }
        s.append(taskRows);
        for (int i = 1; i <= elements; ++i) {
            QVTRecord r = se.newRecord();
            // Element i goes to task 1 + i % 100 and floor 1 + i % 10. As 10 divides 100, the
            // elements of one task share one floor, so building, floor, type and dates together
            // give 100 different keys. The floor formula must stay the same as the one used for
            // the Edo objects below, or links and elements would name different floors.
            r.setAsUInt64(QStringLiteral("schedule_id"), quint64(1 + i % tasks));
            r.setAsUInt64(QStringLiteral("edo_id"), quint64(i));
            r.setAsUInt64(QStringLiteral("floor_id"), quint64(1 + i % floors));
            links.add(r);
        }
        se.append(links);
    }

    const QString dbPath = dir.filePath(QStringLiteral("model.db"));
    // Leaves an empty file at the path for Open to work on; SQLite takes an empty file as an empty
    // database. The temporary QFile closes it at the end of the statement.
    QFile(dbPath).open(QIODevice::WriteOnly);
    XSQLite::XSqlDatabase store;
    store.Open(dbPath.toStdString(), true);
    store.Execute("CREATE TABLE edo_quantity (edo_id INTEGER, code TEXT, name TEXT, unit TEXT, display_index REAL,"
                  " value REAL, is_shown INTEGER, is_enabled INTEGER)");
    store.Execute("CREATE TABLE edo_bar_quantity (edo_id INTEGER, seq INTEGER, grade TEXT, count INTEGER,"
                  " diameter REAL, multiplier REAL, type_code INTEGER, class_code INTEGER, joint_type_code INTEGER,"
                  " weight REAL)");
    store.Execute("CREATE TABLE edo_property (edo_id INTEGER, seq INTEGER, code TEXT, name TEXT, group_name TEXT,"
                  " value_type INTEGER, value TEXT, is_shown INTEGER, display_index REAL, flag INTEGER)");
    const std::string n = std::to_string(elements);
    // Counts the element ids in e and 0 to 9 in c, and crosses them for ten rows per element. k =
    // 0 is "TJ", the others are "Q1" to "Q9". The value is (id % 97) * 0.25 + k, so element 100
    // with k = 2 gets 3 * 0.25 + 2 = 2.75.
    store.Execute("WITH RECURSIVE e(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM e WHERE id < " + n +
                  "), c(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM c WHERE k < 9)"
                  " INSERT INTO edo_quantity SELECT id, CASE k WHEN 0 THEN 'TJ' ELSE 'Q' || k END,"
                  " CASE k WHEN 0 THEN '体积' ELSE 'q' || k END, 'm3', k, (id % 97) * 0.25 + k, 1, 1 FROM e, c");
    // Two bars per element, which differ in seq and joint type (3 and 5) but weigh the same.
    // Element 14 gets 14 % 13 + 0.5 = 1.5 for each, so the hand loop adds 3.0 for it.
    store.Execute("WITH RECURSIVE e(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM e WHERE id < " + n +
                  "), s(k) AS (SELECT 1 UNION ALL SELECT 2)"
                  " INSERT INTO edo_bar_quantity SELECT id, k, 'HRB400', 4, 12, 2, 0, 1, k * 2 + 1, id % 13 + 0.5"
                  " FROM e, s");
    Manager manager;
    // Set before the elements and quantities are loaded. The elements are added first because
    // loadEdoPropAndQty is handed the manager along with the store.
    EdoManager::s_pSelf = &manager;
    for (int i = 1; i <= elements; ++i) {
        Edo *e = new Edo(quint64(i), quint64(1 + i % floors));
        e->setTypeId(1000);
        e->setSpecialtyId(1);
        manager.addEdo(e);
    }
    // The source returns the address of a local database, so it has to be cleared before main
    // ends, as the last lines do.
    XSQLite::XSqlDatabase *storePtr = &store;
    EdoPropertyAndQuantity::setDatabaseSource([storePtr] { return storePtr; });
    EdoPropertyAndQuantity::instance()->loadEdoPropAndQty(&store, &manager);
    const QStringList summable = GlobalUtils::summableQuantityKeys();

    // --- the material tables ---
    SyncMaterial material;
    QElapsedTimer t;
    t.start();
    material.buildMaterialTables();
    const double build = seconds(t);

    // the hand loop: the same quantities summed by the same keys
    t.restart();
    QHash<QString, double> sums;
    {
        const auto &quantities = EdoPropertyAndQuantity::instance()->getAllNoBarQuanity();
        const auto &bars = EdoPropertyAndQuantity::instance()->getAllBarQuantity();
        const QVTTable floorTable = db.findTable(QStringLiteral("floor"));
        const QVTTable links = db.findTable(QStringLiteral("schedule_edo"));
        // Plan and real start date by element id. Each lookup follows the foreign key schedule_id
        // to the task's row. Filling this table is part of the hand loop's measured time, just as
        // the loop over the elements is.
        QHash<quint64, QPair<QString, QString>> dates;
        for (int i = 0; i < links.recordCount(); ++i) {
            const QVTRecord r = links.records(i);
            dates.insert(r.asUInt64(QStringLiteral("edo_id")),
                         qMakePair(r.evalExpr(QStringLiteral("~schedule_id.start_date_plan")).asString(),
                                   r.evalExpr(QStringLiteral("~schedule_id.start_date_real")).asString()));
        }
        for (const auto &floor : manager.getAllEdo())
            for (const Edo *e : floor) {
                const quint64 building = floorTable.findByID64(e->floorID()).asUInt64(QStringLiteral("building_id"));
                // An element without a link would get two empty strings here and so a key with
                // empty dates.
                const auto d = dates.value(e->ID());
                GlobalUtils::SegmentShareMap shares;
                GlobalUtils::addEdoSegmentShares(e, shares);
                // Element 1 is on floor 2 of building 1 and linked to task 2, which gives
                // "1-2-1000-2024-01-02-2024-01-03". The dates go in through one two-argument arg
                // call, which replaces both places in a single pass.
                const QString key = QStringLiteral("%1-%2-%3-%4-%5")
                                        .arg(building).arg(e->floorID()).arg(e->elementTypeID()).arg(d.first, d.second);
                const EdoQuantity q = quantities.value(e->ID()).value(QStringLiteral("TJ"));
                sums[key] += q.value;
                // An element's shares come on top of its whole amount: the plain key gets the full
                // value, and the key with the share's own id appended gets the value times that
                // share.
                for (auto s = shares.cbegin(); s != shares.cend(); ++s)
                    sums[key + QLatin1Char('-') + QString::number(s.key())] += q.value * double(s.value().second);
                // Weights live in the same hash as the volumes; the leading "b" keeps the two sums
                // for one key apart.
                for (const EdoBarQuantity &b : bars.value(e->ID()))
                    sums[QLatin1Char('b') + key] += b.weight;
            }
    }
    const double hand = seconds(t);
    std::printf("buildMaterialTables: %.3f s, hand loop %.3f s, ratio %.2f (goal <= 2: %s, and <= 10 s: %s) [%d keys]\n",
                build, hand, build / hand, benchtiming::verdict(build / hand <= 2), benchtiming::verdict(build <= 10),
                sums.size());

    // --- the CSV files against fwrite of the same bytes ---
    // Both sides write into memory-backed files (/dev/shm where there is
    // one), so that the disk's speed and its write-back, which neither side
    // controls, enter neither time. Judged: rounds in which both write into
    // new files (a folder of their own each, nothing removed until the
    // end), taking turns at going first, after each side wrote once
    // untimed; the median of the rounds' ratios. Then rounds of both
    // writing again after their files were removed, where the system hands
    // out the pages freed just before.
    const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
    // With no /dev/shm the folder can't be made and isValid is false, in which case the files go
    // into the ordinary temporary folder.
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/quillon-csv-XXXXXX"));
    // Both operands are objects of the same type, so the reference binds to the chosen folder
    // itself and makes no copy. The report further down relies on that when it compares addresses
    // to say where the files went.
    const QTemporaryDir &outDir = inMemory && memoryDir.isValid() ? memoryDir : dir;
    int folders = 0;
    // The counter only goes up, so every call gives a folder that has not been written into
    // before.
    const auto newFolder = [&] {
        const QString path = outDir.filePath(QStringLiteral("out%1").arg(folders++));
        QDir().mkpath(path);
        return path;
    };
    QList<QByteArray> contents;
    // Reads contents at the time of the call, so contents must already hold the writer's files;
    // before that it would write nothing and the comparison would mean nothing.
    const auto writeRaw = [&](const QString &folder) {
        int k = 0;
        for (const QByteArray &c : contents) {
            const QString path = folder + QStringLiteral("/raw%1.csv").arg(k++);
            FILE *out = std::fopen(path.toLocal8Bit().constData(), "wb");
            std::fwrite(c.constData(), 1, size_t(c.size()), out);
            std::fflush(out);
            std::fclose(out);
        }
    };
    // This first run of the writer does double duty: its time is reported as "first", and its
    // files supply the bytes that the fwrite side writes in every round.
    const QString csv = newFolder();
    t.restart();
    material.writeCsvFiles(csv);
    const double first = seconds(t);
    qint64 bytes = 0;
    for (const QString &f : QDir(csv).entryList(QDir::Files)) {
        QFile in(csv + QLatin1Char('/') + f);
        in.open(QIODevice::ReadOnly);
        contents << in.readAll();
        bytes += contents.last().size();
    }
    // Both lists follow the same directory listing, so they are compared file by file in the same
    // order. A differing count of files also makes them unequal.
    const bool sameBytes = contents == referenceCsv(material.model(), QDir(csv).entryList(QDir::Files));
    writeRaw(newFolder()); // the floor's first write, untimed like the writer's
    // Rounds taking turns at going first; folderFor(mine) gives the folder
    // each side writes into. Ratios and both sides' times, per round.
    struct Rounds
    {
        std::vector<double> ratios, ours, theirs;
    };
    const int rounds = 5;
    const auto timeRounds = [&](const std::function<QString(bool)> &folderFor) {
        Rounds out;
        for (int round = 0; round < rounds; ++round) {
            double ours = 0, theirs = 0;
            for (int turn = 0; turn < 2; ++turn) {
                // In round 0 our writer goes first, in round 1 fwrite does, and so on. Over five
                // rounds ours is first three times.
                const bool mine = (turn == 0) == (round % 2 == 0);
                // Asked for before the clock restarts, so making a folder or removing old files is
                // not in either side's time.
                const QString folder = folderFor(mine);
                t.restart();
                if (mine)
                    material.writeCsvFiles(folder), ours = seconds(t);
                else
                    writeRaw(folder), theirs = seconds(t);
            }
            // Dividing within a round compares two runs made right after each other, which a slow
            // stretch of the machine tends to hit alike.
            out.ratios.push_back(ours / theirs);
            out.ours.push_back(ours);
            out.theirs.push_back(theirs);
        }
        return out;
    };
    // Each turn gets a folder of its own, ten over the five rounds, whichever side is writing.
    const Rounds fresh = timeRounds([&](bool) { return newFolder(); });
    std::printf("writeCsvFiles into new files (%s): %.3f s (first %.3f s) for %lld bytes, fwrite %.3f s (medians of"
                " %d rounds), rounds' ratios %s, median %.2f (goal <= 1.3: %s); bytes equal to the cell writer's: %s\n",
                &outDir == &memoryDir ? "in memory, /dev/shm" : "on disk", median(fresh.ours), first,
                static_cast<long long>(bytes), median(fresh.theirs), rounds,
                listed(fresh.ratios).c_str(), median(fresh.ratios), benchtiming::verdict(median(fresh.ratios) <= 1.3),
                sameBytes ? "yes" : "NO");
    // both folders written once, so that every round removes files first
    const QString mineAgain = newFolder(), rawAgain = newFolder();
    material.writeCsvFiles(mineAgain);
    writeRaw(rawAgain);
    const Rounds again = timeRounds([&](bool mine) {
        QDir folder(mine ? mineAgain : rawAgain);
        for (const QString &f : folder.entryList({QStringLiteral("*.csv")}, QDir::Files))
            folder.remove(f);
        return folder.path();
    });
    std::printf("writeCsvFiles again after removing: %.3f s, fwrite %.3f s (medians of %d rounds), rounds' ratios %s,"
                " median %.2f\n",
                median(again.ours), median(again.theirs), rounds, listed(again.ratios).c_str(), median(again.ratios));

    // --- formula evaluations ---
    // rounds taking turns at going first; the ratio judged is the median
    const int evaluations = qMax(1000, int(1000000 * scale));
    ElementQtyCalculator calc;
    // The slots are fetched once, before the expression is set, and the loop writes through them
    // on every pass. It therefore needs the addresses to stay valid after setExpression.
    double *a = calc.variableSlot(QStringLiteral("[wqnczhsjsjmj]"));
    double *b = calc.variableSlot(QStringLiteral("[nqzhsjsjmj]"));
    calc.setExpression(QStringLiteral("[wqnczhsjsjmj]+[nqzhsjsjmj]"));
    mu::Parser parser;
    double va = 0, vb = 0;
    // muParser keeps the address, not the value, so assigning va and vb is enough to change the
    // next Eval.
    parser.DefineVar("_a", &va);
    parser.DefineVar("_b", &vb);
    parser.SetExpr("_a+_b");
    std::vector<double> formulaRatios;
    double oursTotal = 0, theirsTotal = 0;
    bool equal = true;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0, theirs = 0, total = 0, total2 = 0;
        for (int turn = 0; turn < 2; ++turn) {
            t.restart();
            if ((turn == 0) == (round % 2 == 0)) {
                for (int i = 0; i < evaluations; ++i) {
                    *a = i;
                    *b = 0.5 * i;
                    total += calc.evaluate();
                }
                ours = seconds(t);
            } else {
                for (int i = 0; i < evaluations; ++i) {
                    va = i;
                    vb = 0.5 * i;
                    total2 += parser.Eval();
                }
                theirs = seconds(t);
            }
        }
        // Exact equality is fair here. Both sides add 1.5 * i in the same order, and these sums
        // are multiples of 0.5 that stay far below 2^53 (749,999,250,000 for a million
        // evaluations), so a double holds them without rounding.
        equal = equal && total == total2;
        formulaRatios.push_back(ours / theirs);
        oursTotal += ours / rounds;
        theirsTotal += theirs / rounds;
    }
    std::printf("formula evaluations: %d in %.3f s, muParser by hand %.3f s (means of %d rounds), rounds' ratios %s,"
                " median %.2f (goal <= 1.2: %s)%s\n",
                evaluations, oursTotal, theirsTotal, rounds, listed(formulaRatios).c_str(), median(formulaRatios),
                benchtiming::verdict(median(formulaRatios) <= 1.2), equal ? "" : " VALUES DIFFER");

    // The quantities go first, then the source that points at store, then the table lookup, while
    // the local database and model still exist.
    EdoPropertyAndQuantity::destroy();
    EdoPropertyAndQuantity::setDatabaseSource(nullptr);
    CommonServices::setTableLookup(nullptr);
    return 0;
}
