#pragma once
#include <vgx/CBox3.h>
#include <vgx/CMatrix4.h>
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velo_trand {

// Writes a node-model package (format in this layer's README): the model
// description, its data file, the element database and the thumbnail. The
// package folder is written beside its final place and moved in at the
// end, so a failed write leaves an earlier package untouched.
class PackageWriter {
public:
    struct NodeSpec {
        std::string type = "GroupNode";
        std::string userId;
        vgx::CMatrix4f transform;
        vgx::CBox3f box;  // written when valid
        std::vector<int> children;
        std::string meshId, materialId, geometryType, parameters, symbolId;
    };
    struct MeshData {
        std::vector<vgx::CVec3f> positions;
        std::vector<uint32_t> faces;
        std::vector<vgx::CVec2f> texCoords;
        std::vector<vgx::CVec3f> normals;
    };
    struct MaterialData {
        uint32_t color = 0xFFFFFF;
        float opacity = 1.0f;
        std::string diffuseMap;
    };

    // Returns the node's index.
    int AddNode(NodeSpec node);
    NodeSpec &NodeAt(int index) { return m_nodes[size_t(index)]; }
    int NodeCount() const { return int(m_nodes.size()); }
    void AddMesh(const std::string &id, MeshData mesh);
    void AddMaterial(const std::string &id, MaterialData material);
    // main: listed among the model's main scenes (in the order added).
    void AddScene(const std::string &id, std::vector<int> nodes, bool main = true);
    void AddSymbol(const std::string &id, int node);
    // A row of the element database.
    void AddElement(int64_t id, const QString &familyName);
    // A quantity row of an element (table edo_quantity).
    struct Quantity {
        int64_t id = 0;
        QString code, name, unit;
        double value = 0;
        double displayIndex = 0;
    };
    void AddQuantity(Quantity quantity) { m_quantities.push_back(std::move(quantity)); }
    // Copied into the model's texture folder under its bare file name.
    void AddTexture(const QString &fileName, const QByteArray &bytes);
    void SetThumbnail(const QImage &image) { m_thumbnail = image; }

    // Writes the package folder. False with the reason in *error.
    bool Write(const QString &packageDir, QString *error) const;

private:
    bool writeInto(const QString &dir, QString *error) const;
    std::vector<NodeSpec> m_nodes;
    std::vector<std::pair<std::string, MeshData>> m_meshes;
    std::vector<std::pair<std::string, MaterialData>> m_materials;
    std::vector<std::pair<std::string, std::vector<int>>> m_scenes;
    std::vector<std::string> m_mainScenes;
    std::map<std::string, int> m_symbols;
    std::vector<std::pair<int64_t, QString>> m_elements;
    std::vector<Quantity> m_quantities;
    std::vector<std::pair<QString, QByteArray>> m_textures;
    QImage m_thumbnail;
};

} // namespace velo_trand
