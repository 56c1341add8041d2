#include <AniActionKinds.h>
#include <KeyFrame.h>
#include <KeyFrameCodecs.h>
#include <TransformKey.h>

#include <gtest/gtest.h>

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
    EXPECT_EQ(formatVec3({1234567, 0, 0}), "1.23457e+06,0,0");
    EXPECT_EQ(formatVec2({0.25f, 3}), "0.25,3");
    EXPECT_EQ(formatSize(QSize(640, 480)), "640,480");
    EXPECT_EQ(formatFloat9({1, 2, 3, 0, 1, 0, 0, 0, 1}), QString("1,2,3,0,1,0,0,0,1"));
}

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
    const std::array<float, 9> short9 = parseFloat9("1,2");
    EXPECT_EQ(short9[0], 1);
    EXPECT_EQ(short9[1], 2);
    EXPECT_EQ(short9[8], 0);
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
    back.fromKeyFrame(kf);
    EXPECT_EQ(back.scale, vgx::CVec3f(0, 0, 0));
}
