#pragma once
// The docked frame of a `KRVDockItem`: what the docking engine places,
// tabs and floats. Its content is the item's title bar above the item's
// widget.
#include <qtadvanceddocking/DockWidget.h>

class XDockItem : public ads::CDockWidget
{
    Q_OBJECT
public:
    explicit XDockItem(const QString &title, QWidget *parent = nullptr);
    // In a floating window of its own, outside the area's arrangement.
    bool isFloating() const { return ads::CDockWidget::isFloating(); }
};
