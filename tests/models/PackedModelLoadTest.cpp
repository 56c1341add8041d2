/*
 * Writes three boxes as OBJ text, packs the file into a package folder and loads that folder as a
 * scene. The boxes go in under mesh names and must come out as one node each, found by element id,
 * with unchanged world bounds.
 */
#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "VisualNodeAni.h"

#include <NodeModelPacker.h>

#include "ObjBoxes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <map>

using vgx::CVec3f;

// A model file made by hand goes through the packer and the loader and comes
// out as named elements in their places.
TEST(PackedModelLoad, ObjWithThreeNamedMeshesLoadsAsThreeElements)
{
    testsupport::TempDir dir;
    struct Box {
        const char *name;
        CVec3f min, max;
    };
    // The names cover three cases: a plain number is kept, "12-梁" gives its leading 12, and
    // "slab", which has no number, comes out as 13.
    const std::vector<Box> boxes = {{"11", {0, 0, 0}, {1, 1, 3}}, {"12-梁", {0, 0, 3}, {6, 0.5f, 3.5f}}, {"slab", {-1, -1, 3.5f}, {7, 2, 3.7f}}};
    QByteArray obj;
    // Handed to each objBox call in turn, since OBJ faces count vertices over the whole file and
    // not per mesh.
    int base = 0;
    for (const Box &b : boxes) {
        const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
        obj += testsupport::objBox(b.name, nullptr, lo, hi, base);
    }
    const QString pkg = dir.file(QStringLiteral("NodeModel/77"));
    const auto packed = velo_trand::NodeModelPacker::Pack(dir.write(QStringLiteral("three.obj"), obj), pkg);
    ASSERT_TRUE(packed.ok) << packed.error.toStdString();

    vgx::CRefPtr<GroupNodeAni> root = loadVeloTrandScene(pkg.toStdString());
    ASSERT_TRUE(root);
    std::map<QString, vgx::CBox3f> worldBoxes;
    for (int i = 0; i < root->NumChildren(); ++i) {
        auto *v = dynamic_cast<VisualNodeAni *>(root->GetChild(i));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->GetRenderableCount(), 1);
        worldBoxes[v->name] = v->GetBoundingBox();
    }
    // Elements sharing a name would collapse in the map, so the size also proves the ids distinct.
    ASSERT_EQ(worldBoxes.size(), 3u);
    const std::map<QString, Box> expected = {{QStringLiteral("11"), boxes[0]}, {QStringLiteral("12"), boxes[1]}, {QStringLiteral("13"), boxes[2]}};
    for (const auto &[name, b] : expected) {
        SCOPED_TRACE(name.toStdString());
        // Must come before operator[], which would add an empty box for a missing name.
        ASSERT_TRUE(worldBoxes.count(name));
        const vgx::CBox3f &w = worldBoxes[name];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(w.Min()[k], b.min[k], 1e-5f);
            EXPECT_NEAR(w.Max()[k], b.max[k], 1e-5f);
        }
    }
}
