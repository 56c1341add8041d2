/*
 * Adapts a picture element of the view's layer to callers that use std::wstring paths, and adds a
 * layer number fixed at construction.
 */
#include "PictureEntity.h"

#include <QString>

PictureEntity::PictureEntity(const vgx::CVec2f &pos, const std::wstring &path, int width, int height, int layer)
    : vgx::CPictureLayerElement(pos, QString::fromStdWString(path), width, height), m_layer(layer)
{
}

void PictureEntity::SetData(const vgx::CVec2f &pos, const std::wstring &path, int width, int height)
{
    vgx::CPictureLayerElement::SetData(pos, QString::fromStdWString(path), width, height);
}

// Gives back position and size only, not the path or layer.
void PictureEntity::GetData(vgx::CVec2f &pos, int &width, int &height) const
{
    pos = GetPos();
    width = GetWidth();
    height = GetHeight();
}
