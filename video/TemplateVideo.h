#pragma once
// Credit clips: rendered off screen, encoded at 12 frames per second through
// the video maker, re-encoded to 25, cached under a hash of the record in
// the program folder's "templatevideo". Nothing deletes the cache.
#include "VideoTemplateInfo.h"

#include <QImage>
#include <QList>
#include <QString>

QList<QImage> renderTemplateFrames(const VideoTemplateInfo &info);
bool encodeFramesToVideo(const QString &clipPath, const QList<QImage> &frames);
bool makeTemplateVideo(const QString &clipPath, const VideoTemplateInfo &info);

// The cache folder, made when missing.
QString templateVideoFolder();
// Moves the cache (tests); an empty path restores the program folder's.
void setTemplateVideoFolder(const QString &folder);
// MD5 (lower-case hex) of size, logo file facts, title and gif file facts;
// the name takes no part.
QString templateInfoKey(const VideoTemplateInfo &info);
QString templateVideoPath(const VideoTemplateInfo &info);
// Beside the clip, its base name with ".gif".
QString previewGifPath(const QString &clipPath);
// Empty on success, else the error text.
QString makePreviewGif(const QString &clipPath, const QString &gifPath);
