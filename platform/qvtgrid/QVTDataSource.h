#pragma once
// Rows of a grid: the records of its views in order, hung as top rows,
// detail rows under their master rows and tree children under their
// parents. Follows the views' tables: a change schedules one rebuild (the
// engine holds notifications back inside update brackets and observer
// locks); queries made right after a change rebuild first.
#include "QVTCustomRowNode.h"
#include "QVTGridEvents.h"
#include "QVTViewInfo.h"
#include "QVTViewNode.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

class QVTDataSource : public QObject
{
    Q_OBJECT
public:
    explicit QVTDataSource(QObject *parent = nullptr);
    ~QVTDataSource() override;

    // One view node per view, in order. A view after the first hangs under
    // the one before when its table links to that view's table.
    void setViews(const std::vector<QVTView> &views);
    void setViews(const QVector<QVTView> &views) { setViews(std::vector<QVTView>(views.begin(), views.end())); }
    void setViews(const QList<QVTView> &views) { setViews(std::vector<QVTView>(views.begin(), views.end())); }
    void setViews(std::initializer_list<QVTView> views) { setViews(std::vector<QVTView>(views)); }
    // Views with explicit placement (master index, linking and tree fields).
    void setViewInfos(const QList<QVTViewInfo> &infos);
    QList<QVTViewNode *> viewNodes() const;
    int viewNodeCount() const { return int(m_viewNodes.size()); }
    QVTViewNode *viewNode(int index) const;

    // An inactive source shows no rows.
    void setActive(bool on);
    bool active() const { return m_active; }
    // Builds the rows of an inactive source in steps, each until the
    // deadline; true when they are ready. The activation that follows
    // shows them without building again, unless a table or the views
    // changed in between (then it builds anew).
    bool prepareRows(const QDeadlineTimer &deadline);
    bool rowsPrepared() const;
    void dropPreparedRows();

    QVTRecord currentRecord() const { return m_current; }
    void setCurrentRecord(const QVTRecord &record);

    // The row showing the record, null when the grid does not show it.
    QVTCustomRowNode *findRowNode(const QVTRecord &record);
    int rootCount() const { return int(m_roots.size()); }
    QVTCustomRowNode *roots(int index) const { return index >= 0 && index < rootCount() ? m_roots[size_t(index)] : nullptr; }
    // Every shown row, depth first in grid order.
    const std::vector<QVTCustomRowNode *> &rowNodes() const { return m_ordered; }

    // Shows rows down to the level (0: top rows only); views follow.
    void expandToLevel(int level);
    // -1 when every row is expanded (the default).
    int expandLevel() const { return m_expandLevel; }

    // Sorts every view whose table has the field; "" as field unsorts.
    void sortByField(const QString &field, bool ascending);
    void unSort();

    QVTQueryCellAttributeEventList &queryCellAttributeEventList() { return m_attrEvents; }
    QVTQueryCellValueEventList &queryCellValueEventList() { return m_valueEvents; }
    QVTQueryEditHideEventList &queryEditHideEventList() { return m_editEvents; }

    // Rebuilds the rows now.
    void refresh();
    // Rebuilds only when a table changed since the last build.
    void ensureFresh();
    bool isDirty() const { return m_dirty; }

    // Cells, answered by the grid data source.
    virtual int columnCount() const { return 0; }
    virtual QVariant cellData(QVTCustomRowNode *node, int column, int role) const;
    virtual bool setCellData(QVTCustomRowNode *node, int column, const QVariant &value);
    virtual bool isCellEditable(QVTCustomRowNode *node, int column) const;
    virtual int cellEditStyle(QVTCustomRowNode *node, int column) const;
    virtual QVariant headerData(int column, int role) const;
    // The field a cell shows or edits (null when none).
    virtual QVTField cellField(QVTCustomRowNode *node, int column) const;
    // Field a column sorts by ("" when it cannot sort).
    virtual QString columnSortField(int) const { return QString(); }

signals:
    void aboutToReset();
    void resetDone();
    // Same rows, values may differ.
    void rowsRefreshed();
    void currentRecordChanged(const QVTRecord &record);
    void expandLevelChanged(int level);

protected:
    // Placement of view node index; the grid data source fills it from its
    // table settings when no view infos were given.
    virtual QVTViewInfo placement(int index) const;
    // Called after the views change, before the rows are built.
    virtual void viewsChanged() {}
    // Called before every rebuild of the rows.
    virtual void beforeBuild() {}
    bool hasViewInfos() const { return m_hasInfos; }
    QVTViewInfo viewInfo(int index) const { return index >= 0 && index < m_infos.size() ? m_infos[index] : QVTViewInfo(); }
    void scheduleRefresh();
    // The columns changed: the next refresh resets even with the same rows.
    void requestReset() { m_forceReset = true; }

private:
    struct Build;
    void setNodes(const QList<QVTViewInfo> &infos, bool withInfos);
    void clearObservers();
    // Builds until the deadline; true when the rows are complete.
    bool build(Build &b, const QDeadlineTimer &deadline) const;
    std::unique_ptr<Build> takeSpare();
    void keepSpare(Build &b);
    std::vector<int> viewCounts() const;
    // The rows are top rows of the views, in view order, as built last.
    bool sameFlatRows() const;

    std::vector<std::unique_ptr<QVTViewNode>> m_viewNodes;
    QList<QVTViewInfo> m_infos;
    bool m_hasInfos = false;
    QList<QVTTable> m_observed;
    QList<int> m_observerIds;

    // Sized once per build, so the nodes never move.
    std::vector<QVTCustomRowNode> m_store;
    std::vector<QVTCustomRowNode *> m_roots;
    std::vector<QVTCustomRowNode *> m_ordered;
    // Open addressing by record identity; the first row of a record wins.
    std::vector<std::pair<QVTRecordRef, QVTCustomRowNode *>> m_index;
    bool m_indexValid = false;
    size_t m_scanned = 0; // rows looked at by lookups scanning since the last reset
    // The buffers of the build before, emptied: the next build reuses them
    // instead of asking the system for fresh pages.
    std::unique_ptr<Build> m_spare;
    // Rows being built in steps, or built, for the next activation.
    std::unique_ptr<Build> m_prepared;
    bool m_adopting = false;

    QVTRecord m_current;
    bool m_active = false;
    bool m_dirty = false;
    bool m_queued = false;
    bool m_forceReset = false;
    int m_expandLevel = -1;


protected:
    QVTQueryCellAttributeEventList m_attrEvents;
    QVTQueryCellValueEventList m_valueEvents;
    QVTQueryEditHideEventList m_editEvents;
};
