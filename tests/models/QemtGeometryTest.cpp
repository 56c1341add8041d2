/*
 * Takes the geometry classes of the package format (mesh, render geometry, group) through writing,
 * reading, tessellation and transforms. Most tests serialize with ToBytes and read back with
 * readOwnGeometryFromBuffer, which handles these classes itself and leaves others, such as a
 * sphere, to the library. Where a round trip could hide the layout, the bytes are checked or
 * written by hand.
 */
#include "CGeometryGroup.h"
#include "CQEMTMesh.h"
#include "CRenderGeo.h"
#include "QemtGeometry.h"

#include <vgx/CRefPtr.h>
#include <vgx/CSphere.h>
#include <vgx/XDbArchive.h>
#include <vgx/XMemStream.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vgx::CRefPtr;
using vgx::CVec3f;

// Builds a mesh with one triangle and one line, both starting at firstIndex. positions must be at
// least firstIndex + 3 for the indices to stay in range: meshOf(4, 1) uses 1, 2, 3. Each position
// differs, so a list that was shifted or reordered shows up.
CRefPtr<CQEMTMesh> meshOf(int positions, uint32_t firstIndex = 0)
{
    CRefPtr<CQEMTMesh> m(new CQEMTMesh);
    for (int i = 0; i < positions; ++i) {
        m->positions.emplace_back(float(i), float(i * 2), 0.5f);
        m->normals.emplace_back(0, 0, 1);
        m->texCoords.emplace_back(float(i) / 10, 0.25f);
    }
    m->triangleIndices = {firstIndex, firstIndex + 1, firstIndex + 2};
    m->lineIndices = {firstIndex, firstIndex + 1};
    return m;
}

// Writes g and reads it with the package's own reader; the caller gets a new object or null.
CRefPtr<vgx::CGeometry> readBack(vgx::CGeometry &g)
{
    const std::vector<uint8_t> bytes = vgx::CGeometry::ToBytes(g);
    return readOwnGeometryFromBuffer(bytes.data(), int64_t(bytes.size()));
}

TEST(QemtGeometry, MeshRoundTripKeepsEveryList)
{
    CRefPtr<CQEMTMesh> m = meshOf(4);
    m->flag = 7;
    m->vectors = {{1, 2, 3}};
    m->colors = {vgx::CColor(1, 2, 3, 4), vgx::CColor(9, 8, 7, 6)};
    CRefPtr<vgx::CGeometry> back = readBack(*m);
    auto *mesh = dynamic_cast<CQEMTMesh *>(back.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->flag, 7);
    EXPECT_EQ(mesh->positions, m->positions);
    EXPECT_EQ(mesh->normals, m->normals);
    EXPECT_EQ(mesh->lineIndices, m->lineIndices);
    EXPECT_EQ(mesh->triangleIndices, m->triangleIndices);
    EXPECT_EQ(mesh->texCoords, m->texCoords);
    EXPECT_EQ(mesh->vectors, m->vectors);
    EXPECT_EQ(mesh->colors, m->colors);
    // The library's factory does not know the class.
    const std::vector<uint8_t> bytes = vgx::CGeometry::ToBytes(*m);
    EXPECT_EQ(vgx::CGeometry::CreateGeometry(bytes), nullptr);
}

// The ambient and specular colours are stored with their alpha bytes exchanged. Writer and reader
// both do it, so a round trip alone would pass with or without the exchange; the second half
// therefore looks at the bytes.
TEST(QemtGeometry, RenderStateDefaultsAndItsCrosswiseAlphaBytes)
{
    CRefPtr<CRenderGeo> plain(new CRenderGeo);
    plain->setChild(meshOf(3).get());
    CRefPtr<vgx::CGeometry> back = readBack(*plain);
    auto *render = dynamic_cast<CRenderGeo *>(back.get());
    ASSERT_NE(render, nullptr);
    const CRenderState d;
    CRenderState got;
    EXPECT_EQ(render->getRenderState(&got), 0);
    EXPECT_EQ(got.primitiveType, 5);
    EXPECT_EQ(got.linePattern, -1);
    EXPECT_EQ(got.ambient, d.ambient);
    EXPECT_EQ(got.specular, vgx::CColor(50, 50, 50, 255));
    EXPECT_EQ(got.surfaceColor, vgx::CColor(250, 250, 250, 255));
    EXPECT_EQ(got.lineStyle, 2);
    EXPECT_EQ(got.extraValue, 255);
    EXPECT_FLOAT_EQ(got.shininess, -1.0f);
    ASSERT_NE(dynamic_cast<const CQEMTMesh *>(render->child()), nullptr);
    EXPECT_EQ(dynamic_cast<const CQEMTMesh *>(render->child())->positions.size(), 3u);

    // Without a child: the state follows the type code directly.
    CRefPtr<CRenderGeo> r(new CRenderGeo);
    CRenderState s;
    s.lineColor = vgx::CColor(11, 12, 13, 14);
    s.ambient = vgx::CColor(1, 2, 3, 4);
    s.specular = vgx::CColor(5, 6, 7, 8);
    r->setRenderState(s);
    const std::vector<uint8_t> bytes = vgx::CGeometry::ToBytes(*r);
    // code 4, primitive 4, flags 2, pattern, width, factor 12, line colour 4.
    const size_t at = 4 + 4 + 2 + 12 + 4;
    ASSERT_GE(bytes.size(), at + 8);
    // At offset 26 stand ambient's red, green and blue with specular's alpha 8, then specular's
    // three with ambient's alpha 4.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + 8)),
              (std::vector<uint8_t>{1, 2, 3, 8, 5, 6, 7, 4}));
    CRefPtr<vgx::CGeometry> again = readBack(*r);
    ASSERT_TRUE(again);
    CRenderState read;
    static_cast<CRenderGeo *>(again.get())->getRenderState(&read);
    EXPECT_EQ(read.ambient, s.ambient);
    EXPECT_EQ(read.specular, s.specular);
    EXPECT_EQ(read.lineColor, s.lineColor);
}

TEST(QemtGeometry, GroupDropsAChildNeitherReaderKnows)
{
    // A group of two children whose second has the code 4000.
    vgx::XMemStream stream;
    {
        // The inner scope ends the archive before the stream's bytes are read.
        vgx::XDbArchiveImpl ar(&stream, false);
        // A group is its type code, the number of children, then the children one after another.
        ar.WriteInt32(CGeometryGroup::kTypeCode);
        ar.WriteInt32(2);
        meshOf(3)->Serialize(ar, 1);
        ar.WriteInt32(4000);
        ar.WriteInt32(0);
    }
    CRefPtr<vgx::CGeometry> g = readOwnGeometryFromBuffer(stream.Bytes().data(), stream.Size());
    auto *group = dynamic_cast<CGeometryGroup *>(g.get());
    ASSERT_NE(group, nullptr);
    // The count comes from the children that could be read, 1, and not from the stored 2.
    EXPECT_EQ(group->count(), 1);

    // A library geometry inside a group is read by the library.
    CRefPtr<CGeometryGroup> mixed(new CGeometryGroup);
    CRefPtr<vgx::CGeometry> sphere(new vgx::CSphere({0, 0, 0}, 2));
    mixed->add(sphere.get());
    mixed->add(meshOf(3).get());
    // A null child leaves no trace: two children come back, not three.
    mixed->add(nullptr);
    CRefPtr<vgx::CGeometry> back = readBack(*mixed);
    ASSERT_TRUE(back);
    auto *read = static_cast<CGeometryGroup *>(back.get());
    ASSERT_EQ(read->count(), 2);
    EXPECT_EQ(read->at(0)->GetType(), vgx::GEOM_SPHERE);
    // An index past the end removes nothing, so only the next call shortens the group.
    read->removeAt(5);
    read->removeAt(0);
    EXPECT_EQ(read->count(), 1);
}

TEST(QemtGeometry, DamagedFormsGiveNothing)
{
    // The position count sits in bytes 5 to 8, lowest byte first. All 0xff makes it -1; with 0x7f
    // on top it is 2147483647, far more than the data can hold. The unknown code a0 0f 00 00 is
    // the 4000 of the group test.
    std::vector<uint8_t> bytes = vgx::CGeometry::ToBytes(*meshOf(5));
    const struct {
        const char *label;
        std::vector<uint8_t> data;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5)},
        {"negative count", [&] {
             auto b = bytes;
             b[5] = 0xff, b[6] = 0xff, b[7] = 0xff, b[8] = 0xff; // the position count
             return b;
         }()},
        {"huge count", [&] {
             auto b = bytes;
             b[5] = 0xff, b[6] = 0xff, b[7] = 0xff, b[8] = 0x7f;
             return b;
         }()},
        {"unknown code", {0xa0, 0x0f, 0, 0}},
        {"empty", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CRefPtr<vgx::CGeometry>(readOwnGeometryFromBuffer(c.data.data(), int64_t(c.data.size()))), nullptr)
            << c.label;

    // Render geometries nested deeper than any package needs end the read
    // instead of the stack.
    vgx::XMemStream stream;
    {
        vgx::XDbArchiveImpl ar(&stream, false);
        // A child's code comes right after its parent's, so a run of equal codes is a chain of
        // 200000 nested geometries.
        for (int i = 0; i < 200000; ++i)
            ar.WriteInt32(CRenderGeo::kTypeCode);
    }
    EXPECT_EQ(CRefPtr<vgx::CGeometry>(readOwnGeometryFromBuffer(stream.Bytes().data(), stream.Size())), nullptr);
}

TEST(QemtGeometry, OwnTessellationOffsetsTheIndicesOfLaterMeshes)
{
    CRefPtr<CGeometryGroup> group(new CGeometryGroup);
    group->add(meshOf(3).get());
    group->add(meshOf(4, 1).get());
    std::vector<CVec3f> positions, normals;
    std::vector<uint32_t> triangles, lines;
    std::vector<vgx::CVec2f> coords;
    // The false result is expected here even though the lists are filled; callers have to look at
    // the positions.
    EXPECT_FALSE(meshAndLinesOf(group.get(), 100, 0.5235987755982989, positions, normals, triangles, &lines, 0,
                                &coords))
        << "failure is reported always; the positions tell";
    EXPECT_EQ(positions.size(), 7u);
    EXPECT_EQ(coords.size(), 7u);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6}));
    EXPECT_EQ(lines, (std::vector<uint32_t>{0, 1, 4, 5}));

    // A render geometry over a library sphere meshes through the library.
    CRefPtr<CRenderGeo> render(new CRenderGeo);
    CRefPtr<vgx::CGeometry> sphere(new vgx::CSphere({0, 0, 0}, 2));
    render->setChild(sphere.get());
    positions.clear();
    triangles.clear();
    // The line and coordinate lists are optional: null is passed for both.
    meshAndLinesOf(render.get(), 100, 0.5235987755982989, positions, normals, triangles, nullptr, 0, nullptr);
    EXPECT_GT(positions.size(), 10u);
    EXPECT_FALSE(triangles.empty());

    std::vector<CVec3f> points;
    positions.clear();
    normals.clear();
    meshPointsOf(group.get(), 100, 0.5, positions, normals, points);
    EXPECT_EQ(positions.size(), 7u);
    // For meshes the points are simply all positions, in the same order.
    EXPECT_EQ(points, positions);
}

TEST(QemtGeometry, TransformsPassToChildrenExceptTheIdentity)
{
    CRefPtr<CQEMTMesh> mesh = meshOf(3);
    const auto before = mesh->positions;
    // True does not mean that anything moved: the mesh accepts the matrix and leaves its positions
    // alone.
    EXPECT_TRUE(mesh->Transform(vgx::CMatrix4d::Translation({5, 0, 0})));
    EXPECT_EQ(mesh->positions, before) << "a mesh keeps its positions";

    CRefPtr<CRenderGeo> render(new CRenderGeo);
    CRefPtr<vgx::CGeometry> sphere(new vgx::CSphere({0, 0, 0}, 1));
    render->setChild(sphere.get());
    render->Transform(vgx::CMatrix4d::Translation({5, 0, 0}));
    vgx::CBox3d box;
    render->GetBoundingBox(box);
    // The render geometry hands the matrix to its child, so the sphere's centre moves from 0 to 5.
    EXPECT_NEAR(box.Center().x, 5, 1e-9);

    vgx::CMatrix4d nearly;
    EXPECT_TRUE(qemtarchive::isIdentity(nearly));
    // The tolerance lies between 2^-52 and 2^-50, on the diagonal and off it.
    nearly[0] = 1 + std::ldexp(1.0, -52);
    nearly[1] = std::ldexp(1.0, -52);
    EXPECT_TRUE(qemtarchive::isIdentity(nearly));
    nearly[0] = 1 + std::ldexp(1.0, -50);
    EXPECT_FALSE(qemtarchive::isIdentity(nearly));
    // Back to exactly 1, so that the next check fails on the off-diagonal entry alone.
    nearly[0] = 1;
    nearly[1] = std::ldexp(1.0, -50);
    EXPECT_FALSE(qemtarchive::isIdentity(nearly));

    vgx::CBox3d meshBox;
    EXPECT_TRUE(mesh->GetBoundingBox(meshBox));
    // y is twice the index, so the last of three positions has 4.
    EXPECT_EQ(meshBox.Max().y, 4.0);
}

} // namespace
