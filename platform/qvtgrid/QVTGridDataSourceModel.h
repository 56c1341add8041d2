#pragma once
// The item model of grids over a QVTGridDataSource.
#include "QVTDataSourceModel.h"
#include "QVTGridDataSource.h"

class QVTGridDataSourceModel : public QVTDataSourceModel
{
    Q_OBJECT
public:
    explicit QVTGridDataSourceModel(QObject *parent = nullptr) : QVTDataSourceModel(parent) {}
    QVTGridDataSource *gridDataSource() const { return qobject_cast<QVTGridDataSource *>(dataSource()); }
};
