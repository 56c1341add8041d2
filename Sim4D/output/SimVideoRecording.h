#pragma once
// Records the current simulation over the time line's selection as an MP4
// film: the play driver's fields stepped without its timer, each frame the
// filmed dock area with the viewports drawn in at the frame's time, encoded
// once through the film encoder.
#include <QDateTime>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class ExportVideoDlg;
class FilmMaker;
class QImage;
class SimRecordingFrames;
class SimRecordingProgress;
class SimRecordingWindow;
class SimulateDriver;

class SimVideoRecording
{
public:
    enum Outcome {
        Refused,   // nothing recorded: no selection, no simulation, a bad speed, the dialog declined
        Failed,    // "录制出错!": the maker, a grab or a frame failed, or no frame was appended
        Cancelled, // the working file is gone
        Done,      // the film is at resultPath
    };

    static constexpr int kTicksPerDay = 25;

    // (days from start to end + 1) x 25, the day count as a 32-bit integer.
    static int64_t tickCount(const QDateTime &start, const QDateTime &end);
    // Milliseconds from the start to the end plus one day.
    static qint64 rangeMs(const QDateTime &start, const QDateTime &end);
    // tick count / step + 1, truncated.
    static int progressRange(int64_t ticks, double step);
    // start + position / tick count x range, truncated.
    static qint64 frameTime(qint64 startMs, double position, int64_t ticks, qint64 range);
    // The dialog's duration: (days + 1) / step as %g with 6 digits.
    static QString durationText(const QDateTime &start, const QDateTime &end, double step);
    // "yyyy-MM-dd至yyyy-MM-dd".
    static QString dateRangeText(const QDateTime &start, const QDateTime &end);
    // A step of speed x factor that can drive a recording or a play.
    static bool validStep(double step);
    // The grab scaled into the frame size keeping its aspect, then
    // stretched to even sides when one is odd; null when it cannot be.
    static QImage scaleToFrame(const QImage &grab, const QSize &frameSize);

    // The message of a speed that cannot drive a play or a recording.
    static QString invalidSpeedText();

    SimRecordingWindow *window() const { return m_window; }

    // driver null: SimulateDriver::instance().
    SimVideoRecording(SimRecordingWindow *window, SimRecordingFrames *frames, SimulateDriver *driver = nullptr);
    ~SimVideoRecording();

    // The export dialog's answer: exec() unless set (tests fill it in).
    void setChooser(std::function<int(ExportVideoDlg &)> chooser) { m_chooser = std::move(chooser); }
    // The progress window: an ExportVideoProcessDlg unless set.
    void setProgressFactory(std::function<std::unique_ptr<SimRecordingProgress>()> factory)
    {
        m_progressFactory = std::move(factory);
    }
    // The maker of each film: the video maker unless set.
    void setMakerFactory(std::function<std::unique_ptr<FilmMaker>()> factory) { m_makerFactory = std::move(factory); }
    // Shows a message over the window: showInformation unless set.
    void setInform(std::function<void(const QString &)> inform) { m_inform = std::move(inform); }
    // Called after each appended frame with its picture (rows bottom to top).
    void setFrameHook(std::function<void(const QImage &, int)> hook) { m_frameHook = std::move(hook); }

    Outcome run();

    // After run: where the film is, the message shown, frames appended.
    QString resultPath() const { return m_resultPath; }
    QString message() const { return m_message; }
    int appendedFrames() const { return m_appended; }
    QSize frameSize() const { return m_frameSize; }

private:
    void inform(const QString &text);

    SimRecordingWindow *m_window;
    SimRecordingFrames *m_frames;
    SimulateDriver *m_driver;
    std::function<int(ExportVideoDlg &)> m_chooser;
    std::function<std::unique_ptr<SimRecordingProgress>()> m_progressFactory;
    std::function<std::unique_ptr<FilmMaker>()> m_makerFactory;
    std::function<void(const QString &)> m_inform;
    std::function<void(const QImage &, int)> m_frameHook;
    QString m_resultPath;
    QString m_message;
    int m_appended = 0;
    QSize m_frameSize;
};
