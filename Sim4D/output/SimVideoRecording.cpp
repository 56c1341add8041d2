/*
 * Turns the time line's selection into ticks, steps the play driver through them and encodes one
 * composed picture per step. run checks the input, asks for path and size, then loops: grab the
 * dock area, scale it, flip it, draw the viewports in, append it to the film. The static helpers
 * hold the arithmetic, shared by the dialog texts, the progress bar and the loop. RecordingScope
 * puts the window and driver back before the film is placed or discarded, so messages about the
 * result come after the restore.
 */
#include "SimVideoRecording.h"

#include "ExportVideoDlg.h"
#include "ProcessDlgProgress.h"
#include "SimRecordingWindow.h"

#include <FilmEncoder.h>
#include <MessageBoxes.h>
#include <SimulateDriver.h>

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ends a recording whichever way it leaves: the scheme, the driver and the
// docks back as a play finds them.
class RecordingScope
{
public:
    RecordingScope(SimRecordingWindow *window, SimulateDriver *driver) : m_window(window), m_driver(driver) {}
    // Runs on every way out of the block, including a break after a failed grab. endSimulation is
    // called only if simulating() was reached, which keeps it paired with beginSimulation.
    ~RecordingScope()
    {
        if (m_simulating)
            m_window->endSimulation();
        m_driver->setPosition(0);
        m_window->setRecordingMode(false);
        m_window->restoreTaskFilter();
    }
    void simulating() { m_simulating = true; }

private:
    SimRecordingWindow *m_window;
    SimulateDriver *m_driver;
    bool m_simulating = false;
};

// Counts calendar dates and ignores the time of day: 23:00 to 01:00 the next morning is one day.
int daysBetween(const QDateTime &start, const QDateTime &end)
{
    return int(start.date().daysTo(end.date()));
}

} // namespace

int64_t SimVideoRecording::tickCount(const QDateTime &start, const QDateTime &end)
{
    // Both end dates count: 1 March to 2 March is (1 + 1) x 25 = 50 ticks. The day count is
    // widened first so that the sum and product are 64-bit.
    return (int64_t(daysBetween(start, end)) + 1) * kTicksPerDay;
}

qint64 SimVideoRecording::rangeMs(const QDateTime &start, const QDateTime &end)
{
    // The added day matches the extra day in tickCount. Midnight 1 March to midnight 2 March gives
    // 48 hours, 172800000 ms, for its 50 ticks.
    return start.msecsTo(end) + qint64(24) * 3600 * 1000;
}

int SimVideoRecording::progressRange(int64_t ticks, double step)
{
    // A tiny step would overflow the bar's int.
    return int(std::min(double(ticks) / step + 1, double(std::numeric_limits<int>::max())));
}

qint64 SimVideoRecording::frameTime(qint64 startMs, double position, int64_t ticks, qint64 range)
{
    // With 50 ticks over 48 hours, position 25 is 25 / 50 of the range, 24 hours after the start.
    // The division is done in double; whole numbers would truncate it to zero.
    return startMs + qint64(position / double(ticks) * double(range));
}

QString SimVideoRecording::durationText(const QDateTime &start, const QDateTime &end, double step)
{
    // Two days at a step of 0.5 give "4". The step must have passed validStep, since it is the
    // divisor.
    return QString::number((daysBetween(start, end) + 1) / step, 'g', 6);
}

QString SimVideoRecording::dateRangeText(const QDateTime &start, const QDateTime &end)
{
    const QString form = QStringLiteral("yyyy-MM-dd");
    return start.toString(form) + QStringLiteral("至") + end.toString(form);
}

bool SimVideoRecording::validStep(double step)
{
    // A zero or negative step would never bring the loop to its end, and NaN or infinity would
    // spoil every time computed from it.
    return std::isfinite(step) && step > 0;
}

QImage SimVideoRecording::scaleToFrame(const QImage &grab, const QSize &frameSize)
{
    if (grab.isNull() || frameSize.isEmpty())
        return QImage();
    // The result fits inside frameSize and may be smaller on one side: a 1100 x 700 grab for 1280
    // x 720 becomes 1131 x 720, and the odd width is then stretched to 1132.
    QImage frame = grab.scaled(frameSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int w = frame.width(), h = frame.height();
    if (w % 2 || h % 2)
        frame = frame.scaled(QSize(w + w % 2, h + h % 2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (frame.isNull() || frame.width() % 2 || frame.height() % 2)
        return QImage();
    return frame;
}

QString SimVideoRecording::invalidSpeedText()
{
    return QStringLiteral("播放速度无效,请检查模拟时长与播放时长!");
}

// The pointers are kept but not owned; window, frames and driver must outlive this object.
SimVideoRecording::SimVideoRecording(SimRecordingWindow *window, SimRecordingFrames *frames, SimulateDriver *driver)
    : m_window(window), m_frames(frames), m_driver(driver ? driver : SimulateDriver::instance())
{
}

SimVideoRecording::~SimVideoRecording() = default;

void SimVideoRecording::inform(const QString &text)
{
    // Stored before it is shown, so message() has the text whichever way it is displayed.
    m_message = text;
    if (m_inform)
        m_inform(text);
    else
        showInformation(text, m_window->window());
}

SimVideoRecording::Outcome SimVideoRecording::run()
{
    // Cleared first so that the getters describe this run, even when it is refused early.
    m_resultPath.clear();
    m_message.clear();
    m_appended = 0;
    m_frameSize = QSize();

    QDateTime start, end;
    m_window->selection(start, end);
    if (start.isNull() || end.isNull()) {
        m_message = QStringLiteral("请先在时间轴上选择时间!");
        if (m_inform)
            m_inform(m_message);
        else
            showInformation(m_message);
        return Refused;
    }
    QString name;
    if (!m_window->currentSimulation(name))
        return Refused;
    const double factor = m_window->speedFactor();
    const double step = m_driver->speed() * factor;
    if (!validStep(step)) {
        inform(invalidSpeedText());
        return Refused;
    }

    const int64_t ticks = tickCount(start, end);
    // The driver gets the same ticks and factor that the loop and the progress bar work with.
    m_driver->setTicksPerDay(kTicksPerDay);
    m_driver->setTickCount(ticks);
    m_driver->setFactor(factor);

    const QSize dock = m_frames->dockAreaSize();
    ExportVideoDlg choice(dock.width(), dock.height(), name, m_window->window());
    choice.setDateRange(dateRangeText(start, end));
    choice.setDuration(durationText(start, end, step));
    if ((m_chooser ? m_chooser(choice) : choice.exec()) != QDialog::Accepted)
        return Refused;
    const QString path = choice.path();
    const QSize wanted = ExportVideoDlg::frameSize(choice.resolutionIndex(), dock);
    // A chooser set from outside can accept without passing through slotOk, so the path is tested
    // again here. An index outside the table shows up as an empty size.
    if (wanted.isEmpty() || path.isEmpty() || dock.isEmpty())
        return Refused;

    // Declared outside the block below, so it outlives the scope and can still be discarded or
    // placed once the window is restored.
    FilmEncoder film(path, m_makerFactory ? m_makerFactory() : nullptr);
    bool failed = false;
    bool cancelled = false;
    {
        RecordingScope scope(m_window, m_driver);
        m_window->setRecordingMode(true);
        // Lets pending layout and paint events run before the origin is measured, as the mode
        // switch may have queued some.
        QCoreApplication::processEvents();
        const QPoint origin = m_frames->dockAreaOrigin();
        m_window->beginSimulation();
        scope.simulating();
        QCoreApplication::processEvents();

        // Created after the scope object, hence destroyed before it: the progress window is gone
        // when the docks are restored.
        std::unique_ptr<SimRecordingProgress> progress =
            m_progressFactory ? m_progressFactory() : std::make_unique<ProcessDlgProgress>();
        progress->setRange(progressRange(ticks, step));
        progress->show();

        const qint64 startMs = start.toMSecsSinceEpoch();
        const qint64 range = rangeMs(start, end);
        double position = 0;
        m_driver->setPosition(0);
        // The driver's position is truncated, so with 50 ticks a position of 50.5 still gives a
        // frame and 51 ends the loop.
        while (int(m_driver->position()) <= ticks && !progress->isCancelled() && !progress->isStopped()) {
            if (progress->isPaused()) {
                // Nothing advances while paused. The loop condition is tested again after each
                // wait, so stop and cancel also work during a pause.
                progress->waitWhilePaused();
                continue;
            }
            progress->step();
            // Taken before the position moves on, so the first frame shows the exact start of the
            // selection.
            const qint64 time = frameTime(startMs, position, ticks, range);
            position += step;
            m_driver->advance(step);
            // The docks have to show the frame's date before the grab below takes their picture.
            m_window->showFrameDate(start.date(), QDateTime::fromMSecsSinceEpoch(time).date());

            const QImage grab = m_frames->grabDockArea();
            if (grab.isNull()) {
                failed = true;
                break;
            }
            QImage frame = scaleToFrame(grab, wanted);
            // Position and driver have already moved on, so a skipped frame doesn't repeat the
            // same step.
            if (frame.isNull())
                continue;
            // The film is opened with the first usable frame, because its real size is known only
            // after scaling and evening out.
            if (!film.isOpen()) {
                if (!film.begin(frame.width(), frame.height())) {
                    failed = true;
                    break;
                }
                m_frameSize = frame.size();
            } else if (frame.size() != m_frameSize) {
                // The dock area changed size: the film keeps its own.
                frame = frame.scaled(m_frameSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
            // Composed bottom-up, as the maker takes its rows.
            frame = frame.convertToFormat(QImage::Format_RGB888).mirrored();
            const QSize shown = m_frames->dockAreaSize();
            // Ratio of frame to dock area as it is now: a 1280 pixel frame of a 1600 pixel dock
            // gives 0.8. The lower bound of 1 prevents a division by zero if the dock area has
            // collapsed.
            const double scaleX = double(frame.width()) / qMax(1, shown.width());
            const double scaleY = double(frame.height()) / qMax(1, shown.height());
            m_frames->composeFrame(double(time), &frame, &origin, scaleX, scaleY);
            if (!film.append(frame)) {
                failed = true;
                break;
            }
            ++m_appended;
            if (m_frameHook)
                m_frameHook(frame, m_appended);
        }
        // A failure takes precedence over a cancel. A stop sets neither flag, so the frames
        // recorded so far are finished and kept as a film.
        cancelled = !failed && progress->isCancelled();
        progress->hide();
        // The encoder is drained before the scheme lets its viewports go.
        if (!failed && !cancelled && m_appended > 0 && !film.finish(m_window->window()))
            failed = true;
    }

    if (failed || m_appended == 0) {
        film.discard();
        inform(QStringLiteral("录制出错!"));
        return Failed;
    }
    if (cancelled) {
        film.discard();
        return Cancelled;
    }

    const FilmEncoder::Placement placement = film.placeFilm(m_resultPath);
    inform(FilmEncoder::resultMessage(placement, m_resultPath));
    // The viewers are marked dirty before the repaint, so that it draws them anew.
    if (placement == FilmEncoder::Placement::Moved) {
        m_window->setViewersDirty();
        m_window->repaintWindow();
    }
    return Done;
}
