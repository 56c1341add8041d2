#pragma once
// Suspends a project's change log for a scope and resumes it at the end
// unless it was suspended already.
class MirelProject;

class ChangeLogPause
{
public:
    explicit ChangeLogPause(MirelProject *project);
    ~ChangeLogPause();
    ChangeLogPause(const ChangeLogPause &) = delete;
    ChangeLogPause &operator=(const ChangeLogPause &) = delete;

private:
    MirelProject *m_project;
    bool m_wasSuspended;
};
