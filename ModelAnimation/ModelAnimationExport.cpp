// The page's video export and speech settings.
#include "ModelAnimation.h"

#include "AnimationVideoUpload.h"

#include <AniActionManager.h>
#include <DlgTextToSpeechSetting.h>
#include <DocumentFrameSource.h>
#include <ExportAniVideoDlg.h>
#include <KeyFrameEdit.h>
#include <ModelViewerWidget.h>
#include <SpeechFiles.h>
#include <VideoExportRun.h>

#include <QMessageBox>

void ModelAnimation::slotTextToSpeechSetting(const QString &str)
{
    DlgTextToSpeechSetting dlg(str, this);
    dlg.exec();
}

void ModelAnimation::slotExportVedio()
{
    if (!m_idCurAnimation)
        return;
    AniActionManager *doc = AniActionManager::instance();
    ExportAniVideoDlg dlg(QStringLiteral("动画视频"), this);
    dlg.setViewportRatio(m_nRatioIndex);
    dlg.setMemoryKey(m_idCurAnimation);
    connect(&dlg, &ExportAniVideoDlg::sigTextToSpeechSetting, this, &ModelAnimation::slotTextToSpeechSetting);
    // The range handed to the dialog is the whole animation; what the user makes of it is read
    // back after the dialog is accepted.
    dlg.setTimeRange(0, doc->totalDuration());
    if (dlg.exec() != QDialog::Accepted)
        return;

    VideoExportRequest request;
    // parseResolutionText fills width and height from the dialog's text. Text it rejects ends the
    // export here, before a frame is recorded.
    if (!VideoExportRun::parseResolutionText(dlg.resolutionText(), request.width, request.height)) {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("分辨率无效!"));
        return;
    }
    // The int casts cut off a fraction, so 12.9 would become second 12.
    request.startSecond = int(dlg.startSecond());
    request.endSecond = int(dlg.endSecond());
    request.targetPath = dlg.outputPath();
    request.headClip = dlg.headClip(request.headMs);
    request.tailClip = dlg.tailClip(request.tailMs);
    request.narration = exportNarrationEnabled;
    request.upload = exportUploadEnabled;
    request.animationId = m_idCurAnimation;
    // Read after the dialog has closed, so the settings used are those the document holds at that
    // moment.
    request.speech = doc->textToSpeechSettings();
    exportVideo(request);
}

// Takes its settings from the request rather than from the dialog, so it needs no dialog to run.
// prepare, if given, is called last, when narration and upload are already set, and can therefore
// replace them.
VideoExportRun::Outcome ModelAnimation::exportVideo(const VideoExportRequest &request,
                                                    const std::function<void(VideoExportRun &)> &prepare)
{
    AniActionManager *doc = AniActionManager::instance();
    // The film shows the animation, not what is selected on the page.
    m_pViewer->selectionSet().clear();
    // The source must be declared before the run: locals are destroyed in reverse order, so it
    // outlives the run that points at it.
    DocumentFrameSource source(doc, m_pViewer->sceneViewer(), uint32_t(m_keyFrameEdit->currentTime()),
                               m_pViewer->height());
    // Subtitles, logos and dimensions are laid out for the film's height
    // while it is recorded, and for the view's again afterwards.
    source.setOverlayRefresh([doc] { doc->refreshOverlays(); });
    VideoExportRun run(&source, this);
    const QString folder = speechVoiceFolder(request.speech);
    run.setDocumentNarration(doc, folder);
    // Copied so that the upload closure holds the id itself and no reference to the request.
    const quint64 animationId = request.animationId;
    run.setUpload([animationId](const QString &path, QString &error) { return uploadVideo(animationId, path, error); });
    if (prepare)
        prepare(run);
    return run.run(request);
}
