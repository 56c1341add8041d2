// The document's operations over several actions: tree moves, batch
// edits, the brush, overlays and the narration of the subtitles.
#include "AniActionManager.h"

#include "AniActionDim.h"
#include "AniActionKinds.h"
#include "AniActionLogo.h"
#include "DistDimensionNode.h"

#include <PictureEntity.h>

#include <QRect>

#include <algorithm>
#include <set>

namespace {

constexpr int kVisiblePart = 4;

// Holds undo merging off until the first change, then on until the end:
// the changes of one operation make one undo step.
class OneStep
{
public:
    // The constructor only remembers the setting. If merging was already on, as inside a larger
    // operation, the first change merges as well, and the destructor leaves merging on for the
    // rest of that operation.
    explicit OneStep(AniActionManager *doc) : m_doc(doc), m_was(doc->isUndoMerging()) {}
    ~OneStep() { m_doc->setUndoMerging(m_was); }
    OneStep(const OneStep &) = delete;
    OneStep &operator=(const OneStep &) = delete;
    // To be called after a change, not before it: the first change must open its own undo step,
    // and the later ones then join it.
    void changed() { m_doc->setUndoMerging(true); }

private:
    AniActionManager *m_doc;
    bool m_was;
};

// Decides which kinds copyActionsToNodes may copy. A kind not listed here counts as a brush kind,
// so a new kind that must not be copied has to be added to the list.
bool isBrushKind(int kind)
{
    switch (kind) {
    case AniKindSubtitle:
    case AniKindDistanceDim:
    case AniKindAngleDim:
    case AniKindTextDim:
    case AniKindPicture:
    case AniKindLogo:
    case AniKindFollow:
        return false;
    default:
        return true;
    }
}

} // namespace

// Dimensions only need their node updated, while the picture-like kinds go through changed. For a
// subtitle that builds the text anew, because its pixel size depends on the height of the view.
void AniActionManager::refreshOverlays()
{
    for (const auto &entry : m_mapAction) {
        AniAction *a = entry.second;
        if (!a)
            continue;
        switch (a->aniType()) {
        case AniKindDistanceDim:
        case AniKindAngleDim:
        case AniKindTextDim:
            if (auto *dim = dynamic_cast<AniActionDim *>(a))
                if (DistDimensionNode *node = dim->dimensionNode())
                    node->Update(nullptr, 0);
            break;
        case AniKindSubtitle:
        case AniKindPicture:
        case AniKindLogo:
            a->changed(true);
            break;
        default:
            break;
        }
    }
}

// The multimap sorts by list index and keeps actions with equal indices in the order they were
// visited, so the rows are stable even when stored indices repeat. Logos are left out and
// therefore have no row.
std::vector<AniAction *> AniActionManager::childActions(uint32_t parentId) const
{
    std::multimap<int, AniAction *> byIndex;
    for (const auto &entry : m_mapAction) {
        AniAction *a = entry.second;
        if (a && a->parentId() == parentId && a->aniType() != AniKindLogo)
            byIndex.emplace(a->listIndex(), a);
    }
    std::vector<AniAction *> out;
    out.reserve(byIndex.size());
    for (const auto &entry : byIndex)
        out.push_back(entry.second);
    return out;
}

// Actions without key frames are skipped and do not count towards the end; with none left the
// result is 0.
uint32_t AniActionManager::totalDuration() const
{
    uint32_t total = 0;
    for (const auto &entry : m_mapAction)
        if (entry.second && entry.second->keyFrameCount() > 0)
            total = std::max(total, entry.second->endTime());
    return total;
}

AniAction *AniActionManager::logoAt(const QPoint &point, int viewWidth, int viewHeight) const
{
    for (const auto &entry : m_mapAction) {
        auto *logo = dynamic_cast<AniActionLogo *>(entry.second);
        if (!logo || logo->aniType() != AniKindLogo)
            continue;
        PictureEntity *picture = logo->pictureEntity();
        if (!picture || !picture->GetViewer() || !picture->GetVisible(kVisiblePart))
            continue;
        vgx::CVec2f pos;
        int width = 0, height = 0;
        picture->GetData(pos, width, height);
        // Fractions from the lower left; pixels from the upper left.
        const int left = int(float(viewWidth) * pos.x);
        // The picture's position is its lower left corner, so y is flipped and the height taken
        // off upwards. In a view 1000 high, y 0.25 and a picture height of 50 give a bottom of 750
        // and a top of 700.
        const int bottom = int(float(viewHeight) - float(viewHeight) * pos.y);
        const QRect rect(QPoint(left, bottom - height), QPoint(left + width, bottom));
        if (rect.contains(point))
            return logo;
    }
    return nullptr;
}

// Puts the actions, in the order of ids, as one block at a row below parentId, where 0 is the top
// level. Unknown and repeated ids are dropped. All checks come before the first change, so a false
// result leaves the tree as it was.
bool AniActionManager::moveActions(const std::vector<uint32_t> &ids, int row, uint32_t parentId)
{
    if (ids.empty())
        return false;
    if (parentId != 0 && !liveAction(parentId))
        return false;
    std::vector<AniAction *> moved;
    std::set<uint32_t> movedIds;
    for (uint32_t id : ids)
        if (AniAction *a = liveAction(id))
            if (movedIds.insert(id).second)
                moved.push_back(a);
    if (moved.empty())
        return false;
    // A group dropped into itself or below itself would leave the tree.
    std::set<uint32_t> seen;
    // Walks from the new parent up to the top level. The set of visited ids ends the walk even if
    // the stored parents form a ring.
    for (uint32_t up = parentId; up != 0 && seen.insert(up).second;) {
        if (movedIds.count(up))
            return false;
        AniAction *a = liveAction(up);
        up = a ? a->parentId() : 0;
    }

    std::vector<AniAction *> siblings = childActions(parentId);
    row = std::clamp(row, 0, int(siblings.size()));
    // The moved actions leave the siblings first; the row counts among
    // those that stay, so row p + 1 puts an action after its next sibling.
    std::vector<AniAction *> staying;
    for (AniAction *s : siblings)
        if (!movedIds.count(s->id()))
            staying.push_back(s);
    // With siblings A B C D, moving B down asks for row 2; A C D stay, and the block goes in after
    // C, giving A C B D. The row was clamped against all siblings, so it may still exceed the
    // number that stay.
    const size_t marker = std::min(size_t(row), staying.size());
    std::vector<AniAction *> order(staying.begin(), staying.begin() + std::ptrdiff_t(marker));
    order.insert(order.end(), moved.begin(), moved.end());
    order.insert(order.end(), staying.begin() + std::ptrdiff_t(marker), staying.end());

    // The indices already in use are sorted and dealt out again in the new order, which leaves
    // actions that keep their place unchanged. Indices 3, 7, 7 shrink to 3, 7 and are filled up to
    // 3, 7, 8.
    std::vector<int> indices;
    indices.reserve(order.size());
    for (AniAction *a : order)
        indices.push_back(a->listIndex());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    // Distinct indices are fewer when stored indices repeat: the rest
    // continue above the largest.
    while (indices.size() < order.size())
        indices.push_back(indices.back() + 1);

    OneStep step(this);
    // The deferral must be closed again by endDeferredApply, so the loop in between must not
    // return early.
    beginDeferredApply();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->setListIndexAndParent(indices[i], parentId))
            step.changed();
    endDeferredApply();
    return true;
}

// Gives -1 for an action that childActions leaves out, such as a logo; moveActionsUp and
// moveActionsDown then refuse to move it.
int AniActionManager::siblingRow(const AniAction *action) const
{
    const std::vector<AniAction *> siblings = childActions(action->parentId());
    const auto it = std::find(siblings.begin(), siblings.end(), action);
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

bool AniActionManager::moveActionsUp(const std::vector<uint32_t> &ids)
{
    AniAction *first = ids.empty() ? nullptr : liveAction(ids.front());
    const int p = first ? siblingRow(first) : -1;
    // Without a live first action p is -1, so the tests on p also keep first from being used while
    // null. The whole selection lands below the first action's parent, even when it came from
    // several groups.
    return p > 0 && moveActions(ids, p - 1, first->parentId());
}

bool AniActionManager::moveActionsDown(const std::vector<uint32_t> &ids)
{
    AniAction *first = ids.empty() ? nullptr : liveAction(ids.front());
    const int p = first ? siblingRow(first) : -1;
    return p >= 0 && p < int(childActions(first->parentId()).size()) - 1 && moveActions(ids, p + 1, first->parentId());
}

// Sets actions end to end in the order of ids; groups and actions without key frames are passed
// over. Any mode other than 0 and 1 changes nothing.
void AniActionManager::autoSortTime(const std::vector<uint32_t> &ids, unsigned mode)
{
    std::vector<AniAction *> actions;
    for (uint32_t id : ids) {
        AniAction *a = liveAction(id);
        if (a && !a->isGroup() && a->keyFrameCount() > 0)
            actions.push_back(a);
    }
    if (actions.size() < 2)
        return;
    const auto moveTo = [](AniAction *a, uint32_t start) {
        // Computed signed and in 64 bits, since an action can move to an earlier time and an
        // unsigned difference would wrap.
        const int64_t delta = int64_t(start) - int64_t(a->startTime());
        if (delta != 0)
            a->offsetKeyFrames(delta);
    };
    if (mode == 0) {
        // The first action stays as the anchor. Each end is read after that action has moved: A
        // 0-10, B 50-60, C 5-25 become A 0-10, B 10-20, C 20-40.
        for (size_t i = 1; i < actions.size(); ++i)
            moveTo(actions[i], actions[i - 1]->endTime());
    } else if (mode == 1) {
        // Here the last action is the anchor and the loop runs from the last but one to the first,
        // so time runs against the list order. The same three become C 5-25, B 25-35, A 35-45.
        for (size_t i = actions.size() - 1; i-- > 0;)
            moveTo(actions[i], actions[i + 1]->endTime());
    }
}

void AniActionManager::batchRename(const std::map<uint32_t, QString> &names)
{
    // All renames together make one undo step; ids without a live action are skipped and do not
    // count as a change.
    OneStep step(this);
    for (const auto &entry : names) {
        AniAction *a = liveAction(entry.first);
        if (!a)
            continue;
        a->setName(entry.second);
        step.changed();
    }
}

void AniActionManager::copyActionsToNodes(vgx::CSceneNode *source, const AniNodeList &targets)
{
    if (!source || targets.empty())
        return;
    // The sources are gathered before any copy is added, so the document's map is not walked while
    // actions are being added to it.
    std::vector<AniAction *> sources;
    for (const auto &entry : m_mapAction) {
        AniAction *a = entry.second;
        if (a && isBrushKind(a->aniType()) && a->hasRelatedElement(source))
            sources.push_back(a);
    }
    OneStep step(this);
    for (AniAction *a : sources) {
        AniAction *copy = a->clone();
        // The id is reset and the nodes are replaced before addAction, so the copy enters the
        // document without the source's id or elements.
        copy->setId(0);
        copy->setRelatedNodes(targets);
        addAction(copy, true);
        step.changed();
    }
}
