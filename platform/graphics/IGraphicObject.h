#pragma once
#include "IGeometryObject.h"

#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CSceneNode.h>

#include <cstdint>
#include <memory>

// One drawable thing of a model: made of geometry objects, with a
// placement (row-vector matrix) applying to all of them. The base answers
// are neutral; implementations override what they carry. The method order
// is part of the interface.
class IGraphicObject
{
public:
    virtual ~IGraphicObject() = default;

    virtual uint64_t GetId() const { return 0; }
    virtual int32_t GetGeometryCount() const { return 0; }
    // Geometry object at an index below the count; empty otherwise.
    virtual std::shared_ptr<IGeometryObject> GetGeometry(int32_t index) const;
    virtual void Update() {}
    virtual void *GetUserData() const { return nullptr; }
    virtual void SetMatrix(const vgx::CMatrix4d &) {}
    virtual vgx::CMatrix4d GetMatrix() const { return {}; }
    virtual vgx::CMatrix4d GetPlacement(int index = 0) const;
    virtual void Invalidate() {}
    virtual void Refresh() {}
    virtual void *GetOwner() const { return nullptr; }
    virtual void ReleaseCache() {}
    virtual int32_t GetLevel() const { return -1; }
    virtual bool IsSelected() const { return false; }
    // Extent of the object; the base gives an empty box (minimum +inf,
    // maximum -inf on every axis).
    virtual const vgx::CBox3f &GetBoundingBox() const;
    virtual void Detach() {}
    virtual void *GetExtension() const { return nullptr; }

    // Scene node the viewer shows for the object; null when there is none.
    virtual vgx::CSceneNode *GetNode() const { return nullptr; }
    virtual void SetTransformation(const vgx::CMatrix4d &) {}
};
