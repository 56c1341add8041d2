#pragma once
// The ordered field schemas of a table schema.
#include "QVTFieldSchema.h"

#include <memory>

namespace qvtd {
struct TableSchemaData;
}

class QVTFieldSchemas
{
public:
    QVTFieldSchemas() = default;
    explicit QVTFieldSchemas(std::shared_ptr<qvtd::TableSchemaData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    int count() const;
    QVTFieldSchema items(int index) const;
    QVTFieldSchema operator[](int index) const { return items(index); }
    // Name lookup: exact, then ignoring case, then also ignoring "_".
    QVTFieldSchema find(const QString &name) const;
    int indexOf(const QString &name) const;
    // Appends a field of the given kind (QVTFieldKind). A second primary
    // key replaces the first as the table's key.
    QVTFieldSchema add(int kind);
    void remove(int index);
    void remove(const QVTFieldSchema &field);
    // Changes the kind of the field at the index; values are kept.
    QVTFieldSchema changeKind(int index, int kind);

private:
    std::shared_ptr<qvtd::TableSchemaData> d;
};
