/*
 * Declares the detail grid that a plan page embeds: the page hands over a plan with resetTrackPlan
 * and calls the commands, and the widget answers with signals that carry button states.
 */
#pragma once
// The tracked components of the current tracking plan in one grid: fixed
// columns, expand columns and per procedure a planned date and trackers.
#include "TrackDetailTable.h"

#include <QHash>
#include <QVTRecordList.h>
#include <QWidget>

class ContextMenuTableView;
class EdoNode;
class QVTGridSetting;

class TrackDetailWgt : public QWidget
{
    Q_OBJECT
public:
    explicit TrackDetailWgt(QWidget *parent = nullptr);
    ~TrackDetailWgt() override;

    void resetTrackPlan(const QVTRecord &plan);
    void createDetail();
    void deleteDetail();
    void moveUp();
    void moveDown();
    QVTRecordList selectedRecords() const;
    void selectNodes(const QHash<quint64, EdoNode *> &nodes);
    bool hasGridFocus() const;
    void relateEdo(bool group);
    void batchWriteData();

    ContextMenuTableView *grid() const { return m_tvTrackPlanDetail; }
    TrackDetailTable &details() { return m_table; }
    // Field of the last selection that allowed a batch write; empty after a plan reset or an
    // applied relation.
    QString batchField() const { return m_batchField; }
    // True while relateEdo runs, including the time its dialog is open.
    bool isRelating() const { return m_relating; }

    QVTGridSetting *createGridSetting() const;
    int columnWidth(const QString &caption) const;

public slots:
    void slotRelateEdo() { relateEdo(false); }
    void slotRelateEdoGroup() { relateEdo(true); }
    void slotUpdateBatchSetting();

signals:
    void sigSelectionChanged();
    void sigEdoChanged(QVTRecord rec);
    void sigSetBtnBatchWriteDataEnabled(bool enable);
    void sigSetBtnCreateElementEnabled(bool enable);
    void sigCanMoveUp(bool enable);
    void sigCanMoveDown(bool enable);
    void sigSetBtnDeleteDetailEnabled(bool enable);

private:
    void emitMoveStates();
    void connectSelection();
    QList<TrackDetailTable::Cell> selectedCells() const;

    // Created in the constructor with this widget as parent, so Qt deletes it.
    ContextMenuTableView *m_tvTrackPlanDetail = nullptr;
    TrackDetailTable m_table;
    // Can outlast the selection it came from; whether a batch write is allowed now is told by
    // sigSetBtnBatchWriteDataEnabled.
    QString m_batchField;
    bool m_relating = false;
};
