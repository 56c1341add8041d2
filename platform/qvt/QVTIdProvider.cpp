/*
 * Hooks the provider into the schema of each table in a model that qualifies. The walk covers the
 * tables present at the time of the call, so tables added later need another install.
 */
#include "QVTIdProvider.h"

#include "QVTTableSchema.h"

bool QVTIdProvider::qualifies(const QVTTable &table)
{
    const QVTTableSchema s = table.tableSchema();
    if (s.isNull() || s.tableKind() != qtkNormal)
        return false;
    const QVTFieldSchema pk = s.primaryKeyFieldSchema();
    if (pk.isNull())
        return false;
    if (pk.dataType() == qdtUInt64)
        return true;
    // A key of another type qualifies only through this property, its value compared with case.
    const QVTExtProperty p = pk.extProperties().find(QStringLiteral("DataType"));
    return !p.isNull() && p.value() == QLatin1String("Int64");
}

void QVTIdProvider::install(const QVTModel &model)
{
    for (int i = 0; i < model.databaseCount(); ++i) {
        const QVTTables tables = model.databases(i).tables();
        for (int t = 0; t < tables.count(); ++t)
            if (qualifies(tables.items(t)))
                tables.items(t).tableSchema().setOnQueryIDValue(QVTQueryIDValueEvent(this));
    }
}
