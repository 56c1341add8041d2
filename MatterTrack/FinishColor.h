#pragma once
// A procedure's "finish_color": an integer 0xRRGGBB, empty for none. Black
// is stored as empty; the alpha of an edited colour is ignored.
#include <QVariant>

namespace FinishColor {

// The colour shown for a stored value: an opaque QColor, or an invalid
// QVariant for an empty value.
QVariant display(const QVariant &stored);
// The value stored for an edited colour (a QColor or anything that converts
// to one): its 0xRRGGBB, or the empty text for black or no colour.
QVariant stored(const QVariant &edited);

} // namespace FinishColor
