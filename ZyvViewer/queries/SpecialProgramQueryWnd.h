#pragma once
// The special-programme query window: a page of queries with their
// conditions, and a page with the hits as a tree by query, floor and
// element type, limited to the host's checked floors and types.
#include "SpecialProgramQueryBase.h"

#include <ProgressBar.h>

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class ModelViewer;
class QComboBox;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;
class TreeWidget;

class SpecialProgramQueryWnd : public QDialog
{
    Q_OBJECT
public:
    SpecialProgramQueryWnd(QWidget *parent, TreeWidget *floorTree, TreeWidget *elementTypeTree, ModelViewer *viewer);
    ~SpecialProgramQueryWnd() override;

    void setTransparent(bool on);
    bool isTransparent() const { return m_bTransparent; }

    // For the host and tests: the queries in row order, the result model,
    // the stacked layout and the expand-level box.
    const QList<SpecialProgramQueryBase *> &queries() const { return m_listQuery; }
    QStandardItemModel *resultModel() const { return m_resultModel; }
    QStackedLayout *stackedLayout() const { return m_pStackedLayout; }
    QTreeView *resultTree() const { return m_pResultTree; }
    QComboBox *expandLevelBox() const { return m_expandLevel; }
    ProgressBar &progressBar() { return m_progressBar; }

public slots:
    void slotQuery(bool checked = false);
    void onClose(bool visible = false);
    void goBack();

private:
    QWidget *buildQueryPage();
    QWidget *buildResultPage();
    QList<quint64> filterByFloorAndType(const QList<quint64> &ids) const;
    QList<quint64> sortByFloor(const QList<quint64> &ids) const;

    TreeWidget *m_pFloorTree;
    TreeWidget *m_pElementTypeTree;
    ModelViewer *m_pViewer;
    std::vector<std::unique_ptr<SpecialProgramQueryBase>> m_queries; // owners of m_listQuery
    QList<SpecialProgramQueryBase *> m_listQuery;
    QHash<SpecialProgramQueryBase *, bool> m_hashQueryEnabled;
    QStackedLayout *m_pStackedLayout = nullptr;
    QTreeView *m_pResultTree = nullptr;
    ProgressBar m_progressBar;
    bool m_bTransparent = false;
    QStandardItemModel *m_resultModel = nullptr;
    QComboBox *m_expandLevel = nullptr;
};
