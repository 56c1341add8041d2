/*
 * Pairs a cloned child geometry with a render state. Transforming and measuring concern the child
 * alone, while serialization handles the child first and the state after it. Callers get and give
 * copies, except through the read-only accessors.
 */
#include "CRenderGeo.h"

#include "QemtGeometry.h"

#include <vgx/XDbArchive.h>

CRenderGeo::CRenderGeo(const CRenderGeo &o) : vgx::CGeometry(o), m_state(o.m_state)
{
    // A clone of its own, so transforming one copy leaves the other's child in place.
    if (o.m_child)
        m_child = o.m_child->Clone();
}

bool CRenderGeo::SerializeNormal(vgx::XDbArchive &ar)
{
    if (!vgx::CGeometry::SerializeNormal(ar))
        return false;
    (void)ar.GetGeometryVersion();
    int32_t type = kTypeCode;
    ar.Serialize(type);
    if (ar.IsLoading()) {
        bool ok = true;
        m_child = qemtarchive::readChild(ar, ok);
        if (!ok)
            return false;
    } else if (m_child) {
        m_child->Serialize(ar, 1);
    }
    uint32_t primitive = uint32_t(m_state.primitiveType);
    // The value passes through an unsigned local of the same width, in both directions, so the
    // bits survive: flags of -1 go out as 65535 and come back as -1.
    ar.Serialize(primitive);
    m_state.primitiveType = int32_t(primitive);
    uint16_t flags = uint16_t(m_state.flags);
    ar.Serialize(flags);
    m_state.flags = int16_t(flags);
    // From here on the order of the calls is the stored layout; moving a field would shift those
    // after it.
    ar.Serialize(m_state.linePattern);
    ar.Serialize(m_state.lineWidth);
    ar.Serialize(m_state.stippleFactor);
    qemtarchive::serializeColor(ar, m_state.lineColor);
    // The alpha bytes of ambient and specular sit crosswise: each follows
    // the other colour's red, green and blue.
    ar.Serialize(m_state.ambient.r);
    ar.Serialize(m_state.ambient.g);
    ar.Serialize(m_state.ambient.b);
    ar.Serialize(m_state.specular.a);
    ar.Serialize(m_state.specular.r);
    ar.Serialize(m_state.specular.g);
    ar.Serialize(m_state.specular.b);
    ar.Serialize(m_state.ambient.a);
    qemtarchive::serializeColor(ar, m_state.emissive);
    ar.Serialize(m_state.shininess);
    ar.Serialize(m_state.lineStyle);
    ar.Serialize(m_state.extraValue);
    qemtarchive::serializeColor(ar, m_state.surfaceColor);
    return ar.Good();
}

bool CRenderGeo::Transform(const vgx::CMatrix4d &m)
{
    if (m_child && !qemtarchive::isIdentity(m))
        m_child->Transform(m);
    return true;
}

bool CRenderGeo::GetBoundingBox(vgx::CBox3d &box, bool exact) const
{
    // Without a child the box is left as it was.
    return m_child ? m_child->GetBoundingBox(box, exact) : false;
}

int CRenderGeo::getChild(vgx::CRefPtr<vgx::CGeometry> &child) const
{
    // The caller may change the result freely, since it is not the stored child. The status is 0
    // even when there is none.
    child = m_child ? m_child->Clone() : nullptr;
    return 0;
}

void CRenderGeo::setChild(const vgx::CGeometry *child)
{
    // The clone is made before the old child is released, so passing this object's own child()
    // works.
    m_child = child ? child->Clone() : nullptr;
}

int CRenderGeo::getRenderState(CRenderState *state) const
{
    if (state)
        *state = m_state;
    return 0;
}

void CRenderGeo::setRenderState(const CRenderState &state)
{
    m_state = state;
}
