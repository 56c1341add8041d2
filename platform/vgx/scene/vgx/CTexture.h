#pragma once
#include <vgx/CReferenced.h>

#include <QImage>
#include <QString>

#include <cstdint>

namespace vgx {

// Texture image loaded from a file. A file that cannot be read leaves the
// texture empty (reported in the log); empty textures are skipped when drawn.
class CTexture : public CReferenced {
public:
    CTexture() = default;
    explicit CTexture(const QString &path) { InitByImageFile(path); }

    // (Re)loads the image; the next frame uploads it again.
    bool InitByImageFile(const QString &path);
    bool InitByImageFile(const std::wstring &path) { return InitByImageFile(QString::fromStdWString(path)); }
    void InitByImage(const QImage &image);

    const QString &GetName() const { return m_name; }
    bool IsValid() const { return !m_image.isNull(); }
    // RGBA8888, top row first.
    const QImage &Image() const { return m_image; }
    bool HasAlpha() const { return m_hasAlpha; }
    uint64_t Version() const { return m_version; }

    // Backslashes become slashes; relative paths are tried as given, then
    // beside the program.
    static QString ResolvePath(const QString &path);

    // Largest image read for a texture, picture or logo.
    static constexpr int kMaxImageSide = 16384;
    static constexpr qint64 kMaxImagePixels = qint64(8192) * 8192;
    // Reads the image file (through ResolvePath) within those limits: the
    // size is read from the header first; a larger JPEG is decoded scaled
    // down, any other larger image refused, as is one whose size the
    // header does not tell. Null with the reason in error.
    static QImage ReadImage(const QString &path, QString *error = nullptr);

private:
    ~CTexture() override = default;
    QString m_name;
    QImage m_image;
    bool m_hasAlpha = false;
    uint64_t m_version = 0;
};

} // namespace vgx
