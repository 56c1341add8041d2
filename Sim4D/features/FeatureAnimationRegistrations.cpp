// Registrations of the feature-animation commands in the command factory,
// made before main. Linked as objects into the program (an archive member
// that nothing references would be dropped with its registrations).
#include "ColorAnimatonAddCmd.h"
#include "PathAnimatonAddCmd.h"
#include "PicAnimatonAddCmd.h"
#include "ShowHideAnimatonAddCmd.h"
#include "TextAnimatonAddCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

template <typename Command>
vgx::CCommand *create()
{
    return new Command;
}

const vgx::XRegHelper<std::wstring> s_color({L"ColorAnimation", 3}, create<ColorAnimatonAddCmd>,
                                            &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_path({L"PathAnimation", 3}, create<PathAnimatonAddCmd>,
                                           &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_picture({L"PicAnimation", 3}, create<PicAnimatonAddCmd>,
                                              &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_showHide({L"ShowHideAnimation", 3}, create<ShowHideAnimatonAddCmd>,
                                               &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_text({L"TextAnimation", 3}, create<TextAnimatonAddCmd>,
                                           &vgx::CCommand::GetFactory());

} // namespace
