/*
 * Pins down box fitting and the 3 x 3 eigen solver with small inputs whose answers can be worked
 * out by hand, then the boxes a document keeps per object id. The document test maps a node, moves
 * it and later replaces its vertices, so the effect of the node transform can be told apart from
 * that of the stored box.
 */
#include "AnimationTestSupport.h"

#include <OrientedBox.h>

#include <cmath>

TEST(OrientedBoxFit, EmptyBoxIsNotValid)
{
    OrientedBox box;
    EXPECT_FALSE(box.isValid());
    EXPECT_EQ(box.axisX, vgx::CVec3f(1, 0, 0));
    OrientedBox::extend(box, {1, 2, 3});
    EXPECT_TRUE(box.isValid());
    EXPECT_EQ(box.center(), vgx::CVec3f(1, 2, 3));
}

TEST(OrientedBoxFit, PointsOnADiagonalLine)
{
    std::vector<vgx::CVec3f> points;
    for (int i = 0; i < 10; ++i)
        points.emplace_back(float(i), float(i), 0.0f);
    OrientedBox box;
    OrientedBox::fromPoints(box, points);
    ASSERT_TRUE(box.isValid());
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(box.axisX.x, r, 1e-6);
    EXPECT_NEAR(box.axisX.y, -r, 1e-6);
    EXPECT_NEAR(box.axisY.x, r, 1e-6);
    EXPECT_NEAR(box.axisY.y, r, 1e-6);
    EXPECT_NEAR(box.axisZ.z, 1.0f, 1e-6);
    // The points run from (0, 0) to (9, 9), so the whole length, about 12.73, lies along axisY and
    // the other two extents are flat.
    EXPECT_NEAR(box.maximum.x - box.minimum.x, 0, 1e-5);
    EXPECT_NEAR(box.maximum.z - box.minimum.z, 0, 1e-5);
    EXPECT_NEAR(box.maximum.y - box.minimum.y, 9 * std::sqrt(2.0f), 1e-4);
    // center() answers in world coordinates: halfway between 0 and 9, not the 6.36 measured along
    // axisY.
    EXPECT_NEAR(box.center().x, 4.5f, 1e-5);
}

TEST(OrientedBoxFit, JacobiLeavesAnAlreadyDiagonalMatrixAlone)
{
    SymmetricMatrix3 m;
    m.xx = 3;
    m.yy = 1;
    m.zz = 2;
    vgx::CVec3f values;
    std::array<vgx::CVec3f, 3> vectors;
    jacobiEigen3(m, values, vectors);
    EXPECT_EQ(values, vgx::CVec3f(3, 1, 2)) << "no sorting by eigenvalue";
    EXPECT_EQ(vectors[0], vgx::CVec3f(1, 0, 0));
    EXPECT_EQ(vectors[2], vgx::CVec3f(0, 0, 1));
}

TEST(OrientedBoxFit, JacobiDiagonalisesAFullMatrix)
{
    SymmetricMatrix3 m;
    m.xx = 4;
    m.yy = 3;
    m.zz = 2;
    m.xy = 1;
    m.xz = 0.5f;
    m.yz = 0.25f;
    vgx::CVec3f values;
    std::array<vgx::CVec3f, 3> v;
    jacobiEigen3(m, values, v);
    // A v_i = lambda_i v_i for every row.
    for (int i = 0; i < 3; ++i) {
        const vgx::CVec3f x = v[size_t(i)];
        const vgx::CVec3f ax(m.xx * x.x + m.xy * x.y + m.xz * x.z, m.xy * x.x + m.yy * x.y + m.yz * x.z,
                             m.xz * x.x + m.yz * x.y + m.zz * x.z);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ax[k], values[i] * x[k], 1e-4) << i << k;
    }
    // Rotations keep the trace, so the eigenvalues must add up to 4 + 3 + 2.
    EXPECT_NEAR(values.x + values.y + values.z, 9.0f, 1e-4);
}

TEST_F(DocumentTest, NodeBoxesAreCachedAndMovedByTheNodeTransform)
{
    auto node = makeMeshNode(5, boxPoints({0, 0, 0}, {2, 1, 1}));
    doc->rebuildNodeMap({node.get()});
    node->SetTransform(vgx::CMatrix4f::Translation({5, 0, 0}));
    // Passing 1 leaves the node transform out, 0 applies it: the mesh spans 0 to 2 in x, so its
    // centre is 1 as loaded and 6 once moved by 5.
    const OrientedBox asLoaded = doc->nodesBox({node.get()}, 1);
    const OrientedBox moved = doc->nodesBox({node.get()}, 0);
    ASSERT_TRUE(asLoaded.isValid());
    EXPECT_NEAR(moved.center().x - asLoaded.center().x, 5, 1e-5);
    EXPECT_NEAR(moved.center().y, asLoaded.center().y, 1e-5);
    EXPECT_NEAR(doc->nodeCenter(node.get(), 1).x, 1, 1e-5);
    EXPECT_NEAR(doc->nodeCenter(node.get(), 0).x, 6, 1e-5);
    EXPECT_EQ(doc->nodesCenter({}), vgx::CVec3f(0, 0, 0));

    // The box is computed once per object id: a later change of the
    // vertices leaves it as it was.
    auto *r = static_cast<vgx::CPrimitiveRenderable *>(node->GetRenderable(0));
    r->SetVertexArray(boxPoints({0, 0, 0}, {10, 10, 10}), true);
    EXPECT_NEAR(doc->originalNodeBox(5).center().x, 1, 1e-5);

    auto empty = makeMeshNode(6, {});
    // Node 6 was not put in the node map, so it is handed over directly. Without vertices its box
    // stays invalid and its centre falls back to the origin.
    EXPECT_FALSE(doc->originalNodeBox(6, empty.get()).isValid());
    EXPECT_EQ(doc->nodeCenter(empty.get(), 0), vgx::CVec3f(0, 0, 0));
}
