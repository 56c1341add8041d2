#pragma once
// The video export run: frames of the animation through the film encoder
// into a working file, encoded once as the final film, then ffmpeg steps
// (credits, narration) and the move to the target path.
#include <MediaCommands.h>
#include <TTSSetting.h>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ExportVideoProcessDlg;
class FilmMaker;
class ProgressBar;
class QWidget;
class VideoFrameSource;

struct VideoExportRequest
{
    int startSecond = 0; // S
    int endSecond = 0;   // E
    QString targetPath;  // P
    int width = 0;
    int height = 0;
    QString headClip; // empty: none
    int headMs = 0;
    QString tailClip;
    int tailMs = 0;
    bool narration = true;
    bool upload = false;
    quint64 animationId = 0; // names the narration track
    TTSSetting speech;
};

class AniActionManager;

class VideoExportRun
{
public:
    enum Outcome {
        Failed,    // the video maker could not begin
        Cancelled, // cancelled during the recording; no file remains
        Aborted,   // the user ended it after a failed step
        Done,
    };

    // "1920*1080(1080P)" or "1440*900": false unless both numbers read.
    static bool parseResolutionText(const QString &text, int &width, int &height);
    // (E - S + 1) x 25: the progress range; N + 1 frames are recorded.
    static int frameRange(int startSecond, int endSecond);
    // S x 1000 + 40 x i.
    static uint32_t frameTime(int startSecond, int i);
    // Folder of the path + new id + ".mp4".
    static QString newWorkingFile(const QString &targetPath);
    // "%1/%2.mp3" in the voice folder; empty when the voice is no plain name.
    static QString narrationTrackPath(const TTSSetting &speech, quint64 animationId);

    VideoExportRun(VideoFrameSource *source, QWidget *page);
    ~VideoExportRun();

    // Collects the narration: one MP3 per spoken subtitle keyed by its start
    // in ms, an error text on failure. Without one there is no narration.
    void setNarrationCollector(std::function<QString(GlobalUtils::NarrationMap &)> collect)
    {
        m_collect = std::move(collect);
    }
    // Makes the narration's files ahead (a cache the collector then reads):
    // with narration on it runs on a thread of its own while the frames are
    // drawn and encoded, and the collector waits for it. It must not touch
    // the document, and should end soon once stop is set (a cancelled or
    // ended run sets it).
    void setNarrationPrefetch(std::function<void(const std::atomic<bool> &stop)> prefetch)
    {
        m_prefetch = std::move(prefetch);
    }
    // Gives, on the prefetch's thread once the prefetch is done, the files
    // the collector is expected to give (keyed alike; empty: unknown). The
    // narration track and its sound for the film are then mixed ahead
    // from them; after the recording they are used when the collector
    // gives the same files and the film has the length they were made
    // for, and made again otherwise. It must not touch the document.
    void setNarrationAhead(std::function<GlobalUtils::NarrationMap(const std::atomic<bool> &stop)> ahead)
    {
        m_ahead = std::move(ahead);
    }
    // A prefetch that asks the installed speech service for each text's
    // file in turn; failures are left to the collector, which asks again.
    static std::function<void(const std::atomic<bool> &)> speechPrefetch(const QStringList &texts,
                                                                         const TTSSetting &setting);
    // The narration of the document's spoken subtitles, as the program
    // exports it: collected into the voice folder, prefetched and mixed
    // ahead beside the recording with the document's speech settings.
    void setDocumentNarration(AniActionManager *document, const QString &voiceFolder);
    // Asked after a failed step: true goes on. Default: a warning box over
    // the page with Yes and No, No preselected.
    void setConfirm(std::function<bool(const QString &)> confirm) { m_confirm = std::move(confirm); }
    // Shows the final message. Default: an information box over the page.
    void setInform(std::function<void(const QString &)> inform) { m_inform = std::move(inform); }
    // Uploads the finished film; false with the error text on failure.
    void setUpload(std::function<bool(const QString &, QString &)> upload) { m_upload = std::move(upload); }
    // The maker of the film: the video maker unless set.
    void setMakerFactory(std::function<std::unique_ptr<FilmMaker>()> factory) { m_makerFactory = std::move(factory); }
    // Called after each recorded frame (tests press the dialog's buttons).
    void setFrameHook(std::function<void(ExportVideoProcessDlg *, int)> hook) { m_frameHook = std::move(hook); }

    Outcome run(const VideoExportRequest &request);

    // After run: the film's path (Done), the message shown, frames recorded.
    QString resultPath() const { return m_resultPath; }
    QString message() const { return m_message; }
    int recordedFrames() const { return m_recorded; }

    // The narration track of the window [S, E + 1) s, each clip delayed by
    // its offset + headMs; true without a track when nothing is spoken.
    bool synthesizeNarration(const QString &track, int startSecond, int endSecond, int headMs,
                             QString &error, ProgressBar *progress);

private:
    struct Ahead;
    // On the prefetch's thread: the track (and, for a film of frames
    // frames without clips, its sound) mixed from the ahead files.
    void mixAhead(Ahead &ahead, const VideoExportRequest &request, int frames, const std::atomic<bool> &stop);
    bool confirm(const QString &text);
    // Replaces the working file by the result of a step.
    void replaceWorking(QString &working, const QString &next);

    VideoFrameSource *m_source;
    QPointer<QWidget> m_page;
    std::function<QString(GlobalUtils::NarrationMap &)> m_collect;
    std::function<void(const std::atomic<bool> &)> m_prefetch;
    std::function<GlobalUtils::NarrationMap(const std::atomic<bool> &)> m_ahead;
    Ahead *m_mixedAhead = nullptr; // during run
    std::function<bool(const QString &)> m_confirm;
    std::function<void(const QString &)> m_inform;
    std::function<bool(const QString &, QString &)> m_upload;
    std::function<void(ExportVideoProcessDlg *, int)> m_frameHook;
    std::function<std::unique_ptr<FilmMaker>()> m_makerFactory;
    QString m_resultPath;
    QString m_message;
    int m_recorded = 0;
};
