// The window's output buttons: a recording of the current simulation over
// the selection through the window's docks, and the picture of the current
// viewport under its proposed name.
#include "OutputFakes.h"
#include "WindowFixture.h"

#include <ExportVideoDlg.h>
#include <InstantPopupButton.h>
#include <Sim4DModuleQVTHandle.h>
#include <Sim4DSavePaths.h>
#include <SimScreenShot.h>
#include <SimVideoRecording.h>
#include <TimeLine.h>
#include <TimeLineGrid.h>
#include <Ui_Sim4D.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Presses the window's recording and screenshot buttons and checks what comes out, with fakes for
// the parts that would ask the user or encode a film. Save paths are asked of a provider that
// notes the question and returns the fixture's answer, where an empty answer means cancelled. For
// a recording, the window passes its recorder to a setup hook that plugs in the chooser, progress
// and maker, and the results come back through state shared with the fixture. The answer and the
// time line selection have to be set before the button is pressed.
class Sim4DOutputTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        Sim4DSavePaths::setProvider([this](QWidget *, const QString &caption, const QString &proposed, const QString &) {
            asked << caption + QLatin1Char('|') + proposed;
            return answer;
        });
    }
    // The installed functions refer to the fixture or to a test's local variables, so they are
    // removed before those can be called again.
    void TearDown() override
    {
        Sim4DSavePaths::setProvider(nullptr);
        SimScreenShot::setInform(nullptr);
        SimScreenShot::setFailureBox(nullptr);
        WindowFixture::TearDown();
    }
    void record()
    {
        // The hook only stores what to do; the click at the end starts the recording that uses it.
        window->setRecordingSetup([this](SimVideoRecording &rec) {
            rec.setChooser([](ExportVideoDlg &dlg) {
                // Pressing the path button brings in the provider's answer, so the dialog is
                // accepted with that path.
                dlg.selectPathButton()->click();
                return int(QDialog::Accepted);
            });
            rec.setProgressFactory([this] { return std::make_unique<ScriptedProgress>(progress); });
            // The recorder owns the maker it gets, so the log is shared and can still be read when
            // the maker is gone.
            rec.setMakerFactory([this] { return std::make_unique<RecordingMaker>(maker); });
            rec.setInform([this](const QString &text) { messages << text; });
        });
        window->form()->m_btnExportVedio->click();
    }
    QTemporaryDir dir;
    QString answer;
    QStringList asked, messages;
    std::shared_ptr<ScriptedProgress::State> progress = std::make_shared<ScriptedProgress::State>();
    std::shared_ptr<RecordingMaker::Log> maker = std::make_shared<RecordingMaker::Log>();
};

TEST_F(Sim4DOutputTest, ADayIsRecordedThroughTheWindowsDocks)
{
    // 60 days in 60 s: factor 1.
    const quint64 id = Sim4DModule::Sim4DModuleQVTHandle::instance()
                           ->CreateSimScheme(QStringLiteral("录制"), 60, QDate(2020, 3, 1), QDate(2020, 4, 29))
                           .id64();
    // The simulation has to exist by now, since its dates and play span decide the speed checked
    // next.
    makeWindow();
    ASSERT_DOUBLE_EQ(window->speedFactor(), 1.0);
    window->resize(1200, 800);
    window->show();
    answer = dir.filePath(QStringLiteral("片.mp4"));
    const QDateTime day(QDate(2020, 3, 4), QTime(0, 0));
    window->form()->m_timeLine->grid()->setSelection(day, day, DateDay);
    // Drops the scopes logged while the window opened and the day was selected.
    log.clear();
    record();

    // At factor 1 a day lasts one second, so 25 frames at 25 per second, and one more because both
    // ends are shown.
    EXPECT_EQ(maker->frames, 26);
    EXPECT_EQ(maker->fps, 25);
    EXPECT_EQ(maker->width % 2, 0);
    EXPECT_EQ(maker->height % 2, 0);
    EXPECT_TRUE(QFileInfo::exists(answer));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(answer)) << messages[0].toStdString();
    // The docks follow the frames and are put back.
    EXPECT_EQ(log.matching(QStringLiteral("costCurve recording")),
              (QStringList{QStringLiteral("costCurve recording 1"), QStringLiteral("costCurve recording 0")}));
    // The final frame stands at the end of the selected day, which is the start of 5 March.
    EXPECT_EQ(log.matching(QStringLiteral("costCurve scope")).last(),
              QStringLiteral("costCurve scope 2020-03-04 2020-03-05"));
    // Begin and end are logged once for the whole recording, not once per frame.
    EXPECT_EQ(log.matching(QStringLiteral("scheme %1 begin").arg(id)).size(), 1);
    EXPECT_EQ(log.matching(QStringLiteral("scheme %1 end").arg(id)).size(), 1);
}

TEST_F(Sim4DOutputTest, RecordingRefusesWithoutASelectionOrAPlayableSpeed)
{
    const struct
    {
        const char *name;
        int playSpan;
        bool selected;
        QString message;
    } cases[] = {{"no selection", 60, false, QStringLiteral("请先在时间轴上选择时间!")},
                 {"play span 0", 0, true, SimVideoRecording::invalidSpeedText()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The window goes first, because the simulations it shows are deleted next.
        window.reset();
        messages.clear();
        auto *handle = Sim4DModule::Sim4DModuleQVTHandle::instance();
        const QVTTable simulations = table(QStringLiteral("simulation"));
        // Deletes the first record until the count is 0, so no index goes stale as the table
        // shrinks.
        while (simulations.recordCount() > 0)
            handle->DeleteSimScheme(simulations.records(0).id64());
        // The first case has a valid span of 60, so the missing selection is its only obstacle;
        // the second has a selection and fails on the span of 0.
        handle->CreateSimScheme(QStringLiteral("录制"), c.playSpan, QDate(2020, 3, 1), QDate(2020, 3, 30));
        makeWindow();
        if (c.selected) {
            const QDateTime day(QDate(2020, 3, 4), QTime(0, 0));
            window->form()->m_timeLine->grid()->setSelection(day, day, DateDay);
        }
        record();
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(maker->frames, 0);
    }
}

TEST_F(Sim4DOutputTest, ThePictureIsProposedAsSimulationViewportAndTime)
{
    const QVTRecord sim = simulation(QStringLiteral("图片方案"));
    const QVTRecord viewer = table(QStringLiteral("simulate_viewer"))
                                 .createRecordList(QStringLiteral("simulation_id = %1").arg(sim.id64()))
                                 .at(0);
    // The fake viewport takes the id of a real row, so that its name can be looked up for the
    // proposal.
    prepare = [&](FakeScheme *s) { s->addFakeViewer(viewer.id64(), true); };
    makeWindow();
    QStringList informed;
    SimScreenShot::setInform([&](QWidget *, const QString &text) { informed << text; });
    answer.clear(); // cancelled
    window->form()->m_btnScreenShot->click();
    ASSERT_EQ(asked.size(), 1);
    // The proposal may start with a folder. The viewport's name is escaped because it could hold
    // characters with a meaning in a pattern, and the time must be 17 digits without separators.
    const QRegularExpression name(QStringLiteral("^保存截图\\|(.*/)?图片方案_%1_\\d{17}$")
                                      .arg(QRegularExpression::escape(viewer.asString(QStringLiteral("name")))));
    EXPECT_TRUE(name.match(asked[0]).hasMatch()) << asked[0].toStdString();
    EXPECT_TRUE(informed.isEmpty());
}

// No prepare hook is set, so the scheme has no viewport and the button must give up before it asks
// for a path.
TEST_F(Sim4DOutputTest, NoViewportNoPicture)
{
    simulation(QStringLiteral("无视口"));
    makeWindow();
    window->form()->m_btnScreenShot->click();
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace
