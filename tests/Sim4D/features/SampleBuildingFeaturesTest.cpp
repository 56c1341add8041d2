// On the sample building of a new project: every kind of feature animation
// is added and edited through its command in a viewport of the scheme and
// listed by the panel; the camera row's key frames are captured, moved and
// deleted in the panel. Pictures under the test artifacts.
#include "SchemeFixture.h"

#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"

#include <AnimationMangerWgt.h>
#include <ContextMenuTableView.h>
#include <EdoManager.h>
#include <FeatureAnimationChoosers.h>
#include <FeatureAnimationDlg.h>
#include <FeatureKeyFrame.h>
#include <Global.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <PathAnimatonAddCmd.h>
#include <SelectionSet.h>
#include <Sim4dKeyFrameButton.h>
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>
#include <Sim4dTimerLineScale.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <TestPaths.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Adds to the scheme fixture what this test needs: elements made from the sample building's scene,
// and a way to start a command and get hold of the dialog it opens. It also undoes the file
// chooser that the test installs.
class SampleBuildingFeatures : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        // Nobody is there to answer a message box, so none may wait for input.
        setMessageBoxesUnattended(true);
    }
    void TearDown() override
    {
        // The chooser is set through a static call and outlives the test object, so it is cleared
        // for later tests. Pending deletions then run while the base fixture is still set up.
        FeatureAnimationChoosers::setFileChooser({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SchemeFixture::TearDown();
    }
    // One element per node of the sample building, on one floor.
    QSet<quint64> loadSampleElements(quint64 floorId)
    {
        // The first node_model_file row names the scene package, which lies in the project's
        // NodeModel folder.
        const QVTTable files = project()->table(QStringLiteral("node_model_file"));
        const QString package = Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel/")
                                + files.records(0).asString(QStringLiteral("translate_file_id"));
        m_root = loadVeloTrandScene(package.toStdString());
        QSet<quint64> ids;
        // A scene that fails to load gives an empty set, which the caller's size check turns into
        // a test failure.
        if (!m_root)
            return ids;
        EdoManager *manager = MirelEdoManager::instance();
        for (int i = 0; i < m_root->NumChildren(); ++i) {
            // Ids start at 1000000 and follow the child index, so child 2 becomes 1000002 and no
            // two elements share an id.
            const quint64 id = 1000000 + quint64(i);
            auto *edo = new Edo(id, floorId);
            edo->setTypeId(1001);
            edo->setSpecialtyId(1);
            edo->setName(QStringLiteral("构件%1").arg(i));
            edo->setChunkID(QStringLiteral("sample"));
            edo->setGraphicObject(manager->createMax3dGraphObj(id, m_root->GetChild(i)));
            manager->addEdo(edo);
            ids.insert(id);
        }
        return ids;
    }
    // Runs the kind's command on the viewport and returns its dialog.
    FeatureAnimationDlg *start(SimModelViewer *view, const QString &name, quint64 id)
    {
        // The command takes its input from these view properties, so they are set before it runs.
        // An id of 0 adds a row, another one opens that row for editing; parent 0 means no
        // grouping row.
        view->setProperty("featureAnimationId", QVariant::fromValue<quint64>(id));
        view->setProperty("parentId", QVariant::fromValue<quint64>(0));
        EXPECT_TRUE(view->executeCommand(name, view, 0)) << name.toStdString();
        FeatureAnimationDlg *found = nullptr;
        // executeCommand doesn't return the dialog, so it is looked up among the visible top-level
        // windows. The result is null if the command opened none, and the caller has to check.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<FeatureAnimationDlg *>(w); d && d->isVisible())
                found = d;
        return found;
    }

    // Keeps the scene referenced while the elements use its children as their graphics.
    vgx::CRefPtr<GroupNodeAni> m_root;
};

// One long run in which the later parts need the earlier ones: the rows added by the commands are
// what the panel must list, and the camera's key frames are then captured, moved and deleted in
// that panel.
TEST_F(SampleBuildingFeatures, EveryKindIsAddedEditedAndListedAndCameraKeyFramesWork)
{
    const quint64 tower = building(QStringLiteral("样例楼"), 1);
    const quint64 floorId = floor(tower, QStringLiteral("1层"), 1);
    const QSet<quint64> ids = loadSampleElements(floorId);
    ASSERT_GT(ids.size(), 3);
    std::vector<std::pair<quint64, quint64>> edos;
    for (quint64 id : ids)
        edos.emplace_back(floorId, id);
    // A single task from 2 to 20 March 2020 covers all the elements.
    task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-20"), edos);
    const QVTRecord sim = simulation(QStringLiteral("样例楼动画"));
    const quint64 viewerId = table(QStringLiteral("simulate_viewer"))
                                 .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                                 .at(0)
                                 .id64();
    SimScheme scheme(sim.id64());
    scheme.resize(700, 500);
    scheme.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scheme));
    SimModelViewer *view = scheme.viewer(viewerId);
    ASSERT_NE(view, nullptr);
    // The chosen time, 1 June, lies after the task's end.
    scheme.showAtTime(QDateTime(QDate(2020, 6, 1), QTime(12, 0)).toMSecsSinceEpoch());
    QTest::qWait(30);
    // Any element will do; its id is what the edo_list of types 3 to 5 must contain.
    const quint64 some = *ids.begin();

    QTemporaryDir pictures;
    const QString picture = pictures.path() + QStringLiteral("/logo.png");
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    // Replaces the file dialog, so choosing a picture returns the image just saved.
    FeatureAnimationChoosers::setFileChooser([picture](QWidget *, const QString &, const QString &) { return picture; });

    // Pairs each command with the feature_type its row must carry. The camera, type 6, is missing
    // because its row isn't added by a command here.
    struct Kind {
        const char *command;
        int type;
    } kinds[] = {{"TextAnimation", 1}, {"PicAnimation", 2}, {"ColorAnimation", 3}, {"PathAnimation", 4},
                 {"ShowHideAnimation", 5}};
    std::vector<quint64> added;
    QVTTable rows = table(QStringLiteral("feature_animation"));
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.command);
        FeatureAnimationDlg *dialog = start(view, QLatin1String(kind.command), 0);
        ASSERT_NE(dialog, nullptr);
        // The slot is called by name through Qt's meta-object system and takes its file from the
        // chooser installed above.
        if (kind.type == 2)
            QMetaObject::invokeMethod(dialog, "slotSelPic");
        // These three kinds act on elements, so one is highlighted in the view before the dialog
        // is accepted.
        if (kind.type == 3 || kind.type == 4 || kind.type == 5)
            view->highlightEdos(QSet<quint64>{some}, false, false);
        if (kind.type == 4) {
            // The path kind has extra steps on the command itself, so the active command is
            // fetched and cast; null would mean that another command is active.
            auto *path = dynamic_cast<PathAnimatonAddCmd *>(view->commandManager()->GetActiveCommand());
            ASSERT_NE(path, nullptr);
            path->slotEditPath();
            path->slotModelPos();
            path->slotReturnPanel();
        }
        const int before = rows.recordCount();
        dialog->slotOk();
        ASSERT_EQ(rows.recordCount(), before + 1);
        // The new row is read as the table's last record, which the check for exactly one more row
        // makes meaningful.
        const QVTRecord row = rows.records(rows.recordCount() - 1);
        EXPECT_EQ(row.asInteger(QStringLiteral("feature_type")), kind.type);
        EXPECT_EQ(row.asUInt64(QStringLiteral("simulate_viewer_id")), viewerId);
        if (kind.type >= 3) {
            EXPECT_EQ(row.asString(QStringLiteral("edo_list")), QString::number(some));
        }
        added.push_back(row.id64());
        // Deferred deletions wait for the event loop, so they are sent here to remove the accepted
        // dialog before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Edit: a new name, written to the same row.
        FeatureAnimationDlg *edit = start(view, QLatin1String(kind.command), row.id64());
        ASSERT_NE(edit, nullptr);
        // Shows that the command picked up the id set on the view and opened the existing row.
        EXPECT_EQ(edit->editedRow(), row);
        edit->m_editName->setText(QStringLiteral("改过的%1").arg(kind.type));
        edit->slotOk();
        // The count hasn't moved since the addition, so accepting the edit changed the row and
        // added none.
        EXPECT_EQ(rows.recordCount(), before + 1);
        EXPECT_EQ(row.asString(QStringLiteral("name")), QStringLiteral("改过的%1").arg(kind.type));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Index 1 is the picture kind, second in the list. The copy is named after the row and keeps
    // the suffix of logo.png.
    EXPECT_TRUE(QFile::exists(Singleton<Global>::instance()->projectAppDir + QStringLiteral("feature_animation/")
                              + QString::number(added[1]) + QStringLiteral(".png")));

    // The panel lists them all, with the viewport's camera row.
    AnimationMangerWgt panel;
    panel.resize(1100, 300);
    panel.show();
    panel.setSimulation(sim.id64());
    for (quint64 id : added) {
        EXPECT_NE(panel.rowItem(id), nullptr);
        EXPECT_TRUE(panel.m_tvFeatureAnimation->treeIndex(rows.findByID64(id), 1).isValid());
    }
    // The loop above didn't create this row; it is found by its type and viewport.
    const QVTRecord camera = rows.locateEx(
        QStringLiteral("(feature_type = 6) and (simulate_viewer_id = %1)").arg(viewerId));
    ASSERT_FALSE(camera.isNull());
    Sim4dPlaneItem *cameraItem = panel.rowItem(camera.id64());
    ASSERT_NE(cameraItem, nullptr);

    // Capture two key frames (the 4D window's part writes the camera).
    QObject::connect(&panel, &AnimationMangerWgt::sigEditCameraAni, [&rows](quint64 id, const QDate &day) {
        // The row is read, changed as text and written back as a whole. The camera record obtained
        // earlier shows the new text too, which the checks below rely on.
        QVTRecord r = rows.findByID64(id);
        QString text = r.asString(QStringLiteral("key_frame"));
        const double eye[3] = {1, 2, 3}, up[3] = {0, 0, 1}, dir[3] = {1, 0, 0};
        FeatureKeyFrame::setCameraMember(text, day, FeatureKeyFrame::cameraValueText(eye, up, dir));
        r.setAsString(QStringLiteral("key_frame"), text);
    });
    // The slot gets no arguments: the selected record says which camera row is meant, and the
    // indicator gives the day. Both are therefore set before each call.
    for (const QDate &day : {QDate(2020, 3, 10), QDate(2020, 4, 10)}) {
        panel.m_tvFeatureAnimation->setCurrentRecord(camera);
        uint64_t time = 0;
        ASSERT_TRUE(panel.m_timerLine->dateToTime(day, time));
        panel.m_timerLine->setIndicator(size_t(time));
        panel.slotCreateFrameCam();
    }
    EXPECT_EQ(FeatureKeyFrame::cameraDays(camera.asString(QStringLiteral("key_frame"))),
              (QList<QDate>{QDate(2020, 3, 10), QDate(2020, 4, 10)}));
    // Move the first one.
    cameraItem = panel.rowItem(camera.id64());
    std::vector<Sim4dKeyFrameButton *> frames = panel.m_timerLine->keyFrameButtons(cameraItem);
    ASSERT_EQ(frames.size(), 2u);
    // Taking the smallest time finds the frame of 10 March without relying on the order in which
    // the buttons are returned.
    Sim4dKeyFrameButton *first = *std::min_element(frames.begin(), frames.end(),
                                                  [](auto *a, auto *b) { return a->time < b->time; });
    uint64_t to = 0;
    ASSERT_TRUE(panel.m_timerLine->dateToTime(QDate(2020, 3, 20), to));
    // The button gets its new time first and the change signal is emitted afterwards, so the
    // panel's handling of it sees 20 March and rewrites the stored day.
    panel.m_timerLine->plane()->setKeyFrameTime(first, to);
    emit panel.m_timerLine->plane()->keyFrameButtonChanged(first);
    EXPECT_EQ(FeatureKeyFrame::cameraDays(camera.asString(QStringLiteral("key_frame"))),
              (QList<QDate>{QDate(2020, 3, 20), QDate(2020, 4, 10)}));
    // Delete the second one.
    panel.m_tvFeatureAnimation->setCurrentRecord(camera);
    // The indicator now selects 10 April; deleting there must leave the frame moved to 20 March
    // alone.
    uint64_t at = 0;
    ASSERT_TRUE(panel.m_timerLine->dateToTime(QDate(2020, 4, 10), at));
    panel.m_timerLine->setIndicator(size_t(at));
    panel.slotDelFrameCam();
    EXPECT_EQ(FeatureKeyFrame::cameraDays(camera.asString(QStringLiteral("key_frame"))),
              (QList<QDate>{QDate(2020, 3, 20)}));

    // Gives the widgets time to repaint before their pictures are taken.
    QTest::qWait(30);
    EXPECT_TRUE(panel.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-feature-sample-panel.png"))));
    EXPECT_TRUE(scheme.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-feature-sample-view.png"))));
}

} // namespace
