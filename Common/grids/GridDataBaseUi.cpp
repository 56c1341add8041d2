/*
 * Ties a grid data source to an item model at construction, then forwards view, setting and sort
 * calls to the source.
 */
#include "GridDataBaseUi.h"

#include "DataSourceViews.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"

// Both objects are children of this widget, which deletes them, so callers of the getters must
// not.
GridDataBaseUi::GridDataBaseUi(QWidget *parent)
    : QWidget(parent), m_source(new QVTGridDataSource(this)), m_sourceModel(new QVTGridDataSourceModel(this))
{
    m_sourceModel->setDataSource(m_source);
}

GridDataBaseUi::~GridDataBaseUi() = default;

QVTView GridDataBaseUi::viewAt(int index) const
{
    return dataSourceViewAt(m_source, index);
}

void GridDataBaseUi::setViews(const std::vector<QVTView> &views)
{
    m_source->setViews(views);
}

void GridDataBaseUi::setGridSettingFileName(const QString &fileName)
{
    m_source->setGridSettingFileName(fileName);
}

int GridDataBaseUi::sortViews(const QString &expression)
{
    return sortDataSourceViews(m_source, expression);
}
