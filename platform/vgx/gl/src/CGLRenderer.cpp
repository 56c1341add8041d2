/*
 * Draws a scene with desktop OpenGL 3.3 in the compatibility profile, into the bound framebuffer
 * or offscreen into images. Initialize has to succeed with a context current before anything else
 * works, since the drawing methods give up while m_ready is false. Render has the scene collected
 * into draw items, renews the batches when enough items are loose, then sorts the items and draws
 * them bucket by bucket. RenderToImage and RenderToStream share drawFrame, which leaves the
 * finished framebuffer bound for reading. The stream hands out a frame one call late, and
 * TakeStreamedImage fetches the last one and ends the stream.
 */
#include "RendererImpl.h"

#include <vgx/CImage.h>
#include <vgx/CStopwatch.h>
#include <vgx/CViewport.h>
#include <vgx/SceneStamp.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <algorithm>
#include <climits>
#include <cstring>

Q_LOGGING_CATEGORY(lcVgxGl, "vgx.gl")

namespace vgx {

GLenum glPrimitive(int t)
{
    switch (t) {
    case PRIM_POINTS: return GL_POINTS;
    case PRIM_LINE_STRIP: return GL_LINE_STRIP;
    case PRIM_LINES: return GL_LINES;
    case PRIM_LINE_LOOP: return GL_LINE_LOOP;
    case PRIM_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case PRIM_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    // Any value not listed above, PRIM_TRIANGLES included, is drawn as separate triangles.
    default: return GL_TRIANGLES;
    }
}

// Points count as lines here: addItem uses the answer to switch lighting off for both.
bool isLinePrim(int t)
{
    return t == PRIM_POINTS || t == PRIM_LINES || t == PRIM_LINE_STRIP || t == PRIM_LINE_LOOP;
}

CGLRenderer::CGLRenderer() : d(std::make_unique<Impl>()) {}

CGLRenderer::~CGLRenderer()
{
    // GL objects can only be deleted while a context is current, so without one the release is
    // skipped.
    if (QOpenGLContext::currentContext()) ReleaseResources();
}

void CGLRenderer::ReleaseResources()
{
    if (m_stream) {
        // Ending the stream deletes its pixel buffers. A frame still pending comes back as an
        // image, which the pointer holds for this scope only.
        const CRefPtr<CImage> dropped(TakeStreamedImage());
    }
    d->release();
    m_ready = false;
}

bool CGLRenderer::Initialize()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx) return false;
    if (ctx->isOpenGLES()) {
        qCWarning(lcVgxGl) << "OpenGL ES contexts are not supported";
        return false;
    }
    m_gl = ctx->versionFunctions<QOpenGLFunctions_3_3_Compatibility>();
    if (!m_gl || !m_gl->initializeOpenGLFunctions()) {
        qCWarning(lcVgxGl) << "OpenGL 3.3 compatibility profile not available";
        // Back to null, so that a failed attempt leaves no half-resolved function table behind.
        m_gl = nullptr;
        return false;
    }
    d->gl = m_gl;
    // This asks GL for the renderer's name, so it has to come after the functions are resolved.
    applyHeapChoice(m_gl);
    m_ready = d->init();
    return m_ready;
}

// Draws the mesh of a renderable with the world matrix left in curWorld by drawItem. A missing or
// empty mesh draws nothing and isn't counted as a draw call.
void CGLRenderer::Impl::DrawRenderable(CRenderable *r)
{
    GpuMesh *m = meshOf(r);
    if (!m || m->vertexCount == 0) return;
    RState st;
    // The current item already carries the state resolved along its path in the tree. Another
    // renderable gets its own state set alone, without those of the nodes above it.
    if (curItem && (curItem->r == r)) {
        st = curItem->st;
    } else {
        st.Reset();
        if (r->GetStateSet()) st.Apply(*r->GetStateSet(), ~0u);
    }
    applyState(st, curWorld, m->flat);
    bindMesh(*m);
    const int type = r->GetPrimitiveType();
    // With an index buffer bound, the null pointer means byte offset 0 in that buffer, not client
    // memory.
    if (m->indexCount > 0)
        gl->glDrawElements(glPrimitive(type), m->indexCount, GL_UNSIGNED_INT, nullptr);
    else
        gl->glDrawArrays(glPrimitive(type), 0, m->vertexCount);
    if (stats) ++stats->drawCalls;
}

// Sets curItem and curWorld before calling the renderable's Render, as DrawRenderable takes its
// state and matrix from them.
void CGLRenderer::Impl::drawItem(const DrawItem &it)
{
    curItem = &it;
    curWorld = it.world;
    if (it.custom) {
        // Immediate-mode drawing: fixed-function matrices, no program.
        gl->glUseProgram(0);
        // Matrix stacks are not part of what glPushAttrib saves, so both are pushed by hand and
        // popped again below.
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPushMatrix();
        gl->glLoadMatrixf(proj.m);
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPushMatrix();
        // Matrices here act on row vectors, so the world transform comes first and the view
        // second.
        const CMatrix4f mv = it.world * view;
        gl->glLoadMatrixf(mv.m);
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        it.r->Render(this);
        gl->glPopAttrib();
        // glPopMatrix works on the stack of the current mode, so the mode is chosen anew before
        // each pop.
        gl->glMatrixMode(GL_PROJECTION);
        gl->glPopMatrix();
        gl->glMatrixMode(GL_MODELVIEW);
        gl->glPopMatrix();
        // The attribute stack doesn't cover the current program, so one bound by the custom
        // drawing is unbound here.
        gl->glUseProgram(0);
    } else {
        it.r->Render(this);
    }
    // Cleared so that a later DrawRenderable can't match an item whose drawing is over.
    curItem = nullptr;
}

void CGLRenderer::Render(CScene *sc, CViewport *vp, const CRenderExtras &extras)
{
    if (!m_ready || !vp || !vp->GetCamera()) return;
    CStopwatch watch;
    m_stats = CRenderStats();
    Impl &x = *d;
    // Counting goes through this pointer during the frame only; it is set back to null at the end.
    x.stats = &m_stats;
    x.batching = m_batching;
    x.culling = m_culling;
    // The viewport must already have its final size, as the matrices and the pixel scale are taken
    // from it here.
    x.frameBegin(sc, vp);
    QOpenGLFunctions_3_3_Compatibility *gl = m_gl;
    gl->glViewport(0, 0, vp->Width(), vp->Height());
    // A scissor left on would clip the frame, and any clearing with it.
    gl->glDisable(GL_SCISSOR_TEST);
    x.background();
    x.collect(sc);
    // Batch anew while the package is on and enough is unbatched or has
    // left its batch.
    const uint64_t structure = SceneStamp::Structure();
    const int loose = x.eligibleUnbatched + x.detachedNow;
    // At least 16 loose items and at least 5 percent of the eligible are needed. With 1000
    // eligible items it takes 50; up to 320 the floor of 16 decides.
    if (m_batching && loose >= 16 && loose * 20 >= x.eligible) {
        x.rebuildBatches();
        x.lastStructure = structure;
        // Items that went into batches are drawn by them from now on.
        std::vector<DrawItem> rest;
        // The key includes the copy path, so the same renderable shown through two placed copies
        // counts as two members.
        for (DrawItem &it : x.items)
            if (!x.members.count({it.node, it.r, it.copyPath})) rest.push_back(std::move(it));
        x.items.swap(rest);
    }
    // Comes after a possible rebuild, so the marks are set on the batches that are about to be
    // drawn.
    x.cullMembers();
    x.uploadChangedMembers();
    m_stats.items = int(std::count_if(x.items.begin(), x.items.end(), [](const DrawItem &it) { return !it.culled; }));
    // Items dropped in addItem and batch members out of view are already counted; this adds the
    // items that were kept but flagged.
    m_stats.culled += int(x.items.size()) - m_stats.items;

    // Buckets.
    std::vector<const DrawItem *> opaque, transparent, overlay, custom;
    // The buckets hold pointers into x.items, so that vector must not change until drawing is
    // over. The order of the tests matters: a custom item stays custom even if it is also an
    // overlay or see-through.
    for (const DrawItem &it : x.items) {
        if (it.culled)
            continue;
        if (it.custom)
            custom.push_back(&it);
        else if (it.overlay)
            overlay.push_back(&it);
        else if (it.st.IsTransparent())
            transparent.push_back(&it);
        else
            opaque.push_back(&it);
    }
    // Within one priority, items of equal state hash end up side by side, which keeps state
    // changes few and lets instances be found.
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem *a, const DrawItem *b) {
        return a->priority != b->priority ? a->priority < b->priority : a->hash < b->hash;
    });
    // View depth is negative in front of the eye, so ascending order draws -50 before -10, the far
    // one first. Priority still outranks depth.
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem *a, const DrawItem *b) {
        return a->priority != b->priority ? a->priority < b->priority : a->depth < b->depth;
    });
    auto byPriority = [](const DrawItem *a, const DrawItem *b) { return a->priority < b->priority; };
    std::stable_sort(overlay.begin(), overlay.end(), byPriority);
    std::stable_sort(custom.begin(), custom.end(), byPriority);

    // Opaque items and batches in priority order.
    std::vector<size_t> order(x.batches.size());
    // Indices are sorted instead of the batches themselves, because the member slots refer to
    // batches by position.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x.batches[a].priority < x.batches[b].priority; });
    // Items between two batches go together, instances of one mesh in one
    // draw.
    size_t bi = 0;
    std::vector<const DrawItem *> run;
    for (size_t i = 0; i < opaque.size();) {
        // A batch is drawn before the single items of its own priority. With batches at 0 and 5
        // and items at 0, 3 and 5, the order is batch 0, items 0 and 3, batch 5, item 5.
        const int p = opaque[i]->priority;
        while (bi < order.size() && x.batches[order[bi]].priority <= p) x.drawBatch(x.batches[order[bi++]]);
        const int next = bi < order.size() ? x.batches[order[bi]].priority : INT_MAX;
        run.clear();
        for (; i < opaque.size() && opaque[i]->priority < next; ++i) run.push_back(opaque[i]);
        x.drawInOrder(run);
    }
    while (bi < order.size()) x.drawBatch(x.batches[order[bi++]]);
    x.drawInOrder(transparent);
    // Overlay items come after the see-through ones, and custom ones after those, whatever their
    // priorities: a priority only orders items within its bucket.
    for (const DrawItem *it : overlay) x.drawItem(*it);
    for (const DrawItem *it : custom) x.drawItem(*it);
    x.drawScreenNodes();
    x.drawOverlays();
    x.drawAnchor(extras);
    x.drawAxes();

    // Leave a clean state for Qt's painting.
    gl->glUseProgram(0);
    gl->glDisable(GL_LINE_STIPPLE);
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glDisable(GL_POLYGON_OFFSET_LINE);
    for (int i = 0; i < 8; ++i) gl->glDisable(GL_CLIP_DISTANCE0 + GLenum(i));
    for (GLuint a = 0; a < 4; ++a) gl->glDisableVertexAttribArray(a);
    // While a buffer is bound, GL takes vertex and index pointers as offsets into it, which would
    // break code that passes client arrays.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Clearing the depth buffer obeys this mask, so it must be on again for whoever clears next.
    gl->glDepthMask(GL_TRUE);
    gl->glDisable(GL_BLEND);
    x.collectGarbage();
    x.stats = nullptr;
    // This is the time spent issuing commands; the GL may still be working on them.
    m_stats.cpuMs = watch.ElapsedMs();
}

// The offscreen buffers of a frame: multisampled when the default surface
// format asks for samples, as the windows then are, and resolved into the
// second.
struct CGLRenderer::FrameTarget {
    // Without samples resolved stays null and drawn is read directly.
    std::unique_ptr<QOpenGLFramebufferObject> drawn, resolved;
};

// The pixel buffers frames are read back into, in turns: one is read by
// the GL while the other's frame is copied out.
struct CGLRenderer::FrameStream {
    FrameTarget target;
    GLuint buffers[2] = {0, 0};
    QSize sizes[2];   // of the frame each buffer holds
    int pending = -1; // the buffer of the frame not given yet
};

// Draws one frame into the target, making its buffers when there are none or the size differs. On
// success the framebuffer to read from is left bound, and the caller has to bind the earlier one
// again. On failure the viewport has not been touched.
bool CGLRenderer::drawFrame(FrameTarget &t, CScene *sc, CViewport *vp, int w, int h, const CRenderExtras &extras)
{
    GLint maxSize = 0;
    m_gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (w > maxSize || h > maxSize) {
        qCWarning(lcVgxGl) << "offscreen size" << w << "x" << h << "exceeds" << maxSize;
        return false;
    }
    if (!t.drawn || t.drawn->size() != QSize(w, h)) {
        // The format reports -1 when no sample count was set, which becomes 0 here.
        const int samples = std::max(0, QSurfaceFormat::defaultFormat().samples());
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setSamples(samples);
        t.drawn = std::make_unique<QOpenGLFramebufferObject>(w, h, format);
        t.resolved.reset();
        if (samples > 0) t.resolved = std::make_unique<QOpenGLFramebufferObject>(w, h);
        if (!t.drawn->isValid() || (t.resolved && !t.resolved->isValid())) {
            qCWarning(lcVgxGl) << "offscreen buffer of" << w << "x" << h << "could not be made";
            // Both are dropped so that the next call tries again instead of taking the invalid
            // buffer for one that fits.
            t.drawn.reset();
            t.resolved.reset();
            return false;
        }
    }
    const int oldW = vp->Width(), oldH = vp->Height(), oldX = vp->X(), oldY = vp->Y();
    // Render sizes its drawing by the viewport, so it takes the offscreen size for this frame and
    // its old rectangle afterwards.
    vp->SetRect(0, 0, w, h);
    t.drawn->bind();
    Render(sc, vp, extras);
    if (t.resolved) {
        QOpenGLFramebufferObject::blitFramebuffer(t.resolved.get(), t.drawn.get(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // glReadPixels can't read a multisampled framebuffer, so the resolved one is bound in its
        // place.
        t.resolved->bind();
    } else {
        t.drawn->bind();
    }
    vp->SetRect(oldX, oldY, oldW, oldH);
    // Rows are packed without padding: 5 pixels take 15 bytes, where the default alignment of 4
    // would make them 16.
    m_gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return true;
}

// Waits for the frame and returns it as a new image, or null if it couldn't be drawn. The buffers
// live for this call only, unlike those of a stream.
CImage *CGLRenderer::RenderToImage(CScene *sc, CViewport *vp, int w, int h, const CRenderExtras &extras)
{
    if (!m_ready || !vp || w <= 0 || h <= 0) return nullptr;
    GLint prevFbo = 0;
    m_gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    FrameTarget target;
    CImage *img = nullptr;
    if (drawFrame(target, sc, vp, w, h, extras)) {
        img = new CImage(w, h);
        m_gl->glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, img->Data());
    }
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    return img;
}

// Starts drawing a frame and returns the one before it, so the first call of a stream returns
// null.
CImage *CGLRenderer::RenderToStream(CScene *sc, CViewport *vp, int w, int h, const CRenderExtras &extras)
{
    if (!m_ready) return nullptr;
    if (!m_stream) {
        m_stream = std::make_unique<FrameStream>();
        m_gl->glGenBuffers(2, m_stream->buffers);
    }
    FrameStream &s = *m_stream;
    // Takes the buffer that doesn't hold the pending frame: 1 when 0 is pending, otherwise 0.
    const int slot = s.pending == 0 ? 1 : 0;
    GLint prevFbo = 0;
    m_gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &prevFbo);
    // A frame that can't be drawn doesn't end the stream: the pending one is still returned below,
    // and the next call then has none to give.
    const bool drawn = vp && w > 0 && h > 0 && drawFrame(s.target, sc, vp, w, h, extras);
    if (drawn) {
        m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffers[slot]);
        // A fresh QSize is invalid and so differs from any real size, which gets the storage made
        // on first use. A 1920 x 1080 frame takes 6220800 bytes.
        if (s.sizes[slot] != QSize(w, h)) {
            m_gl->glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(w) * h * 3, nullptr, GL_STREAM_READ);
            s.sizes[slot] = QSize(w, h);
        }
        // Into the buffer: the call returns before the frame is drawn.
        m_gl->glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(prevFbo));
    // Read only after the new frame is issued, giving the GL that much longer to finish the old
    // one; mapping waits if it hasn't.
    CImage *previous = s.pending >= 0 ? readStreamed(s.pending) : nullptr;
    s.pending = drawn ? slot : -1;
    return previous;
}

// Copies a buffer's frame into a new image, or returns null if the buffer can't be mapped.
CImage *CGLRenderer::readStreamed(int slot)
{
    const QSize size = m_stream->sizes[slot];
    const GLsizeiptr bytes = GLsizeiptr(size.width()) * size.height() * 3;
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, m_stream->buffers[slot]);
    CImage *img = nullptr;
    if (const void *pixels = m_gl->glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT)) {
        img = new CImage(size.width(), size.height());
        std::memcpy(img->Data(), pixels, size_t(bytes));
        m_gl->glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    } else {
        qCWarning(lcVgxGl) << "streamed frame of" << size << "could not be read";
    }
    // With a pack buffer still bound, the glReadPixels of RenderToImage would take its image
    // address for an offset.
    m_gl->glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return img;
}

// Returns the pending frame, if there is one, and ends the stream with its buffers. Needs the
// context current; the next RenderToStream starts afresh.
CImage *CGLRenderer::TakeStreamedImage()
{
    if (!m_stream) return nullptr;
    CImage *last = m_stream->pending >= 0 ? readStreamed(m_stream->pending) : nullptr;
    m_gl->glDeleteBuffers(2, m_stream->buffers);
    m_stream.reset();
    return last;
}

} // namespace vgx
