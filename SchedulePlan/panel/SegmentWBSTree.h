/*
 * Declares a check tree whose items are shared between a model and two maps keyed by record id.
 * Callers load the tables first, then read or set checks by segment id.
 */
#pragma once
// Segment groups and the segments with related elements, with check boxes;
// items are kept by record id across loads.
#include <QList>
#include <QMap>
#include <QTreeView>
#include <QVTTable.h>

class QMenu;
class QStandardItem;
class QStandardItemModel;

namespace Sim4DModule {

class SegmentWBSTree : public QTreeView
{
    Q_OBJECT
public:
    // Holds the record id as quint64, on group and segment items alike.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit SegmentWBSTree(QWidget *parent = nullptr);
    ~SegmentWBSTree() override;

    void loadSegments(const QVTTable &groups, const QVTTable &segments, bool skipSpecialty);
    QList<quint64> checkedSegmentIds() const;
    void setCheckedSegments(const QList<quint64> &ids);
    bool isChecked(const QModelIndex &index) const;
    bool isLeaf(const QModelIndex &index) const;
    QStandardItemModel *itemModel() const { return m_model; }
    QMenu *menu() const { return m_menu; }

signals:
    void sigCheckChanged();

public slots:
    void slotClicked(const QModelIndex &index);
    void slotCheckAll();
    void slotUncheckAll();
    void slotExpandAll();
    void slotUnExpandAll();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QStandardItem *newItem(const QString &text, bool segment, bool checked) const;
    void updateGroupStates();

    // Owned by the tree and deleted in its destructor, after the items that are in no model.
    QStandardItemModel *m_model = nullptr;
    QMenu *m_menu = nullptr;
    // Items that sit in the model belong to it; the others belong to these maps.
    QMap<quint64, QStandardItem *> m_segmentItems;
    QMap<quint64, QStandardItem *> m_groupItems;
    // Ascending ids as recorded by the last click that changed them; loadSegments restores checks
    // from this list.
    QList<quint64> m_checkedIds;
};

} // namespace Sim4DModule
