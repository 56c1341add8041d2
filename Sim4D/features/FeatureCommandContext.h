#pragma once
// What the five feature-animation commands share: the viewport they run in
// with its ids, the frame's write of the row on an accepted dialog, and
// the end of the command through the viewport's command manager.
#include "FeatureAnimationWriter.h"

#include <QPointer>
#include <QString>

class FeatureAnimationDlg;
#include <ViewerBase.h>

class FeatureCommandContext
{
public:
    // Reads "viewerId", "featureAnimationId" and "parentId" of the viewport
    // (a missing property gives 0).
    void initial(void *context);

    ViewerBase *viewer() const { return m_viewer; }
    quint64 viewerId() const { return m_viewerId; }
    quint64 featureAnimationId() const { return m_featureAnimationId; }
    quint64 parentId() const { return m_parentId; }

    // The edit with the dialog's common fields.
    FeatureAnimationEdit editFrom(const FeatureAnimationDlg *dialog) const;
    // The element ids of the viewport's selection joined by ",".
    QString selectedEdoList() const;
    // The ids of a stored list (parts that are no number give 0).
    static QSet<quint64> edoIdsOf(const QString &text);
    // Selects the elements of the edited row's "edo_list" in the viewport.
    void highlightStoredEdos() const;
    // Ends the running command of the viewport with result 1.
    void endCommand() const;

private:
    QPointer<ViewerBase> m_viewer;
    quint64 m_viewerId = 0;
    quint64 m_featureAnimationId = 0;
    quint64 m_parentId = 0;
};
