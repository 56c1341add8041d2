// Overlay elements and images.
#include <vgx/CImage.h>
#include <vgx/CTextLayerElement.h>
#include <vgx/CViewport.h>

#include <gtest/gtest.h>

#include <QPainter>

#include <functional>

#include "TempDir.h"
#include "TestPaths.h"

using namespace vgx;

// Checks overlay elements, which are placed by fractions of the view and painted with QPainter,
// and the byte layout of CImage. The painting tests render an element into a QImage, take its
// Bounds for the same view size and then inspect the pixels inside or outside that box. The
// version test runs a list of changes on one element and watches Version(), which the renderer
// relies on to know when to paint again.
TEST(Overlay, PositionsAreLowerLeftFractions)
{
    CRefPtr<CTextLayerElement> t = new CTextLayerElement({0.25f, 0.5f}, "Hello", 20, CColor::White, CColor(0, 0, 0, 128));
    const QSize view(800, 600);
    const QRectF r = t->Bounds(view);
    // 0.25 of 800 gives 200 from the left. The height fraction counts from the bottom while Qt's y
    // grows downwards, so the lower edge is at 600 - 0.5 * 600 = 300.
    EXPECT_DOUBLE_EQ(r.left(), 200);
    EXPECT_DOUBLE_EQ(r.bottom(), 300);
    EXPECT_GT(r.width(), 20);

    testsupport::TempDir dir;
    QImage img(10, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(dir.path() + "/logo.png");
    CRefPtr<CPictureLayerElement> p = new CPictureLayerElement({0, 0}, dir.path() + "/logo.png", 64, 32);
    // The box takes the 64 x 32 asked for, not the 10 x 20 of the file, and at height 0 its top is
    // at 600 - 32 = 568.
    EXPECT_EQ(p->Bounds(view), QRectF(0, 600 - 32, 64, 32));
    CRefPtr<CPictureLayerElement> missing = new CPictureLayerElement({0, 0}, dir.path() + "/none.png", 64, 32);
    EXPECT_FALSE(missing->HasImage());
    EXPECT_TRUE(missing->Bounds(view).isEmpty());
}

TEST(Overlay, WipeClipShowsAFractionInEachDirection)
{
    const QSize view(400, 200);
    const struct {
        CVec3f dir;
        bool leftHalf, rightHalf, topHalf, bottomHalf;
    } cases[] = {
        {{1, 0, 0}, true, false, true, true},
        {{-1, 0, 0}, false, true, true, true},
        {{0, 0, 1}, true, true, false, true},
        {{0, 0, -1}, true, true, true, false},
    };
    for (const auto &c : cases) {
        // The letters are fully transparent and the background is opaque red, so a pixel with
        // alpha shows that the wipe has uncovered the panel there, wherever the glyphs fall.
        CRefPtr<CTextLayerElement> t = new CTextLayerElement({0, 0}, "WWWWWWWW", 30, CColor(0, 0, 0, 0), CColor(255, 0, 0, 255));
        // 0.4 stays below one half, so the far half along the wipe must remain empty. With {1, 0,
        // 0} the left 40% shows; with {0, 0, 1} the wipe rises from the bottom, so the top half is
        // empty.
        t->SetClip(0.4f, c.dir);
        QImage img(view, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter p(&img);
            t->Paint(p, view);
        }
        const QRect r = t->Bounds(view).toRect();
        auto anyRed = [&](const QRect &area) {
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (qAlpha(img.pixel(x, y)) > 0) return true;
            return false;
        };
        // The areas leave out a pixel or so beside the middle line, so rounding of the box or the
        // clip edge can't tip a result.
        const int hw = r.width() / 2, hh = r.height() / 2;
        EXPECT_EQ(anyRed(QRect(r.left(), r.top(), hw - 1, r.height())), c.leftHalf);
        EXPECT_EQ(anyRed(QRect(r.left() + hw + 1, r.top(), hw - 1, r.height())), c.rightHalf);
        EXPECT_EQ(anyRed(QRect(r.left(), r.top(), r.width(), hh - 1)), c.topHalf);
        EXPECT_EQ(anyRed(QRect(r.left(), r.top() + hh + 1, r.width(), hh - 1)), c.bottomHalf);
    }
}

TEST(Overlay, OutlinedTextShowsOnItsOwnColour)
{
    const struct {
        CColor text, outline;
    } cases[] = {
        {CColor(0, 0, 0, 255), CColor(255, 255, 255, 255)},
        {CColor(255, 255, 255, 255), CColor(0, 0, 0, 255)},
        {CColor(255, 255, 0, 255), CColor(0, 0, 0, 255)},
        {CColor(0, 0, 128, 255), CColor(255, 255, 255, 255)},
    };
    const QSize view(300, 120);
    for (const auto &c : cases) {
        // The background is transparent, so against a scene of the text's own colour only the
        // outline can make the letters visible. The text has two lines and mixes Chinese with
        // Latin letters.
        CRefPtr<CTextLayerElement> t = new CTextLayerElement({0.1f, 0.2f}, "字幕\nAbc", 32, c.text, CColor(0, 0, 0, 0));
        t->SetOutline(true);
        // The outline colour follows from the text colour: black and dark blue get white, white
        // and yellow get black.
        EXPECT_EQ(t->OutlineColor(), c.outline);
        // The scene behind has the text's own colour.
        QImage img(view, QImage::Format_RGB32);
        img.fill(QColor(c.text.r, c.text.g, c.text.b));
        {
            QPainter p(&img);
            t->Paint(p, view);
        }
        img.save(testsupport::artifactPath(
            QStringLiteral("overlay_outline_%1_%2_%3.png").arg(c.text.r).arg(c.text.g).arg(c.text.b)));
        // Cut to the image, because pixel() needs coordinates inside it and the box could reach
        // past the edge.
        const QRect r = t->Bounds(view).toRect() & img.rect();
        int outlined = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb px = img.pixel(x, y);
                // The three channel differences are added up, which lets softened edge pixels
                // count: (235, 240, 250) against white gives 20 + 15 + 5 = 40 and passes. The text
                // colours stay far away, dark blue against white giving 255 + 255 + 127 = 637.
                if (std::abs(qRed(px) - c.outline.r) + std::abs(qGreen(px) - c.outline.g)
                        + std::abs(qBlue(px) - c.outline.b) < 60)
                    ++outlined;
            }
        EXPECT_GT(outlined, 20) << int(c.text.r) << "," << int(c.text.g) << "," << int(c.text.b);
        // Nothing is drawn outside the box.
        const QRect outside(0, 0, view.width(), r.top());
        // A coarse grid of samples above the box is enough, and ASSERT ends the test at the first
        // wrong pixel instead of reporting hundreds.
        for (int x = 0; x < view.width(); x += 7)
            for (int y = outside.top(); y < outside.bottom(); y += 3)
                ASSERT_EQ(img.pixel(x, y), QColor(c.text.r, c.text.g, c.text.b).rgb());
    }
}

TEST(Overlay, PartVisibility)
{
    CRefPtr<CTextLayerElement> t = new CTextLayerElement({0, 0}, "x", 10, CColor::White, CColor::Black);
    EXPECT_TRUE(t->IsShown());
    // Parts are switched one by one: hiding part 4 leaves part 1 on, yet the element as a whole no
    // longer counts as shown.
    t->SetVisible(4, false);
    EXPECT_FALSE(t->GetVisible(4));
    EXPECT_TRUE(t->GetVisible(1));
    EXPECT_FALSE(t->IsShown());
    t->SetVisible(4, true);
    EXPECT_TRUE(t->IsShown());
}

// Animations set a subtitle's visibility and wipe on every frame; the
// renderer paints the picture again whenever the version moves, so only a
// real change may move it.
TEST(Overlay, OnlyARealChangeMovesTheVersion)
{
    CRefPtr<CTextLayerElement> t = new CTextLayerElement({0, 0}, "x", 10, CColor::White, CColor::Black);
    const struct {
        const char *step;
        std::function<void(CTextLayerElement &)> apply;
        bool changes;
    } steps[] = {
        {"shown as it is", [](CTextLayerElement &e) { e.SetVisible(4, true); }, false},
        {"hidden", [](CTextLayerElement &e) { e.SetVisible(4, false); }, true},
        {"hidden again", [](CTextLayerElement &e) { e.SetVisible(4, false); }, false},
        {"shown", [](CTextLayerElement &e) { e.SetVisible(4, true); }, true},
        {"no clip cleared", [](CTextLayerElement &e) { e.ClearClip(); }, false},
        {"wiped in halfway", [](CTextLayerElement &e) { e.SetClip(0.5f, {1, 0, 0}); }, true},
        {"the same wipe", [](CTextLayerElement &e) { e.SetClip(0.5f, {1, 0, 0}); }, false},
        {"wiped further", [](CTextLayerElement &e) { e.SetClip(0.75f, {1, 0, 0}); }, true},
        {"wiped the other way", [](CTextLayerElement &e) { e.SetClip(0.75f, {-1, 0, 0}); }, true},
        {"wiped in whole", [](CTextLayerElement &e) { e.SetClip(1.5f, {-1, 0, 0}); }, true},
        {"past whole", [](CTextLayerElement &e) { e.SetClip(2.0f, {-1, 0, 0}); }, false},
        {"clip cleared", [](CTextLayerElement &e) { e.ClearClip(); }, true},
        {"cleared again", [](CTextLayerElement &e) { e.ClearClip(); }, false},
    };
    // The steps share one element and build on each other, so each expected result depends on the
    // state the step before left behind. Adding or moving a step means checking the following ones
    // again.
    for (const auto &s : steps) {
        const uint64_t before = t->Version();
        s.apply(*t);
        // Going from 1.5 to 2.0 must leave the version alone, as both show the whole element.
        // Clearing that clip still counts as a change, even though nothing was being cut off.
        EXPECT_EQ(t->Version() != before, s.changes) << s.step;
    }
    EXPECT_TRUE(t->IsShown());
    EXPECT_FALSE(t->HasClip());
}

TEST(Image, RowsArePackedBottomToTop)
{
    // Three pixels of 3 bytes make 9 bytes, which a QImage pads to 12 for each line. The packed
    // image must come to 2 * 9 = 18 bytes.
    QImage q(3, 2, QImage::Format_RGB888); // 9 bytes a row: no padding
    q.fill(Qt::black);
    q.setPixel(0, 0, qRgb(255, 0, 0)); // top left
    q.setPixel(2, 1, qRgb(0, 0, 255)); // bottom right
    CRefPtr<CImage> img = CImage::FromQImage(q);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ByteCount(), 18u);
    const uint8_t *d = img->Data();
    // The top row starts at byte 9 and its first byte is red. In the first stored row the third
    // pixel starts at byte 6, with blue 2 bytes further on.
    EXPECT_EQ(d[9 + 0], 255); // top row stored second
    EXPECT_EQ(d[6 + 2], 255); // bottom right in the first row
    EXPECT_EQ(img->ToQImage().pixel(0, 0), q.pixel(0, 0));

    testsupport::TempDir dir;
    EXPECT_EQ(CImage::CreateImageByFile(dir.path() + "/none.bmp"), nullptr);
}
