/*
 * Turns a run of equally sized frames into one film file through a bounded queue between the
 * drawing thread and an encoding thread. begin() starts that thread and waits for the maker to
 * open, append() queues frames, and finish() empties the queue before it closes the maker.
 * placeFilm() then renames the working file over the target, or discard() deletes it. A failure on
 * the encoding thread is kept as a flag under the queue's mutex, so the drawing side learns of it
 * at a later call.
 */
#include "FilmEncoder.h"

#include <FileHelpers.h>
#include <IdHelpers.h>
#include <KRVCommon.h>
#include <ProgressBar.h>

#include <vgx/CImage.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVideoMakerFFmpegImpl.h>

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The video maker with the film's settings: as the ffmpeg program's
// re-encode ("-qscale 0 -r 25") would make it, in one encode.
class VideoFilmMaker : public FilmMaker
{
public:
    bool begin(const QString &path, int width, int height, int fps) override
    {
        vgx::VideoMakerOptions options;
        options.film = true;
        m_maker.SetOptions(options);
        m_maker.SetOutPutFileName(path.toUtf8().toStdString());
        m_maker.SetResolution(width, height);
        m_maker.SetVideoFrameRate(fps);
        return m_maker.BeginMakeVideo();
    }
    bool append(const unsigned char *rgb, int bytesPerLine) override
    {
        return m_maker.AppendFrameToVideo(rgb, bytesPerLine);
    }
    bool end() override { return m_maker.EndMakeVideo(); }
    QString lastError() const override { return QString::fromStdString(m_maker.LastError()); }

private:
    vgx::CVideoMakerFFmpegImpl m_maker;
};

void removeIfExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace

FilmMaker::~FilmMaker() = default;

// Appends the drawn frames to the maker on a thread of its own, so the next
// frame is drawn while the last one is converted and encoded. Each frame is
// handed over whole and released there; at most two wait. The maker is
// opened on that thread, which yields to the drawing: the encoder's threads
// start from it and take its lower priority, so they fill the time the
// drawing leaves.
class FilmEncoder::Feeder
{
public:
    struct Frame
    {
        QImage picture;
        vgx::CRefPtr<vgx::CImage> image;
    };

    explicit Feeder(FilmMaker *maker) : m_maker(maker) {}
    ~Feeder() { finish(); }

    bool begin(const QString &path, int width, int height)
    {
        // The promise carries the maker's answer back from the new thread, so begin() can return a
        // plain result although the opening happens elsewhere.
        std::promise<bool> opened;
        std::future<bool> result = opened.get_future();
        m_thread = std::thread([this, path, width, height, opened = std::move(opened)]() mutable {
            // On Linux a nice value belongs to one thread, so the thread id lowers this thread
            // alone, for example from 0 to 5. It must come before the maker's begin, because
            // threads inherit the value when they are created.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + kYield);
            const bool ok = m_maker->begin(path, width, height, FilmEncoder::kFps);
            opened.set_value(ok);
            if (ok)
                work();
        });
        // Blocks until the maker has opened or failed. After a failure the thread skips work() and
        // is joined here, which leaves the maker free for the caller.
        const bool ok = result.get();
        if (!ok)
            m_thread.join();
        return ok;
    }
    void push(Frame frame)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Holds the drawing back when encoding is slower. With two frames queued and one being
        // encoded, three are in memory, about 6 MB each at 1920 x 1080 in RGB24.
        m_room.wait(lock, [this] { return m_waiting.size() < kMaxWaiting; });
        m_waiting.push_back(std::move(frame));
        m_ready.notify_one();
    }
    // Returns when every frame handed over is appended.
    void finish()
    {
        {
            // Set under the mutex so the worker cannot miss it between testing its condition and
            // going to sleep.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        // A second call, such as the destructor's after an explicit finish, finds nothing to join
        // and returns.
        if (m_thread.joinable())
            m_thread.join();
    }
    bool failed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

private:
    static constexpr size_t kMaxWaiting = 2;
    // Nice steps below the drawing thread.
    static constexpr int kYield = 5;

    void work()
    {
        for (;;) {
            Frame frame;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_waiting.empty() || m_done; });
                // An empty queue here means m_done is set. Frames still waiting at that moment are
                // taken first, so none is dropped at the end.
                if (m_waiting.empty())
                    return;
                frame = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            // The slot is free as soon as the frame is taken, so the next one can be queued while
            // this one is encoded.
            m_room.notify_one();
            bool ok;
            // CImage rows are read as packed, width times 3. QImage pads its rows to 4 bytes: at
            // width 642 a row holds 1926 bytes but takes 1928, so its own stride is passed.
            if (frame.image)
                ok = m_maker->append(frame.image->Data(), frame.image->Width() * 3);
            else
                ok = m_maker->append(frame.picture.constBits(), frame.picture.bytesPerLine());
            // The loop goes on after a failure; if it stopped, a push() waiting for room would
            // never wake.
            if (!ok) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
            }
        }
    }

    // Borrowed from FilmEncoder, which declares its maker before the feeder so that the feeder is
    // destroyed first.
    FilmMaker *m_maker;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<Frame> m_waiting;
    bool m_done = false;
    bool m_failed = false;
    std::thread m_thread;
};

QString FilmEncoder::newWorkingFile(const QString &targetPath)
{
    // Staying in the target's folder keeps the later rename within one file system, which
    // rename(2) needs.
    return extractFilePath(QFileInfo(targetPath).absoluteFilePath()) + QString::number(GlobalUtils::newId64())
           + QStringLiteral(".mp4");
}

std::unique_ptr<FilmMaker> FilmEncoder::videoMaker()
{
    return std::make_unique<VideoFilmMaker>();
}

FilmEncoder::FilmEncoder(const QString &targetPath, std::unique_ptr<FilmMaker> maker)
    : m_target(QFileInfo(targetPath).absoluteFilePath()), m_working(newWorkingFile(targetPath)),
      m_maker(maker ? std::move(maker) : videoMaker())
{
}

FilmEncoder::~FilmEncoder()
{
    // finish() sets m_finished even when it fails, so after it the working file stays until
    // placeFilm() or discard() is called.
    if (!m_finished)
        discard();
}

bool FilmEncoder::begin(int width, int height)
{
    // One encoder makes one film. A failed begin sets neither member, so another attempt is let
    // through.
    if (m_feeder || m_finished)
        return false;
    if (width <= 0 || height <= 0 || width % 2 || height % 2) {
        m_error = QStringLiteral("frame size %1 x %2 is not even").arg(width).arg(height);
        return false;
    }
    auto feeder = std::make_unique<Feeder>(m_maker.get());
    if (!feeder->begin(m_working, width, height)) {
        // Read before end(), which could replace the text with a later failure.
        m_error = m_maker->lastError();
        m_maker->end();
        removeIfExists(m_working);
        return false;
    }
    m_feeder = std::move(feeder);
    m_width = width;
    m_height = height;
    return true;
}

bool FilmEncoder::isOpen() const
{
    return m_feeder && !m_finished;
}

bool FilmEncoder::failed() const
{
    return m_feeder && m_feeder->failed();
}

bool FilmEncoder::append(QImage bottomUpRgb)
{
    if (!isOpen() || failed())
        return false;
    // A refused frame is not counted and does not mark the encoder as failed.
    if (bottomUpRgb.format() != QImage::Format_RGB888 || bottomUpRgb.width() != m_width
        || bottomUpRgb.height() != m_height)
        return false;
    Feeder::Frame frame;
    frame.picture = std::move(bottomUpRgb);
    m_feeder->push(std::move(frame));
    ++m_appended;
    return true;
}

bool FilmEncoder::append(vgx::CRefPtr<vgx::CImage> image)
{
    if (!isOpen() || failed() || !image)
        return false;
    if (int(image->Width()) != m_width || int(image->Height()) != m_height)
        return false;
    Feeder::Frame frame;
    // The pointer is handed over, not a copy of the pixels, so the caller must not write to the
    // image afterwards.
    frame.image = std::move(image);
    m_feeder->push(std::move(frame));
    ++m_appended;
    return true;
}

bool FilmEncoder::finish(QWidget *progressParent, bool showProgress)
{
    if (!isOpen())
        return false;
    std::unique_ptr<ProgressBar> progress;
    if (showProgress) {
        progress = std::make_unique<ProgressBar>(progressParent);
        progress->UpdatePrompt(QStringLiteral("正在压缩视频..."));
        progress->SetMaxRange(1);
        progress->ShowImmediately();
    }
    // The encoder still holds its look-ahead frames: drained aside, so the
    // window keeps being drawn.
    const bool ok = runAside([this] {
        // The feeder must be joined first, since end() may not run beside an append. The maker is
        // closed even when a frame failed.
        m_feeder->finish();
        const bool framesOk = !m_feeder->failed();
        const bool ended = m_maker->end();
        return framesOk && ended;
    });
    if (progress) {
        progress->GotoNextPos();
        progress->hide();
    }
    m_finished = true;
    if (!ok)
        m_error = m_maker->lastError();
    return ok && m_appended > 0;
}

void FilmEncoder::discard()
{
    // After finish() only the file removal remains. After a successful placeFilm() the working
    // name no longer exists, so the placed film is untouched.
    if (m_feeder && !m_finished) {
        runAside([this] {
            m_feeder->finish();
            m_maker->end();
            return true;
        });
    }
    m_finished = true;
    removeIfExists(m_working);
}

FilmEncoder::Placement FilmEncoder::placeFilm(QString &finalPath)
{
    return placeFile(m_working, m_target, finalPath);
}

FilmEncoder::Placement FilmEncoder::placeFile(const QString &film, const QString &targetPath, QString &finalPath)
{
    const QString target = QFileInfo(targetPath).absoluteFilePath();
    // Set first, so both early returns report the film under its working name.
    finalPath = film;
    // Tested explicitly because rename(2) would succeed even while another program has the target
    // open.
    if (GlobalUtils::isFileLocked(target))
        return Placement::TargetLocked;
    // rename(2) replaces the target in one step.
    if (std::rename(QFile::encodeName(film).constData(), QFile::encodeName(target).constData()) != 0)
        return Placement::MoveFailed;
    finalPath = target;
    return Placement::Moved;
}

QString FilmEncoder::resultMessage(Placement placement, const QString &finalPath)
{
    const QString quoted = QLatin1Char('\'') + finalPath + QLatin1Char('\'');
    if (placement == Placement::TargetLocked)
        return QStringLiteral("视频录制成功,目标文件已打开,新路径为") + quoted;
    return QStringLiteral("视频录制成功,路径为") + quoted;
}

QString FilmEncoder::lastError() const
{
    // Written by begin() and finish() only; a refused append leaves it as it was.
    return m_error;
}
