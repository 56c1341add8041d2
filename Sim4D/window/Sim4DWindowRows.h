#pragma once
// The project tables the 4D window's parts read.
#include <MirelProject.h>
#include <QVTTable.h>

namespace sim4dwindow {

inline QVTTable projectTable(const QString &name)
{
    MirelProject *project = MirelProject::instance();
    return project ? project->table(name) : QVTTable();
}

} // namespace sim4dwindow
