#pragma once
// The one encoder of every film the program records: frames go to the
// video maker on a thread of its own while the next ones are drawn, into a
// working file beside the target, encoded once at 25 fps with the settings
// the ffmpeg program's re-encode would use; the encoder is drained aside
// (the window keeps being drawn) and the working file takes the target's
// place in one step.
#include <QEventLoop>
#include <QImage>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

class QWidget;

namespace vgx {
class CImage;
template <class T> class CRefPtr;
} // namespace vgx

// Runs a step on a thread of its own while the GUI thread keeps handling
// its events (user input excluded) and returns its result.
template <class Step>
auto runAside(Step step) -> decltype(step())
{
    auto result = std::async(std::launch::async, std::move(step));
    if (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        QEventLoop wait;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                wait.quit();
        });
        poll.start(20);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return result.get();
}

// The maker as the encoder drives it; the default is the program's video
// maker with the film's settings. Called on the encoder's thread.
class FilmMaker
{
public:
    virtual ~FilmMaker();
    // Opens the file for frames of that size at fps; false on failure.
    virtual bool begin(const QString &path, int width, int height, int fps) = 0;
    // One frame: RGB24, rows bottom to top, bytesPerLine apart.
    virtual bool append(const unsigned char *rgb, int bytesPerLine) = 0;
    // Drains and closes the file; false when a frame or the end failed.
    virtual bool end() = 0;
    // The last failure's text, for the log.
    virtual QString lastError() const { return QString(); }
};

class FilmEncoder
{
public:
    static constexpr int kFps = 25;

    // Where the film goes after placeFilm.
    enum class Placement {
        Moved,        // the working file is the target now
        TargetLocked, // the target is open elsewhere: the film keeps its working name
        MoveFailed,   // the rename failed: the film keeps its working name
    };

    // Folder of the path + a new 64-bit id + ".mp4".
    static QString newWorkingFile(const QString &targetPath);
    // The film's own maker (null: the video maker).
    static std::unique_ptr<FilmMaker> videoMaker();

    // A working file beside the target; maker null: the video maker.
    explicit FilmEncoder(const QString &targetPath, std::unique_ptr<FilmMaker> maker = nullptr);
    // Unfinished: drained and the working file removed.
    ~FilmEncoder();
    FilmEncoder(const FilmEncoder &) = delete;
    FilmEncoder &operator=(const FilmEncoder &) = delete;

    QString targetPath() const { return m_target; }
    QString workingFile() const { return m_working; }

    // Opens the maker for frames of that size (even sides). False when it
    // could not begin; no working file is left then.
    bool begin(int width, int height);
    bool isOpen() const;
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Hands a frame of the begun size over (at most two wait; the call
    // blocks while they do). The picture is RGB888, rows bottom to top;
    // a CImage is the maker's own layout. False when the size differs, the
    // encoder is not open or an earlier frame failed.
    bool append(QImage bottomUpRgb);
    bool append(vgx::CRefPtr<vgx::CImage> frame);
    // Frames handed over so far.
    int appended() const { return m_appended; }
    // True once a frame failed to append (reported by a later append or
    // by finish).
    bool failed() const;

    // Drains the encoder aside and closes the film; "正在压缩视频..." shows
    // over the parent meanwhile when asked. False when any frame or the
    // end failed, or nothing was appended; the working file stays for
    // placeFilm or discard either way.
    bool finish(QWidget *progressParent = nullptr, bool showProgress = true);
    // Drains (when open) and removes the working file.
    void discard();
    // Moves the finished film to the target in one step (replacing it);
    // finalPath is where the film is now.
    Placement placeFilm(QString &finalPath);
    // Moves a finished film to the target in one step, the same way.
    static Placement placeFile(const QString &film, const QString &targetPath, QString &finalPath);
    // The text a finished recording reports for the placement.
    static QString resultMessage(Placement placement, const QString &finalPath);

    QString lastError() const;

private:
    class Feeder;
    QString m_target;
    QString m_working;
    std::unique_ptr<FilmMaker> m_maker;
    std::unique_ptr<Feeder> m_feeder;
    int m_width = 0;
    int m_height = 0;
    int m_appended = 0;
    bool m_finished = false;
    QString m_error;
};
