#pragma once
// An open SQLite database file.
#include "XSqlException.h"
#include "XSqlRecord.h"

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace XSQLite {

class XSqlDatabase
{
public:
    XSqlDatabase() = default;
    ~XSqlDatabase();
    XSqlDatabase(const XSqlDatabase &) = delete;
    XSqlDatabase &operator=(const XSqlDatabase &) = delete;

    // Opens an existing database file (UTF-8 path), for writing when
    // writable is true. False when the file is missing or cannot be opened;
    // throws XSqlException when the file is not an SQLite database.
    bool Open(const std::string &path, bool writable);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    const std::string &Path() const { return m_path; }

    // Runs one statement with bound parameters (?1, ?2, ... or ?).
    void Execute(const std::string &sql, const std::vector<XSqlValue> &params = {});
    // Runs a query and returns its rows.
    std::vector<XSqlRecord> Query(const std::string &sql, const std::vector<XSqlValue> &params = {});
    qint64 LastInsertId() const;

    sqlite3 *Handle() const { return m_db; }

private:
    sqlite3_stmt *prepare(const std::string &sql, const std::vector<XSqlValue> &params);
    [[noreturn]] void fail(const std::string &what, int code) const;

    sqlite3 *m_db = nullptr;
    std::string m_path;
};

} // namespace XSQLite
