#pragma once
#include "vgx/CCommand.h"

namespace vgx {

// Files the framework's own commands ("Mirel_Pan", "Mirel_Rotate").
void RegisterBuiltinCommands(CCommand::Factory &factory);

} // namespace vgx
