#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>

#include <memory>
#include <string>
#include <vector>

namespace velo_trand {

// A node of a converted model. The type text is kept as the package gives
// it ("GroupNode", "CellNode", "MeshNode", "PGeomNode", "SymbolInstance" or
// anything else); callers dispatch on it and on the concrete class.
class Node {
public:
    virtual ~Node() = default;

    const std::string &GetNodeType() const { return m_type; }
    // The element identity as UTF-8 (may be empty).
    const std::string &GetUserId() const { return m_userId; }
    // Row-vector convention, translation in the last row.
    const vgx::CMatrix4f &GetTransform() const { return m_transform; }
    // In the node's own space; invalid when the package gives none.
    const vgx::CBox3f &GetBoundingBox() const { return m_box; }

protected:
    Node() = default;

private:
    friend class ModelManager;
    std::string m_type;
    std::string m_userId;
    vgx::CMatrix4f m_transform;
    vgx::CBox3f m_box;
};

// Any node of a type the reader does not know.
class OtherNode : public Node {};

class GroupNode : public Node {
public:
    int GetCount() const { return int(m_children.size()); }
    std::shared_ptr<Node> GetChild(int i) const {
        return i >= 0 && i < GetCount() ? m_children[size_t(i)] : nullptr;
    }

private:
    friend class ModelManager;
    std::vector<std::shared_ptr<Node>> m_children;
};

class CellNode : public GroupNode {};

class MeshNode : public Node {
public:
    const std::string &GetMeshId() const { return m_meshId; }
    const std::string &GetMaterialId() const { return m_materialId; }

private:
    friend class ModelManager;
    std::string m_meshId, m_materialId;
};

// Parametric geometry: "pipe" (parameters in text) or "box" (the bounding
// box).
class PGeometryNode : public Node {
public:
    const std::string &GetGeometryType() const { return m_geometryType; }
    const std::string &GetParameters() const { return m_parameters; }
    const std::string &GetMaterialId() const { return m_materialId; }

private:
    friend class ModelManager;
    std::string m_geometryType, m_parameters, m_materialId;
};

class SymbolInstanceNode : public Node {
public:
    const std::string &GetSymbolId() const { return m_symbolId; }

private:
    friend class ModelManager;
    std::string m_symbolId;
};

} // namespace velo_trand
