/*
 * Passes title and parent straight on to the docking engine's widget.
 */
#include "XDockItem.h"

XDockItem::XDockItem(const QString &title, QWidget *parent) : ads::CDockWidget(title, parent) {}
