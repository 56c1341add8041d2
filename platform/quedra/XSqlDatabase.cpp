/*
 * Wraps one SQLite connection and turns failed calls into exceptions. Execute() and Query() both
 * get a bound statement from prepare(), step it to its end and let a Stmt finalize it. Query()
 * copies names and values out of SQLite, so its rows stay usable after the statement or the
 * database is closed.
 */
#include "XSqlDatabase.h"

#include <sqlite3.h>

#include <memory>

namespace XSQLite {

namespace {

struct StmtDeleter
{
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// SQLite's text and blob pointers hold only until the next step or finalize, so the bytes are
// copied with their explicit length, which keeps embedded NULs.
XSqlValue columnValue(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return XSqlValue(qint64(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return XSqlValue(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return XSqlValue(std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                     size_t(sqlite3_column_bytes(s, i))));
    case SQLITE_BLOB: {
        const char *p = static_cast<const char *>(sqlite3_column_blob(s, i));
        // SQLite returns a null pointer for a zero-length blob; it becomes an empty blob, not a
        // null value.
        return XSqlValue::blob(p ? std::string(p, size_t(sqlite3_column_bytes(s, i))) : std::string());
    }
    default:
        return XSqlValue();
    }
}

} // namespace

XSqlDatabase::~XSqlDatabase()
{
    Close();
}

bool XSqlDatabase::Open(const std::string &path, bool writable)
{
    // The old database goes first, so a failed Open() leaves the object closed rather than on the
    // previous file.
    Close();
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and is not created.
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite normally hands out a handle even when opening fails, and it must be closed.
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    m_path = path;
    // SQLite opens lazily: reading the schema tells a database from any other file.
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message is copied before its buffer is freed and the connection closed.
        const std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        Close();
        throw XSqlException(path + ": " + message, rc);
    }
    return true;
}

void XSqlDatabase::Close()
{
    if (m_db) {
        // The v2 call accepts statements that are still unfinalized and puts off the real close
        // until they are gone.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
}

void XSqlDatabase::fail(const std::string &what, int code) const
{
    throw XSqlException(what + ": " + (m_db ? sqlite3_errmsg(m_db) : "database is not open"), code);
}

sqlite3_stmt *XSqlDatabase::prepare(const std::string &sql, const std::vector<XSqlValue> &params)
{
    if (!m_db)
        fail(sql, SQLITE_MISUSE);
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), int(sql.size()), &raw, nullptr);
    if (rc != SQLITE_OK)
        fail(sql, rc);
    // Owns the statement while binding, so that a failed bind finalizes it when fail() throws.
    Stmt stmt(raw);
    for (size_t i = 0; i < params.size(); ++i) {
        const XSqlValue &p = params[i];
        // SQLite counts parameters from 1: params[0] goes to ?1.
        const int at = int(i) + 1;
        int brc = SQLITE_OK;
        switch (p.type()) {
        case XSqlValue::Null:
            brc = sqlite3_bind_null(raw, at);
            break;
        case XSqlValue::Integer:
            brc = sqlite3_bind_int64(raw, at, p.AsInt64());
            break;
        case XSqlValue::Real:
            brc = sqlite3_bind_double(raw, at, p.AsDouble());
            break;
        case XSqlValue::Text: {
            const std::string t = p.AsString();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because t ends with this
            // case.
            brc = sqlite3_bind_text(raw, at, t.data(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        case XSqlValue::Blob: {
            const std::string b = p.AsString();
            brc = sqlite3_bind_blob(raw, at, b.data(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (brc != SQLITE_OK)
            fail(sql, brc);
    }
    // Ownership passes to the caller, which must wrap the pointer in a Stmt at once.
    return stmt.release();
}

void XSqlDatabase::Execute(const std::string &sql, const std::vector<XSqlValue> &params)
{
    Stmt stmt(prepare(sql, params));
    int rc;
    // Rows are dropped, but stepping goes on until the statement has finished its work.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(sql, rc);
}

std::vector<XSqlRecord> XSqlDatabase::Query(const std::string &sql, const std::vector<XSqlValue> &params)
{
    Stmt stmt(prepare(sql, params));
    const int n = sqlite3_column_count(stmt.get());
    // One name list is shared by all rows instead of being copied into each.
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < n; ++i)
        names->push_back(sqlite3_column_name(stmt.get(), i));
    std::vector<XSqlRecord> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::vector<XSqlValue> values;
        values.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            values.push_back(columnValue(stmt.get(), i));
        rows.emplace_back(names, std::move(values));
    }
    // An error partway throws, so the caller never gets a partial row list.
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    return rows;
}

qint64 XSqlDatabase::LastInsertId() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : 0;
}

} // namespace XSQLite
