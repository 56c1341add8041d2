/*
 * Builds a working grid for tests in one object: a data source feeds a model, and the model feeds
 * a view when one is asked for. Both constructors connect the model to the source first and
 * activate the source last, once layout and views are set. The cell readers go through the model,
 * so they work without a view.
 */
#pragma once
// A grid over the fixture: data source, model and (optionally) a view.
#include "GridFixture.h"
#include "QVTGridDataSource.h"
#include "QVTGridDataSourceModel.h"
#include "QVTTableView.h"
#include "TestPaths.h"

#include <QScrollBar>

#include <memory>

namespace gridtest {

struct Grid {
    explicit Grid(const QString &layout, const std::vector<QVTView> &views, bool withView = false)
    {
        source.setGridSettingFileName(layout);
        model.setDataSource(&source);
        if (withView) {
            view = std::make_unique<QVTTableView>();
            view->setModel(&model);
            view->resize(700, 300);
        }
        source.setViews(views);
        source.setActive(true);
    }
    // A layout built in code (owned by the data source).
    Grid(QVTGridSetting *setting, const std::vector<QVTView> &views)
    {
        model.setDataSource(&source);
        source.setGridSetting(setting);
        source.setViews(views);
        source.setActive(true);
    }
    QString cell(int row, int col, const QModelIndex &parent = QModelIndex()) const
    {
        return model.index(row, col, parent).data().toString();
    }
    QStringList column(int col, const QModelIndex &parent = QModelIndex()) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(parent); ++r)
            out << cell(r, col, parent);
        return out;
    }
    // Members are destroyed in reverse order: the view first, then the model, then the data
    // source, so neither outlives what it was given. Keep this order.
    QVTGridDataSource source;
    QVTGridDataSourceModel model;
    std::unique_ptr<QVTTableView> view;
};

inline const QString itemsLayout = QStringLiteral(":/test/KQZ/Items.KQZ");
inline const QString treeLayout = QStringLiteral(":/test/KQZ/Tree.KQZ");
inline const QString masterLayout = QStringLiteral(":/test/KQZ/Master.KQZ");
inline const QString wrapLayout = QStringLiteral(":/test/KQZ/Wrap.KQZ");

} // namespace gridtest
