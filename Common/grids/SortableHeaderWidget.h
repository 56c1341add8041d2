#pragma once

#include <QWidget>

#include <functional>

// A caption with a sort control over one header section of the transparent
// grid: sort order -1 not sorted, 0 ascending, 1 descending. The widget in
// use is the model viewer's header sector, which comes after this library
// and so registers its maker here; without a maker the grid keeps its plain
// header captions.
class SortableHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    using Maker = std::function<SortableHeaderWidget *(const QString &caption, QWidget *parent)>;

    using QWidget::QWidget;

    virtual void setSortable(bool sortable) = 0;
    virtual int sortOrder() const = 0;
    virtual void clearSortOrder() = 0;

    static void setMaker(Maker maker);
    // nullptr while no maker is registered.
    static SortableHeaderWidget *make(const QString &caption, QWidget *parent);

signals:
    void sigSort(int sortType);
};
