/*
 * Converts a procedure's colour between its stored number and a QColor, with empty standing for no
 * colour both ways.
 */
#include "FinishColor.h"

#include <QColor>

namespace FinishColor {

QVariant display(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull() || stored.toString().isEmpty())
        return QVariant();
    bool ok = false;
    const qlonglong v = stored.toLongLong(&ok);
    if (!ok)
        return QVariant();
    return QColor(QRgb(quint32(v) | 0xff000000u));
}

QVariant stored(const QVariant &edited)
{
    QColor c = edited.canConvert<QColor>() ? edited.value<QColor>() : QColor();
    if (!c.isValid())
        return QString();
    // Clearing the alpha leaves 0x00RRGGBB: opaque red gives 16711680, black gives 0.
    c.setAlpha(0);
    const qlonglong rgb = qlonglong(c.rgba());
    if (rgb == 0)
        return QString();
    return rgb;
}

} // namespace FinishColor
