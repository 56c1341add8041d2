#include "AniActionFollow.h"

AniActionFollow::AniActionFollow(int aniType) : AniAction(aniType) {}

AniActionFollow::~AniActionFollow() = default;

AniAction *AniActionFollow::clone() const
{
    return new AniActionFollow(*this);
}
