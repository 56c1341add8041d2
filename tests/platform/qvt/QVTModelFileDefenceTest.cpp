// Model files made to hurt: deep JSON, schemas that compute while read,
// cut and damaged files, FIFOs and WAL files. Every one is refused with a
// KRVException and the target model left as it was, or read without
// leaving anything beside the file.
#include "QVTTestFixture.h"
#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvttest;

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, and expectRefused
// then skips its load from bytes.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs SQL on a model file with SQLite itself, as a hostile tool would.
void edit(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    // sqlite3_exec runs all statements of the text in turn and stops at the first error. An UPDATE
    // that matches no row still counts as SQLITE_OK, so a wrong key or position shows up later,
    // when the load isn't refused.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Depth 3 gives "[[[]]]". Callers put this inside a JSON object, which adds one more level.
QString nested(int depth)
{
    return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
}

// Task i has id i and name "task i" and lies at row position i - 1. The fixture dies on return, so
// tests work from the file alone.
QString savedModel(const testsupport::TempDir &dir, const QString &name, int rows = 1)
{
    Fixture f;
    for (int i = 1; i <= rows; ++i)
        f.addTask(quint64(i), 0, QStringLiteral("task %1").arg(i), i);
    const QString path = dir.file(name);
    QVTModelPersistent(f.model).saveToFile(path);
    return path;
}

// The load throws KRVException (never anything else) and keeps the model.
void expectRefused(const QString &path, const char *messagePart = nullptr)
{
    // Task 9 marks the target. A file of one row has no id 9, and one of 5000 rows names it "task
    // 9", so a load that replaced the model, even in part, is seen at the last check.
    Fixture target;
    target.addTask(9, 0, QStringLiteral("kept"), 1);
    try {
        QVTModelPersistent(target.model).loadFromFile(path);
        ADD_FAILURE() << "loaded " << path.toStdString();
    } catch (const KRVException &e) {
        EXPECT_EQ(e.code(), KRVException::File);
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        // Without a message part, any KRVException with the File code and the path in its message
        // will do.
        if (messagePart) {
            EXPECT_TRUE(e.message().contains(QLatin1String(messagePart))) << e.message().toStdString();
        }
    } catch (...) {
        ADD_FAILURE() << "a load threw something else than KRVException";
    }
    // The same content is loaded again from memory, where no file can be checked first. It goes
    // into the same target, so the checks below cover both refusals.
    const QByteArray bytes = readAll(path);
    if (!bytes.isEmpty()) {
        EXPECT_THROW(QVTModelPersistent(target.model).loadFromData(bytes), KRVException);
    }
    ASSERT_TRUE(target.model.findTable(QStringLiteral("DB"), QStringLiteral("schedule")));
    EXPECT_EQ(target.schedule.findByID64(9).asString(QStringLiteral("name")), QStringLiteral("kept"));
}

} // namespace

TEST(QVTFileDefence, DeepJsonIsRefusedNotThrownThrough)
{
    testsupport::TempDir dir;
    // The outer shape is an ordinary object with an "ext" list of pairs; the depth alone, 21
    // arrays inside the object, is what should be refused.
    const QString deep = QStringLiteral("{\"ext\": [[\"k\", \"v\"]], \"x\": %1}").arg(nested(21));
    // The JSON goes into a quoted SQL literal, where a single quote has to be doubled.
    const QByteArray deepSql = deep.toUtf8().replace('\'', "''");
    struct Case {
        const char *name;
        QByteArray sql;
    };
    const Case cases[] = {
        {"model properties", "UPDATE qvt_model SET value = '" + deepSql + "' WHERE key = 'ext'"},
        {"field properties", "UPDATE qvt_field SET ext = '" + deepSql + "' WHERE position = 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = savedModel(dir, QLatin1String(c.name) + QStringLiteral(".qvt"));
        // The model is saved whole and then changed in one place, so a refusal can come from
        // nothing but that change.
        edit(path, c.sql.constData());
        expectRefused(path, "properties damaged");
    }

    // the JSON form: one level past its limit fails, its limit loads
    for (int depth : {201, 5000}) {
        SCOPED_TRACE(depth);
        // The arrays stand where the list of databases belongs. With the root object, 201 of them
        // make 202 levels.
        const QString json = QStringLiteral("{\"qvt\": 1, \"databases\": %1}").arg(nested(depth));
        expectRefused(dir.write(QStringLiteral("deep%1.json").arg(depth), json.toUtf8()));
    }
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    // With the root object these are 191 levels, under a key other than those the saved form uses.
    // The load has to get through them without throwing, though the root names no databases.
    EXPECT_NO_THROW(QVTModelPersistent(m).loadFromData(QStringLiteral("{\"qvt\": 1, \"x\": %1}").arg(nested(190)).toUtf8()));
}

TEST(QVTFileDefence, SchemasThatComputeWhileReadingAreRefused)
{
    testsupport::TempDir dir;
    // A plain index, a view or an extra table computes nothing costly, yet is refused like the
    // rest: the schema has to be the one a model file is saved with. The rtree case needs an
    // SQLite built with that module, or the edit itself fails.
    const struct {
        const char *name;
        const char *sql;
    } cases[] = {
        // a 900 MB text from each row, written into the schema as a
        // hostile tool would (SQLite itself would compute it here)
        {"virtual generated column",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE t0(_pos INTEGER PRIMARY KEY, c0, c1,"
         " c2 AS (printf(''%.*c'', 900000000, ''x'')), c3, c4, c5, c6, c7, c8, c9)' WHERE name = 't0'"},
        {"stored generated column",
         "ALTER TABLE t1 RENAME TO old; CREATE TABLE t1(_pos INTEGER PRIMARY KEY, c0, c1, c2, c3 AS (upper(c2)) STORED); DROP TABLE old"},
        {"virtual table", "DROP TABLE t1; CREATE VIRTUAL TABLE t1 USING rtree(_pos, a, b)"},
        {"index on an expression", "CREATE INDEX ix ON t0(printf('%.*c', 1000, c2))"},
        {"plain index", "CREATE INDEX ix ON t0(c2)"},
        {"foreign table", "CREATE TABLE extra(a)"},
        {"view", "CREATE VIEW v AS SELECT 1"},
        {"trigger", "CREATE TRIGGER tr AFTER INSERT ON t0 BEGIN SELECT 1; END"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = savedModel(dir, QLatin1String(c.name) + QStringLiteral(".qvt"));
        edit(path, c.sql);
        // All cases expect the same message, so a load that got past the schema and failed later
        // on a cell would still fail the test.
        expectRefused(path, "not a model file");
    }
}

TEST(QVTFileDefence, OversizedCellIsRefused)
{
    testsupport::TempDir dir;
    const QString path = savedModel(dir, QStringLiteral("big.qvt"), 2);
    // one cell past the limit, one at a size a model may hold
    edit(path, "UPDATE t0 SET c7 = zeroblob(129 * 1024 * 1024) WHERE _pos = 1; UPDATE t0 SET c7 = zeroblob(4096) WHERE _pos = 0");
    Fixture target;
    // 129 * 1024 * 1024 is 135266304 bytes in row 1. The exception type is checked here and,
    // below, that the target still has its table.
    EXPECT_THROW(QVTModelPersistent(target.model).loadFromFile(path), KRVException);
    ASSERT_TRUE(target.model.findTable(QStringLiteral("DB"), QStringLiteral("schedule")));

    // The smaller blob frees the pages of the large one but leaves them in the file; VACUUM gives
    // them back. It can't run inside a transaction, which holds here because sqlite3_exec commits
    // each statement by itself.
    edit(path, "UPDATE t0 SET c7 = zeroblob(1024 * 1024) WHERE _pos = 1; VACUUM");
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m).loadFromFile(path);
    QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    ASSERT_TRUE(s);
    // Column c7 of the file is the field "blob", and _pos = 1 is the second record, so the size
    // must be the 1048576 bytes just written.
    EXPECT_EQ(s.records(1).asVariant(QStringLiteral("blob")).toByteArray().size(), 1024 * 1024);
}

TEST(QVTFileDefence, CutAndDamagedFilesAreRefused)
{
    testsupport::TempDir dir;
    // 5000 rows make the file long enough that the third page from the end is neither the first
    // page nor before the start of the file.
    const QString path = savedModel(dir, QStringLiteral("full.qvt"), 5000);
    const QByteArray good = readAll(path);
    ASSERT_GT(good.size(), 16384);
    // SQLite keeps the page size as two bytes, high byte first: 0x10 0x00 gives 16 * 256 = 4096.
    // The casts to uchar keep a byte of 0x80 or more from turning negative where char is signed.
    const int pageSize = (uchar(good[16]) << 8) | uchar(good[17]);

    // The write starts at the third page from the end and skips the 8 bytes of a leaf page's
    // header. The 64 bytes after it are 32 two-byte cell pointers, which become 0xA5A5 = 42405,
    // past the end of a 4096-byte page. Size and file header stay right, so size checks can't find
    // this damage.
    QByteArray badPage = good;
    // the middle of a leaf page of rows: its cell pointers point anywhere
    for (int i = 0; i < 64; ++i)
        badPage[good.size() - 3 * pageSize + 8 + i] = char(0xA5);
    QByteArray staleCount = good.left(good.size() - pageSize);
    QByteArray oddSize = good.left(good.size() - 1);
    // SQLite believes the page count in the header only while this counter equals the change
    // counter. Flipping one bit parts them, so the count is taken from the file size and the
    // missing byte must be noticed by the size alone.
    oddSize[92] = char(oddSize[92] ^ 1); // page count of the header no longer trusted
    // The cuts differ in what gives them away. With the last page cut, the size is still whole
    // pages and just the header's count disagrees; 100 bytes are exactly SQLite's file header, and
    // 60 don't even hold that.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"one byte cut", good.left(good.size() - 1)},
        {"4000 bytes cut", good.left(good.size() - 4000)},
        {"last page cut", good.left(good.size() - pageSize)},
        {"all but the header", good.left(100)},
        {"less than a header", good.left(60)},
        {"size not whole pages", oddSize},
        {"page overwritten", badPage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(dir.write(QLatin1String(c.name) + QStringLiteral(".qvt"), c.bytes), "damaged");
    }

    // the untouched file still loads every row
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent(m).loadFromFile(path);
    QVTTable s = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
    ASSERT_TRUE(s);
    ASSERT_EQ(s.recordCount(), 5000);
    // Positions count from 0, so 4999 is the last row and holds task 5000.
    EXPECT_EQ(s.records(4999).asString(QStringLiteral("name")), QStringLiteral("task 5000"));
}

TEST(QVTFileDefence, OnlyRegularFilesAreOpened)
{
    testsupport::TempDir dir;
    const QString fifo = dir.file(QStringLiteral("model.qvt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(dir.file(QStringLiteral("folder.qvt")));
    // Each path hurts a plain open in its own way: a FIFO without a writer blocks, a folder has no
    // bytes to read, and /dev/zero never ends.
    for (const QString &path : {fifo, dir.file(QStringLiteral("folder.qvt")), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // The load runs on its own thread so that a blocked open can be timed. A load that
        // succeeds returns an empty string, which fails the message check, and an exception of
        // another type is rethrown by get().
        auto load = std::async(std::launch::async, [path] {
            QVTModel m = qvtEngine().createModel(true, EVLEngine());
            try {
                QVTModelPersistent(m).loadFromFile(path);
            } catch (const KRVException &e) {
                return e.message();
            }
            return QString();
        });
        // A future from std::async waits for its thread even when destroyed, so a reader left
        // blocked would hang the whole test run. O_NONBLOCK makes the writer's open return at once
        // if no reader is waiting.
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the open blocks";
            // let the blocked reader go: a writer opens and closes the FIFO
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_TRUE(load.get().contains(QLatin1String("not a regular file")));
    }
}

TEST(QVTFileDefence, ReadingLeavesNothingBesideTheFile)
{
    testsupport::TempDir dir;
    const QString path = savedModel(dir, QStringLiteral("wal model.qvt"), 3);
    // The WAL mode is stored in the file's header and outlasts the connection. Closing the last
    // connection removes the -wal file, which the next line confirms, so one found later would
    // come from the load.
    edit(path, "PRAGMA journal_mode=WAL");
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    const QByteArray before = readAll(path);
    QFile(path).setPermissions(QFile::ReadOwner);
    // The second load would meet whatever the first one left behind.
    for (int i = 0; i < 2; ++i) {
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        QVTModelPersistent(m).loadFromFile(path);
        EXPECT_EQ(m.findTable(QStringLiteral("DB"), QStringLiteral("schedule")).recordCount(), 3);
    }
    // The listing must hold the model alone: no -wal, -shm or journal file.
    EXPECT_EQ(QDir(dir.file(QString())).entryList(QDir::Files), QStringList{QStringLiteral("wal model.qvt")});
    EXPECT_EQ(readAll(path), before);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // names SQLite would read as URI parts
    for (const QString &name : {QStringLiteral("a?mode=rwc.qvt"), QStringLiteral("b#c%20d.qvt"), QStringLiteral("名称.qvt")}) {
        SCOPED_TRACE(name.toStdString());
        const QString p = savedModel(dir, name, 2);
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        QVTModelPersistent(m).loadFromFile(p);
        EXPECT_EQ(m.findTable(QStringLiteral("DB"), QStringLiteral("schedule")).recordCount(), 2);
    }
}

// Texts in number fields, as a hand-edited file holds them: both forms of
// model file read them by the engine's own text conversion (blank is an
// empty cell, surrounding blanks are dropped, a 64-bit text is exact) and
// name every cell whose text holds no number, while the file still loads.
TEST(QVTFileDefence, TextInNumberFieldsIsNamed)
{
    // The column number serves both as c<n> in the SQLite table and as the index in a JSON row.
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so a detour through double would
    // show as ...992. "no date" and the blank text both give an empty cell, but just the first is
    // noted.
    const struct {
        const char *field;
        int column;
        const char *text;
        QVariant value;
        bool noted;
    } cases[] = {
        {"order_no", 3, "abc", QVariant(0), true},
        {"order_no", 3, "", QVariant(), false},
        {"order_no", 3, "  12  ", QVariant(12), false},
        {"order_no", 3, "1e400", QVariant(0), true},
        {"order_no", 3, "12abc", QVariant(0), true},
        {"cost", 6, "1e400", QVariant(0), true},
        {"cost", 6, " 2.5 ", QVariant(2.5), false},
        {"big", 8, "9007199254740993", QVariant(Q_INT64_C(9007199254740993)), false},
        {"start_date_plan", 4, "no date", QVariant(), true},
        {"cost", 6, "x", QVariant(0), true},
    };
    const int rows = int(sizeof cases / sizeof cases[0]);
    Fixture f;
    // Case k becomes row k with id 100 + k, which the notes are checked against below.
    for (int k = 0; k < rows; ++k)
        f.addTask(quint64(100 + k), 0, QStringLiteral("case %1").arg(k), 1, QStringLiteral("2024-03-01"));
    f.schedule.records(0).setAsInt64(QStringLiteral("big"), Q_INT64_C(9007199254740993));
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("texts.qvt"));
    QVTModelPersistent(f.model).saveToFile(path);
    QJsonDocument json = QJsonDocument::fromJson(QVTModelPersistent(f.model).saveToJson());
    QJsonObject root = json.object();
    QJsonArray dbs = root.value(QStringLiteral("databases")).toArray();
    QJsonObject db = dbs.at(0).toObject();
    QJsonArray tables = db.value(QStringLiteral("tables")).toArray();
    QJsonObject schedule = tables.at(0).toObject();
    ASSERT_EQ(schedule.value(QStringLiteral("name")).toString(), QStringLiteral("schedule"));
    QJsonArray jsonRows = schedule.value(QStringLiteral("rows")).toArray();
    for (int k = 0; k < rows; ++k) {
        // The text is pasted between single quotes and before the last arg() call, so a new case
        // must hold neither a single quote nor a marker such as %3.
        edit(path, QStringLiteral("UPDATE t0 SET c%1 = '%2' WHERE _pos = %3")
                       .arg(cases[k].column)
                       .arg(QLatin1String(cases[k].text))
                       .arg(k)
                       .toUtf8()
                       .constData());
        QJsonArray row = jsonRows.at(k).toArray();
        row[cases[k].column] = QLatin1String(cases[k].text);
        jsonRows[k] = row;
    }
    // Qt's JSON values are copies, so the changed rows have to be put back level by level, from
    // the table out to the root.
    schedule.insert(QStringLiteral("rows"), jsonRows);
    tables[0] = schedule;
    db.insert(QStringLiteral("tables"), tables);
    dbs[0] = db;
    root.insert(QStringLiteral("databases"), dbs);
    const QByteArray jsonBytes = QJsonDocument(root).toJson();

    for (const bool sqlite : {true, false}) {
        SCOPED_TRACE(sqlite ? "SQLite" : "JSON");
        QVTModel m = qvtEngine().createModel(true, EVLEngine());
        QVTModelPersistent file(m);
        if (sqlite)
            file.loadFromFile(path);
        else
            file.loadFromData(jsonBytes);
        QVTTable t = m.findTable(QStringLiteral("DB"), QStringLiteral("schedule"));
        ASSERT_TRUE(t);
        ASSERT_EQ(t.recordCount(), rows);
        QVector<int> noted;
        for (int k = 0; k < rows; ++k) {
            SCOPED_TRACE(cases[k].text);
            const QVariant v = t.records(k).asVariant(QLatin1String(cases[k].field));
            // Validity comes first because an empty cell has no value to compare. Values are
            // compared as text, so an int and a 64-bit integer of the same number agree.
            EXPECT_EQ(v.isValid(), cases[k].value.isValid());
            if (cases[k].value.isValid()) {
                EXPECT_EQ(v.toString(), cases[k].value.toString());
            }
            if (cases[k].noted)
                noted.append(k);
        }
        // The count covers all noted cells, here six: cases 0, 3, 4, 5, 8 and 9. The examples stop
        // at kExamples.
        const QVTTextInNumbers &notes = file.textInNumbers();
        EXPECT_EQ(notes.count, noted.size());
        // the first few, named by table, field, row and text
        ASSERT_EQ(notes.examples.size(), QVTTextInNumbers::kExamples);
        // There must be more noted cases than examples, or the cap wouldn't be tested; keep this
        // in mind when removing cases.
        ASSERT_LT(QVTTextInNumbers::kExamples, noted.size());
        for (int i = 0; i < notes.examples.size(); ++i) {
            const auto &c = cases[noted[i]];
            const QVTTextInNumber &e = notes.examples[i];
            EXPECT_EQ(e.table, QStringLiteral("schedule"));
            EXPECT_EQ(e.field, QLatin1String(c.field));
            // Examples come in row order. The second one, noted[1] = 3, must give position 3, id
            // 103 and the text "1e400".
            EXPECT_EQ(e.position, noted[i]);
            EXPECT_TRUE(e.hasId);
            EXPECT_EQ(e.id, quint64(100 + noted[i]));
            EXPECT_EQ(e.text, QLatin1String(c.text));
        }
    }

    // an honest file notes nothing, and a new load forgets the last one's notes
    QVTModel m = qvtEngine().createModel(true, EVLEngine());
    QVTModelPersistent file(m);
    file.loadFromFile(path);
    for (const QByteArray &honest : {QVTModelPersistent(f.model).saveToData(), QVTModelPersistent(f.model).saveToJson()}) {
        // Loading the edited file first fills the notes again in each round, so the zero below
        // shows that the honest load cleared them, for both the SQLite and the JSON form.
        file.loadFromFile(path);
        file.loadFromData(honest);
        EXPECT_EQ(file.textInNumbers().count, 0);
        EXPECT_TRUE(file.textInNumbers().examples.isEmpty());
    }
}
