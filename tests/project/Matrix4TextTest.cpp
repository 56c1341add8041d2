#include <Matrix4Text.h>

#include <gtest/gtest.h>

TEST(Matrix4Text, ReadsWhatItCanAndKeepsIdentityElsewhere)
{
    const Matrix4d identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        const char *text;
        int read; // leading entries expected from 1..16
    };
    for (const Case &c : {Case{"Matrix4=[(1 2 3 4),(5 6 7 8),(9 10 11 12),(13 14 15 16)]", 16},
                          Case{"Matrix4=[( 1.00000000000000000000  2 3 4),(5 6 7 8),(9 10 11 12),(13 14 15 16)]", 16},
                          Case{"Matrix4=[(1 2 3 4),(5 6 x 8),(9 10 11 12),(13 14 15 16)]", 6},
                          Case{"Matrix4=[(1 2 3 4)]", 4},
                          Case{"", 0},
                          Case{"garbage", 0}}) {
        const Matrix4d m = parseMatrix4Text(QByteArray(c.text));
        for (int i = 0; i < 16; ++i)
            EXPECT_DOUBLE_EQ(m[size_t(i)], i < c.read ? i + 1 : identity[size_t(i)]) << c.text << " at " << i;
    }
    const Matrix4d exp = parseMatrix4Text("Matrix4=[(1e-3 -2.5 +3 0),(0 1 0 0),(0 0 1 0),(10.25 -7 0.5 1)]");
    EXPECT_DOUBLE_EQ(exp[0], 1e-3);
    EXPECT_DOUBLE_EQ(exp[1], -2.5);
    EXPECT_DOUBLE_EQ(exp[2], 3);
    EXPECT_DOUBLE_EQ(exp[12], 10.25);
    EXPECT_DOUBLE_EQ(exp[13], -7);
}
