/*
 * Holds geometry in reference-counted vertex and index buffers and derives from it a bounding box,
 * triangle or line index lists, and ray hits. Edits go through ownVertices() and ownIndices(), so
 * a buffer shared with another holder is cloned before it changes. The box and the search tree are
 * cached against DataVersion() and made again at the next query after a change.
 */
#include "vgx/CPrimitiveRenderable.h"

#include "vgx/CTriangleBVH.h"
#include "vgx/RaySceneQueryResult.h"

#include <algorithm>
#include <limits>

namespace vgx {

namespace {

const std::vector<CVec3f> kNoVertices;
const std::vector<uint32_t> kNoIndices;
const std::vector<CVec2f> kNoCoords;

} // namespace

CPrimitiveRenderable::CPrimitiveRenderable(int vertexDecl, int texSets, bool)
    : m_vertexDecl(vertexDecl), m_texSets(texSets)
{
}

// Clones the buffers at once instead of sharing them. The cached box and search tree are not taken
// over.
CPrimitiveRenderable::CPrimitiveRenderable(const CPrimitiveRenderable &o)
    : CRenderable(o), m_normals(o.m_normals), m_texCoords(o.m_texCoords), m_colors(o.m_colors),
      m_uniformColor(o.m_uniformColor), m_uniformCount(o.m_uniformCount), m_vertexDecl(o.m_vertexDecl),
      m_texSets(o.m_texSets)
{
    if (o.m_vb) m_vb = o.m_vb->Clone(true);
    if (o.m_ib) m_ib = o.m_ib->Clone(true);
}

CPrimitiveRenderable::~CPrimitiveRenderable() = default;

CRenderable *CPrimitiveRenderable::Clone() const
{
    return new CPrimitiveRenderable(*this);
}

void CPrimitiveRenderable::SetVertexIndexBufferData(CVertexBufferData *vb, CIndexBufferData *ib)
{
    // The buffers are shared, not copied; a later edit through this object clones one that still
    // has other holders. Null is accepted and reads as empty geometry.
    m_vb = vb;
    m_ib = ib;
    SetDirty();
}

// Creates an empty buffer on first use. An edit that bypassed this method would show up in every
// renderable sharing the buffer.
CVertexBufferData *CPrimitiveRenderable::ownVertices()
{
    // Copy on write when the buffer is shared with others.
    if (!m_vb)
        m_vb = new CVertexBufferData;
    else if (m_vb->RefCount() > 1)
        m_vb = m_vb->Clone(true);
    return m_vb.get();
}

CIndexBufferData *CPrimitiveRenderable::ownIndices()
{
    if (!m_ib)
        m_ib = new CIndexBufferData;
    else if (m_ib->RefCount() > 1)
        m_ib = m_ib->Clone(true);
    return m_ib.get();
}

void CPrimitiveRenderable::SetVertexArray(std::vector<CVec3f> v, bool)
{
    ownVertices()->SetData(std::move(v));
    SetDirty();
}

const std::vector<CVec3f> &CPrimitiveRenderable::GetVertexArray() const
{
    // The cast selects the const GetData(), since the smart pointer gives a non-const buffer even
    // in a const method. Reading this way neither creates nor clones a buffer.
    return m_vb ? static_cast<const CVertexBufferData &>(*m_vb).GetData() : kNoVertices;
}

std::vector<CVec3f> &CPrimitiveRenderable::GetVertexArray()
{
    // The change is recorded when the reference is handed out, not when it is written to. Fetch it
    // again for edits made after a box or ray query, or the caches may keep the old geometry.
    SetDirty();
    return ownVertices()->GetData();
}

void CPrimitiveRenderable::SetIndexArray(std::vector<uint32_t> v, bool)
{
    ownIndices()->SetData(std::move(v));
    SetDirty();
}

const std::vector<uint32_t> &CPrimitiveRenderable::GetIndexArray() const
{
    return m_ib ? static_cast<const CIndexBufferData &>(*m_ib).GetData() : kNoIndices;
}

std::vector<uint32_t> &CPrimitiveRenderable::GetIndexArray()
{
    SetDirty();
    return ownIndices()->GetData();
}

void CPrimitiveRenderable::SetTextureArray(int set, std::vector<CVec2f> v)
{
    if (set < 0) return;
    // Lower sets that don't exist yet are added empty: storing set 2 into an empty list gives
    // three sets, with 0 and 1 holding no coordinates.
    if (size_t(set) >= m_texCoords.size()) m_texCoords.resize(size_t(set) + 1);
    m_texCoords[size_t(set)] = std::move(v);
    SetDirty();
}

const std::vector<CVec2f> &CPrimitiveRenderable::GetTextureArray(int set) const
{
    return (set >= 0 && size_t(set) < m_texCoords.size()) ? m_texCoords[size_t(set)] : kNoCoords;
}

void CPrimitiveRenderable::Clear()
{
    // A shared buffer is cloned before it is emptied, so its other holders keep their data.
    // Missing buffers are not created.
    if (m_vb) ownVertices()->SetData({});
    if (m_ib) ownIndices()->SetData({});
    m_normals.clear();
    m_texCoords.clear();
    m_colors.clear();
    m_uniformCount = 0;
    SetDirty();
}

uint64_t CPrimitiveRenderable::DataVersion() const
{
    // All versions come from one counter: the largest changes with any.
    return std::max({Version(), m_vb ? m_vb->Version() : 0, m_ib ? m_ib->Version() : 0});
}

CBox3f CPrimitiveRenderable::GetLocalBoundingBox() const
{
    const uint64_t v = DataVersion();
    if (m_boxVersion != v) {
        m_box = CBox3f();
        const auto &pos = GetVertexArray();
        const auto &idx = GetIndexArray();
        // With an index list only the vertices it names count, so unused ones don't widen the box.
        // Indices past the end of the vertex array are skipped.
        if (idx.empty()) {
            for (const CVec3f &p : pos) m_box.AddPoint(p);
        } else {
            for (uint32_t i : idx)
                if (i < pos.size()) m_box.AddPoint(pos[i]);
        }
        m_boxVersion = v;
    }
    return m_box;
}

std::vector<uint32_t> CPrimitiveRenderable::TriangleIndices() const
{
    const auto &idx = GetIndexArray();
    const uint32_t n = uint32_t(idx.empty() ? GetVertexArray().size() : idx.size());
    // Without an index list the running number is itself the vertex index.
    auto at = [&](uint32_t i) { return idx.empty() ? i : idx[i]; };
    std::vector<uint32_t> out;
    switch (m_primitiveType) {
    case PRIM_TRIANGLES:
        // Drops an incomplete last triangle: 8 indices give (8 / 3) * 3 = 6.
        if (!idx.empty()) return std::vector<uint32_t>(idx.begin(), idx.begin() + (idx.size() / 3) * 3);
        // The form i + 2 < n matters because n is unsigned: n - 2 would wrap for fewer than two
        // vertices.
        for (uint32_t i = 0; i + 2 < n; i += 3) out.insert(out.end(), {i, i + 1, i + 2});
        break;
    case PRIM_TRIANGLE_STRIP:
        for (uint32_t i = 0; i + 2 < n; ++i) {
            // Odd triangles swap their first two corners to keep one winding along the strip:
            // vertices 0 to 4 give (0,1,2), (2,1,3), (2,3,4).
            if (i % 2 == 0)
                out.insert(out.end(), {at(i), at(i + 1), at(i + 2)});
            else
                out.insert(out.end(), {at(i + 1), at(i), at(i + 2)});
        }
        break;
    case PRIM_TRIANGLE_FAN:
        // Five vertices give (0,1,2), (0,2,3), (0,3,4).
        for (uint32_t i = 1; i + 1 < n; ++i) out.insert(out.end(), {at(0), at(i), at(i + 1)});
        break;
    default:
        break;
    }
    return out;
}

std::vector<uint32_t> CPrimitiveRenderable::LineIndices() const
{
    const auto &idx = GetIndexArray();
    const uint32_t n = uint32_t(idx.empty() ? GetVertexArray().size() : idx.size());
    auto at = [&](uint32_t i) { return idx.empty() ? i : idx[i]; };
    std::vector<uint32_t> out;
    switch (m_primitiveType) {
    case PRIM_LINES:
        for (uint32_t i = 0; i + 1 < n; i += 2) out.insert(out.end(), {at(i), at(i + 1)});
        break;
    case PRIM_LINE_STRIP:
    case PRIM_LINE_LOOP:
        for (uint32_t i = 0; i + 1 < n; ++i) out.insert(out.end(), {at(i), at(i + 1)});
        // The closing edge needs at least three vertices; with two it would repeat the only
        // segment backwards.
        if (m_primitiveType == PRIM_LINE_LOOP && n > 2) out.insert(out.end(), {at(n - 1), at(0)});
        break;
    case PRIM_POINTS:
        // A point becomes a segment of zero length, which the ray test can still hit within its
        // tolerance.
        for (uint32_t i = 0; i < n; ++i) out.insert(out.end(), {at(i), at(i)});
        break;
    default:
        break;
    }
    return out;
}

void CPrimitiveRenderable::ensureBvh() const
{
    // The primitive type decides which kind of tree is built, yet needs no check of its own:
    // SetPrimitiveType() calls SetDirty(), which changes the version.
    const uint64_t v = DataVersion();
    if (m_bvh && m_bvhVersion == v) return;
    m_bvh = std::make_unique<CTriangleBVH>();
    const auto &pos = GetVertexArray();
    const bool lines = m_primitiveType == PRIM_LINES || m_primitiveType == PRIM_LINE_STRIP ||
                       m_primitiveType == PRIM_LINE_LOOP || m_primitiveType == PRIM_POINTS;
    if (lines)
        m_bvh->BuildSegments(pos, LineIndices());
    else
        m_bvh->BuildTriangles(pos, TriangleIndices());
    m_bvhVersion = v;
}

// Ray and hits are in local space; CVisualNode::HitTestEX() moves the hits to world space and
// fills in the node. Hits are appended, so earlier entries stay.
bool CPrimitiveRenderable::RayIntersect(const CRay3f &ray, float tolerance, std::vector<RaySceneQueryResult> &hits,
                                        bool nearestOnly) const
{
    ensureBvh();
    if (m_bvh->Empty()) return false;
    const CVec3f dir = ray.Direction();
    if (dir.SquaredLength() == 0) return false;
    std::vector<CTriangleBVH::Hit> found;
    m_bvh->Intersect(ray.Start(), dir, tolerance, std::numeric_limits<float>::max(), nearestOnly, found);
    for (const auto &h : found) {
        RaySceneQueryResult r;
        r.distance = h.t;
        r.point = h.point;
        r.normal = h.normal;
        r.renderable = const_cast<CPrimitiveRenderable *>(this);
        hits.push_back(r);
    }
    return !found.empty();
}

} // namespace vgx
