// Registrations of the animation view's commands in the command factory,
// made before main. Linked as objects into the program (an archive member
// that nothing references would be dropped with its registrations).
#include "AniSelectCommand.h"
#include "CCustomNavigateCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

template <typename Command>
vgx::CCommand *create()
{
    return new Command;
}

vgx::CCommand::Factory *factory()
{
    return &vgx::CCommand::GetFactory();
}

// Kind 3: editing tools; kind 5: selection and navigation.
const vgx::XRegHelper<std::wstring> s_navigate({L"customNavigate", 5}, createCustomNavigateCmd, factory());
const vgx::XRegHelper<std::wstring> s_select({L"AniSelect", 5}, create<AniSelectCommand>, factory());

} // namespace
