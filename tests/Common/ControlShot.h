#pragma once

#include <QString>

class QWidget;

// Saves a picture of the widget for review.
void saveControlShot(QWidget *widget, const QString &name);
