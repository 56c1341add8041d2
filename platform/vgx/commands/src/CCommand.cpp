/*
 * Gives commands their default behaviour and the process its one command factory.
 */
#include "vgx/CCommand.h"

#include "BuiltinCommands.h"

namespace vgx {

CCommand::Factory &CCommand::GetFactory()
{
    // Runs once, on the first call, so the built-in commands are registered before a caller sees
    // the factory.
    static Factory *factory = [] {
        auto *f = new Factory; // lives until the process ends
        RegisterBuiltinCommands(*f);
        return f;
    }();
    return *factory;
}

void CCommand::Serialize(XDbArchive &, int) {}

bool CCommand::Initial(int mode, void *context)
{
    m_mode = mode;
    SetContext(context);
    return true;
}

int CCommand::OnKeyEvent(const CKeyEventArgs &)
{
    return CMD_CONTINUE;
}

} // namespace vgx
