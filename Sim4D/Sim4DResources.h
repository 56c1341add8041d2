#pragma once
// Registers the grid layouts and tool-bar pictures compiled into the 4D
// simulation library.
#include <QIcon>

void initSim4DResources();
// The icon of a resource path; a null icon when no linked library has the
// picture, so that buttons show their text instead of an empty face.
QIcon sim4dIcon(const QString &path);
