#pragma once

#include <QString>

#include <functional>
#include <memory>

class QVTTable;

// What the schedule helpers need of folders built later, installed by them
// at start-up. Each service has a default that works without its folder.
class CommonServices
{
public:
    using TableLookup = std::function<QVTTable(const QString &name)>;
    using ChangeLogSuspend = std::function<std::shared_ptr<void>(bool suspend)>;
    using PlanFilterText = std::function<QString()>;

    // A table of the current project by name; default: no table.
    static void setTableLookup(TableLookup lookup);
    static QVTTable table(const QString &name);

    // A scoped suspension (true) or resumption (false) of the project's
    // change log, ended when the returned guard goes; default: nothing.
    static void setChangeLogSuspend(ChangeLogSuspend suspend);
    static std::shared_ptr<void> suspendChangeLog(bool suspend);

    // Filter text selecting the tasks of the current schedule plan;
    // default "true" (no plan chosen).
    static void setPlanFilterText(PlanFilterText filterText);
    static QString planFilterText();
};
