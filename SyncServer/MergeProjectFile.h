#pragma once
// Project files related to model elements, one row per file.
#include "MergeVirtualIntegrate.h"

namespace SyncZYVViewSpace {

class MergeProjectFile : public MergeVirtualIntegrate
{
public:
    MergeProjectFile();
};

} // namespace SyncZYVViewSpace
