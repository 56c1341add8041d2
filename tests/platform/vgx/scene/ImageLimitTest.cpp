// Image files for textures, pictures and logos are read within a fixed
// size: a huge image is refused from its header or decoded scaled down,
// never held whole.
#include "vgx/CImage.h"
#include "vgx/CRefPtr.h"
#include "vgx/CTextLayerElement.h"
#include "vgx/CTexture.h"

#include "TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

using vgx::CTexture;

TEST(ImageLimit, LargeImagesAreRefusedOrScaledFromTheirHeader)
{
    testsupport::TempDir dir;
    auto make = [&](const char *name, int w, int h, QImage::Format format, const char *type) {
        QImage image(w, h, format);
        image.fill(0);
        const QString path = dir.file(QLatin1String(name));
        EXPECT_TRUE(image.save(path, type, 10)) << name;
        return path;
    };
    const struct {
        const char *name;
        QString path;
        QSize expected; // empty: refused
        bool everyReader; // also through textures, pictures and logos (cases cheap to decode)
    } cases[] = {
        // 1.1 MB on disk, 1.6 GB once decoded; PNG cannot decode scaled
        {"huge PNG", make("huge.png", 20000, 20000, QImage::Format_Mono, "PNG"), QSize(), true},
        {"one side too long, PNG", make("wide.png", 17000, 8, QImage::Format_Mono, "PNG"), QSize(), true},
        {"one side too long, JPEG", make("wide.jpg", 17000, 1000, QImage::Format_Grayscale8, "JPEG"), QSize(16384, 963), true},
        {"too many pixels, JPEG", make("big.jpg", 8200, 8200, QImage::Format_Grayscale8, "JPEG"), QSize(8192, 8192), false},
        {"at the limit", make("limit.png", 8192, 8192, QImage::Format_Mono, "PNG"), QSize(8192, 8192), false},
        {"small", make("small.png", 100, 50, QImage::Format_RGB32, "PNG"), QSize(100, 50), true},
        {"not an image", dir.write(QStringLiteral("fake.png"), QByteArray(5000, 'x')), QSize(), true},
        // the header of a TGA file of the first version claims 4 x 10^8 pixels
        {"huge TGA", dir.write(QStringLiteral("huge.tga"), QByteArray::fromHex("000002000000000000000000204e204e1800") +
                                                             QByteArray(3000, 'x')),
         QSize(), true},
        {"small TGA", dir.write(QStringLiteral("small.tga"), QByteArray::fromHex("000002000000000000000000020003001800") +
                                                               QByteArray(18, '\x7f')),
         QSize(2, 3), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const QImage image = CTexture::ReadImage(c.path, &why);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_FALSE(why.isEmpty());
        } else {
            EXPECT_EQ(image.size(), c.expected) << why.toStdString();
            EXPECT_LE(qint64(image.width()) * image.height(), CTexture::kMaxImagePixels);
        }
        if (!c.everyReader)
            continue;
        // every reader of image files goes through the same limit
        vgx::CRefPtr<CTexture> texture(new CTexture(c.path));
        EXPECT_EQ(texture->IsValid(), !c.expected.isEmpty());
        vgx::CRefPtr<vgx::CImage> picture(vgx::CImage::CreateImageByFile(c.path));
        EXPECT_EQ(picture.get() != nullptr, !c.expected.isEmpty());
        vgx::CRefPtr<vgx::CPictureLayerElement> logo(new vgx::CPictureLayerElement(vgx::CVec2f(0, 0), c.path, 10, 10));
        EXPECT_EQ(logo->HasImage(), !c.expected.isEmpty());
    }
}
