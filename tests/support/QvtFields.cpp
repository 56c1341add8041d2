/*
 * Builds and reads table schemas through the engine's handles; the callback given to addTable
 * fills the new table's schema, typically through addField, before the table joins the database.
 */
#include "QvtFields.h"

namespace testsupport {

QVTFieldSchema addField(QVTTable t, int kind, const QString &name, int dataType, const QString &master)
{
    QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    if (!master.isEmpty())
        f.foreignKeySchema().setMasterTableName(master);
    return f;
}

QVTTable addTable(QVTModel model, const QString &name, const std::function<void(QVTTable)> &fields)
{
    QVTTables tables = model.findDatabase(QStringLiteral("DB")).tables();
    // Mode 0 spans creation, schema and adding; the table is looked up by name only after mode 2
    // is back.
    model.setMode(0);
    QVTTable t = tables.New(0);
    t.setName(name);
    fields(t);
    tables.add(t);
    model.setMode(2);
    return model.findTable(QStringLiteral("DB"), name);
}

QStringList fieldNames(const QVTTable &t)
{
    QStringList names;
    const QVTFieldSchemas fields = t.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i)
        names.append(fields.items(i).fieldName());
    return names;
}

} // namespace testsupport
