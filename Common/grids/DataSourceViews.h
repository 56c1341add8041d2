#pragma once

#include <QString>
#include <QVTView.h>

class QVTDataSource;

// The view of the index-th view node of the data source, or a default view
// when there is no such node.
QVTView dataSourceViewAt(const QVTDataSource *source, int index);
// Sorts the view of every view node by the expression; the number of view nodes.
int sortDataSourceViews(const QVTDataSource *source, const QString &expression);
