/*
 * Finds the file record behind the animation, then uploads the film under that record's file id
 * and name. Success leaves error untouched.
 */
#include "AnimationVideoUpload.h"

#include <Global.h>
#include <NetworkDataServer.h>
#include <NodeModelFileRecord.h>
#include <SyncError.h>
#include <ZYVProgressBar.h>

#include <QVTRecord.h>

namespace {

// The progress window is shown for the upload and hidden on every way out.
struct ProgressShown {
    ProgressShown()
    {
        if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
            bar->ShowImmediately();
    }
    ~ProgressShown()
    {
        if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
            bar->hide();
    }
};

} // namespace

bool uploadVideo(quint64 animationId, const QString &videoPath, QString &error)
{
    // Must stay a named local: its destructor hides the window on each return below, after the
    // blocking work is over.
    ProgressShown shown;
    const QVTRecord history = nodeModelFileRecord(animationId);
    if (history.isNull()) {
        error = QStringLiteral("视频对应节点模型可能被其他人修改，请及时更新项目数据！");
        return false;
    }
    NetworkDataServer client;
    if (client.uploadAnimationVideo(videoPath, history.asUInt64(QStringLiteral("node_model_file_id")),
                                    history.asString(QStringLiteral("file_name"))))
        return true;
    // A failed upload can come without an error object; the caller then gets false with an empty
    // text.
    error = client.lastError() ? client.lastError()->message() : QString();
    return false;
}
