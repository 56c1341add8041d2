/*
 * Keeps the working sets of one item, the form's widgets and the slots that act on them in one
 * class. Data enters through the set accessors, which hand out writable references into m_sets,
 * and pending state is read back from the same sets. Requests that concern the owner leave as
 * signals: stepping to another item, saving, confirming and copying relations. The
 * ModelRelateOwner overrides expose the viewer, the related elements and the modified flag to code
 * that knows only that interface.
 */
#pragma once
// The dialog in which the user relates model elements to one item (a task
// or a tracking item): a 3D viewer with floor, flow-segment, element-type
// and system filters, relate / cancel / take-over, placed 3D models and,
// for tasks, the previous and next item. It writes no table: the owner
// loads the item's records into its sets and writes the pending changes.
#include "EdoPropertyView.h"

#include <EdoTreeTypes.h>
#include <ModelRelateOwner.h>
#include <RelationSets.h>

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QVTRecord.h>

// Forward declarations are enough because these types appear here only as pointers; code that
// calls their members must include their headers itself.
class QAction;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class Edo;
class EdoNode;
class EdoTreeView;
class ElementTypeTreeWidget;
class SimModelViewer;
class SystemTreeWidget;
class TreeWidget;

// QDialog has to stay the first base: moc requires the QObject-derived class to come first in
// multiple inheritance.
class ModelRelateDlg : public QDialog, public ModelRelateOwner
{
    Q_OBJECT
public:
    ModelRelateDlg(QWidget *parent, bool withSites);
    ~ModelRelateDlg() override;

    // The sets (see RelationSets).
    QHash<EDOID, Edo *> &newEdos() { return m_sets.m_newEdos; }
    // These accessors return references into m_sets, not copies, so a caller's insert or remove
    // changes the dialog's state at once. The accessors themselves set neither m_modified nor
    // m_relationsChanged, and the references must not outlive the dialog.
    QHash<EDOID, QVTRecord> &curRelates() { return m_sets.m_curRelates; }
    QHash<EDOID, QVTRecord> &removedRelates() { return m_sets.m_removedRelates; }
    QHash<EDOID, QVTRecord> &otherRelates() { return m_sets.m_otherRelates; }
    QHash<EDOID, QString> &itemNames() { return m_sets.m_itemNames; }
    QHash<EDOID, QVTRecord> &takenRelates() { return m_sets.m_takenRelates; }
    // Read-only access to all the sets together, for code that must not change them.
    const RelationSets &relationSets() const { return m_sets; }

    void setOkCancelVisible(bool visible);
    void setAskOnClose(bool ask) { m_askOnClose = ask; }
    // Just stores the flag; the call itself rebuilds no tree.
    void setShowSliceInSegment(bool show) { m_showSliceInSegment = show; }
    bool showSliceInSegment() const { return m_showSliceInSegment; }
    void setRelateState(int state);
    int relateState() const;
    void setItemNavigationVisible(bool visible);
    void setCurrentItemName(const QString &name);
    void setCopyRelateVisible(bool visible);
    void clearRelations();
    void syncFiltersToRelations();
    bool isModified() const { return m_modified; }
    void setModified(bool modified) override { m_modified = modified; }
    // Separate from isModified(): this flag lives in m_sets, the other in the dialog.
    // setModified(false) therefore leaves relationsChanged() as it was.
    bool relationsChanged() const { return m_sets.m_relationsChanged; }
    SimModelViewer *modelViewer() override { return m_modelViewer; }
    // The same hash as newEdos(), not a second set. The reference binds only while EDOID and
    // quint64 are the same type, so changing EDOID breaks this override.
    QHash<quint64, Edo *> &relatedEdos() override { return m_sets.m_newEdos; }
    void onModelsAdded(int count) override;
    // The element property panel shown on the tab "属性" (not owned).
    void setPropertyPanel(QWidget *widget, EdoPropertyView *view);

    void buildFloorTree();
    void buildSegmentTree();

    // Form.
    QWidget *m_topWidget = nullptr;
    QRadioButton *m_btnBuildingFloor = nullptr;
    QRadioButton *m_btnSegment = nullptr;
    QToolButton *m_preItem = nullptr;
    QToolButton *m_nextItem = nullptr;
    QLabel *m_lblCurTask = nullptr;
    QLabel *m_labelItem = nullptr;
    QSplitter *splitter_2 = nullptr;
    QTabWidget *m_tabWidght = nullptr;
    TreeWidget *m_floorTreeWidget = nullptr;
    TreeWidget *m_treeSegment = nullptr;
    ElementTypeTreeWidget *m_elementTypeTreeWidget = nullptr;
    ElementTypeTreeWidget *m_elementTypeTreeSegment = nullptr;
    SystemTreeWidget *m_systemTreeWidget = nullptr;
    EdoTreeView *m_edoTreeWidget = nullptr;
    QToolButton *m_relateModel = nullptr;
    QToolButton *m_cancelRelate = nullptr;
    QToolButton *m_relateOtherModel = nullptr;
    QToolButton *m_copyRelate = nullptr;
    QCheckBox *m_chkHideRelate = nullptr;
    SimModelViewer *m_modelViewer = nullptr;
    QTabWidget *tabWidget_2 = nullptr;
    EdoTreeView *m_relateEdoTree = nullptr;
    QWidget *m_propertyTab = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_cancel = nullptr;
    QAction *m_actMove = nullptr;
    QAction *m_actRotate = nullptr;
    QAction *m_actScale = nullptr;
    QAction *m_actHide = nullptr;
    QAction *m_actUnhide = nullptr;

signals:
    // The receiver answers through the reference, so the connection must be direct: a queued call
    // could not return a value to the emitter. With several receivers, the last write to isTop
    // wins. sigNextItem works the same way with isBot.
    void sigPreItem(bool &isTop);
    void sigNextItem(bool &isBot);
    void sigSave();
    void sigOk();
    void sigCopyRelate();

public slots:
    void slotSegmentOrNot();
    // Takes a non-const reference, so the caller needs a named hash and cannot pass a temporary.
    void slotSelectNodes(QHash<quint64, EdoNode *> &hashNodes);
    void slotRelateModel();
    void slotCopyRelate();
    void slotCancelRelateModel();
    void slotRelateOtherModel();
    void slotSaveAndClose();
    void slotCancel();
    void slotCtrlShowModel();
    void slotHighLightEdos(const QHash<FLOORID, QSet<EDOID>> &hashEdos);
    void slotQueryEdo(const QSet<quint64> &edoIds);
    void slotHideRelate();
    void slotPreItem();
    void slotNextItem();
    void slotModelMove();
    void slotModelRotate();
    void slotModelScale();
    void slotHideEdo();
    void slotCancedHide();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void initUi();
    void refreshRelateEdoTree();
    QList<EdoNode *> selectedNodes() const;
    void forwardKey(QKeyEvent *event);
    void endCommandAndAccept();

    // Held by value, so the sets live exactly as long as the dialog.
    RelationSets m_sets;
    bool m_withSites = false;
    bool m_showSliceInSegment = true;
    bool m_modified = false;
    // On by default; an owner that wants no question on closing has to call setAskOnClose(false).
    bool m_askOnClose = true;
    bool m_forwardingKey = false;
    EdoPropertyView *m_edoPropWidget = nullptr;
};
