#pragma once
#include <vgx/CTextLayerElement.h>

#include <string>

namespace vgx {
class CViewer;
}

// A text on a background box over the view: pos is the middle of the box's
// lower edge as fractions of the view (x from the left, y from the bottom),
// so that a subtitle at x 0.5 stands centred however long it is; the font
// size is in pixels, the background colour's alpha is used. SetClip wipes
// the box in or out.
class TextEntity : public vgx::CTextLayerElement
{
public:
    TextEntity(const vgx::CVec2f &pos, const std::wstring &text, float fontSize, const vgx::CColor &textColor,
               const vgx::CColor &background);

    void GetData(vgx::CVec2f &pos, std::wstring &text, float &fontSize, vgx::CColor &textColor) const;
    QRectF Bounds(const QSize &view) const override;

    void SetViewer(vgx::CViewer *viewer) { m_viewer = viewer; }
    vgx::CViewer *GetViewer() const { return m_viewer; }

protected:
    ~TextEntity() override = default;

private:
    vgx::CViewer *m_viewer = nullptr;
};
