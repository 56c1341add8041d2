#include "RendererImpl.h"

#include <vgx/CPrimitiveRenderable.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace vgx {

void CGLRenderer::Impl::rebuildBatches()
{
    // Members drawn by the old batches this frame are not among the items:
    // they go into the new batches as well, with their batch's state.
    std::vector<DrawItem> kept;
    for (auto &b : batches) {
        for (const BatchMember &m : b.members) {
            if (m.seenFrame != frame) continue;
            DrawItem it;
            it.r = m.r;
            it.node = m.node;
            it.world = m.world;
            it.st = b.st;
            it.hash = m.hash;
            if (m.tinted) {
                std::copy(m.tint, m.tint + 4, it.st.diffuse);
                it.hash = it.st.Hash();
            }
            it.stateKey = m.stateKey;
            it.priority = b.priority;
            kept.push_back(it);
        }
        gl->glDeleteBuffers(4, b.mesh.vbo);
        gl->glDeleteBuffers(1, &b.mesh.ibo);
    }
    batches.clear();
    members.clear();
    changedBatches.clear();
    // Group the eligible items by state, primitive and priority.
    std::vector<const DrawItem *> cands;
    for (const DrawItem &it : kept) cands.push_back(&it);
    for (const DrawItem &it : items)
        if (!it.custom && !it.overlay && typeid(*it.r) == typeid(CPrimitiveRenderable) &&
            (it.r->GetPrimitiveType() == PRIM_TRIANGLES || it.r->GetPrimitiveType() == PRIM_LINES))
            cands.push_back(&it);
    std::stable_sort(cands.begin(), cands.end(), [](const DrawItem *a, const DrawItem *b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        if (a->r->GetPrimitiveType() != b->r->GetPrimitiveType()) return a->r->GetPrimitiveType() < b->r->GetPrimitiveType();
        return a->hash < b->hash;
    });
    std::vector<CVec3f> pos, nrm;
    std::vector<CVec2f> uv;
    std::vector<CColor> col;
    std::vector<uint32_t> idx;
    auto flush = [&](Batch &b) {
        if (b.members.size() >= 2) {
            upload(b.mesh, pos, nrm, uv, col, idx);
            const int bi = int(batches.size());
            for (size_t i = 0; i < b.members.size(); ++i) members[{b.members[i].node, b.members[i].r}] = {bi, int(i)};
            batches.push_back(std::move(b));
        }
        pos.clear(); nrm.clear(); uv.clear(); col.clear(); idx.clear();
    };
    Batch cur;
    bool open = false;
    for (const DrawItem *it : cands) {
        const auto *pr = static_cast<const CPrimitiveRenderable *>(it->r);
        const auto &vp = pr->GetVertexArray();
        if (vp.empty() || vp.size() > kMaxBatchVertices) continue;
        if (open && (cur.hash != it->hash || cur.prim != pr->GetPrimitiveType() || cur.priority != it->priority ||
                     pos.size() + vp.size() > kMaxBatchVertices)) {
            flush(cur);
            cur = Batch();
            open = false;
        }
        if (!open) {
            cur.st = it->st;
            cur.hash = it->hash;
            cur.prim = pr->GetPrimitiveType();
            cur.priority = it->priority;
            open = true;
        }
        const bool litBatch = cur.st.lighting != 0, texturedBatch = cur.st.texture != nullptr;
        const uint32_t base = uint32_t(pos.size());
        const CMatrix4f nm = it->world.Inverse().Transposed();
        const auto &vn = pr->GetNormalArray();
        const auto &vt = pr->GetTextureArray(0);
        const auto &vc = pr->GetColorArray();
        for (size_t i = 0; i < vp.size(); ++i) {
            const CVec3f p = it->world.TransformPoint(vp[i]);
            pos.push_back(p);
            cur.box.AddPoint(p);
            // Only the attributes the batch's state reads.
            if (litBatch) nrm.push_back(vn.size() == vp.size() ? nm.TransformVector(vn[i]).Normalized() : CVec3f());
            if (texturedBatch) uv.push_back(vt.size() == vp.size() ? vt[i] : CVec2f());
            if (cur.st.vertexColor) col.push_back(vc.size() == vp.size() ? vc[i] : CColor::White);
        }
        BatchMember m{it->node,         it->r, it->world, pr->DataVersion(), it->hash, it->stateKey, GLsizei(idx.size()), 0,
                      GLint(base), GLsizei(vp.size()), frame};
        const auto &ix = pr->GetIndexArray();
        if (ix.empty()) {
            for (uint32_t i = 0; i < vp.size(); ++i) idx.push_back(base + i);
        } else {
            for (uint32_t i : ix)
                if (i < vp.size()) idx.push_back(base + i);
        }
        m.count = GLsizei(idx.size()) - m.first;
        cur.members.push_back(m);
    }
    if (open) flush(cur);
}

void CGLRenderer::Impl::drawBatch(Batch &b)
{
    if (!inFrustum(b.box)) return;
    std::vector<GLsizei> counts;
    std::vector<const void *> offsets;
    int attached = 0;
    for (const BatchMember &m : b.members) {
        if (m.seenFrame != frame) continue;
        ++attached;
        const auto off = reinterpret_cast<const void *>(uintptr_t(m.first) * sizeof(uint32_t));
        if (!counts.empty() && reinterpret_cast<uintptr_t>(offsets.back()) + uintptr_t(counts.back()) * sizeof(uint32_t) ==
                                   reinterpret_cast<uintptr_t>(off)) {
            counts.back() += m.count;
        } else {
            counts.push_back(m.count);
            offsets.push_back(off);
        }
    }
    if (attached == 0) return;
    curWorld = CMatrix4f();
    if (b.tinted) {
        RState st = b.st;
        st.vertexColor = 1;
        std::fill(st.diffuse, st.diffuse + 4, 1.0f);
        applyState(st, curWorld, b.mesh.flat);
    } else {
        applyState(b.st, curWorld, b.mesh.flat);
    }
    bindMesh(b.mesh);
    if (counts.size() == 1)
        gl->glDrawElements(glPrimitive(b.prim), counts[0], GL_UNSIGNED_INT, offsets[0]);
    else
        gl->glMultiDrawElements(glPrimitive(b.prim), counts.data(), GL_UNSIGNED_INT, offsets.data(), GLsizei(counts.size()));
    if (stats) {
        ++stats->drawCalls;
        ++stats->batches;
        stats->batchedItems += attached;
    }
}

void CGLRenderer::Impl::moveMember(int batch, int member, const CMatrix4f &world)
{
    Batch &b = batches[size_t(batch)];
    b.members[size_t(member)].world = world;
    if (b.moved.empty() && b.recoloured.empty()) changedBatches.push_back(batch);
    b.moved.push_back(member);
}

bool CGLRenderer::Impl::recolourable(int batch, const RState &st) const
{
    const Batch &b = batches[size_t(batch)];
    if (b.st.vertexColor) return false;
    RState s = st;
    std::copy(b.st.diffuse, b.st.diffuse + 4, s.diffuse);
    return s.Hash() == b.hash;
}

void CGLRenderer::Impl::recolourMember(int batch, int member, const float diffuse[4])
{
    Batch &b = batches[size_t(batch)];
    BatchMember &m = b.members[size_t(member)];
    m.tinted = !std::equal(diffuse, diffuse + 4, b.st.diffuse);
    std::copy(diffuse, diffuse + 4, m.tint);
    if (b.moved.empty() && b.recoloured.empty()) changedBatches.push_back(batch);
    b.recoloured.push_back(member);
}

namespace {

CColor colourOf(const float c[4])
{
    auto byte = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return CColor(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

// Runs of neighbouring members (their vertices are neighbours too): calls
// write(first member, end member) for each.
template <class Write> void forRuns(std::vector<int> &list, Write &&write)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    size_t i = 0;
    while (i < list.size()) {
        size_t j = i + 1;
        while (j < list.size() && list[j] == list[j - 1] + 1) ++j;
        write(list[i], list[j - 1] + 1);
        i = j;
    }
    list.clear();
}

} // namespace

// Moved members' vertices are transformed anew from their renderables'
// (unchanged) data and written over their ranges, neighbours in one upload;
// recoloured members' vertex colours likewise.
void CGLRenderer::Impl::uploadChangedMembers()
{
    std::vector<CVec3f> pos, nrm;
    std::vector<CColor> col;
    for (int bi : changedBatches) {
        Batch &b = batches[size_t(bi)];
        const bool normals = b.mesh.normals;
        forRuns(b.moved, [&](int first, int end) {
            pos.clear();
            nrm.clear();
            for (int k = first; k < end; ++k) {
                const BatchMember &m = b.members[size_t(k)];
                const auto *pr = static_cast<const CPrimitiveRenderable *>(m.r);
                const auto &vp = pr->GetVertexArray();
                const auto &vn = pr->GetNormalArray();
                const CMatrix4f nm = m.world.Inverse().Transposed();
                for (size_t v = 0; v < vp.size(); ++v) {
                    const CVec3f p = m.world.TransformPoint(vp[v]);
                    pos.push_back(p);
                    b.box.AddPoint(p);
                    if (normals) nrm.push_back(vn.size() == vp.size() ? nm.TransformVector(vn[v]).Normalized() : CVec3f());
                }
            }
            const GLintptr at = b.members[size_t(first)].firstVertex * GLintptr(sizeof(CVec3f));
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[0]);
            gl->glBufferSubData(GL_ARRAY_BUFFER, at, GLsizeiptr(pos.size() * sizeof(CVec3f)), pos.data());
            if (normals) {
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[1]);
                gl->glBufferSubData(GL_ARRAY_BUFFER, at, GLsizeiptr(nrm.size() * sizeof(CVec3f)), nrm.data());
            }
        });
        if (!b.recoloured.empty() && !b.tinted) {
            // First colour of its own in this batch: everyone else's is the batch's.
            col.assign(size_t(b.mesh.vertexCount), colourOf(b.st.diffuse));
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[3]);
            gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(col.size() * sizeof(CColor)), col.data(), GL_DYNAMIC_DRAW);
            b.mesh.colors = true;
            b.tinted = true;
        }
        forRuns(b.recoloured, [&](int first, int end) {
            col.clear();
            for (int k = first; k < end; ++k) {
                const BatchMember &m = b.members[size_t(k)];
                col.insert(col.end(), size_t(m.vertexCount), colourOf(m.tinted ? m.tint : b.st.diffuse));
            }
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[3]);
            gl->glBufferSubData(GL_ARRAY_BUFFER, b.members[size_t(first)].firstVertex * GLintptr(sizeof(CColor)),
                                GLsizeiptr(col.size() * sizeof(CColor)), col.data());
        });
    }
    changedBatches.clear();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace vgx
