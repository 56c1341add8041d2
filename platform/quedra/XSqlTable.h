#pragma once
// The rows of one table of an open database, read into memory by Open.
#include "XSqlDatabase.h"

#include <QHash>

#include <string>
#include <vector>

namespace XSQLite {

class XSqlTable
{
public:
    XSqlTable() = default;
    // With openAll true every row and column is read at once.
    XSqlTable(XSqlDatabase *database, const std::string &name, bool openAll);

    const std::string &Name() const { return m_name; }
    bool IsValid() const { return m_db != nullptr && m_db->IsOpen(); }

    // Reads the rows. columns is a comma-separated list of column names
    // ("" for all); where and order are SQL texts written by the program
    // ("" for none) and may use "?" placeholders filled from params.
    // Throws XSqlException on an SQL error or a closed database.
    bool Open(const std::string &columns, const std::string &where, const std::string &order,
              const std::vector<XSqlValue> &params = {});

    int RecordCount() const { return int(m_rows.size()); }
    XSqlRecord GetRecord(int index) const;
    // The row whose "id" column holds the value; an invalid record when none.
    XSqlRecord GetRecordByKeyId(qint64 id) const;

private:
    XSqlDatabase *m_db = nullptr;
    std::string m_name;
    std::vector<XSqlRecord> m_rows;
    mutable QHash<qint64, int> m_byId;
    mutable bool m_indexed = false;
};

} // namespace XSQLite
