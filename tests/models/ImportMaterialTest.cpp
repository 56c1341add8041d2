/*
 * Checks the state sets and textures that ImportMaterialManager makes from an ImportMaterialInfo.
 * Each state is asked for through stateFor(), and pointer comparison tells whether it was made
 * anew, as for surfaces, or shared, as for lines. The manager is one instance for the whole
 * process, so texture paths and line states from one test can still be there in the next.
 */
#include "ImportMaterialManager.h"

#include "TempDir.h"

#include <vgx/CShaderProgram.h>
#include <vgx/CStateSet.h>
#include <vgx/CTexture.h>

#include <QImage>

#include <gtest/gtest.h>

using vgx::CColor;
using vgx::CRefPtr;

namespace {

// fill gets a newly made info, so each field it leaves alone keeps its default. After
// stateSetFor() the reference belongs to the manager, and info must not be used here any more.
CRefPtr<vgx::CStateSet> stateFor(const std::function<void(ImportMaterialInfo &)> &fill)
{
    auto *info = new ImportMaterialInfo();
    info->Ref(); // the caller's reference, handed over
    fill(*info);
    return ImportMaterialManager::instance().stateSetFor(info);
}

} // namespace

TEST(ImportMaterial, SurfacesBlendBelow250AndUseWhiteAmbient)
{
    struct Case {
        uint8_t alpha;
        bool blended;
    };
    // 249 and 250 lie on the two sides of the limit: 249 still blends, 250 already counts as
    // opaque.
    for (const Case &c : std::vector<Case>{{249, true}, {250, false}, {255, false}, {0, true}}) {
        SCOPED_TRACE(int(c.alpha));
        const auto s = stateFor([&](ImportMaterialInfo &i) {
            i.diffuse = CColor(10, 20, 30, c.alpha);
            // A colour unlike white, to show that the ambient of the info does not reach a
            // surface.
            i.ambient = CColor(1, 2, 3, 4);
            i.shininess = 0;
        });
        EXPECT_EQ(s->GetDiffuse(), CColor(10, 20, 30, c.alpha));
        EXPECT_EQ(s->GetAmbient(), CColor(255, 255, 255, 255));
        EXPECT_EQ(s->IsBlendingEnabled(), c.blended);
        // A blended surface leaves the depth buffer alone, so that what lies behind it can still
        // be drawn later.
        EXPECT_EQ(s->IsDepthWriteEnabled(), !c.blended);
        EXPECT_FALSE(s->IsSet(vgx::CStateSet::ATTR_SHININESS)); // 0 is not taken
        EXPECT_TRUE(s->IsLightModelTwoSided());
        EXPECT_EQ(s->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLighting"));
        EXPECT_EQ(s->GetAlphaTestFunction(), vgx::CMP_ALWAYS);
    }
    // Surfaces are made anew every time.
    EXPECT_NE(stateFor([](ImportMaterialInfo &) {}).get(), stateFor([](ImportMaterialInfo &) {}).get());
}

TEST(ImportMaterial, TexturesAndTheirPaths)
{
    testsupport::TempDir dir;
    // The pictures differ in size, so the width alone tells which file was loaded.
    QImage a(4, 4, QImage::Format_RGB32), b(8, 8, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    // QImage::save() makes no folders, so "a" has to exist before the picture is saved into it.
    dir.write(QStringLiteral("a/.keep"), "");
    ASSERT_TRUE(a.save(dir.file(QStringLiteral("a/123.png"))));
    ASSERT_TRUE(b.save(dir.file(QStringLiteral("b.png"))));
    ImportMaterialManager &m = ImportMaterialManager::instance();
    // Holds only while nothing earlier in the process has registered this id.
    EXPECT_EQ(m.texture(5550001), nullptr);
    EXPECT_TRUE(m.texturePath(5550001).isEmpty());

    m.setTexturePath(5550001, dir.file(QStringLiteral("a/123.png")));
    vgx::CTexture *first = m.texture(5550001);
    ASSERT_TRUE(first && first->IsValid());
    EXPECT_EQ(first->Image().width(), 4);
    // A loaded texture shows in three places: texture unit 0, the name of the shader, and the
    // alpha test with its reference of 0.1.
    const auto textured = stateFor([](ImportMaterialInfo &i) { i.textureId = 5550001; });
    ASSERT_TRUE(textured->GetTextureState(0));
    EXPECT_EQ(textured->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLightingTextured"));
    EXPECT_EQ(textured->GetAlphaTestFunction(), 4);
    EXPECT_FLOAT_EQ(textured->GetAlphaTestReferenceValue(), 0.1f);

    // A second package reusing the id shows its own picture.
    m.setTexturePath(5550001, dir.file(QStringLiteral("b.png")));
    // Asked for again instead of using first, because the lookup after the new path is what has to
    // give the picture 8 wide.
    ASSERT_TRUE(m.texture(5550001));
    EXPECT_EQ(m.texture(5550001)->Image().width(), 8);

    // Registered but unreadable: alpha test and the plain shader, no texture.
    m.setTexturePath(5550002, dir.file(QStringLiteral("missing.png")));
    const auto broken = stateFor([](ImportMaterialInfo &i) { i.textureId = 5550002; });
    EXPECT_FALSE(broken->GetTextureState(0));
    EXPECT_EQ(broken->GetAlphaTestFunction(), 4);
    EXPECT_EQ(broken->GetShaderProgram()->GetName(), QStringLiteral("GPUTwoSideLighting"));
}

TEST(ImportMaterial, LineStatesAreSharedByWidthPatternAndColour)
{
    struct Case {
        int width, pattern, style, factor;
        float expectWidth;
        int expectFactor;
        uint16_t expectPattern;
    };
    // With style 2 the pattern is a number to look up: 8 gives 0x18FF with factor 3, and 13 finds
    // nothing. With style 3 it is the bit pattern itself, so 0x00F0 comes out unchanged.
    const std::vector<Case> cases = {
        {0, 0, 2, 0, 1, 1, 0xFFFF},   // defaults: width 1, solid
        {2, 1, 2, 0, 2, 1, 0x0F0F},
        {1, 8, 2, 0, 1, 3, 0x18FF},
        {1, 12, 2, 0, 1, 2, 0x227F},
        {1, 13, 2, 0, 1, 1, 0xFFFF},  // not a table number: no stipple
        {3, 0x00F0, 3, 0, 3, 1, 0x00F0}, // custom, factor at least 1
        {3, 0x00F0, 5, 4, 3, 1, 0xFFFF}, // other styles: no stipple
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto s = stateFor([&](ImportMaterialInfo &i) {
            i.lines = true;
            i.lineWidth = c.width;
            i.linePattern = c.pattern;
            i.lineStyle = c.style;
            i.stippleFactor = c.factor;
            // Colour is part of the key, so mixing style and pattern into it gives each case a
            // state of its own. The last two rows agree in width and pattern and differ here by
            // red 120 against 200.
            i.diffuse = CColor(uint8_t(c.style * 40), uint8_t(c.pattern), 7, 255);
        });
        EXPECT_FLOAT_EQ(s->GetLineWidth(), c.expectWidth);
        EXPECT_EQ(s->GetLineStipplePattern(), c.expectPattern);
        // A pattern of all ones draws a solid line whatever the factor, so the factor is left
        // unchecked there.
        if (c.expectPattern != 0xFFFF) {
            EXPECT_EQ(s->GetLineStippleFactor(), c.expectFactor);
        }
        EXPECT_FALSE(s->IsLightingEnabled());
        EXPECT_EQ(s->GetAmbient(), CColor(100, 100, 100, 255));
        EXPECT_EQ(s->GetSpecular(), CColor(50, 50, 50, 255));
    }
    // Alpha is not part of the key.
    const auto a = stateFor([](ImportMaterialInfo &i) {
        i.lines = true;
        i.diffuse = CColor(1, 2, 3, 10);
    });
    const auto b = stateFor([](ImportMaterialInfo &i) {
        i.lines = true;
        i.diffuse = CColor(1, 2, 3, 200);
    });
    // One object serves both infos, so a caller that changed it would change the lines of the
    // other as well.
    EXPECT_EQ(a.get(), b.get());
    const auto other = stateFor([](ImportMaterialInfo &i) {
        i.lines = true;
        // Alpha is the same as for a, so blue 4 instead of 3 is the only difference. As a is still
        // held, a new state cannot reuse its address.
        i.diffuse = CColor(1, 2, 4, 10);
    });
    EXPECT_NE(a.get(), other.get());
}
