/*
 * Turns a model package folder into a tree of group and visual nodes. load attaches the model and
 * walks the user nodes of its main scenes; buildNode recurses through groups and symbol instances
 * and passes meshes, pipes and boxes to their builders. These draw on caches of vertex buffers and
 * state sets, which live only as long as the load. A loader works once: a second call of load
 * returns the first result. loadVeloTrandScene wraps this for callers that want the root without a
 * reference.
 */
#include "VeloTrandLoader.h"

#include "GroupNodeAni.h"
#include "ViewerSettings.h"
#include "VisualNodeAni.h"

#include <velotrand/ModelManager.h>

#include <vgx/CBodyTriangles.h>
#include <vgx/CBufferData.h>
#include <vgx/CCylinderBody.h>
#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CQuaternion.h>
#include <vgx/CShaderProgram.h>
#include <vgx/CStateSet.h>
#include <vgx/XBodyBuilder.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A shorter vector counts as having no direction, which avoids dividing by a length near zero.
constexpr float kTinyLength = 1.1920929e-7f; // 2^-23

using vgx::CVec3f;

// Normals of the triangles written to their vertices, the last triangle
// winning; (P0 - P1) x (P2 - P1), zero when degenerate.
std::vector<CVec3f> computeNormals(const std::vector<CVec3f> &v, const std::vector<uint32_t> &idx)
{
    // Vertices that no triangle uses keep the initial normal. For the corners (1,0,0), (0,0,0),
    // (0,1,0) the cross product is (1,0,0) x (0,1,0) = (0,0,1), which points to the side from
    // which the corners run clockwise.
    std::vector<CVec3f> n(v.size());
    auto one = [&](uint32_t a, uint32_t b, uint32_t c) {
        // A triangle with an index past the last vertex is left out whole, so nothing is read or
        // written outside the arrays.
        if (a >= v.size() || b >= v.size() || c >= v.size()) return;
        CVec3f x = (v[a] - v[b]).Cross(v[c] - v[b]);
        const float len = x.Length();
        x = len < kTinyLength ? CVec3f() : x / len;
        n[a] = n[b] = n[c] = x;
    };
    // Without indices, each three successive vertices form a triangle. An incomplete rest is
    // ignored: 8 entries give triangles at 0 and 3, and 6 + 2 < 8 fails.
    if (idx.empty())
        for (size_t i = 0; i + 2 < v.size(); i += 3) one(uint32_t(i), uint32_t(i + 1), uint32_t(i + 2));
    else
        for (size_t i = 0; i + 2 < idx.size(); i += 3) one(idx[i], idx[i + 1], idx[i + 2]);
    return n;
}

// Leading decimal number of a text, 0 when there is none.
float number(const std::string &s) { return std::strtof(s.c_str(), nullptr); }

// Splits at the first two commas; the third part takes the rest of the text, where the number ends
// at the first character that does not fit. A part without a number reads as 0. With fewer than
// two commas the result is false and out is untouched.
bool point(const std::string &s, CVec3f &out)
{
    const size_t c1 = s.find(',');
    if (c1 == std::string::npos) return false;
    const size_t c2 = s.find(',', c1 + 1);
    if (c2 == std::string::npos) return false;
    out = CVec3f(number(s.substr(0, c1)), number(s.substr(c1 + 1, c2 - c1 - 1)), number(s.substr(c2 + 1)));
    return true;
}

} // namespace

GroupNodeAni *loadVeloTrandScene(const std::string &packagePath)
{
    vgx::CRefPtr<GroupNodeAni> root;
    {
        // The loader keeps a reference to the root too. Its own scope destroys it first, so the
        // pointer outside holds the last one.
        VeloTrandLoader loader(packagePath);
        root = loader.load();
    }
    // release() gives up the pointer without lowering the count, and UnrefNoDelete() then lowers
    // it without destroying the tree.
    GroupNodeAni *r = root.release();
    if (r) r->UnrefNoDelete(); // unreferenced, as the caller expects
    return r;
}

VeloTrandLoader::VeloTrandLoader(const std::string &packagePath)
    : m_packagePath(packagePath), m_modelPath(packagePath + "/resource/model")
{
}

VeloTrandLoader::~VeloTrandLoader() = default;

GroupNodeAni *VeloTrandLoader::load()
{
    if (m_loaded) return m_root.get();
    // Set before the work starts, so a failed load is not tried again; later calls return null as
    // well.
    m_loaded = true;
    m_manager = std::make_unique<velo_trand::ModelManager>();
    {
        // The inner block ends the context's life before the manager is destroyed below.
        velo_trand::AttachSceneContext context;
        if (m_manager->AttachModel(m_modelPath, context)) {
            for (const std::string &id : context.GetMainSceneIds()) {
                const std::shared_ptr<velo_trand::Scene> scene = m_manager->FindScene(id);
                if (!scene) {
                    std::printf("Error: Scene is null - %s\n", id.c_str());
                    continue;
                }
                // Made for the first scene found and shared by the others. A model that cannot be
                // attached, or has no usable scene, therefore gives null instead of an empty
                // group.
                if (!m_root) m_root = new GroupNodeAni();
                scene->ForeachUserNode([this](const std::shared_ptr<velo_trand::Node> &n) { buildNode(n, m_root.get()); });
            }
        } else {
            // Not a message of the load (the caller downloads the model
            // again), but the reason helps whoever looks at the output.
            std::printf("Node model not attached: %s\n", m_manager->LastError().c_str());
        }
    }
    // The nodes hold references to the buffers and state sets they use, so emptying the caches
    // frees only what nobody took. m_raised is keyed by state set pointers and must not outlive
    // them.
    m_manager.reset();
    m_meshes.clear();
    m_stateSets.clear();
    m_raised.clear();
    std::fflush(stdout);
    return m_root.get();
}

// The type text picks the branch and the cast confirms it. A node whose class does not match its
// type text is dropped without a message; only an unknown type is reported.
void VeloTrandLoader::buildNode(const std::shared_ptr<velo_trand::Node> &node, vgx::CGroupNode *parent)
{
    if (!node || !parent) return;
    const std::string &type = node->GetNodeType();
    if (type == "GroupNode" || type == "CellNode") {
        const auto *g = dynamic_cast<const velo_trand::GroupNode *>(node.get());
        if (!g) return;
        vgx::CRefPtr<GroupNodeAni> group = new GroupNodeAni();
        group->name = QString::fromStdString(node->GetUserId());
        group->SetTransform(node->GetTransform());
        parent->AddChild(group.get());
        // Null children need no test here, since the call returns at once for them.
        for (int i = 0; i < g->GetCount(); ++i) buildNode(g->GetChild(i), group.get());
    } else if (type == "MeshNode") {
        if (const auto *m = dynamic_cast<const velo_trand::MeshNode *>(node.get())) buildMesh(*m, parent);
    } else if (type == "PGeomNode") {
        if (const auto *p = dynamic_cast<const velo_trand::PGeometryNode *>(node.get())) buildParametric(*p, parent);
    } else if (type == "SymbolInstance") {
        const auto *s = dynamic_cast<const velo_trand::SymbolInstanceNode *>(node.get());
        if (!s) return;
        const std::shared_ptr<velo_trand::Node> symbol = m_manager->FindSymbol(s->GetSymbolId());
        if (!symbol) return;
        vgx::CRefPtr<GroupNodeAni> group = new GroupNodeAni();
        group->name = QString::fromStdString(node->GetUserId());
        group->SetTransform(node->GetTransform());
        parent->AddChild(group.get());
        // Each instance builds the symbol's tree anew below a group that carries the instance's
        // transform, while the symbol keeps its own transform on its node. With two instances of
        // one mesh, the first takes the cached buffers and the second gets clones; the state set
        // is shared.
        buildNode(symbol, group.get());
    } else {
        std::printf("Error: unknown node type!%s\n", type.c_str());
    }
}

void VeloTrandLoader::takeBuffers(MeshBuffers &b, vgx::CRefPtr<vgx::CVertexBufferData> &vb,
                                  vgx::CRefPtr<vgx::CIndexBufferData> &ib)
{
    // Every renderable gets buffers of its own. The first one may take the
    // cached pair itself: nothing changes them while the load runs, and the
    // cache lets go of them when it ends, so that one is never copied.
    if (!b.handedOut) {
        b.handedOut = true;
        vb = b.vertices;
        ib = b.indices;
    } else {
        vb = b.vertices->Clone(true);
        ib = b.indices->Clone(true);
    }
}

void VeloTrandLoader::buildMesh(const velo_trand::MeshNode &node, vgx::CGroupNode *parent)
{
    const std::shared_ptr<velo_trand::Mesh> mesh = m_manager->FindMesh(node.GetMeshId());
    if (!mesh) {
        std::printf("Error: mesh not found - %s\n", node.GetMeshId().c_str());
        return;
    }
    // Positions and faces are copied once per mesh id. Transform, name and material come from the
    // node, so several nodes can show one mesh differently.
    auto cached = m_meshes.find(node.GetMeshId());
    if (cached == m_meshes.end()) {
        MeshBuffers b;
        b.vertices = new vgx::CVertexBufferData(mesh->GetPositions());
        b.indices = new vgx::CIndexBufferData(mesh->GetFaces());
        cached = m_meshes.emplace(node.GetMeshId(), std::move(b)).first;
    }
    // A damaged mesh adds no node; the rest of the tree is still built.
    if (mesh->IsDamaged()) {
        std::printf("Error: mesh data damaged - %s\n", node.GetMeshId().c_str());
        return;
    }

    vgx::CRefPtr<VisualNodeAni> visual = new VisualNodeAni();
    visual->name = QString::fromStdString(node.GetUserId());
    visual->SetTransform(node.GetTransform());
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r = new vgx::CPrimitiveRenderable(7, 1, false);
    vgx::CRefPtr<vgx::CVertexBufferData> vb;
    vgx::CRefPtr<vgx::CIndexBufferData> ib;
    takeBuffers(cached->second, vb, ib);
    r->SetVertexIndexBufferData(vb.get(), ib.get());
    r->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    r->ModifyVertexDeclaration(7, 1);
    r->SetTextureArray(0, mesh->GetTexCoords());
    std::vector<CVec3f> normals = mesh->GetNormals();
    // Normals that come with the mesh are used as they are. Only when there are none are they
    // computed from the buffers of this renderable.
    if (normals.empty()) normals = computeNormals(vb->GetData(), ib->GetData());
    r->SetNormalArray(std::move(normals));
    vgx::CRefPtr<vgx::CStateSet> state = meshMaterialStateSet(node);
    r->SetStateSet(state.get());
    visual->AddRenderable(r.get());
    parent->AddChild(visual.get());
}

// Gives the unit shape for a name, made on first use: "box" is a cube, and any other name gives
// the cylinder. Both are centred on the origin and reach from -0.5 to 0.5 along z, so the caller's
// scale factors are the real sizes.
VeloTrandLoader::MeshBuffers &VeloTrandLoader::prototype(const std::string &name)
{
    auto it = m_meshes.find(name);
    if (it != m_meshes.end()) return it->second;
    std::vector<CVec3f> v;
    std::vector<uint32_t> idx;
    if (name == "box") {
        // Four corners a face, outward counter-clockwise.
        static const int faces[6][4][3] = {
            {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
            {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}},
            {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}, {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}};
        for (const auto &f : faces) {
            // Faces share no corners, which makes 24 vertices and 36 indices. The second face
            // starts at base 4 and gets the triangles 4,5,6 and 4,6,7.
            const uint32_t base = uint32_t(v.size());
            for (const auto &c : f) v.emplace_back(0.5f * float(c[0]), 0.5f * float(c[1]), 0.5f * float(c[2]));
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + k);
        }
    } else {
        vgx::CRefPtr<vgx::CCylinderBody> body =
            vgx::XBodyBuilder::CylinderBody(vgx::CVec3d(0, 0, -0.5), vgx::CVec3d(0, 0, 0.5), 0.5);
        const vgx::CBodyTriangles tri(body.get(), 50, 0.3490658503988, 0);
        for (const auto &p : tri.Vertices()) v.emplace_back(float(p.x), float(p.y), float(p.z));
        for (const auto &t : tri.Triangles()) idx.insert(idx.end(), t.begin(), t.end());
    }
    MeshBuffers b;
    b.vertices = new vgx::CVertexBufferData(std::move(v));
    b.indices = new vgx::CIndexBufferData(std::move(idx));
    return m_meshes.emplace(name, std::move(b)).first->second;
}

// Finds the values by the order of colons, commas and brackets; the words before the colons are
// not looked at. The text "d:2,s:[[0,0,0],e:[0,0,6]" gives d = 2, start (0,0,0) and end (0,0,6).
// Two characters are skipped after the second colon and one after the third.
bool VeloTrandLoader::readPipeParameters(const std::string &text, float &d, CVec3f &start, CVec3f &end)
{
    const size_t c1 = text.find(':');
    if (c1 == std::string::npos) return false;
    const size_t comma = text.find(',', c1 + 1);
    const size_t c2 = text.find(':', c1 + 1);
    if (comma == std::string::npos || c2 == std::string::npos) return false;
    const size_t c3 = text.find(':', c2 + 1);
    if (c3 == std::string::npos) return false;
    const size_t b1 = text.find(']', c2 + 1);
    const size_t b2 = text.find(']', c3 + 1);
    // The positions are unsigned, so a bracket that comes too early would turn the lengths below
    // into huge numbers. The two comparisons rule that out.
    if (b1 == std::string::npos || b2 == std::string::npos || c2 + 3 > b1 || c3 + 2 > b2) return false;
    d = number(text.substr(c1 + 1, comma - c1 - 1));
    // start may already be written when end turns out to be unreadable, so the results count only
    // when this returns true.
    return point(text.substr(c2 + 3, b1 - c2 - 3), start) && point(text.substr(c3 + 2, b2 - c3 - 2), end);
}

// Places a unit shape with a matrix made from the node's parameters or its bounding box. A kind
// other than "pipe" or "box" adds nothing and prints no message.
void VeloTrandLoader::buildParametric(const velo_trand::PGeometryNode &node, vgx::CGroupNode *parent)
{
    const std::string &kind = node.GetGeometryType();
    vgx::CMatrix4f local;
    MeshBuffers *proto = nullptr;
    if (kind == "pipe") {
        float d = 0;
        CVec3f s, e;
        if (!readPipeParameters(node.GetParameters(), d, s, e)) {
            std::printf("Error: pipe parameters unreadable - %s\n", node.GetParameters().c_str());
            return;
        }
        // Turns the cylinder's z axis onto the pipe's direction. For s = (0,0,0), e = (4,0,0) the
        // direction u is (1,0,0), the axis z x u is (0,1,0) and the angle is 90 degrees.
        const CVec3f dir = e - s;
        const float len = dir.Length();
        const CVec3f u = len < kTinyLength ? CVec3f() : dir / len;
        const CVec3f z(0, 0, 1);
        const CVec3f axis = z.Cross(u).Normalized();
        // Rounding can push the product of two unit vectors just past 1, where acos would give
        // NaN.
        const double angle = std::acos(std::clamp(double(u.Dot(z)), -1.0, 1.0));
        // A zero axis (u along +-z, or no direction) gives the identity:
        // the cylinder is symmetric about its own axis.
        vgx::CMatrix4d rot;
        if (axis.SquaredLength() > 0)
            rot = vgx::CQuaternion::FromAngleAxis(angle, vgx::CVec3d(axis)).ToRotationMatrix();
        // Rows of the placement are R's columns (R acting on column vectors):
        // for the row-vector matrix rot that is rot's rows.
        const float scale[3] = {d, d, len};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) local(row, col) = float(rot(row, col)) * scale[row];
        // The unit cylinder is centred, so it is moved to the middle of the pipe. With the ends
        // (0,0,0) and (4,0,0) the third row is (4,0,0) and the centre (2,0,0); the local point
        // (0,0,0.5) then lands on (2,0,0) + (2,0,0) = (4,0,0), the pipe's end.
        const CVec3f centre = s + u * (len / 2);
        local(3, 0) = centre.x;
        local(3, 1) = centre.y;
        local(3, 2) = centre.z;
        proto = &prototype("pipe");
    } else if (kind == "box") {
        const vgx::CBox3f &b = node.GetBoundingBox();
        if (!b.IsValid()) return;
        // For a box from (0,0,0) to (2,4,6) the scale is (2,4,6) and the centre (1,2,3), so the
        // unit corner (0.5,0.5,0.5) lands on (2,4,6).
        const CVec3f size = b.Max() - b.Min();
        const CVec3f centre = (b.Max() + b.Min()) * 0.5f;
        local = vgx::CMatrix4f::Scaling(size);
        local(3, 0) = centre.x;
        local(3, 1) = centre.y;
        local(3, 2) = centre.z;
        proto = &prototype("box");
    } else {
        return;
    }
    vgx::CRefPtr<VisualNodeAni> visual = new VisualNodeAni();
    visual->name = QString::fromStdString(node.GetUserId());
    // Points are row vectors, so the left factor acts first: the shape is sized and placed, then
    // moved by the node's own transform.
    visual->SetTransform(local * node.GetTransform());
    vgx::CRefPtr<vgx::CPrimitiveRenderable> r = new vgx::CPrimitiveRenderable(7, 1, false);
    vgx::CRefPtr<vgx::CVertexBufferData> vb;
    vgx::CRefPtr<vgx::CIndexBufferData> ib;
    takeBuffers(*proto, vb, ib);
    r->SetVertexIndexBufferData(vb.get(), ib.get());
    r->SetPrimitiveType(vgx::PRIM_TRIANGLES);
    vgx::CRefPtr<vgx::CStateSet> state = parametricMaterialStateSet(node);
    r->SetStateSet(state.get());
    visual->AddRenderable(r.get());
    parent->AddChild(visual.get());
}

vgx::CStateSet *VeloTrandLoader::meshMaterialStateSet(const velo_trand::MeshNode &node)
{
    return materialStateSet(node.GetMaterialId());
}

vgx::CStateSet *VeloTrandLoader::parametricMaterialStateSet(const velo_trand::PGeometryNode &node)
{
    return materialStateSet(node.GetMaterialId());
}

// Returns the one state set kept for a material id, so a change made to it shows on every node
// with that material. The cache owns it; callers take a reference of their own before the load
// ends.
vgx::CStateSet *VeloTrandLoader::materialStateSet(const std::string &materialId)
{
    const std::shared_ptr<velo_trand::Material> material = m_manager->FindMaterial(materialId);
    auto it = m_stateSets.find(materialId);
    if (it == m_stateSets.end()) {
        // A material the model does not hold is drawn opaque light grey.
        const uint32_t rgb = material ? material->GetColor() : 0xCCCCCCu;
        const float opacity = material ? material->GetOpacity() : 1.0f;
        vgx::CRefPtr<vgx::CStateSet> s = new vgx::CStateSet();
        // The colour is packed as 0xRRGGBB: 0x336699 gives 51, 102 and 153. The opacity is cut,
        // not rounded, so 0.5 becomes 127 and 0.999 becomes 254, which already counts as
        // translucent below.
        s->SetMaterial(vgx::CColor(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(opacity * 255.0)));
        if (s->GetDiffuse().a == 255) {
            s->SetSceneBlending(vgx::BLEND_OPAQUE);
            s->SetDepthWriteEnabled(true);
        } else {
            s->SetSceneBlending(vgx::BLEND_ALPHA);
            s->SetDepthTestEnabled(true);
            // A translucent surface leaves the depth buffer alone, so that what is drawn later
            // behind it can still show through.
            s->SetDepthWriteEnabled(false);
        }
        // Both sides are drawn, so a triangle does not vanish when its corners run the other way
        // round.
        s->SetFaceMode(vgx::FACE_BOTH);
        s->SetLightModelTwoSided(false);
        s->SetShaderProgram(vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("GPUTwoSideLighting"), 0));
        it = m_stateSets.emplace(materialId, s).first;
    }
    vgx::CStateSet *s = it->second.get();
    s->SetSpecular(vgx::CColor(100, 100, 100, 255));
    s->SetShininess(20.0f);

    const std::shared_ptr<velo_trand::Texture> map = material ? material->GetDiffuseMap() : nullptr;
    // The colour change and the texture apply only under this view setting; otherwise the material
    // keeps its plain colour.
    if (map && ViewerSettings::instance().viewDir() == 9) {
        // This code runs for each node that uses the material, but the colour may be raised only
        // once. Without the mark a channel of 40 would become 140 at the first node and 240 at the
        // second.
        if (!m_raised[s]) {
            m_raised[s] = true;
            vgx::CColor c = s->GetDiffuse();
            // Below 155 the sum stays at 254 or less, so no byte wraps round. One brighter channel
            // leaves all three as they are, which keeps the differences between them.
            if (c.r < 155 && c.g < 155 && c.b < 155) {
                c.r = uint8_t(c.r + 100);
                c.g = uint8_t(c.g + 100);
                c.b = uint8_t(c.b + 100);
                // The diffuse colour only; the ambient keeps the material's.
                s->SetDiffuse(c);
            }
        }
        const std::string &file = map->GetSourceFile();
        if (!file.empty()) {
            const QString path = QString::fromStdString(m_modelPath + "/texture/" + file);
            // The texture and the shader that reads it are set together, once per state set; later
            // nodes find the texture state present.
            if (!s->GetTextureState(0)) {
                s->CreateTextureState(0)->SetTextureName(path);
                s->SetShaderProgram(
                    vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("GPUTwoSideLightingTextured"), 0));
            }
            // The ending is compared in lower case, so "PNG" counts too. For these images only
            // pixels with an alpha above 0.1 are drawn.
            if (path.toLower().endsWith(QLatin1String("png"))) {
                s->SetAlphaTestFunction(vgx::CMP_GREATER);
                s->SetAlphaTestReferenceValue(0.1f);
            }
        }
    }
    return s;
}
