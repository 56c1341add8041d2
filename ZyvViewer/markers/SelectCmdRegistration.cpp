// The viewer page's selection command in the command factory, filed before
// main. Linked as an object into the program (an archive member nothing
// references would be dropped with its registration).
#include "SelectCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

vgx::CCommand *createSelectCmd()
{
    return static_cast<SelectCommand *>(new SelectCmd);
}

const vgx::XRegHelper<std::wstring> s_selectCmd({L"ZyvViewerSelCmd", 3}, createSelectCmd,
                                                &vgx::CCommand::GetFactory());

} // namespace
