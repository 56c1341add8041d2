#include <SafePaths.h>

#include <gtest/gtest.h>

TEST(SafePaths, NamesStayInsideTheFolder)
{
    struct Case
    {
        const char *name;
        const char *expected;
    };
    for (const Case &c : {Case{"wood.jpg", "/m/1/wood.jpg"}, Case{"..\\..\\evil.png", "/m/1/evil.png"},
                          Case{"../x/../t.bmp", "/m/1/t.bmp"}, Case{"/etc/passwd", "/m/1/passwd"},
                          Case{"C:\\maps\\a.tga", "/m/1/a.tga"}, Case{"", ""}, Case{"..", ""}, Case{"a/..", ""},
                          Case{"dir/", ""}, Case{"C:", ""}, Case{" . ", ""}})
        EXPECT_EQ(fileInsideFolder(QStringLiteral("/m/1"), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}
