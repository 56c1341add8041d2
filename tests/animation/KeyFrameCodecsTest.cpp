/*
 * Checks the text and JSON forms in which key frame values are stored, and the names given to
 * action kinds. The comma-separated writers and readers are tried on fixed cases, then the readers
 * are held against QString on a long list of parts. The last two tests go through KeyFrame and
 * TransformKey, which keep such texts as members of the key frame's data and must leave other
 * members alone.
 */
#include <AniActionKinds.h>
#include <KeyFrame.h>
#include <KeyFrameCodecs.h>
#include <TransformKey.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Numbers without a name, such as 6, 19, 35 and -1, share the display name of kind 0 and give an
// empty short name. Kinds 31 and 32 have a display name but no short one.
TEST(AniKindNames, DisplayAndShortNamesByKind)
{
    struct Case
    {
        int kind;
        const char *display;
        const char *shortName;
    };
    const Case cases[] = {
        {0, "未知动画", ""},       {1, "位置动画", "位置"},   {5, "路径动画", "路径"},
        {20, "相机动画", "相机"},  {26, "生长动画", "生长"},  {30, "文字标注", "文字标注"},
        {31, "图片动画", ""},      {32, "logo动画", ""},      {34, "跟随动画", "跟随"},
        {6, "未知动画", ""},       {19, "未知动画", ""},      {35, "未知动画", ""},
        {-1, "未知动画", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(aniTypeDisplayName(c.kind), QString::fromUtf8(c.display)) << c.kind;
        EXPECT_EQ(aniTypeShortName(c.kind), QString::fromUtf8(c.shortName)) << c.kind;
    }
}

TEST(KeyFrameCodecs, WritersUseSixSignificantDigitsWithoutSpaces)
{
    EXPECT_EQ(formatVec3({1, 0.5f, -2}), "1,0.5,-2");
    // Seven digits do not fit in six, so the value is rounded to 1.23457 and takes the exponent
    // form.
    EXPECT_EQ(formatVec3({1234567, 0, 0}), "1.23457e+06,0,0");
    EXPECT_EQ(formatVec2({0.25f, 3}), "0.25,3");
    EXPECT_EQ(formatSize(QSize(640, 480)), "640,480");
    EXPECT_EQ(formatFloat9({1, 2, 3, 0, 1, 0, 0, 0, 1}), QString("1,2,3,0,1,0,0,0,1"));
}

// A wrong part count gives a default for the whole value, while an unreadable or empty part gives
// 0 for that part alone: 1,2 reads as 0,0,0 but 1,x,3 as 1,0,3. The nine-float reader differs and
// keeps the parts it finds.
TEST(KeyFrameCodecs, ReadersNeedTheExactPartCount)
{
    struct Case
    {
        const char *text;
        vgx::CVec3f expected;
    };
    const Case vec3[] = {
        {"1,2,3", {1, 2, 3}},    {"1,,3", {1, 0, 3}},   {"1,x,3", {1, 0, 3}},
        {"1,2", {0, 0, 0}},      {"1,2,3,4", {0, 0, 0}}, {"", {0, 0, 0}},
    };
    for (const Case &c : vec3)
        EXPECT_EQ(parseVec3(c.text), c.expected) << c.text;
    EXPECT_EQ(parseVec2("0.5,7"), vgx::CVec2f(0.5f, 7));
    EXPECT_EQ(parseVec2("1,2,3"), vgx::CVec2f(0, 0));
    EXPECT_EQ(parseSize("640,480"), QSize(640, 480));
    EXPECT_EQ(parseSize("640"), QSize(-1, -1));
    EXPECT_EQ(parseSize("a,480"), QSize(0, 480));
    // Fewer than nine parts never read past the text.
    const std::array<float, 9> short9 = parseFloat9(std::string("1,2"));
    EXPECT_EQ(short9[0], 1);
    EXPECT_EQ(short9[1], 2);
    EXPECT_EQ(short9[8], 0);
}

// The readers take the writers' plain numbers themselves and hand every
// other part to QString: both must read each part as QString does.
TEST(KeyFrameCodecs, ReadersReadEachPartAsQStringDoes)
{
    std::vector<std::string> parts = {
        "0", "-0", "1", "-2.5", "0.1", "3.40282e+38", "3.5e+38", "-3.5e+38", "1e-38", "1e-45", "1e-50",
        "1.17549e-38", "1.23457e+06", "1E5", "1e+006", "7.", ".5", "+1", " 2", "3 ", "0x10", "inf",
        "-inf", "nan", "1e", "--1", "1e+", "١", "1.5f", "00012", "1e400", "-", "", "12345678901234567890123",
        "0.000000000000000000000000000000000000000000001",
    };
    // Values as the writer forms them, over many magnitudes.
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        // Unsigned arithmetic wraps and the seed is fixed, so each run tries the same values.
        seed = seed * 1103515245u + 12345u;
        // The shift leaves 24 bits with the sign, which a float holds exactly; powers from -30 to
        // 29 then keep the product below 1e36, inside the float range.
        const float v = float(int32_t(seed) >> 8) * std::pow(10.0f, float(int(seed % 60) - 30));
        parts.push_back(formatVec2({v, 0}).substr(0, formatVec2({v, 0}).find(',')));
        parts.push_back(QString::number(double(v), 'g', 9).toStdString());
    }
    // Comparing bytes tells -0 from 0, which == does not; NaN never equals itself, so two of them
    // count as the same.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); };
    for (const std::string &p : parts) {
        const float expected = QString::fromStdString(p).toFloat();
        const std::string three = p + "," + p + "," + p;
        const vgx::CVec3f v3 = parseVec3(three);
        EXPECT_TRUE(same(v3.x, expected) && same(v3.z, expected)) << p << " -> " << v3.x << ", Qt " << expected;
        const std::array<float, 9> a = parseFloat9(three);
        const std::array<float, 9> q = parseFloat9(QString::fromStdString(three));
        EXPECT_TRUE(same(a[2], expected) && same(q[2], expected)) << p;
        if (p.find(',') == std::string::npos) {
            const QSize size = parseSize(p + "," + p);
            EXPECT_EQ(size.width(), QString::fromStdString(p).toInt()) << p;
        }
    }
    // A part of non-ASCII text goes the same way through the QString reader.
    EXPECT_EQ(parseFloat9(QStringLiteral("１,2"))[1], 2);
    EXPECT_EQ(parseSize("-12,2147483647"), QSize(-12, 2147483647));
    // One past either end of int gives 0 for that part, not the -1,-1 of a wrong count.
    EXPECT_EQ(parseSize("2147483648,-2147483649"), QSize(0, 0));
}

TEST(KeyFrameValues, AccessorsReadDefaultsAndKeepOtherMembers)
{
    KeyFrame kf(100, Json::Value(Json::objectValue));
    EXPECT_EQ(kf.startPos(), 1);
    EXPECT_FALSE(kf.isGrow());
    EXPECT_EQ(kf.transparency(), 0);
    EXPECT_EQ(kf.color("color"), vgx::CColor());
    EXPECT_EQ(kf.point("p"), vgx::CVec3f(0, 0, 0));

    kf.data["other"] = 7;
    kf.setTransparency(128);
    kf.setColor("color", vgx::CColor(10, 20, 30, 40));
    kf.setPoint("p", {1, 2.5f, -3});
    EXPECT_EQ(kf.transparency(), 128);
    EXPECT_EQ(kf.color("color"), vgx::CColor(10, 20, 30, 40));
    // A colour is stored as one unsigned number, a point as comma-separated text.
    EXPECT_TRUE(kf.data["color"].isUInt());
    EXPECT_EQ(kf.data["p"].asString(), "1,2.5,-3");
    EXPECT_EQ(kf.point("p"), vgx::CVec3f(1, 2.5f, -3));
    EXPECT_EQ(kf.data["other"].asInt(), 7);
}

TEST(TransformKeyCodec, RoundTripKeepsOtherMembersAndDefaultsMissingScale)
{
    TransformKey key;
    initTransformKey(key, true);
    key.time = 1500;
    key.pivot.position = {1, 2, 3};
    key.locationTransform.position = {-4, 5, 6};
    key.locationTransform.axis1 = {1, 0, 0};
    key.scale = {2, 2, 0.5f};
    key.rotateAngle = 0.25f;

    KeyFrame kf(0, Json::Value(Json::objectValue));
    kf.data["transparency"] = 12;
    key.toKeyFrame(kf);
    EXPECT_EQ(kf.time, 1500u);
    // Nine numbers: the position, axis1, then a third vector. Only the position was set here, so
    // 0,1,0 and 0,0,1 come from initTransformKey.
    EXPECT_EQ(kf.data["pivot"].asString(), "1,2,3,0,1,0,0,0,1");
    EXPECT_EQ(kf.data["locationTransform"].asString(), "-4,5,6,1,0,0,0,0,1");
    EXPECT_EQ(kf.data["scale"].asString(), "2,2,0.5");
    EXPECT_EQ(kf.data["transparency"].asInt(), 12);
    EXPECT_FALSE(kf.data.isMember("flag"));

    TransformKey back;
    initTransformKey(back, false);
    back.fromKeyFrame(kf);
    EXPECT_EQ(back.time, 1500u);
    EXPECT_EQ(back.pivot.position, vgx::CVec3f(1, 2, 3));
    EXPECT_EQ(back.locationTransform.axis1, vgx::CVec3f(1, 0, 0));
    EXPECT_EQ(back.scale, vgx::CVec3f(2, 2, 0.5f));
    EXPECT_FLOAT_EQ(back.rotateAngle, 0.25f);
    EXPECT_FALSE(back.flag);

    kf.data.removeMember("scale");
    // back still holds 2,2,0.5 from the first read, so the zeros show that a missing scale
    // overwrites the old value, and not with 1,1,1.
    back.fromKeyFrame(kf);
    EXPECT_EQ(back.scale, vgx::CVec3f(0, 0, 0));
}
