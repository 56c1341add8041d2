#include "ViewTestSupport.h"

#include <AniSelectCommand.h>
#include <CCustomNavigateCmd.h>

#include <vgx/CCommand.h>
#include <vgx/CCommandManager.h>

namespace {

const wchar_t *const kNames[] = {L"AniSelect", L"customNavigate"};

class RegistrationTest : public ViewTest
{
};

} // namespace

TEST(CommandRegistration, EveryNameIsInTheFactoryWhenMainRuns)
{
    for (const wchar_t *name : kNames)
        EXPECT_TRUE(vgx::CCommand::GetFactory().IsRegistered(name)) << QString::fromWCharArray(name).toStdString();
    // Names are matched exactly.
    EXPECT_FALSE(vgx::CCommand::GetFactory().IsRegistered(L"aniselect"));
}

TEST_F(RegistrationTest, EachNameStartsItsCommand)
{
    for (const wchar_t *name : kNames) {
        ASSERT_TRUE(view->executeCommand(QString::fromWCharArray(name), view, 0))
            << QString::fromWCharArray(name).toStdString();
        EXPECT_EQ(activeName(), name);
        vgx::CCommand *c = view->commandManager()->GetActiveCommand();
        if (std::wstring(name) == L"AniSelect")
            EXPECT_NE(dynamic_cast<AniSelectCommand *>(c), nullptr);
        else
            EXPECT_NE(dynamic_cast<CCustomNavigateCmd *>(c), nullptr);
        view->stopCurrentCommand(2);
        EXPECT_EQ(activeName(), L"AniSelect");
    }
    EXPECT_FALSE(view->executeCommand(QStringLiteral("aniselect"), view, 0));
    EXPECT_EQ(activeName(), L"AniSelect");
}
