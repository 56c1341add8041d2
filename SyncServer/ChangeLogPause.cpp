/*
 * Records the prior suspension before suspending, so a nested pause leaves resuming to the outer
 * one; a null project is skipped.
 */
#include "ChangeLogPause.h"

#include <MirelProject.h>

ChangeLogPause::ChangeLogPause(MirelProject *project)
    : m_project(project), m_wasSuspended(project && project->changeLogSuspended())
{
    if (m_project)
        m_project->suspendChangeLog();
}

ChangeLogPause::~ChangeLogPause()
{
    if (m_project && !m_wasSuspended)
        m_project->resumeChangeLog();
}
