#include "AniActionTransfrom.h"

AniActionTransfrom::AniActionTransfrom(int aniType) : AniAction(aniType) {}

AniActionTransfrom::~AniActionTransfrom() = default;

AniAction *AniActionTransfrom::clone() const
{
    return new AniActionTransfrom(*this);
}

void AniActionTransfrom::autoAdjustAxis(int mode)
{
    (void)mode;
}
