// The composite-element window's pick command in the command factory,
// filed before main (linked as an object so that the registration stays).
#include "ChildEdoSelectCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

vgx::CCommand *createChildEdoSelectCmd()
{
    return static_cast<vgx::CSelectCmd *>(new ChildEdoSelectCmd);
}

const vgx::XRegHelper<std::wstring> s_childSelect({L"ChildSelect", 3}, createChildEdoSelectCmd,
                                                  &vgx::CCommand::GetFactory());

} // namespace
