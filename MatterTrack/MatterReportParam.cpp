/*
 * Builds template paths and turns a data model into the store that the report engine reads.
 */
#include "MatterReportParam.h"

#include <CJKQQVTDataSource.h>
#include <Global.h>
#include <JKQEngine.h>
#include <QVTDatabase.h>
#include <QVTFilterRecordEvent.h>
#include <QVTTables.h>
#include <QVTView.h>

QString MatterReportParam::templateFilePath() const
{
    return craftReportFilePath(QStringLiteral("%1.jkq").arg(m_report.id64()));
}

QString craftReportFilePath(const QString &fileName)
{
    // No separator is added after projectAppDir, so it has to end with one.
    return Singleton<Global>::instance()->projectAppDir + QStringLiteral("craft_report/") + fileName;
}

std::shared_ptr<JKQDataStore> fillReportDataStore(MatterReportParam *param)
{
    std::shared_ptr<JKQDataStore> store = jkqEngine().createDataStore();
    const QVTModel model = param ? param->model() : QVTModel();
    // Checked first because databases(0) below needs at least one database.
    if (model.isNull() || model.databaseCount() == 0)
        return store;
    const QVTTables tables = model.databases(0).tables();
    for (int i = 0; i < tables.count(); ++i) {
        const QVTView view = tables.items(i).createView(QString(), QVTFilterRecordEvent());
        // The store takes over the source, which reads from a view made just for it.
        store->add(std::make_unique<CJKQQVTDataSource>(view), QString(), QString());
    }
    return store;
}
