#pragma once
// One task's part of a viewport's simulation: at creation it writes the
// before, during and after entries of every related element into the
// viewport's element tracks; its own evaluate does nothing.
#include "MovieBase.h"

#include <QHash>
#include <QVTTable.h>
#include <QVector>

class ScheduleMovie : public MovieBase
{
public:
    ScheduleMovie(SimViewport *viewer, const QVTRecord &task);
    ~ScheduleMovie() override;
    void evaluate(qint64 t) override { (void)t; }

    const QHash<quint64, QVector<quint64>> &taskElements() const { return m_taskElements; }

private:
    void buildTracks();

    QVTTable m_viewerTable;
    QVTRecord m_viewerRow;
    QHash<quint64, QVector<quint64>> m_taskElements;
};
