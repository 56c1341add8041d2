#pragma once
// A composite element alone in its own 3D view, its children in a list with
// check boxes (shown or hidden), the properties of one highlighted child
// beside it, and its parts list exported to a spreadsheet.
#include "ChildHighlightTarget.h"

#include <QVTTable.h>

#include <QHash>
#include <QItemSelection>
#include <QMainWindow>
#include <QSet>
#include <QVector>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

class Edo;
class EdoNode;
class ModelViewer;
class QDockWidget;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QVTModel;

namespace Sim4DModule {
class EdoPropertyPanel;
}

class ComponentDetailWnd : public QMainWindow, public ChildHighlightTarget
{
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit ComponentDetailWnd(QWidget *parent = nullptr);
    ~ComponentDetailWnd() override;

    void showComponentById(quint64 id);
    void showComponentByNode(EdoNode *node);
    void refreshChildList(quint64 id);

    void highlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node, bool markRows) override;
    void unhighlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node) override;
    void clearHighlight() override;

    // The parts list of the shown composite element (a scratch table of the
    // model, which the caller keeps alive).
    static QVTTable buildPartsTable(const Edo *composite, QVTModel *model);

    ModelViewer *modelViewer() const { return m_pModelViewer; }
    QStandardItemModel *childModel() const { return m_pChildModel; }
    QTableView *childList() const { return m_pTableView; }
    QPushButton *exportButton() const { return m_pBtnExportExcel; }
    Sim4DModule::EdoPropertyPanel *propertyPanel() const { return m_pEdoPropWidget; }
    EdoNode *currentNode() const { return m_pCurrentNode; }
    QList<quint64> highlightedIds() const { return m_hashHighlightNodes.keys(); }
    vgx::CStateSet *highlightStateSet() const { return m_pHighlightStateSet.get(); }
    bool needRefresh() const { return m_bNeedRefresh; }

public slots:
    void slotSetRefreshFlag(bool bNeedRefresh);
    void slotRefreshComponentByNode(QHash<quint64, EdoNode *> &hashNodes);
    void slotRefreshComponentByIds(QSet<quint64> edoIdSet);
    void slotCurrentItemChanged(QStandardItem *item);
    void slotSelectionChanged(const QItemSelection &refIndex);
    void slotExportExcel();

protected:
    // What the user is asked; a test answers instead.
    virtual QString chooseExportFile();
    virtual void inform(const QString &text);

private:
    void buildForm();
    void markRows();
    Edo *currentEdo() const;

    QStandardItemModel *m_pChildModel = nullptr;
    bool m_bNeedRefresh = false;
    EdoNode *m_pCurrentNode = nullptr;
    ModelViewer *m_pModelViewer = nullptr;
    QDockWidget *m_pDockWdgtComponent = nullptr;
    QDockWidget *m_pDockWdgtProp = nullptr;
    QTableView *m_pTableView = nullptr;
    QPushButton *m_pBtnExportExcel = nullptr;
    Sim4DModule::EdoPropertyPanel *m_pEdoPropWidget = nullptr;
    QHash<quint64, vgx::CRefPtr<vgx::CSceneNode>> m_hashHighlightNodes;
    vgx::CRefPtr<vgx::CStateSet> m_pHighlightStateSet;
    // Held by reference: the renderables drop theirs when the highlight goes on.
    QHash<quint64, QVector<vgx::CRefPtr<vgx::CStateSet>>> m_hashSavedStateSets;
};
