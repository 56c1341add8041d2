#include "VideoExportRun.h"

#include "AniActionManager.h"
#include "ExportVideoProcessDlg.h"
#include "SpeechFiles.h"
#include "VideoFrameSource.h"

#include <FileHelpers.h>
#include <IdHelpers.h>
#include <KRVCommon.h>
#include <MessageBoxes.h>
#include <ProgressBar.h>
#include <SpeechService.h>

#include <vgx/CImage.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVideoMakerFFmpegImpl.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kFps = 25;
constexpr uint32_t kFrameMs = 40;

// Runs an ffmpeg step on a thread of its own while the GUI thread keeps
// drawing (the progress window is modal, so no input reaches the page).
template <class Step>
auto runAside(Step step) -> decltype(step())
{
    auto result = std::async(std::launch::async, std::move(step));
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (result.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            wait.quit();
    });
    poll.start(20);
    if (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    return result.get();
}

// Appends the drawn frames to the video maker on a thread of its own, so
// the next frame is drawn while the last one is converted and encoded.
// Each image is handed over whole (its one reference moves) and released
// there; at most two wait. The maker is opened on that thread, which yields
// to the drawing: the encoder's threads start from it and take its lower
// priority, so they fill the time the drawing leaves.
class FrameFeeder
{
public:
    explicit FrameFeeder(vgx::CVideoMakerFFmpegImpl *maker) : m_maker(maker) {}
    ~FrameFeeder() { finish(); }

    // False when the maker could not begin.
    bool begin()
    {
        std::promise<bool> opened;
        std::future<bool> result = opened.get_future();
        m_thread = std::thread([this, opened = std::move(opened)]() mutable {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), getpriority(PRIO_PROCESS, 0) + kYield);
            const bool ok = m_maker->BeginMakeVideo();
            opened.set_value(ok);
            if (ok)
                work();
        });
        const bool ok = result.get();
        if (!ok)
            m_thread.join();
        return ok;
    }
    void push(vgx::CRefPtr<vgx::CImage> frame)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_room.wait(lock, [this] { return m_waiting.size() < kMaxWaiting; });
        m_waiting.push_back(std::move(frame));
        m_ready.notify_one();
    }
    // Returns when every frame handed over is appended.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static constexpr size_t kMaxWaiting = 2;
    // Nice steps below the drawing thread.
    static constexpr int kYield = 5;

    void work()
    {
        for (;;) {
            vgx::CRefPtr<vgx::CImage> frame;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_waiting.empty() || m_done; });
                if (m_waiting.empty())
                    return;
                frame = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            m_room.notify_one();
            m_maker->AppendFrameToVideo(frame->Data());
        }
    }

    vgx::CVideoMakerFFmpegImpl *m_maker;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<vgx::CRefPtr<vgx::CImage>> m_waiting;
    bool m_done = false;
    std::thread m_thread;
};

void removeIfExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace

bool VideoExportRun::parseResolutionText(const QString &text, int &width, int &height)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    QString second = parts.at(1);
    const int bracket = second.indexOf(QLatin1Char('('));
    if (bracket > 0)
        second = second.left(bracket);
    bool okWidth = false;
    bool okHeight = false;
    const int w = parts.at(0).trimmed().toInt(&okWidth, 10);
    const int h = second.trimmed().toInt(&okHeight, 10);
    if (!okWidth || !okHeight || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

int VideoExportRun::frameRange(int startSecond, int endSecond)
{
    return (endSecond - startSecond + 1) * kFps;
}

uint32_t VideoExportRun::frameTime(int startSecond, int i)
{
    return uint32_t(startSecond) * 1000u + kFrameMs * uint32_t(i);
}

QString VideoExportRun::newWorkingFile(const QString &targetPath)
{
    return extractFilePath(QFileInfo(targetPath).absoluteFilePath())
           + QString::number(GlobalUtils::newId64()) + QStringLiteral(".mp4");
}

QString VideoExportRun::narrationTrackPath(const TTSSetting &speech, quint64 animationId)
{
    const QString folder = speechVoiceFolder(speech);
    if (folder.isEmpty())
        return QString();
    return QStringLiteral("%1/%2.mp3").arg(folder).arg(animationId);
}

std::function<void(const std::atomic<bool> &)> VideoExportRun::speechPrefetch(const QStringList &texts,
                                                                             const TTSSetting &setting)
{
    return [texts, setting](const std::atomic<bool> &stop) {
        for (const QString &text : texts) {
            SpeechService *speech = SpeechService::instance();
            if (stop || !speech)
                return;
            QString error;
            speech->speechFileForText(text, setting, error);
        }
    };
}

void VideoExportRun::setDocumentNarration(AniActionManager *document, const QString &voiceFolder)
{
    setNarrationCollector([document, voiceFolder](GlobalUtils::NarrationMap &narration) {
        std::map<uint32_t, QString> files;
        const QString error = document->synthesizeSubtitleSpeech(voiceFolder, files);
        for (const auto &entry : files)
            narration.insert(entry.first, entry.second);
        return error;
    });
    setNarrationPrefetch(speechPrefetch(document->spokenSubtitleTexts(), document->textToSpeechSettings()));
}

VideoExportRun::VideoExportRun(VideoFrameSource *source, QWidget *page)
    : m_source(source), m_page(page)
{
}

VideoExportRun::~VideoExportRun() = default;

bool VideoExportRun::confirm(const QString &text)
{
    if (m_confirm)
        return m_confirm(text);
    if (messageBoxesUnattended())
        return false;
    return QMessageBox::warning(m_page, m_page ? m_page->windowTitle() : QString(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void VideoExportRun::replaceWorking(QString &working, const QString &next)
{
    if (next != working)
        removeIfExists(working);
    working = next;
}

VideoExportRun::Outcome VideoExportRun::run(const VideoExportRequest &request)
{
    m_resultPath.clear();
    m_message.clear();
    m_recorded = 0;
    const int S = request.startSecond;
    const int E = request.endSecond;
    const int W = request.width;
    const int H = request.height;
    const int N = frameRange(S, E);
    QString working = newWorkingFile(request.targetPath);

    auto dialog = std::make_unique<ExportVideoProcessDlg>();
    dialog->setMaximum(N);
    dialog->setModal(true);
    dialog->show();

    auto maker = std::make_unique<vgx::CVideoMakerFFmpegImpl>();
    // Encoded once, as the ffmpeg program's re-encode would, while the next
    // frames are drawn.
    vgx::VideoMakerOptions options;
    options.film = true;
    maker->SetOptions(options);
    maker->SetOutPutFileName(working.toUtf8().toStdString());
    maker->SetResolution(W, H);
    maker->SetVideoFrameRate(kFps);
    auto feeder = std::make_unique<FrameFeeder>(maker.get());
    if (N <= 0 || !feeder->begin()) {
        removeIfExists(working);
        showInformation(QStringLiteral("录制出错!"), dialog.get());
        return Failed;
    }

    // The narration's files are made beside the recording; whatever way
    // the run ends, the thread is stopped and joined.
    struct Prefetch
    {
        std::atomic<bool> stop{false};
        std::future<void> done;
        void finish()
        {
            if (done.valid())
                runAside([this] { done.wait(); });
        }
        ~Prefetch()
        {
            stop = true;
            if (done.valid())
                done.wait();
        }
    } prefetch;
    if (request.narration && m_prefetch && m_collect)
        prefetch.done = std::async(std::launch::async, [this, &prefetch] { m_prefetch(prefetch.stop); });

    m_source->beginRecording(W, H);
    bool cancelled = false;
    for (int i = 0; i <= N;) {
        if (dialog->isCancelled()) {
            cancelled = true;
            break;
        }
        if (dialog->isStopped())
            break;
        if (dialog->isPaused()) {
            // Events until the next test, without spinning.
            QEventLoop wait;
            QTimer::singleShot(50, &wait, &QEventLoop::quit);
            wait.exec();
            continue;
        }
        dialog->step();
        m_source->showFrameAt(frameTime(S, i));
        vgx::CRefPtr<vgx::CImage> frame(m_source->renderFrame(W, H));
        if (frame && frame->Width() == W && frame->Height() == H)
            feeder->push(std::move(frame));
        frame = nullptr;
        ++i;
        m_recorded = i;
        if (m_frameHook)
            m_frameHook(dialog.get(), i);
    }
    // The encoder still holds its look-ahead frames: drained aside, so the
    // window keeps being drawn.
    runAside([&feeder, &maker] {
        feeder.reset();
        maker->EndMakeVideo();
        maker.reset();
    });
    dialog->hide();

    Outcome outcome = Done;
    if (cancelled) {
        prefetch.stop = true;
        removeIfExists(working);
        outcome = Cancelled;
    } else {
        ProgressBar progress(m_page);
        progress.SetMaxRange(4);
        progress.ShowImmediately();
        outcome = [&]() -> Outcome {
            // The video maker wrote the film with the re-encode's settings
            // at 25 fps already: nothing is left to compress.
            progress.UpdatePrompt(QStringLiteral("正在压缩视频..."));
            progress.GotoNextPos();

            QStringList parts;
            if (!request.headClip.isEmpty() && QFileInfo::exists(request.headClip))
                parts << request.headClip;
            parts << working;
            if (!request.tailClip.isEmpty() && QFileInfo::exists(request.tailClip))
                parts << request.tailClip;
            int headMs = 0;
            if (parts.first() != working) {
                // The clip's real length: the one reported by name can differ
                // from the file, and the narration must start with the film.
                const QByteArray head = request.headClip.toUtf8();
                const double seconds = runAside([head] { return GlobalUtils::mediaDuration(head); });
                headMs = seconds > 0 ? int(seconds * 1000.0 + 0.5) : request.headMs;
            }
            if (parts.size() > 1) {
                progress.UpdatePrompt(QStringLiteral("正在添加片头片尾..."));
                progress.GotoNextPos();
                const QString joined = newWorkingFile(request.targetPath);
                const QString error = runAside([parts, joined] { return GlobalUtils::concatVideos(parts, joined); });
                if (error.isEmpty() && QFileInfo(joined).size() > 0) {
                    replaceWorking(working, joined);
                } else {
                    removeIfExists(joined);
                    // The film goes on without its head, so must its sound.
                    headMs = 0;
                    if (!confirm(QStringLiteral("添加片头片尾失败，是否继续？\n") + error))
                        return Aborted;
                }
            }

            if (request.narration) {
                progress.UpdatePrompt(QStringLiteral("正在生成音频..."));
                progress.show();
                prefetch.finish();
                const QString track = narrationTrackPath(request.speech, request.animationId);
                removeIfExists(track);
                QString error;
                bool present = true;
                if (!synthesizeNarration(track, S, E, headMs, error, &progress)) {
                    present = false;
                    if (!confirm(QStringLiteral("生成音频失败：\n") + error
                                 + QStringLiteral("\n是否继续导出视频？")))
                        return Aborted;
                }
                if (track.isEmpty() || !QFileInfo::exists(track))
                    present = false;
                progress.hide();
                if (present) {
                    progress.UpdatePrompt(QStringLiteral("正在添加音频..."));
                    progress.SetMaxRange(4);
                    progress.UpdateProgress(3);
                    const QString withAudio = newWorkingFile(request.targetPath);
                    const QString muxError = runAside(
                        [track, working, withAudio] { return GlobalUtils::addAudioToVideo(track, working, withAudio); });
                    if (muxError.isEmpty() && QFileInfo(withAudio).size() > 0) {
                        replaceWorking(working, withAudio);
                    } else {
                        removeIfExists(withAudio);
                        if (!confirm(QStringLiteral("添加音频失败，是否继续？\n") + muxError))
                            return Aborted;
                    }
                }
            }

            QString target = QFileInfo(request.targetPath).absoluteFilePath();
            QString text;
            if (GlobalUtils::isFileLocked(target)) {
                target = working;
                text = QStringLiteral("视频录制成功,目标文件已打开,新路径为");
            } else {
                // rename(2) replaces the target in one step.
                if (std::rename(QFile::encodeName(working).constData(),
                                QFile::encodeName(target).constData())
                    != 0)
                    target = working;
                text = QStringLiteral("视频录制成功,路径为");
            }
            progress.GotoNextPos();
            progress.hide();
            text += QLatin1Char('\'') + target + QLatin1Char('\'');
            if (request.upload && m_upload) {
                QString error;
                if (m_upload(target, error)) {
                    text.replace(0, 6, QStringLiteral("视频录制并上传成功"));
                } else {
                    text.replace(0, 6, QStringLiteral("视频录制成功但上传失败"));
                    text += QLatin1Char('\n') + error;
                }
            }
            m_resultPath = target;
            m_message = text;
            return Done;
        }();
    }

    m_source->endRecording();
    dialog.reset();
    if (outcome == Done) {
        if (m_page)
            m_page->repaint();
        if (m_inform)
            m_inform(m_message);
        else
            showInformation(m_message, m_page);
    }
    return outcome;
}

bool VideoExportRun::synthesizeNarration(const QString &track, int startSecond, int endSecond,
                                         int headMs, QString &error, ProgressBar *progress)
{
    auto advance = [progress](const char *prompt) {
        if (!progress)
            return;
        if (prompt)
            progress->UpdatePrompt(QString::fromUtf8(prompt));
        progress->GotoNextPos();
    };
    if (progress)
        progress->SetMaxRange(4);
    advance("字幕转语音...");
    GlobalUtils::NarrationMap narration;
    if (m_collect) {
        error = m_collect(narration);
        if (!error.isEmpty())
            return false;
    }
    if (narration.isEmpty()) {
        advance(nullptr);
        return true;
    }
    if (track.isEmpty()) {
        error = QStringLiteral("发音人名称无效，无法生成音频文件。");
        return false;
    }
    advance("语音裁剪...");
    // The film runs to the end of its last second, and so does its sound.
    error = runAside([&narration, startSecond, endSecond] {
        return GlobalUtils::clipAudioToRange(narration, quint64(startSecond) * 1000u,
                                             quint64(endSecond + 1) * 1000u);
    });
    if (!error.isEmpty())
        return false;
    if (narration.isEmpty()) {
        advance(nullptr);
        return true;
    }
    advance("语音合成...");
    QDir().mkpath(QFileInfo(track).absolutePath());
    error = runAside([&narration, track, headMs] {
        return GlobalUtils::mixAudioTracks(narration, track, quint64(std::max(0, headMs)));
    });
    if (!error.isEmpty()) {
        removeIfExists(track);
        return false;
    }
    advance(nullptr);
    return true;
}
