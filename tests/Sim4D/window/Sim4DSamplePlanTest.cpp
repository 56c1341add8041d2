// The sample building's plan from tj3 imported, each storey's structure
// related to the storey's elements, played in the 4D window on the real
// driver thread and recorded as a film that ffprobe reads.
#include "ImportFixture.h"
#include "SampleBuildingFixture.h"

#include <EdoManager.h>
#include <ExportVideoDlg.h>
#include <MSProjectImporter.h>
#include <MediaProbe.h>
#include <MirelEdoManager.h>
#include <RelationSets.h>
#include <Sim4D.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DSavePaths.h>
#include <SimModelViewer.h>
#include <SimScheme.h>
#include <SimVideoRecording.h>
#include <SimulateDriver.h>
#include <TaskRelationWriter.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Takes one building through the whole chain: elements on storeys, a plan read from tj3's XML into
// the schedule, each storey's structure task related to its elements, then a simulation shown in
// the window. A week of it is played with the number of visible elements noted at each tick, and a
// day is recorded to a file that is probed. Each step uses rows or objects made by the ones
// before, so their order is fixed.
class Sim4DSamplePlanTest : public SampleBuildingFixture
{
protected:
    void SetUp() override
    {
        SampleBuildingFixture::SetUp();
        installProjectBridge(programFolder());
    }
    void TearDown() override
    {
        // The provider holds references to the test's locals, so it must not stay set once the
        // test has returned.
        Sim4DSavePaths::setProvider(nullptr);
        SampleBuildingFixture::TearDown();
    }
};

TEST_F(Sim4DSamplePlanTest, AnImportedPlanRelatedToStoreysPlaysAndIsFilmed)
{
    const std::map<int, std::vector<quint64>> byFloor = loadSampleTower();
    ASSERT_EQ(byFloor.size(), 11u);
    addElementType(11, 1, QStringLiteral("结构构件"), 1001);

    const QString xml = runTj3(floorsPlan(false), m_dir.file(QStringLiteral("tj3")));
    {
        MSProjectImporter importer;
        importer.setModel(model());
        importer.setTables(table(QStringLiteral("schedule")), table(QStringLiteral("schedule_relation")));
        ASSERT_TRUE(importer.readProject(xml, 0, false, false));
    }
    const QVTTable schedule = table(QStringLiteral("schedule"));
    EdoManager *manager = MirelEdoManager::instance();
    for (int s = 1; s <= 10; ++s) {
        const QVTRecord storey = schedule.locateEx(QStringLiteral("(schedule_type=0) and (name='%1F')").arg(s));
        // The name 结构 is looked for under each storey in turn, so the parent's id has to pick the
        // right one.
        const QVTRecord frame =
            schedule.locateEx(QStringLiteral("(parent_id=%1) and (name='结构')").arg(storey.id64()));
        ASSERT_FALSE(frame.isNull()) << s;
        RelationSets sets;
        for (quint64 id : byFloor.at(s))
            sets.m_newEdos.insert(id, manager->getEdo(id));
        ASSERT_TRUE(TaskRelationWriter::saveTaskRelations(frame, sets, 2, false).ok) << s;
    }
    // 60 days in 60 s: factor 1.
    Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimScheme(QStringLiteral("样例楼计划"), 60,
                                                                  QDate(2024, 3, 1), QDate(2024, 4, 29));

    Sim4D window;
    window.initWindow();
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Ui_Sim4D *ui = window.form();
    SimScheme *scheme = window.currentScheme();
    ASSERT_NE(scheme, nullptr);
    ASSERT_EQ(scheme->docks().size(), 1);
    SimModelViewer *viewer = scheme->viewer(scheme->docks().firstKey());
    ASSERT_NE(viewer, nullptr);

    // The related tasks' range, from the time line's menu: the week of the
    // plan's start (the time line selects whole weeks).
    emit ui->m_timeLine->signalUpdataProjectTime();
    QDateTime start, end;
    int type = 0;
    ui->m_timeLine->grid()->selection(start, end, type);
    // 26 February 2024 is the Monday of the week that holds Friday 1 March, the simulation's first
    // day.
    EXPECT_EQ(start.date(), QDate(2024, 2, 26));
    EXPECT_GT(end.date(), QDate(2024, 4, 1));

    // A week of the third storey's structure, played.
    const QDateTime monday(QDate(2024, 3, 18), QTime(0, 0));
    ui->m_timeLine->grid()->setSelection(monday, monday, DateWeek);
    SimulateDriver *driver = window.driver();
    driver->setSpeed(1.0);
    QObject::connect(&window, &Sim4D::sigSimulate, &window, [driver](bool play) {
        if (play)
            driver->setInterval(5);
    });
    QList<int> shown;
    // A blocking connection keeps the driver's thread waiting until the count is taken, so each
    // count belongs to its tick. It works only while the driver signals from another thread; from
    // the window's own it would deadlock.
    QObject::connect(driver, &SimulateDriver::sigTick, &window,
                     [&] { shown << viewer->getAllVisibleEdos().size(); }, Qt::BlockingQueuedConnection);
    QSignalSpy played(&window, &Sim4D::sigSimulate);
    ASSERT_TRUE(driver->play());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000 && (played.isEmpty() || played.last().at(0).toBool()))
        played.wait(50);
    ASSERT_FALSE(played.last().at(0).toBool());
    // Seven days at six ticks, plus the one at the start: 43.
    ASSERT_EQ(shown.size(), 43);
    // Structure is only added in the course of the week, so the count may stand still but not
    // fall, and it has to grow at least once.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.first(), shown.last());

    // One day of it, filmed.
    const QDateTime day(QDate(2024, 3, 19), QTime(0, 0));
    ui->m_timeLine->grid()->setSelection(day, day, DateDay);
    const QString target = m_dir.file(QStringLiteral("样例楼.mp4"));
    // Gives the path without a file dialog. target is captured by reference, so it has to live for
    // as long as the provider can be asked.
    Sim4DSavePaths::setProvider([&](QWidget *, const QString &, const QString &, const QString &) { return target; });
    QStringList messages;
    window.setRecordingSetup([&](SimVideoRecording &rec) {
        rec.setChooser([](ExportVideoDlg &dlg) {
            dlg.selectPathButton()->click();
            dlg.resolutionBox()->setCurrentIndex(4); // 1280 x 720
            return int(QDialog::Accepted);
        });
        rec.setInform([&](const QString &text) { messages << text; });
    });
    // The message is looked for at once, so the click has to return only when the recording is
    // over.
    ui->m_btnExportVedio->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(target)) << messages[0].toStdString();
    EXPECT_EQ(mediatest::streamEntry(target, QStringLiteral("v"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(target, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    // At factor 1 a day plays in one second, 25 frames at this rate; the count expected is one
    // more.
    EXPECT_EQ(mediatest::streamEntry(target, QStringLiteral("v"), QStringLiteral("nb_read_frames")), QStringLiteral("26"));
    // H.264 with the usual 4:2:0 chroma needs an even width.
    EXPECT_EQ(mediatest::streamEntry(target, QStringLiteral("v"), QStringLiteral("width")).toInt() % 2, 0);
}

} // namespace
