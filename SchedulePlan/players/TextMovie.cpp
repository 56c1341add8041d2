/*
 * Shows a text overlay built from the key frame; in date mode evaluateInside() swaps it for a new
 * one when the day changes.
 */
#include "TextMovie.h"

#include "ScheduleHelpers.h"

#include <SimViewport.h>
#include <TextEntity.h>

#include <QDateTime>
#include <QJsonObject>

TextMovie::TextMovie(SimViewport *viewer, const QVTRecord &record) : OverlayMovie(viewer, record)
{
    loadDates();
    QString content;
    int size = 0;
    QPointF pos;
    quint32 colour = 0;
    QJsonObject key;
    if (keyFrame(key)) {
        content = key.value(QStringLiteral("content")).toString();
        size = key.value(QStringLiteral("size")).toInt();
        pos = pointFromText(key.value(QStringLiteral("pos")).toString());
        // The colour is read through a wider type because toInt() gives 0 for values above
        // 2147483647, such as 4278190080.
        colour = quint32(key.value(QStringLiteral("color")).toVariant().toULongLong());
        m_isDateAni = key.value(QStringLiteral("isDateAni")).toInt() == 1;
    }
    auto *entity = new TextEntity(vgx::CVec2f(float(pos.x()), float(pos.y())), content.toStdWString(), float(size),
                                  vgx::CColor::FromInteger(colour), vgx::CColor(255, 255, 255, 0));
    if (viewer)
        entity->SetViewer(viewer->viewer());
    addOverlay(entity);
}

void TextMovie::evaluateInside(qint64 t)
{
    auto *entity = static_cast<TextEntity *>(m_overlay.get());
    if (!m_isDateAni || !entity)
        return;
    vgx::CVec2f pos;
    std::wstring text;
    float size = 0;
    vgx::CColor colour;
    // Position, size and colour come from the overlay now shown, so they carry over to its
    // replacement and only the text differs.
    entity->GetData(pos, text, size, colour);
    const QString date = QDateTime::fromMSecsSinceEpoch(t).date().toString(QStringLiteral("yyyy-MM-dd"));
    // Times within the same day keep the overlay, so it is not rebuilt on each evaluation.
    if (QString::fromStdWString(text) == date)
        return;
    auto *next = new TextEntity(pos, date.toStdWString(), size, colour, vgx::CColor(255, 255, 255, 0));
    next->SetViewer(entity->GetViewer());
    replaceOverlay(next);
}
