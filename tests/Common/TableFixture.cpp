/*
 * Builds a table-engine model in memory: the constructor opens it in design mode, addTable defines
 * tables, ready() switches to normal mode, and add() then appends records.
 */
#include "TableFixture.h"

namespace tabletest {

Model::Model()
{
    model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    db = model.New(QStringLiteral("DB"), QStringLiteral("test"));
    model.add(db);
}

QVTTable Model::addTable(const QString &name, const QList<Field> &fields)
{
    QVTTable table = db.tables().New(qtkNormal);
    table.setName(name);
    // The key comes first, and the loop below treats it like the caller's fields.
    QList<Field> all = {{QStringLiteral("id"), qdtUInt64, qfkPrimaryKey, QString()}};
    all += fields;
    for (const Field &f : all) {
        QVTFieldSchema schema = table.tableSchema().fieldSchemas().add(f.kind);
        schema.setFieldName(f.name);
        schema.setDataType(f.dataType);
        // Only fields that name a master table get a foreign key schema.
        if (!f.master.isEmpty())
            schema.foreignKeySchema().setMasterTableName(f.master);
    }
    db.tables().add(table);
    return table;
}

void Model::ready()
{
    model.setMode(qmNormal);
    model.fetchCommand();
}

QVTRecord Model::add(QVTTable table, quint64 id, const QVariantMap &values)
{
    QVTRecord r = table.newRecord();
    r.setID64(id);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A number 0 is valid and gets written; only invalid values and empty strings are skipped.
        if (it.value().isValid() && !(it.value().type() == QVariant::String && it.value().toString().isEmpty()))
            r.setAsVariant(it.key(), it.value());
    }
    table.append(r);
    return r;
}

} // namespace tabletest
