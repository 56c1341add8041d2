#include "RendererImpl.h"

#include <vgx/CPrimitiveRenderable.h>

#include <algorithm>
#include <typeinfo>

namespace vgx {

void CGLRenderer::Impl::rebuildBatches()
{
    for (auto &b : batches) {
        gl->glDeleteBuffers(4, b.mesh.vbo);
        gl->glDeleteBuffers(1, &b.mesh.ibo);
    }
    batches.clear();
    members.clear();
    // Group the eligible items by state, primitive and priority.
    std::vector<const DrawItem *> cands;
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
        BatchMember m{it->node, it->r, it->world, pr->DataVersion(), it->hash, it->stateKey, GLsizei(idx.size()), 0, frame};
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
    applyState(b.st, curWorld, b.mesh.flat);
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

} // namespace vgx
