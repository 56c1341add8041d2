// Precompiled once per tree for the libraries (see QuillonHelpers.cmake):
// Qt's core, GUI and widget headers, included by their module paths so that
// the header needs no module include folder of its own.
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
