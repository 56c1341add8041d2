/*
 * Keeps one replaceable lookup for cost tables and returns a default-built table while none is
 * installed.
 */
#include "CostTableLookup.h"

#include <QVTTable.h>

namespace GlobalUtils {

namespace {

CostTableLookup &installed()
{
    static CostTableLookup lookup;
    return lookup;
}

} // namespace

void setCostTableLookup(CostTableLookup lookup)
{
    installed() = std::move(lookup);
}

QVTTable costTable(const QString &name)
{
    return installed() ? installed()(name) : QVTTable();
}

} // namespace GlobalUtils
