/*
 * Loads the id-to-family-name table of a package's SQLite file into a hash. The database is opened
 * read-only, restricted, and checked for the expected table and for damage before a row is read.
 * Failures return false with a message, and the small owners release the statements and the
 * connection on each way out.
 */
#include "velotrand/ElementNames.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace velo_trand {

namespace {

// Passed to sqlite3_limit: a text, blob or row above 1 MiB makes SQLite report an error instead of
// allocating it.
constexpr int kMaxCellBytes = 1 << 20;

// Must be declared before the statements that use it: destruction runs in reverse, and
// sqlite3_close refuses a connection with unfinalized statements.
struct Db {
    sqlite3 *h = nullptr;
    ~Db() { sqlite3_close(h); }
};

struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(QString *error, const QString &why)
{
    if (error) *error = why;
    return false;
}

// The first column of the statement's only row as an integer; -1 on error.
qint64 single(sqlite3 *h, const char *sql)
{
    Stmt st;
    if (sqlite3_prepare_v2(h, sql, -1, &st.s, nullptr) != SQLITE_OK || sqlite3_step(st.s) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(st.s, 0);
}

} // namespace

bool ReadElementNames(const QString &databasePath, QHash<int, QString> &names, QString *error)
{
    // Cleared first, so a failure never leaves names from an earlier call.
    names.clear();
    const QFileInfo info(databasePath);
    if (!info.isFile()) return fail(error, QStringLiteral("not a file: %1").arg(databasePath));
    // Immutable: no journal or "-wal" file is made or read beside it.
    const QByteArray uri = QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded() + "?immutable=1";
    Db db;
    if (sqlite3_open_v2(uri.constData(), &db.h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db.h)));
    sqlite3_db_config(db.h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db.h, SQLITE_LIMIT_LENGTH, kMaxCellBytes);
    if (single(db.h, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'element'") != 1)
        return fail(error, QStringLiteral("no element table in %1").arg(databasePath));
    if (single(db.h, "SELECT count(*) FROM pragma_table_xinfo('element') WHERE hidden <> 0") != 0)
        return fail(error, QStringLiteral("computed columns in the element table of %1").arg(databasePath));
    {
        Stmt st;
        if (sqlite3_prepare_v2(db.h, "PRAGMA quick_check(1)", -1, &st.s, nullptr) != SQLITE_OK ||
            sqlite3_step(st.s) != SQLITE_ROW ||
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.s, 0))) != QLatin1String("ok"))
            return fail(error, QStringLiteral("damaged file: %1").arg(databasePath));
    }
    Stmt st;
    if (sqlite3_prepare_v2(db.h, "SELECT id, family_name FROM main.element", -1, &st.s, nullptr) != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db.h)));
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st.s, 1));
        // A NULL name is stored as empty text, and a repeated id keeps the row read last.
        names.insert(sqlite3_column_int(st.s, 0), QString::fromUtf8(text ? text : ""));
    }
    // The loop also ends on an error, so a partly filled hash is dropped.
    if (rc != SQLITE_DONE) {
        names.clear();
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db.h)));
    }
    return true;
}

} // namespace velo_trand
