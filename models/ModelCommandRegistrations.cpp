// Registrations of the model commands in the command factory, made before
// main. Linked as objects into the program (an archive member that nothing
// references would be dropped with its registrations).
#include "ModelAddCmd.h"
#include "ModelMoveCmd.h"
#include "ModelRotateCmd.h"
#include "ModelScaleCmd.h"

#include <vgx/CCommand.h>
#include <vgx/XRegHelper.h>

namespace {

template <typename Command>
vgx::CCommand *create()
{
    return new Command;
}

const vgx::XRegHelper<std::wstring> s_addModel({L"AddModel", 3}, create<ModelAddCmd>, &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_moveModel({L"MoveModel", 3}, create<ModelMoveCmd>,
                                                &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_rotateModel({L"RotateModel", 3}, create<ModelRotateCmd>,
                                                  &vgx::CCommand::GetFactory());
const vgx::XRegHelper<std::wstring> s_scaleModel({L"ScaleModel", 3}, create<ModelScaleCmd>,
                                                 &vgx::CCommand::GetFactory());

} // namespace
