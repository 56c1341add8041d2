/*
 * Checks that command names lead to the right classes, first in the factory alone and then through
 * a running view. One table drives both tests, pairing a name with the user data it is started
 * with and a check of the resulting class. In the second test each round starts a command,
 * inspects the active one, stops it and expects AniSelect to be active again.
 */
#include "CommandHostDouble.h"
#include "ViewTestSupport.h"

#include <AngleDimCmd.h>
#include <AniActionEditCmd.h>
#include <AniBrushCmd.h>
#include <AniSelectCommand.h>
#include <CCustomNavigateCmd.h>
#include <DistanceDimCmd.h>
#include <SubtitleEditCmd.h>
#include <TextDimCmd.h>
#include <UserQuillonCmd.h>

#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>

#include <functional>

namespace {

struct Registration
{
    const wchar_t *name;
    // The user data travels as an untyped pointer, so a wrong flag here would hand the command an
    // object of another type.
    bool viewContext; // started with the view (else with the page)
    std::function<bool(vgx::CCommand *)> isItsClass;
};

// A null command also gives false, so a round with no active command fails the expectation instead
// of crashing.
template <typename T>
bool is(vgx::CCommand *c)
{
    return dynamic_cast<T *>(c) != nullptr;
}

const Registration kRegistrations[] = {
    {L"AngleDimCmd", false, is<AngleDimCmd>},
    {L"AniActionEdit", false, is<AniActionEditCmd>},
    {L"AniBrushCmd", false, is<AniBrushCmd>},
    {L"customNavigate", true, is<CCustomNavigateCmd>},
    {L"AniSelect", true, is<AniSelectCommand>},
    {L"DistanceDimCmd", false, is<DistanceDimCmd>},
    {L"SubtitleEditCmd", false, is<SubtitleEditCmd>},
    {L"TextDimCmd", false, is<TextDimCmd>},
    {L"UserQuillonCmd", false, is<UserQuillonCmd>},
};

std::string text(const wchar_t *name) { return QString::fromWCharArray(name).toStdString(); }

class RegistrationTest : public ViewTest
{
};

} // namespace

// Nothing in this test registers a command: the names are filed by the
// program's static registration objects before main.
TEST(CommandRegistration, EveryNameIsInTheFactoryWhenMainRuns)
{
    for (const Registration &r : kRegistrations)
        EXPECT_TRUE(vgx::CCommand::GetFactory().IsRegistered(r.name)) << text(r.name);
    // Names are matched exactly.
    EXPECT_FALSE(vgx::CCommand::GetFactory().IsRegistered(L"aniselect"));
}

TEST_F(RegistrationTest, EachNameStartsItsCommandAndAniSelectComesBack)
{
    // Declared outside the loop so that the pointer given to a command stays valid until that
    // command is stopped.
    CommandHostDouble host(view);
    for (const Registration &r : kRegistrations) {
        ASSERT_TRUE(view->executeCommand(QString::fromWCharArray(r.name), r.viewContext ? static_cast<void *>(view)
                                                                                         : host.context(), 0))
            << text(r.name);
        EXPECT_EQ(activeName(), r.name);
        EXPECT_TRUE(r.isItsClass(view->commandManager()->GetActiveCommand())) << text(r.name);
        // The AniSelect row is no exception: stopping it must leave AniSelect active again.
        view->stopCurrentCommand(2);
        EXPECT_EQ(activeName(), L"AniSelect") << text(r.name);
    }
    // A name differing only in case is refused, and the refusal leaves the active command in
    // place.
    EXPECT_FALSE(view->executeCommand(QStringLiteral("aniselect"), view, 0));
    EXPECT_EQ(activeName(), L"AniSelect");
}
