// Renderable data, clones and state-set rules.
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CStateSet.h>
#include <vgx/CTextureManager.h>

#include <gtest/gtest.h>

#include <QImage>

#include "TempDir.h"

using namespace vgx;

// Checks what renderables, state sets and textures share and what they copy. Renderables may point
// at the same vertex and index buffers until one of them is written through, which gives the
// writer its own copy; versions tell users whether their data moved. State sets copy their
// attributes but keep pointing at the same textures, and the texture manager hands out one object
// for a path. The tests hold pointers and versions from before a change and compare them
// afterwards.
TEST(PrimitiveRenderable, CloneIsDeepAndSharedBuffersCopyOnWrite)
{
    CRefPtr<CVertexBufferData> vb = new CVertexBufferData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    CRefPtr<CIndexBufferData> ib = new CIndexBufferData({0, 1, 2});
    CRefPtr<CPrimitiveRenderable> a = new CPrimitiveRenderable(7, 1, false);
    CRefPtr<CStateSet> state = new CStateSet;
    a->SetVertexIndexBufferData(vb.get(), ib.get());
    a->SetStateSet(state.get());
    a->SetNormalArray({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});

    CRefPtr<CRenderable> copy = a->Clone();
    auto *b = static_cast<CPrimitiveRenderable *>(copy.get());
    // The clone gets a vertex buffer of its own at once, while the state set stays the very same
    // object, so a later change to the state would reach both.
    EXPECT_NE(b->GetVertexBufferData(), vb.get());
    EXPECT_EQ(b->GetStateSet(), state.get()); // shared
    b->GetVertexArray()[0] = {5, 5, 5};
    // Read through a const view: writable access would detach a from vb.
    const CPrimitiveRenderable &ca = *a;
    EXPECT_EQ(ca.GetVertexArray()[0], CVec3f(0, 0, 0));
    // Reading through the const view has left a on the common buffer, which the steps below need.
    EXPECT_EQ(a->GetVertexBufferData(), vb.get());
    EXPECT_EQ(b->GetNormalArray().size(), 3u);

    // Writing through a renderable never changes a buffer others share.
    CRefPtr<CPrimitiveRenderable> c = new CPrimitiveRenderable;
    c->SetVertexIndexBufferData(vb.get(), ib.get());
    const uint64_t before = a->DataVersion();
    // The writable accessor gives c its own buffer before the write lands, so neither vb nor the
    // version seen by a may move.
    c->GetVertexArray()[1] = {9, 9, 9};
    // Bound as const so that this look at the data picks the reading overload; writable access to
    // the buffer counts as an edit for its users.
    const CVertexBufferData &cvb = *vb;
    EXPECT_EQ(cvb.GetData()[1], CVec3f(1, 0, 0));
    EXPECT_EQ(a->DataVersion(), before);
    // Editing the buffer object itself is noticed by its users.
    vb->GetData()[2] = {0, 2, 0};
    // a still points at vb, so the edit made directly on the buffer shows in its data version, and
    // the box has to be worked out again with y = 2.
    EXPECT_NE(a->DataVersion(), before);
    EXPECT_EQ(a->GetLocalBoundingBox().Max().y, 2);
}

// One colour for every vertex reads like the same list set outright, in
// the renderable and its clones, and gives way to a list or a Clear.
TEST(PrimitiveRenderable, UniformColourReadsAsItsList)
{
    const CColor green = CColor::Green, red = CColor::Red;
    struct Case {
        size_t count;
        bool readFirst; // the list made before the clone
    };
    // The counts include an empty list and a single vertex. With readFirst the full list already
    // exists when the clone is made; without it the clone has to build the list from the one
    // colour by itself.
    for (const Case c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{5, false}, Case{5, true}}) {
        CRefPtr<CPrimitiveRenderable> a = new CPrimitiveRenderable;
        const uint64_t before = a->Version();
        a->SetUniformColor(c.count, green);
        // Setting the colour moves the version even for a count of 0, where the list stays empty.
        EXPECT_NE(a->Version(), before);
        const std::vector<CColor> want(c.count, green);
        if (c.readFirst) {
            EXPECT_EQ(a->GetColorArray(), want);
        }
        CRefPtr<CRenderable> copy = a->Clone();
        const auto *b = static_cast<const CPrimitiveRenderable *>(copy.get());
        // Taken before the first read in the cases without readFirst, so building the list on
        // demand must not look like a change of the renderable.
        const uint64_t read = a->Version();
        EXPECT_EQ(a->GetColorArray(), want) << c.count;
        EXPECT_EQ(a->GetColorArray(), want) << c.count;
        EXPECT_EQ(b->GetColorArray(), want) << c.count;
        EXPECT_EQ(a->Version(), read); // reading is no change

        // The uniform colour is set again before the list and before Clear, so each of them has to
        // displace a colour that is really in force.
        a->SetUniformColor(c.count, red);
        a->SetColorArray({green, red});
        EXPECT_EQ(a->GetColorArray(), (std::vector<CColor>{green, red}));
        a->SetUniformColor(c.count, red);
        a->Clear();
        EXPECT_TRUE(a->GetColorArray().empty());
    }
}

TEST(PrimitiveRenderable, TriangleAndLineIndicesPerPrimitiveType)
{
    CRefPtr<CPrimitiveRenderable> r = new CPrimitiveRenderable;
    // Five vertices without an index buffer fit no type evenly. As triangles only 0 1 2 is
    // complete and two vertices are left over; as lines the pairs are 0-1 and 2-3, and vertex 4 is
    // dropped.
    r->SetVertexArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    const struct {
        int type;
        std::vector<uint32_t> tris, lines;
    } cases[] = {
        {PRIM_TRIANGLES, {0, 1, 2}, {}},
        {PRIM_TRIANGLE_STRIP, {0, 1, 2, 2, 1, 3, 2, 3, 4}, {}},
        {PRIM_TRIANGLE_FAN, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {}},
        {PRIM_LINES, {}, {0, 1, 2, 3}},
        {PRIM_LINE_STRIP, {}, {0, 1, 1, 2, 2, 3, 3, 4}},
        {PRIM_LINE_LOOP, {}, {0, 1, 1, 2, 2, 3, 3, 4, 4, 0}},
    };
    // In the strip the second triangle comes out as 2 1 3 rather than 1 2 3, which keeps its
    // winding like that of its neighbours. The loop adds the closing pair 4 0. A type yields
    // triangles or lines, and the other list must be empty.
    for (const auto &c : cases) {
        r->SetPrimitiveType(c.type);
        EXPECT_EQ(r->TriangleIndices(), c.tris) << c.type;
        EXPECT_EQ(r->LineIndices(), c.lines) << c.type;
    }
}

TEST(StateSet, OverrideTakesOnlySetAttributesAndCloneSharesTextures)
{
    CRefPtr<CStateSet> base = new CStateSet;
    base->SetMaterial(CColor(10, 20, 30, 255));
    base->SetLineStipple(1, 0xE007);
    base->SetFaceMode(FACE_BOTH);
    CRefPtr<CStateSet> node = new CStateSet;
    node->SetDiffuse(CColor(0, 0, 255, 100));
    node->SetDepthTestFunction(CMP_GREATER);

    // Working on a clone leaves base as it was, for the comparisons further down.
    CRefPtr<CStateSet> eff = base->Clone();
    eff->Override(*node);
    EXPECT_EQ(eff->GetDiffuse(), CColor(0, 0, 255, 100));
    // SetMaterial gave ambient the base colour too, and node set only diffuse, so just the diffuse
    // colour is replaced.
    EXPECT_EQ(eff->GetAmbient(), CColor(10, 20, 30, 255));
    EXPECT_EQ(eff->GetLineStipplePattern(), 0xE007);
    EXPECT_EQ(eff->GetDepthTestFunction(), CMP_GREATER);
    EXPECT_EQ(eff->GetFaceMode(), FACE_BOTH);

    CTextureState *ts = base->CreateTextureState(0);
    ts->SetTexture(new CTexture);
    ts->SetUseTransform(CMatrix4f::Translation({0.5f, 0, 0}));
    CRefPtr<CStateSet> clone = base->Clone();
    // SameAs goes by content: the texture states are different objects here, but hold the same
    // texture and transform.
    EXPECT_TRUE(clone->SameAs(*base));
    EXPECT_NE(clone->GetTextureState(0), ts);
    EXPECT_EQ(clone->GetTextureState(0)->GetTexture(), ts->GetTexture());
    clone->GetTextureState(0)->SetUseTransform(CMatrix4f::Translation({0.7f, 0, 0}));
    // Element 12 is the shift along x. The original keeps 0.5 after the clone got 0.7, which
    // proves the transform is not shared.
    EXPECT_FLOAT_EQ(ts->GetTransform()[12], 0.5f);
    EXPECT_FALSE(clone->SameAs(*base));

    // Transparency needs blending on.
    CRefPtr<CStateSet> t = new CStateSet;
    EXPECT_FALSE(t->IsTransparent());
    t->SetSceneBlending(BLEND_ALPHA);
    EXPECT_TRUE(t->IsTransparent());
    // The blend mode stays set to alpha here; the separate switch alone makes the state opaque
    // again.
    t->SetBlendingEnabled(false);
    EXPECT_FALSE(t->IsTransparent());
}

TEST(Textures, ManagerSharesByPathAndMissingFilesStayEmpty)
{
    testsupport::TempDir dir;
    QImage img(4, 4, QImage::Format_RGBA8888);
    img.fill(QColor(255, 0, 0, 128));
    const QString path = dir.path() + "/t.png";
    ASSERT_TRUE(img.save(path));
    CTextureManager &tm = CTextureManager::GetInstance();
    CTexture *t = tm.GetTexture(path, true);
    ASSERT_TRUE(t->IsValid());
    EXPECT_TRUE(t->HasAlpha());
    EXPECT_EQ(tm.GetTexture(path, true), t);
    QString backslashed = path;
    backslashed.replace('/', '\\');
    // With false the manager only looks up what it already holds, and the path is matched
    // whichever way its slashes lean.
    EXPECT_EQ(tm.GetTexture(backslashed, false), t);

    // Reloading the same name picks up new content.
    const uint64_t v = t->Version();
    img.fill(Qt::green);
    img.save(path);
    EXPECT_TRUE(t->InitByImageFile(path));
    EXPECT_GT(t->Version(), v);
    EXPECT_EQ(QColor(t->Image().pixel(0, 0)).green(), 255);

    // Asking with true yields an object even when the file can't be read, so callers must look at
    // IsValid(). With false an unknown path gives null.
    CTexture *missing = tm.GetTexture(dir.path() + "/none.png", true);
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(tm.GetTexture(dir.path() + "/other.png", false), nullptr);
    // The manager is a single instance for the whole process, so without this it would carry
    // textures of the deleted folder into later tests.
    tm.Clear();
}
