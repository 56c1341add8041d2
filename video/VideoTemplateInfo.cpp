#include "VideoTemplateInfo.h"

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

int templateDurationMs(const QString &name)
{
    if (name == QStringLiteral("默认片头"))
        return 3666;
    if (name == QStringLiteral("默认片尾"))
        return 2750;
    return 0;
}
