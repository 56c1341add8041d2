#pragma once
// A project from the built template with one simulation and two viewports,
// the tasks of the current plan and helpers for feature-animation rows.
#include "Sim4DFixture.h"

#include <QVTRecord.h>

class FeatureFixture : public Sim4DFixture
{
protected:
    void SetUp() override;

    QVTRecord addTask(const QString &name, const QString &start, const QString &end, int ganttRow);
    QVTRecord addAnimation(quint64 viewerId, const QString &name, int featureType, const QString &start = "2024-01-10",
                           const QString &end = "2024-01-20", const QString &keyFrame = QString(), quint64 parent = 0);
    QVTRecord row(quint64 id) { return table(QStringLiteral("feature_animation")).findByID64(id); }
    int changeLogRows(quint64 recordId);
    // jq's compact output for the filter over the text.
    QString jq(const QString &text, const QString &filter);

    QVTRecord m_simulation;
    QVTRecord m_viewer1;
    QVTRecord m_viewer2;
};
