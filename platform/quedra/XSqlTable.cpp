/*
 * Builds a SELECT for one table, loads all its rows into memory and serves them by position or by
 * id. Open() replaces the rows and drops the id index, which the first lookup by id builds again.
 * Records are returned as copies.
 */
#include "XSqlTable.h"

#include <sqlite3.h>

namespace XSQLite {

namespace {

std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled: a\"b becomes \"a\"\"b\".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string trimmed(const std::string &s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string columnList(const std::string &columns)
{
    std::string out;
    size_t start = 0;
    // Splits at each comma and skips empty parts: \"id, ,name\" gives two quoted names. Nothing
    // left means all columns. Since commas always split, an expression with a comma cannot be
    // passed.
    while (start <= columns.size()) {
        size_t comma = columns.find(',', start);
        if (comma == std::string::npos)
            comma = columns.size();
        const std::string name = trimmed(columns.substr(start, comma - start));
        if (!name.empty()) {
            if (!out.empty())
                out += ", ";
            out += quoteIdentifier(name);
        }
        start = comma + 1;
    }
    return out.empty() ? std::string("*") : out;
}

} // namespace

XSqlTable::XSqlTable(XSqlDatabase *database, const std::string &name, bool openAll)
    : m_db(database), m_name(name)
{
    if (openAll)
        Open(std::string(), std::string(), std::string());
}

bool XSqlTable::Open(const std::string &columns, const std::string &where, const std::string &order,
                     const std::vector<XSqlValue> &params)
{
    // Cleared before anything can throw, so a failed Open() leaves an empty table, not the old
    // rows.
    m_rows.clear();
    m_byId.clear();
    m_indexed = false;
    if (!m_db || !m_db->IsOpen())
        throw XSqlException(m_name + ": database is not open", SQLITE_MISUSE);
    std::string sql = "SELECT " + columnList(columns) + " FROM " + quoteIdentifier(m_name);
    // The where and order texts go in as SQL, unquoted; values for their placeholders come through
    // params.
    if (!trimmed(where).empty())
        sql += " WHERE " + where;
    if (!trimmed(order).empty())
        sql += " ORDER BY " + order;
    m_rows = m_db->Query(sql, params);
    return true;
}

XSqlRecord XSqlTable::GetRecord(int index) const
{
    if (index < 0 || index >= RecordCount())
        return XSqlRecord();
    return m_rows[size_t(index)];
}

XSqlRecord XSqlTable::GetRecordByKeyId(qint64 id) const
{
    if (!m_indexed) {
        // Runs backwards so that the first row with an id wins: if rows 0 and 3 share id 7, row 0
        // is inserted last and replaces 3. Rows without an id value count as id 0.
        for (int i = RecordCount() - 1; i >= 0; --i)
            m_byId.insert(m_rows[size_t(i)].GetValue("id").AsInt64(), i);
        m_indexed = true;
    }
    const auto it = m_byId.constFind(id);
    return it == m_byId.constEnd() ? XSqlRecord() : m_rows[size_t(*it)];
}

} // namespace XSQLite
