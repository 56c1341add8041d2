// Text outlines tessellated into triangles.
#include <vgx/CBox3.h>
#include <vgx/XText.h>

#include <gtest/gtest.h>

using namespace vgx;

namespace {

// Goes through the indices, so only vertices that some triangle uses count towards the box. Each
// index must be below v.size().
CBox3f boxOf(const std::vector<CVec3f> &v, const std::vector<uint32_t> &idx)
{
    CBox3f b;
    for (uint32_t i : idx) b.AddPoint(v[i]);
    return b;
}

} // namespace

TEST(XText, TessellatesGlyphsInItsPlaneAroundTheAnchor)
{
    XText text(L"AB8", L"\\Fonts\\missing.ttf", 10.0);
    text.SetPosition({100, 200, 5});
    text.SetNormal({0, 0, 1});
    text.SetDirection({1, 0, 0});
    // Alignment 4 centres the text on its position, as the box checks below show; with 0, used in
    // the next test, it starts there.
    text.SetAnchorAlignment(4);
    std::vector<CVec3f> v;
    std::vector<uint32_t> idx;
    int prim = -1;
    ASSERT_TRUE(text.TessellateText(v, idx, prim));
    EXPECT_EQ(prim, 5);
    EXPECT_EQ(idx.size() % 3, 0u);
    const CBox3f b = boxOf(v, idx);
    // With the normal along z, each vertex keeps the z of the position.
    EXPECT_FLOAT_EQ(b.Min().z, 5);
    EXPECT_FLOAT_EQ(b.Max().z, 5);
    // Centred: the box straddles the anchor, about one character high.
    EXPECT_NEAR(b.Center().x, 100, 2.0);
    EXPECT_NEAR(b.Center().y, 200, 3.0);
    EXPECT_GT(b.Size().x, 10);
    // The limits are loose on purpose, as glyph widths depend on the font: three characters of
    // height 10 are wider than 10 but stay on one line.
    EXPECT_LT(b.Size().y, 12);
    for (uint32_t i : idx) ASSERT_LT(i, v.size());
}

TEST(XText, DirectionTurnsTheBaselineAndEmptyTextFails)
{
    XText text(L"Text", L"", 10.0);
    text.SetAnchorAlignment(0);
    std::vector<CVec3f> v;
    std::vector<uint32_t> idx;
    int prim = 0;
    ASSERT_TRUE(text.TessellateText(v, idx, prim));
    const CBox3f along = boxOf(v, idx);
    text.SetDirection({0, 1, 0});
    // Emptied so that the second box can hold nothing of the first layout.
    v.clear();
    idx.clear();
    ASSERT_TRUE(text.TessellateText(v, idx, prim));
    const CBox3f turned = boxOf(v, idx);
    // A quarter turn: x extent becomes y extent, the text starts at the anchor.
    EXPECT_NEAR(turned.Size().y, along.Size().x, 1e-3);
    EXPECT_NEAR(turned.Size().x, along.Size().y, 1e-3);
    // The half unit below 0 leaves room for a first glyph that does not begin exactly at the
    // anchor.
    EXPECT_GT(turned.Min().y, -0.5f);

    XText empty(L"", L"", 10.0);
    std::vector<CVec3f> v2;
    std::vector<uint32_t> i2;
    EXPECT_FALSE(empty.TessellateText(v2, i2, prim));
    XText spaces(L"   ", L"", 10.0);
    // Spaces have no outline, so a text of nothing else fails like an empty one and adds no
    // triangles.
    EXPECT_FALSE(spaces.TessellateText(v2, i2, prim));
    EXPECT_TRUE(i2.empty());
}

// A glyph is triangulated once per font: repeats, other sizes and other
// placements reuse it and give the same shape, scaled and moved.
TEST(XText, GlyphTriangulationsAreShared)
{
    const std::wstring font = L"\\Fonts\\shared-cache.ttf";
    XText first(L"QZ\u8f74", font, 10.0);
    std::vector<CVec3f> v1;
    std::vector<uint32_t> i1;
    int prim = -1;
    ASSERT_TRUE(first.TessellateText(v1, i1, prim));
    // The cache outlives a single text and may hold glyphs of other tests, so the count is taken
    // after the first use and only compared, never expected to be a fixed number.
    const size_t cached = XText::CachedGlyphCount();

    // Another order, a repeated letter, twice the size and another place: if any of these were
    // part of the cache key, the count would grow.
    XText again(L"ZQ\u8f74Q", font, 20.0);
    again.SetPosition({1000, 0, 0});
    std::vector<CVec3f> v2;
    std::vector<uint32_t> i2;
    ASSERT_TRUE(again.TessellateText(v2, i2, prim));
    EXPECT_EQ(XText::CachedGlyphCount(), cached);

    // The same letters in the same order as the first text, so vertices and indices can be
    // compared one by one.
    XText same(L"QZ\u8f74", font, 20.0);
    same.SetPosition({1000, 0, 0});
    std::vector<CVec3f> v3;
    std::vector<uint32_t> i3;
    ASSERT_TRUE(same.TessellateText(v3, i3, prim));
    ASSERT_EQ(v3.size(), v1.size());
    EXPECT_EQ(i3, i1);
    for (size_t k = 0; k < v1.size(); ++k) {
        // The glyph is scaled by 20 / 10 = 2 and then moved: a vertex at x = 3 in the first text
        // lands at 1000 + 2 * 3 = 1006. Moving before scaling would give 2006.
        EXPECT_NEAR(v3[k].x, 1000 + 2 * v1[k].x, 1e-3);
        EXPECT_NEAR(v3[k].y, 2 * v1[k].y, 1e-3);
    }
}
