/*
 * Produces credit clips and their GIF previews, and names the clips in the cache.
 * makeTemplateVideo renders the record to images through an off-screen layout and feeds them to
 * the video maker. The cache path comes from a hash of the record, so callers can look for a
 * finished clip before making one. Rendering uses widgets and therefore belongs on the GUI thread.
 */
#include "TemplateVideo.h"

#include "ProgressScope.h"
#include "VideoLayoutTemplate1.h"

#include <Global.h>
#include <KRVCommon.h>
#include <MediaCommands.h>
#include <MessageBoxes.h>
#include <ZYVProgressBar.h>

#include <vgx/CVideoMakerFFmpegImpl.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex g_folderMutex;
QString g_folder;

// Hashes a file's path, size and times instead of its content, so replacing a logo in place still
// changes the key. A missing file counts as size 0 with null times, and the key changes once the
// file appears.
void writeFileFacts(QDataStream &out, const QString &path)
{
    const QFileInfo info(resolveProgramPath(path));
    const bool exists = info.exists();
    out << info.absoluteFilePath() << qint64(exists ? info.size() : 0)
        << (exists ? info.lastModified() : QDateTime())
        << (exists ? info.birthTime() : QDateTime());
}

} // namespace

QList<QImage> renderTemplateFrames(const VideoTemplateInfo &info)
{
    ProgressScope scope(QStringLiteral("生成片头片尾关键帧..."), 2);
    scope.advance();
    VideoLayoutTemplate1 layout;
    // With this attribute show() lays out the widgets as for a visible window, but nothing appears
    // on the screen.
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    layout.applyTemplateInfo(info);
    QList<QImage> frames = layout.renderFrameList(&scope);
    scope.advance();
    return frames;
}

// Returns false for an empty list, and when the maker fails to begin or to finish; in the latter
// two cases the partial clip is deleted, so it cannot be taken for a cached one.
bool encodeFramesToVideo(const QString &clipPath, const QList<QImage> &frames)
{
    if (frames.isEmpty())
        return false;
    // One step before the frames and one after the re-encoding: 24 frames make 26 steps.
    ProgressScope scope(QStringLiteral("压缩片头片尾视频..."), frames.size() + 2);
    scope.advance();
    const QSize size = frames.first().size();
    vgx::CVideoMakerFFmpegImpl maker;
    // Encoded again below: lossless and cheap here.
    vgx::VideoMakerOptions options;
    options.lossless = true;
    maker.SetOptions(options);
    maker.SetOutPutFileName(clipPath.toUtf8().toStdString());
    maker.SetResolution(size.width(), size.height());
    maker.SetVideoFrameRate(VideoLayoutTemplate1::kFps);
    if (!maker.BeginMakeVideo()) {
        deleteFile(clipPath);
        QWidget *over = scope.progressBar() ? scope.progressBar()->parentWidget() : nullptr;
        showInformation(QStringLiteral("压缩视频出错!"), over);
        return false;
    }
    for (const QImage &frame : frames) {
        scope.advance();
        // The maker is set to the size of the first frame, so a frame of another size is left out,
        // though its progress step is still counted.
        if (frame.size() != size)
            continue;
        // The rows are handed over bottom first, as packed RGB. The stride has to go along because
        // QImage pads rows to 4 bytes: a width of 101 takes 303 bytes but a stride of 304.
        const QImage bottomUp = frame.convertToFormat(QImage::Format_RGB888).mirrored(false, true);
        maker.AppendFrameToVideo(bottomUp.constBits(), bottomUp.bytesPerLine());
    }
    const bool written = maker.EndMakeVideo();
    if (!written) {
        deleteFile(clipPath);
        return false;
    }
    GlobalUtils::reencodeVideo(clipPath);
    scope.advance();
    return true;
}

bool makeTemplateVideo(const QString &clipPath, const VideoTemplateInfo &info)
{
    QList<QImage> frames = renderTemplateFrames(info);
    const bool made = encodeFramesToVideo(clipPath, frames);
    frames.clear();
    return made;
}

QString templateVideoFolder()
{
    // The folder is copied under the lock and the disk is touched after it is released.
    QString folder;
    {
        QMutexLocker lock(&g_folderMutex);
        folder = g_folder;
    }
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/templatevideo");
    folder = QDir(folder).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

void setTemplateVideoFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderMutex);
    g_folder = folder;
}

// The order and the set of the fields are part of the key: changing either gives records new
// names, and clips cached so far are no longer found.
QString templateInfoKey(const VideoTemplateInfo &info)
{
    // Relative paths are taken against the program folder directly rather
    // than by changing the process's current folder.
    QByteArray bytes;
    {
        // The inner block ends the stream before the bytes are hashed.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << info.size;
        writeFileFacts(out, info.picLogo);
        out << info.textTitle;
        writeFileFacts(out, info.gifBackground);
    }
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString templateVideoPath(const VideoTemplateInfo &info)
{
    return templateVideoFolder() + QLatin1Char('/') + templateInfoKey(info) + QStringLiteral(".mp4");
}

QString previewGifPath(const QString &clipPath)
{
    const QFileInfo clip(clipPath);
    // Only the last suffix is cut: "a.b.mp4" gives "a.b.gif".
    return clip.absolutePath() + QLatin1Char('/') + clip.completeBaseName() + QStringLiteral(".gif");
}

QString makePreviewGif(const QString &clipPath, const QString &gifPath)
{
    if (!QFileInfo::exists(clipPath))
        return QLatin1Char('"') + clipPath + QStringLiteral("\"文件不存在...");
    ProgressScope scope(QStringLiteral("生成预览视频..."), 2);
    scope.advance();
    const QString result = GlobalUtils::convertVideoToGif(clipPath, gifPath);
    scope.advance();
    return result;
}
