#pragma once
#include <vgx/CRefPtr.h>

#include "vgx/CTexture.h"

#include <QHash>
#include <QString>

namespace vgx {

// Textures by file path, loaded once and shared.
class CTextureManager {
public:
    static CTextureManager &GetInstance();

    // The texture of a path; create = load it when it is not known yet
    // (false only looks it up). A missing file gives an empty texture.
    CTexture *GetTexture(const QString &path, bool create = true);
    CTexture *GetTexture(const std::wstring &path, bool create = true) {
        return GetTexture(QString::fromStdWString(path), create);
    }
    void Remove(const QString &path);
    void Clear();

private:
    QHash<QString, CRefPtr<CTexture>> m_textures;
};

} // namespace vgx
