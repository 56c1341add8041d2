/*
 * Carries what a feature animation command needs from its viewport to the stored row. initial()
 * must run first, since it caches the viewport and its ids; editFrom() then merges those ids with
 * the dialog's fields into an edit for the writer. The viewport is held by a guarded pointer, so
 * the methods using it do nothing or return empty once it has been destroyed.
 */
#include "FeatureCommandContext.h"

#include "FeatureAnimationDlg.h"

#include <MirelProject.h>
#include <ModelViewer.h>
#include <SelectionSet.h>
#include <ViewerBase.h>
#include <vgx/CCommandManager.h>

#include <QStringList>

void FeatureCommandContext::initial(void *context)
{
    // The void pointer must have been made from a ViewerBase pointer, as the static cast cannot
    // check or adjust it.
    m_viewer = static_cast<ViewerBase *>(context);
    auto read = [this](const char *name) -> quint64 {
        return m_viewer ? m_viewer->property(name).toULongLong() : 0;
    };
    m_parentId = read("parentId");
    m_viewerId = read("viewerId");
    m_featureAnimationId = read("featureAnimationId");
}

FeatureAnimationEdit FeatureCommandContext::editFrom(const FeatureAnimationDlg *dialog) const
{
    // writesEdoList and content keep their defaults; a command that needs them sets them on the
    // returned edit.
    FeatureAnimationEdit edit;
    edit.viewerId = m_viewerId;
    edit.featureAnimationId = m_featureAnimationId;
    edit.parentId = m_parentId;
    edit.scheduleId = dialog->chosenTaskId();
    edit.name = dialog->animationName();
    edit.startDate = dialog->startDate();
    edit.endDate = dialog->endDate();
    edit.featureType = dialog->featureType();
    return edit;
}

QString FeatureCommandContext::selectedEdoList() const
{
    if (!m_viewer)
        return QString();
    QStringList parts;
    const auto nodes = m_viewer->getSelectionSet()->GetAllSelectedNodes();
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
        parts << QString::number(it.key());
    return parts.join(QLatin1Char(','));
}

QSet<quint64> FeatureCommandContext::edoIdsOf(const QString &text)
{
    QSet<quint64> ids;
    // Empty parts are kept, so "12,,12" gives the set {12, 0} and an empty text gives {0}.
    for (const QString &part : text.split(QLatin1Char(',')))
        ids.insert(part.toULongLong(nullptr, 10));
    return ids;
}

void FeatureCommandContext::highlightStoredEdos() const
{
    auto *viewer = qobject_cast<ModelViewer *>(m_viewer.data());
    MirelProject *project = MirelProject::instance();
    if (!viewer || !project || m_featureAnimationId == 0)
        return;
    // Reads the stored row, so selection changes not yet written are not reflected.
    const QVTRecord row = project->table(FeatureAnimationWriter::tableName()).findByID64(m_featureAnimationId);
    if (row.isNull())
        return;
    viewer->highlightEdos(edoIdsOf(row.asString(QStringLiteral("edo_list"))), false, false);
}

void FeatureCommandContext::endCommand() const
{
    if (m_viewer)
        m_viewer->commandManager()->RemoveActiveCommand(1);
}
