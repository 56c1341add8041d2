#pragma once
#include "PXMAuxiliaryGeoObject.h"

#include <vgx/CMatrix4.h>

class PXMAxisNet;
namespace ZYVAxisNet {
class AxisEdoInfo;
}

// Geometry object of an axis-grid record: makes, builds and keeps the
// record's net on the first request.
class LATTAN_EXPORT PXMAxisGeoObject : public PXMAuxiliaryGeoObject {
public:
    explicit PXMAxisGeoObject(ZYVAxisNet::AxisEdoInfo *record);
    ~PXMAxisGeoObject() override;

    // The net, made and built on the first request; null while the net is
    // being built (a reference back to it answers nothing) and when the
    // record fits no net kind (the next request tries again).
    vgx::CSceneNode *GetSceneNode() override;
    void SetMatrix(const vgx::CMatrix4d &m) override;
    bool IsAuxiliary() const override { return true; }
    void *GetUserData() const override { return nullptr; }

    vgx::CRefPtr<vgx::CSceneNode> SceneNodeRef();
    const vgx::CMatrix4f &GetFloatMatrix() const { return m_matrix; }
    bool IsBuilding() const { return m_building; }

private:
    ZYVAxisNet::AxisEdoInfo *m_record;
    vgx::CMatrix4f m_matrix;
    vgx::CRefPtr<PXMAxisNet> m_net;
    bool m_building = false;
};
