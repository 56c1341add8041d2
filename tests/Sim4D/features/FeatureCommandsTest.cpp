// The five feature-animation commands started by name in a viewport of
// three box elements under the test's own X server: picking, placing, the
// path's modes, the rows they write, and pictures of the path and arrow.
#include "FeatureFixture.h"

#include <BoxNodes.h>
#include <ColorAnimatonAddCmd.h>
#include <Edo.h>
#include <EdoNode.h>
#include <FeatureAnimationChoosers.h>
#include <FeatureKeyFrame.h>
#include <Global.h>
#include <ModelViewer.h>
#include <PathAnimatonAddCmd.h>
#include <PathSymbol.h>
#include <PicAnimatonAddCmd.h>
#include <SelectionSet.h>
#include <ShowHideAnimatonAddCmd.h>
#include <Singleton.h>
#include <TestPaths.h>
#include <TextAnimatonAddCmd.h>
#include <TextEntity.h>
#include <ViewerMenuLock.h>
#include <vgx/CCamera.h>
#include <vgx/CEventArgs.h>
#include <vgx/CImage.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One box element as plain data. SetUp turns each row into an Edo with this id and name and hangs
// a box reaching from lo to hi under its node, so the ids here are the ones that select() takes
// and that the stored edo_list is compared with.
struct ElementSpec {
    quint64 id;
    const char *name;
    vgx::CVec3f lo, hi;
    vgx::CColor colour;
};

// The boxes stand in a row along x, each 2 wide with gaps of 2. 柱2 is centred on the origin, so it
// fills the middle of the view and gives a path a starting height of (-1 + 1) / 2 = 0. The grey of
// 120 stays below the 200 that the pixel counts of the path test ask for, so the boxes add nothing
// to them.
const ElementSpec kElements[] = {
    {1, "柱1", {-5, -1, -1}, {-3, 1, 1}, {120, 120, 120, 255}},
    {2, "柱2", {-1, -1, -1}, {1, 1, 1}, {120, 120, 120, 255}},
    {3, "柱3", {3, -1, -1}, {5, 1, 1}, {120, 120, 120, 255}},
};

// Builds an event that goes straight to the command manager, so no real pointer takes part and the
// coordinates reach the command as written.
vgx::CMouseEventArgs mouse(vgx::CEventArgs::EventType type, int x, int y, int button)
{
    return vgx::CMouseEventArgs(type, x, y, button, 0);
}

} // namespace

// Holds one view with the three boxes for each test and drives a command as the program would:
// start() passes the inputs as properties of the view, dispatch() feeds mouse and key events, and
// lastRow() reads what the OK slot wrote. The Edo objects, the view and the folder for picture
// copies live as long as the fixture; the project folder and the choosers are shared by the whole
// process, so TearDown puts them back.
class FeatureCommandsTest : public FeatureFixture
{
protected:
    // The base fixture goes first because m_viewer1 comes from it and is needed for the viewerId
    // property below.
    void SetUp() override
    {
        FeatureFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_appDirBefore = Singleton<Global>::instance()->projectAppDir;
        // The closing slash belongs to the value. The picture test later looks for its copies in
        // feature_animation directly below this folder.
        Singleton<Global>::instance()->projectAppDir = m_dir.path() + QLatin1Char('/');
        QHash<QString, ViewerBase::EdoNodeHash> nodes;
        for (const ElementSpec &s : kElements) {
            // The 1 given here is the same 1 that select() passes to getEdoNode, so the two must
            // change together.
            auto edo = std::make_unique<Edo>(s.id, 1);
            edo->setName(QString::fromUtf8(s.name));
            auto *node = new EdoNode(edo.get());
            node->AddChild(testscene::boxNode(s.lo, s.hi, s.colour));
            nodes[QStringLiteral("chunk")].insert(s.id, node);
            // The node above took a plain pointer to the Edo. Moving the unique_ptr into the
            // vector leaves the Edo at its address, so that pointer stays valid even when the
            // vector grows.
            m_edos.push_back(std::move(edo));
        }
        m_view = std::make_unique<ModelViewer>();
        m_view->loadNode(nodes);
        m_view->resize(240, 160);
        m_view->viewer()->SetBackgroundColor(vgx::CColor(255, 255, 255, 255));
        // Looking down the z axis with y up makes screen right +x and screen down -y. The
        // direction and path checks depend on this orientation.
        m_view->viewer()->GetCamera()->LookAt({0, 0, 30}, {0, 0, 0}, {0, 1, 0});
        // New rows are expected to carry this id as their simulate_viewer_id, so it is set before
        // a command starts.
        m_view->setProperty("viewerId", QVariant::fromValue<quint64>(m_viewer1.id64()));
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }
    // Order matters: the commands go while their view still exists, then their deferred deletions
    // run, and after that the view is destroyed. The Edo objects outlast it because m_edos is a
    // member of the fixture.
    void TearDown() override
    {
        m_view->commandManager()->RemoveAllCommands();
        // No event loop runs at this point, so objects passed to deleteLater would otherwise stay
        // alive beyond the view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_view.reset();
        // The chooser is static and may hold a lambda from the finished test; an empty one keeps
        // it out of the next test.
        FeatureAnimationChoosers::setFileChooser({});
        Singleton<Global>::instance()->projectAppDir = m_appDirBefore;
        FeatureFixture::TearDown();
    }
    // Starts a command by name and returns it as the type asked for, or null when the active
    // command is of another type, which the callers assert on. An id of 0 means a new row and any
    // other id edits that row. Both properties are set on each call, before executeCommand, so a
    // value from an earlier start cannot leak into this one.
    template <typename Command>
    Command *start(const QString &name, quint64 featureAnimationId = 0, quint64 parentId = 0)
    {
        m_view->setProperty("featureAnimationId", QVariant::fromValue<quint64>(featureAnimationId));
        m_view->setProperty("parentId", QVariant::fromValue<quint64>(parentId));
        EXPECT_TRUE(m_view->executeCommand(name, m_view.get(), 0));
        return dynamic_cast<Command *>(m_view->commandManager()->GetActiveCommand());
    }
    // The feature commands are QObjects, so the cast tells them from a plain viewer command that
    // may take over afterwards. No active command at all counts as ended too, since the cast of
    // null is null.
    bool ended() const { return !dynamic_cast<QObject *>(m_view->commandManager()->GetActiveCommand()); }
    void dispatch(const vgx::CEventArgs &event) { m_view->commandManager()->DispatchEvent(event); }
    // Puts nodes into the selection set directly, so the tests don't depend on hitting a box with
    // a click.
    void select(std::initializer_list<quint64> ids)
    {
        for (quint64 id : ids)
            m_view->getSelectionSet()->AddNode(m_view->getEdoNode(1, id));
    }
    // Takes the last record as the newest, so it is meant to be called right after a write. An
    // empty table gives a null record.
    QVTRecord lastRow()
    {
        QVTTable rows = table(QStringLiteral("feature_animation"));
        return rows.recordCount() ? rows.records(rows.recordCount() - 1) : QVTRecord();
    }
    // Draws the view into an image at device pixels: a width of 240 at a ratio of 1.5 asks for
    // 360. The result is a null image when no buffer can be made.
    QImage render()
    {
        const qreal r = m_view->devicePixelRatioF();
        vgx::CRefPtr<vgx::CImage> image(
            m_view->createOffscreenBuffer(int(m_view->width() * r), int(m_view->height() * r)));
        if (!image)
            return QImage();
        // The row length is given because QImage otherwise expects rows padded to 4 bytes: a width
        // of 241 takes 723 bytes here, not 724. This QImage borrows the buffer of the vgx image.
        QImage out(image->Data(), image->Width(), image->Height(), image->Width() * 3, QImage::Format_RGB888);
        // The flip turns the first buffer row into the bottom row of the picture. What is returned
        // owns its pixels, so it stays valid after the vgx image is released.
        return out.mirrored().copy();
    }

    QTemporaryDir m_dir;
    QString m_appDirBefore;
    // Owns the elements that the nodes point to. It is declared before m_view so that it is also
    // destroyed after it.
    std::vector<std::unique_ptr<Edo>> m_edos;
    std::unique_ptr<ModelViewer> m_view;
};

TEST_F(FeatureCommandsTest, EveryKindStartsByNameAndCancelEndsIt)
{
    struct Case {
        const char *name;
        const char *title;
    } cases[] = {{"ColorAnimation", "颜色动画设置"}, {"PathAnimation", "路径动画设置"}, {"PicAnimation", "图片动画设置"},
                 {"ShowHideAnimation", "显隐动画设置"}, {"TextAnimation", "文字动画设置"}};
    // Taken before the loop and compared after it: five starts ended by closing the dialog must
    // leave the table as it was.
    const int rows = count(QStringLiteral("feature_animation"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_view->executeCommand(QLatin1String(c.name), m_view.get(), 0));
        auto *command = dynamic_cast<QObject *>(m_view->commandManager()->GetActiveCommand());
        ASSERT_NE(command, nullptr);
        // The dialog may be a child of the command or a window of its own, so both places are
        // searched. The QPointer turns null once the dialog is deleted, which the last check of
        // the loop needs.
        QPointer<FeatureAnimationDlg> dialog = command->findChild<FeatureAnimationDlg *>();
        if (!dialog)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<FeatureAnimationDlg *>(w); d && d->isVisible())
                    dialog = d;
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
        dialog->close();
        EXPECT_TRUE(ended());
        // Runs the deferred deletion now. It also keeps the next round's search through the
        // top-level widgets from meeting this dialog again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialog.isNull());
    }
    EXPECT_EQ(count(QStringLiteral("feature_animation")), rows);
}

TEST_F(FeatureCommandsTest, ColourPicksOnlyBetweenTheButtonAndTheRightPress)
{
    auto *command = start<ColorAnimatonAddCmd>(QStringLiteral("ColorAnimation"), 0, 0);
    ASSERT_NE(command, nullptr);
    QPointer<ColorAnimatonAddDlg> dialog = command->dialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // Before picking, clicks select nothing.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, 120, 80, vgx::CMouseEventArgs::BTN_LEFT));
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_UP, 120, 80, vgx::CMouseEventArgs::BTN_LEFT));
    // The point 120, 80 is the middle of the 240 by 160 view, where 柱2 stands, so a click that did
    // pick would show here as a count of 1.
    EXPECT_EQ(m_view->getSelectionSet()->Count(), 0);
    // The dialog is application-modal and has to hide before the view can take the user's clicks.
    dialog->slotSelEdo();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(command->isPicking());
    select({2, 3});
    // The right press ends the picking and hands the current selection to the dialog, which lists
    // it by name.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, 5, 5, vgx::CMouseEventArgs::BTN_RIGHT));
    EXPECT_FALSE(command->isPicking());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edoList().names(), (QStringList{QStringLiteral("柱2"), QStringLiteral("柱3")}));
    // Answers in place of the colour dialog, which would wait for a user. It is cleared again
    // right after its one use.
    FeatureAnimationChoosers::setColorChooser([](const QColor &, QWidget *) { return QColor(255, 0, 0); });
    dialog->slotSelColor();
    FeatureAnimationChoosers::setColorChooser({});
    dialog->slotOk();
    EXPECT_TRUE(ended());
    const QVTRecord row = lastRow();
    ASSERT_FALSE(row.isNull());
    EXPECT_EQ(row.asInteger(QStringLiteral("feature_type")), 3);
    // The order in which the selection set lists its nodes is not part of the check, so the ids
    // are sorted before they are compared.
    QStringList ids = row.asString(QStringLiteral("edo_list")).split(QLatin1Char(','));
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"2", "3"}));
    EXPECT_EQ(row.asUInt64(QStringLiteral("simulate_viewer_id")), m_viewer1.id64());
    EXPECT_EQ(jq(row.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.color")),
              QString::number(vgx::CColor(255, 0, 0, 255).ToInteger()));
    // The ended command cleared the selection.
    EXPECT_EQ(m_view->getSelectionSet()->Count(), 0);

    // Editing: the stored elements come back selected and listed.
    auto *edit = start<ColorAnimatonAddCmd>(QStringLiteral("ColorAnimation"), row.id64(), 0);
    ASSERT_NE(edit, nullptr);
    // The selection was empty a moment ago, so these two nodes can come only from the edo_list of
    // the row.
    EXPECT_EQ(m_view->getSelectionSet()->Count(), 2);
    EXPECT_EQ(edit->dialog()->edoList().names().size(), 2);
    EXPECT_EQ(edit->dialog()->color(), QColor(255, 0, 0));
}

TEST_F(FeatureCommandsTest, ShowHideAddsAnEmptyListUnderItsParentAndEditsKeepHiding)
{
    // The group row gives the new animation a parent other than 0, so that a parent_id lost on the
    // way would show.
    const QVTRecord group = addAnimation(m_viewer1.id64(), QStringLiteral("组"), 0);
    auto *command = start<ShowHideAnimatonAddCmd>(QStringLiteral("ShowHideAnimation"), 0, group.id64());
    ASSERT_NE(command, nullptr);
    // OK without a selection: this kind accepts an empty element list and still writes its row.
    command->dialog()->slotOk();
    const QVTRecord row = lastRow();
    EXPECT_EQ(row.asInteger(QStringLiteral("feature_type")), 5);
    EXPECT_EQ(row.asString(QStringLiteral("edo_list")), QString());
    EXPECT_EQ(row.asUInt64(QStringLiteral("parent_id")), group.id64());
    // No task was checked in the dialog, so the column has to be null and not 0.
    EXPECT_TRUE(row.dataIsNull(QStringLiteral("schedule_id")));
    // Compares the whole envelope, so an extra or missing key fails as well as a wrong value.
    EXPECT_EQ(jq(row.asString(QStringLiteral("key_frame")), QStringLiteral(".")),
              QStringLiteral(R"({"keyFrame":{"showHide":1},"type":5})"));
    EXPECT_EQ(changeLogRows(row.id64()), 1);

    // A record is a handle on its row: what is set through this copy is what the next dialog
    // loads, and the saved result is read back through it below.
    QVTRecord stored = row;
    stored.setAsString(QStringLiteral("key_frame"), FeatureKeyFrame::envelope(5, [] {
                           Json::Value v(Json::objectValue);
                           v["showHide"] = 0;
                           return v;
                       }()));
    auto *edit = start<ShowHideAnimatonAddCmd>(QStringLiteral("ShowHideAnimation"), row.id64(), 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->dialog()->m_radioHide->isChecked());
    // Saved without touching the radio buttons, so the stored 0 must survive loading and writing;
    // falling back to the default would give 1.
    edit->dialog()->slotOk();
    EXPECT_EQ(jq(stored.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.showHide")), QStringLiteral("0"));
    EXPECT_EQ(changeLogRows(row.id64()), 1);
}

TEST_F(FeatureCommandsTest, ColourDialogShowHideAndTextCommandsHoldTheViewerMenu)
{
    struct Case {
        const char *name;
        bool holds;
    } cases[] = {{"ColorAnimation", true}, {"ShowHideAnimation", true}, {"TextAnimation", true},
                 {"PicAnimation", false}, {"PathAnimation", false}};
    for (const Case &c : cases) {
        // The lock is a static counter, so each case sets its own start value and does not build
        // on the one before.
        ViewerMenuLock::m_lock = 0;
        ASSERT_TRUE(m_view->executeCommand(QLatin1String(c.name), m_view.get(), 0));
        EXPECT_EQ(ViewerMenuLock::m_lock, c.holds ? 1 : 0) << c.name;
        // Ends the command from outside and not through its dialog, so the lock has to be given
        // back on this way out too.
        m_view->commandManager()->RemoveActiveCommand(2);
        // The counter is read after the pending deletions, so it makes no difference whether the
        // command itself or a deferred deletion releases it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ViewerMenuLock::m_lock, 0) << c.name;
    }
}

TEST_F(FeatureCommandsTest, ADeletedEditedRowWritesNothing)
{
    // The id is copied to a variable of its own below because the record is of no use once its row
    // is removed.
    const QVTRecord row = addAnimation(m_viewer1.id64(), QStringLiteral("文字"), 1);
    const quint64 id = row.id64();
    auto *command = start<TextAnimatonAddCmd>(QStringLiteral("TextAnimation"), id, 0);
    ASSERT_NE(command, nullptr);
    // The class name is needed because the local variable row hides the fixture's function of that
    // name.
    table(QStringLiteral("feature_animation")).remove(FeatureFixture::row(id));
    // Counted after the removal, so a command that wrote the row anew would show up as one more.
    const int rows = count(QStringLiteral("feature_animation"));
    command->dialog()->slotOk();
    EXPECT_TRUE(ended());
    EXPECT_EQ(count(QStringLiteral("feature_animation")), rows);
}

TEST_F(FeatureCommandsTest, TextPreviewFollowsTheMouseWhilePlacing)
{
    auto *command = start<TextAnimatonAddCmd>(QStringLiteral("TextAnimation"));
    ASSERT_NE(command, nullptr);
    TextAnimatonAddDlg *dialog = command->dialog();
    vgx::CViewport *viewport = m_view->viewer()->ActiveViewport();
    ASSERT_NE(command->preview(), nullptr);
    // The preview is already in the viewport when the dialog opens, before any position is chosen.
    EXPECT_EQ(viewport->GetOverlayElements().size(), 1u);
    dialog->slotSetPos();
    EXPECT_TRUE(command->isPlacing());
    EXPECT_FALSE(dialog->isVisible());
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_MOVE, 0, 0, 0));
    // Positions are fractions of the viewport measured from the lower left, while mouse y runs
    // downwards: x / width and 1 - y / height. The upper left corner 0, 0 thus becomes 0, 1.
    EXPECT_EQ(dialog->textPos(), QPointF(0, 1));
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_MOVE, viewport->Width() / 2, viewport->Height() / 2, 0));
    // The tolerance covers the whole-number halving of an odd size: a height of 159 gives 79, and
    // 1 - 79 / 159 is about 0.503.
    EXPECT_NEAR(dialog->textPos().x(), 0.5, 0.01);
    EXPECT_NEAR(dialog->textPos().y(), 0.5, 0.01);
    // The press ends the placing without moving the text. In a view of 240 by 160 the point 10, 10
    // would give about 0.04, 0.94, yet the row at the end still holds 0.5,0.5 from the last move.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, 10, 10, vgx::CMouseEventArgs::BTN_LEFT));
    EXPECT_FALSE(command->isPlacing());
    EXPECT_TRUE(dialog->isVisible());
    // A change of the text rebuilds the preview in place of the old one.
    dialog->m_cmbSize->setCurrentText(QStringLiteral("48"));
    EXPECT_EQ(viewport->GetOverlayElements().size(), 1u);
    vgx::CVec2f pos;
    std::wstring text;
    float size = 0;
    vgx::CColor colour;
    command->preview()->GetData(pos, text, size, colour);
    EXPECT_EQ(size, 48.0f);
    dialog->slotOk();
    EXPECT_TRUE(ended());
    // The overlay element belongs to the running command, so nothing of it may stay in the
    // viewport after the end.
    EXPECT_TRUE(viewport->GetOverlayElements().empty());
    EXPECT_EQ(jq(lastRow().asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.pos")),
              QStringLiteral("\"0.5,0.5\""));
}

TEST_F(FeatureCommandsTest, PictureIsCopiedUnderTheRowIdAndAFailedCopyKeepsTheDialog)
{
    const QString source = m_dir.path() + QStringLiteral("/source.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(source));
    // The path is captured by value because the chooser is cleared in TearDown, when the local
    // variables of the test are gone.
    FeatureAnimationChoosers::setFileChooser([source](QWidget *, const QString &, const QString &) { return source; });

    auto *command = start<PicAnimatonAddCmd>(QStringLiteral("PicAnimation"));
    ASSERT_NE(command, nullptr);
    QPointer<PicAnimatonAddDlg> dialog = command->dialog();
    dialog->slotSelPic();
    dialog->slotSetPos();
    // The lower right corner is x = width and y = height, which gives 1 and 1 - 1 = 0.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_MOVE, m_view->viewer()->ActiveViewport()->Width(),
                   m_view->viewer()->ActiveViewport()->Height(), 0));
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, 0, 0, vgx::CMouseEventArgs::BTN_LEFT));
    EXPECT_NEAR(dialog->picturePos().x(), 1.0, 0.01);
    EXPECT_NEAR(dialog->picturePos().y(), 0.0, 0.01);

    // The folder cannot be made: warned, nothing written, the dialog stays.
    QFile blocker(m_dir.path() + QStringLiteral("/feature_animation"));
    // Opening creates an empty file with the name of the folder, so the folder cannot be created
    // until the file is removed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int rows = count(QStringLiteral("feature_animation"));
    dialog->slotOk();
    EXPECT_FALSE(ended());
    EXPECT_EQ(count(QStringLiteral("feature_animation")), rows);
    ASSERT_TRUE(dialog);

    ASSERT_TRUE(blocker.remove());
    // The second OK goes to the same dialog, so the chosen picture and position must have survived
    // the failed attempt.
    dialog->slotOk();
    EXPECT_TRUE(ended());
    const QVTRecord row = lastRow();
    // The copy is named after the row, so the id has to be known before the key frame is written.
    // Row 7 would give 7.png.
    const QString name = QString::number(row.id64()) + QStringLiteral(".png");
    // jq prints a string with its quotes, so the expected text carries them too.
    EXPECT_EQ(jq(row.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.picName")),
              QLatin1Char('"') + name + QLatin1Char('"'));
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/feature_animation/") + name));

    // An edit with a picture of another suffix keeps the former copy.
    const QString jpg = m_dir.path() + QStringLiteral("/other.jpg");
    ASSERT_TRUE(image.save(jpg));
    FeatureAnimationChoosers::setFileChooser([jpg](QWidget *, const QString &, const QString &) { return jpg; });
    auto *edit = start<PicAnimatonAddCmd>(QStringLiteral("PicAnimation"), row.id64());
    ASSERT_NE(edit, nullptr);
    // The dialog shows the copy in the project folder and not the file that was first chosen.
    EXPECT_EQ(edit->dialog()->pictureFile(), m_dir.path() + QStringLiteral("/feature_animation/") + name);
    edit->dialog()->slotSelPic();
    edit->dialog()->slotOk();
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/feature_animation/") + name));
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/feature_animation/") + QString::number(row.id64()) +
                              QStringLiteral(".jpg")));
}

TEST_F(FeatureCommandsTest, PathModesPointsAndDirection)
{
    auto *command = start<PathAnimatonAddCmd>(QStringLiteral("PathAnimation"));
    ASSERT_NE(command, nullptr);
    PathAnimatonAddDlg *dialog = command->dialog();
    // Without a selection the path and the direction wait.
    command->slotEditPath();
    // The call above must be refused as a whole: no path mode and no hidden dialog, as there is no
    // selection to take a centre from.
    EXPECT_FALSE(command->isEditingPath());
    EXPECT_TRUE(dialog->isVisible());

    // Picking: the selection command's own clicks; the right release opens
    // the menu whose choice returns to the panel.
    command->slotSelEdo();
    EXPECT_TRUE(command->isPicking());
    EXPECT_FALSE(dialog->isVisible());
    select({2});
    QStringList offered;
    // Stands where the menu would be shown and wait for a click. It notes the offered texts and
    // returns the action that counts as chosen.
    command->menuChooser = [&offered, command](QMenu *menu) {
        offered.clear();
        for (QAction *a : menu->actions())
            offered << a->text();
        return command->returnAction();
    };
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_UP, 5, 5, vgx::CMouseEventArgs::BTN_RIGHT));
    EXPECT_EQ(offered, QStringList{QStringLiteral("返回编辑界面")});
    EXPECT_FALSE(command->isPicking());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edoList().names(), QStringList{QStringLiteral("柱2")});
    // One selected element is enough for an arrow; its point 0 is the start used by the direction
    // check below.
    ASSERT_EQ(command->arrowPoints().size(), 2u);

    // Path editing starts at the selection's centre; new points keep the
    // height of the last one; Esc is swallowed.
    command->slotEditPath();
    EXPECT_TRUE(command->isEditingPath());
    ASSERT_EQ(command->points().size(), 1u);
    // 柱2 reaches from -1 to 1 in z, so its centre lies at 0.
    EXPECT_NEAR(command->points()[0].z, 0.0f, 1e-4);
    // Right of the middle of the view, so the new point must have the larger x. The press and the
    // release together add one point, not two.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, 200, 40, vgx::CMouseEventArgs::BTN_LEFT));
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_UP, 200, 40, vgx::CMouseEventArgs::BTN_LEFT));
    ASSERT_EQ(command->points().size(), 2u);
    EXPECT_NEAR(command->points()[1].z, command->points()[0].z, 1e-4);
    EXPECT_GT(command->points()[1].x, command->points()[0].x);
    dispatch(vgx::CKeyEventArgs(vgx::CEventArgs::EVT_KEY_DOWN, 27));
    EXPECT_TRUE(command->isEditingPath());
    EXPECT_FALSE(ended());
    // Returns no action, as when the menu is dismissed, so path editing goes on and the slots
    // below can be called in that mode.
    command->menuChooser = [&offered](QMenu *menu) {
        offered.clear();
        for (QAction *a : menu->actions())
            offered << a->text();
        return nullptr;
    };
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_UP, 5, 5, vgx::CMouseEventArgs::BTN_RIGHT));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("取模型位置"), QStringLiteral("删除前一点"), QStringLiteral("返回编辑界面")}));
    command->slotModelPos();
    // The two points plus the model position make 3. The deletion that follows brings the path
    // back to 2 and leaves the action enabled, since there are still points to delete.
    EXPECT_EQ(command->points().size(), 3u);
    command->slotDelPrePt();
    EXPECT_TRUE(command->delPrePtAction()->isEnabled());
    command->slotReturnPanel();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->heights().size(), 2);
    // Back in the panel the menu has lost the two path entries and holds the return action alone.
    EXPECT_EQ(command->menu()->actions().size(), 1);

    // Picture of the red path and the yellow arrow.
    const QImage shot = render();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(testsupport::artifactPath(QStringLiteral("sim4d-feature-path-command.png"))));
    // The ranges keep the two colours apart: red needs green below 80 and yellow needs it above
    // 200. The white background fails on blue and the grey boxes fail on red. Thin lines cover few
    // pixels, so the limits ask for just a few.
    int red = 0, yellow = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
            if (c.red() > 200 && c.green() > 200 && c.blue() < 80)
                ++yellow;
        }
    EXPECT_GT(red, 5);
    EXPECT_GT(yellow, 5);

    // Direction: the arrow follows the mouse; a left press stores a unit
    // vector in the ground plane.
    command->slotSetDir();
    EXPECT_TRUE(command->isSettingDirection());
    const vgx::CVec3f arrowStart = command->arrowPoints()[0];
    const vgx::CVec3f screen = m_view->viewer()->WorldToScreen(arrowStart);
    // The press is placed relative to the arrow's start on the screen, so it points right and down
    // whatever the scale of the view.
    dispatch(mouse(vgx::CEventArgs::EVT_MOUSE_DOWN, int(screen.x) + 40, int(screen.y) + 40,
                   vgx::CMouseEventArgs::BTN_LEFT));
    EXPECT_NEAR(command->direction().Length(), 1.0f, 1e-4);
    EXPECT_EQ(command->direction().z, 0.0f);
    // The field shows the same angle that the static helper computes: a direction of 0, 1 reads
    // 90, and this one lies below 0.
    EXPECT_EQ(dialog->m_editAngle->text(), QString::number(PathAnimatonAddCmd::angleOf(command->direction())));
    EXPECT_LT(command->direction().y, 0.0f); // screen down is -y in this view
    EXPECT_FALSE(command->isSettingDirection());
    command->slotReturnPanel();

    // The angle field turns the direction.
    dialog->m_editAngle->setText(QStringLiteral("90"));
    EXPECT_NEAR(command->direction().x, 0.0f, 1e-4);
    EXPECT_NEAR(command->direction().y, 1.0f, 1e-4);
    // A height edit reaches its point; the other points keep their own
    // (unrounded) heights.
    command->slotSetPath({0.0, 0.0});
    // Read after the slot has run, so the later comparison is with the height that the point
    // really holds.
    const float secondZ = command->points()[1].z;
    QVTRecord first = dialog->pathTable().records(0);
    // Writing to the record is enough: the change travels from the table through the dialog to the
    // command's point.
    first.setAsFloat(QStringLiteral("height"), 1500);
    EXPECT_EQ(command->points()[0].z, 1500.0f);
    EXPECT_EQ(command->points()[1].z, secondZ);
    // Copied before OK, as the command is not to be asked once it has ended. The direction below
    // is kept for the same reason.
    const std::vector<vgx::CVec3f> written = command->points();
    // Typing a negative angle: the lone sign changes nothing.
    dialog->m_editAngle->setText(QStringLiteral("-"));
    // Read as a number, a lone sign would give 0 and turn the arrow to 1, 0. The direction of 90
    // degrees must stay until the text is a number.
    EXPECT_NEAR(command->direction().y, 1.0f, 1e-4);
    // The field must not be rewritten either, or the user could not go on from the sign to, say,
    // -45.
    EXPECT_EQ(dialog->m_editAngle->text(), QStringLiteral("-"));
    dialog->m_editAngle->setText(QStringLiteral("90"));
    const vgx::CVec3f direction = command->direction();

    dialog->slotOk();
    EXPECT_TRUE(ended());
    const QVTRecord row = lastRow();
    EXPECT_EQ(row.asInteger(QStringLiteral("feature_type")), 4);
    EXPECT_EQ(row.asString(QStringLiteral("edo_list")), QStringLiteral("2"));
    const std::vector<vgx::CVec3f> stored =
        PathAnimatonAddCmd::pointsFromText(QString::fromStdString(FeatureKeyFrame::content(row.asString(QStringLiteral("key_frame")))["pts"].asString()));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].z, 1500.0f);
    // Compared as text, so the number format of the stored points is checked along with their
    // values.
    EXPECT_EQ(jq(row.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.pts")),
              QLatin1Char('"') + PathAnimatonAddCmd::pointsText(written) + QLatin1Char('"'));
    EXPECT_EQ(jq(row.asString(QStringLiteral("key_frame")), QStringLiteral(".keyFrame.dir")),
              QLatin1Char('"') + PathAnimatonAddCmd::vectorText(direction) + QLatin1Char('"'));

    // Editing opens with the path, its heights and the direction.
    auto *edit = start<PathAnimatonAddCmd>(QStringLiteral("PathAnimation"), row.id64());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->points().size(), 2u);
    EXPECT_EQ(edit->dialog()->heights().size(), 2);
    EXPECT_EQ(edit->dialog()->m_editAngle->text(), QStringLiteral("90"));
    // The element comes back from edo_list "2", as the test itself selects nothing for this edit.
    EXPECT_EQ(m_view->getSelectionSet()->Count(), 1);
}
