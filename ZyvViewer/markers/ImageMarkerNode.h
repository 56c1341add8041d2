#pragma once
// A record's picture in the 3D view: a textured square of fixed pixel size
// standing on a world point, drawn over the model, pickable, with a normal
// and a selected picture ("<program>/marker/<group>[-选择].png").
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>
#include <vgx/CVec3.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <QString>

class MarkerGroup;
using FLOORID = quint64;

class ImageMarkerNode : public vgx::CVectorGraphics2D
{
public:
    ImageMarkerNode(MarkerGroup *group, const vgx::CVec3<float> &position, quint64 markerId, FLOORID floorId,
                    double scale);

    void AddRenderable(vgx::CRenderable *renderable) override;
    void setSelected(bool selected);
    bool isSelected() const { return m_bSelected; }
    MarkerGroup *group() const { return m_pGroup; }
    quint64 markerId() const { return m_markerId; }
    FLOORID floorId() const { return m_floorId; }
    double size() const { return m_dSize; }
    QString imagePath() const;
    vgx::CStateSet *stateSet() const { return m_pStateSet.get(); }

protected:
    ~ImageMarkerNode() override;

private:
    void buildRenderable();
    void setTexture();

    double m_dSize = 32;
    bool m_bSelected = false;
    vgx::CRefPtr<vgx::CStateSet> m_pStateSet;
    MarkerGroup *m_pGroup = nullptr;
    quint64 m_markerId = 0;
    FLOORID m_floorId = 0;
};

// Gives a visual node a lit material with the picture as its texture.
void applyTexturedMaterial(vgx::CVisualNode *node, const QString &imagePath);
