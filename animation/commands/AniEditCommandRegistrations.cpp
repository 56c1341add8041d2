// Registrations of the transform edit, path point and explosion commands
// in the command factory, made before main (linked as objects of the
// program, like the other registrations of the animation view).
#include "AnimationEditCmd.h"
#include "ExplodeAniAddCmd.h"
#include "PathAniAddCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

vgx::CCommand::Factory *factory()
{
    return &vgx::CCommand::GetFactory();
}

// Kind 3: editing tools.
const vgx::XRegHelper<std::wstring> s_edit({L"AnimationEditCmd", 3}, createAnimationEditCmd, factory());
const vgx::XRegHelper<std::wstring> s_path({L"PathAniAddCmd", 3}, createPathAniAddCmd, factory());
const vgx::XRegHelper<std::wstring> s_explode({L"ExplodeAniAddCmd", 3}, createExplodeAniAddCmd, factory());

} // namespace
