/*
 * Finds the title and the short name of a kind by a linear search through one constant table; a
 * number without a row gets the fallback title and an empty short name.
 */
#include "AniActionKinds.h"

namespace {

struct KindNames
{
    int aniType;
    const char *display;
    const char *shortName;
};

// Rows are matched by their number, so their order is free. AniKindPlain has no row and takes the
// fallback, while picture and logo have a title but an empty short name. A new kind needs a row
// here to get a title of its own.
const KindNames kKinds[] = {
    {AniKindPosition, "位置动画", "位置"},
    {AniKindMove, "移动动画", "移动"},
    {AniKindRotate, "旋转动画", "旋转"},
    {AniKindScale, "缩放动画", "缩放"},
    {AniKindPath, "路径动画", "路径"},
    {AniKindCamera, "相机动画", "相机"},
    {AniKindFadeIn, "淡入动画", "淡入"},
    {AniKindFadeOut, "淡出动画", "淡出"},
    {AniKindColor, "颜色动画", "颜色"},
    {AniKindTwinkle, "闪烁动画", "闪烁"},
    {AniKindJitter, "抖动动画", "抖动"},
    {AniKindGrow, "生长动画", "生长"},
    {AniKindSubtitle, "字幕动画", "字幕"},
    {AniKindDistanceDim, "距离标注", "距离标注"},
    {AniKindAngleDim, "角度标注", "角度标注"},
    {AniKindTextDim, "文字标注", "文字标注"},
    {AniKindPicture, "图片动画", ""},
    {AniKindLogo, "logo动画", ""},
    {AniKindTexture, "流体动画", "流体"},
    {AniKindFollow, "跟随动画", "跟随"},
};

const KindNames *find(int aniType)
{
    for (const KindNames &k : kKinds)
        if (k.aniType == aniType)
            return &k;
    return nullptr;
}

} // namespace

QString aniTypeDisplayName(int aniType)
{
    const KindNames *k = find(aniType);
    return QString::fromUtf8(k ? k->display : "未知动画");
}

QString aniTypeShortName(int aniType)
{
    const KindNames *k = find(aniType);
    return QString::fromUtf8(k ? k->shortName : "");
}
