/*
 * Decides what the user is told after an export and rewrites the drawing rows of the chosen plans.
 * The message depends only on the two result lists, while record changes the table and fills in
 * the file names of the written drawings.
 */
#include "LocateDrawingRecords.h"

#include "LocateDrawingFiles.h"
#include "TrackTables.h"

#include <QSet>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace LocateDrawingRecords {

QString uploadQuestion(const QList<Drawing> &written, const QStringList &failed, bool *ask)
{
    *ask = false;
    // Failures come first: with three drawings written and one failed, the failed name is listed
    // and ask stays false.
    if (!failed.isEmpty())
        return (QStringList{QStringLiteral("以下图纸生成失败，可能文件被占用:")} + failed).join(QLatin1Char('\n'));
    if (written.isEmpty())
        return QStringLiteral("没有导出图纸");
    *ask = true;
    return QStringLiteral("导出成功\n是否继续提交数据？");
}

void record(const QList<quint64> &planIds, QList<Drawing> &written)
{
    QVTTable drawings = TrackTables::table(QStringLiteral("matter_track_dwg"));
    if (drawings.isNull())
        return;
    // Matched by value, not through filter text.
    const QSet<quint64> plans(planIds.cbegin(), planIds.cend());
    // Matches are collected before anything is removed, because removing inside the index loop
    // would shift later rows and skip some.
    QList<QVTRecord> old;
    for (int i = 0; i < drawings.recordCount(); ++i) {
        const QVTRecord r = drawings.records(i);
        if (plans.contains(r.asUInt64(QStringLiteral("matter_track_id"))))
            old.append(r);
    }
    for (const QVTRecord &r : old)
        drawings.remove(r);
    // Taken by reference, so the caller's list carries the same file name as the row.
    for (Drawing &d : written) {
        d.fileName = LocateDrawingFiles::recordedFileName();
        QVTRecord r = drawings.newRecord();
        r.setAsUInt64(QStringLiteral("matter_track_id"), d.planId);
        r.setAsUInt64(QStringLiteral("floor_id"), d.floorId);
        r.setAsString(QStringLiteral("file_name"), d.fileName);
        r.setAsString(QStringLiteral("local_file_path"), d.path);
        drawings.append(r);
    }
}

QStringList committedTables()
{
    return {QStringLiteral("craft_library"), QStringLiteral("matter_track"), QStringLiteral("matter_track_dwg")};
}

} // namespace LocateDrawingRecords
