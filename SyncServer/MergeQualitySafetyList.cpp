/*
 * Merges one list of quality or safety records and keeps their model points for a second step.
 * merge fills quality_safety and stores the points; finish runs them through a MergeModelPoint of
 * its own.
 */
#include "MergeQualitySafetyList.h"

#include "MergeModelPoint.h"

#include <KRVException.h>
#include <QVTRecordList.h>
#include <QJsonArray>
#include <QJsonObject>

namespace SyncZYVViewSpace {

MergeQualitySafetyList::MergeQualitySafetyList(int type)
    : MergeZYVViewTable(QStringLiteral("quality_safety")), m_type(type)
{
}

bool MergeQualitySafetyList::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    QJsonArray points;
    try {
        // The filter "false" matches no row, which gives an empty list to fill.
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        for (const QJsonValue &element : data.toObject().value(QStringLiteral("list")).toArray()) {
            const QJsonObject object = element.toObject();
            for (const QJsonValue &point : object.value(QStringLiteral("modelPointList")).toArray())
                points.append(point);
            QVTRecord record = fillRecord(object);
            // Set after fillRecord, so that the constructor's type wins over one in the reply.
            record.setAsInteger(QStringLiteral("type"), m_type);
            rows.add(record);
        }
        m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    // Stored only once the append has succeeded.
    m_points = points;
    return true;
}

bool MergeQualitySafetyList::finish()
{
    MergeModelPoint points;
    QJsonValue data = m_points;
    if (points.run(data))
        return true;
    // The points merger is local, so its error text is copied before it goes.
    m_errorText = points.errorText();
    return false;
}

} // namespace SyncZYVViewSpace
