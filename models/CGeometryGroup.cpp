/*
 * Keeps its own clones of the geometries it is given, so later changes to the originals do not
 * reach the group. Transforming, measuring and writing are passed on to the children in list
 * order.
 */
#include "CGeometryGroup.h"

#include "QemtGeometry.h"

#include <vgx/XDbArchive.h>

CGeometryGroup::CGeometryGroup(const CGeometryGroup &o) : vgx::CGeometry(o)
{
    // Cloned rather than shared, since Transform changes the children in place.
    for (const auto &c : o.m_children)
        m_children.emplace_back(c->Clone());
}

bool CGeometryGroup::SerializeNormal(vgx::XDbArchive &ar)
{
    if (!vgx::CGeometry::SerializeNormal(ar))
        return false;
    (void)ar.GetGeometryVersion();
    int32_t type = kTypeCode;
    ar.Serialize(type);
    int32_t n = int32_t(m_children.size());
    // The count comes before the children, as loading relies on it to know how many to read.
    ar.Serialize(n);
    if (ar.IsLoading()) {
        m_children.clear();
        if (n < 0)
            return false;
        bool ok = true;
        for (int32_t i = 0; i < n && ar.Good(); ++i) {
            vgx::CRefPtr<vgx::CGeometry> child = qemtarchive::readChild(ar, ok);
            if (!ok)
                return false;
            // An unknown child has no length to skip it by: the children
            // after it cannot be found either.
            if (!child)
                break;
            m_children.push_back(child);
        }
    } else {
        for (const auto &c : m_children)
            c->Serialize(ar, 1);
    }
    return ar.Good();
}

bool CGeometryGroup::Transform(const vgx::CMatrix4d &m)
{
    for (const auto &c : m_children)
        c->Transform(m);
    return true;
}

bool CGeometryGroup::GetBoundingBox(vgx::CBox3d &box, bool exact) const
{
    bool any = false;
    for (const auto &c : m_children)
        any = c->GetBoundingBox(box, exact) || any;
    return any;
}

void CGeometryGroup::add(const vgx::CGeometry *geometry)
{
    if (geometry)
        m_children.emplace_back(geometry->Clone());
}

const vgx::CGeometry *CGeometryGroup::at(int index) const
{
    return index >= 0 && index < count() ? m_children[size_t(index)].get() : nullptr;
}

void CGeometryGroup::removeAt(int index)
{
    // Later children move down by one index.
    if (index >= 0 && index < count())
        m_children.erase(m_children.begin() + index);
}
