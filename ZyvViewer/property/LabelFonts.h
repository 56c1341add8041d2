#pragma once
// The Windows faces the labels name, mapped once to installed CJK faces:
// "微软雅黑" to Noto Sans CJK SC, "宋体" to Noto Serif CJK SC.
#include <QFont>

namespace LabelFonts {

void install();
// A label line's font: family "微软雅黑", the point size, bold or not.
QFont lineFont(int pointSize, bool bold);
// The caption under the QR code: 9 pt "宋体".
QFont captionFont();

} // namespace LabelFonts
