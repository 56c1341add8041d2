#pragma once
// Helpers shared by the fuzz targets.
#include <QCoreApplication>

namespace fuzzsupport {

// The application object Qt's file and text classes expect, made once.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

} // namespace fuzzsupport
