/*
 * Swaps in the server's history list and then gives animations a history id. mergeServerRows
 * clears the table and calls the base version, which comes back to splitServerRows here and so
 * passes the whole list on as additions. afterMerge finds a version by file and document-cloud
 * file id, since nothing here makes a history row's id equal to the file's.
 */
#include "MergeNodeModeFlieHistoryTable.h"

#include "ChangeLogPause.h"

#include <MirelProject.h>
#include <QVTField.h>
#include <QVTEngine.h>
#include <QVTModel.h>

namespace SyncUpdateMerge {

MergeNodeModeFlieHistoryTable::MergeNodeModeFlieHistoryTable(QObject *parent)
    : MergeERPTable(QStringLiteral("node_model_file_history"), parent)
{
    setRenumberOrder(false);
}

// With a null answer afterMerge still runs and checks the animations against the history already
// stored.
bool MergeNodeModeFlieHistoryTable::mergeServerRows(const Json::Value &data)
{
    if (data.isNull())
        return true; // no list in the answer: the history stays
    MirelProject *project = MirelProject::instance();
    ChangeLogPause pause(project);
    QVTTable history = table();
    if (!history.isNull())
        history.clear();
    return MergeERPTable::mergeServerRows(data);
}

void MergeNodeModeFlieHistoryTable::splitServerRows(const Json::Value &rows, Json::Value &addData, Json::Value &,
                                                    Json::Value &)
{
    // The table was cleared just before, so there is nothing to compare with, and updates and
    // deletions stay empty.
    if (rows.isArray())
        addData = rows;
}

void MergeNodeModeFlieHistoryTable::afterMerge()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable history = table();
    QVTTable quillon = project->table(QStringLiteral("quillon"));
    if (history.isNull() || quillon.isNull())
        return;
    QSet<quint64> ids;
    // (node-model file, document-cloud file) -> first history row.
    QHash<QPair<quint64, QString>, quint64> versions;
    for (int i = 0; i < history.recordCount(); ++i) {
        const QVTRecord row = history.records(i);
        ids.insert(row.id64());
        const QPair<quint64, QString> key(row.asUInt64(QStringLiteral("node_model_file_id")),
                                          row.asString(QStringLiteral("file_id")));
        // Rows 10 and 11 for file 7 with file_id "a", and row 12 for file 7 with "b", give 10 for
        // the first pair and 12 for the second.
        if (!versions.contains(key))
            versions.insert(key, row.id64());
    }
    const QString historyId = QStringLiteral("node_model_history_id");
    const QString fileRef = QStringLiteral("node_model_file_id");
    const bool hasFileRef = !quillon.tableSchema().fieldSchemas().find(fileRef).isNull();
    QVTRecordList doomed = qvtEngine(QString()).createRecordList();
    for (int i = 0; i < quillon.recordCount(); ++i) {
        QVTRecord row = quillon.records(i);
        if (row.dataIsNull(historyId)) {
            if (!hasFileRef || row.dataIsNull(fileRef)) {
                doomed.add(row);
                continue;
            }
            const quint64 file = row.asUInt64(fileRef);
            const QVTRecord fileRow = row.findField(fileRef).masterRecord();
            // Compared in code: the file id is text from a synced record.
            const auto found = versions.constFind({file, fileRow.asString(QStringLiteral("file_id"))});
            // The record is tested as well as the lookup: a reference to a missing file row is
            // dropped whatever the lookup found.
            if (fileRow.isNull() || found == versions.constEnd()) {
                doomed.add(row);
                continue;
            }
            row.setAsUInt64(historyId, *found);
            // Cleared once the history id is set, so the row no longer refers to the file
            // directly.
            row.setDataIsNull(fileRef, true);
        } else if (!ids.contains(row.asUInt64(historyId))) {
            doomed.add(row);
        }
    }
    if (!doomed.isEmpty())
        project->mainModel().batchRemoveRecord(doomed);
}

} // namespace SyncUpdateMerge
