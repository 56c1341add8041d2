/*
 * Adapts a text element of the view's layer to callers that use std::wstring, and centres its
 * bounds horizontally.
 */
#include "TextEntity.h"

#include <QString>

TextEntity::TextEntity(const vgx::CVec2f &pos, const std::wstring &text, float fontSize,
                       const vgx::CColor &textColor, const vgx::CColor &background)
    : vgx::CTextLayerElement(pos, QString::fromStdWString(text), fontSize, textColor, background)
{
}

void TextEntity::GetData(vgx::CVec2f &pos, std::wstring &text, float &fontSize, vgx::CColor &textColor) const
{
    pos = GetPos();
    text = GetText().toStdWString();
    fontSize = GetFontSize();
    textColor = GetTextColor();
}

QRectF TextEntity::Bounds(const QSize &view) const
{
    QRectF box = vgx::CTextLayerElement::Bounds(view);
    // Moves the box by half its width: one from 100 to 140 becomes 80 to 120.
    box.moveLeft(box.left() - box.width() / 2);
    return box;
}
