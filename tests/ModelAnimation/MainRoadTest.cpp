// The road of a new user, end to end: a project with the sample building,
// a new animation on the workspace page, actions from the tool bar, a
// narrated subtitle, and the film exported with its narration.
#include <ModelAnimation.h>

#include "MediaProbe.h"
#include "ProjectFixture.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniActionSubtitle.h>
#include <AniSelectionSet.h>
#include <IFlySpeechSynthesizer.h>
#include <KeyFrameEdit.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerWidget.h>
#include <SpeechFiles.h>
#include <TempDir.h>
#include <TestPaths.h>
#include <VideoExportRun.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace {

class RoadPage : public ModelAnimation
{
public:
    quint64 fileId = 0;

protected:
    bool askNewAnimation(QString *name, quint64 *id, bool *byPart) override
    {
        *name = QStringLiteral("施工动画");
        *id = fileId;
        *byPart = false;
        return fileId != 0;
    }
};

void processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class MainRoad : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        setMessageBoxesUnattended(true);
        setSpeechRootFolder(speech.file(QStringLiteral("ProcessTextSpeech")));
        IFlySpeechSynthesizer::instance();
    }
    void TearDown() override
    {
        page.reset();
        setSpeechRootFolder(QString());
        setMessageBoxesUnattended(false);
        ProjectFixture::TearDown();
    }
    QVector<CSceneNodePtr> elements(int n, int offset) const
    {
        QVector<CSceneNodePtr> nodes;
        for (const auto &entry : AniActionManager::instance()->nodeMap()) {
            if (offset-- > 0)
                continue;
            if (nodes.size() == n)
                break;
            nodes.push_back(CSceneNodePtr(entry.second.get()));
        }
        return nodes;
    }
    void select(const QVector<CSceneNodePtr> &nodes)
    {
        AniSelectionSet &s = page->viewerWidget()->selectionSet();
        s.clear();
        s.addNodes(nodes);
    }

    testsupport::TempDir speech;
    std::unique_ptr<RoadPage> page;
};

} // namespace

TEST_F(MainRoad, SampleBuildingToANarratedFilm)
{
    createAndOpen();
    page = std::make_unique<RoadPage>();
    page->resize(1280, 800);
    page->show();
    processEvents(50);
    page->fileId = project()->table(QStringLiteral("node_model_file")).records(0).id64();
    page->slotNewAnimation();
    const quint64 id = page->currentAnimationId();
    ASSERT_NE(id, 0u);
    AniActionManager *doc = AniActionManager::instance();
    ASSERT_GT(doc->nodeMap().size(), 2000u);

    // Move, colour and grow on three sets of elements, then a subtitle.
    int offset = 0;
    for (void (ModelAnimation::*tool)() : {&ModelAnimation::slotMove, &ModelAnimation::slotColor,
                                          &ModelAnimation::slotClip, &ModelAnimation::slotSubtitle}) {
        select(elements(20, offset));
        offset += 20;
        (page.get()->*tool)();
        ASSERT_TRUE(page->keyFrameEdit()->currentAniAction());
    }
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(page->keyFrameEdit()->currentAniAction());
    ASSERT_TRUE(subtitle);
    subtitle->setContent(QStringLiteral("第一层柱子施工"));
    subtitle->setSpeech(true, true);
    page->saveAnimation();
    EXPECT_FALSE(page->isAnimationModified());

    VideoExportRequest request;
    request.startSecond = 0;
    request.endSecond = 1;
    request.targetPath = speech.file(QStringLiteral("施工动画.mp4"));
    request.width = 320;
    request.height = 180;
    request.narration = true;
    request.animationId = id;
    request.speech = doc->textToSpeechSettings();
    QString shown;
    const VideoExportRun::Outcome outcome = page->exportVideo(request, [&](VideoExportRun &run) {
        run.setInform([&](const QString &text) { shown = text; });
        run.setConfirm([](const QString &) { return false; });
    });
    ASSERT_EQ(outcome, VideoExportRun::Done) << qPrintable(shown);
    EXPECT_EQ(shown, QStringLiteral("视频录制成功,路径为'%1'").arg(request.targetPath));

    // The subtitle's span is the length of its speech.
    const QString mp3 = speechMp3Path(subtitle->content(), request.speech);
    ASSERT_TRUE(QFileInfo::exists(mp3)) << qPrintable(mp3);
    const int spoken = speechFileDurationMs(mp3);
    ASSERT_GT(spoken, 0);
    EXPECT_EQ(int(subtitle->endTime() - subtitle->startTime()), spoken);

    // An H.264 film of 2 s with an AAC narration track.
    EXPECT_EQ(mediatest::streamEntry(request.targetPath, QStringLiteral("v"), QStringLiteral("codec_name")),
              QStringLiteral("h264"));
    EXPECT_EQ(mediatest::streamEntry(request.targetPath, QStringLiteral("a"), QStringLiteral("codec_name")),
              QStringLiteral("aac"));
    EXPECT_EQ(mediatest::streamEntry(request.targetPath, QStringLiteral("v"), QStringLiteral("width")),
              QStringLiteral("320"));
    EXPECT_NEAR(mediatest::duration(request.targetPath), 2.0, 0.2);
    QFile::remove(testsupport::artifactPath(QStringLiteral("main_road.mp4")));
    QFile::copy(request.targetPath, testsupport::artifactPath(QStringLiteral("main_road.mp4")));
}
