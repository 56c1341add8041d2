#pragma once
#include "AniAction.h"

#include <initializer_list>

// Makes the actions of each kind. A kind registers its creator for its kind
// numbers from its own source file with a static AniActionKindRegistration:
//
//     static AniActionKindRegistration s_reg({AniKindColor}, [](int kind, uint32_t start, uint32_t end, bool loading)
//         -> AniAction * { return loading ? new AniActionColor(kind) : new AniActionColor(kind, start, end); });
//
// The creator returns an action of the kind: for [start, end] with the
// kind's own key frames, or empty when loading is set (the JSON reader
// fills it). Kinds that make no key frames of their own return an empty
// action in both cases.
class AniActionFactory
{
public:
    using Creator = AniAction *(*)(int aniType, uint32_t start, uint32_t end, bool loading);

    // Returns the creator registered before (null when none).
    static Creator registerKind(int aniType, Creator creator);
    static Creator creator(int aniType);
};

struct AniActionKindRegistration
{
    AniActionKindRegistration(std::initializer_list<int> kinds, AniActionFactory::Creator creator)
    {
        for (int kind : kinds)
            AniActionFactory::registerKind(kind, creator);
    }
};

// A new, unregistered action of the kind on the nodes, its key frames over
// 2000 ms from start (5000 ms for subtitles); null for an unknown kind. A
// start with bit 31 set asks for an empty action to be loaded into: kind,
// parent and nodes are then left to the reader.
AniAction *createAniAction(int aniType, uint32_t start, int parentId, const AniNodeList &nodes);
