/*
 * Supplies the credit record's default title, unpacks the record from a QVariant, registers its
 * metatype, and works out a credit's running time from the frame count of its background gif.
 */
#include "VideoTemplateInfo.h"

#include "VideoLayoutTemplate1.h"

#include <QImageReader>

#include <algorithm>

QString VideoTemplateInfo::defaultTitle()
{
    return QStringLiteral(
        "<html><head/><body><p align=\"center\"><span style=\" font-size:36pt; color:#dfdf00; \">"
        "ZYV+技术管理系统</span></p><p align=\"center\"><span style=\" font-size:36pt; color:#dfdf00; \">"
        "技术交底</span></p></body></html>");
}

VideoTemplateInfo VideoTemplateInfo::fromVariant(const QVariant &value)
{
    if (value.canConvert<VideoTemplateInfo>())
        return value.value<VideoTemplateInfo>();
    return VideoTemplateInfo();
}

void VideoTemplateInfo::registerMetaType()
{
    static const int id = qRegisterMetaType<VideoTemplateInfo>("VideoTemplateInfo");
    Q_UNUSED(id);
}

int templateDurationMs(const VideoTemplateInfo &info)
{
    if (info.name.isEmpty())
        return 0;
    QImageReader reader(resolveProgramPath(info.gifBackground));
    // The reader may report a negative count on an error; the clamp turns that into a length of 0.
    const int frames = std::max(0, reader.imageCount());
    return frames * 1000 / VideoLayoutTemplate1::kFps;
}
