// The 4D recording with a scripted progress window and a recording maker:
// the frame arithmetic, the frames handed to the maker, and every way a
// recording ends.
#include "OutputFakes.h"

#include <ExportVideoDlg.h>
#include <Sim4DSavePaths.h>
#include <SimVideoRecording.h>
#include <SimulateDriver.h>
#include <PictureMatch.h>
#include <TempDir.h>
#include <ProgressBar.h>

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <limits>

namespace {

// Tests the recording from its arithmetic to the file left on disk. The first tests call its
// static functions with tables of numbers; the others run a whole recording against a fake window,
// dock area, progress window and maker. A run goes through the dialog's chooser, then for each
// frame through the grab, the composing and the maker, and ends by moving a working file to the
// target. The fakes keep what they were given, and the tests read it after run returns. Their
// state lives in the fixture and lasts over several recordings, so tests that loop over cases set
// it back first.
QDateTime midnight(int day, int month = 3, int year = 2024)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// The window, frames and driver are passed by address, so a recording must not outlive the
// fixture. The progress state and the maker's log are shared pointers instead, because the
// recording owns the fakes made from them while the tests read the state afterwards. The members
// are public because the lambdas in the case tables reach them through a RecordingTest reference.
class RecordingTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.file(QStringLiteral("film.mp4"));
        // The same midnight for start and end means the whole of that day, not an empty range.
        window.start = midnight(4);
        window.end = midnight(4);
        driver.setSpeed(1.0);
        Sim4DSavePaths::setProvider([this](QWidget *, const QString &caption, const QString &proposed,
                                           const QString &filter) {
            asked << caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
            // Read when the question is asked, so the recording gets the value the target has at
            // that moment.
            return target;
        });
    }
    void TearDown() override { Sim4DSavePaths::setProvider(nullptr); }

    // A recording that picks the target at the resolution index.
    std::unique_ptr<SimVideoRecording> recording(int index = 0)
    {
        auto rec = std::make_unique<SimVideoRecording>(&window, &frames, &driver);
        // Stands in for showing the dialog. The texts are copied before the answer is decided, so
        // that a declined dialog also leaves a trace of having been reached.
        rec->setChooser([this, index](ExportVideoDlg &dlg) {
            dialogRange = dlg.dateRangeEdit()->text();
            dialogDuration = dlg.durationEdit()->text();
            if (!accept)
                return int(QDialog::Rejected);
            dlg.selectPathButton()->click();
            dlg.resolutionBox()->setCurrentIndex(index);
            return int(QDialog::Accepted);
        });
        // Each recording gets a new progress window and a new maker around the same state, so a
        // script or a failure set before the run is seen by them.
        rec->setProgressFactory([this] { return std::make_unique<ScriptedProgress>(progress); });
        rec->setMakerFactory([this] { return std::make_unique<RecordingMaker>(maker); });
        // Keeps the messages in order instead of opening a box, which would block the test.
        rec->setInform([this](const QString &text) { messages << text; });
        return rec;
    }
    // The folder's files other than the target.
    QStringList workingFiles() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.removeAll(QStringLiteral("film.mp4"));
        return files;
    }
    // What must hold after a recording that has started, however it ended: the recording mode is
    // off, the driver is back at 0, and the task filter is restored.
    void expectWindowRestored()
    {
        EXPECT_FALSE(window.recording);
        EXPECT_EQ(driver.position(), 0.0);
        ASSERT_GE(window.calls.size(), 3);
        EXPECT_TRUE(window.calls.contains(QStringLiteral("restore filter")));
        // Compares counts instead of asking for one of each, so it also holds for a recording that
        // ends before the simulation begins.
        EXPECT_EQ(window.calls.count(QStringLiteral("begin")), window.calls.count(QStringLiteral("end")));
    }

    testsupport::TempDir dir;
    QString target;
    FakeRecordingWindow window;
    FakeFrames frames;
    SimulateDriver driver;
    std::shared_ptr<ScriptedProgress::State> progress = std::make_shared<ScriptedProgress::State>();
    std::shared_ptr<RecordingMaker::Log> maker = std::make_shared<RecordingMaker::Log>();
    QStringList messages;
    QStringList asked;
    bool accept = true;
    QString dialogRange, dialogDuration;
};

} // namespace

TEST(RecordingArithmetic, TicksRangesAndDurations)
{
    struct Case
    {
        QDateTime start, end;
        double step;
        int64_t ticks;
        int range;
        const char *duration;
    };
    // The last millisecond of a day counts as the whole day: from the 4th to this time is 7 days,
    // or 7 x 25 = 175 ticks.
    const QDateTime sunday = QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59, 999));
    // The range is the whole part of ticks / step, plus 1: 25 / 2 = 12.5 gives 13, and 775 / 3 =
    // 258.3 gives 259. The duration is ticks / step / 25 in seconds with up to six significant
    // digits, so 31 days at step 3 show as 10.3333.
    const Case cases[] = {
        {midnight(4), midnight(4), 1.0, 25, 26, "1"},
        {midnight(4), midnight(4), 0.5, 25, 51, "2"}, // 2 x ticks + 1
        {midnight(4), midnight(4), 2.0, 25, 13, "0.5"},
        {midnight(4), sunday, 1.0, 175, 176, "7"},
        {midnight(1), midnight(30), 3.0, 750, 251, "10"},
        {midnight(1), midnight(31), 3.0, 775, 259, "10.3333"},
    };
    for (const Case &c : cases) {
        const int64_t ticks = SimVideoRecording::tickCount(c.start, c.end);
        EXPECT_EQ(ticks, c.ticks) << c.start.toString().toStdString() << " " << c.step;
        EXPECT_EQ(SimVideoRecording::progressRange(ticks, c.step), c.range) << c.step;
        EXPECT_EQ(SimVideoRecording::durationText(c.start, c.end, c.step), QString::fromUtf8(c.duration)) << c.step;
    }
    // A step too small for the bar's int fills it.
    EXPECT_EQ(SimVideoRecording::progressRange(750, 1e-12), std::numeric_limits<int>::max());
    EXPECT_EQ(SimVideoRecording::dateRangeText(midnight(4), sunday), QStringLiteral("2024-03-04至2024-03-10"));
    // The last frame of a day shows the next midnight.
    const qint64 start = midnight(4).toMSecsSinceEpoch();
    // One selected day spans the full 24 hours. Position 25 of 25 therefore falls exactly on the
    // next midnight, and position 12.5 exactly on noon.
    const qint64 range = SimVideoRecording::rangeMs(midnight(4), midnight(4));
    EXPECT_EQ(SimVideoRecording::frameTime(start, 25, 25, range), midnight(5).toMSecsSinceEpoch());
    EXPECT_EQ(SimVideoRecording::frameTime(start, 12.5, 25, range), midnight(4).addSecs(12 * 3600).toMSecsSinceEpoch());
}

TEST(RecordingArithmetic, StepsThatCannotDrive)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A step of 0 would not move the position on, and a negative one would move it backwards.
    // Not-a-number is listed on its own because every ordered comparison with it is false.
    for (double step : {0.0, -1.0, inf, -inf, nan})
        EXPECT_FALSE(SimVideoRecording::validStep(step)) << step;
    // A tiny step is still valid, which is why progressRange has to limit its result.
    for (double step : {0.5, 1.0, 3.0, 1e-6})
        EXPECT_TRUE(SimVideoRecording::validStep(step)) << step;
}

TEST(RecordingArithmetic, FramesAreScaledToEvenSides)
{
    struct Case
    {
        QSize grab, wanted, frame;
    };
    // The wanted size is a box to fit into, and an odd side is then raised to the next even one.
    // 1001 x 500 in a width of 1024 gives a height of 511.5, cut to 511 and raised to 512. Even
    // sides matter because the usual 4:2:0 colour layout of H.264 needs them.
    const Case cases[] = {
        {{1365, 767}, {1365, 767}, {1366, 768}}, // the window's own odd size
        {{1366, 705}, {1366, 705}, {1366, 706}},
        {{1920, 1080}, {1280, 720}, {1280, 720}},
        {{1000, 500}, {1024, 768}, {1024, 512}}, // aspect kept
        {{1001, 500}, {1024, 768}, {1024, 512}}, // 1024 x 511, then stretched
        {{640, 360}, {2560, 1600}, {2560, 1440}},
    };
    for (const Case &c : cases) {
        QImage grab(c.grab, QImage::Format_RGB32);
        grab.fill(Qt::gray);
        EXPECT_EQ(SimVideoRecording::scaleToFrame(grab, c.wanted).size(), c.frame)
            << c.grab.width() << "x" << c.grab.height() << " into " << c.wanted.width() << "x" << c.wanted.height();
    }
    // A failed grab is a null image and has to stay one, so that the caller can still recognise
    // it.
    EXPECT_TRUE(SimVideoRecording::scaleToFrame(QImage(), QSize(640, 360)).isNull());
}

TEST_F(RecordingTest, OneDayGivesTwentySixFramesFromMidnightToMidnight)
{
    auto rec = recording();
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);

    EXPECT_EQ(dialogRange, QStringLiteral("2024-03-04至2024-03-04"));
    EXPECT_EQ(dialogDuration, QStringLiteral("1"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringLiteral("保存文件|模拟A|视频文件 (*.mp4)"));

    // Positions 0 to 25 at step 1 are 26 frames, so here the bar's range and the number of frames
    // agree. They differ at half steps.
    EXPECT_EQ(progress->range, 26);
    EXPECT_EQ(rec->appendedFrames(), 26);
    EXPECT_EQ(maker->frames, 26);
    EXPECT_EQ(maker->fps, 25);
    EXPECT_EQ(QSize(maker->width, maker->height), QSize(640, 360));
    EXPECT_TRUE(maker->ended);
    EXPECT_EQ(driver.ticksPerDay(), 25);
    EXPECT_EQ(driver.tickCount(), 25);

    ASSERT_EQ(frames.times.size(), 26);
    // The times are doubles holding milliseconds since the epoch. Values of this size fit a double
    // exactly, so they can be compared as whole numbers.
    EXPECT_EQ(qint64(frames.times.first()), midnight(4).toMSecsSinceEpoch());
    EXPECT_EQ(qint64(frames.times.last()), midnight(5).toMSecsSinceEpoch());
    for (int i = 0; i < frames.origins.size(); ++i) {
        EXPECT_EQ(frames.origins.at(i), frames.origin);
        // The dock area is 640 x 360 and index 0 keeps that size, so nothing is scaled.
        EXPECT_EQ(frames.scales.at(i), qMakePair(1.0, 1.0));
    }
    ASSERT_EQ(window.frameDates.size(), 26);
    EXPECT_EQ(window.frameDates.first(), qMakePair(QDate(2024, 3, 4), QDate(2024, 3, 4)));
    // The pair is the start of the selection and the date of the frame. The last frame stands on
    // the next midnight, so it carries the 5th although only the 4th is selected.
    EXPECT_EQ(window.frameDates.last(), qMakePair(QDate(2024, 3, 4), QDate(2024, 3, 5)));

    // The film took the target's place; the window is as a play leaves it.
    EXPECT_EQ(rec->resultPath(), QFileInfo(target).absoluteFilePath());
    EXPECT_EQ(messages, QStringList{QStringLiteral("视频录制成功,路径为'%1'").arg(rec->resultPath())});
    EXPECT_TRUE(workingFiles().isEmpty());
    const QStringList expectedCalls = {QStringLiteral("recording on"), QStringLiteral("begin"),
                                       QStringLiteral("end"), QStringLiteral("recording off"),
                                       QStringLiteral("restore filter"), QStringLiteral("dirty"),
                                       QStringLiteral("repaint")};
    // The order is checked along with the names: the simulation ends before the recording mode is
    // turned off, and the filter is restored before the viewers are marked dirty and repainted.
    EXPECT_EQ(window.calls, expectedCalls);
    EXPECT_EQ(driver.position(), 0.0);
}

TEST_F(RecordingTest, TheCompressionPromptShowsWhileTheEncoderDrains)
{
    // The encoder's end waits until the window is seen (or gives up).
    std::atomic<bool> seen{false};
    // Runs on the encoder's thread while the timer below sets the flag on the window's thread,
    // hence the atomic. 500 waits of 10 ms limit it to about 5 seconds, so a prompt that does not
    // show fails the test instead of hanging it.
    maker->duringEnd = [&seen] {
        for (int i = 0; i < 500 && !seen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    QTimer poll;
    // The timer can fire during run only if run handles events while the encoder finishes. A wait
    // that blocked the window's thread would leave the flag false.
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        // The recording offers no access to this window, so it is looked for among the top-level
        // widgets by type, visibility and text.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *bar = qobject_cast<ProgressBar *>(w);
            if (bar && bar->isVisible() && bar->prompt() == QStringLiteral("正在压缩视频..."))
                seen = true;
        }
    });
    poll.start(10);
    auto rec = recording();
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    EXPECT_TRUE(seen);
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *bar = qobject_cast<ProgressBar *>(w)) {
            // A bar that still exists is accepted as long as it is hidden.
            EXPECT_FALSE(bar->isVisible()) << "hidden after the drain";
        }
    }
}

TEST_F(RecordingTest, HalfStepsRecordBetweenTheTicks)
{
    window.factor = 0.5;
    auto rec = recording();
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    // The bar gets 50 + 1 steps, one fewer than the frames recorded below.
    EXPECT_EQ(progress->range, 51);
    // Positions 0, 0.5, ..., 25.5: the last one truncates to the tick count.
    EXPECT_EQ(maker->frames, 52);
    ASSERT_EQ(frames.times.size(), 52);
    // One tick is a 25th of a day, so half a tick is a 50th: 86,400,000 / 50 = 1,728,000 ms.
    EXPECT_EQ(qint64(frames.times.at(1)) - qint64(frames.times.at(0)), 24 * 3600 * 1000 / 50);
    EXPECT_EQ(dialogDuration, QStringLiteral("2"));
}

TEST_F(RecordingTest, FramesReachTheMakerBottomUpWithTheirRowLength)
{
    // 1365 x 767 becomes 1366 x 768; a row of 1366 RGB pixels is padded.
    frames.size = QSize(1365, 767);
    auto rec = recording(0);
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    EXPECT_EQ(QSize(maker->width, maker->height), QSize(1366, 768));
    EXPECT_EQ(rec->frameSize(), QSize(1366, 768));
    ASSERT_FALSE(maker->rowLengths.isEmpty());
    // QImage aligns rows to 4 bytes: 1366 x 3 = 4098 becomes 4100. A maker that took width x 3 as
    // the row length would slip 2 bytes further with each row.
    EXPECT_EQ(maker->rowLengths.first(), QImage(1366, 768, QImage::Format_RGB888).bytesPerLine());
    EXPECT_GT(maker->rowLengths.first(), 1366 * 3);
    // The dock area's top is red, its bottom blue: the first row given is
    // the bottom one. Each channel within 2 units.
    for (int i = 0; i < maker->frames; ++i) {
        // In the maker's log, row 0 is the first row of the buffer. Blue there and red in the last
        // row show that the picture was turned over before it was handed on.
        EXPECT_TRUE(testsupport::colourNear(maker->bottomLeft.at(i), qRgb(20, 20, 200), 2)) << i;
        EXPECT_TRUE(testsupport::colourNear(maker->topRight.at(i), qRgb(200, 20, 20), 2)) << i;
    }
    ASSERT_FALSE(frames.scales.isEmpty());
    // Each axis has its own factor, because raising the sides to even numbers stretches the two by
    // slightly different amounts.
    EXPECT_DOUBLE_EQ(frames.scales.first().first, 1366.0 / 1365.0);
    EXPECT_DOUBLE_EQ(frames.scales.first().second, 768.0 / 767.0);
}

TEST_F(RecordingTest, TheChosenResolutionSizesTheFilm)
{
    struct Case
    {
        int index;
        QSize film;
    };
    // The dock area is 640 x 360 (16:9): each size keeps that aspect.
    const Case cases[] = {{1, {2560, 1440}}, {2, {1920, 1080}}, {3, {1680, 946}}, {4, {1280, 720}},
                          {5, {1024, 576}}};
    for (const Case &c : cases) {
        *maker = RecordingMaker::Log();
        auto rec = recording(c.index);
        ASSERT_EQ(rec->run(), SimVideoRecording::Done) << c.index;
        EXPECT_EQ(QSize(maker->width, maker->height), c.film) << c.index;
    }
}

TEST_F(RecordingTest, ADockAreaResizedMidwayKeepsTheFilmsSize)
{
    // The fourth grab already returns the new size, so the first three frames have the old one and
    // the rest the new.
    frames.resizeAt = 4;
    frames.resized = QSize(500, 401);
    auto rec = recording(0);
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    EXPECT_EQ(maker->frames, 26);
    EXPECT_EQ(QSize(maker->width, maker->height), QSize(640, 360));
    // The viewports are composed at the scale of the size shown.
    ASSERT_EQ(frames.scales.size(), 26);
    // The size of the film is settled by then, so the new area is stretched to it on each axis:
    // 640 / 500 = 1.28 across and 360 / 401, about 0.9, down. The aspect is given up to keep every
    // frame the same size.
    EXPECT_DOUBLE_EQ(frames.scales.last().first, 640.0 / 500.0);
    EXPECT_DOUBLE_EQ(frames.scales.last().second, 360.0 / 401.0);
    // The bottom-left pixel is still the area's blue, so the smaller picture reaches the corner
    // and leaves no empty border.
    for (int i = 0; i < maker->frames; ++i)
        EXPECT_TRUE(testsupport::colourNear(maker->bottomLeft.at(i), qRgb(20, 20, 200), 2)) << i;
}

TEST_F(RecordingTest, PausedRecordingWaitsAndGoesOn)
{
    progress->paused = true;
    // The script runs at the cancel test as well as in the wait, but waits grows only in the wait.
    // The pause is lifted inside the third wait, and the exact count of 3 below shows that an
    // unpaused loop does not wait.
    progress->script = [](ScriptedProgress::State &s) {
        if (s.waits >= 3)
            s.paused = false;
    };
    auto rec = recording();
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    EXPECT_EQ(progress->waits, 3);
    EXPECT_EQ(maker->frames, 26);
}

TEST_F(RecordingTest, EachEndingLeavesTheFilesAndTheWindowRight)
{
    struct Case
    {
        const char *what;
        std::function<void(RecordingTest &)> arrange;
        SimVideoRecording::Outcome outcome;
        const char *message; // null: none shown
        // Below 0 the count is not checked, as for the frame that the maker refuses.
        int frames;
        bool targetReplaced;
    };
    // Cancel and stop differ once frames exist: after three frames, cancel drops the film without
    // a message while stop finishes a film of three. Before the first frame there is nothing to
    // finish, and both end as Failed with the error message.
    const Case cases[] = {
        {"cancel after three frames",
         [](RecordingTest &t) {
             // Set anew at each test of the loop, so it turns true at the first test after the
             // third step.
             t.progress->script = [](ScriptedProgress::State &s) { s.cancelled = s.steps >= 3; };
         },
         SimVideoRecording::Cancelled, nullptr, 3, false},
        {"stop after three frames",
         [](RecordingTest &t) {
             t.progress->script = [](ScriptedProgress::State &s) { s.stopped = s.steps >= 3; };
         },
         SimVideoRecording::Done, "视频录制成功,路径为", 3, true},
        {"stop before the first frame", [](RecordingTest &t) { t.progress->stopped = true; },
         SimVideoRecording::Failed, "录制出错!", 0, false},
        {"cancel before the first frame", [](RecordingTest &t) { t.progress->cancelled = true; },
         SimVideoRecording::Failed, "录制出错!", 0, false},
        {"the maker cannot begin", [](RecordingTest &t) { t.maker->failBegin = true; }, SimVideoRecording::Failed,
         "录制出错!", 0, false},
        {"the second grab fails", [](RecordingTest &t) { t.frames.failGrabAt = 2; }, SimVideoRecording::Failed,
         "录制出错!", 1, false},
        {"a frame is not appended", [](RecordingTest &t) { t.maker->failAppendAt = 2; },
         SimVideoRecording::Failed, "录制出错!", -1, false},
        {"the film cannot be finished", [](RecordingTest &t) { t.maker->failEnd = true; },
         SimVideoRecording::Failed, "录制出错!", 26, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        *progress = ScriptedProgress::State();
        *maker = RecordingMaker::Log();
        // A new object also sets the grab counter back to 0; otherwise the second grab of a later
        // case would not be number 2.
        frames = FakeFrames();
        window.calls.clear();
        messages.clear();
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // An older film lies at the target. The maker writes "film", so the content tells
            // afterwards whether the target was replaced or left alone.
            old.write("old film");
        }
        // Comes after the resets, which would wipe it, and before the recording is made.
        c.arrange(*this);
        auto rec = recording();
        EXPECT_EQ(rec->run(), c.outcome);
        if (c.frames >= 0) {
            EXPECT_EQ(rec->appendedFrames(), c.frames);
        }
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            // Only the start is compared, since the success message goes on with the path.
            EXPECT_TRUE(messages.first().startsWith(QString::fromUtf8(c.message))) << messages.first().toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        QFile film(target);
        ASSERT_TRUE(film.open(QIODevice::ReadOnly));
        EXPECT_EQ(film.readAll(), c.targetReplaced ? QByteArray("film") : QByteArray("old film"));
        // The working file must be gone in failed and cancelled runs too, not just when it was
        // moved to the target.
        EXPECT_TRUE(workingFiles().isEmpty()) << workingFiles().join(QLatin1Char(' ')).toStdString();
        expectWindowRestored();
    }
}

TEST_F(RecordingTest, NothingIsRecordedWithoutWhatItNeeds)
{
    // Each case spoils one thing in an otherwise valid setup. The recording must then refuse
    // before it touches the window, starts a maker or creates a file.
    struct Case
    {
        const char *what;
        std::function<void(RecordingTest &)> arrange;
        const char *message; // null: none
        bool dialogShown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A bad factor and a driver speed of 0 give the same message, so either one alone is enough to
    // refuse. A missing simulation and a declined dialog give none.
    const Case cases[] = {
        {"no selection", [](RecordingTest &t) { t.window.start = QDateTime(); }, "请先在时间轴上选择时间!", false},
        {"no end", [](RecordingTest &t) { t.window.end = QDateTime(); }, "请先在时间轴上选择时间!", false},
        {"no simulation", [](RecordingTest &t) { t.window.hasSimulation = false; }, nullptr, false},
        {"factor 0", [](RecordingTest &t) { t.window.factor = 0; }, "播放速度无效", false},
        {"factor below 0", [](RecordingTest &t) { t.window.factor = -2; }, "播放速度无效", false},
        {"factor not a number", [nan](RecordingTest &t) { t.window.factor = nan; }, "播放速度无效", false},
        {"factor infinite", [inf](RecordingTest &t) { t.window.factor = inf; }, "播放速度无效", false},
        {"speed 0", [](RecordingTest &t) { t.driver.setSpeed(0); }, "播放速度无效", false},
        {"dialog declined", [](RecordingTest &t) { t.accept = false; }, nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts everything back to valid before each case, so that a refusal comes from this case
        // and not from the one before.
        window.start = midnight(4);
        window.end = midnight(4);
        window.hasSimulation = true;
        window.factor = 1.0;
        window.calls.clear();
        driver.setSpeed(1.0);
        accept = true;
        dialogRange.clear();
        messages.clear();
        *maker = RecordingMaker::Log();
        c.arrange(*this);
        auto rec = recording();
        EXPECT_EQ(rec->run(), SimVideoRecording::Refused);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.first().startsWith(QString::fromUtf8(c.message))) << messages.first().toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
        // The chooser fills dialogRange, so text in it means that the dialog was reached. Here
        // that holds for the declined case alone; the other refusals come earlier.
        EXPECT_EQ(!dialogRange.isEmpty(), c.dialogShown);
        // Not even "recording on" was called, so there is nothing to restore after a refusal.
        EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(maker->path.isEmpty());
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(RecordingTest, AFailedMoveKeepsTheFilmUnderItsWorkingName)
{
    // A folder in the target's place cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(target));
    auto rec = recording();
    // The outcome is still Done, because the film itself was finished; what failed is the move
    // alone.
    ASSERT_EQ(rec->run(), SimVideoRecording::Done);
    EXPECT_NE(rec->resultPath(), QFileInfo(target).absoluteFilePath());
    // The film stays in the target's folder under another name, and both resultPath and the
    // message give that name, so the user can find it.
    EXPECT_EQ(QFileInfo(rec->resultPath()).absolutePath(), QFileInfo(target).absolutePath());
    QFile film(rec->resultPath());
    ASSERT_TRUE(film.open(QIODevice::ReadOnly));
    EXPECT_EQ(film.readAll(), QByteArray("film"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("视频录制成功,路径为'%1'").arg(rec->resultPath())});
    EXPECT_TRUE(QFileInfo(target).isDir());
    // After a normal run "dirty" follows the restored filter. Here it is left out, although the
    // outcome is the same.
    EXPECT_FALSE(window.calls.contains(QStringLiteral("dirty")));
}
