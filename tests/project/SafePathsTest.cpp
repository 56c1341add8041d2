/*
 * Checks how fileInsideFolder reduces a name to its last path part and joins it to the folder, and
 * which names give an empty result.
 */
#include <SafePaths.h>

#include <gtest/gtest.h>

TEST(SafePaths, NamesStayInsideTheFolder)
{
    struct Case
    {
        const char *name;
        const char *expected;
    };
    // Backslashes separate parts just as slashes do. A name gives nothing when its last part is
    // empty, a dot name or a bare drive.
    for (const Case &c : {Case{"wood.jpg", "/m/1/wood.jpg"}, Case{"..\\..\\evil.png", "/m/1/evil.png"},
                          Case{"../x/../t.bmp", "/m/1/t.bmp"}, Case{"/etc/passwd", "/m/1/passwd"},
                          Case{"C:\\maps\\a.tga", "/m/1/a.tga"}, Case{"", ""}, Case{"..", ""}, Case{"a/..", ""},
                          Case{"dir/", ""}, Case{"C:", ""}, Case{" . ", ""}})
        EXPECT_EQ(fileInsideFolder(QStringLiteral("/m/1"), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(SafePaths, NamesWithANulAreRefused)
{
    // the system would read a name only up to its NUL: "a.png" for "a.png\0.exe"
    struct Case
    {
        QString name;
        const char *expected;
    };
    // The size is passed because a NUL would otherwise end the text: "a.png", NUL and ".exe" make
    // 10 units.
    auto withNul = [](const char16_t *text, int size) { return QString::fromUtf16(text, size); };
    // In the last case the NUL stands in a part that is dropped, so "y.jpg" passes.
    for (const Case &c : {Case{withNul(u"a.png\0.exe", 10), ""}, Case{withNul(u"\0", 1), ""}, Case{withNul(u"t.bmp\0", 6), ""},
                          Case{withNul(u"x\0/../y.jpg", 11), "/m/1/y.jpg"}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(fileInsideFolder(QStringLiteral("/m/1"), c.name), QString::fromUtf8(c.expected));
    }
}
