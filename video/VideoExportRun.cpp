/*
 * Exports a span of the animation as a film: run draws the frames, passes them to the film
 * encoder, joins the head and tail clips, adds the narration and places the result at the target
 * path. Meanwhile a second thread makes the speech files and mixes the narration ahead into an
 * Ahead, which the main thread reads only after waiting for that thread. The ahead mix is used
 * only when it matches what the collector gives after the recording; otherwise the same steps are
 * done again. The working path names the newest good file, and each successful step replaces it.
 */
#include "VideoExportRun.h"

#include "AniActionManager.h"
#include "ExportVideoProcessDlg.h"
#include "FilmEncoder.h"
#include "SpeechFiles.h"
#include "VideoFrameSource.h"

#include <FileHelpers.h>
#include <IdHelpers.h>
#include <MessageBoxes.h>
#include <ProgressBar.h>
#include <SpeechService.h>

#include <vgx/CImage.h>
#include <vgx/CRefPtr.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <future>
#include <map>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// One frame at 25 frames a second: 1000 / 25 ms. It must agree with FilmEncoder::kFps, which
// frameRange and mixAhead use, or the pictures drift from the sound.
constexpr uint32_t kFrameMs = 40;
// Nice steps the narration made beside the recording yields: below the
// drawing and the encoder, in the time they leave.
constexpr int kNarrationYield = 10;

// An empty path or a missing file is no error, so cleanup code can call this without testing
// first.
void removeIfExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

bool clipExists(const QString &clip)
{
    return !clip.isEmpty() && QFileInfo::exists(clip);
}

// The head clip's real length: the one reported by name can differ from
// the file, and the narration must start with the film.
int headClipMs(const VideoExportRequest &request)
{
    // Rounded to the nearest millisecond: 5.0236 s gives 5023.6 + 0.5, cut to 5024. When no
    // positive duration can be read, the length given in the request is used.
    const double seconds = GlobalUtils::mediaDuration(request.headClip.toUtf8());
    return seconds > 0 ? int(seconds * 1000.0 + 0.5) : request.headMs;
}

// A drawn frame of the film's size goes to the film; others are dropped.
void appendFrame(FilmEncoder &film, vgx::CRefPtr<vgx::CImage> frame, int width, int height)
{
    if (frame && frame->Width() == width && frame->Height() == height)
        film.append(std::move(frame));
}

bool moveFile(const QString &from, const QString &to)
{
    // A rename replaces an existing target but cannot cross file systems. Callers therefore keep a
    // fallback that makes the file anew when this returns false.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

// The narration mixed beside the recording; what is not taken is removed.
struct VideoExportRun::Ahead
{
    GlobalUtils::NarrationMap files; // as the collector is expected to give them
    int headMs = 0;
    QString track;           // mixed from the files; empty: none
    QString aac;             // its sound for the film; empty: none
    double filmSeconds = 0;  // the film length the sound is padded to
    bool trackTaken = false; // the run's narration track is this mix
    // Whoever takes a file moves it away and clears its path here, so only the leftovers are
    // deleted. The thread that writes these fields must have ended before this runs.
    ~Ahead()
    {
        removeIfExists(track);
        removeIfExists(aac);
    }
};

bool VideoExportRun::parseResolutionText(const QString &text, int &width, int &height)
{
    // "1920*1080(1080P)" splits into "1920" and "1080(1080P)"; the bracket at index 4 cuts the
    // second to "1080". Text with no star or with more than one is refused.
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
    // Written only once both numbers are valid and positive, so on false the caller's values stay
    // as they were.
    width = w;
    height = h;
    return true;
}

int VideoExportRun::frameRange(int startSecond, int endSecond)
{
    // Both end seconds count: 2 to 4 gives (4 - 2 + 1) * 25 = 75.
    return (endSecond - startSecond + 1) * FilmEncoder::kFps;
}

uint32_t VideoExportRun::frameTime(int startSecond, int i)
{
    // With a start of 2 and i = 75, the last frame of seconds 2 to 4, this gives 2000 + 3000 =
    // 5000 ms, which is the end of second 4.
    return uint32_t(startSecond) * 1000u + kFrameMs * uint32_t(i);
}

QString VideoExportRun::newWorkingFile(const QString &targetPath)
{
    return FilmEncoder::newWorkingFile(targetPath);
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
    // Texts and settings are captured by value, since this runs on another thread. The stop flag
    // is tested before each text, so a request already under way is still waited for.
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

// Sets all three narration callbacks. The collector keeps the document pointer and reads the
// document when run calls it, so the document must live until then. The other two work from copies
// taken now and never touch the document on their thread. If the subtitles change in between, the
// collector's map differs from the ahead map and the ahead mix is not used.
void VideoExportRun::setDocumentNarration(AniActionManager *document, const QString &voiceFolder)
{
    setNarrationCollector([document, voiceFolder](GlobalUtils::NarrationMap &narration) {
        std::map<uint32_t, QString> files;
        const QString error = document->synthesizeSubtitleSpeech(voiceFolder, files);
        for (const auto &entry : files)
            narration.insert(entry.first, entry.second);
        return error;
    });
    const TTSSetting setting = document->textToSpeechSettings();
    setNarrationPrefetch(speechPrefetch(document->spokenSubtitleTexts(), setting));
    // The files the collector gives when the document stays as it is now.
    setNarrationAhead([spoken = document->spokenSubtitles(), setting](const std::atomic<bool> &stop) {
        GlobalUtils::NarrationMap files;
        SpeechService *speech = SpeechService::instance();
        for (const auto &entry : spoken) {
            QString error;
            const QString path = speech && !stop ? speech->speechFileForText(entry.second, setting, error) : QString();
            // All or nothing: a map lacking one subtitle could not equal the collector's, so
            // mixing it would be wasted. A stop or an absent speech service ends here too.
            if (path.isEmpty())
                return GlobalUtils::NarrationMap();
            files.insert(entry.first, path);
        }
        return files;
    });
}

VideoExportRun::VideoExportRun(VideoFrameSource *source, QWidget *page)
    : m_source(source), m_page(page)
{
}

VideoExportRun::~VideoExportRun() = default;

bool VideoExportRun::confirm(const QString &text)
{
    // An installed callback decides first. Without one, an unattended program answers no, since
    // nobody could close the box, and the run ends as Aborted.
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
    // The old file is deleted only if the path really changes; otherwise the result itself would
    // be removed.
    if (next != working)
        removeIfExists(working);
    working = next;
}

// Runs on the caller's thread and returns when the film is placed or the run has ended otherwise.
// Stop in the dialog keeps the frames recorded so far and goes on to the later steps; Cancel
// discards the film. A failed join, narration or mux asks the user, and a yes goes on with the
// last good working file. resultPath stays empty unless the outcome is Done.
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
    auto dialog = std::make_unique<ExportVideoProcessDlg>();
    dialog->setMaximum(N);
    dialog->setModal(true);
    dialog->show();

    // Encoded once, as the ffmpeg program's re-encode would, while the next
    // frames are drawn.
    auto film = std::make_unique<FilmEncoder>(request.targetPath, m_makerFactory ? m_makerFactory() : nullptr);
    QString working = film->workingFile();
    // This return comes before beginRecording and before the thread starts, so neither has to be
    // undone. An end second before the start second gives N <= 0 and ends here as well.
    if (N <= 0 || !film->begin(W, H)) {
        showInformation(QStringLiteral("录制出错!"), dialog.get());
        return Failed;
    }

    // The narration's files are made, and its track mixed, beside the
    // recording; whatever way the run ends, the thread is stopped and
    // joined.
    struct Prefetch
    {
        std::atomic<bool> stop{false};
        std::future<void> done;
        // Waits for the work to complete without setting stop, because the narration step wants
        // its results. A second call, or one when no thread was started, is harmless.
        void finish()
        {
            if (done.valid())
                runAside([this] { done.wait(); });
        }
        // Sets stop first, then joins: the thread holds references to locals of run, which must
        // not go before it ends.
        ~Prefetch()
        {
            stop = true;
            if (done.valid())
                done.wait();
        }
    };
    // Declared first, so the thread that fills it has ended when it goes.
    Ahead ahead;
    // Must stay after ahead: locals are destroyed in reverse order, so this joins the thread
    // before the files it wrote are cleaned up.
    Prefetch prefetch;
    if (request.narration && m_collect && (m_prefetch || m_ahead)) {
        // The async policy forces a thread of its own; a deferred task would start only when
        // waited for, after the recording.
        prefetch.done = std::async(std::launch::async, [this, &prefetch, &ahead, &request, N] {
            // On Linux the nice value belongs to the thread, so giving the thread id lowers this
            // thread alone. Values beyond the highest nice level are clamped.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                        getpriority(PRIO_PROCESS, 0) + kNarrationYield);
            // The prefetch goes first, so that the speech files are already made when the ahead
            // callback asks for the same ones.
            if (m_prefetch)
                m_prefetch(prefetch.stop);
            mixAhead(ahead, request, N + 1, prefetch.stop);
        });
    }
    // Lets synthesizeNarration find the mix. It points at a local, so it is reset before run
    // returns.
    m_mixedAhead = &ahead;

    m_source->beginRecording(W, H);
    bool cancelled = false;
    // The counter grows only after a frame was shown, so a pause skips none. The bound is
    // inclusive: N = 75 shows 76 frames, 0 to 75.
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
        // The frame drawn before is read back while this one is drawn.
        appendFrame(*film, vgx::CRefPtr<vgx::CImage>(m_source->streamFrame(W, H)), W, H);
        ++i;
        m_recorded = i;
        if (m_frameHook)
            m_frameHook(dialog.get(), i);
    }
    // The frames the source still holds; dropped when cancelled.
    while (vgx::CImage *last = m_source->takeLastFrame()) {
        vgx::CRefPtr<vgx::CImage> frame(last);
        if (!cancelled)
            appendFrame(*film, std::move(frame), W, H);
    }
    dialog->hide();
    // A frame that did not reach the film, or none at all, fails the run.
    const bool encoded = !cancelled && film->finish(m_page);

    Outcome outcome = Done;
    if (cancelled || !encoded) {
        // Lets the thread wind down while the film is discarded; the destructor of prefetch sets
        // the flag again and joins.
        prefetch.stop = true;
        film->discard();
        outcome = cancelled ? Cancelled : Failed;
        if (!cancelled)
            m_message = QStringLiteral("录制出错!");
    } else {
        ProgressBar progress(m_page);
        progress.SetMaxRange(4);
        progress.ShowImmediately();
        // A lambda, so that a refusal can leave the remaining steps at once with Aborted and still
        // pass through the common ending below, which gives the view back.
        outcome = [&]() -> Outcome {
            // The film is encoded with the re-encode's settings at 25 fps
            // already: nothing is left to compress.
            progress.GotoNextPos();

            QStringList parts;
            if (clipExists(request.headClip))
                parts << request.headClip;
            parts << working;
            if (clipExists(request.tailClip))
                parts << request.tailClip;
            int headMs = 0;
            // The first part differs from the working file only when a head clip was put before
            // it; a tail clip alone does not delay the narration.
            if (parts.first() != working)
                headMs = runAside([&request] { return headClipMs(request); });
            if (parts.size() > 1) {
                progress.UpdatePrompt(QStringLiteral("正在添加片头片尾..."));
                progress.GotoNextPos();
                const QString joined = newWorkingFile(request.targetPath);
                const QString error = runAside([parts, joined] { return GlobalUtils::concatVideos(parts, joined); });
                // A step counts as done only with an empty error text and a file that is not
                // empty. Only then may the previous working file be deleted.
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
                // Must come before synthesizeNarration, which reads the ahead mix without a lock,
                // and before the collector, which asks for the same speech files.
                prefetch.finish();
                const QString track = narrationTrackPath(request.speech, request.animationId);
                // Removes the track of an earlier export of this animation. The test below takes
                // an existing file as proof of a new track.
                removeIfExists(track);
                QString error;
                bool present = true;
                if (!synthesizeNarration(track, S, E, headMs, error, &progress)) {
                    present = false;
                    if (!confirm(QStringLiteral("生成音频失败：\n") + error
                                 + QStringLiteral("\n是否继续导出视频？")))
                        return Aborted;
                }
                // synthesizeNarration also returns true when nothing is spoken in the span; then
                // no track exists and the film stays silent without a question.
                if (track.isEmpty() || !QFileInfo::exists(track))
                    present = false;
                progress.hide();
                if (present) {
                    progress.UpdatePrompt(QStringLiteral("正在添加音频..."));
                    progress.SetMaxRange(4);
                    progress.UpdateProgress(3);
                    const QString withAudio = newWorkingFile(request.targetPath);
                    const QString muxError = runAside([&ahead, track, working, withAudio] {
                        // The sound made ahead fits a film of the length it
                        // was padded to.
                        const double film = GlobalUtils::mediaDuration(working.toUtf8());
                        // Lengths are compared as text with three decimals, so tiny floating-point
                        // differences do not matter. A film stopped early is shorter than planned,
                        // and its padding may then differ from that of the ahead sound.
                        auto pad = [](double seconds) {
                            return QString::number(GlobalUtils::narrationPadSeconds(seconds), 'f', 3);
                        };
                        const QString aac = GlobalUtils::narrationAacPath(track);
                        // trackTaken matters because the ahead sound was made from the ahead
                        // track; if the track was mixed anew, its sound must be too. When a test
                        // or the move fails, addAudioToVideo starts from the track.
                        if (ahead.trackTaken && !ahead.aac.isEmpty() && pad(film) == pad(ahead.filmSeconds)
                            && moveFile(ahead.aac, aac)) {
                            ahead.aac.clear();
                            return GlobalUtils::muxAudioIntoVideo(aac, working, withAudio);
                        }
                        return GlobalUtils::addAudioToVideo(track, working, withAudio);
                    });
                    if (muxError.isEmpty() && QFileInfo(withAudio).size() > 0) {
                        // From here on the working file is the film with sound, and the silent one
                        // is gone. After a failed mux the silent film remains and is placed if the
                        // user agrees.
                        replaceWorking(working, withAudio);
                    } else {
                        removeIfExists(withAudio);
                        if (!confirm(QStringLiteral("添加音频失败，是否继续？\n") + muxError))
                            return Aborted;
                    }
                }
            }

            // The film, or the file of a later step that replaced it.
            QString target;
            const FilmEncoder::Placement placement = FilmEncoder::placeFile(working, request.targetPath, target);
            QString text = FilmEncoder::resultMessage(placement, target);
            progress.GotoNextPos();
            progress.hide();
            if (request.upload && m_upload) {
                QString error;
                // A failed upload does not fail the run: the film is already at its target, so the
                // outcome stays Done and only the message changes.
                if (m_upload(target, error)) {
                    // The first six characters of the message give way to the upload's verdict, so
                    // a change to the opening words of resultMessage has to be matched here.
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

    // Cleared while ahead still exists; a later direct call of synthesizeNarration then mixes for
    // itself.
    m_mixedAhead = nullptr;
    m_source->endRecording();
    dialog.reset();
    // Cancelled and Aborted end without a message, as the user chose them.
    if (outcome == Failed)
        showInformation(m_message, m_page);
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

// Runs on the prefetch's thread and fills the fields step by step, testing stop between the long
// steps. Any failure just leaves the later fields empty, and the main thread then does that work
// itself. No error is reported from here.
void VideoExportRun::mixAhead(Ahead &ahead, const VideoExportRequest &request, int frames,
                              const std::atomic<bool> &stop)
{
    const QString track = narrationTrackPath(request.speech, request.animationId);
    if (!m_ahead || track.isEmpty() || stop)
        return;
    ahead.files = m_ahead(stop);
    if (ahead.files.isEmpty() || stop)
        return;
    const bool clips = clipExists(request.headClip) || clipExists(request.tailClip);
    ahead.headMs = clipExists(request.headClip) ? headClipMs(request) : 0;
    // Clipping changes the map it is given, so it works on a copy. ahead.files must stay as
    // delivered, because synthesizeNarration compares it with the collector's map before that one
    // is clipped.
    GlobalUtils::NarrationMap clipped = ahead.files;
    const QString clipError = GlobalUtils::clipAudioToRange(clipped, quint64(request.startSecond) * 1000u,
                                                            quint64(request.endSecond + 1) * 1000u);
    if (!clipError.isEmpty() || clipped.isEmpty() || stop)
        return;
    const QString folder = QFileInfo(track).absolutePath();
    QDir().mkpath(folder);
    // A new id in the track's own folder: the name does not clash with the track of an earlier
    // export, and the later rename stays within one folder.
    ahead.track = QStringLiteral("%1/%2.mp3").arg(folder).arg(GlobalUtils::newId64());
    if (!GlobalUtils::mixAudioTracks(clipped, ahead.track, quint64(std::max(0, ahead.headMs))).isEmpty()) {
        removeIfExists(ahead.track);
        ahead.track.clear();
        return;
    }
    // A film joined with clips has its length once joined.
    if (clips || stop)
        return;
    // For seconds 0 to 9, N is 250 and 251 frames are planned, so the film lasts 251 / 25 = 10.04
    // s.
    ahead.filmSeconds = frames / double(FilmEncoder::kFps);
    ahead.aac = GlobalUtils::narrationAacPath(ahead.track);
    if (!GlobalUtils::convertToAac(ahead.track, ahead.aac, GlobalUtils::narrationPadSeconds(ahead.filmSeconds))
             .isEmpty()) {
        removeIfExists(ahead.aac);
        ahead.aac.clear();
    }
}

// Returns false only with an error text set. True means either that the track was written or that
// nothing is spoken in the span, so the caller must look for the file. When called within a run,
// the prefetch must have finished. The progress bar may be null.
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
    // Without a collector the map stays empty, and the call succeeds without a track.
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
    // Start times, paths and head delay must all agree. If joining a 5024 ms head clip failed,
    // headMs is now 0 while the ahead mix was delayed by 5024, so the track is mixed again.
    if (m_mixedAhead && !m_mixedAhead->track.isEmpty() && narration == m_mixedAhead->files
        && headMs == m_mixedAhead->headMs) {
        // Mixed beside the recording from these very files.
        advance("语音合成...");
        QDir().mkpath(QFileInfo(track).absolutePath());
        // If the rename fails, the code falls through to the ordinary clipping and mixing;
        // narration has not been changed yet.
        if (moveFile(m_mixedAhead->track, track)) {
            m_mixedAhead->track.clear();
            m_mixedAhead->trackTaken = true;
            advance(nullptr);
            return true;
        }
    }
    // The film runs to the end of its last second, and so does its sound.
    error = runAside([&narration, startSecond, endSecond] {
        return GlobalUtils::clipAudioToRange(narration, quint64(startSecond) * 1000u,
                                             quint64(endSecond + 1) * 1000u);
    });
    if (!error.isEmpty())
        return false;
    // Every clip may lie outside the span, which counts as success without a track.
    if (narration.isEmpty()) {
        advance(nullptr);
        return true;
    }
    advance("语音合成...");
    QDir().mkpath(QFileInfo(track).absolutePath());
    error = runAside([&narration, track, headMs] {
        // A negative delay is raised to 0 before the cast, since as an unsigned number it would
        // become enormous.
        return GlobalUtils::mixAudioTracks(narration, track, quint64(std::max(0, headMs)));
    });
    if (!error.isEmpty()) {
        // Leaves no half-written track behind in the voice folder.
        removeIfExists(track);
        return false;
    }
    advance(nullptr);
    return true;
}
