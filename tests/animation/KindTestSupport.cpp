/*
 * Builds small scenes of boxes for the action tests and reads back where the scene shows them.
 * Boxes are added first, then bindScene hands them to both the document and the compositor; after
 * that, actions can be played.
 */
#include "KindTestSupport.h"

void SceneTest::TearDown()
{
    Animations::instance()->setViewer(nullptr);
    DocumentTest::TearDown();
    // The compositor is one shared instance, so it is put back after each test, here once the
    // document's own teardown has run.
    Animations::instance()->restoreAll();
}

AniNodePtr SceneTest::addBox(const vgx::CVec3f &lo, const vgx::CVec3f &hi)
{
    // The id is the index in nodes and centres; shownCentre relies on that to find the rest
    // centre.
    auto node = makeMeshNode(uint32_t(nodes.size()), boxPoints(lo, hi));
    nodes.emplace_back(node.get());
    centres.push_back((lo + hi) * 0.5f);
    return nodes.back();
}

void SceneTest::bindScene()
{
    doc->rebuildNodeMap(nodes);
    Animations::instance()->registerNodes(nodes);
}

const NodeMaterial *SceneTest::material(uint32_t id) const
{
    return Animations::instance()->findNodeMaterial(id);
}

void SceneTest::collect(uint32_t t)
{
    // A written frame leaves no records behind.
    doc->applyAt(t);
    Animations::instance()->reset();
    for (AniAction *a : doc->allActions())
        if (a && !a->isGroup())
            a->update(t);
}

vgx::CVec3f SceneTest::shownCentre(const AniNodePtr &node) const
{
    return shown(node, centres[size_t(aniObjectId(node.get()))]);
}

vgx::CVec3f SceneTest::shown(const AniNodePtr &node, const vgx::CVec3f &p) const
{
    const vgx::CMatrix4f *m = node->GetTransform();
    // Without a transform the point stands where its geometry has it.
    return m ? m->TransformPoint(p) : p;
}

TransformKey moveKey(uint32_t time, const vgx::CVec3f &p0, float angle, const vgx::CVec3f &scale)
{
    TransformKey k;
    initTransformKey(k, true);
    k.time = time;
    k.pivot.position = p0;
    k.rotateAngle = angle;
    k.scale = scale;
    return k;
}

void expectPoint(const vgx::CVec3f &actual, const vgx::CVec3f &expected, float tolerance, const std::string &what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}
