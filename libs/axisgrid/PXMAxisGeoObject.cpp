/*
 * Ties a record to its net, which is created on demand and then kept for later requests.
 */
#include "PXMAxisGeoObject.h"

#include "PXMAxisNet.h"

PXMAxisGeoObject::PXMAxisGeoObject(ZYVAxisNet::AxisEdoInfo *record) : m_record(record) {}

PXMAxisGeoObject::~PXMAxisGeoObject()
{
    m_net = nullptr;
    m_geometry = nullptr;
}

vgx::CSceneNode *PXMAxisGeoObject::GetSceneNode()
{
    if (!m_net && !m_building) {
        // Clears the flag on leaving the block, even when the build throws, so the outer call
        // returns the net and a nested request gets null.
        struct Guard {
            bool &flag;
            ~Guard() { flag = false; }
        } guard{m_building};
        m_building = true;
        m_net = ZYVAxisNet::CreateAndBuildAxisNet(m_record);
    }
    return m_building ? nullptr : m_net.get();
}

void PXMAxisGeoObject::SetMatrix(const vgx::CMatrix4d &m)
{
    for (int i = 0; i < 16; ++i) m_matrix[i] = float(m[i]);
}

vgx::CRefPtr<vgx::CSceneNode> PXMAxisGeoObject::SceneNodeRef() { return GetSceneNode(); }
