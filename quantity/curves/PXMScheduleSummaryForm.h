#pragma once
// A read-only list of a curve's period summaries in the named grid layout,
// sorted as asked, with an Excel export.
#include <QDialog>
#include <QString>
#include <QVTTable.h>

class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTTableView;

class PXMScheduleSummaryForm : public QDialog
{
    Q_OBJECT
public:
    PXMScheduleSummaryForm(const QVTTable &table, const QString &curveName, const QString &sortOrder,
                           const QString &gridFile, QWidget *parent = nullptr);
    ~PXMScheduleSummaryForm() override;

    QVTTableView *grid() const { return m_grid; }
    QVTGridDataSource *gridSource() const { return m_source; }
    QString proposedFileName() const { return m_curveName + QStringLiteral("汇总列表"); }

public slots:
    void excelExport();

private:
    void initUi();

    QVTTable m_table;
    QString m_gridFile;
    QString m_sortOrder;
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_gridModel = nullptr;
    QVTTableView *m_grid = nullptr;
    QString m_curveName;
};
