#pragma once
#include "velotrand/Mesh.h"
#include "velotrand/Node.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velo_trand {

class ModelData;

// A scene of the model: its top-level user nodes in order.
class Scene {
public:
    void ForeachUserNode(const std::function<void(const std::shared_ptr<Node> &)> &callback) const {
        for (const auto &n : m_nodes) callback(n);
    }
    size_t UserNodeCount() const { return m_nodes.size(); }

private:
    friend class ModelManager;
    std::vector<std::shared_ptr<Node>> m_nodes;
};

// What AttachModel learnt about the model's entry points.
class AttachSceneContext {
public:
    const std::vector<std::string> &GetMainSceneIds() const { return m_mainScenes; }

private:
    friend class ModelManager;
    std::vector<std::string> m_mainScenes;
};

// Reads a node-model package (the format is described in this layer's
// README). AttachModel takes the package's "resource/model" folder; a
// folder that is not a package of this format is refused with a message in
// LastError, never half read. A manager holds one model at a time.
class ModelManager {
public:
    ModelManager();
    ~ModelManager();
    ModelManager(const ModelManager &) = delete;
    ModelManager &operator=(const ModelManager &) = delete;

    // modelPath: UTF-8 (or local 8-bit, the same on Linux).
    bool AttachModel(const std::string &modelPath, AttachSceneContext &context);
    const std::string &LastError() const { return m_error; }

    std::shared_ptr<Scene> FindScene(const std::string &id) const;
    std::shared_ptr<Mesh> FindMesh(const std::string &id) const;
    std::shared_ptr<Material> FindMaterial(const std::string &id) const;
    std::shared_ptr<Node> FindSymbol(const std::string &id) const;

    // Creates the folder (and its parents); true when it exists afterwards.
    static bool EnsureDirectory(const std::string &path);

private:
    void clear();
    std::string m_error;
    std::shared_ptr<ModelData> m_data;
    std::map<std::string, std::shared_ptr<Scene>> m_scenes;
    std::map<std::string, std::shared_ptr<Mesh>> m_meshes;
    std::map<std::string, std::shared_ptr<Material>> m_materials;
    std::map<std::string, std::shared_ptr<Node>> m_symbols;
};

} // namespace velo_trand
