/*
 * Fills the history table with one row per local file row and then repairs the animations that
 * refer to it. mergeServerRows does the rebuild and ignores what the server sent; afterMerge
 * follows it through MergeERPTable::mergeData. The two depend on one rule: a history row carries
 * the id of its file, so a file id can be used directly as a history id.
 */
#include "MergeERPNodeModeFlieHistoryTable.h"

#include "ChangeLogPause.h"

#include <MirelProject.h>
#include <QVTField.h>
#include <QVTEngine.h>
#include <QVTModel.h>

namespace SyncUpdateMerge {

MergeERPNodeModeFlieHistoryTable::MergeERPNodeModeFlieHistoryTable(QObject *parent)
    : MergeERPTable(QStringLiteral("node_model_file_history"), parent)
{
    setRenumberOrder(false);
}

bool MergeERPNodeModeFlieHistoryTable::mergeServerRows(const Json::Value &)
{
    MirelProject *project = MirelProject::instance();
    ChangeLogPause pause(project);
    QVTTable history = table();
    if (history.isNull())
        return true;
    history.clear();
    const QVTTable files = project->table(QStringLiteral("node_model_file"));
    // The history is already cleared here, so without file rows it stays empty, and afterMerge
    // still runs.
    if (files.isNull() || files.recordCount() == 0)
        return true;
    const QVTFieldSchemas historyFields = history.tableSchema().fieldSchemas();
    const QVTFieldSchemas fileFields = files.tableSchema().fieldSchemas();
    QVector<QPair<int, int>> pairs;
    for (int i = 0; i < historyFields.count(); ++i) {
        const int j = fileFields.indexOf(historyFields.items(i).fieldName());
        // The name is compared again after the lookup, so that only equal names are paired.
        if (j >= 0 && fileFields.items(j).fieldName() == historyFields.items(i).fieldName())
            pairs.append({i, j});
    }
    QVTRecordList rows = qvtEngine(QString()).createRecordList();
    for (int r = 0; r < files.recordCount(); ++r) {
        const QVTRecord file = files.records(r);
        QVTRecord rec = history.newRecord();
        for (const auto &pair : pairs)
            rec.setAsVariant(pair.first, file.asVariant(pair.second));
        // Set after the copy, so that the id, file reference and version win over whatever the
        // matching columns brought along.
        rec.setID64(file.id64());
        rec.setAsUInt64(QStringLiteral("node_model_file_id"), file.id64());
        rec.setAsInteger(QStringLiteral("node_model_file_version"), 1);
        rows.add(rec);
    }
    history.append(rows);
    return true;
}

void MergeERPNodeModeFlieHistoryTable::afterMerge()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable history = table();
    QVTTable quillon = project->table(QStringLiteral("quillon"));
    if (history.isNull() || quillon.isNull())
        return;
    QSet<quint64> historyIds;
    for (int i = 0; i < history.recordCount(); ++i)
        historyIds.insert(history.records(i).id64());
    const QString historyId = QStringLiteral("node_model_history_id");
    const QString fileId = QStringLiteral("node_model_file_id");
    const bool hasFileRef = !quillon.tableSchema().fieldSchemas().find(fileId).isNull();
    // Collected first and removed after the loop, because removing a row inside it would shift the
    // indexes still to be visited.
    QVTRecordList doomed = qvtEngine(QString()).createRecordList();
    for (int i = 0; i < quillon.recordCount(); ++i) {
        QVTRecord row = quillon.records(i);
        if (row.dataIsNull(historyId)) {
            if (!hasFileRef || row.dataIsNull(fileId)) {
                doomed.add(row);
                continue;
            }
            const QVTRecord file = row.findField(fileId).masterRecord();
            if (file.isNull()) {
                doomed.add(row); // refers to no file and no version
                continue;
            }
            // A row with file 42 and no history id gets history id 42, the id the rebuild gave
            // that file's version row.
            row.setAsUInt64(historyId, file.id64());
            row.setDataIsNull(fileId, true);
        } else if (!historyIds.contains(row.asUInt64(historyId))) {
            doomed.add(row);
        }
    }
    if (!doomed.isEmpty())
        project->mainModel().batchRemoveRecord(doomed);
}

} // namespace SyncUpdateMerge
