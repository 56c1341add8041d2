/*
 * Keeps a map from kind numbers to creator functions and builds new actions through it. Creators
 * are registered during static initialization; createAniAction later looks the kind up, lets the
 * creator make the action and then sets kind, parent and nodes, unless the action is to be loaded
 * into.
 */
#include "AniActionFactory.h"

#include "AniActionKinds.h"
#include "AniActionTransfrom.h"

#include <map>

namespace {

// The map is built on the first call, so a registration running in another source file's static
// initialization finds it ready, whatever the order of the files.
std::map<int, AniActionFactory::Creator> &registry()
{
    static std::map<int, AniActionFactory::Creator> kinds;
    return kinds;
}

AniAction *createPlain(int aniType, uint32_t, uint32_t, bool)
{
    return new AniAction(aniType);
}

const AniActionKindRegistration s_plain({AniKindPlain}, &createPlain);

} // namespace

AniActionFactory::Creator AniActionFactory::registerKind(int aniType, Creator creator)
{
    Creator &slot = registry()[aniType];
    Creator old = slot;
    slot = creator;
    // Indexing the map above creates an entry even for a null creator, so it is taken out again
    // here; slot must not be used after this.
    if (!creator)
        registry().erase(aniType);
    return old;
}

AniActionFactory::Creator AniActionFactory::creator(int aniType)
{
    auto it = registry().find(aniType);
    return it != registry().end() ? it->second : nullptr;
}

AniAction *createAniAction(int aniType, uint32_t start, int parentId, const AniNodeList &nodes)
{
    AniActionFactory::Creator make = AniActionFactory::creator(aniType);
    if (!make)
        return nullptr;
    const uint32_t span = aniType == AniKindSubtitle ? 5000 : 2000;
    const bool loading = (start & 0x80000000u) != 0;
    AniAction *action = make(aniType, start, start + span, loading);
    if (!action || loading)
        return action;
    action->setAniType(aniType);
    action->setParentId(uint32_t(parentId));
    action->setRelatedNodes(nodes);
    if (auto *transform = dynamic_cast<AniActionTransfrom *>(action))
        if (aniType != AniKindCamera && aniType != AniKindJitter)
            transform->autoAdjustAxis(4);
    return action;
}
