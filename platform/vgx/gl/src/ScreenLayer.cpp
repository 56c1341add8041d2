/*
 * Draws what lies flat on the screen: pictures and labels anchored to world points, overlay
 * elements, the view axes and the anchor marker. Painted content goes through pictureTexture,
 * which keeps one premultiplied texture per owner and repaints it when its key changes, and then
 * through drawSprite, which leaves blending and depth state to its caller. Vector graphics become
 * draw items in pixel space and go to drawInOrder; a run of one picture can be drawn by
 * drawPictureInstances, which trims hidden texels when the picture is shown texel for pixel.
 * Passes that work in pixels replace the members view and proj for their draw and put them back
 * afterwards. Drawing order decides what covers what, so sorting and flushing must keep it.
 */
#include "RendererImpl.h"

#include <vgx/CLayerElement.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CTextureState.h>
#include <vgx/CViewport.h>
#include <vgx/CWorldPos2DNodeBase.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <typeinfo>

namespace vgx {

// Matrices here act on row vectors, so the translation sits in row 3. For w = 800, x = 400 gives
// 400 * 2 / 800 - 1 = 0, the middle of clip space. With yDown, y = 0 lands on +1, the top edge;
// without it on -1, the bottom edge. A zero width or height would divide by zero.
CMatrix4f pixelOrtho(float w, float h, bool yDown)
{
    CMatrix4f p;
    p(0, 0) = 2 / w;
    p(1, 1) = yDown ? -2 / h : 2 / h;
    p(2, 2) = -1;
    p(3, 0) = -1;
    p(3, 1) = yDown ? 1 : -1;
    return p;
}

// The entry is found by the owner's address alone, so an owner has one picture at a time and a new
// key overwrites the old one in the same GL texture. The key must therefore name everything that
// changes the pixels. make is called during this call and not stored, so it may capture the
// caller's locals by reference.
GLuint CGLRenderer::Impl::pictureTexture(const void *owner, const QString &key, const std::function<QImage()> &make,
                                         QSize *size)
{
    Picture &p = pictures[owner];
    // Marked before the key is compared, so that a picture that is reused unchanged also counts as
    // used in this frame.
    p.tex.lastFrame = frame;
    if (!p.tex.id || p.key != key) {
        // Premultiplied, as they are blended (and as QPainter paints them).
        const QImage img = make().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // An empty size records the failure: with the same key and an existing texture, later
        // calls return 0 without painting again. Without a texture, make is tried at each call.
        // size is not written on this path, so the returned name has to be tested first.
        if (img.isNull()) {
            p.key = key;
            p.tex.size = QSize();
            return 0;
        }
        if (!p.tex.id) gl->glGenTextures(1, &p.tex.id);
        gl->glBindTexture(GL_TEXTURE_2D, p.tex.id);
        // Four bytes a pixel make each row a multiple of 4 bytes long, so the rows of the image
        // can be uploaded in one piece at this alignment.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped, so that linear filtering at the border does not blend in texels from the
        // opposite edge.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        p.key = key;
        p.tex.size = img.size();
    }
    if (size) *size = p.tex.size;
    return p.tex.size.isEmpty() ? 0 : p.tex.id;
}

// Expects blending for premultiplied colours and the depth, culling and clipping state to be set
// already; none of them is touched here. The current view and proj are not used either: the
// rectangle is in pixels from the top left of the viewport.
void CGLRenderer::Impl::drawSprite(GLuint tex, const QRectF &r, float alpha)
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    // Quad in top-left pixel space; the image's first row at the top.
    const float x0 = float(r.left()), x1 = float(r.right()), y0 = float(r.top()), y1 = float(r.bottom());
    // Strip order: top left, top right, bottom left, bottom right. The image's first row was
    // uploaded first and so lies at v = 0, which the texture coordinates put on the top edge
    // without a flip.
    const float pos[] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    sprite->bind();
    setMatrix(sprite.get(), "uProj", pixelOrtho(W, H, true));
    setMatrix(sprite.get(), "uWorld", CMatrix4f());
    sprite->setUniformValue("uTextured", true);
    sprite->setUniformValue("uTex", 0);
    sprite->setUniformValue("uTint", alpha, alpha, alpha, alpha); // premultiplied
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(pos), pos, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, spriteUv);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(uv), uv, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(2);
    gl->glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glDisableVertexAttribArray(1);
    gl->glDisableVertexAttribArray(3);
    // With array 3 disabled, the shader reads this constant instead; white leaves the tint alone
    // to scale the texture.
    gl->glVertexAttrib4f(3, 1, 1, 1, 1);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Tells whether the cheaper exact path of drawPictureInstances gives the same picture, and fills
// rect for it. The comparisons are exact on purpose: a slight scale or rotation has to fall back
// to filtered drawing. rect is complete only when true is returned, as the flips are written
// before the later tests.
bool CGLRenderer::Impl::texelPerPixel(const DrawItem &first, const CTextureState &ts, PixelRect &rect) const
{
    // The mesh a rectangle in its plane, the whole texture over it, as
    // large in pixels as the texture; every instance moved in the plane
    // alone, unrotated at scale 1.
    const auto *pr = static_cast<const CPrimitiveRenderable *>(first.r);
    const std::vector<CVec3f> &pos = pr->GetVertexArray();
    if (pr->GetTextureArrayCount() < 1 || pos.size() < 3) return false;
    const std::vector<CVec2f> &uv = pr->GetTextureArray(0);
    if (uv.size() != pos.size()) return false;
    CVec2f lo = {pos[0].x, pos[0].y}, hi = lo;
    for (const CVec3f &p : pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const QSize size = ts.GetTexture()->Image().size();
    // A 32 x 16 texture needs a mesh exactly 32 by 16 units large. Only the size counts here; the
    // lowest corner may lie anywhere and is passed on in rect.
    if (hi.x - lo.x != float(size.width()) || hi.y - lo.y != float(size.height())) return false;
    for (size_t k = 0; k < pos.size(); ++k) {
        // Corners of the rectangle on corners of the texture, one way round.
        const float u = (pos[k].x - lo.x) / (hi.x - lo.x), v = (pos[k].y - lo.y) / (hi.y - lo.y);
        if ((u != 0 && u != 1) || (v != 0 && v != 1) || pos[k].z != 0) return false;
        // A vertex at u = 0 whose texture coordinate is 1 means the texture runs against x. The
        // first vertex sets both flips and the others must agree. A texture turned by a quarter
        // fails here, since its corners disagree about the flips.
        const bool fu = uv[k].x != u, fv = uv[k].y != v;
        if (uv[k].x != (fu ? 1 - u : u) || uv[k].y != (fv ? 1 - v : v)) return false;
        if (k == 0) {
            rect.flipU = fu;
            rect.flipV = fv;
        } else if (fu != rect.flipU || fv != rect.flipV) {
            return false;
        }
    }
    // Row 3 holds the translation, of which x and y are free. Row 2 is not tested for x and y
    // because it multiplies z, which is 0 for all the vertices accepted above.
    for (const CMatrix4f &w : scratchWorld)
        if (w(0, 0) != 1 || w(1, 1) != 1 || w(0, 1) != 0 || w(1, 0) != 0 || w(0, 2) != 0 || w(1, 2) != 0 || w(3, 2) != 0 ||
            w(0, 3) != 0 || w(1, 3) != 0 || w(3, 3) != 1)
            return false;
    // Triangles covering the whole rectangle, all turning one way.
    if (pr->GetPrimitiveType() != PRIM_TRIANGLES) return false;
    const std::vector<uint32_t> &idx = pr->GetIndexArray();
    // Without indices, consecutive vertices form the triangles; the lambda below hides the
    // difference.
    const size_t count = idx.empty() ? pos.size() : idx.size();
    if (count < 3 || count % 3 != 0) return false;
    auto at = [&](size_t i) -> const CVec3f & { return pos[idx.empty() ? i : idx[i]]; };
    float area = 0;
    int turns = 0;
    for (size_t i = 0; i < count; i += 3) {
        if (!idx.empty() && (idx[i] >= pos.size() || idx[i + 1] >= pos.size() || idx[i + 2] >= pos.size())) return false;
        const CVec3f &a = at(i), &b = at(i + 1), &c = at(i + 2);
        // Twice the signed area: positive when the triangle turns counterclockwise with y up,
        // negative when clockwise, 0 when it has no area.
        const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        area += std::fabs(twice) / 2;
        turns += twice > 0 ? 1 : twice < 0 ? -1 : 0;
    }
    // For a 32 x 16 picture, two triangles of 256 add up to 512 and turns is 2 or -2. A triangle
    // without area adds nothing to turns, so it fails the comparison with the triangle count, as
    // mixed turns do.
    if (area != float(size.width()) * float(size.height()) || std::abs(turns) != int(count / 3)) return false;
    rect.ccw = turns > 0;
    rect.corner = lo;
    return true;
}

namespace {

// Texels [x0, x1) x [y0, y1) of a picture, rows up from its corner.
struct Box {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// An empty or inverted box counts as 0, so the area can also serve as the test for whether a box
// shows anything.
int area(const Box &b) { return b.x1 > b.x0 && b.y1 > b.y0 ? (b.x1 - b.x0) * (b.y1 - b.y0) : 0; }

// The bounds of a row's marked texels from left (first) to right (one
// past the last; none when not above left); or those of the rows below and
// above a split where two rectangles cover clearly less: still rectangles,
// which the rasteriser fills fastest. The second box empty when one.
// bands: room for the bounds of the rows below and above each split.
std::array<Box, 2> splitBounds(const std::vector<int> &left, const std::vector<int> &right, std::vector<Box> &bands)
{
    const int H = int(left.size());
    int y0 = 0, y1 = H;
    while (y0 < H && right[size_t(y0)] <= left[size_t(y0)]) ++y0;
    while (y1 > y0 && right[size_t(y1) - 1] <= left[size_t(y1) - 1]) --y1;
    // No row has a marked texel: both boxes come back empty, which the caller takes as a picture
    // that is wholly hidden.
    if (y0 == y1) return {};
    // below[s]: bounds of rows y0..s; above[s]: of rows s..y1.
    bands.resize(2 * (size_t(H) + 1));
    Box *below = bands.data(), *above = below + H + 1;
    // The two running bounds start empty. bands is reused between calls and still holds old boxes;
    // the loops below write each other entry before it is read.
    below[y0] = above[y1] = Box{};
    // An empty box takes the row's bounds as they are; otherwise its initial x0 of 0 would stretch
    // it to the left edge. An empty row leaves the box unchanged.
    auto widen = [](Box b, int l, int r) {
        if (r > l) {
            b.x0 = b.x1 > b.x0 ? std::min(b.x0, l) : l;
            b.x1 = std::max(b.x1, r);
        }
        return b;
    };
    for (int s = y0; s < y1; ++s) below[s + 1] = widen(below[s], left[size_t(s)], right[size_t(s)]);
    for (int s = y1 - 1; s >= y0; --s) above[s] = widen(above[s + 1], left[size_t(s)], right[size_t(s)]);
    std::array<Box, 2> boxes{above[y0], Box{}};
    boxes[0].y0 = y0;
    boxes[0].y1 = y1;
    // A split has to save more than a tenth of the area. Take ten rows, five marked over [0, 10)
    // and five over [0, 2): one box has area 100, so best starts at 90, and the split at row 5
    // costs 50 + 10 = 60 and wins.
    int best = area(boxes[0]) * 9 / 10;
    for (int s = y0 + 1; s < y1; ++s) {
        Box lo = below[s], hi = above[s];
        lo.y0 = y0;
        lo.y1 = hi.y0 = s;
        hi.y1 = y1;
        if (area(lo) + area(hi) < best) {
            best = area(lo) + area(hi);
            boxes = {lo, hi};
        }
    }
    return boxes;
}

} // namespace

// Works out the bit masks of a texture once and returns them until its key changes. A texture has
// one entry, so two meshes that lay it differently replace each other's masks. The reference
// points into the map and stays valid while other textures are added, but its contents change at
// the next call with the same texture and another key.
const CGLRenderer::Impl::PictureCut &CGLRenderer::Impl::pictureCut(const CTexture *t, const PixelRect &rect)
{
    PictureCut &h = pictureCuts[t];
    h.lastFrame = frame;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                            .arg(t->Version())
                            .arg(t->Image().cacheKey())
                            .arg(double(rect.corner.x))
                            .arg(double(rect.corner.y))
                            .arg(rect.flipU)
                            .arg(rect.flipV)
                            .arg(rect.ccw);
    if (h.key == key) return h;
    h.key = key;
    const QImage &img = t->Image(); // RGBA8888
    const int W = img.width(), H = img.height();
    // Pixel (i, j) up from the corner shows texel (i, j) but for the flips.
    h.corner = rect.corner;
    h.width = W;
    h.rows = H;
    // Rounded up to whole words: 70 texels take (70 + 63) / 64 = 2 words a row. Bits past the
    // width stay 0, so they never count as visible or opaque.
    h.words = (W + 63) / 64;
    h.seen.assign(size_t(H) * size_t(h.words), 0);
    h.solid = h.seen;
    for (int j = 0; j < H; ++j) {
        // Rows are counted up from the mesh's lowest corner. Unflipped, v grows with y, so row 0
        // is the image's first row; flipped, it is the last one.
        const uchar *row = img.constScanLine(rect.flipV ? H - 1 - j : j);
        for (int i = 0; i < W; ++i) {
            const uchar a = row[4 * (rect.flipU ? W - 1 - i : i) + 3];
            const size_t w = size_t(j) * size_t(h.words) + size_t(i / 64);
            const uint64_t bit = uint64_t(1) << (i % 64);
            // A half transparent texel is in seen but not in solid: it has to be drawn, yet what
            // lies under it still shows through.
            if (a != 0) h.seen[w] |= bit;
            if (a == 255) h.solid[w] |= bit;
        }
    }
    // Maps a pixel offset x from the corner to u = uvMap[0] + x * uvMap[2]. With a flipped width
    // of 16, x = 0 gives 1 and x = 16 gives 0; unflipped, x = 4 gives 0.25.
    h.uvMap[0] = rect.flipU ? 1 : 0;
    h.uvMap[1] = rect.flipV ? 1 : 0;
    h.uvMap[2] = (rect.flipU ? -1.0f : 1.0f) / float(W);
    h.uvMap[3] = (rect.flipV ? -1.0f : 1.0f) / float(H);
    h.ccw = rect.ccw;
    return h;
}

// Walks the run from top to bottom with a mask of the pixels that are already covered, so hidden
// parts are found without reading the frame buffer. Translations in scratchWorld have to be
// viewport pixels with y up. scratchCol needs an entry for each matrix.
void CGLRenderer::Impl::pictureBoxes(const PictureCut &cut)
{
    // One bit a pixel; a word of padding left of the viewport and at least
    // one right of it, set: pixels off the viewport count as covered.
    const int vw = curViewport->Width(), vh = std::max(0, curViewport->Height());
    // A viewport 100 wide takes 2 + 2 = 4 words: bits 0 to 63 are padding, 64 to 163 the pixels,
    // 164 to 255 padding again. The last word gives get and put room to touch row[w + 1] for any
    // position that inWord lets through.
    const int mw = (vw + 63) / 64 + 2;
    std::vector<uint64_t> edge(size_t(mw), 0);
    edge[0] = ~uint64_t(0);
    for (int b = vw + 64; b < mw * 64; ++b) edge[size_t(b / 64)] |= uint64_t(1) << (b % 64);
    coverMask.resize(size_t(mw) * size_t(vh));
    for (int y = 0; y < vh; ++y) std::copy(edge.begin(), edge.end(), coverMask.begin() + ptrdiff_t(y) * mw);
    // 64 pixels from bit b of a row on.
    auto get = [](const uint64_t *row, int b) {
        const int w = b / 64, o = b % 64;
        // The case o == 0 is kept apart because shifting a 64-bit value by 64 is undefined. With o
        // = 10, the low 54 bits come from this word and the high 10 from the next.
        return o ? (row[w] >> o) | (row[w + 1] << (64 - o)) : row[w];
    };
    auto put = [](uint64_t *row, int b, uint64_t bits) {
        const int w = b / 64, o = b % 64;
        row[w] |= bits << o;
        if (o) row[w + 1] |= bits >> (64 - o);
    };
    const size_t n = scratchWorld.size();
    pictureRun.resize(n);
    keepScratch.assign(n, 0);
    rowLeft.resize(size_t(cut.rows));
    rowRight.resize(size_t(cut.rows));
    std::vector<Box> bandScratch;
    // From the last picture, drawn on top, down: each shows the texels no
    // later one covers with an opaque texel.
    for (size_t k = n; k-- > 0;) {
        // Going down from the last index means the mask holds just the pictures drawn later than
        // this one when it is tested.
        const CMatrix4f &w = scratchWorld[k];
        // The corner on its pixel as the vertex stage puts it.
        const float cx = std::floor(cut.corner.x + w(3, 0) + 0.5f), cy = std::floor(cut.corner.y + w(3, 1) + 0.5f);
        // Written as a negated comparison so that NaN is rejected as well. The limit also keeps
        // the conversion to int and the sums with X and Y within range.
        if (!(std::fabs(cx) < 1e6f && std::fabs(cy) < 1e6f)) continue; // far off the viewport
        const int X = int(cx), Y = int(cy);
        auto inRow = [&](int j) { return Y + j >= 0 && Y + j < vh; };
        // The word overlaps the viewport by at least one pixel column. This bounds the bit
        // position handed to get and put to 1 up to vw + 63, inside the row.
        auto inWord = [&](int c) { return X + 64 * c + 64 > 0 && X + 64 * c < vw; };
        for (int j = 0; j < cut.rows; ++j) {
            int &l = rowLeft[size_t(j)], &r = rowRight[size_t(j)];
            // The pair (width, 0) stands for an empty row; splitBounds recognises it by right not
            // being above left. Rows outside the viewport keep it.
            l = cut.width;
            r = 0;
            if (!inRow(j)) continue;
            const uint64_t *row = &coverMask[size_t(Y + j) * size_t(mw)];
            const uint64_t *seen = &cut.seen[size_t(j) * size_t(cut.words)];
            for (int c = 0; c < cut.words; ++c) {
                const uint64_t open = inWord(c) ? seen[c] & ~get(row, X + 64 * c + 64) : 0;
                // Also needed for the bit counts below, which are undefined for 0.
                if (!open) continue;
                l = std::min(l, 64 * c + __builtin_ctzll(open));
                // Words are visited in ascending order, so the last open one decides the right
                // end. With bit 5 as the highest in word 1, this is 64 + 64 - 58 = 70, one past
                // texel 69.
                r = 64 * c + 64 - __builtin_clzll(open);
            }
        }
        const std::array<Box, 2> boxes = splitBounds(rowLeft, rowRight, bandScratch);
        if (area(boxes[0]) + area(boxes[1]) == 0) continue; // shows nothing
        keepScratch[k] = 1;
        PictureInstance &pi = pictureRun[k];
        pi.corner[0] = cx;
        pi.corner[1] = cy;
        float *to = pi.boxes;
        for (const Box &x : boxes) {
            *to++ = float(x.x0);
            *to++ = float(x.y0);
            *to++ = float(x.x1);
            *to++ = float(x.y1);
        }
        pi.tint = scratchCol[k];
        // A translucent tint lets everything below it show, even through opaque texels, so the
        // mask stays as it is and lower pictures are not trimmed by this one.
        if (pi.tint.a != 255) continue; // covers nothing
        // Marked after the picture's own boxes are found; earlier, it would hide itself.
        for (int j = 0; j < cut.rows; ++j) {
            if (!inRow(j)) continue;
            uint64_t *row = &coverMask[size_t(Y + j) * size_t(mw)];
            const uint64_t *solid = &cut.solid[size_t(j) * size_t(cut.words)];
            for (int c = 0; c < cut.words; ++c)
                if (inWord(c)) put(row, X + 64 * c + 64, solid[c]);
        }
    }
    // Closes the gaps in place and keeps the order, which the blending of overlapping pictures
    // depends on. kept never passes k, so no instance is overwritten before it is copied.
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k)
        if (keepScratch[k]) pictureRun[kept++] = pictureRun[k];
    pictureRun.resize(kept);
}

// Takes one of two paths: quads trimmed on the CPU when the picture lies texel for pixel, else one
// instanced draw of the mesh with linear filtering. view and proj must already map viewport pixels
// to clip space for the first path to be right. True also covers a run of which nothing shows.
bool CGLRenderer::Impl::drawPictureInstances(const DrawItem &first, const GpuMesh &m, GLsizei n)
{
    // Unlit and alpha-blended pictures without vertex colours, texture
    // transform, alpha test or clipping: the texture's colours times the
    // instance tint, nothing else per fragment.
    const RState &st = first.st;
    const auto *ts = static_cast<const CTextureState *>(st.texture);
    if (!picture || !pictureWhite || !pictureQuads || !ts || ts->IsUseTransform() || st.lighting || st.vertexColor ||
        m.colors || !m.uvs || st.alphaFunc != CMP_ALWAYS || st.clipCount > 0 || !st.blend || st.blendMode != BLEND_ALPHA ||
        st.emissive[0] != 0 || st.emissive[1] != 0 || st.emissive[2] != 0)
        return false;
    const CTexture *t = ts->GetTexture();
    if (!t || !t->IsValid()) return false;
    // A premultiplied copy of the texture, at its own size (no mipmaps).
    const GLuint tex = pictureTexture(t, QStringLiteral("premultiplied|%1|%2").arg(t->Version()).arg(t->Image().cacheKey()),
                                      [t] { return t->Image(); }, nullptr);
    if (!tex) return false;
    // Shown at one texel a pixel, each picture is put on whole pixels and
    // read texel by texel: the picture as it is, and no filtering to pay.
    // Each is then cut to two boxes around the texels it shows: those not
    // clear and not under an opaque texel of a later one.
    PixelRect rect;
    const bool exact = texelPerPixel(first, *ts, rect);
    const PictureCut *cut = exact ? &pictureCut(t, rect) : nullptr;
    size_t quads = 0;
    if (cut) {
        pictureBoxes(*cut);
        // The boxes as quads in pixels, in the run's order, turning as the
        // mesh does.
        pictureVertices.clear();
        // Up to two quads a picture, and empty boxes are dropped. The corners run counterclockwise
        // with y up and are reversed for a clockwise mesh, so that face culling treats the quads
        // as it would the mesh.
        for (const PictureInstance &pi : pictureRun)
            for (int b = 0; b < 2; ++b) {
                const float *box = pi.boxes + 4 * b;
                if (box[2] <= box[0] || box[3] <= box[1]) continue;
                CVec2f corners[] = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
                if (!cut->ccw) std::reverse(std::begin(corners), std::end(corners));
                for (const CVec2f &c : corners)
                    pictureVertices.push_back({{pi.corner[0] + c.x, pi.corner[1] + c.y},
                                               {cut->uvMap[0] + c.x * cut->uvMap[2], cut->uvMap[1] + c.y * cut->uvMap[3]},
                                               pi.tint});
                ++quads;
            }
        if (quads == 0) return true; // nothing shows
        if (!pictureVertexBuffer) gl->glGenBuffers(1, &pictureVertexBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, pictureVertexBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pictureVertices.size() * sizeof(PictureVertex)),
                         pictureVertices.data(), GL_STREAM_DRAW);
        if (!pictureQuadIndices) gl->glGenBuffers(1, &pictureQuadIndices);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pictureQuadIndices);
        // The indices follow one pattern that does not depend on the run, so the buffer is
        // rewritten only when it is too short. Growing at least twofold keeps that rare: from a
        // capacity of 10, a run of 12 quads makes it 20.
        if (quads > pictureQuadCapacity) {
            pictureQuadCapacity = std::max<size_t>(quads, 2 * pictureQuadCapacity);
            std::vector<uint32_t> idx;
            idx.reserve(6 * pictureQuadCapacity);
            for (uint32_t q = 0; q < uint32_t(pictureQuadCapacity); ++q)
                idx.insert(idx.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
            gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
        }
    } else {
        uploadRun();
    }
    // The colours come from the vertices or instances, so the state's own diffuse is set to white;
    // otherwise it could be applied on top of the tint. The world is the identity because the
    // placement is already in the quads or the instance matrices.
    RState fixed = st;
    fixed.vertexColor = 1;
    std::fill(fixed.diffuse, fixed.diffuse + 4, 1.0f);
    curWorld = CMatrix4f();
    applyState(fixed, curWorld, m.flat, true); // depth, faces, lines as the state has them
    const bool white = std::all_of(scratchCol.begin(), scratchCol.end(), [](const CColor &c) { return c == CColor::White; });
    QOpenGLShaderProgram *p = cut ? pictureQuads.get() : white ? pictureWhite.get() : picture.get();
    p->bind();
    setMatrix(p, "uViewProj", view * proj);
    p->setUniformValue("uTex", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    // Filtering belongs to the texture object, which both paths share, so it is set for each draw
    // and not just at creation.
    const GLint filter = exact ? GL_NEAREST : GL_LINEAR;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Set after applyState, so that the premultiplied function is the one in force at the draw.
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
    if (!cut) {
        bindMesh(m);
        bindInstances(streamInst[0], streamInst[1], 0);
        if (m.indexCount > 0)
            gl->glDrawElementsInstanced(glPrimitive(first.r->GetPrimitiveType()), m.indexCount, GL_UNSIGNED_INT, nullptr, n);
        else
            gl->glDrawArraysInstanced(glPrimitive(first.r->GetPrimitiveType()), 0, m.vertexCount, n);
        unbindInstances();
        return true;
    }
    struct Attribute {
        GLuint location;
        GLint size;
        GLenum type;
        size_t offset;
    };
    const Attribute attributes[] = {{0, 2, GL_FLOAT, offsetof(PictureVertex, pos)},
                                    {2, 2, GL_FLOAT, offsetof(PictureVertex, uv)},
                                    {8, 4, GL_UNSIGNED_BYTE, offsetof(PictureVertex, tint)}};
    gl->glBindBuffer(GL_ARRAY_BUFFER, pictureVertexBuffer);
    for (const Attribute &a : attributes) {
        gl->glEnableVertexAttribArray(a.location);
        gl->glVertexAttribPointer(a.location, a.size, a.type, a.type == GL_UNSIGNED_BYTE, sizeof(PictureVertex),
                                  reinterpret_cast<const void *>(a.offset));
        // A divisor stays with its location between draws; 0 makes the attribute advance by
        // vertex, as these quads need, instead of by instance.
        gl->glVertexAttribDivisor(a.location, 0);
    }
    // Arrays left enabled by an earlier draw could otherwise be fetched from buffers that do not
    // fit these vertices.
    for (GLuint a : {1u, 3u, 4u, 5u, 6u, 7u}) gl->glDisableVertexAttribArray(a);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, pictureQuadIndices);
    gl->glDrawElements(GL_TRIANGLES, GLsizei(6 * quads), GL_UNSIGNED_INT, nullptr);
    gl->glDisableVertexAttribArray(8);
    return true;
}

// Projects each anchor with the frame's viewProj and draws around it in pixels, so size on screen
// does not depend on distance. Labels are drawn at once as sprites, other nodes are gathered in
// screenItems; a flush before a label keeps the two kinds in priority order.
void CGLRenderer::Impl::drawScreenNodes()
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    using Entry = std::pair<CWorldPos2DNodeBase *, CVec3f>;
    // Stable, so nodes of equal priority keep the order they were collected in and do not swap
    // places between frames with the same input.
    std::stable_sort(screenNodes.begin(), screenNodes.end(),
                     [](const Entry &a, const Entry &b) { return a.first->GetPriority() < b.first->GetPriority(); });
    // Vector graphics gather in pixel space and are drawn in their order,
    // runs of the same picture by one instanced draw; a label drawn between
    // them ends the run.
    screenItems.clear();
    auto flush = [&] {
        if (screenItems.empty()) return;
        const CMatrix4f savedView = view, savedProj = proj;
        view = CMatrix4f();
        proj = pixelOrtho(W, H, false);
        // Pointers into screenItems are taken here, once the vector has stopped growing, as adding
        // an item could move the others. They must not outlive the clear below.
        std::vector<const DrawItem *> list;
        list.reserve(screenItems.size());
        for (const DrawItem &it : screenItems) list.push_back(&it);
        drawInOrder(list, true);
        view = savedView;
        proj = savedProj;
        screenItems.clear();
    };
    struct Resolved {
        bool valid = false;
        const CStateSet *rs = nullptr, *ns = nullptr;
        bool vcol = false;
        RState st;
        uint64_t hash = 0;
    } last;
    for (const Entry &e : screenNodes) {
        CWorldPos2DNodeBase *n = e.first;
        const CVec4f c = viewProj.Transform(CVec4f(e.second, 1.0f));
        if (c.w <= 0) continue; // behind the eye
        // From clip space to pixels with y up: in a viewport 800 wide, x / w = 0.5 gives (0.25 +
        // 0.5) * 800 = 600.
        const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (c.y / c.w * 0.5f + 0.5f) * H;
        if (auto *text = dynamic_cast<CVectorText2D *>(n)) {
            const CBox3f pb = text->GetPixelBox();
            if (!pb.IsValid()) continue;
            const CColor col = text->GetEffectiveColor();
            // The scaling is left out of the key because the picture is painted at its unscaled
            // size: a box 200 wide at scaling 2 gives an image 100 wide, which the sprite
            // stretches. The lower bound on the scaling avoids a division by zero.
            const QString key = QStringLiteral("%1|%2|%3|%4").arg(text->GetText(), text->GetFontName()).arg(text->GetSize()).arg(col.ToInteger());
            QSize sz;
            const GLuint tex = pictureTexture(text, key, [&] {
                const float w = pb.Size().x / std::max(1e-3f, text->GetScaling().x);
                const float h = pb.Size().y / std::max(1e-3f, text->GetScaling().y);
                QImage img(std::max(1, int(std::ceil(w))), std::max(1, int(std::ceil(h))), QImage::Format_ARGB32_Premultiplied);
                img.fill(Qt::transparent);
                QPainter p(&img);
                QFont f(text->GetFontName().isEmpty() ? QStringLiteral("Noto Sans CJK SC") : text->GetFontName());
                f.setPixelSize(std::max(1, int(text->GetSize() + 0.5f)));
                p.setFont(f);
                p.setPen(QColor(col.r, col.g, col.b, col.a));
                p.drawText(img.rect(), Qt::AlignCenter, text->GetText());
                return img;
            }, &sz);
            if (!tex) continue;
            // Called once the label is known to have a picture, so a skipped label does not break
            // a run. It has to precede the GL state below, which drawing the gathered items would
            // change.
            flush();
            gl->glDisable(GL_DEPTH_TEST);
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
            gl->glDisable(GL_CULL_FACE);
            for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
            // The anchor is counted from the bottom, the sprite from the top. With H = 600, py =
            // 100 and a box reaching 20 above the anchor, the top edge is 600 - 120 = 480.
            const QRectF r(px + pb.Min().x, H - (py + pb.Max().y), pb.Size().x, pb.Size().y);
            drawSprite(tex, r);
            continue;
        }
        // Vector graphics: the renderables in pixels around the anchor.
        const CMatrix4f world = CMatrix4f::Scaling({n->GetScaling().x, n->GetScaling().y, 1}) *
                                CMatrix4f::Translation({px + n->GetOffset().x, py + n->GetOffset().y, 0});
        for (int i = 0; i < n->GetRenderableCount(); ++i) {
            CRenderable *r = n->GetRenderable(i);
            if (!r) continue;
            screenItems.emplace_back();
            // Valid until the next emplace_back, which may reallocate the vector.
            DrawItem &it = screenItems.back();
            it.r = r;
            it.node = n;
            it.world = world;
            it.priority = n->GetPriority();
            auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
            // Colours count only when there is one for each vertex; a renderable that is not a
            // primitive has none here.
            const bool vcol = pr && pr->GetColorArray().size() == pr->GetVertexArray().size() && !pr->GetColorArray().empty();
            // Nodes of one picture share their sets: resolved once a frame.
            if (last.valid && last.rs == r->GetStateSet() && last.ns == n->GetNodeStateSet() && last.vcol == vcol) {
                it.st = last.st;
                it.hash = last.hash;
                continue;
            }
            // The renderable's set goes first with a full mask, then the node's set with the
            // fields it sets itself, so the node wins where both speak. Lighting, depth test and
            // clipping are switched off after both, so neither set can bring them back.
            it.st.Reset();
            if (r->GetStateSet()) it.st.Apply(*r->GetStateSet(), ~0u);
            if (n->GetNodeStateSet()) it.st.Apply(*n->GetNodeStateSet(), n->GetNodeStateSet()->SetMask());
            it.st.vertexColor = vcol;
            it.st.lighting = 0;
            it.st.depthTest = 0;
            it.st.clipCount = 0;
            it.st.clipFill = 0;
            // Taken after the overrides, so that the hash describes the state that is really
            // drawn.
            it.hash = it.st.Hash();
            last = {true, r->GetStateSet(), n->GetNodeStateSet(), vcol, it.st, it.hash};
        }
    }
    flush();
}

// Paints each visible element into its own cached picture and draws them in list order, later ones
// on top. The blend, depth and clip state is set once for the loop, since drawSprite leaves it
// alone.
void CGLRenderer::Impl::drawOverlays()
{
    const QSize vs(curViewport->Width(), curViewport->Height());
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    for (const auto &e : curViewport->GetOverlayElements()) {
        if (!e->IsShown()) continue;
        const QRectF r = e->Bounds(vs);
        if (r.isEmpty()) continue;
        // The position is not in the key: the painter is shifted by the element's top left corner,
        // so a moved element of the same size reuses its picture. The viewport size is in it
        // because Paint receives it.
        const QString key = QStringLiteral("%1|%2x%3|%4,%5").arg(e->Version()).arg(vs.width()).arg(vs.height()).arg(r.width()).arg(r.height());
        CLayerElement *el = e.get();
        const GLuint tex = pictureTexture(el, key, [&] {
            QImage img(std::max(1, int(std::ceil(r.width()))), std::max(1, int(std::ceil(r.height()))), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.translate(-r.topLeft());
            el->Paint(p, vs);
            return img;
        }, nullptr);
        // Drawn as large as the image, whose size was rounded up: bounds 100.4 wide give 101
        // texels on 101 pixels, so nothing is squeezed.
        if (tex) drawSprite(tex, QRectF(r.topLeft(), QSizeF(std::ceil(r.width()), std::ceil(r.height()))));
    }
}

void CGLRenderer::Impl::drawAxes()
{
    if (!curViewport->IsViewAxesVisible()) return;
    const float H = float(curViewport->Height());
    // A twelfth of the viewport's height, but at least 24 pixels: 600 high gives 50, 240 high
    // gives 24 instead of 20. The origin lies 1.2 times that from the left and bottom edges, which
    // leaves room for axes pointing towards them.
    const float size = std::max(24.0f, H / 12.0f);
    const float ox = size * 1.2f, oy = size * 1.2f;
    std::vector<float> pos;
    const CColor cols[] = {CColor::Red, CColor::Red, CColor::Green, CColor::Green, CColor::Blue, CColor::Blue};
    for (int a = 0; a < 3; ++a) {
        CVec3f axis;
        axis[a] = 1;
        // Transformed as a direction, so the camera's position has no effect. Depth is dropped,
        // and an axis pointing along the line of sight shrinks to a point. This must happen before
        // view is replaced below.
        const CVec3f v = view.TransformVector(axis);
        pos.insert(pos.end(), {ox, oy, 0, ox + v.x * size, oy + v.y * size, 0});
    }
    const float W = float(curViewport->Width());
    const CMatrix4f savedView = view, savedProj = proj;
    view = CMatrix4f();
    proj = pixelOrtho(W, H, false);
    RState st;
    st.Reset();
    st.lighting = 0;
    st.depthTest = 0;
    st.vertexColor = 1;
    st.lineWidth = 2;
    st.diffuse[0] = st.diffuse[1] = st.diffuse[2] = st.diffuse[3] = 1;
    applyState(st, CMatrix4f());
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(pos.size() * sizeof(float)), pos.data(), GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl->glBindBuffer(GL_ARRAY_BUFFER, lineCol);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(cols), cols, GL_STREAM_DRAW);
    gl->glEnableVertexAttribArray(3);
    gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
    gl->glDisableVertexAttribArray(1);
    gl->glDisableVertexAttribArray(2);
    gl->glDrawArrays(GL_LINES, 0, 6);
    view = savedView;
    proj = savedProj;
    gl->glDisableVertexAttribArray(3);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Draws a shaded ball of fixed pixel size centred on the projected anchor, and nothing when the
// point is not in front of the eye. The y coordinate is turned to run down from the top here, as
// drawSprite expects, unlike in drawScreenNodes.
void CGLRenderer::Impl::drawAnchor(const CRenderExtras &x)
{
    if (!x.anchorVisible) return;
    const CVec4f c = viewProj.Transform(CVec4f(x.anchor, 1.0f));
    if (c.w <= 0) return;
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (1 - (c.y / c.w * 0.5f + 0.5f)) * H;
    // Also bounds the image painted below, which is s pixels square. The size is all that varies
    // in the picture, so it alone makes up the key and moving the anchor repaints nothing.
    const int s = std::max(4, int(x.anchorPixels));
    QSize sz;
    const GLuint tex = pictureTexture(&x, QStringLiteral("anchor%1").arg(s), [s] {
        QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(QPointF(s * 0.4, s * 0.4), s * 0.6);
        g.setColorAt(0, QColor(255, 200, 255));
        g.setColorAt(1, QColor(160, 32, 160));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        return img;
    }, &sz);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (tex) drawSprite(tex, QRectF(px - s / 2.0, py - s / 2.0, s, s));
}

} // namespace vgx
