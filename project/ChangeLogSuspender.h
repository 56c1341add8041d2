#pragma once
// Sets the current project's change-log suspension for a scope and restores
// the state it found when the scope ends (true: suspend, false: resume).
class ChangeLogSuspender
{
public:
    explicit ChangeLogSuspender(bool suspend = true);
    ~ChangeLogSuspender();
    ChangeLogSuspender(const ChangeLogSuspender &) = delete;
    ChangeLogSuspender &operator=(const ChangeLogSuspender &) = delete;

private:
    bool m_previous;
};
