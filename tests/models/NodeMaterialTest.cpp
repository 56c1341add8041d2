/*
 * Checks the render state that the package loader derives from a material's colour, opacity and
 * diffuse map. The helper writes a small package, loads it as a scene and returns the state set of
 * each child; tests compare the values, and the pointers where nodes must share one set. The
 * viewer settings are process-wide and influence loading, so the fixture resets them before and
 * after a test.
 */
#include "GroupNodeAni.h"
#include "VeloTrandLoader.h"
#include "ViewerSettings.h"
#include "VisualNodeAni.h"

#include <velotrand/PackageWriter.h>

#include "TempDir.h"

#include <vgx/CPrimitiveRenderable.h>

#include <gtest/gtest.h>

using velo_trand::PackageWriter;
using vgx::CRefPtr;

namespace {

// Loads one mesh node per material given, in order, and returns the state
// sets.
std::vector<CRefPtr<vgx::CStateSet>> stateSets(const std::vector<std::pair<std::string, PackageWriter::MaterialData>> &mats,
                                               const std::vector<std::string> &nodeMaterials, QString *modelDir = nullptr)
{
    PackageWriter w;
    PackageWriter::MeshData m;
    // One triangle is enough, as just the state on top of the geometry is looked at.
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.faces = {0, 1, 2};
    w.AddMesh("m", m);
    for (const auto &[id, spec] : mats) w.AddMaterial(id, spec);
    std::vector<int> nodes;
    for (const std::string &mat : nodeMaterials) {
        PackageWriter::NodeSpec n;
        n.type = "MeshNode";
        n.userId = "1";
        n.meshId = "m";
        n.materialId = mat;
        nodes.push_back(w.AddNode(n));
    }
    PackageWriter::NodeSpec box;
    box.type = "PGeomNode";
    box.geometryType = "box";
    box.box = vgx::CBox3f(vgx::CVec3f(0, 0, 0), vgx::CVec3f(1, 1, 1));
    box.materialId = nodeMaterials.empty() ? std::string() : nodeMaterials.front();
    // The box goes in last and uses the first node's material, so the result has one entry more
    // than nodeMaterials: three mesh nodes give four sets.
    nodes.push_back(w.AddNode(box));
    w.AddScene("s", nodes);
    static testsupport::TempDir dir; // lives as long as the textures may be looked at
    static int n = 0;
    // The counter gives a fresh folder per call, p1, p2 and so on, so a package does not overwrite
    // an earlier one whose textures are still referred to.
    const QString pkg = dir.file(QStringLiteral("p%1").arg(++n));
    EXPECT_TRUE(w.Write(pkg, nullptr));
    if (modelDir) *modelDir = pkg + QStringLiteral("/resource/model");
    CRefPtr<GroupNodeAni> root = loadVeloTrandScene(pkg.toStdString());
    std::vector<CRefPtr<vgx::CStateSet>> out;
    // A scene that failed to load gives an empty list, which is why the tests check the size
    // before they index it.
    if (!root) return out;
    for (int i = 0; i < root->NumChildren(); ++i) {
        auto *v = dynamic_cast<VisualNodeAni *>(root->GetChild(i));
        out.push_back(v->GetRenderable(0)->GetStateSet());
    }
    return out;
}

class NodeMaterial : public testing::Test {
protected:
    void SetUp() override { ViewerSettings::instance().reset(); }
    void TearDown() override { ViewerSettings::instance().reset(); }
};

} // namespace

TEST_F(NodeMaterial, OpacityDecidesBlendingAndDepthWrites)
{
    struct Case {
        float opacity;
        int alpha;
        int blending;
        bool depthWrite;
    };
    // Alpha is opacity times 255 with the fraction cut off: 0.5 gives 127 and 0.999 gives 254.
    // Even that 254 counts as transparent and turns depth writes off.
    for (const Case &c : std::vector<Case>{{1.0f, 255, 5, true}, {0.5f, 127, 0, false}, {0.999f, 254, 0, false}, {0.0f, 0, 0, false}}) {
        SCOPED_TRACE(c.opacity);
        const auto s = stateSets({{"m", {0x102030, c.opacity, ""}}}, {"m"});
        ASSERT_EQ(s.size(), 2u);
        const vgx::CStateSet &st = *s[0];
        EXPECT_EQ(st.GetDiffuse(), vgx::CColor(0x10, 0x20, 0x30, uint8_t(c.alpha)));
        EXPECT_EQ(st.GetAmbient(), st.GetDiffuse());
        EXPECT_EQ(st.GetSceneBlending(), c.blending);
        EXPECT_EQ(st.IsDepthWriteEnabled(), c.depthWrite);
        EXPECT_TRUE(st.IsDepthTestEnabled());
        EXPECT_EQ(st.GetFaceMode(), 2);
        EXPECT_FALSE(st.IsLightModelTwoSided());
        EXPECT_EQ(st.GetSpecular(), vgx::CColor(100, 100, 100, 255));
        EXPECT_FLOAT_EQ(st.GetShininess(), 20.0f);
        ASSERT_TRUE(st.GetShaderProgram());
        EXPECT_EQ(st.GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLighting"));
        // The parametric node of the same material shares the set.
        EXPECT_EQ(s[1].get(), s[0].get());
    }
}

TEST_F(NodeMaterial, DiffuseMapsRaiseDarkColoursOnceAndTexture)
{
    struct Case {
        uint32_t color;
        const char *map;
        vgx::CColor diffuse;
        bool alphaTest;
    };
    const std::vector<Case> cases = {
        {0x102030, "brick.jpg", {0x10 + 100, 0x20 + 100, 0x30 + 100, 255}, false},
        {0x9A1020, "a.PNG", {0x9A + 100, 0x10 + 100, 0x20 + 100, 255}, true}, // 154 still raises
        {0x9B1020, "b.png", {0x9B, 0x10, 0x20, 255}, true}, // 155 does not
    };
    // Colours are raised by 100 per channel, as a whole or not at all. A red of 154 becomes 254
    // and green and blue rise too; a red of 155 leaves the low green and blue untouched as well.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        QString modelDir;
        const auto s = stateSets({{"t", {c.color, 1.0f, c.map}}}, {"t", "t", "t"}, &modelDir);
        ASSERT_EQ(s.size(), 4u);
        // The three nodes share one set, so the raise must happen once: 0x10 becomes 116, not 216
        // or more.
        EXPECT_EQ(s[0].get(), s[2].get());
        EXPECT_EQ(s[0]->GetDiffuse(), c.diffuse);
        ASSERT_TRUE(s[0]->GetTextureState(0));
        EXPECT_EQ(s[0]->GetTextureState(0)->GetTextureName(), modelDir + QStringLiteral("/texture/") + QString::fromLatin1(c.map));
        EXPECT_EQ(s[0]->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLightingTextured"));
        // The alpha test depends on the file extension in either letter case: a.PNG and b.png have
        // it, brick.jpg does not.
        EXPECT_EQ(s[0]->GetAlphaTestFunction() == 4, c.alphaTest);
        if (c.alphaTest) {
            EXPECT_FLOAT_EQ(s[0]->GetAlphaTestReferenceValue(), 0.1f);
        }
    }
}

TEST_F(NodeMaterial, ViewDirOtherThanNineShowsNoTextures)
{
    testsupport::TempDir dir;
    // The settings must be read before the scene is loaded, because the state sets are built
    // during loading.
    ASSERT_TRUE(ViewerSettings::instance().read(dir.write(QStringLiteral("s.json"), "{\"ViewDir\": 3}").toStdString()));
    const auto s = stateSets({{"t", {0x102030, 1.0f, "brick.jpg"}}}, {"t"});
    ASSERT_FALSE(s.empty());
    EXPECT_FALSE(s[0]->GetTextureState(0));
    // Without the texture the colour keeps its stored value too, so the raise belongs to textured
    // materials.
    EXPECT_EQ(s[0]->GetDiffuse(), vgx::CColor(0x10, 0x20, 0x30, 255));
    EXPECT_EQ(s[0]->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLighting"));
}
