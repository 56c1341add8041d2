#pragma once
// Forms related to model elements, one row per form.
#include "MergeVirtualIntegrate.h"

namespace SyncZYVViewSpace {

class MergeZYVIntegrate : public MergeVirtualIntegrate
{
public:
    MergeZYVIntegrate();
};

} // namespace SyncZYVViewSpace
