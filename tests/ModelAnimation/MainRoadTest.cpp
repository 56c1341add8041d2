// The road of a new user, end to end: a project from the template, the
// sample building on the workspace page, a one-click animation whose steps
// are narrated subtitles, and a part of it exported with head and tail
// credits and its narration. ffprobe checks the film; the film and a
// contact sheet of six of its frames are kept for reviewers.
#include <ModelAnimation.h>

#include "MediaProbe.h"
#include "ProjectFixture.h"
#include "MainRoadSteps.h"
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
#include <TextEntity.h>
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

class MainRoad : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        folders = std::make_unique<roadsteps::RoadFolders>(work.path());
    }
    void TearDown() override
    {
        page.reset();
        folders.reset();
        ProjectFixture::TearDown();
    }

    testsupport::TempDir work;
    std::unique_ptr<roadsteps::RoadFolders> folders;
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
        step.elements = roadsteps::elementIds(60, 60 * i);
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

    // The first two seconds of the animation, narration on.
    const VideoExportRequest request =
        roadsteps::narratedRequest(id, work.file(QStringLiteral("施工动画.mp4")), QSize(kW, kH), 1);
    ASSERT_FALSE(request.headClip.isEmpty());
    ASSERT_FALSE(request.tailClip.isEmpty());
    // Elements selected on the page are not drawn selected in the film.
    {
        QVector<CSceneNodePtr> nodes;
        for (quint64 element : roadsteps::elementIds(5, 0))
            nodes.append(CSceneNodePtr(doc->nodeById(uint32_t(element))));
        page->viewerWidget()->selectionSet().addNodes(nodes);
        ASSERT_FALSE(page->viewerWidget()->selectionSet().selectedNodes().isEmpty());
    }
    QString shown;
    // The film's subtitles are laid out for the film's height: font size
    // int(height x fontSize / 666).
    int subtitleFrames = 0;
    auto subtitlesAtFilmSize = [&](VideoExportRun &run) {
        run.setFrameHook([&](ExportVideoProcessDlg *, int) {
            for (AniAction *a : doc->allActions()) {
                auto *subtitle = dynamic_cast<AniActionSubtitle *>(a);
                if (!subtitle || !subtitle->textEntity() || !subtitle->textEntity()->GetVisible(4)) continue;
                vgx::CVec2f pos;
                std::wstring text;
                float size = 0;
                vgx::CColor colour;
                subtitle->textEntity()->GetData(pos, text, size, colour);
                EXPECT_EQ(size, float(int(request.height * subtitle->fontSize() / 666.0)));
                ++subtitleFrames;
            }
        });
    };
    ASSERT_EQ(roadsteps::exportThroughPage(*page, request, &shown, subtitlesAtFilmSize), VideoExportRun::Done)
        << qPrintable(shown);
    EXPECT_GT(subtitleFrames, 0);
    EXPECT_EQ(shown, QStringLiteral("视频录制成功,路径为'%1'").arg(request.targetPath));
    double headSeconds = 0, span = 0;
    roadsteps::expectNarratedFilm(request, firstSpoken, &headSeconds, &span);
    const double tailSeconds = mediatest::duration(request.tailClip);
    const QString film = request.targetPath;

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
