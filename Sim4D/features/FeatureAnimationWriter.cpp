/*
 * Stores an accepted dialog edit as one row of the feature animation table. write() finds or
 * creates the record, lets the edit's content callback build the kind's data, sets the fields and,
 * for a new row, appends it together with a change log entry. Every check that can refuse the edit
 * runs before the first field is set, so a null result means this code changed no field.
 */
#include "FeatureAnimationWriter.h"

#include "FeatureKeyFrame.h"

#include <MirelProject.h>
#include <QVTModel.h>

namespace {
// Pauses the model's events for a scope and restores the former mode on
// every way out.
class EventsPaused
{
public:
    // m_mode is read from m_model, so m_model must stay declared first. Pausing lowers mode 2 to
    // 1; any other mode is left alone here and in the destructor, so a nested pause leaves
    // restoring to the outer one.
    explicit EventsPaused(QVTModel model) : m_model(std::move(model)), m_mode(m_model.mode())
    {
        if (m_mode == 2)
            m_model.setMode(1);
    }
    ~EventsPaused()
    {
        if (m_mode == 2)
            m_model.setMode(2);
    }
    EventsPaused(const EventsPaused &) = delete;
    EventsPaused &operator=(const EventsPaused &) = delete;

private:
    QVTModel m_model;
    int m_mode;
};
} // namespace

const QString &FeatureAnimationWriter::tableName()
{
    static const QString name = QStringLiteral("feature_animation");
    return name;
}

int FeatureAnimationWriter::largestOrderNo(const QVTTable &table)
{
    // An empty table yields 1, so its first row gets order number 2.
    if (table.isNull() || table.recordCount() == 0)
        return 1;
    return table.records(0).evalExpr(QStringLiteral("Max(order_no[])")).asInteger();
}

QVTRecord FeatureAnimationWriter::write(MirelProject *project, const FeatureAnimationEdit &edit)
{
    if (!project)
        return QVTRecord();
    QVTTable table = project->table(tableName());
    if (table.isNull())
        return QVTRecord();
    // The maximum includes the edited row itself: with orders 1, 2 and 3, editing any of them
    // gives it 4.
    const int largest = largestOrderNo(table);
    const bool isNew = edit.featureAnimationId == 0;
    QVTRecord row = isNew ? table.newRecord() : table.findByID64(edit.featureAnimationId);
    if (row.isNull())
        return QVTRecord();
    Json::Value content(Json::objectValue);
    // The callback can already read the id of a new record here, while the record is not yet in
    // the table.
    if (edit.content && !edit.content(row, content))
        return QVTRecord();
    if (isNew && edit.parentId != 0)
        row.setAsUInt64(QStringLiteral("parent_id"), edit.parentId);
    if (edit.writesEdoList && row.asString(QStringLiteral("edo_list")) != edit.edoList)
        row.setAsString(QStringLiteral("edo_list"), edit.edoList);
    row.setAsUInt64(QStringLiteral("simulate_viewer_id"), edit.viewerId);
    if (edit.scheduleId != 0)
        row.setAsUInt64(QStringLiteral("schedule_id"), edit.scheduleId);
    else
        row.setDataIsNull(QStringLiteral("schedule_id"), true);
    row.setAsString(QStringLiteral("name"), edit.name.trimmed());
    row.setAsString(QStringLiteral("start_date"), edit.startDate.toString(Qt::ISODate));
    row.setAsString(QStringLiteral("end_date"), edit.endDate.toString(Qt::ISODate));
    row.setAsInteger(QStringLiteral("order_no"), largest + 1);
    row.setAsInteger(QStringLiteral("feature_type"), edit.featureType);
    row.setAsString(QStringLiteral("key_frame"), FeatureKeyFrame::envelope(edit.featureType, content));
    if (isNew) {
        // Covers both the append and the log entry; the mode is back before the row is returned.
        EventsPaused paused(table.model());
        table.append(row);
        project->changeLog().appendEntry(tableName(), row.id64(), 1);
    }
    return row;
}
