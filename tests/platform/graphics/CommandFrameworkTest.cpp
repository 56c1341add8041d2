/*
 * Pins down the order in which the command manager starts, feeds, replaces and deletes commands.
 * ScriptedCommand and LoggingUICommand are created by name through the command factory and write
 * what happens to them into g_log. A test usually starts a command, empties the log with take(),
 * triggers one thing and compares the new entries with the exact expected sequence. Because the
 * manager creates the commands itself, tests steer ScriptedCommand through static members, which
 * SetUp() resets before each test.
 */
#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>
#include <vgx/CViewer.h>
#include <vgx/XRegHelper.h>

#include "UICommand.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vgx::CEventArgs;
using vgx::CKeyEventArgs;
using vgx::CMouseEventArgs;

// Shared by all commands of the binary. A command may still be logging while a fixture is torn
// down, so SetUp() clears it before the next test.
std::vector<std::string> g_log;

// A command whose handler results come from a script, logging every call.
class ScriptedCommand : public vgx::CCommand
{
public:
    // Returned from OnExecuting(); CMD_CANCELLED makes the command end while it is still being
    // started.
    static int s_executing;
    static bool s_initialOk;
    // An event type without an entry gives CMD_CONTINUE.
    static std::map<int, int> s_results; // event type -> result
    static bool s_removeSelfOnEvent;

    explicit ScriptedCommand(std::string tag) : m_tag(std::move(tag)) {}
    // Logged so that tests can see when the manager deletes the command relative to the other
    // calls.
    ~ScriptedCommand() override { g_log.push_back(m_tag + ":delete"); }

    bool Initial(int mode, void *context) override
    {
        g_log.push_back(m_tag + ":Initial " + std::to_string(mode));
        // The base class is called so that Context() works later; its result is not used, as the
        // script alone decides whether the start is refused.
        vgx::CCommand::Initial(mode, context);
        return s_initialOk;
    }
    void OnActivate(bool) override { g_log.push_back(m_tag + ":OnActivate"); }
    int OnExecuting() override
    {
        g_log.push_back(m_tag + ":OnExecuting");
        return s_executing;
    }
    int OnDeactivate(bool) override
    {
        g_log.push_back(m_tag + ":OnDeactivate");
        return 0;
    }
    void OnFinish() override { g_log.push_back(m_tag + ":OnFinish"); }
    void OnCancel() override { g_log.push_back(m_tag + ":OnCancel"); }
    int OnMouseEvent(const CMouseEventArgs &e) override { return handle(e); }
    int OnKeyEvent(const CKeyEventArgs &e) override { return handle(e); }

private:
    // Mouse and key events share this path. The event is logged first, then the command may remove
    // itself, and the scripted result is returned last, even when the command has already ended.
    int handle(const CEventArgs &e)
    {
        g_log.push_back(m_tag + ":event " + std::to_string(e.Type()));
        if (s_removeSelfOnEvent) {
            Manager()->RemoveActiveCommand(vgx::CMD_FINISHED);
            // Still alive: the manager deletes it after the handler returns.
            g_log.push_back(m_tag + ":after remove");
        }
        auto it = s_results.find(e.Type());
        return it == s_results.end() ? vgx::CMD_CONTINUE : it->second;
    }
    std::string m_tag;
};

int ScriptedCommand::s_executing = 0;
bool ScriptedCommand::s_initialOk = true;
std::map<int, int> ScriptedCommand::s_results;
bool ScriptedCommand::s_removeSelfOnEvent = false;

// Registered during static initialisation, before any test runs. The tags "A" and "B" tell the two
// commands apart in the log.
vgx::XRegHelper<std::wstring> g_regA({L"Scripted", 3}, [] { return new ScriptedCommand("A"); },
                                     &vgx::CCommand::GetFactory());
vgx::XRegHelper<std::wstring> g_regB({L"Other", 4}, [] { return new ScriptedCommand("B"); },
                                     &vgx::CCommand::GetFactory());

class CommandFramework : public testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        ScriptedCommand::s_executing = 0;
        ScriptedCommand::s_initialOk = true;
        ScriptedCommand::s_results.clear();
        ScriptedCommand::s_removeSelfOnEvent = false;
    }
    // Empties the log as it returns it, so each comparison covers only what happened since the
    // last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }

    // Must stay declared before the manager, which is given its address: members are built in this
    // order and destroyed in reverse.
    vgx::CViewer viewer;
    vgx::CCommandManager manager{&viewer};
};

TEST_F(CommandFramework, LaterRegistrationReplacesAndEmptyRecordIsRefused)
{
    vgx::CCommand::Factory &f = vgx::CCommand::GetFactory();
    EXPECT_TRUE(f.IsRegistered(L"Mirel_Pan"));
    EXPECT_TRUE(f.IsRegistered(L"Mirel_Rotate"));

    // The second record must win, which shows as kind 5 here and as the tag "second" after the
    // start. The third has no creator function, so it must not replace the record with its kind 4.
    vgx::XRegHelper<std::wstring> first({L"Twice", 3}, [] { return new ScriptedCommand("first"); }, &f);
    vgx::XRegHelper<std::wstring> second({L"Twice", 5}, [] { return new ScriptedCommand("second"); }, &f);
    vgx::XRegHelper<std::wstring> empty({L"Twice", 4}, nullptr, &f);
    ASSERT_NE(f.Find(L"Twice"), nullptr);
    EXPECT_EQ(f.Find(L"Twice")->kind, 5);

    ASSERT_TRUE(manager.ExecuteCommand(L"Twice", nullptr, 7));
    EXPECT_TRUE(manager.IsCommandActive(L"Twice"));
    // Command names are case-sensitive.
    EXPECT_FALSE(manager.IsCommandActive(L"twice"));
    const auto log = take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "second:Initial 7");
    EXPECT_EQ(manager.GetActiveCommand()->Viewer(), &viewer);
}

TEST_F(CommandFramework, StartCallsInitialActivateExecutingAndHandsTheContext)
{
    int context = 0;
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted", &context, 3));
    // The start is complete when ExecuteCommand() returns; no event is needed to get to
    // OnExecuting().
    EXPECT_EQ(take(), (std::vector<std::string>{"A:Initial 3", "A:OnActivate", "A:OnExecuting"}));
    EXPECT_EQ(manager.GetActiveCommand()->Context(), &context);
    EXPECT_EQ(manager.GetActiveCommand()->Name(), L"Scripted");
    EXPECT_FALSE(manager.ExecuteCommand(L"NoSuchCommand"));
    EXPECT_TRUE(manager.IsCommandActive(L"Scripted")); // an unknown name leaves it running
}

TEST_F(CommandFramework, StartingAnotherCancelsTheRunningOne)
{
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    ASSERT_TRUE(manager.ExecuteCommand(L"Other"));
    // The new command is asked first, and only when its Initial() agrees is the old one cancelled.
    // The old object is deleted last, after the new command has been activated and executed.
    EXPECT_EQ(take(), (std::vector<std::string>{"B:Initial 0", "A:OnCancel", "A:OnDeactivate", "B:OnActivate",
                                                "B:OnExecuting", "A:delete"}));
}

TEST_F(CommandFramework, RefusedInitialKeepsTheRunningCommand)
{
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    ScriptedCommand::s_initialOk = false;
    EXPECT_FALSE(manager.ExecuteCommand(L"Other"));
    // The refused command gets no OnCancel or OnDeactivate, since it was never activated, and the
    // running one sees no call at all.
    EXPECT_EQ(take(), (std::vector<std::string>{"B:Initial 0", "B:delete"}));
    EXPECT_TRUE(manager.IsCommandActive(L"Scripted"));
}

TEST_F(CommandFramework, CancelFromOnExecutingEndsAtOnce)
{
    ScriptedCommand::s_executing = vgx::CMD_CANCELLED;
    EXPECT_FALSE(manager.ExecuteCommand(L"Scripted"));
    // A command that cancels itself during the start still gets the full ending, and
    // ExecuteCommand() reports failure although Initial() had agreed.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:Initial 0", "A:OnActivate", "A:OnExecuting", "A:OnCancel",
                                                "A:OnDeactivate", "A:delete"}));
    EXPECT_EQ(manager.GetActiveCommand(), nullptr);
}

// One row of the table: the event sent, what the handler returns for it, and the ending call
// expected in the log.
struct ResultCase
{
    const char *name;
    CEventArgs::EventType type;
    int result;
    const char *ending; // "" keeps running
};

class CommandResults : public CommandFramework, public testing::WithParamInterface<ResultCase>
{
};

TEST_P(CommandResults, HandlerResultDecidesWhetherTheCommandEnds)
{
    const ResultCase c = GetParam();
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    // Scripted by event type, so only the event dispatched below gets this result.
    ScriptedCommand::s_results[c.type] = c.result;
    // Dispatching reports true whenever a command received the event, whether or not the event
    // ended it.
    if (c.type == CEventArgs::EVT_KEY_DOWN || c.type == CEventArgs::EVT_KEY_UP)
        EXPECT_TRUE(manager.DispatchEvent(CKeyEventArgs(c.type, 27)));
    else
        EXPECT_TRUE(manager.DispatchEvent(CMouseEventArgs(c.type, 5, 6, CMouseEventArgs::BTN_LEFT, 0)));
    // For ReleaseFinishes this builds "A:event 2", "A:OnFinish", "A:OnDeactivate", "A:delete"; a
    // row with an empty ending expects the event alone.
    std::vector<std::string> expected{"A:event " + std::to_string(c.type)};
    if (*c.ending) {
        expected.push_back(std::string("A:") + c.ending);
        expected.push_back("A:OnDeactivate");
        expected.push_back("A:delete");
    }
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(manager.GetActiveCommand() == nullptr, *c.ending != 0);
}

// A result of 1 means different things by event: after a button press, a move or a wheel turn it
// only says handled, but after a button release or a key it finishes the command. In the rows that
// return 2 the command is cancelled, and 0 lets it go on.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandResults,
    testing::Values(ResultCase{"PressGoesOn", CEventArgs::EVT_MOUSE_DOWN, 0, ""},
                    ResultCase{"PressHandledKeepsRunning", CEventArgs::EVT_MOUSE_DOWN, 1, ""},
                    ResultCase{"PressCancels", CEventArgs::EVT_MOUSE_DOWN, 2, "OnCancel"},
                    ResultCase{"ReleaseFinishes", CEventArgs::EVT_MOUSE_UP, 1, "OnFinish"},
                    ResultCase{"ReleaseCancels", CEventArgs::EVT_MOUSE_UP, 2, "OnCancel"},
                    ResultCase{"MoveHandledKeepsRunning", CEventArgs::EVT_MOUSE_MOVE, 1, ""},
                    ResultCase{"MoveCancels", CEventArgs::EVT_MOUSE_MOVE, 2, "OnCancel"},
                    ResultCase{"WheelHandledKeepsRunning", CEventArgs::EVT_MOUSE_WHEEL, 1, ""},
                    ResultCase{"KeyFinishes", CEventArgs::EVT_KEY_DOWN, 1, "OnFinish"},
                    ResultCase{"KeyCancels", CEventArgs::EVT_KEY_DOWN, 2, "OnCancel"},
                    ResultCase{"KeyGoesOn", CEventArgs::EVT_KEY_DOWN, 0, ""},
                    ResultCase{"KeyUpFinishes", CEventArgs::EVT_KEY_UP, 1, "OnFinish"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CommandFramework, RemoveActiveCommandFinishesOrCancels)
{
    // With nothing running there is nothing to remove, and the call says so.
    EXPECT_FALSE(manager.RemoveActiveCommand(1));
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    // The argument picks the ending: 1 finishes, 2 cancels. Deactivation and deletion follow in
    // both cases.
    EXPECT_TRUE(manager.RemoveActiveCommand(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"A:OnFinish", "A:OnDeactivate", "A:delete"}));
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    EXPECT_TRUE(manager.RemoveActiveCommand(2));
    EXPECT_EQ(take(), (std::vector<std::string>{"A:OnCancel", "A:OnDeactivate", "A:delete"}));
}

TEST_F(CommandFramework, CommandEndingItselfInAHandlerIsDeletedAfterItReturns)
{
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    take();
    ScriptedCommand::s_removeSelfOnEvent = true;
    ScriptedCommand::s_results[CEventArgs::EVT_MOUSE_UP] = vgx::CMD_CANCELLED; // ignored: already ended
    manager.DispatchEvent(CMouseEventArgs(CEventArgs::EVT_MOUSE_UP, 0, 0, CMouseEventArgs::BTN_LEFT, 0));
    // Exactly one ending is logged, and "A:after remove" before "A:delete" shows that the object
    // outlives the handler that ended it.
    EXPECT_EQ(take(), (std::vector<std::string>{"A:event 2", "A:OnFinish", "A:OnDeactivate", "A:after remove",
                                                "A:delete"}));
}

TEST_F(CommandFramework, IdleCommandStartsWhenAnEventEndsTheCommand)
{
    // Counts starter calls: the cancelling key brings it to 1, the direct removal leaves it there,
    // and the failed start at the end brings it to 2.
    int idleStarts = 0;
    manager.SetIdleCommandStarter([&] {
        ++idleStarts;
        manager.ExecuteCommand(L"Other");
    });
    ASSERT_TRUE(manager.ExecuteCommand(L"Scripted"));
    ScriptedCommand::s_results[CEventArgs::EVT_KEY_DOWN] = vgx::CMD_CANCELLED;
    manager.DispatchEvent(CKeyEventArgs(CEventArgs::EVT_KEY_DOWN, 27));
    EXPECT_EQ(idleStarts, 1);
    EXPECT_TRUE(manager.IsCommandActive(L"Other"));

    // The caller of RemoveActiveCommand decides what runs next.
    manager.RemoveActiveCommand(2);
    EXPECT_EQ(idleStarts, 1);
    EXPECT_EQ(manager.GetActiveCommand(), nullptr);

    // An idle command that cannot start does not loop.
    manager.SetIdleCommandStarter([&] {
        ++idleStarts;
        manager.ExecuteCommand(L"NoSuchCommand");
    });
    // With no command running, a failed start also calls the starter. The starter's own failed
    // ExecuteCommand() must not call it again, or this would never return.
    EXPECT_FALSE(manager.ExecuteCommand(L"NoSuchCommand"));
    EXPECT_EQ(idleStarts, 2);
}

TEST_F(CommandFramework, NoCommandNoDispatch)
{
    EXPECT_FALSE(manager.DispatchEvent(CKeyEventArgs(CEventArgs::EVT_KEY_DOWN, 27)));
}

// UICommand splits events into its handlers in slot order.
class LoggingUICommand : public UICommand
{
public:
    // The only handler here that returns 1, to show that a handled press does not end the command.
    int LeftMouseDown(const CMouseEventArgs &) override { return log("LeftMouseDown", 1); }
    int RightMouseDown(const CMouseEventArgs &) override { return log("RightMouseDown", 0); }
    int MiddleMouseDown(const CMouseEventArgs &) override { return log("MiddleMouseDown", 0); }
    int LeftMouseUp(const CMouseEventArgs &) override { return log("LeftMouseUp", 0); }
    int RightMouseUp(const CMouseEventArgs &) override { return log("RightMouseUp", 0); }
    int MiddleMouseUp(const CMouseEventArgs &) override { return log("MiddleMouseUp", 0); }
    int OnMouseMove(const CMouseEventArgs &) override { return log("OnMouseMove", 0); }
    int OnMouseWheelRoll(const CMouseEventArgs &) override { return log("OnMouseWheelRoll", 0); }
    int OnKeyDown(const CKeyEventArgs &) override { return log("OnKeyDown", 0); }
    int OnKeyUp(const CKeyEventArgs &) override { return log("OnKeyUp", 0); }

private:
    // Entries carry no tag, unlike those of ScriptedCommand, and deletion is not logged.
    int log(const char *what, int result)
    {
        g_log.push_back(what);
        return result;
    }
};

vgx::XRegHelper<std::wstring> g_regUi({L"LoggingUI", 3}, [] { return new LoggingUICommand; },
                                      &vgx::CCommand::GetFactory());

TEST_F(CommandFramework, UICommandRoutesToItsHandlersAndEscCancels)
{
    ASSERT_TRUE(manager.ExecuteCommand(L"LoggingUI"));
    using M = CMouseEventArgs;
    // One event for each mouse handler, so a wrongly routed event shows up as a wrong name in the
    // list below.
    const std::vector<CMouseEventArgs> events{
        M(CEventArgs::EVT_MOUSE_DOWN, 1, 1, M::BTN_LEFT, 0),   M(CEventArgs::EVT_MOUSE_DOWN, 1, 1, M::BTN_RIGHT, 0),
        M(CEventArgs::EVT_MOUSE_DOWN, 1, 1, M::BTN_MIDDLE, 0), M(CEventArgs::EVT_MOUSE_UP, 1, 1, M::BTN_LEFT, 0),
        M(CEventArgs::EVT_MOUSE_UP, 1, 1, M::BTN_RIGHT, 0),    M(CEventArgs::EVT_MOUSE_UP, 1, 1, M::BTN_MIDDLE, 0),
        M(CEventArgs::EVT_MOUSE_MOVE, 2, 2, M::BTN_NONE, 0),   M(CEventArgs::EVT_MOUSE_WHEEL, 2, 2, M::BTN_NONE, 0, 120)};
    for (const auto &e : events)
        manager.DispatchEvent(e);
    manager.DispatchEvent(CKeyEventArgs(CEventArgs::EVT_KEY_DOWN, 'A'));
    manager.DispatchEvent(CKeyEventArgs(CEventArgs::EVT_KEY_UP, 'A'));
    EXPECT_EQ(take(), (std::vector<std::string>{"LeftMouseDown", "RightMouseDown", "MiddleMouseDown", "LeftMouseUp",
                                                "RightMouseUp", "MiddleMouseUp", "OnMouseMove", "OnMouseWheelRoll",
                                                "OnKeyDown", "OnKeyUp"}));
    EXPECT_TRUE(manager.IsCommandActive(L"LoggingUI")); // LeftMouseDown's 1 only means handled
    // OnKeyDown() returns 0 here, and the KeyGoesOn row shows that the manager keeps a command
    // running for key 27 with that result. The cancelling on Esc therefore comes from UICommand.
    manager.DispatchEvent(CKeyEventArgs(CEventArgs::EVT_KEY_DOWN, 27));
    EXPECT_EQ(manager.GetActiveCommand(), nullptr);
}

} // namespace
