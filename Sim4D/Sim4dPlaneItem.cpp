/*
 * Frees a row's subtree by recursion, keeps its key frames in time order and tests ancestry along
 * the parent links.
 */
#include "Sim4dPlaneItem.h"

#include "Sim4dKeyFrameButton.h"

#include <algorithm>

// The parent's children list is not touched here; a row deleted alone must leave it first.
Sim4dPlaneItem::~Sim4dPlaneItem()
{
    for (Sim4dKeyFrameButton *k : keyFrames)
        delete k;
    for (Sim4dPlaneItem *c : children)
        delete c;
}

void Sim4dPlaneItem::sortKeyFrames()
{
    std::stable_sort(keyFrames.begin(), keyFrames.end(),
                     [](const Sim4dKeyFrameButton *a, const Sim4dKeyFrameButton *b) { return a->time < b->time; });
}

bool Sim4dPlaneItem::isWithin(const Sim4dPlaneItem *row) const
{
    for (const Sim4dPlaneItem *r = this; r; r = r->parent)
        if (r == row)
            return true;
    return false;
}
