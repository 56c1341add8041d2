#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CRefPtr.h>

#include <vector>

// An ordered list of geometries of a QEMT package (type code 3001).
class CGeometryGroup : public vgx::CGeometry
{
public:
    static constexpr int kTypeCode = 3001;

    CGeometryGroup() = default;
    CGeometryGroup(const CGeometryGroup &o);

    int GetType() const override { return kTypeCode; }
    vgx::CGeometry *Clone() const override { return new CGeometryGroup(*this); }
    size_t ObjectSize() const override { return sizeof(*this); }
    // A child that neither the library nor the package's own reader knows
    // is left out, and so are the children after it.
    bool SerializeNormal(vgx::XDbArchive &ar) override;
    bool Transform(const vgx::CMatrix4d &m) override;
    bool GetBoundingBox(vgx::CBox3d &box, bool exact = true) const override;
    void Free() override { clear(); }

    // Appends a copy (nothing for null).
    void add(const vgx::CGeometry *geometry);
    int count() const { return int(m_children.size()); }
    const vgx::CGeometry *at(int index) const;
    // Does nothing for an index outside 0 .. count() - 1.
    void removeAt(int index);
    void clear() { m_children.clear(); }

protected:
    ~CGeometryGroup() override = default;

private:
    std::vector<vgx::CRefPtr<vgx::CGeometry>> m_children;
};
