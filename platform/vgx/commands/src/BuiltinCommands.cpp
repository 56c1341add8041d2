#include "BuiltinCommands.h"

#include "vgx/CNavigateCmd.h"

namespace vgx {

namespace {

// Pan or orbit tool: every left or middle drag pans (orbits), the wheel
// zooms. Esc cancels the tool, a right click finishes it.
class CFixedNavigateCmd : public CNavigateCmd {
public:
    explicit CFixedNavigateCmd(int mode) : CNavigateCmd(nullptr, mode) {}

    int OnMouseEvent(const CMouseEventArgs &event) override
    {
        if (event.Type() == CEventArgs::EVT_MOUSE_UP && event.Buttons == CMouseEventArgs::BTN_RIGHT && !m_dragging)
            return CMD_FINISHED;
        return CNavigateCmd::OnMouseEvent(event);
    }
    int OnKeyEvent(const CKeyEventArgs &event) override
    {
        if (event.Type() == CEventArgs::EVT_KEY_DOWN && event.KeyCode == 27)
            return CMD_CANCELLED;
        return CNavigateCmd::OnKeyEvent(event);
    }
};

void file(CCommand::Factory &factory, const wchar_t *name, int mode)
{
    XCreatorRecord<std::wstring> record;
    record.name = name;
    record.creator = [mode]() -> IBase * { return new CFixedNavigateCmd(mode); };
    factory.Register(name, record);
}

} // namespace

void RegisterBuiltinCommands(CCommand::Factory &factory)
{
    file(factory, L"Mirel_Pan", NAV_PAN);
    file(factory, L"Mirel_Rotate", NAV_ORBIT);
}

} // namespace vgx
