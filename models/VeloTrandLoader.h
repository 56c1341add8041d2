#pragma once
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <map>
#include <memory>
#include <string>

class GroupNodeAni;

namespace vgx {
class CGroupNode;
class CIndexBufferData;
class CStateSet;
class CVertexBufferData;
} // namespace vgx

namespace velo_trand {
class AttachSceneContext;
class MeshNode;
class ModelManager;
class Node;
class PGeometryNode;
} // namespace velo_trand

// Loads a node-model package into a fresh tree of animatable nodes: the
// root holds every main scene; groups, cells and symbol instances become
// GroupNodeAni, meshes and parametric boxes and pipes VisualNodeAni with one
// renderable each. The root is returned unreferenced (the caller takes the
// first reference); null when nothing could be loaded. Failures are written
// to standard output only.
GroupNodeAni *loadVeloTrandScene(const std::string &packagePath);

// One load of one package; lives only while it runs.
class VeloTrandLoader {
public:
    explicit VeloTrandLoader(const std::string &packagePath);
    ~VeloTrandLoader();
    VeloTrandLoader(const VeloTrandLoader &) = delete;
    VeloTrandLoader &operator=(const VeloTrandLoader &) = delete;

    // The root (still referenced by the loader); a second call returns the
    // same root without loading again.
    GroupNodeAni *load();
    void buildNode(const std::shared_ptr<velo_trand::Node> &node, vgx::CGroupNode *parent);

    // The state set of a node's material (one per material id and load);
    // the caller takes its own reference.
    vgx::CStateSet *meshMaterialStateSet(const velo_trand::MeshNode &node);
    vgx::CStateSet *parametricMaterialStateSet(const velo_trand::PGeometryNode &node);

    // The pipe parameter text, read by character positions: the diameter
    // between the first ':' and the next ','; the start point from the third
    // character after the second ':' to the next ']'; the end point from the
    // second character after the third ':' to the next ']'. False when the
    // text lacks those marks (the node is then skipped).
    static bool readPipeParameters(const std::string &text, float &d, vgx::CVec3f &start, vgx::CVec3f &end);

private:
    struct MeshBuffers {
        vgx::CRefPtr<vgx::CVertexBufferData> vertices;
        vgx::CRefPtr<vgx::CIndexBufferData> indices;
        // Whether a renderable already took the buffers themselves.
        bool handedOut = false;
    };
    vgx::CStateSet *materialStateSet(const std::string &materialId);
    void takeBuffers(MeshBuffers &b, vgx::CRefPtr<vgx::CVertexBufferData> &vb,
                     vgx::CRefPtr<vgx::CIndexBufferData> &ib);
    MeshBuffers &prototype(const std::string &name);
    void buildMesh(const velo_trand::MeshNode &node, vgx::CGroupNode *parent);
    void buildParametric(const velo_trand::PGeometryNode &node, vgx::CGroupNode *parent);

    std::string m_packagePath;
    std::string m_modelPath;
    std::unique_ptr<velo_trand::ModelManager> m_manager;
    vgx::CRefPtr<GroupNodeAni> m_root;
    bool m_loaded = false;
    std::map<std::string, vgx::CRefPtr<vgx::CStateSet>> m_stateSets;
    std::map<const vgx::CStateSet *, bool> m_raised;
    std::map<std::string, MeshBuffers> m_meshes;
};
