#pragma once
// Construction schemes related to model elements, one row per scheme.
#include "MergeVirtualIntegrate.h"

namespace SyncZYVViewSpace {

class MergeSchemeManage : public MergeVirtualIntegrate
{
public:
    MergeSchemeManage();
};

} // namespace SyncZYVViewSpace
