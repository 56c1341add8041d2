#pragma once
// A live, filtered and sorted window on a table. Records appended,
// removed or changed in the table appear, vanish or move.
#include "QVTFilterRecordEvent.h"
#include "QVTRecord.h"

#include <memory>

namespace qvtd {
struct ViewData;
}
class QVTTable;

class QVTView
{
public:
    QVTView() = default;
    explicit QVTView(std::shared_ptr<qvtd::ViewData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }

    QVTTable table() const;
    QString filter() const;
    void setFilter(const QString &filter);
    QString sortExpr() const;
    // Stable sort by one field or several joined by ";"; a leading "-"
    // sorts a field descending. "" = table order.
    void sort(const QString &fields);
    int recordCount() const;
    QVTRecord records(int index) const;
    int indexOf(const QVTRecord &record) const;

private:
    std::shared_ptr<qvtd::ViewData> d;
};
