/*
 * Builds the label fonts by their Windows family names and, before the first one is made,
 * registers the substitutes Qt falls back on where those families are not installed.
 */
#include "LabelFonts.h"

namespace LabelFonts {

void install()
{
    static const bool done = [] {
        const QString yahei = QStringLiteral("微软雅黑");
        const QString song = QStringLiteral("宋体");
        // insertSubstitutions() appends to a family's list, so old entries are removed first;
        // otherwise they would be tried before these.
        QFont::removeSubstitutions(yahei);
        QFont::removeSubstitutions(song);
        QFont::insertSubstitutions(yahei, {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
        QFont::insertSubstitutions(song, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
        return true;
    }();
    Q_UNUSED(done);
}

QFont lineFont(int pointSize, bool bold)
{
    install();
    QFont font;
    font.setFamily(QStringLiteral("微软雅黑"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

QFont captionFont()
{
    install();
    QFont font;
    font.setFamily(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setBold(false);
    return font;
}

} // namespace LabelFonts
