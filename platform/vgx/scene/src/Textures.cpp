/*
 * Loads image files into RGBA textures and keeps textures and shader programs in registries that
 * create an entry on first request. A file's size is checked against the limits before its pixels
 * are decoded, so an oversized image is scaled down by the reader or refused with a reason.
 * Texture states go through the texture registry, so states naming the same path get the same
 * texture while its entry stays.
 */
#include "vgx/CShaderProgram.h"
#include "vgx/CTexture.h"
#include "vgx/CTextureManager.h"
#include "vgx/CTextureState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcVgxTexture, "vgx.texture")

namespace vgx {

// Tries the path as given, then beside the executable. If neither is a file the path is still
// returned, which leaves the error to whoever opens it.
QString CTexture::ResolvePath(const QString &path)
{
    QString p = path;
    p.replace('\\', '/');
    if (p.isEmpty() || QFileInfo(p).isFile()) return p;
    const QString beside = QCoreApplication::applicationDirPath() + '/' + p;
    if (QFileInfo(beside).isFile()) return beside;
    return p;
}

namespace {

// The size a TGA file's header gives (the TGA reader that takes files of
// the format's first version tells none before decoding); invalid when
// the file is no TGA file.
QSize tgaHeaderSize(const QString &path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("tga"), Qt::CaseInsensitive) != 0) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray h = f.read(18);
    if (h.size() < 18) return {};
    // Low byte first: bytes 0 and 4 give 1024. The uchar casts keep bytes above 127 from turning
    // negative.
    auto le16 = [&h](int at) { return int(uchar(h[at])) | int(uchar(h[at + 1])) << 8; };
    const QSize size(le16(12), le16(14));
    return size.isEmpty() ? QSize() : size;
}

} // namespace

QImage CTexture::ReadImage(const QString &path, QString *error)
{
    QImageReader reader(ResolvePath(path));
    QSize size = reader.size();
    if (!size.isValid() && reader.canRead()) size = tgaHeaderSize(reader.fileName());
    auto fits = [](const QSize &s) {
        // Widened to 64 bits before multiplying, as the product of two int sides can overflow.
        return s.width() <= kMaxImageSide && s.height() <= kMaxImageSide && qint64(s.width()) * s.height() <= kMaxImagePixels;
    };
    QString why;
    if (!size.isValid()) {
        why = reader.canRead() ? QStringLiteral("image size unknown") : reader.errorString();
    } else if (!fits(size)) {
        // JPEG decodes at a smaller scale and never holds the whole image;
        // other readers scale only after decoding all of it
        const QByteArray format = reader.format();
        if ((format == "jpeg" || format == "jpg") && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            // Fitting the sides alone may still leave too many pixels, so the area is checked
            // again below.
            QSize scaled = size.scaled(kMaxImageSide, kMaxImageSide, Qt::KeepAspectRatio);
            const qint64 pixels = qint64(scaled.width()) * scaled.height();
            if (pixels > kMaxImagePixels) {
                // The square root spreads the reduction over both sides: four times the allowed
                // pixels gives 0.5, halving width and height. A very thin image keeps at least one
                // pixel per side.
                const double f = std::sqrt(double(kMaxImagePixels) / double(pixels));
                scaled = QSize(qMax(1, int(scaled.width() * f)), qMax(1, int(scaled.height() * f)));
            }
            reader.setScaledSize(scaled);
        } else {
            why = QStringLiteral("image of %1 x %2 pixels is too large").arg(size.width()).arg(size.height());
        }
    }
    QImage image;
    if (why.isEmpty()) {
        image = reader.read();
        if (image.isNull())
            why = reader.errorString();
    }
    // Written on success too, where it becomes empty.
    if (error)
        *error = why;
    return image;
}

bool CTexture::InitByImageFile(const QString &path)
{
    m_name = path;
    QString why;
    QImage img = ReadImage(path, &why);
    // Counts failed loads as well, since the old picture is dropped then. A successful load raises
    // the version twice, here and in InitByImage, so compare versions only for change.
    ++m_version;
    if (img.isNull()) {
        qCWarning(lcVgxTexture) << "missing texture" << path << why;
        m_image = QImage();
        m_hasAlpha = false;
        return false;
    }
    InitByImage(img);
    return true;
}

void CTexture::InitByImage(const QImage &image)
{
    // Read from the source image, because the converted format has an alpha channel whatever came
    // in.
    m_hasAlpha = image.hasAlphaChannel();
    m_image = image.convertToFormat(QImage::Format_RGBA8888);
    ++m_version;
}

CTextureManager &CTextureManager::GetInstance()
{
    static CTextureManager instance;
    return instance;
}

// Backslashes become slashes in the key, so both spellings of a path share one texture; letter
// case still matters. The registry holds a reference and the caller gets a plain pointer, which
// must be referenced to outlast Remove or Clear. Null is returned only for an unknown path without
// create.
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
    // An empty path detaches the texture instead of registering an entry under an empty key.
    m_texture = path.isEmpty() ? nullptr : CTextureManager::GetInstance().GetTexture(path, true);
}

CShaderProgramManager &CShaderProgramManager::GetInstance()
{
    static CShaderProgramManager instance;
    return instance;
}

// The language counts only when the program is created; a later request for the same name gets the
// existing program, whatever language it passes.
CShaderProgram *CShaderProgramManager::GetOrCreate(const QString &name, int language)
{
    auto it = m_programs.find(name);
    if (it != m_programs.end()) return it->get();
    CRefPtr<CShaderProgram> p = new CShaderProgram(name, language);
    m_programs.insert(name, p);
    return p.get();
}

} // namespace vgx
