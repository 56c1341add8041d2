#pragma once
// How a view hangs in the grid, given to QVTGridDataSourceModel::setViewInfos.
// masterIndex -1: top rows; otherwise a row of this view goes under the
// row of view masterIndex whose masterField equals its detailField. With
// parentIdField and idField the view's rows form a tree of their own.
#include "QVTView.h"

#include <QString>

struct QVTViewInfo {
    QVTViewInfo() = default;
    QVTViewInfo(bool topLevel, bool expanded, bool visible, int masterIndex, const QVTView &view,
                const QString &masterField = QString(), const QString &detailField = QString(),
                const QString &parentIdField = QString(), const QString &idField = QString())
        : topLevel(topLevel), expanded(expanded), visible(visible), masterIndex(masterIndex), view(view),
          masterField(masterField), detailField(detailField), parentIdField(parentIdField), idField(idField)
    {
    }
    bool topLevel = true;  // rows without master may stand at the top
    bool expanded = true;  // rows start expanded
    bool visible = true;   // the view's rows are shown
    int masterIndex = -1;
    QVTView view;
    QString masterField;
    QString detailField;
    QString parentIdField;
    QString idField;
};
