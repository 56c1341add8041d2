#pragma once
// Node-model files related to model elements, one row per file.
#include "MergeVirtualIntegrate.h"

namespace SyncZYVViewSpace {

class MergeNodeModelIntegration : public MergeVirtualIntegrate
{
public:
    MergeNodeModelIntegration();
};

} // namespace SyncZYVViewSpace
