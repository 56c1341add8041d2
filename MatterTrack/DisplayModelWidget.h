#pragma once
// The tracked-element model view: floor and element-type trees, the model
// viewer and the element property panel; hides, highlights, fades
// untracked elements and colours tracked ones by procedure.
#include "ModelViewerTrackedView.h"
#include "TrackedModelDisplay.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class EdoNode;
class ElementTypeTreeWidget;
class ModelViewer;
class TreeWidget;
class QAction;

namespace Sim4DModule {
class EdoPropertyPanel;
}

class DisplayModelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DisplayModelWidget(QWidget *parent = nullptr);
    ~DisplayModelWidget() override;

    // The colouring again with the current state (after the settings changed).
    void refreshProcedureColor();

    TreeWidget *floorTree() const { return m_pFloorTreeWidget; }
    ElementTypeTreeWidget *elementTypeTree() const { return m_pElementTypeTreeWidget; }
    ModelViewer *viewer() const { return m_pModelViewer; }
    Sim4DModule::EdoPropertyPanel *propertyPanel() const { return m_pEdoPropWidget; }
    const TrackedModelDisplay &display() const { return m_display; }

signals:
    void sigSelectNodes(QHash<quint64, EdoNode *> &hashNodes);

public slots:
    void slotCtrlShowModel();
    void slotHighlightEdos(QSet<quint64> edoIds);
    void slotLoucencyEdo(int state);
    void slotShowEdoByProcedureColor(int state);
    void slotShowModel(int state);
    void slotSyncEndUpdate();
    void slotHideEdo();
    void slotCancedHide();

private:
    void initFloorTree();
    void connectSignals();
    void disconnectSignals();

    TreeWidget *m_pFloorTreeWidget;
    ElementTypeTreeWidget *m_pElementTypeTreeWidget;
    ModelViewer *m_pModelViewer;
    Sim4DModule::EdoPropertyPanel *m_pEdoPropWidget;
    ModelViewerTrackedView m_view;
    TrackedModelDisplay m_display;
    QList<QMetaObject::Connection> m_connections;
};
