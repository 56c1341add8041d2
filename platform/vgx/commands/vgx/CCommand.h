#pragma once
#include <vgx/CEventArgs.h>
#include <vgx/IBase.h>
#include <vgx/XObjectFactory.h>

#include "vgx/EnCommandResult.h"

#include <string>

namespace vgx {

class CCommandManager;
class CViewer;
class XDbArchive;

// A viewer command: created by name through the factory, run by a viewer's
// command manager, which hands it the viewer's input until it ends.
// Handlers return an EnCommandResult.
class CCommand : public IBase {
public:
    using Factory = XObjectFactory<std::wstring>;
    // The one command factory. "Mirel_Pan" and "Mirel_Rotate" are filed
    // when it is first used; a later registration under a name replaces
    // the earlier one.
    static Factory &GetFactory();

    CCommand() = default;
    ~CCommand() override = default;
    CCommand(const CCommand &) = delete;
    CCommand &operator=(const CCommand &) = delete;

    virtual void Serialize(XDbArchive &archive, int mode);
    virtual int GetObjectType() const { return 0; }
    virtual void OnInputChanged() {}
    // mode and context come from ExecuteCommand; false refuses to start.
    virtual bool Initial(int mode, void *context);
    virtual int OnExecuting() { return CMD_CONTINUE; }
    virtual void OnActivate(bool active) { (void)active; }
    virtual int OnDeactivate(bool active) { (void)active; return CMD_CONTINUE; }
    virtual int OnMouseEvent(const CMouseEventArgs &event) { (void)event; return CMD_CONTINUE; }
    virtual int OnKeyEvent(const CKeyEventArgs &event);
    virtual int OnTouchEvent(const CEventArgs &event) { (void)event; return CMD_CONTINUE; }
    virtual int OnTickEvent() { return CMD_CONTINUE; }
    virtual int OnCustomEvent(int code, void *data) { (void)code; (void)data; return CMD_CONTINUE; }
    virtual void OnFinish() {}
    virtual void OnCancel() {}
    virtual int Run() { return CMD_CONTINUE; }
    virtual void SetContext(void *context) { m_context = context; }
    virtual void UpdateDragByPt(int x, int y) { (void)x; (void)y; }
    virtual bool CanBeRelease() const { return true; }
    virtual void OnStepChanged(int step) { (void)step; }
    virtual void OnGotData(void *data) { (void)data; }
    virtual CViewer *Viewer() const { return m_viewer; }
    virtual std::wstring GetPrompt() const { return {}; }

    // Name the command was started under.
    const std::wstring &Name() const { return m_name; }
    CCommandManager *Manager() const { return m_manager; }
    void *Context() const { return m_context; }
    int Mode() const { return m_mode; }

private:
    friend class CCommandManager;
    CViewer *m_viewer = nullptr;
    CCommandManager *m_manager = nullptr;
    std::wstring m_name;
    void *m_context = nullptr;
    int m_mode = 0;
};

} // namespace vgx
