#pragma once
// A named group of tables inside a model. Names ("DB", "Db", "db") and
// second names ("QuantityDB") match without regard to case.
#include "QVTTables.h"

#include <memory>

class QVTModel;

class QVTDatabase
{
public:
    QVTDatabase() = default;
    explicit QVTDatabase(std::shared_ptr<qvtd::DatabaseData> d) : d(std::move(d)) {}
    bool isNull() const { return !d; }
    explicit operator bool() const { return bool(d); }
    bool operator==(const QVTDatabase &o) const { return d == o.d; }

    QString name() const;
    void setName(const QString &name);
    QString secondName() const;
    void setSecondName(const QString &name);
    QVTTables tables() const { return QVTTables(d); }
    QVTTable findTable(const QString &name) const;
    QVTModel model() const;

    std::shared_ptr<qvtd::DatabaseData> data() const { return d; }

private:
    std::shared_ptr<qvtd::DatabaseData> d;
};
