/*
 * Lists a tool bar's direct tool buttons and tries to load their icons and the style sheet's
 * images, noting the failures.
 */
#include "BarPictures.h"

#include <QPixmap>
#include <QRegularExpression>
#include <QToolButton>

namespace testsupport {

BarPictures barPictures(const QWidget *bar)
{
    BarPictures out;
    for (const QToolButton *b : bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        out.buttons << b->objectName();
        const QIcon icon = b->icon();
        // An icon can offer sizes and still give no pixmap, so it is rendered at the button's own
        // icon size.
        if (icon.availableSizes().isEmpty() || icon.pixmap(b->iconSize()).isNull())
            out.missing << b->objectName() + QStringLiteral(": icon");
    }
    static const QRegularExpression url(QStringLiteral(R"(url\(\s*([^)\s]+)\s*\))"));
    auto it = url.globalMatch(bar->styleSheet());
    while (it.hasNext()) {
        const QString path = it.next().captured(1);
        if (QPixmap(path).isNull())
            out.missing << QStringLiteral("style: ") + path;
    }
    return out;
}

} // namespace testsupport
