/*
 * Creates geometry objects from an archive and supplies the base class defaults. A type code at
 * the head of the data selects a creator in the registry, and the new object then reads itself
 * through Serialize. The byte overloads wrap memory in a stream and use the same path.
 */
#include "vgx/CGeometry.h"

#include "vgx/CArc2d.h"
#include "vgx/CArc3d.h"
#include "vgx/CCylinderBody.h"
#include "vgx/CLine2d.h"
#include "vgx/CLine3d.h"
#include "vgx/CPlane.h"
#include "vgx/CPolyhedronBody.h"
#include "vgx/CSphere.h"

#include <vgx/XDbArchive.h>
#include <vgx/XMemStream.h>

#include <map>

namespace vgx {

namespace {

std::map<int, CGeometry::Creator> &registry()
{
    // Built on first use, so a call from another static initialiser finds the built-in types
    // present.
    static std::map<int, CGeometry::Creator> types = {
        {GEOM_SPHERE, [] { return new CSphere; }},
        {GEOM_CYLINDER, [] { return new CCylinderBody; }},
        {GEOM_POLYHEDRON, [] { return new CPolyhedronBody; }},
        {GEOM_PLANE, [] { return new CPlane; }},
        {GEOM_LINE3D, [] { return new CLine3d; }},
        {GEOM_ARC3D, [] { return new CArc3d; }},
        {GEOM_LINE2D, [] { return new CLine2d; }},
        {GEOM_ARC2D, [] { return new CArc2d; }},
    };
    return types;
}

} // namespace

bool CGeometry::Serialize(XDbArchive &ar, int serializeType)
{
    (void)serializeType;
    return SerializeNormal(ar) && ar.Good();
}

bool CGeometry::SerializeNormal(XDbArchive &)
{
    return true;
}

bool CGeometry::Tessellate(const CMeshParameter &, CMeshBuffers &) const
{
    return false;
}

void CGeometry::RegisterType(int typeCode, Creator creator)
{
    // A creator replaces any earlier one for the code; an empty one removes the entry.
    if (creator)
        registry()[typeCode] = std::move(creator);
    else
        registry().erase(typeCode);
}

CGeometry *CGeometry::CreateGeometry(XDbArchive &ar)
{
    const int64_t pos = ar.Tell();
    const int32_t code = ar.ReadInt32();
    // The code is only peeked at: SerializeNormal of the chosen type reads it again itself.
    ar.Seek(pos);
    if (!ar.Good()) return nullptr;
    auto it = registry().find(code);
    if (it == registry().end()) return nullptr;
    CGeometry *g = it->second();
    if (!g) return nullptr;
    // A reference is held while loading, so failure can release the object with Unref. On success
    // UnrefNoDelete drops it again without destroying what is returned.
    g->Ref();
    if (!g->Serialize(ar, 0)) {
        g->Unref();
        // Back to the start of the record, so the caller may handle the data in another way.
        ar.Seek(pos);
        return nullptr;
    }
    g->UnrefNoDelete();
    return g;
}

CGeometry *CGeometry::CreateGeometry(const void *data, int64_t size)
{
    XMemStream stream(data, size, -1);
    XDbArchiveImpl ar(&stream, true);
    return CreateGeometry(ar);
}

CGeometry *CGeometry::CreateGeometry(const std::vector<uint8_t> &bytes)
{
    return CreateGeometry(bytes.data(), int64_t(bytes.size()));
}

std::vector<uint8_t> CGeometry::ToBytes(CGeometry &geometry)
{
    XMemStream stream;
    XDbArchiveImpl ar(&stream, false);
    geometry.Serialize(ar, 0);
    return stream.TakeBytes();
}

} // namespace vgx
