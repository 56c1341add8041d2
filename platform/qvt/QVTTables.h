#pragma once
// The tables of a database, in order.
#include "QVTTable.h"
#include "QVTTypes.h"

#include <memory>

namespace qvtd {
struct DatabaseData;
}

class QVTTables
{
public:
    QVTTables() = default;
    explicit QVTTables(std::shared_ptr<qvtd::DatabaseData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    int count() const;
    QVTTable items(int index) const;
    QVTTable operator[](int index) const { return items(index); }
    QVTTable find(const QString &name) const;
    // A new table of the kind (QVTTableKind), not yet in the database.
    QVTTable New(int kind = qtkNormal) const;
    void add(const QVTTable &table);
    void remove(const QVTTable &table);
    void clear();

private:
    std::shared_ptr<qvtd::DatabaseData> d;
};
