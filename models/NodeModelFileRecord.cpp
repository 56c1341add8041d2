/*
 * Finds the model version behind an animation with two id lookups, first the quillon row and then
 * the history row it names, and gives an empty record as soon as the project, a table or the
 * animation row is absent.
 */
#include "NodeModelFileRecord.h"

#include <MirelProject.h>
#include <QVTTable.h>

QVTRecord nodeModelFileRecord(quint64 animationId)
{
    MirelProject *project = MirelProject::instance();
    if (!project)
        return {};
    const QVTTable animations = project->table(QStringLiteral("quillon"));
    const QVTRecord animation = animations.isNull() ? QVTRecord() : animations.findByID64(animationId);
    if (animation.isNull())
        return {};
    const QVTTable history = project->table(QStringLiteral("node_model_file_history"));
    if (history.isNull())
        return {};
    return history.findByID64(animation.asUInt64(QStringLiteral("node_model_history_id")));
}
