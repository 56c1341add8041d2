/*
 * Tests the text form of 4x4 matrices, parsed into doubles and formatted from floats. Parsing has
 * no error result: entries read before the first unreadable one are kept and the rest stay as in
 * the identity. Formatting writes 20 decimals, and its output is fed back to the parser to show
 * that floats survive.
 */
#include <Matrix4Text.h>

#include <gtest/gtest.h>

TEST(Matrix4Text, ReadsWhatItCanAndKeepsIdentityElsewhere)
{
    const Matrix4d identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case
    {
        const char *text;
        // With "(5 6 x 8)" the count is 6: entries 0 to 5 become 1 to 6, entry 7 stays 0 although
        // an 8 follows the x, and entry 10 stays 1.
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
    // Exponents, a leading plus sign and mixed spacing of values are accepted as numbers.
    const Matrix4d exp = parseMatrix4Text("Matrix4=[(1e-3 -2.5 +3 0),(0 1 0 0),(0 0 1 0),(10.25 -7 0.5 1)]");
    EXPECT_DOUBLE_EQ(exp[0], 1e-3);
    EXPECT_DOUBLE_EQ(exp[1], -2.5);
    EXPECT_DOUBLE_EQ(exp[2], 3);
    EXPECT_DOUBLE_EQ(exp[12], 10.25);
    EXPECT_DOUBLE_EQ(exp[13], -7);
}

TEST(Matrix4Text, WritesTwentyDecimalsThatReadBack)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const QByteArray one = "1.00000000000000000000", zero = "0.00000000000000000000";
    EXPECT_EQ(formatMatrix4Text(identity),
              "Matrix4=[(" + one + ' ' + zero + ' ' + zero + ' ' + zero + "),(" + zero + ' ' + one + ' ' + zero + ' '
                  + zero + "),(" + zero + ' ' + zero + ' ' + one + ' ' + zero + "),(" + zero + ' ' + zero + ' '
                  + zero + ' ' + one + ")]");

    // The translation sits in entries 12 to 14, the last group of the text.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, 2000, 0, 1};
    EXPECT_TRUE(formatMatrix4Text(moved).endsWith(
        "(1000.00000000000000000000 2000.00000000000000000000 0.00000000000000000000 1.00000000000000000000)]"));

    // Values round-trip exactly (a float widened to double has an exact
    // decimal form within 20 decimals for these); huge values still fit.
    const float odd[16] = {0.1f, -3.25f, 1e-7f, 7, 1e30f, -1e30f, 0, 0, 0.333333343f, 0, 1, 0, -12.5f, 3e38f, 4, 1};
    // The comparison is made in float. For 1e-7f, 20 decimals leave 13 significant digits, more
    // than the nine a float needs, and 3e38f takes 39 digits before the point, 60 characters in
    // all.
    const Matrix4d back = parseMatrix4Text(formatMatrix4Text(odd));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(float(back[size_t(i)]), odd[i]) << i;
}
