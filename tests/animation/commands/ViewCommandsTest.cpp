#include "CommandHostDouble.h"
#include <AniActionKinds.h>
#include "ViewTestSupport.h"

#include <AniActionEditCmd.h>
#include <AniActionEditDlg.h>
#include <AniBrushCmd.h>
#include <SubtitleEditCmd.h>
#include <UserQuillonCmd.h>

#include <AniActionDim.h>
#include <AniActionFactory.h>
#include <AniActionSubtitle.h>
#include <Animations.h>
#include <DistDimensionNode.h>
#include <MessageBoxes.h>
#include <TextEntity.h>

#include <vgx/CCommandManager.h>
#include <vgx/CViewport.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class ViewCommandsTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // Four boxes 1.5 wide with gaps of 1.5: element 0 spans x -6 to -4.5 and element 3 spans 3
        // to 4.5.
        for (uint32_t id = 0; id < 4; ++id)
            addElement(id, {float(id) * 3 - 6, -1, -1}, {float(id) * 3 - 4.5f, 1, 1});
        host.reset(new CommandHostDouble(view));
        doc->addObserver(host.get());
        view->sceneViewer()->SetDirty();
        QTest::qWait(20);
    }
    void TearDown() override
    {
        // The observer is taken off before the base fixture is torn down, so the document does not
        // notify a host whose view is going away.
        doc->removeObserver(host.get());
        ViewTest::TearDown();
    }
    // The middle of the box's front face: for id 1 it is x = -2.25, halfway between -3 and -1.5.
    QPoint element(int id) { return at({float(id) * 3 - 5.25f, -1, 0}); }
    // Counts references, not actions: an action that lists the element twice would count twice.
    // Null entries in the list are skipped.
    int actionsOn(uint32_t id)
    {
        int n = 0;
        for (AniAction *a : doc->allActions())
            if (a)
                for (const AniNodePtr &node : a->relatedNodes())
                    n += aniObjectId(node.get()) == id;
        return n;
    }
    // Uses EXPECT checks because a fatal assertion needs a function returning void; callers
    // therefore test the result for null themselves.
    AniActionEditCmd *startActionEdit()
    {
        EXPECT_TRUE(view->executeCommand(QStringLiteral("AniActionEdit"), host->context(), 0));
        auto *cmd = dynamic_cast<AniActionEditCmd *>(view->commandManager()->GetActiveCommand());
        EXPECT_NE(cmd, nullptr);
        EXPECT_TRUE(cmd && cmd->dialog() && cmd->dialog()->isVisible());
        return cmd;
    }
    // Presses a dialog button and lets a command that ends go.
    void press(QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::sendPostedEvents();
    }
    // Actions other than the fixture's groups.
    std::vector<AniAction *> plainActions()
    {
        std::vector<AniAction *> out;
        for (AniAction *a : doc->allActions())
            if (a && a->aniType() == 0 && !a->isGroup())
                out.push_back(a);
        return out;
    }
    std::unique_ptr<CommandHostDouble> host;
};

} // namespace

TEST_F(ViewCommandsTest, BrushCopiesTheSourcesActionsOntoEachSelection)
{
    // Gives element 0 the one action that the brush is to copy; the others start with none, so the
    // counts below are those of the copies.
    doc->addAction(createAniAction(AniKindFadeIn, 0, 0, {AniNodePtr(elements[0].get())}), true);
    click(element(0));
    ASSERT_EQ(selected(), (QVector<quint64>{0}));
    ASSERT_TRUE(view->executeCommand(QStringLiteral("AniBrushCmd"), host->context(), 0));
    auto *brush = dynamic_cast<AniBrushCmd *>(view->commandManager()->GetActiveCommand());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->sourceNode(), elements[0].get());
    EXPECT_TRUE(selected().isEmpty()); // the source is taken out of the selection

    // Right press without targets: nothing, the brush keeps running.
    const int steps = doc->undoStepCount();
    // The source has just left the selection, so there is no target yet.
    click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(doc->undoStepCount(), steps);
    EXPECT_EQ(activeName(), L"AniBrushCmd");

    click(element(1));
    click(element(3), Qt::ControlModifier);
    click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(actionsOn(1), 1);
    EXPECT_EQ(actionsOn(3), 1);
    EXPECT_EQ(actionsOn(2), 0);
    // Both targets are served by one right press in one undo step, so a single undo takes the
    // copies back.
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    EXPECT_EQ(selected(), (QVector<quint64>{1, 3})); // the targets stay selected
    EXPECT_EQ(activeName(), L"AniBrushCmd");
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
    EXPECT_TRUE(doc->undo());
    EXPECT_EQ(actionsOn(1), 0);
}

TEST_F(ViewCommandsTest, BrushWithoutExactlyOneSourceCopiesNothing)
{
    doc->addAction(createAniAction(AniKindFadeIn, 0, 0, {AniNodePtr(elements[0].get())}), true);
    click(element(0));
    click(element(1), Qt::ControlModifier);
    ASSERT_TRUE(view->executeCommand(QStringLiteral("AniBrushCmd"), host->context(), 0));
    auto *brush = dynamic_cast<AniBrushCmd *>(view->commandManager()->GetActiveCommand());
    ASSERT_NE(brush, nullptr);
    // Two selected elements leave the source undecided. The command starts all the same but holds
    // no source, so the right press below adds no step even with a target picked.
    EXPECT_EQ(brush->sourceNode(), nullptr);
    click(element(2));
    const int steps = doc->undoStepCount();
    click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(doc->undoStepCount(), steps);
}

TEST_F(ViewCommandsTest, SubtitleFollowsTheMouseAndEachClickStoresItsPlace)
{
    // The viewer has to be set before the document is applied, since the subtitle's text entity is
    // drawn on it.
    Animations::instance()->setViewer(view->sceneViewer());
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 0, 0, {}));
    ASSERT_NE(subtitle, nullptr);
    doc->addAction(subtitle, true);
    doc->applyAt(100, true);
    // The command takes the subtitle to edit from the host's current action, so this has to be set
    // before it starts.
    host->current = subtitle;
    ASSERT_NE(subtitle->textEntity(), nullptr);
    ASSERT_TRUE(view->executeCommand(QStringLiteral("SubtitleEditCmd"), host->context(), 0));
    auto *cmd = dynamic_cast<SubtitleEditCmd *>(view->commandManager()->GetActiveCommand());
    ASSERT_NE(cmd, nullptr);
    ASSERT_NE(cmd->ghost(), nullptr);
    // While the ghost follows the mouse, the subtitle's own text is hidden.
    EXPECT_FALSE(subtitle->textEntity()->GetVisible(4));

    // The viewport is measured in device pixels but mouse positions are logical, hence the
    // division: a width of 400 at ratio 2 puts the centre at x = 100.
    const int w = view->sceneViewer()->ActiveViewport()->Width(), h = view->sceneViewer()->ActiveViewport()->Height();
    const qreal r = view->devicePixelRatioF();
    const QPoint centre(int(w / 2 / r), int(h / 2 / r));
    const int steps = doc->undoStepCount();
    moveTo(centre);
    click(centre);
    click(centre); // the same place again: no further step
    // The place is stored as a fraction of the viewport, so the centre is 0.5 in both directions.
    EXPECT_NEAR(subtitle->position().x, 0.5f, 0.01f);
    EXPECT_NEAR(subtitle->position().y, 0.5f, 0.01f);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // Stored y counts up from the bottom while widget y counts down from the top, so two pixels
    // above the lower edge gives a y near 0.
    const QPoint nearBottomLeft(2, int(h / r) - 2);
    moveTo(nearBottomLeft);
    click(nearBottomLeft);
    EXPECT_LT(subtitle->position().x, 0.02f);
    EXPECT_LT(subtitle->position().y, 0.02f);
    click(QPoint(5, 5), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(activeName(), L"AniSelect");
    host->current = nullptr;
    // The instance is shared between tests and must not keep the viewer of a view that is about to
    // be torn down.
    Animations::instance()->setViewer(nullptr);
}

TEST_F(ViewCommandsTest, ClosingTheViewTakesTheDocumentsOverlaysOffIt)
{
    // Shown by the compositor on this view, and one left on it after the
    // compositor moved on (as the other document's would be).
    for (bool compositorStays : {true, false}) {
        // The first round deletes the fixture's view, so the second needs a new one, exposed
        // before anything is drawn on it.
        if (!view) {
            view = new ModelViewerWidget;
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        }
        Animations::instance()->setViewer(view->sceneViewer());
        auto *subtitle = dynamic_cast<AniActionSubtitle *>(createAniAction(AniKindSubtitle, 0, 0, {}));
        ASSERT_NE(subtitle, nullptr);
        doc->addAction(subtitle, true);
        doc->applyAt(100, true);
        ASSERT_NE(subtitle->textEntity(), nullptr);
        ASSERT_EQ(subtitle->textEntity()->GetViewer(), view->sceneViewer());
        // From here the compositor no longer knows the view, yet the text entity is still attached
        // to it; closing has to find the entity through the document.
        if (!compositorStays)
            Animations::instance()->setViewer(nullptr);
        delete view;
        // Nulled at once, because the next round tests the pointer.
        view = nullptr;
        EXPECT_EQ(Animations::instance()->viewer(), nullptr) << compositorStays;
        // The text entity may be gone or merely detached; both are accepted, but one that remains
        // must have no viewer.
        if (subtitle->textEntity()) {
            EXPECT_EQ(subtitle->textEntity()->GetViewer(), nullptr) << compositorStays;
        }
        // Clearing (or applying) the document afterwards reaches no dead viewer.
        doc->applyAt(200, true);
        // Also removes this round's subtitle, so the next round begins with an empty document.
        doc->clear();
    }
}

TEST_F(ViewCommandsTest, ClosingTheViewTakesTheSecondDocumentsDimensionsOffIt)
{
    // A dimension of the library's document drawn on this view, with the
    // workspace's document current when the view closes.
    for (bool compositorStays : {true, false}) {
        SCOPED_TRACE(compositorStays);
        if (!view) {
            view = new ModelViewerWidget;
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        }
        Animations::instance()->setViewer(view->sceneViewer());
        // Switches which document instance() returns, so the pointer fetched next is the library's
        // one.
        AniActionManager::selectInstance(true);
        AniActionManager *second = AniActionManager::instance();
        auto *dim = new AniActionDim(0, 5000, QStringLiteral("300mm"),
                                     {vgx::CVec3f(0, 0, 0), vgx::CVec3f(1000, 300, 0), vgx::CVec3f(500, 0, 0)});
        dim->setAniType(AniKindDistanceDim);
        second->addAction(dim, true);
        second->applyAt(100, true);
        ASSERT_NE(dim->dimensionNode(), nullptr);
        ASSERT_EQ(dim->dimensionNode()->viewer(), view->sceneViewer());
        // Back to the first document before the view closes, so clearing the current document's
        // overlays alone would miss the dimension.
        AniActionManager::selectInstance(false);
        if (!compositorStays)
            Animations::instance()->setViewer(nullptr);
        delete view;
        view = nullptr;
        // The dimension has to give up its node altogether, whereas a subtitle may keep a detached
        // entity.
        EXPECT_EQ(dim->dimensionNode(), nullptr);
        // Its document going on afterwards reaches no dead viewer.
        AniActionManager::selectInstance(true);
        // Applies with the dimension's node already gone, so it must cope without a view to draw
        // on.
        second->applyAt(200, true);
        AniActionManager::selectInstance(false);
        AniActionManager::destroyInstance();
    }
}

TEST_F(ViewCommandsTest, SubtitleCommandWithoutASubtitleStoresNothing)
{
    // The host has no current action here. The command still starts, but without a ghost, and a
    // click has nothing to store a place in.
    ASSERT_TRUE(view->executeCommand(QStringLiteral("SubtitleEditCmd"), host->context(), 0));
    auto *cmd = dynamic_cast<SubtitleEditCmd *>(view->commandManager()->GetActiveCommand());
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->ghost(), nullptr);
    const int steps = doc->undoStepCount();
    click(QPoint(50, 50));
    EXPECT_EQ(doc->undoStepCount(), steps);
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniSelect");
}

TEST_F(ViewCommandsTest, OneClickStepsGetTheirElementsFromTheView)
{
    ASSERT_TRUE(view->executeCommand(QStringLiteral("UserQuillonCmd"), host->context(), 0));
    auto *cmd = dynamic_cast<UserQuillonCmd *>(view->commandManager()->GetActiveCommand());
    ASSERT_NE(cmd, nullptr);
    // The host double sets this when the command opens its dialog, so it can be checked only after
    // the start.
    ASSERT_NE(host->oneClick, nullptr);
    EXPECT_TRUE(host->oneClick->isVisible());
    // The dialog hands over a step's elements (an unknown id drops out).
    EXPECT_TRUE(view->hint().isEmpty()) << "nothing to say while the dialog is up";
    // Hidden first, because the hint depends on whether the dialog is visible.
    host->oneClick->hide();
    emit host->oneClick->sigSelectNode({1, 2, 99});
    EXPECT_EQ(selected(), (QVector<quint64>{1, 2}));
    // While the dialog is away the view says how picking works.
    EXPECT_TRUE(view->hint().contains(QString::fromUtf8("右键"))) << qPrintable(view->hint());
    ASSERT_TRUE(view->hintLabel());
    EXPECT_TRUE(view->hintLabel()->isVisible());
    EXPECT_TRUE(view->rect().contains(view->hintLabel()->geometry()));
    // From {1, 2}, Ctrl adds 3 and Shift takes 1 away, so the right press hands {2, 3} to the
    // dialog and shows it again.
    click(element(3), Qt::ControlModifier);
    click(element(1), Qt::ShiftModifier);
    click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(host->oneClick->given, 1);
    EXPECT_EQ(host->oneClick->relationNodes, (QSet<quint64>{2, 3}));
    EXPECT_TRUE(host->oneClick->isVisible());
    EXPECT_TRUE(view->hint().isEmpty()) << "the dialog is back";
    EXPECT_EQ(activeName(), L"UserQuillonCmd");
    // A QPointer turns null when its object is deleted, which is how the end of the dialog can be
    // seen below.
    QPointer<FakeOneClickDialog> dialog(host->oneClick);
    emit host->oneClick->sigClose();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(activeName(), L"AniSelect");
    // Deferred deletions are not carried out by the plain sendPostedEvents() call above, so they
    // are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()); // the command took its dialog with it
}

TEST_F(ViewCommandsTest, EscWhilePickingEndsOnlyWhenTheDialogLetsGo)
{
    ASSERT_TRUE(view->executeCommand(QStringLiteral("UserQuillonCmd"), host->context(), 0));
    ASSERT_NE(host->oneClick, nullptr);
    QPointer<FakeOneClickDialog> dialog(host->oneClick);
    dialog->hide();
    // The user cancels the question: picking goes on, the dialog stays.
    dialog->settleAnswers = {false, true};
    // The dialog's prepared answers are used in turn: this Esc gets false and the command stays,
    // the next one gets true and ends it.
    key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(activeName(), L"UserQuillonCmd");
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->settleAsked, QList<bool>{true});
    key(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(activeName(), L"AniSelect");
    // The command has ended, but the dialog lives until the deferred deletion is delivered below.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->settleAsked, (QList<bool>{true, true}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}

TEST_F(ViewCommandsTest, NewActionTakesItsNameAndThePickedElements)
{
    auto *cmd = startActionEdit();
    ASSERT_NE(cmd, nullptr);
    AniActionEditDlg *dialog = cmd->dialog();
    // While the dialog is up the view swallows clicks, and Esc ends nothing.
    click(element(2));
    EXPECT_TRUE(selected().isEmpty());
    key(Qt::Key_Escape);
    EXPECT_EQ(activeName(), L"AniActionEdit");

    // Hides the dialog and starts picking; until the right press brings it back, clicks in the
    // view select again.
    press(dialog->selectButton());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(cmd->isPicking());
    click(element(1));
    click(element(3), Qt::ControlModifier);
    click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
    EXPECT_FALSE(cmd->isPicking());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(selected(), (QVector<quint64>{1, 3})); // the right press picked nothing

    const int steps = doc->undoStepCount();
    dialog->nameEdit()->setText(QStringLiteral("  吊装"));
    press(dialog->okButton());
    EXPECT_EQ(activeName(), L"AniSelect");
    const std::vector<AniAction *> made = plainActions();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front()->name(), QStringLiteral("  吊装")); // kept as typed
    EXPECT_EQ(actionsOn(1), 1);
    EXPECT_EQ(actionsOn(3), 1);
    EXPECT_EQ(actionsOn(2), 0);
    EXPECT_EQ(doc->undoStepCount(), steps + 1);
    // Name and elements went in with one undo step, so one undo removes the whole action.
    EXPECT_TRUE(doc->undo());
    EXPECT_TRUE(plainActions().empty());
}

TEST_F(ViewCommandsTest, NewActionGoesIntoTheCurrentGroupOnly)
{
    auto *group = new AniAction(AniKindPlain);
    group->setGroup(true);
    group->setName(QStringLiteral("组一"));
    doc->addAction(group, true);
    // A member that is not itself a group: an action beside it goes to
    // the top level.
    auto *member = new AniAction(AniKindPath);
    member->setParentId(group->id());
    doc->addAction(member, true);

    struct Case
    {
        AniAction *current;
        uint32_t parent;
        QString groupShown;
    };
    // The group shown and used is the current action itself if it is a group. The member is no
    // group, so its new neighbour gets parent 0 even though the member's own parent is the group.
    const Case cases[] = {{nullptr, 0, QString()}, {group, group->id(), QStringLiteral("组一")}, {member, 0, QString()}};
    for (const Case &c : cases) {
        host->current = c.current;
        auto *cmd = startActionEdit();
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->dialog()->groupNameEdit()->text(), c.groupShown);
        EXPECT_FALSE(cmd->dialog()->groupNameEdit()->isEnabled());
        cmd->dialog()->nameEdit()->setText(QStringLiteral("n"));
        press(cmd->dialog()->okButton());
        const std::vector<AniAction *> made = plainActions();
        ASSERT_FALSE(made.empty());
        // New actions are appended, so the last plain one is the one this case made.
        AniAction *newest = made.back();
        EXPECT_EQ(newest->parentId(), c.parent) << (c.current ? c.current->id() : 0);
        EXPECT_TRUE(newest->relatedNodes().empty()); // accepted without picking
        // Removed again so that the next case starts from the same document.
        doc->removeAction(newest->id());
    }
    host->current = nullptr;
}

TEST_F(ViewCommandsTest, NewActionWithABlankNameOrCancelledCreatesNothing)
{
    // Unattended, the warning goes to stderr, where the test can read it, and no message box waits
    // for an answer.
    setMessageBoxesUnattended(true);
    auto *cmd = startActionEdit();
    ASSERT_NE(cmd, nullptr);
    QPointer<AniActionEditDlg> dialog(cmd->dialog());
    dialog->nameEdit()->setText(QStringLiteral("   "));
    // Capturing starts just before the press, so the text read back belongs to this warning.
    testing::internal::CaptureStderr();
    press(dialog->okButton());
    const std::string warned = testing::internal::GetCapturedStderr();
    EXPECT_NE(warned.find("动画名称不能为空!"), std::string::npos) << warned;
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(activeName(), L"AniActionEdit");

    // Cancel, and the window's close button, clear the picked elements.
    for (bool closeButton : {false, true}) {
        // The first round uses the dialog left open by the blank name; cancelling destroys it, so
        // the second round starts the command anew.
        if (!dialog) {
            cmd = startActionEdit();
            ASSERT_NE(cmd, nullptr);
            dialog = cmd->dialog();
        }
        press(dialog->selectButton());
        click(element(0));
        click(QPoint(3, 3), Qt::NoModifier, Qt::RightButton);
        ASSERT_EQ(selected(), (QVector<quint64>{0}));
        if (closeButton) {
            // press() delivers the posted events itself; after a direct close() this has to be
            // done by hand before the command is gone.
            dialog->close();
            QCoreApplication::sendPostedEvents();
        } else {
            press(dialog->cancelButton());
        }
        EXPECT_TRUE(selected().isEmpty()) << closeButton;
        EXPECT_EQ(activeName(), L"AniSelect") << closeButton;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull()) << closeButton;
    }
    EXPECT_TRUE(plainActions().empty());
    // The setting outlasts this test's fixture, so it is put back for the tests that follow.
    setMessageBoxesUnattended(false);
}
