// The workspace page on a project holding the sample building: records,
// tools, controls and visibility, on the test's own X server.
// Over 800 lines: the cases share the page fixture and its helpers below,
// which a split would have to repeat.
#include <ModelAnimation.h>

#include "../app/ModalAnswer.h"
#include "ProjectFixture.h"

#include <AniAction.h>
#include <AniActionFactory.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionTransfrom.h>
#include <AniDriver.h>
#include <AnimationDocument.h>
#include <CtrlTimerLine.h>
#include <AnimationEditCmd.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <KeyFrameTreeView.h>
#include <MainWindow.h>
#include <MessageBoxes.h>
#include <MirelApplication.h>
#include <MirelProject.h>
#include <ModelViewerDockTitleBar.h>
#include <ModelViewerWidget.h>
#include <NodeElementView.h>
#include <PositionEdit.h>
#include <SubtitleEdit.h>
#include <SubtitleEditCmd.h>
#include <QVTField.h>
#include <TestPaths.h>
#include <UserAnimationMain.h>
#include <UserAnimationRecords.h>
#include <UserProcessFilterModel.h>
#include <UserQuillonCmd.h>
#include <UserQuillonMain.h>
#include <XDockTitleBar.h>

#include <vgx/CCommandManager.h>
#include <vgx/CSceneNode.h>

#include <json/json.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

class TestPage : public ModelAnimation
{
public:
    quint64 newFileId = 0;
    QString newName = QStringLiteral("动画1");
    quint64 openId = 0;

protected:
    bool askNewAnimation(QString *name, quint64 *fileId, bool *byPart) override
    {
        if (!newFileId)
            return false;
        *name = newName;
        *fileId = newFileId;
        *byPart = false;
        return true;
    }
    quint64 chooseAnimation() override { return openId; }
};

// Runs body on the modal dialog of type T once it shows; the dialog is
// rejected afterwards unless body closed it.
template <class T>
std::shared_ptr<bool> onModal(std::function<void(T *)> body)
{
    auto ran = std::make_shared<bool>(false);
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ran, body] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || *ran)
            return;
        *ran = true;
        timer->stop();
        timer->deleteLater();
        body(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
    return ran;
}

bool pressCtrl(int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::ControlModifier);
    return MirelApplication::handleKey(&event);
}

void processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class WorkspacePage : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen();
        page = std::make_unique<TestPage>();
        // Drawn only where a test looks at the picture: a software
        // rasteriser under the sanitizers takes seconds per frame.
        page->resize(1000, 620);
        page->newFileId = project()->table(QStringLiteral("node_model_file")).records(0).id64();
    }
    void TearDown() override
    {
        page.reset();
        window.reset();
        g_pMainWindow = nullptr;
        MainWindow::setAnimationWorkspaceFactory({});
        setMessageBoxesUnattended(false);
        ProjectFixture::TearDown();
    }
    // The page inside the main window, as the program has it, on a project
    // the window opened; the page of the fixture goes.
    void openInMainWindow()
    {
        page.reset();
        MainWindow::setAnimationWorkspaceFactory([this] { return hosted = new TestPage; });
        window = std::make_unique<MainWindow>();
        g_pMainWindow = window.get();
        ASSERT_TRUE(window->openProject(createAndOpen(QStringLiteral("hosted"))));
        ASSERT_TRUE(hosted);
        hosted->newFileId = project()->table(QStringLiteral("node_model_file")).records(0).id64();
    }
    TestPage *pg() const { return page ? page.get() : hosted; }
    AniActionManager *doc() const { return AniActionManager::instance(); }
    QVTRecord row(quint64 id) const { return MirelProject::instance()->table(QStringLiteral("quillon")).findByID64(id); }
    quint64 newAnimation(const QString &name)
    {
        pg()->newName = name;
        pg()->slotNewAnimation();
        return pg()->currentAnimationId();
    }
    // The first n elements of the model, in id order, from offset on.
    QVector<CSceneNodePtr> elements(int n, int offset = 0) const
    {
        QVector<CSceneNodePtr> nodes;
        for (const auto &entry : doc()->nodeMap()) {
            if (offset-- > 0)
                continue;
            if (nodes.size() == n)
                break;
            nodes.push_back(CSceneNodePtr(entry.second.get()));
        }
        return nodes;
    }
    void select(const QVector<CSceneNodePtr> &nodes)
    {
        AniSelectionSet &s = pg()->viewerWidget()->selectionSet();
        s.clear();
        s.addNodes(nodes);
    }
    std::vector<AniAction *> actions() const
    {
        std::vector<AniAction *> list;
        for (AniAction *a : doc()->allActions())
            if (a)
                list.push_back(a);
        return list;
    }
    QString currentPage() const { return pg()->propertyStack()->currentWidget()->objectName(); }
    QToolButton *button(const char *name) const { return pg()->findChild<QToolButton *>(QString::fromLatin1(name)); }

    std::unique_ptr<TestPage> page;
    std::unique_ptr<MainWindow> window;
    TestPage *hosted = nullptr;
};

} // namespace

TEST_F(WorkspacePage, StartsEmptyWithItsDocksAndTools)
{
    EXPECT_EQ(page->currentAnimationId(), 0u);
    EXPECT_EQ(currentPage(), QStringLiteral("m_noneEdit"));
    EXPECT_EQ(page->propertyDock()->title(), QStringLiteral("动作属性"));
    EXPECT_FALSE(button("m_btnUndo")->isEnabled());
    EXPECT_FALSE(button("m_btnRedo")->isEnabled());
    EXPECT_EQ(page->findChild<QComboBox *>(QStringLiteral("m_cbViewPoint"))->currentIndex(), 2);
    QStringList keys;
    for (KRVDockItem *item : page->dockArea()->dockItems())
        keys << item->keyId() + QLatin1Char('=') + item->title();
    EXPECT_EQ(keys.join(QLatin1Char(',')),
              QStringLiteral("m_elementList=构件列表,m_animationProp=动作属性,m_keyFrameEdit=动作编辑器,m_viewerContainer=视口比例："));
    // Each dock is called what its toggle in the view menu calls it.
    for (const char *dock : {"m_elementList", "m_animationProp", "m_keyFrameEdit"}) {
        const QString key = QString::fromLatin1(dock);
        const QAction *toggle = page->findChild<QAction *>(QStringLiteral("m_ac") + key.mid(2, 1).toUpper() + key.mid(3));
        ASSERT_TRUE(toggle) << dock;
        EXPECT_EQ(page->dockArea()->dockItem(key)->title(), toggle->text()) << dock;
    }
    EXPECT_FALSE(page->viewerTitleBar()->buttonsVisible());
    // Every tool shows a line drawing of its own: neither blank (a picture
    // that does not load) nor the filled stand-in glyph of a missing one.
    const QList<QToolButton *> tools =
        page->findChild<QWidget *>(QStringLiteral("m_toolWidget"))->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(tools.size(), 26); // 25 tools and the overflow menu's button
    for (QToolButton *tool : tools) {
        const QImage picture = tool->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 20) << tool->objectName().toStdString();
        EXPECT_LT(inked, 400) << tool->objectName().toStdString();
    }
    EXPECT_EQ(page->viewerTitleBar()->ratioBox()->count(), 4);
    // The element list's close button unchecks its toggle.
    KRVDockItem *elements = page->dockArea()->dockItem(QStringLiteral("m_elementList"));
    elements->titleBarWidget()->closeButton()->click();
    EXPECT_FALSE(page->findChild<QAction *>(QStringLiteral("m_acElementList"))->isChecked());
    // Tools without an open animation create nothing.
    page->slotSubtitle();
    auto info = answerNextModal(QMessageBox::Ok);
    page->slotMove();
    EXPECT_EQ(info->text, QStringLiteral("请先选择图元!"));
    EXPECT_TRUE(actions().empty());
}

// A property page gets its panel the first time it is shown. The docks are
// laid out from the stack's minimum size, so that size must not grow when a
// panel comes later (at 1280x720 the tallest panel sets the upper docks'
// height).
TEST_F(WorkspacePage, PropertyPanelsComeWhenFirstShownWithoutMovingTheDocks)
{
    page->resize(1280, 720);
    page->show();
    processEvents(50);
    QStackedWidget *stack = page->propertyStack();
    const QSize minimum = stack->minimumSizeHint();
    const QRect placed(stack->mapTo(page.get(), QPoint()), stack->size());
    const struct
    {
        const char *page;
        const char *panel;
    } pages[] = {
        {"m_positionEdit", "PositionEdit"},      {"m_cameraEdit", "CameraActionEdit"}, {"m_fadeInEdit", "FadeInEdit"},
        {"m_fadeOutEdit", "FadeOutEdit"},        {"m_colorEdit", "ColorGradationEdit"}, {"m_twinkleEdit", "TwinkleEdit"},
        {"m_jitterEdit", "JitterEdit"},          {"m_clipEdit", "ClipActionEdit"},     {"m_subtitle", "SubtitleEdit"},
        {"m_dimEdit", "DimensionEdit"},          {"m_textureEdit", "TextureAni"},      {"m_followEdit", "FollowAni"},
    };
    ASSERT_EQ(stack->count(), int(sizeof(pages) / sizeof(pages[0])) + 1);
    for (int i = 0; i < stack->count() - 1; ++i) {
        SCOPED_TRACE(pages[i].page);
        stack->setCurrentIndex(i);
        processEvents(10);
        QWidget *shown = stack->currentWidget();
        EXPECT_EQ(shown->objectName(), QLatin1String(pages[i].page));
        QWidget *panel = page->propertyPanel(i);
        ASSERT_TRUE(panel);
        EXPECT_STREQ(panel->metaObject()->className(), pages[i].panel);
        EXPECT_EQ(panel->parentWidget(), shown);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->geometry(), shown->rect());
        EXPECT_EQ(page->propertyPanel(i), panel) << "made once";
    }
    EXPECT_EQ(stack->minimumSizeHint(), minimum);
    EXPECT_EQ(QRect(stack->mapTo(page.get(), QPoint()), stack->size()), placed);
    EXPECT_EQ(page->propertyPanel(stack->count() - 1), page->findChild<QWidget *>(QStringLiteral("m_noneEdit")));
    EXPECT_EQ(page->propertyPanel(stack->count()), nullptr);
}

// Every property panel fits its dock at the dock's first width, on a small
// and a large screen: nothing is cut and no panel scrolls sideways.
TEST_F(WorkspacePage, EveryPropertyPanelFitsItsDock)
{
    const int kinds[] = {AniKindPosition, AniKindMove,     AniKindRotate,      AniKindScale,    AniKindPath,
                         AniKindCamera,   AniKindFadeIn,   AniKindFadeOut,     AniKindColor,    AniKindTwinkle,
                         AniKindJitter,   AniKindGrow,     AniKindSubtitle,    AniKindDistanceDim,
                         AniKindAngleDim, AniKindTextDim,  AniKindTexture,     AniKindFollow};
    std::vector<uint32_t> ids;
    for (int kind : kinds)
        ids.push_back(doc()->addAction(createAniAction(kind, 0, 0, {}), false));
    // The page below the main window's title bar.
    for (const QSize screen : {QSize(1280, 800), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        page->resize(screen.width(), screen.height() - 90);
        page->show();
        processEvents(50);
        QStackedWidget *stack = page->propertyStack();
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(aniTypeDisplayName(kinds[i]).toStdString());
            page->keyFrameEdit()->clearActionSelection();
            page->keyFrameEdit()->selectAniAction(ids[i], true);
            page->slotUpdateAniActionUI();
            processEvents(10);
            QWidget *panel = page->propertyPanel(stack->currentIndex());
            ASSERT_TRUE(panel);
            ASSERT_NE(stack->currentWidget()->objectName(), QStringLiteral("m_noneEdit"));
            EXPECT_LE(panel->minimumSizeHint().width(), stack->width()) << "the stack is " << stack->width();
            for (QScrollArea *area : panel->findChildren<QScrollArea *>()) {
                if (!area->isVisible() || !area->widget())
                    continue;
                EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
                    << area->widget()->metaObject()->className() << " in a view " << area->viewport()->width()
                    << " wide";
                EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
            }
        }
    }
}

TEST_F(WorkspacePage, CombinedActionMenuFollowsItsTable)
{
    QVTTable table = project()->table(QStringLiteral("user_animation"));
    QVTRecord b = appendRow(table, {{QStringLiteral("user_animation_type"), 0}, {QStringLiteral("name"), QStringLiteral("B")}, {QStringLiteral("order_no"), 2}});
    appendRow(table, {{QStringLiteral("user_animation_type"), 0}, {QStringLiteral("name"), QStringLiteral("A")}, {QStringLiteral("order_no"), 1}});
    appendRow(table, {{QStringLiteral("user_animation_type"), 1}, {QStringLiteral("name"), QStringLiteral("one-click")}, {QStringLiteral("order_no"), 0}});
    // Two records on one order_no both stay, the later one first, as the
    // library lists them.
    appendRow(table, {{QStringLiteral("user_animation_type"), 0}, {QStringLiteral("name"), QStringLiteral("C")}, {QStringLiteral("order_no"), 2}});
    auto menuText = [&] {
        QStringList names;
        for (QAction *a : button("m_btnUserAnimation")->menu()->actions())
            names << a->text();
        return names.join(QLatin1Char(','));
    };
    EXPECT_EQ(menuText(), QStringLiteral("A,C,B"));
    b.setAsString(QStringLiteral("name"), QStringLiteral("B2"));
    EXPECT_EQ(menuText(), QStringLiteral("A,C,B2"));
    table.remove(b);
    EXPECT_EQ(menuText(), QStringLiteral("A,C"));
}

// The road of a new user: a new animation on the sample building, three
// actions from the tool bar, saved, closed and opened again.
TEST_F(WorkspacePage, NewAnimationWithToolActionsSurvivesSaveAndReopen)
{
    page->show();
    processEvents(50);
    const quint64 id = newAnimation(QStringLiteral("动画1"));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(row(id).asInteger(QStringLiteral("order_no")), 1);
    ASSERT_GT(doc()->nodeMap().size(), 2000u);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0]->name(), QStringLiteral("相机动画"));

    const struct
    {
        std::function<void()> tool;
        int kind;
        const char *page;
    } tools[] = {
        {[&] { page->slotMove(); }, 2, "m_positionEdit"},
        {[&] { page->slotColor(); }, 23, "m_colorEdit"},
        {[&] { page->slotClip(); }, 26, "m_clipEdit"},
    };
    int offset = 0;
    for (const auto &t : tools) {
        select(elements(5, offset));
        offset += 5;
        t.tool();
        AniAction *current = page->keyFrameEdit()->currentAniAction();
        ASSERT_TRUE(current) << t.kind;
        EXPECT_EQ(current->aniType(), t.kind);
        EXPECT_EQ(current->relatedNodes().size(), 5u);
        EXPECT_EQ(current->startTime(), 0u);
        EXPECT_EQ(current->endTime(), 2000u);
        EXPECT_EQ(currentPage(), QString::fromLatin1(t.page));
        EXPECT_EQ(page->propertyDock()->title(), aniTypeDisplayName(t.kind));
    }
    EXPECT_EQ(actions().size(), 4u);
    EXPECT_TRUE(button("m_btnUndo")->isEnabled());
    EXPECT_TRUE(page->isAnimationModified());

    page->saveAnimation();
    EXPECT_FALSE(page->isAnimationModified());
    const QString stored = row(id).asString(QStringLiteral("animation"));
    Json::Value saved;
    ASSERT_TRUE(decodeAnimationDocument(stored, saved));
    // A save without edits writes no new text and no new date (where the
    // project's table keeps one; new projects do).
    const bool dated = !row(id).fieldByName(QStringLiteral("modified_date")).isNull();
    EXPECT_TRUE(dated);
    EXPECT_TRUE(QDateTime::fromString(row(id).asString(QStringLiteral("modified_date")), Qt::ISODate).isValid());
    const QString sentinel = QStringLiteral("2001-02-03T04:05:06");
    if (dated)
        row(id).setAsString(QStringLiteral("modified_date"), sentinel);
    auto dateKept = [&] { return !dated || row(id).asString(QStringLiteral("modified_date")) == sentinel; };
    page->saveAnimation();
    EXPECT_EQ(row(id).asString(QStringLiteral("animation")), stored);
    EXPECT_TRUE(dateKept());

    ASSERT_FALSE(page->slotEditAnimation(0));
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(page->currentAnimationId(), 0u);
    ASSERT_TRUE(page->slotEditAnimation(id));
    EXPECT_EQ(actions().size(), 4u);
    Json::Value reopened;
    doc()->saveDocument(reopened);
    // The same document text (numbers may come back as another JSON type).
    EXPECT_EQ(encodeAnimationDocument(reopened), stored);
    EXPECT_FALSE(page->isAnimationModified());
    page->saveAnimation();
    EXPECT_EQ(row(id).asString(QStringLiteral("animation")), stored);
    EXPECT_TRUE(dateKept());
    // An edit stores a new text with a new date.
    select(elements(2, 40));
    page->slotFadeOut();
    page->saveAnimation();
    EXPECT_NE(row(id).asString(QStringLiteral("animation")), stored);
    EXPECT_FALSE(dateKept());

    // Play runs the clock forward from the current time; stop goes back to 0.
    page->slotPlayPauseAnimation();
    EXPECT_TRUE(AniDriver::instance().isPlaying());
    QElapsedTimer clock;
    clock.start();
    while (page->keyFrameEdit()->currentTime() == 0 && clock.elapsed() < 60000)
        processEvents(20);
    EXPECT_GT(page->keyFrameEdit()->currentTime(), 0u);
    select(elements(5, 0));
    processEvents(50);
    page->grab().save(testsupport::artifactPath(QStringLiteral("workspace_page.png")));
    page->slotStopPlayAnimation();
    EXPECT_FALSE(AniDriver::instance().isPlaying());
    EXPECT_EQ(page->keyFrameEdit()->currentTime(), 0u);
}

TEST_F(WorkspacePage, UndoAndRedoStepThroughTheToolActions)
{
    ASSERT_NE(newAnimation(QStringLiteral("a")), 0u);
    EXPECT_FALSE(button("m_btnUndo")->isEnabled());
    // A new action becomes current, which leaves the 3D selection empty.
    select(elements(3));
    page->slotMove();
    EXPECT_TRUE(page->viewerWidget()->selectionSet().selectedNodeHash().isEmpty());
    select(elements(3));
    page->slotFadeIn();
    EXPECT_EQ(actions().size(), 3u);
    button("m_btnUndo")->click();
    page->slotUndo();
    EXPECT_EQ(actions().size(), 1u);
    EXPECT_FALSE(button("m_btnUndo")->isEnabled());
    EXPECT_TRUE(button("m_btnRedo")->isEnabled());
    page->slotUndo(); // nothing left
    EXPECT_EQ(actions().size(), 1u);
    page->slotRedo();
    EXPECT_EQ(actions().size(), 2u);
    EXPECT_TRUE(button("m_btnUndo")->isEnabled());
}

// The subtitle panel's placing button moves the time into the subtitle's
// span and starts the view's placing command with the page as its host.
TEST_F(WorkspacePage, SubtitlePlacingStartsOnThePage)
{
    ASSERT_NE(newAnimation(QStringLiteral("subtitle")), 0u);
    page->slotSubtitle();
    ASSERT_EQ(currentPage(), QStringLiteral("m_subtitle"));
    AniAction *subtitle = page->keyFrameEdit()->currentAniAction();
    ASSERT_TRUE(subtitle);
    ASSERT_EQ(subtitle->aniType(), 27);
    page->keyFrameEdit()->onTimeFrameChangedByUser(subtitle->endTime() + 1000);
    auto *panel = page->findChild<SubtitleEdit *>(QStringLiteral("m_subtitle"));
    ASSERT_TRUE(panel);
    panel->positionButton()->click();
    EXPECT_EQ(page->keyFrameEdit()->currentTime(), subtitle->endTime());
    vgx::CCommandManager *commands = page->viewerWidget()->commandManager();
    ASSERT_TRUE(dynamic_cast<SubtitleEditCmd *>(commands->GetActiveCommand()));
    // The ghost is drawn on the page's view: the command reached its viewer
    // through the host it was given.
    processEvents(50);
    commands->RemoveActiveCommand();
    EXPECT_FALSE(dynamic_cast<SubtitleEditCmd *>(commands->GetActiveCommand()));
}

TEST_F(WorkspacePage, ElementActionsGoIntoTheCurrentGroup)
{
    ASSERT_NE(newAnimation(QStringLiteral("a")), 0u);
    auto *group = new AniAction(AniKindPlain);
    group->setGroup(true);
    group->setName(QStringLiteral("G"));
    const uint32_t g = doc()->addAction(group, true);
    select(elements(2));
    const struct
    {
        uint32_t current;
        bool memberOfGroup;
    } cases[] = {{g, true}, {0, false}};
    for (const auto &c : cases) {
        page->keyFrameEdit()->clearActionSelection();
        if (c.current)
            page->keyFrameEdit()->selectAniAction(c.current, true);
        select(elements(2));
        page->slotMove();
        AniAction *made = page->keyFrameEdit()->currentAniAction();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->parentId(), c.memberOfGroup ? g : 0u) << c.current;
    }
    // With the member current, the next action joins the member's group.
    page->keyFrameEdit()->clearActionSelection();
    AniAction *member = nullptr;
    for (AniAction *a : actions())
        if (a->parentId() == g)
            member = a;
    ASSERT_TRUE(member);
    page->keyFrameEdit()->selectAniAction(member->id(), true);
    select(elements(2));
    page->slotColor();
    EXPECT_EQ(page->keyFrameEdit()->currentAniAction()->parentId(), g);
    // A group as current action shows the empty page under its name.
    page->keyFrameEdit()->clearActionSelection();
    page->keyFrameEdit()->selectAniAction(g, true);
    page->slotUpdateAniActionUI();
    EXPECT_EQ(currentPage(), QStringLiteral("m_noneEdit"));
    EXPECT_EQ(page->propertyDock()->title(), QStringLiteral("G"));
    // The camera capture twice at one time leaves one key frame there.
    AniAction *camera = doc()->cameraAction();
    ASSERT_TRUE(camera);
    const int keys = camera->keyFrameCount();
    page->slotCamera();
    page->slotCamera();
    EXPECT_EQ(camera->keyFrameCount(), keys + (camera->hasKeyFrame(0) && keys ? 0 : 1));
    EXPECT_TRUE(camera->hasKeyFrame(0));
}

TEST_F(WorkspacePage, LeavingAnEditedAnimationAsksFirst)
{
    const quint64 first = newAnimation(QStringLiteral("first"));
    const QString firstText = row(first).asString(QStringLiteral("animation"));
    const quint64 second = newAnimation(QStringLiteral("second"));
    ASSERT_NE(second, first);
    EXPECT_EQ(row(second).asInteger(QStringLiteral("order_no")), 2);
    ASSERT_TRUE(page->slotEditAnimation(first));
    select(elements(2));
    page->slotMove();
    page->openId = second;

    auto answer = answerNextModal(QMessageBox::Cancel);
    page->slotOpenAnimation();
    EXPECT_EQ(answer->text, QStringLiteral("是否将更改保存到 first?"));
    EXPECT_EQ(page->currentAnimationId(), first);

    answer = answerNextModal(QMessageBox::No);
    page->slotOpenAnimation();
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(page->currentAnimationId(), second);
    EXPECT_EQ(row(first).asString(QStringLiteral("animation")), firstText);

    // Yes stores the edit before leaving.
    select(elements(2));
    page->slotColor();
    page->openId = first;
    answer = answerNextModal(QMessageBox::Yes);
    page->slotOpenAnimation();
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(page->currentAnimationId(), first);
    Json::Value secondDoc;
    ASSERT_TRUE(decodeAnimationDocument(row(second).asString(QStringLiteral("animation")), secondDoc));
    EXPECT_NE(QString::fromStdString(secondDoc.toStyledString()).indexOf(QStringLiteral("\"aniType\" : 23")), -1);

    // Deleting another animation leaves the open one; deleting the open one closes it.
    EXPECT_TRUE(page->slotDelAnimation(second));
    EXPECT_EQ(page->currentAnimationId(), first);
    EXPECT_TRUE(page->slotDelAnimation(first));
    EXPECT_EQ(page->currentAnimationId(), 0u);
    EXPECT_FALSE(page->slotDelAnimation(first));
}

TEST_F(WorkspacePage, UnreadableStoredDocumentIsKeptUntilReplacedOnPurpose)
{
    const quint64 id = newAnimation(QStringLiteral("a"));
    ASSERT_TRUE(page->slotEditAnimation(0) == false);
    const QString broken = QStringLiteral("H4sIAAAAAAAA/wMAAAAAAAAAAAA=not-base64");
    row(id).setAsString(QStringLiteral("animation"), broken);

    auto answer = answerNextModal(QMessageBox::Ok);
    ASSERT_TRUE(page->slotEditAnimation(id));
    EXPECT_TRUE(answer->seen);
    EXPECT_TRUE(page->isStoredDocumentUnreadable());
    EXPECT_FALSE(page->isAnimationModified());
    page->saveAnimation();
    EXPECT_EQ(row(id).asString(QStringLiteral("animation")), broken);

    // An edit asks before the stored text goes; No keeps it.
    select(elements(1));
    page->slotMove();
    EXPECT_TRUE(page->isAnimationModified());
    answer = answerNextModal(QMessageBox::No);
    page->saveAnimation();
    EXPECT_TRUE(answer->seen);
    EXPECT_EQ(row(id).asString(QStringLiteral("animation")), broken);
    answer = answerNextModal(QMessageBox::Yes);
    page->saveAnimation();
    Json::Value replaced;
    EXPECT_TRUE(decodeAnimationDocument(row(id).asString(QStringLiteral("animation")), replaced));
    EXPECT_FALSE(page->isStoredDocumentUnreadable());
}

TEST_F(WorkspacePage, OpenedAnimationWithoutSkySettingsShowsTheDefaultSky)
{
    const quint64 first = newAnimation(QStringLiteral("sky"));
    Json::Value sky(Json::objectValue);
    sky["Sky"] = 0;
    sky["BackGroundType"] = 1;
    sky["ClrTopLeft"] = Json::UInt(0xff102030u);
    doc()->setSkyData(sky);
    select(elements(1));
    page->slotMove();
    page->saveAnimation();
    const quint64 second = newAnimation(QStringLiteral("plain"));
    ASSERT_NE(second, first);
    EXPECT_TRUE(doc()->skyData().isNull());
    page->saveAnimation();
    Json::Value stored;
    ASSERT_TRUE(decodeAnimationDocument(row(second).asString(QStringLiteral("animation")), stored));
    EXPECT_FALSE(stored.isMember("SkyData"));
    ASSERT_TRUE(page->slotEditAnimation(first));
    // Compared as text: numbers may come back as another JSON type.
    EXPECT_EQ(doc()->skyData().toStyledString(), sky.toStyledString());
}

TEST_F(WorkspacePage, VisibilityFollowsToolsAndCheckMarks)
{
    ASSERT_NE(newAnimation(QStringLiteral("v")), 0u);
    NodeElementView *tree = page->elementView();
    AniSelectionSet &selection = page->viewerWidget()->selectionSet();
    auto hiddenCount = [&] {
        int n = 0;
        for (const auto &e : doc()->nodeMap())
            n += e.second->IsVisible() ? 0 : 1;
        return n;
    };
    const int total = int(doc()->nodeMap().size());
    const QVector<CSceneNodePtr> two = elements(2);
    auto idsOf = [](const QVector<CSceneNodePtr> &nodes) {
        QSet<UINT64> ids;
        for (const CSceneNodePtr &n : nodes)
            ids.insert(aniObjectId(n.get()));
        return ids;
    };

    const struct
    {
        const char *step;
        std::function<void()> act;
        int hidden;
        int selected;
    } steps[] = {
        {"hide selected, none selected", [&] { selection.clear(); page->slotHideSelected(); }, 0, 0},
        {"hide two selected", [&] { select(two); page->slotHideSelected(); }, 2, 0},
        {"highlight hidden ids", [&] { page->slotHighLightEdos(idsOf(two)); }, 2, 0},
        {"show all", [&] { page->slotShowAll(); }, 0, -1},
        {"hide unselected, none selected", [&] { selection.clear(); page->slotHideUnSelected(); }, total, 0},
        {"show all again", [&] { page->slotShowAll(); }, 0, -1},
        {"uncheck a selected element", [&] {
             select(two);
             tree->setCheckedIds({aniObjectId(two[0].get())}, Qt::Unchecked);
             page->slotCtrlShowModel();
         }, 1, 1},
        {"check it again", [&] {
             tree->setCheckedIds({aniObjectId(two[0].get())}, Qt::Checked);
             page->slotCtrlShowModel();
         }, 0, 1},
        {"ids without nodes", [&] { page->setElementsVisible({0xfffffffffull, 4000000000ull}, false); }, 0, 1},
    };
    for (const auto &s : steps) {
        s.act();
        EXPECT_EQ(hiddenCount(), s.hidden) << s.step;
        if (s.selected >= 0) {
            EXPECT_EQ(selection.selectedNodeHash().size(), s.selected) << s.step;
        }
    }
    EXPECT_EQ(tree->checkedIds(Qt::Unchecked).size(), 0) << "after show all, the list is checked again";
}

namespace {

std::vector<AniAction *> liveActions(const AniActionManager *doc)
{
    std::vector<AniAction *> list;
    for (AniAction *a : doc->allActions())
        if (a)
            list.push_back(a);
    return list;
}

QString storedForm(AniActionManager *doc)
{
    Json::Value document;
    doc->saveDocument(document);
    return encodeAnimationDocument(document);
}

} // namespace

// The combined-action library works on a document of its own; the main
// window's keys, the page's saves and the preview still mean the open
// animation, whose row never gets the library's document.
TEST_F(WorkspacePage, LibraryDialogLeavesKeysAndSavesToTheOpenAnimation)
{
    openInMainWindow();
    TestPage *p = hosted;
    const quint64 id = newAnimation(QStringLiteral("库"));
    ASSERT_NE(id, 0u);
    AniActionManager *open = AniActionManager::primaryInstance();
    select(elements(5));
    p->slotMove();
    p->saveAnimation();
    const QString savedMove = row(id).asString(QStringLiteral("animation"));
    select(elements(5, 5));
    p->slotColor();
    const QString withColour = storedForm(open);
    ASSERT_NE(withColour, savedMove);
    const size_t openCount = liveActions(open).size();
    const QVector<CSceneNodePtr> previewNodes = elements(2, 20);
    select(previewNodes);

    // "保存成功!" and the like go to standard error meanwhile.
    setMessageBoxesUnattended(true);
    auto ran = onModal<UserAnimationMain>([&](UserAnimationMain *library) {
        AniActionManager *own = library->privateDocument();
        ASSERT_EQ(AniActionManager::instance(), own);
        library->SlotAddAnimation();
        library->SlotAddAniAction(library->addActionButton()->menu()->actions().at(1));
        ASSERT_EQ(own->childActions(0).size(), 1u);
        const int ownSteps = own->undoStepCount();

        EXPECT_TRUE(pressCtrl(Qt::Key_S));
        EXPECT_EQ(row(id).asString(QStringLiteral("animation")), withColour);
        EXPECT_TRUE(pressCtrl(Qt::Key_Z));
        EXPECT_EQ(liveActions(open).size(), openCount - 1);
        EXPECT_EQ(own->childActions(0).size(), 1u);
        EXPECT_EQ(own->undoStepCount(), ownSteps);
        EXPECT_TRUE(pressCtrl(Qt::Key_S));
        EXPECT_EQ(row(id).asString(QStringLiteral("animation")), savedMove);
        EXPECT_TRUE(pressCtrl(Qt::Key_Y));
        EXPECT_EQ(liveActions(open).size(), openCount);
        EXPECT_EQ(AniActionManager::instance(), own);

        // The preview puts the combined action on the elements chosen
        // before the dialog and plays it; stopping takes it out again.
        library->previewButton()->setChecked(true);
        library->SlotPreview(true);
        EXPECT_EQ(liveActions(open).size(), openCount + 2);
        AniAction *previewGroup = nullptr;
        for (AniAction *a : liveActions(open))
            if (a->isGroup() && a->name() == QStringLiteral("新组合动作"))
                previewGroup = a;
        ASSERT_TRUE(previewGroup);
        const std::vector<AniAction *> members = open->groupMembers(previewGroup);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0]->relatedNodes().size(), 2u);
        EXPECT_TRUE(AniDriver::instance().isPlaying());
        library->previewButton()->setChecked(false);
        library->SlotPreview(false);
        EXPECT_EQ(liveActions(open).size(), openCount);
        EXPECT_FALSE(AniDriver::instance().isPlaying());
        EXPECT_EQ(AniActionManager::instance(), own);
        library->accept();
    });
    button("m_btnUserAnimation")->click();
    setMessageBoxesUnattended(false);
    EXPECT_TRUE(*ran);
    EXPECT_EQ(AniActionManager::instance(), open);
    EXPECT_EQ(row(id).asString(QStringLiteral("animation")), savedMove);

    // The saved combined action is in the menu and goes onto the selection
    // at the current time, as one undo step under a group of its name.
    QAction *entry = nullptr;
    for (QAction *a : button("m_btnUserAnimation")->menu()->actions())
        if (a->text() == QStringLiteral("新组合动作"))
            entry = a;
    ASSERT_TRUE(entry);
    const quint64 recordId = entry->data().toULongLong();
    const int steps = open->undoStepCount();
    p->keyFrameEdit()->setKeyFrameIndicator(12000);
    select(elements(3, 30));
    p->slotUserAnimation(entry);
    AniAction *group = p->keyFrameEdit()->currentAniAction();
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->isGroup());
    EXPECT_EQ(group->name(), QStringLiteral("新组合动作"));
    EXPECT_EQ(currentPage(), QStringLiteral("m_noneEdit"));
    EXPECT_EQ(p->propertyDock()->title(), QStringLiteral("新组合动作"));
    const std::vector<AniAction *> applied = open->groupMembers(group);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0]->relatedNodes().size(), 3u);
    EXPECT_EQ(applied[0]->startTime(), 12000u);
    EXPECT_EQ(open->undoStepCount(), steps + 1);

    // A menu entry whose record has gone says so and leaves the menu without it.
    QAction stale(QStringLiteral("gone"), nullptr);
    stale.setData(QVariant::fromValue<quint64>(recordId));
    QVTTable table = project()->table(QStringLiteral("user_animation"));
    table.remove(table.findByID64(recordId));
    EXPECT_TRUE(button("m_btnUserAnimation")->menu()->actions().isEmpty());
    select(elements(3, 30));
    auto info = answerNextModal(QMessageBox::Ok);
    p->slotUserAnimation(&stale);
    EXPECT_EQ(info->text, QStringLiteral("组合动作不存在!"));
    EXPECT_EQ(open->undoStepCount(), steps + 1);
}

// The one-click dialog of the picking command is made by the page on the
// open animation's element tree; when the page ends the picking it asks
// about unsaved edits first instead of dropping them.
TEST_F(WorkspacePage, OneClickDialogSettlesItsEditsBeforeThePageEndsThePicking)
{
    ASSERT_NE(newAnimation(QStringLiteral("一键")), 0u);
    vgx::CCommandManager *commands = page->viewerWidget()->commandManager();
    auto openDialog = [&]() -> UserQuillonMain * {
        page->slotUserQuillon();
        auto *picking = dynamic_cast<UserQuillonCmd *>(commands->GetActiveCommand());
        return picking ? qobject_cast<UserQuillonMain *>(picking->dialog()) : nullptr;
    };
    const QVTTable table = project()->table(QStringLiteral("user_animation"));

    QPointer<UserQuillonMain> dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), page.get());
    EXPECT_EQ(dialog->filterModel()->sourceModel(), page->elementView()->model());
    dialog->SlotAppendAnimation();
    select(elements(1));
    auto answer = answerNextModal(QMessageBox::Yes);
    page->slotMove();
    EXPECT_EQ(answer->text, QStringLiteral("一键生成动画有变动，是否保存？"));
    EXPECT_FALSE(commands->IsCommandActive(L"UserQuillonCmd"));
    const QList<QVTRecord> stored = userAnimationRecords(table, UserAnimationOneClick);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].asString(QStringLiteral("name")), QStringLiteral("新组合工序"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);

    // Nothing unsaved: closing the animation ends the picking without a question.
    dialog = openDialog();
    ASSERT_TRUE(dialog);
    answer = answerNextModal(QMessageBox::Yes);
    page->slotEditAnimation(0);
    EXPECT_FALSE(answer->seen);
    answer.reset();
    EXPECT_FALSE(commands->IsCommandActive(L"UserQuillonCmd"));
    EXPECT_EQ(userAnimationRecords(table, UserAnimationOneClick).size(), 1);
}

// The position panel's edits reach the transform edit command the page
// runs, and the command shows the key frame's values in the panel.
TEST_F(WorkspacePage, PositionPanelAndTransformCommandDriveEachOther)
{
    ASSERT_NE(newAnimation(QStringLiteral("gizmo")), 0u);
    select(elements(3));
    page->slotTransform();
    ASSERT_EQ(currentPage(), QStringLiteral("m_positionEdit"));
    AniAction *current = page->keyFrameEdit()->currentAniAction();
    ASSERT_TRUE(current);
    vgx::CCommandManager *commands = page->viewerWidget()->commandManager();
    page->slotPosEditCmdUpdatePivot(true);
    auto *command = dynamic_cast<AnimationEditCmd *>(commands->GetActiveCommand());
    ASSERT_TRUE(command);
    EXPECT_EQ(static_cast<AniAction *>(command->action()), current);
    // A second forced update keeps the running command.
    page->slotPosEditCmdUpdatePivot(true);
    EXPECT_EQ(commands->GetActiveCommand(), command);

    const int steps = doc()->undoStepCount();
    auto *x = page->positionEdit()->findChild<QLineEdit *>(QStringLiteral("m_posXStart"));
    ASSERT_TRUE(x);
    x->setText(QStringLiteral("3"));
    EXPECT_EQ(doc()->undoStepCount(), steps + 1);
    vgx::CVec3f shown, scale;
    AnimationEditCmd::displayValues(command->action()->transformKeyAt(0), false, shown, scale);
    EXPECT_NEAR(shown.x, 3.0f, 1e-3f);
    command->showKeyValues();
    EXPECT_EQ(x->text(), QStringLiteral("3.00"));

    page->slotPosEditCmdAlignObj(5);
    EXPECT_EQ(doc()->undoStepCount(), steps + 2);

    emit page->positionEdit()->sigStopPositionEditCmd();
    EXPECT_TRUE(commands->IsCommandActive(L"AniSelect"));
    // Without the command the panel's edits change nothing.
    page->slotPosEditCmdAlignObj(1);
    page->slotPosEditCmdUpdatePivot(false);
    EXPECT_EQ(doc()->undoStepCount(), steps + 2);
    EXPECT_TRUE(commands->IsCommandActive(L"AniSelect"));
}
