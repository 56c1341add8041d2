#pragma once
#include <vgx/CEventArgs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vgx {

class CCommand;
class CViewer;

// Runs one command at a time in a viewer and hands it the viewer's input.
//
// Starting: the factory creates the command, then Initial(mode, context),
// OnActivate(true) and OnExecuting; a result of 2 from OnExecuting ends it
// at once. A running command is ended as cancelled before another starts.
// Ending: OnFinish (result 1) or OnCancel (2), then OnDeactivate(false),
// then the command is deleted - after its handler has returned when it is
// ended from inside one. Results of handlers follow EnCommandResult.
// When an event leaves no command running, the idle command (the viewer's
// default select command) is started.
class CCommandManager {
public:
    explicit CCommandManager(CViewer *viewer);
    ~CCommandManager();
    CCommandManager(const CCommandManager &) = delete;
    CCommandManager &operator=(const CCommandManager &) = delete;

    CViewer *Viewer() const { return m_viewer; }

    // False for an unknown name, a refused Initial or a command that ended
    // in OnExecuting.
    bool ExecuteCommand(const std::wstring &name, void *context = nullptr, int mode = 0);
    bool IsCommandActive(const std::wstring &name) const;
    CCommand *GetActiveCommand() const { return m_active; }
    // Ends the running command with result 1 (finished) or 2 (cancelled);
    // false when none runs.
    bool RemoveActiveCommand(int result = 2);
    void RemoveAllCommands();

    // Hands an input event to the running command and applies its result.
    // Returns whether a command took it.
    bool DispatchEvent(const CEventArgs &event);
    bool DispatchTick();

    // Started whenever nothing runs after an event or a failed start.
    void SetIdleCommandStarter(std::function<void()> starter) { m_idleStarter = std::move(starter); }
    // Commands ask for a cursor (a Qt::CursorShape value); the viewer
    // widget shows it.
    void SetCursorHandler(std::function<void(int)> handler) { m_cursorHandler = std::move(handler); }
    void ChangeCursor(int shape) const {
        if (m_cursorHandler)
            m_cursorHandler(shape);
    }

private:
    void end(int result);
    void apply(int result, bool endsOnFinished);
    void afterDispatch();
    void flushEnded();

    CViewer *m_viewer;
    CCommand *m_active = nullptr;
    std::vector<CCommand *> m_ended;
    int m_depth = 0;
    bool m_startingIdle = false;
    std::function<void()> m_idleStarter;
    std::function<void(int)> m_cursorHandler;
};

} // namespace vgx
