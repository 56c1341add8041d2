// The frame's style sheets name Windows fonts; map them to an installed CJK
// font so Chinese texts keep one consistent face.
#include <QCoreApplication>
#include <QFont>

namespace {

void installFontSubstitutes()
{
    const QStringList fallbacks = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
                                   QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                   QStringLiteral("Droid Sans Fallback")};
    for (const char *family : {"Microsoft YaHei UI", "Microsoft Yahei", "Microsoft YaHei"}) {
        if (QFont::substitutes(QString::fromLatin1(family)).isEmpty())
            QFont::insertSubstitutions(QString::fromLatin1(family), fallbacks);
    }
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFontSubstitutes)
