/*
 * Prepares and runs a narrated film export for the road tests and then measures the resulting
 * file. RoadFolders has to be alive first, since it decides where speech and credit clips are
 * written. After that narratedRequest() makes the clips and fills the request, exportThroughPage()
 * runs it, and expectNarratedFilm() compares the film with the same request. Failures in the
 * checks are reported through gtest, not returned.
 */
#include "MainRoadSteps.h"

#include "MediaProbe.h"

#include <AniActionManager.h>
#include <IFlySpeechSynthesizer.h>
#include <MessageBoxes.h>
#include <ModelAnimation.h>
#include <ModelViewerWidget.h>
#include <SpeechFiles.h>
#include <TestPaths.h>
#include <VideoTemplateInfo.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace roadsteps {

namespace {

// Loudest sample regardless of sign, 0 for no samples. The values are widened to int because the
// magnitude of -32768 does not fit into 16 bits.
int peak(const QVector<qint16> &samples)
{
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

VideoTemplateInfo headInfo(const QSize &size)
{
    return creditInfo(QStringLiteral("默认片头"), QStringLiteral("video_head_1.gif"), VideoTemplateInfo::defaultTitle(),
                      size);
}

VideoTemplateInfo tailInfo(const QSize &size)
{
    return creditInfo(QStringLiteral("默认片尾"), QStringLiteral("video_tail_1.gif"), QString(), size);
}

// An empty string stands for a clip that could not be made, so the request never names a file that
// failed.
QString clipOf(const VideoTemplateInfo &info)
{
    const QString clip = templateVideoPath(info);
    return makeTemplateVideo(clip, info) ? clip : QString();
}

} // namespace

// The old message box setting is read in the initialiser list, before the body overwrites it.
RoadFolders::RoadFolders(const QString &workFolder) : m_wasUnattended(messageBoxesUnattended())
{
    setMessageBoxesUnattended(true);
    setSpeechRootFolder(QDir(workFolder).filePath(QStringLiteral("ProcessTextSpeech")));
    setTemplateVideoFolder(QDir(workFolder).filePath(QStringLiteral("templatevideo")));
    IFlySpeechSynthesizer::instance();
}

// The folders go back to empty rather than to an earlier value, so only one of these objects
// should be alive at a time.
RoadFolders::~RoadFolders()
{
    setTemplateVideoFolder(QString());
    setSpeechRootFolder(QString());
    setMessageBoxesUnattended(m_wasUnattended);
}

// With n = 2 and offset = 1, the keys 5, 7, 9 give 7 and 9. Fewer than n come back when the map
// ends first.
QSet<quint64> elementIds(int n, int offset)
{
    QSet<quint64> ids;
    for (const auto &entry : AniActionManager::instance()->nodeMap()) {
        if (offset-- > 0)
            continue;
        if (ids.size() == n)
            break;
        ids.insert(entry.first);
    }
    return ids;
}

VideoTemplateInfo creditInfo(const QString &name, const QString &gif, const QString &title, const QSize &size)
{
    VideoTemplateInfo info;
    info.name = name;
    info.size = size;
    info.gifBackground = testsupport::programDir() + QStringLiteral("/VideoTitleCredits/") + gif;
    info.textTitle = title;
    return info;
}

VideoExportRequest narratedRequest(quint64 animationId, const QString &target, const QSize &size, int lastSecond)
{
    VideoExportRequest request;
    request.startSecond = 0;
    request.endSecond = lastSecond;
    request.targetPath = target;
    request.width = size.width();
    request.height = size.height();
    request.headClip = clipOf(headInfo(size));
    // The length comes from the credit's description, not from the clip, so it is filled in even
    // when the clip is empty.
    request.headMs = templateDurationMs(headInfo(size));
    request.tailClip = clipOf(tailInfo(size));
    request.tailMs = templateDurationMs(tailInfo(size));
    request.narration = true;
    request.animationId = animationId;
    request.speech = AniActionManager::instance()->textToSpeechSettings();
    return request;
}

VideoExportRun::Outcome exportThroughPage(ModelAnimation &page, const VideoExportRequest &request, QString *shown,
                                          const std::function<void(VideoExportRun &)> &more)
{
    return page.exportVideo(request, [&](VideoExportRun &run) {
        EXPECT_TRUE(page.viewerWidget()->selectionSet().selectedNodes().isEmpty()) << "dropped before the frames";
        run.setInform([shown](const QString &text) { *shown = text; });
        // Every question is declined. The extra settings run last and can therefore replace both
        // handlers.
        run.setConfirm([](const QString &) { return false; });
        if (more) more(run);
    });
}

void expectNarratedFilm(const VideoExportRequest &request, int firstSpokenMs, double *headSeconds,
                        double *spanSeconds)
{
    const QString film = request.targetPath;
    SCOPED_TRACE(qPrintable(film));
    EXPECT_EQ(mediatest::streamTypes(film), (QStringList{QStringLiteral("video"), QStringLiteral("audio")}));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("width")),
              QString::number(request.width));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("height")),
              QString::number(request.height));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("codec_name")), QStringLiteral("aac"));
    const double head = mediatest::duration(request.headClip);
    const double tail = mediatest::duration(request.tailClip);
    EXPECT_GT(head, 1.0);
    EXPECT_GT(tail, 1.0);
    // Both ends of the frame range count, hence the + 1: a range of 250 means 251 frames, or 10.04
    // s. The film may differ from the sum by 0.04 s, one frame.
    const double span = (VideoExportRun::frameRange(request.startSecond, request.endSecond) + 1) / 25.0;
    EXPECT_NEAR(mediatest::duration(film), head + span + tail, 0.04);

    // The building is drawn in the middle of the animation.
    const QString png = QFileInfo(film).absolutePath() + QStringLiteral("/middle.png");
    for (double at : {head + span / 3, head + span * 2 / 3}) {
        const QImage frame = mediatest::frameAt(film, at, png);
        // A wrong size leaves this function at once, so the sound checks are skipped and the two
        // output values stay unset.
        ASSERT_EQ(frame.size(), QSize(request.width, request.height)) << at;
        EXPECT_GT(mediatest::distinctColours(frame), 8) << at << " s is not one colour";
    }
    // The first step is spoken after the head, none of it during the head.
    EXPECT_LT(peak(mediatest::audioSamples(film, 0.2, head - 0.4)), 300);
    EXPECT_GT(peak(mediatest::audioSamples(film, head + 0.1, std::min(firstSpokenMs / 1000.0 - 0.2, span - 0.1))),
              2000);
    if (headSeconds)
        *headSeconds = head;
    if (spanSeconds)
        *spanSeconds = span;
}

} // namespace roadsteps
