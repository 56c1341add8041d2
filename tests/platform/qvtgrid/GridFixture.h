#pragma once
// A small model for the grid tests: "item" (a self tree with an order
// field, an enumeration, a date, a flag) and "part" (details of items).
#include "QVT.h"

namespace gridtest {

struct GridFixture {
    GridFixture();
    QVTRecord addItem(quint64 id, const QString &name, int qty, int order = 0, quint64 parent = 0, int kind = 1);
    QVTRecord addPart(quint64 id, quint64 item, const QString &name, double amount);
    QStringList names(const QVTView &view) const;

    QVTModel model;
    QVTTable items;
    QVTTable parts;
};

} // namespace gridtest
