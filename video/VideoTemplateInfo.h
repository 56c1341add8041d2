#pragma once
// One head or tail credit: template name, frame size, logo, title (HTML)
// and animated background. Travels in QVariant properties.
#include <QMetaType>
#include <QSize>
#include <QString>
#include <QVariant>

struct VideoTemplateInfo
{
    QString name;
    QSize size = QSize(480, 270);
    QString picLogo = QStringLiteral(":/VideoTitleCredits/Res/Pic/VideoTitleCredits/logo_korvan_colour.png");
    QString textTitle = defaultTitle();
    // A relative path is taken relative to the program folder.
    QString gifBackground = QStringLiteral("VideoTitleCredits/video_head_1.gif");

    static QString defaultTitle();
    // A copy of the record the variant holds, else the default record.
    static VideoTemplateInfo fromVariant(const QVariant &value);
    // Registers the type under the name "VideoTemplateInfo".
    static void registerMetaType();
};

Q_DECLARE_METATYPE(VideoTemplateInfo)

// The clip length of a credit: the frames of its animated background at
// the credit's 12 frames a second (the default head's 44 frames: 3666 ms),
// as the credit layout plays them; 0 for a record without a template (no
// name) or a background that cannot be read.
int templateDurationMs(const VideoTemplateInfo &info);
