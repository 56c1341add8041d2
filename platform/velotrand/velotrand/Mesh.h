#pragma once
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velo_trand {

class ModelData;

// Geometry of a mesh. The arrays stay in the package's data file and are
// read on every call, so a model is never held twice in memory; callers
// keep what they read.
class Mesh {
public:
    std::vector<vgx::CVec3f> GetPositions() const;
    // Three indices a triangle. Empty when the stored list names a vertex
    // the mesh does not have (see IsDamaged).
    std::vector<uint32_t> GetFaces() const;
    std::vector<vgx::CVec2f> GetTexCoords() const;
    // Possibly empty.
    std::vector<vgx::CVec3f> GetNormals() const;

    size_t PositionCount() const { return m_positions.count; }
    size_t FaceIndexCount() const { return m_faces.count; }
    // True once a read found the data unusable (an index out of range or a
    // short read).
    bool IsDamaged() const { return m_damaged; }

private:
    friend class ModelManager;
    struct Range {
        uint64_t offset = 0;
        size_t count = 0;
    };
    bool readRange(const Range &r, size_t elementSize, void *out) const;

    std::shared_ptr<ModelData> m_data;
    Range m_positions, m_faces, m_texCoords, m_normals;
    mutable bool m_damaged = false;
};

// Texture of a material; the source is a bare file name under the model's
// "texture" folder.
class Texture {
public:
    const std::string &GetSourceFile() const { return m_sourceFile; }

private:
    friend class ModelManager;
    std::string m_sourceFile;
};

class Material {
public:
    // 0x00RRGGBB.
    uint32_t GetColor() const { return m_color; }
    float GetOpacity() const { return m_opacity; }
    // Null without a diffuse map.
    std::shared_ptr<Texture> GetDiffuseMap() const { return m_diffuseMap; }

private:
    friend class ModelManager;
    uint32_t m_color = 0xFFFFFF;
    float m_opacity = 1.0f;
    std::shared_ptr<Texture> m_diffuseMap;
};

} // namespace velo_trand
