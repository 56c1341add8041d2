/*
 * Turns a material description into a render state set, with one path for lines and one for
 * surfaces. stateSetFor() takes over the description and chooses the path: line sets are cached
 * and shared, surface sets are made anew on each call. The surface path finds its texture by id in
 * the table that setTexturePath() fills, so a path must be registered before a material using it
 * is converted.
 */
#include "ImportMaterialManager.h"

#include <vgx/CShaderProgram.h>
#include <vgx/CStateSet.h>
#include <vgx/CTexture.h>
#include <vgx/CTextureManager.h>

namespace {

// As in OpenGL, the factor stretches each pattern bit over that many pixels: {2, 0x07FF} has 11
// set and 5 clear bits, so 22 pixels are drawn and 10 left out.
struct Stipple {
    int factor;
    uint16_t pattern;
};
// Line style 2: patterns 1 to 12.
const Stipple kStipples[12] = {{1, 0x0F0F}, {1, 0x07FF}, {2, 0x07FF}, {1, 0x3CFF}, {2, 0x13CF}, {2, 0x111F},
                               {1, 0x00FF}, {3, 0x18FF}, {1, 0x1111}, {1, 0x0101}, {1, 0x0C1F}, {2, 0x227F}};

} // namespace

ImportMaterialManager &ImportMaterialManager::instance()
{
    static ImportMaterialManager m;
    return m;
}

void ImportMaterialManager::setTexturePath(uint64_t id, const QString &path)
{
    TextureEntry &e = m_textures[id];
    // Registering the same path again keeps the loaded texture.
    if (e.path != path) e.texture = nullptr;
    e.path = path;
}

QString ImportMaterialManager::texturePath(uint64_t id) const
{
    const auto it = m_textures.constFind(id);
    return it == m_textures.constEnd() ? QString() : it->path;
}

vgx::CTexture *ImportMaterialManager::texture(uint64_t id)
{
    const auto it = m_textures.find(id);
    if (it == m_textures.end()) return nullptr;
    // A null result is not remembered, so the next call tries to load again.
    if (!it->texture) it->texture = vgx::CTextureManager::GetInstance().GetTexture(it->path, true);
    return it->texture.get();
}

vgx::CShaderProgram *ImportMaterialManager::plainShader()
{
    // The flag records the attempt, not its success: a null program is kept and not asked for
    // again.
    if (!m_plainMade) {
        m_plain = vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("GPUTwoSideLighting"), 0);
        m_plainMade = true;
    }
    return m_plain.get();
}

vgx::CStateSet *ImportMaterialManager::stateSetFor(ImportMaterialInfo *info)
{
    if (!info) return nullptr;
    // With a count of 1 on entry, held raises it to 2, the release below returns it to 1, and
    // leaving the function drops it to 0. The caller must not use info afterwards unless it holds
    // another reference.
    vgx::CRefPtr<ImportMaterialInfo> held(info);
    info->UnrefNoDelete(); // the caller's reference is now the one held here
    return info->lines ? lineStateSet(*info) : surfaceStateSet(*info);
}

vgx::CStateSet *ImportMaterialManager::surfaceStateSet(const ImportMaterialInfo &info)
{
    // No reference to this set is kept here, so the receiver has to take it over.
    auto *s = new vgx::CStateSet();
    s->SetFaceMode(vgx::FACE_BOTH);
    s->SetLightingEnabled(true);
    s->SetDiffuse(info.diffuse);
    s->SetAmbient(vgx::CColor(255, 255, 255, 255));
    s->SetSpecular(info.specular);
    s->SetEmissive(info.emissive);
    if (info.shininess > 0) s->SetShininess(info.shininess);
    // An alpha of 249 blends and 250 is drawn opaque. Blended surfaces are tested against the
    // depth buffer but do not write to it, so things behind them can still be drawn later.
    if (info.diffuse.a < 250) {
        s->SetSceneBlending(vgx::BLEND_ALPHA);
        s->SetDepthTestEnabled(true);
        s->SetDepthWriteEnabled(false);
    }
    if (info.textureId == 0) {
        s->SetFaceMode(vgx::FACE_BOTH);
        s->SetLightModelTwoSided(true);
        if (vgx::CShaderProgram *p = plainShader()) s->SetShaderProgram(p);
        return s;
    }
    vgx::CTexture *t = texture(info.textureId);
    // A registered file that cannot be read gives an empty texture: drawn
    // like none.
    const bool hasTexture = t && t->IsValid();
    if (hasTexture) s->CreateTextureState(0)->SetTexture(t);
    // Drops fragments with an alpha of 0.1 or less, which cuts the transparent parts of a picture
    // out.
    s->SetAlphaTestFunction(vgx::CMP_GREATER);
    s->SetAlphaTestReferenceValue(0.1f);
    s->SetFaceMode(vgx::FACE_BOTH);
    s->SetLightModelTwoSided(true);
    s->SetShaderProgram(hasTexture ? vgx::CShaderProgramManager::GetInstance().GetOrCreate(
                                         QStringLiteral("GPUTwoSideLightingTextured"), 0)
                                   : plainShader());
    return s;
}

vgx::CStateSet *ImportMaterialManager::lineStateSet(const ImportMaterialInfo &info)
{
    const int width = std::max(1, int(info.lineWidth));
    // A pattern below 1 becomes 0xFFFF, a solid line. That lies outside 1 to 12, so style 2 then
    // sets no stipple at all.
    const int pattern = info.linePattern < 1 ? 0xFFFF : int(info.linePattern);
    const auto key = std::make_tuple(width, pattern, int(info.diffuse.r), int(info.diffuse.g), int(info.diffuse.b));
    auto it = m_lineSets.find(key);
    if (it != m_lineSets.end()) return it->second.get();
    vgx::CRefPtr<vgx::CStateSet> s = new vgx::CStateSet();
    s->SetLightingEnabled(false);
    if (info.lineStyle == 2) {
        if (pattern >= 1 && pattern <= 12)
            s->SetLineStipple(kStipples[pattern - 1].factor, kStipples[pattern - 1].pattern);
    } else if (info.lineStyle == 3) {
        s->SetLineStipple(std::max(1, int(info.stippleFactor)), uint16_t(pattern));
    }
    s->SetDiffuse(info.diffuse);
    s->SetAmbient(vgx::CColor(100, 100, 100, 255));
    s->SetSpecular(vgx::CColor(50, 50, 50, 255));
    s->SetLineWidth(float(width));
    // The map's reference keeps the set alive after s is gone, so the bare pointer stays valid.
    // The set is shared: changing it changes every line with the same key.
    m_lineSets.emplace(key, s);
    return s.get();
}
