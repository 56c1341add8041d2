/*
 * Puts the project's change log into the wanted state and back, calling suspend or resume only
 * where the state differs.
 */
#include "ChangeLogSuspender.h"

#include "MirelProject.h"

ChangeLogSuspender::ChangeLogSuspender(bool suspend)
    : m_previous(MirelProject::instance()->changeLogSuspended())
{
    if (suspend != m_previous) {
        if (suspend)
            MirelProject::instance()->suspendChangeLog();
        else
            MirelProject::instance()->resumeChangeLog();
    }
}

ChangeLogSuspender::~ChangeLogSuspender()
{
    MirelProject *project = MirelProject::instance();
    // Asked again, since code within the scope may have changed the state.
    if (project->changeLogSuspended() != m_previous) {
        if (m_previous)
            project->suspendChangeLog();
        else
            project->resumeChangeLog();
    }
}
