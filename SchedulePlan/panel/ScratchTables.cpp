/*
 * Creates small in-memory models and defines their tables from a list of field descriptions.
 * createScratchModel must come first, since addScratchTable puts its table into the model's first
 * database.
 */
#include "ScratchTables.h"

#include <QVTEngine.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

namespace Sim4DModule {

QVTModel createScratchModel(const QString &database)
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(0);
    model.add(model.New(database));
    return model;
}

QVTTable addScratchTable(QVTModel model, const QString &name, std::initializer_list<ScratchField> fields)
{
    QVTDatabase db = model.databases(0);
    QVTTables tables = db.tables();
    QVTTable t = tables.New(qtkNormal);
    t.setName(name);
    for (const ScratchField &field : fields) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(field.kind);
        f.setFieldName(field.name);
        f.setDataType(field.dataType);
        if (field.kind == qfkForeignKey) {
            // The master is given by name only, so a table can refer to itself before it is added,
            // as the parent_id of a task tree does.
            QVTForeignKeySchema fk = f.foreignKeySchema();
            fk.setMasterTableName(field.masterTable);
            fk.setAggregate(true);
            fk.setRelationship(0);
        }
    }
    // Added only once its fields are complete; the caller then gets the table as the database
    // finds it by name.
    tables.add(t);
    return db.tables().find(name);
}

} // namespace Sim4DModule
