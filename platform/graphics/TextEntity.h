#pragma once
#include <vgx/CTextLayerElement.h>

#include <string>

namespace vgx {
class CViewer;
}

// A text on a background box over the view: pos is the box's lower-left
// corner as fractions of the view, the font size is in pixels, the
// background colour's alpha is used. SetClip wipes the box in or out.
class TextEntity : public vgx::CTextLayerElement
{
public:
    TextEntity(const vgx::CVec2f &pos, const std::wstring &text, float fontSize, const vgx::CColor &textColor,
               const vgx::CColor &background);

    void GetData(vgx::CVec2f &pos, std::wstring &text, float &fontSize, vgx::CColor &textColor) const;

    void SetViewer(vgx::CViewer *viewer) { m_viewer = viewer; }
    vgx::CViewer *GetViewer() const { return m_viewer; }

protected:
    ~TextEntity() override = default;

private:
    vgx::CViewer *m_viewer = nullptr;
};
