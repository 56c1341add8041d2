#pragma once
// Qt item model over a data source: one model row per row node, the
// columns of the data source's layout. Resets when the data source
// rebuilds its rows; plain value changes repaint.
#include "QVTDataSource.h"

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QPointer>

class QVTDataSourceModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit QVTDataSourceModel(QObject *parent = nullptr);
    ~QVTDataSourceModel() override;

    // Not owned.
    void setDataSource(QVTDataSource *source);
    QVTDataSource *dataSource() const { return m_source; }
    void setViewInfos(const QList<QVTViewInfo> &infos);

    QVTCustomRowNode *rowNode(const QModelIndex &index) const;
    QModelIndex indexOf(QVTCustomRowNode *node, int column = 0) const;
    QModelIndex indexOf(const QVTRecord &record, int column = 0) const;

    QModelIndex currentIndex() const { return m_current; }
    // Makes the index current and its record the data source's current one.
    void setCurrentIndex(const QModelIndex &index);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the views by the column's field (no proxy: rows stay in view order).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // True while dataChanged reports new values of unchanged rows (same
    // rows, same children), so views need not measure every row again.
    bool refreshingValues() const { return m_refreshingValues; }

signals:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);
    // The data source changed its current record; views follow.
    void currentIndexRequested(const QModelIndex &index);
    void afterReset();

private:
    void onCurrentRecordChanged(const QVTRecord &record);
    void onAboutToReset();
    void onResetDone();
    void onRowsRefreshed();

    QPointer<QVTDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QPersistentModelIndex m_current;
    QVTRecord m_resetCurrent;
    bool m_inReset = false;
    bool m_settingCurrent = false;
    bool m_refreshingValues = false;
};
