/*
 * Supplies what the feature movies share: their date range, their nodes, the key frame object of
 * their record and the claim bits on scene nodes, plus the factory that picks the movie class.
 * Derived constructors call the loaders they need, since the base constructor just stores the
 * viewport and the record. The claim bits link the movies to ElementStateTrack, which reads them
 * through claims and clears released ones.
 */
#include "MovieBase.h"

#include "CameraMovie.h"
#include "ColorMovie.h"
#include "PathMovie.h"
#include "PicMovie.h"
#include "ShowHideMovie.h"
#include "TextMovie.h"

#include <MirelProject.h>
#include <QVTTable.h>
#include <SimViewport.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

MovieBase::MovieBase(SimViewport *viewer, const QVTRecord &record) : m_viewer(viewer), m_record(record) {}

MovieBase::~MovieBase() = default;

int MovieBase::claims(const vgx::CSceneNode *node)
{
    return node ? int(node->Tag().GetPointer()) : 0;
}

namespace {

void setClaims(vgx::CSceneNode *node, int value)
{
    // Tracks judge from these bits whether they may skip ticks, so a real change has to be
    // announced; marking the same value again is not one.
    if (MovieBase::claims(node) == value)
        return;
    node->Tag().SetPointer(value);
    SimViewport::noteTrackChange();
}

} // namespace

void MovieBase::markColour(vgx::CSceneNode *node, int pair)
{
    if (node)
        setClaims(node, (claims(node) & ~3) | (pair & 3));
}

void MovieBase::markShowHide(vgx::CSceneNode *node, int pair)
{
    if (node)
        setClaims(node, (claims(node) & ~12) | (pair & 12));
}

qint64 MovieBase::dayStartMs(const QDate &date)
{
    return QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch();
}

void MovieBase::loadDates()
{
    // The first ten characters are the date part of an ISO text, so a time behind it does not
    // spoil the parse.
    QDate start = QDate::fromString(m_record.asString(QStringLiteral("start_date")).left(10), Qt::ISODate);
    QDate end = QDate::fromString(m_record.asString(QStringLiteral("end_date")).left(10), Qt::ISODate);
    const quint64 taskId = m_record.asUInt64(QStringLiteral("schedule_id"));
    if (taskId != 0) {
        const QVTTable schedule = MirelProject::instance()->table(QStringLiteral("schedule"));
        const QVTRecord task = schedule.isNull() ? QVTRecord() : schedule.findByID64(taskId);
        // A linked task that is not found leaves the record's own dates in force.
        if (!task.isNull()) {
            start = QDate::fromString(task.asString(QStringLiteral("start_date_plan")).left(10), Qt::ISODate);
            end = QDate::fromString(task.asString(QStringLiteral("end_date_plan")).left(10), Qt::ISODate);
        }
    }
    m_startMs = dayStartMs(start);
    // The end is the midnight after the end date, so that day plays in full: a one-day movie
    // normally spans 86,400,000 ms.
    m_endMs = dayStartMs(end.addDays(1));
}

QList<vgx::CRefPtr<EdoNode>> MovieBase::loadNodes() const
{
    QSet<quint64> ids;
    // The set drops ids listed twice. A part that is no number, including an empty list, becomes
    // id 0.
    for (const QString &part : m_record.asString(QStringLiteral("edo_list")).split(QLatin1Char(',')))
        ids.insert(part.toULongLong(nullptr, 10));
    QList<vgx::CRefPtr<EdoNode>> nodes;
    if (!m_viewer)
        return nodes;
    const auto found = m_viewer->getEdosFromIds(ids);
    for (EdoNode *node : found) {
        if (node)
            nodes.append(vgx::CRefPtr<EdoNode>(node));
    }
    return nodes;
}

bool MovieBase::keyFrame(QJsonObject &out) const
{
    // Text that is not valid JSON gives an empty object, so the call returns false and leaves out
    // untouched.
    const QJsonObject root =
        QJsonDocument::fromJson(m_record.asString(QStringLiteral("key_frame")).toUtf8()).object();
    const QJsonValue value = root.value(QStringLiteral("keyFrame"));
    if (!value.isObject())
        return false;
    out = value.toObject();
    return true;
}

// The movie is created with new and handed over: the caller must delete it.
MovieBase *createFeatureMovie(SimViewport *viewer, const QVTRecord &record)
{
    switch (record.asInteger(QStringLiteral("feature_type"))) {
    case 1:
        return new TextMovie(viewer, record);
    case 2:
        return new PicMovie(viewer, record);
    case 3:
        return new ColorMovie(viewer, record);
    case 4:
        return new PathMovie(viewer, record);
    case 5:
        return new ShowHideMovie(viewer, record);
    case 6:
        return new CameraMovie(viewer, record);
    default:
        return nullptr;
    }
}
