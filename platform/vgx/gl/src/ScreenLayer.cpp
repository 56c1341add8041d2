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
#include <cmath>
#include <typeinfo>

namespace vgx {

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

GLuint CGLRenderer::Impl::pictureTexture(const void *owner, const QString &key, const std::function<QImage()> &make,
                                         QSize *size, QImage::Format format)
{
    Picture &p = pictures[owner];
    p.tex.lastFrame = frame;
    if (!p.tex.id || p.key != key) {
        const QImage img = make().convertToFormat(format);
        if (img.isNull()) {
            p.key = key;
            p.tex.size = QSize();
            return 0;
        }
        if (!p.tex.id) gl->glGenTextures(1, &p.tex.id);
        gl->glBindTexture(GL_TEXTURE_2D, p.tex.id);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width(), img.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, img.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        p.key = key;
        p.tex.size = img.size();
    }
    if (size) *size = p.tex.size;
    return p.tex.size.isEmpty() ? 0 : p.tex.id;
}

void CGLRenderer::Impl::drawSprite(GLuint tex, const QRectF &r, float alpha)
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    // Quad in top-left pixel space; the image's first row at the top.
    const float x0 = float(r.left()), x1 = float(r.right()), y0 = float(r.top()), y1 = float(r.bottom());
    const float pos[] = {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0};
    const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    sprite->bind();
    setMatrix(sprite.get(), "uProj", pixelOrtho(W, H, true));
    setMatrix(sprite.get(), "uWorld", CMatrix4f());
    sprite->setUniformValue("uTextured", true);
    sprite->setUniformValue("uTex", 0);
    sprite->setUniformValue("uTint", 1.0f, 1.0f, 1.0f, alpha);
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
    gl->glVertexAttrib4f(3, 1, 1, 1, 1);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool CGLRenderer::Impl::texelPerPixel(const DrawItem &first, const CTextureState &ts, PixelRect &rect) const
{
    // The mesh a rectangle in its plane, the whole texture over it, as
    // large in pixels as the texture; every instance unrotated at scale 1.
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
    if (hi.x - lo.x != float(size.width()) || hi.y - lo.y != float(size.height())) return false;
    for (size_t k = 0; k < pos.size(); ++k) {
        // Corners of the rectangle on corners of the texture, one way round.
        const float u = (pos[k].x - lo.x) / (hi.x - lo.x), v = (pos[k].y - lo.y) / (hi.y - lo.y);
        if ((u != 0 && u != 1) || (v != 0 && v != 1) || pos[k].z != 0) return false;
        const bool fu = uv[k].x != u, fv = uv[k].y != v;
        if (uv[k].x != (fu ? 1 - u : u) || uv[k].y != (fv ? 1 - v : v)) return false;
        if (k == 0) {
            rect.flipU = fu;
            rect.flipV = fv;
        } else if (fu != rect.flipU || fv != rect.flipV) {
            return false;
        }
    }
    for (const CMatrix4f &w : scratchWorld)
        if (w(0, 0) != 1 || w(1, 1) != 1 || w(0, 1) != 0 || w(1, 0) != 0) return false;
    // Triangles covering the whole rectangle, all turning one way.
    if (pr->GetPrimitiveType() != PRIM_TRIANGLES) return false;
    const std::vector<uint32_t> &idx = pr->GetIndexArray();
    const size_t count = idx.empty() ? pos.size() : idx.size();
    if (count < 3 || count % 3 != 0) return false;
    auto at = [&](size_t i) -> const CVec3f & { return pos[idx.empty() ? i : idx[i]]; };
    float area = 0;
    int turns = 0;
    for (size_t i = 0; i < count; i += 3) {
        if (!idx.empty() && (idx[i] >= pos.size() || idx[i + 1] >= pos.size() || idx[i + 2] >= pos.size())) return false;
        const CVec3f &a = at(i), &b = at(i + 1), &c = at(i + 2);
        const float twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        area += std::fabs(twice) / 2;
        turns += twice > 0 ? 1 : twice < 0 ? -1 : 0;
    }
    if (area != float(size.width()) * float(size.height()) || std::abs(turns) != int(count / 3)) return false;
    rect.ccw = turns > 0;
    rect.corner = lo;
    return true;
}

const GpuMesh &CGLRenderer::Impl::pictureCut(const CTexture *t, const PixelRect &rect)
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
    if (h.mesh.vbo[0] && h.key == key) return h.mesh;
    h.key = key;
    const QImage &img = t->Image(); // RGBA8888
    const int W = img.width(), H = img.height();
    // The bounds of the visible texels, or of the rows above and below a
    // split where two rectangles cover clearly less: still rectangles,
    // which the rasteriser fills fastest.
    std::vector<int> left(size_t(H), W), right(size_t(H), -1);
    int y0 = H, y1 = -1;
    for (int y = 0; y < H; ++y) {
        const uchar *row = img.constScanLine(y);
        for (int x = 0; x < W; ++x)
            if (row[4 * x + 3] != 0) {
                left[size_t(y)] = std::min(left[size_t(y)], x);
                right[size_t(y)] = x;
            }
        if (right[size_t(y)] >= 0) {
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    struct Box {
        int x0, x1, y0, y1; // texels, ends excluded
    };
    auto bounds = [&](int from, int to) {
        Box b{W, 0, from, to};
        for (int y = from; y < to; ++y)
            if (right[size_t(y)] >= 0) {
                b.x0 = std::min(b.x0, left[size_t(y)]);
                b.x1 = std::max(b.x1, right[size_t(y)] + 1);
            }
        return b;
    };
    auto area = [](const Box &b) { return b.x1 > b.x0 ? (b.x1 - b.x0) * (b.y1 - b.y0) : 0; };
    std::vector<Box> boxes;
    if (y1 >= 0) {
        boxes = {bounds(y0, y1 + 1)};
        int best = area(boxes[0]) * 9 / 10;
        for (int split = y0 + 1; split <= y1; ++split) {
            const Box up = bounds(y0, split), down = bounds(split, y1 + 1);
            if (area(up) + area(down) < best) {
                best = area(up) + area(down);
                boxes = {up, down};
            }
        }
    }
    std::vector<CVec3f> pos;
    std::vector<CVec2f> uv;
    std::vector<uint32_t> idx;
    for (const Box &bx : boxes) {
        if (area(bx) == 0) continue;
        const float ax = rect.corner.x + float(rect.flipU ? W - bx.x1 : bx.x0);
        const float bxr = rect.corner.x + float(rect.flipU ? W - bx.x0 : bx.x1);
        const float ay = rect.corner.y + float(rect.flipV ? H - bx.y1 : bx.y0);
        const float by = rect.corner.y + float(rect.flipV ? H - bx.y0 : bx.y1);
        std::vector<CVec2f> cut = {{ax, ay}, {bxr, ay}, {bxr, by}, {ax, by}}; // counter-clockwise
        if (!rect.ccw) std::reverse(cut.begin(), cut.end());
        const uint32_t base = uint32_t(pos.size());
        for (const CVec2f &p : cut) {
            pos.push_back({p.x, p.y, 0});
            const float u = (p.x - rect.corner.x) / float(W), v = (p.y - rect.corner.y) / float(H);
            uv.push_back({rect.flipU ? 1 - u : u, rect.flipV ? 1 - v : v});
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    upload(h.mesh, pos, {}, uv, {}, idx);
    return h.mesh;
}

bool CGLRenderer::Impl::drawPictureInstances(const DrawItem &first, const GpuMesh &m, GLsizei n)
{
    // Unlit and alpha-blended pictures without vertex colours, texture
    // transform, alpha test or clipping: the texture's colours times the
    // instance tint, nothing else per fragment.
    const RState &st = first.st;
    const auto *ts = static_cast<const CTextureState *>(st.texture);
    if (!picture || !pictureWhite || !ts || ts->IsUseTransform() || st.lighting || st.vertexColor || m.colors || !m.uvs ||
        st.alphaFunc != CMP_ALWAYS || st.clipCount > 0 || !st.blend || st.blendMode != BLEND_ALPHA ||
        st.emissive[0] != 0 || st.emissive[1] != 0 || st.emissive[2] != 0)
        return false;
    const CTexture *t = ts->GetTexture();
    if (!t || !t->IsValid()) return false;
    // A premultiplied copy of the texture, at its own size (no mipmaps).
    const GLuint tex = pictureTexture(t, QStringLiteral("premultiplied|%1|%2").arg(t->Version()).arg(t->Image().cacheKey()),
                                      [t] { return t->Image(); }, nullptr, QImage::Format_RGBA8888_Premultiplied);
    if (!tex) return false;
    RState fixed = st;
    fixed.vertexColor = 1;
    std::fill(fixed.diffuse, fixed.diffuse + 4, 1.0f);
    curWorld = CMatrix4f();
    applyState(fixed, curWorld, m.flat, true); // depth, faces, lines as the state has them
    const bool white = std::all_of(scratchCol.begin(), scratchCol.end(), [](const CColor &c) { return c == CColor::White; });
    QOpenGLShaderProgram *p = white ? pictureWhite.get() : picture.get();
    p->bind();
    setMatrix(p, "uViewProj", view * proj);
    p->setUniformValue("uTex", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    // Shown at one texel a pixel, each picture is put on whole pixels and
    // read texel by texel: the picture as it is, and no filtering to pay.
    // Pixels whose texel is clear are then left out as well.
    PixelRect rect;
    const bool exact = texelPerPixel(first, *ts, rect);
    const GLint filter = exact ? GL_NEAREST : GL_LINEAR;
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    p->setUniformValue("uSnap", exact);
    p->setUniformValue("uCorner", rect.corner.x, rect.corner.y);
    const GpuMesh &mesh = exact ? pictureCut(t, rect) : m;
    if (mesh.vertexCount == 0) return true; // nothing visible
    const GLenum prim = exact ? GL_TRIANGLES : glPrimitive(first.r->GetPrimitiveType());
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
    bindMesh(mesh);
    bindInstances(streamInst[0], streamInst[1], 0);
    if (mesh.indexCount > 0)
        gl->glDrawElementsInstanced(prim, mesh.indexCount, GL_UNSIGNED_INT, nullptr, n);
    else
        gl->glDrawArraysInstanced(prim, 0, mesh.vertexCount, n);
    unbindInstances();
    return true;
}

void CGLRenderer::Impl::drawScreenNodes()
{
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    using Entry = std::pair<CWorldPos2DNodeBase *, CVec3f>;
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
        const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (c.y / c.w * 0.5f + 0.5f) * H;
        if (auto *text = dynamic_cast<CVectorText2D *>(n)) {
            const CBox3f pb = text->GetPixelBox();
            if (!pb.IsValid()) continue;
            const CColor col = text->GetEffectiveColor();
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
            flush();
            gl->glDisable(GL_DEPTH_TEST);
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied
            gl->glDisable(GL_CULL_FACE);
            for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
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
            DrawItem &it = screenItems.back();
            it.r = r;
            it.node = n;
            it.world = world;
            it.priority = n->GetPriority();
            auto *pr = dynamic_cast<CPrimitiveRenderable *>(r);
            const bool vcol = pr && pr->GetColorArray().size() == pr->GetVertexArray().size() && !pr->GetColorArray().empty();
            // Nodes of one picture share their sets: resolved once a frame.
            if (last.valid && last.rs == r->GetStateSet() && last.ns == n->GetNodeStateSet() && last.vcol == vcol) {
                it.st = last.st;
                it.hash = last.hash;
                continue;
            }
            it.st.Reset();
            if (r->GetStateSet()) it.st.Apply(*r->GetStateSet(), ~0u);
            if (n->GetNodeStateSet()) it.st.Apply(*n->GetNodeStateSet(), n->GetNodeStateSet()->SetMask());
            it.st.vertexColor = vcol;
            it.st.lighting = 0;
            it.st.depthTest = 0;
            it.st.clipCount = 0;
            it.st.clipFill = 0;
            it.hash = it.st.Hash();
            last = {true, r->GetStateSet(), n->GetNodeStateSet(), vcol, it.st, it.hash};
        }
    }
    flush();
}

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
        if (tex) drawSprite(tex, QRectF(r.topLeft(), QSizeF(std::ceil(r.width()), std::ceil(r.height()))));
    }
}

void CGLRenderer::Impl::drawAxes()
{
    if (!curViewport->IsViewAxesVisible()) return;
    const float H = float(curViewport->Height());
    const float size = std::max(24.0f, H / 12.0f);
    const float ox = size * 1.2f, oy = size * 1.2f;
    std::vector<float> pos;
    const CColor cols[] = {CColor::Red, CColor::Red, CColor::Green, CColor::Green, CColor::Blue, CColor::Blue};
    for (int a = 0; a < 3; ++a) {
        CVec3f axis;
        axis[a] = 1;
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

void CGLRenderer::Impl::drawAnchor(const CRenderExtras &x)
{
    if (!x.anchorVisible) return;
    const CVec4f c = viewProj.Transform(CVec4f(x.anchor, 1.0f));
    if (c.w <= 0) return;
    const float W = float(curViewport->Width()), H = float(curViewport->Height());
    const float px = (c.x / c.w * 0.5f + 0.5f) * W, py = (1 - (c.y / c.w * 0.5f + 0.5f)) * H;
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
