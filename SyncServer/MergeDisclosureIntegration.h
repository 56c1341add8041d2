#pragma once
// Disclosures related to model elements, one row per disclosure.
#include "MergeVirtualIntegrate.h"

namespace SyncZYVViewSpace {

class MergeDisclosureIntegration : public MergeVirtualIntegrate
{
public:
    MergeDisclosureIntegration();
};

} // namespace SyncZYVViewSpace
