/*
 * Reaches the views of a data source through its view nodes, one by index or all of them for
 * sorting. A null source gives a default view or a count of 0.
 */
#include "DataSourceViews.h"

#include <QVTDataSource.h>
#include <QVTViewNode.h>

QVTView dataSourceViewAt(const QVTDataSource *source, int index)
{
    if (!source || index < 0 || index >= source->viewNodeCount())
        return QVTView();
    return source->viewNode(index)->view();
}

int sortDataSourceViews(const QVTDataSource *source, const QString &expression)
{
    if (!source)
        return 0;
    const QList<QVTViewNode *> nodes = source->viewNodes();
    for (QVTViewNode *node : nodes) {
        QVTView view = node->view();
        view.sort(expression);
    }
    return nodes.size();
}
