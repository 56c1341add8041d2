/*
 * Hands out one shared state set per RGBA colour, built on first request and kept in a single
 * cache; a sweep later drops the sets that only the cache still references.
 */
#include "MaterialLibrary.h"

#include <vgx/CShaderProgram.h>

MaterialLibrary *MaterialLibrary::instance()
{
    static MaterialLibrary library;
    return &library;
}

vgx::CStateSet *MaterialLibrary::GetColorMaterial(const vgx::CColor &c)
{
    // Alpha is part of the key, so (r 0, g 0, b 255, a 100) gives 0x640000FF and the opaque blue a
    // set of its own.
    const quint32 key = (quint32(c.a) << 24) | (quint32(c.r) << 16) | (quint32(c.g) << 8) | c.b;
    vgx::CRefPtr<vgx::CStateSet> &slot = m_colours[key];
    if (!slot) {
        vgx::CStateSet *s = new vgx::CStateSet;
        s->SetMaterial(c);
        s->SetSpecular(vgx::CColor(100, 100, 100, 255));
        s->SetShininess(20);
        s->SetLightingEnabled(true);
        s->SetLightModelTwoSided(true);
        s->SetFaceMode(vgx::FACE_BOTH);
        if (c.a < 255) {
            s->SetSceneBlending(vgx::BLEND_ALPHA);
            // With depth writes on, a see-through face would block whatever is drawn behind it
            // later.
            s->SetDepthWriteEnabled(false);
        }
        s->SetShaderProgram(vgx::CShaderProgramManager::GetInstance().GetOrCreate(QStringLiteral("GPUTwoSideLighting")));
        slot = s;
    }
    return slot.get();
}

void MaterialLibrary::loadMaterialLibrary()
{
    updateMaterial();
}

void MaterialLibrary::updateMaterial()
{
    for (auto it = m_colours.begin(); it != m_colours.end();) {
        // A count of 1 is the cache's own reference.
        if (it.value()->RefCount() <= 1)
            it = m_colours.erase(it);
        else
            ++it;
    }
}
