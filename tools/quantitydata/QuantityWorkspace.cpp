/*
 * Sets up a main and a consultation model plus a fresh SQLite file, then points the static lookups
 * of the quantity services at them. Code that asks those services for a table or database thus
 * reaches this workspace. The hooks are shared by the whole process, so a second workspace would
 * replace the first one's.
 */
#include "QuantityWorkspace.h"

#include <CommonServices.h>
#include <EdoIndex.h>
#include <EdoPropertyAndQuantity.h>
#include <QuantitySources.h>

#include <QFile>

namespace quantitydata {

namespace {
QVTModel newModel(QVTDatabase *db, void (*build)(QVTDatabase))
{
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    *db = model.New(QStringLiteral("DB"), QStringLiteral("quantity"));
    // The database joins the model before build runs, since the table builders need its model in
    // design mode.
    model.add(*db);
    build(*db);
    model.setMode(qmNormal);
    model.fetchCommand();
    return model;
}

class WorkspaceManager : public EdoManager
{
};
} // namespace

QuantityWorkspace::QuantityWorkspace(const QString &databasePath)
{
    mainModel = newModel(&mainDb, buildMainTables);
    consultModel = newModel(&consultDb, buildConsultTables);
    QFile::remove(databasePath);
    // Leaves an empty file, closed again as the temporary dies, so no earlier run's tables remain.
    QFile(databasePath).open(QIODevice::WriteOnly);
    if (modelDb.Open(databasePath.toStdString(), true))
        createModelDatabaseTables(modelDb);

    QVTDatabase m = mainDb, c = consultDb;
    QuantitySources::setMainLookup([m](const QString &n) { return m.findTable(n); });
    QuantitySources::setProjectLookup([m](const QString &n) { return m.findTable(n); });
    QuantitySources::setConsultLookup([c](const QString &n) { return c.findTable(n); });
    // Captured as a pointer to the member, unlike the table handles, so the workspace must stay at
    // its address while hooked.
    XSQLite::XSqlDatabase *db = &modelDb;
    QuantitySources::setModelDatabase([db] { return db; });
    CommonServices::setTableLookup([m](const QString &n) { return m.findTable(n); });
    EdoPropertyAndQuantity::setDatabaseSource([db] { return db; });

    manager = std::make_unique<WorkspaceManager>();
    EdoManager::s_pSelf = manager.get();
    allEdoIndex().rebuildAllEdoIndex();
}

QuantityWorkspace::~QuantityWorkspace()
{
    manager.reset();
    allEdoIndex(); // the manager went: the index empties
    // Members outlive this body, so modelDb still exists while the hooks are replaced.
    QuantitySources::resetToProject();
    CommonServices::setTableLookup(nullptr);
    EdoPropertyAndQuantity::setDatabaseSource(nullptr);
    EdoPropertyAndQuantity::destroy();
}

} // namespace quantitydata
