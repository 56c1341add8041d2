// Registrations of the animation view's commands in the command factory,
// made before main. Linked as objects into the program (an archive member
// that nothing references would be dropped with its registrations).
#include "AngleDimCmd.h"
#include "AniActionEditCmd.h"
#include "AniBrushCmd.h"
#include "AniSelectCommand.h"
#include "CCustomNavigateCmd.h"
#include "DistanceDimCmd.h"
#include "SubtitleEditCmd.h"
#include "TextDimCmd.h"
#include "UserQuillonCmd.h"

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
const vgx::XRegHelper<std::wstring> s_angle({L"AngleDimCmd", 3}, create<AngleDimCmd>, factory());
const vgx::XRegHelper<std::wstring> s_actionEdit({L"AniActionEdit", 3}, create<AniActionEditCmd>, factory());
const vgx::XRegHelper<std::wstring> s_brush({L"AniBrushCmd", 3}, create<AniBrushCmd>, factory());
const vgx::XRegHelper<std::wstring> s_navigate({L"customNavigate", 5}, createCustomNavigateCmd, factory());
const vgx::XRegHelper<std::wstring> s_select({L"AniSelect", 5}, create<AniSelectCommand>, factory());
const vgx::XRegHelper<std::wstring> s_distance({L"DistanceDimCmd", 3}, create<DistanceDimCmd>, factory());
const vgx::XRegHelper<std::wstring> s_subtitle({L"SubtitleEditCmd", 3}, create<SubtitleEditCmd>, factory());
const vgx::XRegHelper<std::wstring> s_text({L"TextDimCmd", 3}, create<TextDimCmd>, factory());
const vgx::XRegHelper<std::wstring> s_oneClick({L"UserQuillonCmd", 3}, create<UserQuillonCmd>, factory());

} // namespace
