#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CReferenced.h>

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vgx {

class CMeshParameter;
class XDbArchive;
struct CMeshBuffers;

// Serialisable, reference-counted geometry with a type code. The archive
// form of a geometry starts with its type code (the base writes nothing),
// so CreateGeometry can peek at it.
class CGeometry : public CReferenced {
public:
    using Creator = std::function<CGeometry *()>;

    virtual int GetType() const = 0;
    virtual CGeometry *Clone() const = 0;
    virtual size_t ObjectSize() const { return sizeof(*this); }

    // 0 normal, 1 nested: both run the normal form.
    virtual bool Serialize(XDbArchive &ar, int serializeType = 0);
    virtual bool SerializeNormal(XDbArchive &ar);

    virtual bool Transform(const CMatrix4d &m) = 0;
    // Extends the box by the geometry's extent.
    virtual bool GetBoundingBox(CBox3d &box, bool exact = true) const = 0;
    // Releases owned parts (groups free their children).
    virtual void Free() {}
    // Triangles and lines of the geometry; false when it cannot be meshed.
    virtual bool Tessellate(const CMeshParameter &param, CMeshBuffers &out) const;

    // Registers a creator for a type code; a later one replaces an earlier.
    static void RegisterType(int typeCode, Creator creator);
    // Reads one geometry; null (and the archive left at its position) for
    // an unknown code or a failed read.
    static CGeometry *CreateGeometry(XDbArchive &ar);
    static CGeometry *CreateGeometry(const std::vector<uint8_t> &bytes);
    static CGeometry *CreateGeometry(const void *data, int64_t size);
    // Writes the geometry's archive form.
    static std::vector<uint8_t> ToBytes(CGeometry &geometry);

    // Reads a geometry from its text form (the plane curves, see the
    // layer's README); null for any text outside the form. Never throws and
    // never reads past the view.
    static CGeometry *LoadFromStr(std::string_view text);
    static CGeometry *LoadFromStr(QStringView text);
    // The text form of a geometry; empty for kinds without one.
    static std::string ToStr(const CGeometry &geometry);

protected:
    ~CGeometry() override = default;
};

// Built-in type codes.
enum EnGeometryType {
    GEOM_SPHERE = 101,
    GEOM_CYLINDER = 102,
    GEOM_POLYHEDRON = 103,
    GEOM_PLANE = 104,
    GEOM_LINE3D = 201,
    GEOM_ARC3D = 202,
    GEOM_LINE2D = 211,
    GEOM_ARC2D = 212,
};

} // namespace vgx
