#pragma once
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <tuple>

namespace vgx {
class CShaderProgram;
class CStateSet;
class CTexture;
} // namespace vgx

// Material of one imported element: taken from a render state (kind 1) or a
// texture reference (kind 2).
class ImportMaterialInfo : public vgx::CReferenced {
public:
    uint8_t kind = 1;
    bool lines = false;
    uint64_t textureId = 0; // 0: none
    vgx::CColor diffuse, ambient, specular, emissive;
    float shininess = 16.0f;
    int32_t lineStyle = 2; // 2 predefined pattern, 3 custom factor and pattern
    bool stateFlag = true;
    int32_t lineWidth = 0, linePattern = 0, stippleFactor = 0;

protected:
    ~ImportMaterialInfo() override = default;
};

// Turns imported material descriptions into state sets and keeps the
// texture table of imported packages; one per process, never emptied.
class ImportMaterialManager {
public:
    static ImportMaterialManager &instance();

    // Inserts the id or replaces its path. A texture loaded from an earlier
    // path is dropped: ids are the leading digits of file names, so two
    // packages share them, and the new path must show its own picture.
    void setTexturePath(uint64_t id, const QString &path);
    QString texturePath(uint64_t id) const;
    // Lines get a shared line state set (by width, pattern and colour),
    // surfaces a new one. Takes over the caller's reference to the info.
    vgx::CStateSet *stateSetFor(ImportMaterialInfo *info);
    // Loaded on first use; null for an id not in the table.
    vgx::CTexture *texture(uint64_t id);

private:
    ImportMaterialManager() = default;
    vgx::CStateSet *surfaceStateSet(const ImportMaterialInfo &info);
    vgx::CStateSet *lineStateSet(const ImportMaterialInfo &info);
    vgx::CShaderProgram *plainShader();

    struct TextureEntry {
        QString path;
        vgx::CRefPtr<vgx::CTexture> texture;
    };
    QHash<uint64_t, TextureEntry> m_textures;
    vgx::CRefPtr<vgx::CShaderProgram> m_plain;
    bool m_plainMade = false;
    std::map<std::tuple<int, int, int, int, int>, vgx::CRefPtr<vgx::CStateSet>> m_lineSets;
};
