#pragma once
#include <SelectCommand.h>

// Node filter of the dimension commands' picks: skips nodes with a negative
// id and auxiliary (temporary type 1) nodes - dimension previews, snap
// markers and the other helper nodes of actions and commands - and nodes
// that are not drawn (hidden or fully transparent). The test is the
// graphics library's select filter.
class PickNodeFilter : public AuxiliaryNodeFilter
{
protected:
    ~PickNodeFilter() override = default;
};
