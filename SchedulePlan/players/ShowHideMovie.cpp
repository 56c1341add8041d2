/*
 * Sets the visibility of the movie's elements once when the time is in the range and marks them
 * released after it. m_state holds the progress: 0 untouched, 1 applied, 2 released.
 */
#include "ShowHideMovie.h"

#include <SimViewport.h>

#include <QJsonObject>

ShowHideMovie::ShowHideMovie(SimViewport *viewer, const QVTRecord &record) : MovieBase(viewer, record)
{
    loadDates();
    m_nodes = loadNodes();
    QJsonObject key;
    if (keyFrame(key))
        m_showHide = key.value(QStringLiteral("showHide")).toInt();
}

ShowHideMovie::~ShowHideMovie()
{
    // A movie destroyed before its range was reached, or after its release, has nothing to mark.
    if (m_state == 1)
        release();
}

void ShowHideMovie::release()
{
    for (const auto &node : qAsConst(m_nodes))
        markShowHide(node.get(), 8);
    m_state = 2;
}

void ShowHideMovie::evaluate(qint64 t)
{
    if (t >= m_startMs && t <= m_endMs) {
        if (m_state != 0)
            return;
        for (const auto &node : qAsConst(m_nodes)) {
            node->SetVisible(m_showHide != 0);
            markShowHide(node.get(), 4);
        }
        m_state = 1;
        if (m_viewer)
            m_viewer->setDirty();
    } else if (t > m_endMs && m_state == 1) {
        release();
    }
}
