#pragma once
// A plain widget owning a grid data source of the table engine and its item model.
#include <QVTView.h>
#include <QWidget>

#include <vector>

class QVTGridDataSource;
class QVTGridDataSourceModel;

class GridDataBaseUi : public QWidget
{
public:
    explicit GridDataBaseUi(QWidget *parent = nullptr);
    ~GridDataBaseUi() override;

    // A default view when there is no view node at the index.
    QVTView viewAt(int index) const;
    void setViews(const std::vector<QVTView> &views);
    void setGridSettingFileName(const QString &fileName);
    // Sorts every view by the expression; the number of views.
    int sortViews(const QString &expression);

    QVTGridDataSource *gridSource() const { return m_source; }
    QVTGridDataSourceModel *sourceModel() const { return m_sourceModel; }

private:
    QVTGridDataSource *m_source = nullptr;
    QVTGridDataSourceModel *m_sourceModel = nullptr;
};
