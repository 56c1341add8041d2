/*
 * Starts the three editing commands by name against a fake workspace page and checks the class of
 * each. The scene, the selection and the current action are prepared once and shared by all
 * rounds, and each round must end with AniSelect active before the next begins.
 */
#include "EditCommandTestSupport.h"

#include <AnimationEditCmd.h>
#include <ExplodeAniAddCmd.h>
#include <PathAniAddCmd.h>

#include <AniActionTransfrom.h>

#include <vgx/CCommand.h>

namespace {

class EditRegistrationTest : public EditCommandTest
{
};

} // namespace

TEST_F(EditRegistrationTest, EachNameIsRegisteredBeforeMainAndCreatesItsCommand)
{
    vgx::CVisualNode *e = addAnimatedElement(0, {-1, -1, -1}, {1, 1, 1});
    view->selectionSet().addNode(CSceneNodePtr(e));
    AniAction *a = new AniActionTransfrom(AniKindMove, 0, 2000);
    a->setRelatedNodes({AniNodePtr(e)});
    doc->addAction(a, true);
    page->current = a;
    struct Case
    {
        const char *name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        bool (*isIt)(vgx::CCommand *);
    };
    const Case cases[] = {
        {"AnimationEditCmd", [](vgx::CCommand *c) { return dynamic_cast<AnimationEditCmd *>(c) != nullptr; }},
        {"PathAniAddCmd", [](vgx::CCommand *c) { return dynamic_cast<PathAniAddCmd *>(c) != nullptr; }},
        {"ExplodeAniAddCmd", [](vgx::CCommand *c) { return dynamic_cast<ExplodeAniAddCmd *>(c) != nullptr; }},
    };
    for (const Case &c : cases) {
        const std::wstring name = QString::fromLatin1(c.name).toStdWString();
        EXPECT_TRUE(vgx::CCommand::GetFactory().IsRegistered(name)) << c.name;
        // The page has several base classes and a void pointer keeps no type, so it is converted
        // to AniCommandHost first to pass the address of that base.
        ASSERT_TRUE(view->executeCommand(QString::fromLatin1(c.name), static_cast<AniCommandHost *>(page.get()), 0))
            << c.name;
        EXPECT_EQ(activeName(), name);
        EXPECT_TRUE(c.isIt(view->commandManager()->GetActiveCommand())) << c.name;
        view->stopCurrentCommand(2);
        EXPECT_EQ(activeName(), L"AniSelect");
    }
}
