#pragma once
#include <functional>
// Steps of a new user's road shared by the road tests: the speech and
// credit folders of a walk, elements of the sample building, credits at the
// film's size, a narrated export through the page and the checks of the
// film it makes.
#include <TemplateVideo.h>
#include <VideoExportRun.h>

#include <QSet>
#include <QSize>
#include <QString>

class ModelAnimation;

namespace roadsteps {

// Narration and credit clips kept in a work folder, message boxes answered;
// undone when it goes.
class RoadFolders
{
public:
    explicit RoadFolders(const QString &workFolder);
    ~RoadFolders();
    RoadFolders(const RoadFolders &) = delete;
    RoadFolders &operator=(const RoadFolders &) = delete;

private:
    bool m_wasUnattended; // restored on the way out: a fixture may have set it
};

// n element ids of the open animation from the offset on, in map order.
QSet<quint64> elementIds(int n, int offset);

// A built-in credit at the film's size, as the credits dialog keeps it.
VideoTemplateInfo creditInfo(const QString &name, const QString &gif, const QString &title, const QSize &size);

// The export of seconds 0 … lastSecond of the animation at the size with
// the default head and tail credits (their clips made) and the narration in
// the animation's voice; no clips when they could not be made.
VideoExportRequest narratedRequest(quint64 animationId, const QString &target, const QSize &size, int lastSecond);

// Runs the export through the page as 导出视频's OK does, answering its
// questions; what it finally told the user goes to shown. The page's
// selection must be gone before the frames are drawn.
// more: further settings of the run (a frame hook, say).
VideoExportRun::Outcome exportThroughPage(ModelAnimation &page, const VideoExportRequest &request, QString *shown,
                                          const std::function<void(VideoExportRun &)> &more = {});

// The film of a narrated request: H.264 at the request's size and 25 fps
// with AAC sound, as long as the credits and the seconds, the building
// drawn in the middle, silence in the head credit and speech after it (the
// first subtitle is spoken for firstSpokenMs). The credits' lengths go to
// headSeconds and spanSeconds (the animation's part).
void expectNarratedFilm(const VideoExportRequest &request, int firstSpokenMs, double *headSeconds = nullptr,
                        double *spanSeconds = nullptr);

} // namespace roadsteps
