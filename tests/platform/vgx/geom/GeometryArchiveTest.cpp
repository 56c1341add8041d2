// Archive forms of the geometries and the type factory.
#include <vgx/CArc3d.h>
#include <vgx/CCylinderBody.h>
#include <vgx/CLine3d.h>
#include <vgx/CMeshBuffers.h>
#include <vgx/CMeshParameter.h>
#include <vgx/CPlane.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSphere.h>
#include <vgx/XBodyBuilder.h>
#include <vgx/XDbArchive.h>
#include <vgx/XMemStream.h>

#include <gtest/gtest.h>

using namespace vgx;

namespace {

// Meshes each shape under the same fixed limits, so that two equal shapes give the same points and
// their meshes can be compared value by value.
CMeshBuffers meshOf(const CGeometry &g)
{
    CMeshBuffers m;
    CMeshParameter(50, 0.3490658503988, 0).GetMesh(&g, m);
    return m;
}

} // namespace

TEST(GeometryArchive, BuiltInTypesRoundTrip)
{
    std::vector<CRefPtr<CGeometry>> shapes = {
        new CSphere({1, 2, 3}, 4),
        XBodyBuilder::CylinderBody({0, 0, 0}, {0, 0, 2}, 0.3),
        XBodyBuilder::ExtrudeBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 1}, 2),
        new CPlane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 53}, {0, 53}),
        new CLine3d({0, 0, 0}, {1, 2, 3}),
        new CArc3d({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}),
    };
    for (auto &g : shapes) {
        SCOPED_TRACE(g->GetType());
        const std::vector<uint8_t> bytes = CGeometry::ToBytes(*g);
        // The bytes name their own type: CreateGeometry is not told what to expect and has to pick
        // the class from the code stored in them.
        CRefPtr<CGeometry> back = CGeometry::CreateGeometry(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetType(), g->GetType());
        CBox3d a, b;
        g->GetBoundingBox(a);
        back->GetBoundingBox(b);
        // Box and mesh points are compared without tolerance, so the archive must keep each number
        // exactly as it was.
        EXPECT_EQ(a, b);
        EXPECT_EQ(meshOf(*g).positions, meshOf(*back).positions);
        // A clone is an independent copy.
        CRefPtr<CGeometry> clone = g->Clone();
        // Moves the clone by 10 along x. If it shared its data with the original, the original's
        // box, taken again below, would move too.
        clone->Transform(CMatrix4d::Translation({10, 0, 0}));
        CBox3d c;
        g->GetBoundingBox(c);
        EXPECT_EQ(a, c);
    }
}

TEST(GeometryArchive, UnknownCodeAndTruncatedDataGiveNull)
{
    XMemStream stream;
    {
        // The flag tells the direction: false writes, true reads. The block ends the writing
        // archive before its bytes are taken.
        XDbArchiveImpl ar(&stream, false);
        ar.WriteInt32(3002); // a code nobody registered here
        ar.WriteInt32(1);
    }
    XMemStream in(stream.Bytes());
    XDbArchiveImpl ar(&in, true);
    EXPECT_EQ(CGeometry::CreateGeometry(ar), nullptr);
    // For an unknown code the reading position goes back to the start, so a caller can still
    // handle or skip the record itself.
    EXPECT_EQ(ar.Tell(), 0); // nothing consumed

    CRefPtr<CGeometry> sphere = new CSphere({1, 2, 3}, 4);
    std::vector<uint8_t> bytes = CGeometry::ToBytes(*sphere);
    // Cuts into the end of the record, so reading starts well and then runs out of data; a
    // half-filled sphere must not be handed out.
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(CGeometry::CreateGeometry(bytes), nullptr);
    EXPECT_EQ(CGeometry::CreateGeometry(std::vector<uint8_t>{}), nullptr);

    // A polyhedron face naming a vertex that is not there is refused.
    CRefPtr<CPolyhedronBody> bad = new CPolyhedronBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    // Three vertices allow the indices 0 to 2, and the face names 7. Writing lets this pass, so
    // the check has to happen on reading.
    EXPECT_EQ(CGeometry::CreateGeometry(CGeometry::ToBytes(*bad)), nullptr);
}

namespace {

// The least a program's own type needs for the factory: a code, a clone and one SerializeNormal
// that serves both writing and reading. The order of its fields is therefore the format.
struct OwnGeometry : CGeometry {
    int GetType() const override { return 3001; }
    CGeometry *Clone() const override { return new OwnGeometry(*this); }
    bool SerializeNormal(XDbArchive &ar) override {
        // A local variable rather than a constant, because the same call overwrites it when the
        // archive is reading.
        int32_t code = 3001;
        ar.Serialize(code);
        ar.Serialize(value);
        return ar.Good();
    }
    bool Transform(const CMatrix4d &) override { return true; }
    bool GetBoundingBox(CBox3d &, bool) const override { return false; }
    int32_t value = 0;
};

} // namespace

TEST(GeometryArchive, ProgramTypesRegisterByCode)
{
    CGeometry::RegisterType(3001, [] { return new OwnGeometry; });
    CRefPtr<OwnGeometry> g = new OwnGeometry;
    g->value = 42;
    CRefPtr<CGeometry> back = CGeometry::CreateGeometry(CGeometry::ToBytes(*g));
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<OwnGeometry *>(back.get())->value, 42);
    // The table of types is shared by the whole process. Registering null takes the entry out
    // again, so the same bytes no longer load and other tests do not find the code taken.
    CGeometry::RegisterType(3001, nullptr);
    EXPECT_EQ(CGeometry::CreateGeometry(CGeometry::ToBytes(*g)), nullptr);
}
