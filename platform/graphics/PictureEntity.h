#pragma once
#include <vgx/CTextLayerElement.h>

#include <string>

namespace vgx {
class CViewer;
}

// A picture over the view: pos is its lower-left corner as fractions of
// the view (origin lower left), the size is in pixels. The caller adds it
// to a viewport and tells it the viewer (SetViewer). A missing file draws
// nothing.
class PictureEntity : public vgx::CPictureLayerElement
{
public:
    // layer: the drawing layer of the element among the overlays (kept).
    PictureEntity(const vgx::CVec2f &pos, const std::wstring &path, int width, int height, int layer = 50);

    vgx::CVec2f getPos() const { return GetPos(); }
    void SetData(const vgx::CVec2f &pos, const std::wstring &path, int width, int height);
    void GetData(vgx::CVec2f &pos, int &width, int &height) const;
    int Layer() const { return m_layer; }

    void SetViewer(vgx::CViewer *viewer) { m_viewer = viewer; }
    vgx::CViewer *GetViewer() const { return m_viewer; }

protected:
    ~PictureEntity() override = default;

private:
    int m_layer;
    vgx::CViewer *m_viewer = nullptr;
};
