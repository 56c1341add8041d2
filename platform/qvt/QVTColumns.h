#pragma once
// Packed copies of a field's cells, for scans that read a few fields of
// every record of a large table: one byte and one number per record
// instead of the record's memory.
//
// A table keeps the copies it was asked for in step with value writes and
// appends at its end. Any other change of its records (inserts, removals,
// sorts, clears, loads, rollbacks of appends or removals) or of its schema
// drops them, and the next read makes them again from the records.
#include <QtGlobal>

#include <memory>
#include <vector>

class QVTTable;

class QVTColumn
{
public:
    // Records of the table when it was read, in table order.
    int size() const { return int(m_null.size()); }
    // As QVTRecordRef::dataIsNull.
    bool isNull(int i) const { return m_null[size_t(i)] != 0; }
    // Whether asUInt64 may be read: kept for integer and boolean fields.
    bool hasValues() const { return m_hasValues; }
    // As QVTRecordRef::asUInt64 (0 for a null cell).
    quint64 asUInt64(int i) const { return m_values[size_t(i)]; }
    const quint8 *nulls() const { return m_null.data(); }
    const quint64 *values() const { return m_hasValues ? m_values.data() : nullptr; }

private:
    friend struct QVTColumnAccess;
    std::vector<quint8> m_null;
    std::vector<quint64> m_values;
    bool m_hasValues = false;
};

namespace qvt {
// The field's cells of every record of the table, as they are now; later
// changes of the table leave the copy handed out as it is. Null for a
// null table, an unknown field and a calculated one (its values are worked
// out as they are read).
std::shared_ptr<const QVTColumn> readColumn(const QVTTable &table, int field);
// readColumn for each field; the copies the table lacks are made in one
// walk over its records.
std::vector<std::shared_ptr<const QVTColumn>> readColumns(const QVTTable &table, const std::vector<int> &fields);
} // namespace qvt
