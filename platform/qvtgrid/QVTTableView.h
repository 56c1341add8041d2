#pragma once
// The table-engine grid: one tree-capable view for flat and tree grids
// over a QVTDataSourceModel. Takes the layout's column widths, title rows,
// fixed columns and frame settings; sorts through the views; keeps the
// current record, the expansion and the hidden columns across resets.
#include "QVTCommonTableView.h"
#include "QVTRecord.h"
#include "QVTRecordList.h"

#include <QPointer>
#include <QSet>
#include <QVector>

class QVTCustomRowNode;
class QVTDataSourceModel;
class QVTGridDataSource;
class QVTDataSource;

class QVTTableView : public QVTCommonTableView
{
    Q_OBJECT
public:
    explicit QVTTableView(QWidget *parent = nullptr);
    ~QVTTableView() override;

    void setModel(QAbstractItemModel *model) override;
    QVTDataSourceModel *dataSourceModel() const;
    QVTDataSource *dataSource() const;
    QVTGridDataSource *gridDataSource() const;

    // Records of the selected rows in grid order.
    QVector<QVTRecord> selectedRecords() const;
    QVTRecordList selectedRecordList() const;
    // The index showing the record in the column (invalid when not shown).
    QModelIndex treeIndex(const QVTRecord &record, int column = 0) const;
    QVTCustomRowNode *rowNode(const QModelIndex &index) const;
    // Hides the column whose layout identity matches.
    void setColumnHiddenByIdentity(const QString &identity, bool hide);

    QString footerText(int row, int column) const override;

protected:
    // After every model reset: applies the layout, the expansion and the
    // current record again. Derived grids call the base first.
    virtual void afterReset();

private:
    void onAboutToReset();
    void applyLayout();
    void applyExpansion();
    void onCurrentIndexRequested(const QModelIndex &index);

    void bindDataSource();

    QList<QMetaObject::Connection> m_connections;
    // A refit of the columns to their totals is due once events are handled.
    bool m_footerFitPending = false;
    QMetaObject::Connection m_expandConnection;
    QObject *m_boundSource = nullptr;
    QSet<QVTRecord> m_collapsed;
    QSet<QString> m_hiddenIdentities;
    bool m_hadRows = false;
};
