#pragma once

#include <QString>

class QWidget;

// Modal information box captioned "提示" over the widget, or over the
// active main window when the widget is null; pending events are handled
// once after it closes.
void showInformation(const QString &text, QWidget *parent);
