#pragma once
#include <QString>

// Kind numbers of the actions (an action's aniType).
enum AniKind {
    AniKindPlain = 0, // a plain action; a group when its group flag is set
    AniKindPosition = 1,
    AniKindMove = 2,
    AniKindRotate = 3,
    AniKindScale = 4,
    AniKindPath = 5,
    AniKindCamera = 20,
    AniKindFadeIn = 21,
    AniKindFadeOut = 22,
    AniKindColor = 23,
    AniKindTwinkle = 24,
    AniKindJitter = 25,
    AniKindGrow = 26,
    AniKindSubtitle = 27,
    AniKindDistanceDim = 28,
    AniKindAngleDim = 29,
    AniKindTextDim = 30,
    AniKindPicture = 31,
    AniKindLogo = 32,
    AniKindTexture = 33,
    AniKindFollow = 34,
};

// Title of a kind ("未知动画" for 0 and unknown numbers).
QString aniTypeDisplayName(int aniType);
// Type column of the action tree (empty for 0, 31, 32 and unknown numbers).
QString aniTypeShortName(int aniType);
// Kinds 1 to 5 keep their key frames as transform keys.
inline bool isTransformKind(int aniType) { return aniType >= AniKindPosition && aniType <= AniKindPath; }
