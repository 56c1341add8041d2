/*
 * Merges like its base class, then deletes the table's own entries from change_log.
 */
#include "MergeERPReadOnlyTable.h"

#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTModel.h>

namespace SyncUpdateMerge {

MergeERPReadOnlyTable::MergeERPReadOnlyTable(const QString &tableName, QObject *parent)
    : MergeERPTable(tableName, parent)
{
    setRenumberOrder(false);
}

// Reached only after a successful merge: splitServerRows still needs these entries to recognise
// pending insertions and deletions, and a failed merge keeps them.
void MergeERPReadOnlyTable::afterMerge()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable changeLog = project->table(QStringLiteral("change_log"));
    if (changeLog.isNull())
        return;
    const QVTRecordList rows =
        changeLog.createRecordList(QStringLiteral("(name=%1)").arg(QVTFilterText::quote(tableName())));
    if (!rows.isEmpty())
        project->mainModel().batchRemoveRecord(rows);
}

} // namespace SyncUpdateMerge
