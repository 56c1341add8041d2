#pragma once
// A small table-engine model built by the schedule tests.
#include <QVT.h>

#include <QStringList>

namespace tabletest {

struct Field
{
    Field(const QString &name, int dataType, int kind = qfkData, const QString &master = QString())
        : name(name), dataType(dataType), kind(kind), master(master)
    {
    }
    QString name;
    int dataType;
    int kind;
    QString master; // for foreign keys
};

class Model
{
public:
    Model();
    // A table with the primary key "id" and the given fields.
    QVTTable addTable(const QString &name, const QList<Field> &fields);
    // Ends the design of the tables; records can then be added.
    void ready();
    // A new record with values by field name ("" or invalid: left null).
    QVTRecord add(QVTTable table, quint64 id, const QVariantMap &values);

    QVTModel model;
    QVTDatabase db;
};

} // namespace tabletest
