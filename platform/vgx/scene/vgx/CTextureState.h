#pragma once
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include "vgx/CTexture.h"

#include <QString>

namespace vgx {

// A texture on a unit with an optional texture-coordinate matrix (row
// vectors; for 2-D coordinates (u, v, 0, 1) the translation is in row 3).
class CTextureState : public CReferenced {
public:
    void SetTextureName(const QString &path);
    void SetTextureName(const std::wstring &path) { SetTextureName(QString::fromStdWString(path)); }
    const QString &GetTextureName() const { return m_name; }
    void SetTexture(CTexture *t) { m_texture = t; }
    CTexture *GetTexture() const { return m_texture.get(); }

    void SetUseTransform(const CMatrix4f &m) { m_transform = m; m_useTransform = true; }
    void ClearTransform() { m_useTransform = false; m_transform.MakeIdentity(); }
    bool IsUseTransform() const { return m_useTransform; }
    const CMatrix4f &GetTransform() const { return m_transform; }

    // Shares the texture.
    CTextureState *Clone() const { return new CTextureState(*this); }

private:
    ~CTextureState() override = default;
    QString m_name;
    CRefPtr<CTexture> m_texture;
    CMatrix4f m_transform;
    bool m_useTransform = false;
};

} // namespace vgx
