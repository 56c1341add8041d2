#pragma once
// Makes the current project's change-log rows of edited records wait for
// the end of the scope and join the log in one append (ChangeLog::
// beginBatch). For loops that edit many records and read no log row.
class ChangeLogBatch
{
public:
    ChangeLogBatch();
    ~ChangeLogBatch();
    ChangeLogBatch(const ChangeLogBatch &) = delete;
    ChangeLogBatch &operator=(const ChangeLogBatch &) = delete;
};
