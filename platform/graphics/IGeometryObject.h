#pragma once
#include <vgx/CGeometry.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QString>

#include <cstdint>

// One geometry object of a drawable thing: a list of geometries, possibly a
// scene node made from them, and a matrix. The base answers are neutral
// (nothing held); implementations override what they carry. The method
// order is part of the interface.
class IGeometryObject
{
public:
    virtual ~IGeometryObject() = default;

    // Geometry at an index below the count (a new reference), else null.
    virtual vgx::CRefPtr<vgx::CGeometry> GetGeometry(int32_t index) const;
    virtual int32_t GetGeometryCount() const { return 0; }
    virtual vgx::CRefPtr<vgx::CGeometry> GetSourceGeometry() const { return {}; }
    virtual vgx::CRefPtr<vgx::CGeometry> GetDisplayGeometry() const { return {}; }
    // Scene node shown for the geometry; null when there is none.
    virtual vgx::CSceneNode *GetSceneNode() { return nullptr; }
    virtual void SetMatrix(const vgx::CMatrix4d &) {}
    virtual const vgx::CMatrix4d &GetMatrix() const;
    virtual bool IsModified() const { return false; }
    virtual bool IsHidden() const { return false; }
    // True for auxiliary geometry (grids, guides) rather than model solids.
    virtual bool IsAuxiliary() const { return false; }
    virtual void *GetUserData() const { return nullptr; }
    virtual void Invalidate() {}
    virtual const QString &GetName() const;
};
