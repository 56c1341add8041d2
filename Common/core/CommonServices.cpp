/*
 * Keeps one replaceable function per service and forwards each request to it, or answers with a
 * default while none is installed. The setters replace the stored function, so the last one
 * installed counts.
 */
#include "CommonServices.h"

#include <QVTTable.h>

namespace {

// The static is built on first use, so a service can be installed even during static
// initialisation.
CommonServices::TableLookup &tableLookup()
{
    static CommonServices::TableLookup lookup;
    return lookup;
}

CommonServices::ChangeLogSuspend &changeLogSuspend()
{
    static CommonServices::ChangeLogSuspend suspend;
    return suspend;
}

CommonServices::PlanFilterText &planFilter()
{
    static CommonServices::PlanFilterText filter;
    return filter;
}

} // namespace

void CommonServices::setTableLookup(TableLookup lookup)
{
    tableLookup() = std::move(lookup);
}

QVTTable CommonServices::table(const QString &name)
{
    return tableLookup() ? tableLookup()(name) : QVTTable();
}

void CommonServices::setChangeLogSuspend(ChangeLogSuspend suspend)
{
    changeLogSuspend() = std::move(suspend);
}

std::shared_ptr<void> CommonServices::suspendChangeLog(bool suspend)
{
    // The null guard of the default ends nothing when it goes.
    return changeLogSuspend() ? changeLogSuspend()(suspend) : nullptr;
}

void CommonServices::setPlanFilterText(PlanFilterText filterText)
{
    planFilter() = std::move(filterText);
}

QString CommonServices::planFilterText()
{
    return planFilter() ? planFilter()() : QStringLiteral("true");
}
