/*
 * Runs at most one active command: creates it by name, passes it events and ticks, and ends it
 * according to the results it returns. Ending has two steps: end() calls the command's handlers
 * and parks it in m_ended, and flushEnded() deletes it once m_depth is back at zero. A command can
 * therefore end itself or start another from its own handler. When the outermost dispatch leaves
 * nothing active, m_idleStarter may start a command.
 */
#include "vgx/CCommandManager.h"

#include "vgx/CCommand.h"

#include <QString>
#include <QtGlobal>

namespace vgx {

CCommandManager::CCommandManager(CViewer *viewer) : m_viewer(viewer) {}

CCommandManager::~CCommandManager()
{
    // Cleared first, so that no idle command can be started during teardown.
    m_idleStarter = nullptr;
    RemoveAllCommands();
}

bool CCommandManager::ExecuteCommand(const std::wstring &name, void *context, int mode)
{
    CCommand *command = CCommand::GetFactory().Create<CCommand>(name);
    if (!command) {
        qWarning("Command manager: no command \"%s\"", qUtf8Printable(QString::fromStdWString(name)));
        afterDispatch();
        return false;
    }
    // Set before Initial, so the command can already use its viewer, manager and name there.
    command->m_viewer = m_viewer;
    command->m_manager = this;
    command->m_name = name;

    ++m_depth;
    bool started = command->Initial(mode, context);
    if (!started) {
        delete command; // the running command is left alone
    } else {
        // The previous command is cancelled only now that the new one has accepted its start.
        if (m_active)
            end(CMD_CANCELLED);
        m_active = command;
        command->OnActivate(true);
        const int result = command->OnExecuting();
        // OnExecuting may have ended this command or started another. Comparing the pointer is
        // valid even then, because nothing is deleted while m_depth is above zero.
        if (m_active == command && result == CMD_CANCELLED)
            end(CMD_CANCELLED);
        started = m_active == command;
    }
    --m_depth;
    afterDispatch();
    return started;
}

bool CCommandManager::IsCommandActive(const std::wstring &name) const
{
    return m_active && m_active->Name() == name;
}

// Any result other than CMD_FINISHED counts as a cancel. Only flushEnded is called here, so a
// removal by itself does not start the idle command.
bool CCommandManager::RemoveActiveCommand(int result)
{
    if (!m_active)
        return false;
    ++m_depth;
    end(result == CMD_FINISHED ? CMD_FINISHED : CMD_CANCELLED);
    --m_depth;
    flushEnded();
    return true;
}

void CCommandManager::RemoveAllCommands()
{
    RemoveActiveCommand(CMD_CANCELLED);
}

void CCommandManager::end(int result)
{
    CCommand *command = m_active;
    // Cleared before the handlers run, so a handler that removes the active command does not end
    // this one twice.
    m_active = nullptr;
    if (result == CMD_FINISHED)
        command->OnFinish();
    else
        command->OnCancel();
    command->OnDeactivate(false);
    m_ended.push_back(command);
}

void CCommandManager::apply(int result, bool endsOnFinished)
{
    // Cancelling works from every event, finishing only where the caller allows it: CMD_FINISHED
    // from a mouse move or a tick leaves the command running, from a mouse or key release it ends
    // it.
    if (result == CMD_CANCELLED || (result == CMD_FINISHED && endsOnFinished))
        end(result);
}

bool CCommandManager::DispatchEvent(const CEventArgs &event)
{
    if (!m_active)
        return false;
    CCommand *command = m_active;
    ++m_depth;
    int result = CMD_CONTINUE;
    bool endsOnFinished = false;
    switch (event.Type()) {
    case CEventArgs::EVT_MOUSE_DOWN:
    case CEventArgs::EVT_MOUSE_MOVE:
    case CEventArgs::EVT_MOUSE_DOUBLE_CLICK:
    case CEventArgs::EVT_MOUSE_WHEEL:
        result = command->OnMouseEvent(static_cast<const CMouseEventArgs &>(event));
        break;
    case CEventArgs::EVT_MOUSE_UP:
        result = command->OnMouseEvent(static_cast<const CMouseEventArgs &>(event));
        endsOnFinished = true;
        break;
    case CEventArgs::EVT_KEY_DOWN:
    case CEventArgs::EVT_KEY_UP:
        result = command->OnKeyEvent(static_cast<const CKeyEventArgs &>(event));
        endsOnFinished = true;
        break;
    default:
        result = command->OnTouchEvent(event);
        break;
    }
    // A command that ended itself (or started another) inside the handler
    // has already been dealt with.
    if (m_active == command)
        apply(result, endsOnFinished);
    --m_depth;
    afterDispatch();
    return true;
}

bool CCommandManager::DispatchTick()
{
    if (!m_active)
        return false;
    CCommand *command = m_active;
    ++m_depth;
    const int result = command->OnTickEvent();
    if (m_active == command)
        apply(result, false);
    --m_depth;
    afterDispatch();
    return true;
}

void CCommandManager::afterDispatch()
{
    if (m_depth > 0)
        return;
    flushEnded();
    // The flag stops recursion: a starter that calls ExecuteCommand comes back here through
    // afterDispatch, endlessly if the start fails.
    if (!m_active && m_idleStarter && !m_startingIdle) {
        m_startingIdle = true;
        m_idleStarter();
        m_startingIdle = false;
    }
}

void CCommandManager::flushEnded()
{
    if (m_depth > 0)
        return;
    while (!m_ended.empty()) {
        std::vector<CCommand *> ended;
        // Deleting a command may end up adding to m_ended, so the list is emptied first and
        // checked again.
        ended.swap(m_ended);
        for (CCommand *c : ended)
            delete c;
    }
}

} // namespace vgx
