// The road of a new user, end to end: a project from the template, the
// sample building on the workspace page, a one-click animation whose steps
// are narrated subtitles, and a part of it exported with head and tail
// credits and its narration. ffprobe checks the film; the film and a
// contact sheet of six of its frames are kept for reviewers.
#include <ModelAnimation.h>

#include "MediaProbe.h"
#include "ProjectFixture.h"
#include "SampleModelPage.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <IFlySpeechSynthesizer.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerWidget.h>
#include <OneClickAnimation.h>
#include <SpeechFiles.h>
#include <TempDir.h>
#include <TemplateVideo.h>
#include <TestPaths.h>
#include <VideoExportRun.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kW = 320;
constexpr int kH = 180;

int peak(const QVector<qint16> &samples)
{
    int p = 0;
    for (qint16 s : samples)
        p = std::max(p, std::abs(int(s)));
    return p;
}

class MainRoad : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        setMessageBoxesUnattended(true);
        setSpeechRootFolder(work.file(QStringLiteral("ProcessTextSpeech")));
        setTemplateVideoFolder(work.file(QStringLiteral("templatevideo")));
        IFlySpeechSynthesizer::instance();
    }
    void TearDown() override
    {
        page.reset();
        setTemplateVideoFolder(QString());
        setSpeechRootFolder(QString());
        setMessageBoxesUnattended(false);
        ProjectFixture::TearDown();
    }
    // n element ids of the sample building from the offset on, in map order.
    static QSet<quint64> elementIds(int n, int offset)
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
    // A built-in credit at the film's size, as the credits dialog keeps it.
    static QString creditClip(const QString &name, const QString &gif, const QString &title)
    {
        VideoTemplateInfo info;
        info.name = name;
        info.size = QSize(kW, kH);
        info.gifBackground = testsupport::programDir() + QStringLiteral("/VideoTitleCredits/") + gif;
        info.textTitle = title;
        const QString clip = templateVideoPath(info);
        return makeTemplateVideo(clip, info) ? clip : QString();
    }

    testsupport::TempDir work;
    std::unique_ptr<SampleModelPage> page;
};

} // namespace

TEST_F(MainRoad, SampleBuildingToANarratedFilmWithCredits)
{
    createAndOpen();
    page = std::make_unique<SampleModelPage>(QStringLiteral("施工动画"));
    page->resize(1280, 800);
    page->show();
    processEventsFor(50);
    page->fileId = project()->table(QStringLiteral("node_model_file")).records(0).id64();
    page->slotNewAnimation();
    const quint64 id = page->currentAnimationId();
    ASSERT_NE(id, 0u);
    AniActionManager *doc = AniActionManager::instance();
    ASSERT_GT(doc->nodeMap().size(), 2000u);

    // A one-click animation: three steps of the default template, each on
    // its own elements, each narrated by its name.
    const QStringList names = {QStringLiteral("第一步基础施工"), QStringLiteral("第二步主体结构"),
                               QStringLiteral("第三步屋面封顶")};
    QVector<OneClickStep> steps;
    for (int i = 0; i < names.size(); ++i) {
        OneClickStep step;
        step.name = names[i];
        step.actionsText = defaultStepActions();
        step.elements = elementIds(60, 60 * i);
        steps.append(step);
    }
    const TTSSetting voice = doc->textToSpeechSettings();
    const QVector<uint32_t> groups = generateOneClickAnimation(doc, steps, speechServiceNarration(voice));
    ASSERT_EQ(groups.size(), names.size());
    int stepEnd = 0;
    int firstSpoken = 0;
    for (int i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(qPrintable(names[i]));
        AniActionSubtitle *subtitle = nullptr;
        for (AniAction *member : doc->childActions(groups[i])) {
            EXPECT_FALSE(member->relatedNodes().empty() && member->aniType() != AniKindSubtitle);
            if (member->aniType() == AniKindSubtitle)
                subtitle = dynamic_cast<AniActionSubtitle *>(member);
        }
        ASSERT_TRUE(subtitle);
        EXPECT_EQ(subtitle->content(), names[i]);
        EXPECT_TRUE(subtitle->speechSetsDuration());
        const QString mp3 = speechMp3Path(names[i], voice);
        const int spoken = speechFileDurationMs(mp3);
        ASSERT_GT(spoken, 0) << qPrintable(mp3);
        EXPECT_EQ(subtitle->startTime(), stepEnd) << "the steps follow one another";
        EXPECT_EQ(subtitle->endTime() - subtitle->startTime(), spoken) << "the subtitle lasts as long as its speech";
        stepEnd = subtitle->endTime();
        if (i == 0)
            firstSpoken = spoken;
    }
    page->saveAnimation();
    EXPECT_FALSE(page->isAnimationModified());

    const QString headClip =
        creditClip(QStringLiteral("默认片头"), QStringLiteral("video_head_1.gif"), VideoTemplateInfo::defaultTitle());
    const QString tailClip = creditClip(QStringLiteral("默认片尾"), QStringLiteral("video_tail_1.gif"), QString());
    ASSERT_FALSE(headClip.isEmpty());
    ASSERT_FALSE(tailClip.isEmpty());
    const double headSeconds = mediatest::duration(headClip);
    const double tailSeconds = mediatest::duration(tailClip);
    ASSERT_GT(headSeconds, 1.0);
    ASSERT_GT(tailSeconds, 1.0);

    // The first two seconds of the animation, narration on.
    VideoExportRequest request;
    request.startSecond = 0;
    request.endSecond = 1;
    request.targetPath = work.file(QStringLiteral("施工动画.mp4"));
    request.width = kW;
    request.height = kH;
    request.headClip = headClip;
    request.headMs = templateDurationMs(QStringLiteral("默认片头"));
    request.tailClip = tailClip;
    request.tailMs = templateDurationMs(QStringLiteral("默认片尾"));
    request.narration = true;
    request.animationId = id;
    request.speech = voice;
    // Elements selected on the page are not drawn selected in the film.
    {
        QVector<CSceneNodePtr> nodes;
        for (quint64 element : elementIds(5, 0))
            nodes.append(CSceneNodePtr(doc->nodeById(uint32_t(element))));
        page->viewerWidget()->selectionSet().addNodes(nodes);
        ASSERT_FALSE(page->viewerWidget()->selectionSet().selectedNodes().isEmpty());
    }
    QString shown;
    const VideoExportRun::Outcome outcome = page->exportVideo(request, [&](VideoExportRun &run) {
        EXPECT_TRUE(page->viewerWidget()->selectionSet().selectedNodes().isEmpty()) << "dropped before the frames";
        run.setInform([&](const QString &text) { shown = text; });
        run.setConfirm([](const QString &) { return false; });
    });
    ASSERT_EQ(outcome, VideoExportRun::Done) << qPrintable(shown);
    EXPECT_EQ(shown, QStringLiteral("视频录制成功,路径为'%1'").arg(request.targetPath));

    const QString film = request.targetPath;
    EXPECT_EQ(mediatest::streamTypes(film), (QStringList{QStringLiteral("video"), QStringLiteral("audio")}));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("codec_name")), QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("width")), QString::number(kW));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("height")), QString::number(kH));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("v"), QStringLiteral("r_frame_rate")), QStringLiteral("25/1"));
    EXPECT_EQ(mediatest::streamEntry(film, QStringLiteral("a"), QStringLiteral("codec_name")), QStringLiteral("aac"));
    const double span = (VideoExportRun::frameRange(0, 1) + 1) / 25.0;
    const double total = headSeconds + span + tailSeconds;
    EXPECT_NEAR(mediatest::duration(film), total, 0.04);

    // The building is drawn in the middle of the animation.
    for (double at : {headSeconds + span / 3, headSeconds + span * 2 / 3}) {
        const QImage frame = mediatest::frameAt(film, at, work.file(QStringLiteral("middle.png")));
        ASSERT_EQ(frame.size(), QSize(kW, kH)) << at;
        EXPECT_GT(mediatest::distinctColours(frame), 8) << at << " s is not one colour";
    }
    // The first step is spoken after the head, none of it during the head.
    const int quiet = peak(mediatest::audioSamples(film, 0.2, headSeconds - 0.4));
    const int spoken = peak(mediatest::audioSamples(film, headSeconds + 0.1, firstSpoken / 1000.0 - 0.2));
    EXPECT_LT(quiet, 300);
    EXPECT_GT(spoken, 2000);

    // Six frames, three by two: the head, four of the animation, the tail.
    const double sheetTimes[] = {headSeconds / 2,
                                 headSeconds + span / 8,
                                 headSeconds + span * 3 / 8,
                                 headSeconds + span * 5 / 8,
                                 headSeconds + span * 7 / 8,
                                 headSeconds + span + tailSeconds / 2};
    QImage sheet(3 * kW, 2 * kH, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    {
        QPainter painter(&sheet);
        for (int k = 0; k < 6; ++k) {
            const QImage frame = mediatest::frameAt(film, sheetTimes[k], work.file(QStringLiteral("sheet.png")));
            EXPECT_FALSE(frame.isNull()) << sheetTimes[k];
            painter.drawImage(QPoint(k % 3 * kW, k / 3 * kH), frame);
        }
    }
    const QString sheetPath = testsupport::artifactPath(QStringLiteral("main_road_contact_sheet.png"));
    EXPECT_TRUE(sheet.save(sheetPath));
    const QString kept = testsupport::artifactPath(QStringLiteral("main_road.mp4"));
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(film, kept));
}
