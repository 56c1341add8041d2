/*
 * Grabs the widget's current look and stores it under the artifact path.
 */
#include "ControlShot.h"

#include "TestPaths.h"

#include <QWidget>

void saveControlShot(QWidget *widget, const QString &name)
{
    widget->grab().save(testsupport::artifactPath(name));
}
