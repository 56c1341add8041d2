#pragma once
#include <vgx/CReferenced.h>
#include <vgx/CVec2.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace vgx {

// RGB image of 3 bytes per pixel, rows tightly packed from bottom to top
// (what video encoding takes).
class CImage : public CReferenced {
public:
    CImage() = default;
    CImage(int width, int height) : m_w(width), m_h(height), m_data(size_t(width) * size_t(height) * 3) {}

    // Null when the file cannot be read.
    static CImage *CreateImageByFile(const QString &path);
    static CImage *CreateImageByFile(const std::wstring &path) { return CreateImageByFile(QString::fromStdWString(path)); }
    static CImage *FromQImage(const QImage &image);

    const uint8_t *Data() const { return m_data.data(); }
    uint8_t *Data() { return m_data.data(); }
    CVec2i Size() const { return {m_w, m_h}; }
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    size_t ByteCount() const { return m_data.size(); }
    // Top row first, as Qt draws it.
    QImage ToQImage() const;
    void Release() { Unref(); }

protected:
    ~CImage() override = default;

private:
    int m_w = 0, m_h = 0;
    std::vector<uint8_t> m_data;
};

} // namespace vgx
