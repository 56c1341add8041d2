/*
 * Merges opaque items of equal state, primitive and priority into batches, and draws either the
 * index ranges of the members visible this frame or, for members with equal data, instances of one
 * mesh. rebuildBatches makes the batches and the lookup from item to member. Between rebuilds
 * moveMember and recolourMember only note changes, which uploadChangedMembers has to write to the
 * buffers before drawBatch runs. A member counts as visible when its drawnFrame equals the current
 * frame. drawInOrder serves lists whose order must hold. The scratch arrays are shared by these
 * paths and hold their contents only until the next use.
 */
#include "RendererImpl.h"

#include <vgx/CPrimitiveRenderable.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <unordered_map>

namespace vgx {

namespace {

// Clamps before rounding, so 0.5 becomes 128 (127.5 rounded up) and 1.7 becomes 255 instead of
// wrapping around in the byte.
CColor colourOf(const float c[4])
{
    auto byte = [](float f) { return uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return CColor(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
}

// Members sharing their data this often are drawn instanced.
constexpr int kMinInstances = 4;

// The hash of the previous array comes in as the seed, which chains the arrays in a fixed order;
// the length is mixed in too. It reads raw bytes, so elements must have no padding, and 0.0 and
// -0.0 hash differently.
template <class T> uint64_t hashArray(const std::vector<T> &v, uint64_t seed)
{
    return qHashBits(v.data(), v.size() * sizeof(T), uint(seed)) * 0x100000001B3ull ^ (seed << 7) ^ v.size();
}

// Key of a renderable's drawn data: equal data, equal key.
uint64_t dataKey(const CPrimitiveRenderable &r)
{
    uint64_t h = hashArray(r.GetVertexArray(), 1);
    h = hashArray(r.GetNormalArray(), h);
    h = hashArray(r.GetTextureArray(0), h);
    h = hashArray(r.GetColorArray(), h);
    return hashArray(r.GetIndexArray(), h);
}

// Compares bytes, in step with hashArray. Empty arrays are settled by their size, as data() may be
// null for them.
template <class T> bool sameArray(const std::vector<T> &a, const std::vector<T> &b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Settles what dataKey only suggests: different data can have the same key, so the arrays
// themselves are compared before two items share a mesh. One and the same renderable needs no
// comparison.
bool sameData(const CPrimitiveRenderable &a, const CPrimitiveRenderable &b)
{
    return &a == &b ||
           (sameArray(a.GetVertexArray(), b.GetVertexArray()) && sameArray(a.GetNormalArray(), b.GetNormalArray()) &&
            sameArray(a.GetTextureArray(0), b.GetTextureArray(0)) && sameArray(a.GetColorArray(), b.GetColorArray()) &&
            sameArray(a.GetIndexArray(), b.GetIndexArray()));
}

} // namespace

// Gives the renderable whose arrays an item draws, or null when it cannot be batched. The exact
// type is asked for, so classes derived from CPrimitiveRenderable are refused. A reference is
// followed one step only: a reference to another reference gives null.
const CPrimitiveRenderable *batchData(const CRenderable *r)
{
    if (typeid(*r) == typeid(CPrimitiveRenderable)) return static_cast<const CPrimitiveRenderable *>(r);
    if (typeid(*r) != typeid(CRefRenderable)) return nullptr;
    const CRenderable *source = static_cast<const CRefRenderable *>(r)->GetSource();
    return source && typeid(*source) == typeid(CPrimitiveRenderable) ? static_cast<const CPrimitiveRenderable *>(source)
                                                                      : nullptr;
}

// Works in three passes: it decides which old batches stay, sorts the candidates so that items fit
// for one batch become neighbours, then fills one open batch at a time and flushes it when the
// next item does not fit. The member lookup is built anew because the positions of the batches
// change.
void CGLRenderer::Impl::rebuildBatches()
{
    // Members drawn on their own this frame (their state changed) leave
    // their batches and are batched anew with the items no batch holds.
    // A batch left with less than half of its members goes too: its
    // members drawn by it this frame are not among the items, so they go
    // into the new batches as well, with their batch's state. Every other
    // batch stays as it is.
    std::vector<DrawItem> kept;
    std::vector<Batch> stay;
    for (auto &b : batches) {
        size_t live = 0;
        for (BatchMember &m : b.members) {
            // Once gone, a member stays so for the life of its batch. Its range remains in the
            // buffers but the lookup no longer leads to it.
            if (m.detachedFrame == frame) m.gone = true;
            if (!m.gone) ++live;
        }
        // Of 8 members, 4 live ones keep the batch (4 * 2 >= 8) and 3 dissolve it. The test for
        // live > 0 removes a batch that has no members left at all.
        if (live > 0 && live * 2 >= b.members.size()) {
            stay.push_back(std::move(b));
            continue;
        }
        for (const BatchMember &m : b.members) {
            // A member not seen this frame is dropped with its batch instead of being carried
            // over.
            if (m.gone || m.seenFrame != frame) continue;
            DrawItem it;
            it.r = m.r;
            it.node = m.node;
            it.copyPath = m.copyPath;
            it.world = m.world;
            it.st = b.st;
            it.hash = m.hash;
            // The state comes from the batch, so a member with its own colour needs that colour
            // put back and the hash taken again; with the old hash it would be grouped under the
            // batch's colour.
            if (m.tinted) {
                std::copy(m.tint, m.tint + 4, it.st.diffuse);
                it.hash = it.st.Hash();
            }
            it.stateKey = m.stateKey;
            it.priority = b.priority;
            kept.push_back(it);
        }
        releaseBatch(b);
        if (stats) ++stats->released;
    }
    batches = std::move(stay);
    members.clear();
    visits.clear();
    for (size_t bi = 0; bi < batches.size(); ++bi)
        for (size_t mi = 0; mi < batches[bi].members.size(); ++mi) {
            const BatchMember &m = batches[bi].members[mi];
            if (!m.gone) members[{m.node, m.r, m.copyPath}] = {int(bi), int(mi)};
        }
    // Group the eligible items by state, primitive and priority.
    std::vector<const DrawItem *> cands;
    // Pointers into kept are taken only now that it has stopped growing, since a reallocation
    // would leave them dangling.
    for (const DrawItem &it : kept) cands.push_back(&it);
    // Batching changes the drawing order, so only opaque items that are neither overlay nor custom
    // may take part.
    for (const DrawItem &it : items)
        if (!it.custom && !it.overlay && !it.st.IsTransparent() && batchData(it.r) &&
            (it.r->GetPrimitiveType() == PRIM_TRIANGLES || it.r->GetPrimitiveType() == PRIM_LINES))
            cands.push_back(&it);
    // Within a group, data shared by enough members makes a batch of its
    // own (key 0: merged with the rest).
    std::unordered_map<const DrawItem *, uint64_t> shape;
    {
        std::unordered_map<uint64_t, int> count;
        std::vector<uint64_t> key(cands.size());
        for (size_t i = 0; i < cands.size(); ++i) {
            const DrawItem *it = cands[i];
            // State, priority and primitive are mixed in, so that only items which could share a
            // batch are counted together.
            key[i] = dataKey(*batchData(it->r)) ^ (it->hash * 0x9E3779B97F4A7C15ull) ^
                     uint64_t(uint32_t(it->priority)) ^ (uint64_t(it->r->GetPrimitiveType()) << 40);
            ++count[key[i]];
        }
        // Setting the lowest bit keeps a real key from being 0, the mark for merged items. Four
        // items with key 0x10 all get the shape 0x11; three of them get none and are merged.
        for (size_t i = 0; i < cands.size(); ++i)
            if (count[key[i]] >= kMinInstances) shape[cands[i]] = key[i] | 1;
    }
    auto shapeOf = [&shape](const DrawItem *it) {
        const auto s = shape.find(it);
        return s == shape.end() ? uint64_t(0) : s->second;
    };
    // The shape is compared last, so within a group the merged items (0) come first and equal
    // meshes follow one another. The stable sort keeps items that compare equal in their earlier
    // order.
    std::stable_sort(cands.begin(), cands.end(), [&](const DrawItem *a, const DrawItem *b) {
        if (a->priority != b->priority) return a->priority < b->priority;
        if (a->r->GetPrimitiveType() != b->r->GetPrimitiveType()) return a->r->GetPrimitiveType() < b->r->GetPrimitiveType();
        if (a->hash != b->hash) return a->hash < b->hash;
        return shapeOf(a) < shapeOf(b);
    });
    // Vertices of the open batch in world space, with indices counted from the batch's first
    // vertex; each flush empties them.
    std::vector<CVec3f> pos, nrm;
    std::vector<CVec2f> uv;
    std::vector<CColor> col;
    std::vector<uint32_t> idx;
    // A shared batch's mesh in its own space.
    std::vector<CVec3f> spos, snrm;
    std::vector<CVec2f> suv;
    std::vector<CColor> scol;
    std::vector<uint32_t> sidx;
    // A batch of one member is kept when the old batches drew it (it is
    // not among this frame's items).
    bool curKept = false;
    // A lone member from this frame's items makes no batch and gets no lookup entry. The batch is
    // moved from when it is stored, so the caller has to start a fresh one before adding more.
    auto flush = [&](Batch &b) {
        if (b.members.size() >= 2 || (b.members.size() == 1 && curKept)) {
            upload(b.mesh, pos, nrm, uv, col, idx);
            // A shared batch holds both forms, the merged world-space vertices and a single mesh
            // with one matrix per member, so that uploadChangedMembers can switch between them
            // without a rebuild.
            if (b.shared) {
                upload(b.shape, spos, snrm, suv, scol, sidx);
                scratchWorld.clear();
                for (const BatchMember &m : b.members) scratchWorld.push_back(m.world);
                // Only the matrix buffer is made here; the colour buffer, inst[1], comes with the
                // first recolouring.
                gl->glGenBuffers(1, &b.inst[0]);
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.inst[0]);
                gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchWorld.size() * sizeof(CMatrix4f)),
                                 scratchWorld.data(), GL_DYNAMIC_DRAW);
                gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
            }
            // Taken before push_back, as this is the slot the batch is about to fill.
            const int bi = int(batches.size());
            for (size_t i = 0; i < b.members.size(); ++i) {
                const BatchMember &m = b.members[i];
                members[{m.node, m.r, m.copyPath}] = {bi, int(i)};
            }
            batches.push_back(std::move(b));
            if (stats) ++stats->built;
        }
        pos.clear(); nrm.clear(); uv.clear(); col.clear(); idx.clear();
        spos.clear(); snrm.clear(); suv.clear(); scol.clear(); sidx.clear();
    };
    Batch cur;
    bool open = false;
    uint64_t curShape = 0;
    const CPrimitiveRenderable *curData = nullptr; // a shared batch's mesh
    for (const DrawItem *it : cands) {
        const CPrimitiveRenderable *pr = batchData(it->r);
        const auto &vp = pr->GetVertexArray();
        // Since no single mesh exceeds the limit, an item that does not fit the open batch is sure
        // to fit an empty one.
        if (vp.empty() || vp.size() > kMaxBatchVertices) continue;
        const uint64_t itShape = shapeOf(it);
        // Thanks to the sort, comparing with the open batch alone is enough. sameData guards
        // against two different meshes with one key, which would otherwise be drawn as copies of
        // the first.
        if (open && (cur.hash != it->hash || cur.prim != pr->GetPrimitiveType() || cur.priority != it->priority ||
                     curShape != itShape || (cur.shared && !sameData(*curData, *pr)) ||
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
            cur.shared = itShape != 0;
            curShape = itShape;
            curData = pr;
            curKept = false;
            open = true;
        }
        // Tests whether the item lies inside kept's storage. std::less orders pointers into
        // different arrays reliably, which a plain < does not promise.
        curKept = curKept || (!kept.empty() && !std::less<const DrawItem *>()(it, &kept.front()) &&
                              !std::less<const DrawItem *>()(&kept.back(), it));
        const bool litBatch = cur.st.lighting != 0, texturedBatch = cur.st.texture != nullptr;
        if (cur.shared && cur.members.empty()) {
            // The mesh in its own space, the attributes the state reads.
            const auto &vn = pr->GetNormalArray();
            const auto &vt = pr->GetTextureArray(0);
            const auto &vc = pr->GetColorArray();
            spos = vp;
            // An array whose length differs from the vertex count is replaced by default values
            // (white for colours), so that every attribute has one entry per vertex.
            if (litBatch) snrm = vn.size() == vp.size() ? vn : std::vector<CVec3f>(vp.size());
            if (texturedBatch) suv = vt.size() == vp.size() ? vt : std::vector<CVec2f>(vp.size());
            if (cur.st.vertexColor) scol = vc.size() == vp.size() ? vc : std::vector<CColor>(vp.size(), CColor::White);
            const auto &ix = pr->GetIndexArray();
            // Batches are always drawn through indices, so a mesh without them gets 0, 1, 2 and so
            // on.
            if (ix.empty()) {
                for (uint32_t i = 0; i < vp.size(); ++i) sidx.push_back(i);
            } else {
                for (uint32_t i : ix)
                    if (i < vp.size()) sidx.push_back(i);
            }
        }
        const uint32_t base = uint32_t(pos.size());
        CBox3f memberBox;
        // Normals need the inverse transpose to stay perpendicular to the surface under uneven
        // scaling: where x is stretched by 2, a normal's x part is halved before it is normalised.
        const CMatrix4f nm = it->world.Inverse().Transposed();
        const auto &vn = pr->GetNormalArray();
        const auto &vt = pr->GetTextureArray(0);
        const auto &vc = pr->GetColorArray();
        for (size_t i = 0; i < vp.size(); ++i) {
            const CVec3f p = it->world.TransformPoint(vp[i]);
            pos.push_back(p);
            memberBox.AddPoint(p);
            // Only the attributes the batch's state reads.
            if (litBatch) nrm.push_back(vn.size() == vp.size() ? nm.TransformVector(vn[i]).Normalized() : CVec3f());
            if (texturedBatch) uv.push_back(vt.size() == vp.size() ? vt[i] : CVec2f());
            if (cur.st.vertexColor) col.push_back(vc.size() == vp.size() ? vc[i] : CColor::White);
        }
        BatchMember m{it->node, it->r, it->copyPath, it->world, pr->DataVersion(), it->hash, it->stateKey,
                      GLsizei(idx.size()), 0, GLint(base), GLsizei(vp.size()), frame, false, {1, 1, 1, 1},
                      pr->GetLocalBoundingBox(), memberBox, frame}; // drawn until culled
        const auto &ix = pr->GetIndexArray();
        // base shifts the member's indices past the vertices already in the batch: after a first
        // member of 24 vertices, index 5 of the second becomes 29.
        if (ix.empty()) {
            for (uint32_t i = 0; i < vp.size(); ++i) idx.push_back(base + i);
        } else {
            for (uint32_t i : ix)
                if (i < vp.size()) idx.push_back(base + i);
        }
        // Taken from what was really appended, because indices beyond the vertex array are
        // skipped.
        m.count = GLsizei(idx.size()) - m.first;
        // Remembers the basis the normals were made with, so that a later plain move can leave
        // them alone.
        m.keepBasis();
        cur.box.AddBox(memberBox);
        cur.members.push_back(m);
    }
    // The last batch has no following item to trigger its flush.
    if (open) flush(cur);
}

// Draws the visible members from the merged mesh with one call, or hands over to drawInstanced.
// The batch's box is tested first, so a batch out of view costs no walk over its members.
void CGLRenderer::Impl::drawBatch(Batch &b)
{
    if (!inFrustum(b.box)) return;
    if (b.useInstances) {
        drawInstanced(b);
        return;
    }
    std::vector<GLsizei> counts;
    std::vector<const void *> offsets;
    int attached = 0;
    GLsizei indices = 0;
    for (const BatchMember &m : b.members) {
        if (m.drawnFrame != frame) continue;
        ++attached;
        indices += m.count;
        // Ranges that touch in the index buffer are joined. With 4-byte indices, a member at 0
        // with 36 indices ends at byte 144, just where one with first 36 begins, so the two become
        // one range; a hidden member between them would start a new one.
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
    // The merged vertices are already in world space, so the world matrix is the identity.
    curWorld = CMatrix4f();
    // Once a batch is tinted, every vertex carries its colour, the batch's own included, so the
    // diffuse is set to white and leaves the colour to the buffer.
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
        stats->triangles += indices / 3;
        stats->ranges += int(counts.size());
    }
}

// Draws the shared mesh from its own space, each instance placed by its matrix in inst[0]. Those
// matrices must be up to date, which the first part of uploadChangedMembers sees to.
void CGLRenderer::Impl::drawInstanced(Batch &b)
{
    if (b.shape.indexCount == 0) return;
    RState st = b.st;
    if (b.tinted) {
        st.vertexColor = 1;
        std::fill(st.diffuse, st.diffuse + 4, 1.0f);
    }
    curWorld = CMatrix4f();
    bool bound = false;
    int attached = 0;
    const int n = int(b.members.size());
    // One instanced draw per run of members drawn by the batch this frame.
    for (int first = 0; first < n;) {
        // With members 0, 1 and 3 visible there are two draws: two instances from 0 and one from
        // 3.
        if (b.members[size_t(first)].drawnFrame != frame) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < n && b.members[size_t(end)].drawnFrame == frame) ++end;
        // State and mesh are set when the first run is found, so a batch without visible members
        // makes no GL calls.
        if (!bound) {
            applyState(st, curWorld, b.shape.flat, true);
            bindMesh(b.shape);
            bound = true;
        }
        bindInstances(b.inst[0], b.tinted ? b.inst[1] : 0, first);
        gl->glDrawElementsInstanced(glPrimitive(b.prim), b.shape.indexCount, GL_UNSIGNED_INT, nullptr, end - first);
        attached += end - first;
        if (stats) {
            ++stats->drawCalls;
            stats->triangles += b.shape.indexCount / 3 * (end - first);
            ++stats->ranges;
        }
        first = end;
    }
    if (!bound) return;
    unbindInstances();
    if (stats) {
        ++stats->batches;
        stats->batchedItems += attached;
    }
}

// Sends the scratch matrices and colours, one entry per instance, to the stream buffers.
// glBufferData gives each run a new store, so draws already issued from the old contents are not
// disturbed.
void CGLRenderer::Impl::uploadRun()
{
    // Both names are made together, so testing the first is enough.
    if (!streamInst[0]) gl->glGenBuffers(2, streamInst);
    gl->glBindBuffer(GL_ARRAY_BUFFER, streamInst[0]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchWorld.size() * sizeof(CMatrix4f)), scratchWorld.data(),
                     GL_STREAM_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, streamInst[1]);
    gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scratchCol.size() * sizeof(CColor)), scratchCol.data(), GL_STREAM_DRAW);
}

// A matrix attribute takes four slots, 4 to 7, one for each group of four floats, and the divisor
// 1 advances them once per instance. The start of the run is worked into the byte offset: with
// 64-byte matrices, first = 3 and c = 2 begin at 3 * 64 + 32 = 224.
void CGLRenderer::Impl::bindInstances(GLuint matrices, GLuint colours, int first)
{
    gl->glBindBuffer(GL_ARRAY_BUFFER, matrices);
    for (GLuint c = 0; c < 4; ++c) {
        gl->glEnableVertexAttribArray(4 + c);
        gl->glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, sizeof(CMatrix4f),
                                  reinterpret_cast<const void *>(size_t(first) * sizeof(CMatrix4f) + c * 4 * sizeof(float)));
        gl->glVertexAttribDivisor(4 + c, 1);
    }
    if (colours) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, colours);
        gl->glEnableVertexAttribArray(8);
        gl->glVertexAttribPointer(8, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0,
                                  reinterpret_cast<const void *>(size_t(first) * sizeof(CColor)));
        gl->glVertexAttribDivisor(8, 1);
    } else {
        // With the array off, slot 8 gives this constant white to every instance.
        gl->glDisableVertexAttribArray(8);
        gl->glVertexAttrib4f(8, 1, 1, 1, 1);
    }
}

// Divisors stay with the slots after a draw; left at 1, they would make a later mesh using these
// slots advance per instance instead of per vertex.
void CGLRenderer::Impl::unbindInstances()
{
    for (GLuint a = 4; a <= 8; ++a) {
        gl->glVertexAttribDivisor(a, 0);
        gl->glDisableVertexAttribArray(a);
    }
}

namespace {

// Drawn instanced with the other: the same data, the same state but for
// the diffuse colour.
bool instancesOf(const DrawItem &a, const DrawItem &b)
{
    if (a.priority != b.priority || a.r->GetPrimitiveType() != b.r->GetPrimitiveType()) return false;
    // The casts rely on both items having passed instanceable.
    if (a.hash == b.hash) return sameData(*static_cast<const CPrimitiveRenderable *>(a.r), *static_cast<const CPrimitiveRenderable *>(b.r));
    // The hash covers the diffuse colour, so b's state is hashed again with a's colour in it;
    // equality then means that nothing but the colour differed.
    RState s = b.st;
    std::copy(a.st.diffuse, a.st.diffuse + 4, s.diffuse);
    return s.Hash() == a.hash &&
           sameData(*static_cast<const CPrimitiveRenderable *>(a.r), *static_cast<const CPrimitiveRenderable *>(b.r));
}

bool instanceable(const DrawItem &it)
{
    // Stricter than batchData: references are refused, because instancesOf casts the item's
    // renderable directly.
    return !it.custom && typeid(*it.r) == typeid(CPrimitiveRenderable);
}

} // namespace

// Runs of neighbours in the list that are instances of the first one are
// drawn by one instanced draw in the list's order, their matrices and
// colours in buffers written anew each frame.
void CGLRenderer::Impl::drawInOrder(const std::vector<const DrawItem *> &list, bool pixels)
{
    for (size_t i = 0; i < list.size();) {
        const DrawItem &a = *list[i];
        size_t j = i + 1;
        // Each neighbour is compared with the first item of the run, whose state and mesh the
        // whole run is drawn with.
        if (instanceable(a))
            while (j < list.size() && instanceable(*list[j]) && instancesOf(a, *list[j])) ++j;
        // The mesh is fetched only for runs of two or more. Single items, and runs whose mesh is
        // missing or empty, are drawn one by one, and that loop also carries i on to j.
        GpuMesh *m = j - i >= 2 ? meshOf(a.r) : nullptr;
        if (!m || m->vertexCount == 0) {
            for (; i < j; ++i) drawItem(*list[i]);
            continue;
        }
        scratchWorld.clear();
        scratchCol.clear();
        for (size_t k = i; k < j; ++k) {
            scratchWorld.push_back(list[k]->world);
            scratchCol.push_back(colourOf(list[k]->st.diffuse));
        }
        const GLsizei n = GLsizei(j - i);
        // Matrices and colours are collected before this choice, as either way of drawing may need
        // them. When drawPictureInstances returns true, the ordinary upload and draw are skipped.
        if (!pixels || !drawPictureInstances(a, *m, n)) {
            uploadRun();
            RState st = a.st;
            // Each instance brings its own colour in slot 8, so the first item's diffuse must not
            // tint the others.
            st.vertexColor = 1;
            std::fill(st.diffuse, st.diffuse + 4, 1.0f);
            curWorld = CMatrix4f();
            applyState(st, curWorld, m->flat, true);
            bindMesh(*m);
            bindInstances(streamInst[0], streamInst[1], 0);
            // Unlike a batch, a renderable's own mesh may come without indices.
            if (m->indexCount > 0)
                gl->glDrawElementsInstanced(glPrimitive(a.r->GetPrimitiveType()), m->indexCount, GL_UNSIGNED_INT, nullptr, n);
            else
                gl->glDrawArraysInstanced(glPrimitive(a.r->GetPrimitiveType()), 0, m->vertexCount, n);
            unbindInstances();
        }
        if (stats) ++stats->drawCalls;
        i = j;
    }
}

// Frees the GL buffers only. The batch list and the lookup are left as they are, so the caller has
// to drop the batch from both, as rebuildBatches does.
void CGLRenderer::Impl::releaseBatch(Batch &b)
{
    for (GpuMesh *m : {&b.mesh, &b.shape}) {
        gl->glDeleteBuffers(4, m->vbo);
        gl->glDeleteBuffers(1, &m->ibo);
    }
    gl->glDeleteBuffers(2, b.inst);
}

// Notes the move and leaves the buffers to uploadChangedMembers. The batch's box only grows:
// shrinking it would take a look at every member, and a box that is too large merely makes culling
// less sharp. The same member may be noted several times; repeats are removed later.
void CGLRenderer::Impl::moveMember(int batch, int member, const CMatrix4f &world)
{
    Batch &b = batches[size_t(batch)];
    BatchMember &m = b.members[size_t(member)];
    m.world = world;
    m.box = m.localBox.Transformed(world);
    b.box.AddBox(m.box);
    b.moved.push_back(member);
}

// True when the state differs from the batch's in nothing but the diffuse colour, found by hashing
// it with the batch's colour put in. Batches that read their meshes' vertex colours refuse, since
// recolouring would overwrite those in the colour buffer.
bool CGLRenderer::Impl::recolourable(int batch, const RState &st) const
{
    const Batch &b = batches[size_t(batch)];
    if (b.st.vertexColor) return false;
    RState s = st;
    std::copy(b.st.diffuse, b.st.diffuse + 4, s.diffuse);
    return s.Hash() == b.hash;
}

// Expects a batch that recolourable has accepted. Going back to the batch's exact colour clears
// the member's mark, but it is still listed, because the buffer has to be rewritten in that case
// too.
void CGLRenderer::Impl::recolourMember(int batch, int member, const float diffuse[4])
{
    Batch &b = batches[size_t(batch)];
    BatchMember &m = b.members[size_t(member)];
    m.tinted = !std::equal(diffuse, diffuse + 4, b.st.diffuse);
    std::copy(diffuse, diffuse + 4, m.tint);
    b.recoloured.push_back(member);
}

namespace {

void sortUnique(std::vector<int> &list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// Runs of neighbouring members (their vertices are neighbours too) in a
// sorted list without repeats: calls write(first member, end member) for
// each.
template <class Write> void eachRun(const std::vector<int> &list, Write &&write)
{
    // The end passed on is one past the last member: the list 2, 3, 4, 7 gives write(2, 5) and
    // write(7, 8).
    size_t i = 0;
    while (i < list.size()) {
        size_t j = i + 1;
        while (j < list.size() && list[j] == list[j - 1] + 1) ++j;
        write(list[i], list[j - 1] + 1);
        i = j;
    }
}

// The runs of a list, which is emptied.
template <class Write> void forRuns(std::vector<int> &list, Write &&write)
{
    sortUnique(list);
    eachRun(list, write);
    list.clear();
}

} // namespace

// The changed members of a list together with those that waited; those
// not drawn this frame wait (while culling).
void CGLRenderer::Impl::waitOutOfSight(Batch &b, std::vector<int> &changed, std::vector<int> &waiting) const
{
    // Members that waited are looked at again each time, so one that comes into view is written in
    // that same frame.
    changed.insert(changed.end(), waiting.begin(), waiting.end());
    waiting.clear();
    // Without culling nothing is held back, including what waited before.
    if (!culling) return;
    sortUnique(changed);
    size_t drawn = 0;
    for (int k : changed) {
        // Members in view are packed to the front of the list in place. The others can wait
        // because their ranges are not drawn, so their outdated contents do not show.
        if (b.members[size_t(k)].drawnFrame == frame)
            changed[drawn++] = k;
        else
            waiting.push_back(k);
    }
    changed.resize(drawn);
}

// Moved members' matrices are written to a shared batch's instances, neighbours
// in one upload. While a quarter of its members or more move, it draws them
// instanced; otherwise the moved members' vertices (and the stale ones') are
// transformed anew from their renderables' (unchanged) data and written
// over their ranges. Recoloured members' colours likewise.
void CGLRenderer::Impl::uploadChangedMembers()
{
    std::vector<CVec3f> &pos = scratchPos, &nrm = scratchNrm;
    std::vector<CColor> &col = scratchCol;
    for (Batch &b : batches) {
        // A batch drawn by instances is visited even when nothing changed, because this is where
        // it returns to merged drawing once its members rest.
        if (b.moved.empty() && b.recoloured.empty() && b.waiting.empty() && b.paintWaiting.empty() && !b.useInstances)
            continue;
        const bool normals = b.mesh.normals;
        if (b.shared) {
            // Of 10 members, 3 moves switch to instancing (12 >= 10) and 2 do not (8 < 10).
            const bool many = b.moved.size() * 4 >= b.members.size();
            sortUnique(b.moved);
            eachRun(b.moved, [&](int first, int end) {
                scratchWorld.clear();
                for (int k = first; k < end; ++k) {
                    const BatchMember &m = b.members[size_t(k)];
                    scratchWorld.push_back(m.world);
                    if (many) b.box.AddBox(m.r->GetLocalBoundingBox().Transformed(m.world));
                }
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.inst[0]);
                gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * sizeof(CMatrix4f)),
                                    GLsizeiptr(scratchWorld.size() * sizeof(CMatrix4f)), scratchWorld.data());
            });
            b.useInstances = many;
            b.staleMark.resize(b.members.size());
            if (many) {
                // Stale members have a current matrix but outdated merged vertices. The mark lets
                // each into the list once, however many frames it keeps moving.
                for (int k : b.moved)
                    if (!b.staleMark[size_t(k)]) {
                        b.staleMark[size_t(k)] = 1;
                        b.stale.push_back(k);
                    }
                b.moved.clear();
            } else {
                // On the way back to merged drawing the stale members join the moved ones, so that
                // their vertices are rewritten below, or wait while out of view.
                for (int k : b.stale) b.staleMark[size_t(k)] = 0;
                b.moved.insert(b.moved.end(), b.stale.begin(), b.stale.end());
                b.stale.clear();
            }
        }
        // In instanced drawing the moved list is already empty, so no vertices are transformed
        // below.
        if (!b.useInstances) waitOutOfSight(b, b.moved, b.waiting);
        forRuns(b.moved, [&](int first, int end) {
            pos.clear();
            nrm.clear();
            // Normals only when some member turned or scaled (not for moves).
            bool turned = false;
            // One turned member makes the whole run write its normals, since a run is sent as one
            // block.
            for (int k = first; k < end && normals && !turned; ++k) turned = !b.members[size_t(k)].sameBasis();
            for (int k = first; k < end; ++k) {
                BatchMember &m = b.members[size_t(k)];
                const CPrimitiveRenderable *pr = batchData(m.r);
                const auto &vp = pr->GetVertexArray();
                for (const CVec3f &v : vp) pos.push_back(m.world.TransformPoint(v));
                if (!turned) continue;
                const auto &vn = pr->GetNormalArray();
                const CMatrix4f nm = m.world.Inverse().Transposed();
                for (size_t v = 0; v < vp.size(); ++v)
                    nrm.push_back(vn.size() == vp.size() ? nm.TransformVector(vn[v]).Normalized() : CVec3f());
                // Updated only when normals were really written; otherwise a later comparison
                // would be made against a basis the buffer does not hold.
                m.keepBasis();
            }
            // Positions and normals have the same element size, so one byte offset serves both:
            // with 12-byte vectors, vertex 100 starts at 1200.
            const GLintptr at = b.members[size_t(first)].firstVertex * GLintptr(sizeof(CVec3f));
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[0]);
            gl->glBufferSubData(GL_ARRAY_BUFFER, at, GLsizeiptr(pos.size() * sizeof(CVec3f)), pos.data());
            if (turned) {
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[1]);
                gl->glBufferSubData(GL_ARRAY_BUFFER, at, GLsizeiptr(nrm.size() * sizeof(CVec3f)), nrm.data());
            }
        });
        // The full colour buffer has to exist before single ranges can be overwritten with
        // glBufferSubData. This runs once per batch, as tinted then stays set.
        if (!b.recoloured.empty() && !b.tinted) {
            // First colour of its own in this batch: everyone else's is the batch's.
            col.assign(size_t(b.mesh.vertexCount), colourOf(b.st.diffuse));
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[3]);
            gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(col.size() * sizeof(CColor)), col.data(), GL_DYNAMIC_DRAW);
            b.mesh.colors = true;
            // Merged drawing reads a colour per vertex, instanced drawing one per member. A shared
            // batch keeps both, so that either way of drawing shows the same colours.
            if (b.shared) {
                col.assign(b.members.size(), colourOf(b.st.diffuse));
                gl->glGenBuffers(1, &b.inst[1]);
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.inst[1]);
                gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(col.size() * sizeof(CColor)), col.data(), GL_DYNAMIC_DRAW);
            }
            b.tinted = true;
        }
        // Colours wait in a list of their own, since a member may be recoloured without having
        // moved. This also applies to instanced batches, whose colours are written below.
        waitOutOfSight(b, b.recoloured, b.paintWaiting);
        forRuns(b.recoloured, [&](int first, int end) {
            col.clear();
            for (int k = first; k < end; ++k) {
                const BatchMember &m = b.members[size_t(k)];
                // The member's one colour is repeated for each of its vertices.
                col.insert(col.end(), size_t(m.vertexCount), colourOf(m.tinted ? m.tint : b.st.diffuse));
            }
            gl->glBindBuffer(GL_ARRAY_BUFFER, b.mesh.vbo[3]);
            gl->glBufferSubData(GL_ARRAY_BUFFER, b.members[size_t(first)].firstVertex * GLintptr(sizeof(CColor)),
                                GLsizeiptr(col.size() * sizeof(CColor)), col.data());
            if (b.shared) {
                col.clear();
                for (int k = first; k < end; ++k) {
                    const BatchMember &m = b.members[size_t(k)];
                    col.push_back(colourOf(m.tinted ? m.tint : b.st.diffuse));
                }
                gl->glBindBuffer(GL_ARRAY_BUFFER, b.inst[1]);
                gl->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * sizeof(CColor)),
                                    GLsizeiptr(col.size() * sizeof(CColor)), col.data());
            }
        });
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace vgx
