#include "vgx/CShaderProgram.h"
#include "vgx/CTexture.h"
#include "vgx/CTextureManager.h"
#include "vgx/CTextureState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVgxTexture, "vgx.texture")

namespace vgx {

QString CTexture::ResolvePath(const QString &path)
{
    QString p = path;
    p.replace('\\', '/');
    if (p.isEmpty() || QFileInfo(p).isFile()) return p;
    const QString beside = QCoreApplication::applicationDirPath() + '/' + p;
    if (QFileInfo(beside).isFile()) return beside;
    return p;
}

bool CTexture::InitByImageFile(const QString &path)
{
    m_name = path;
    const QString resolved = ResolvePath(path);
    QImageReader reader(resolved);
    QImage img = reader.read();
    ++m_version;
    if (img.isNull()) {
        qCWarning(lcVgxTexture) << "missing texture" << path << reader.errorString();
        m_image = QImage();
        m_hasAlpha = false;
        return false;
    }
    InitByImage(img);
    return true;
}

void CTexture::InitByImage(const QImage &image)
{
    m_hasAlpha = image.hasAlphaChannel();
    m_image = image.convertToFormat(QImage::Format_RGBA8888);
    ++m_version;
}

CTextureManager &CTextureManager::GetInstance()
{
    static CTextureManager instance;
    return instance;
}

CTexture *CTextureManager::GetTexture(const QString &path, bool create)
{
    QString key = path;
    key.replace('\\', '/');
    auto it = m_textures.find(key);
    if (it != m_textures.end()) return it->get();
    if (!create) return nullptr;
    CRefPtr<CTexture> t = new CTexture(key);
    m_textures.insert(key, t);
    return t.get();
}

void CTextureManager::Remove(const QString &path)
{
    QString key = path;
    key.replace('\\', '/');
    m_textures.remove(key);
}

void CTextureManager::Clear()
{
    m_textures.clear();
}

void CTextureState::SetTextureName(const QString &path)
{
    m_name = path;
    m_texture = path.isEmpty() ? nullptr : CTextureManager::GetInstance().GetTexture(path, true);
}

CShaderProgramManager &CShaderProgramManager::GetInstance()
{
    static CShaderProgramManager instance;
    return instance;
}

CShaderProgram *CShaderProgramManager::GetOrCreate(const QString &name, int language)
{
    auto it = m_programs.find(name);
    if (it != m_programs.end()) return it->get();
    CRefPtr<CShaderProgram> p = new CShaderProgram(name, language);
    m_programs.insert(name, p);
    return p.get();
}

} // namespace vgx
