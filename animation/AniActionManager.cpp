/*
 * Owns the actions of a document by number and plays them at a given time. An edit first records
 * the former state with recordUndo(), then changes the map, then tells the observers. Undo and
 * redo swap whole action objects between the map and a step. applyAt() lets the actions update
 * between the compositor's reset() and apply(), following a plan that is reused until the set of
 * actions changes. While a step is swapped in, a counter holds back applying and the rebuilding of
 * follow links, so both run once at its end. The remaining methods look up nodes and compute their
 * boxes and centres.
 */
#include "AniActionManager.h"

#include "AniActionFollow.h"
#include "AniActionKinds.h"
#include "AniActionTransfrom.h"
#include "AniKeyFrameEditor.h"
#include "AniObserver.h"
#include "Animations.h"
#include "Prefetch.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>
#include <vgx/CVisualNode.h>

#include <algorithm>

namespace {

// The primary document is made on first demand. The secondary one exists just between
// selectInstance(true) and destroyInstance(), and instance() returns it while it is also the
// selected one.
AniActionManager *s_primary = nullptr;
AniActionManager *s_secondary = nullptr;
bool s_secondarySelected = false;

AniActionManager::LegacyActionReader &legacyReader()
{
    static AniActionManager::LegacyActionReader reader;
    return reader;
}

// Switches undo merging on for the rest of a scope when it was off.
class MergeScope
{
public:
    // The former state is read before merging is switched on. A scope inside another therefore
    // puts back true, and the outer one alone ends the merging.
    explicit MergeScope(AniActionManager *doc) : m_doc(doc), m_was(doc->isUndoMerging())
    {
        m_doc->setUndoMerging(true);
    }
    ~MergeScope() { m_doc->setUndoMerging(m_was); }
    MergeScope(const MergeScope &) = delete;
    MergeScope &operator=(const MergeScope &) = delete;

private:
    AniActionManager *m_doc;
    bool m_was;
};

} // namespace

AniActionManager::AniActionManager()
{
    // A document at the address of a former one does not hold its boxes.
    ++s_nodeBoxGeneration;
}

// An action object has one owner at a time: the map, an undo step or a redo step. Deleting the
// contents of all three therefore frees every object once.
AniActionManager::~AniActionManager()
{
    for (auto &entry : m_mapAction)
        delete entry.second;
    m_mapAction.clear();
    clearRedoStack();
    clearUndoStack();
}

// --- instances -------------------------------------------------------------

AniActionManager *AniActionManager::instance()
{
    if (s_secondarySelected && s_secondary)
        return s_secondary;
    if (!s_primary)
        s_primary = new AniActionManager;
    return s_primary;
}

void AniActionManager::selectInstance(bool secondary)
{
    s_secondarySelected = secondary;
    if (secondary && !s_secondary)
        s_secondary = new AniActionManager;
    if (!secondary && !s_primary)
        s_primary = new AniActionManager;
}

AniActionManager *AniActionManager::primaryInstance()
{
    if (!s_primary)
        s_primary = new AniActionManager;
    return s_primary;
}

AniActionManager *AniActionManager::secondaryInstance()
{
    return s_secondary;
}

void AniActionManager::destroyInstance()
{
    // The selection is dropped before the delete, so a call of instance() made while the second
    // document is torn down gets the primary one.
    s_secondarySelected = false;
    delete s_secondary;
    s_secondary = nullptr;
}

// --- registry --------------------------------------------------------------

AniAction *AniActionManager::liveAction(uint32_t id) const
{
    auto it = m_mapAction.find(id);
    return it != m_mapAction.end() ? it->second : nullptr;
}

AniAction *AniActionManager::action(uint32_t id) const
{
    return liveAction(id);
}

AniAction *AniActionManager::cameraAction() const
{
    for (const auto &entry : m_mapAction)
        if (entry.second && entry.second->aniType() == AniKindCamera)
            return entry.second;
    return nullptr;
}

std::vector<AniAction *> AniActionManager::allActions() const
{
    std::vector<AniAction *> out;
    out.reserve(m_mapAction.size());
    for (const auto &entry : m_mapAction)
        out.push_back(entry.second);
    return out;
}

std::vector<AniAction *> AniActionManager::groupMembers(const AniAction *group) const
{
    // Returns direct members. An inner group is listed as one entry, and its own members have to
    // be asked for separately, as removeAction() does.
    std::vector<AniAction *> out;
    if (!group || !group->isGroup())
        return out;
    for (const auto &entry : m_mapAction)
        if (entry.second && entry.second->parentId() == group->id())
            out.push_back(entry.second);
    return out;
}

AniAction *AniActionManager::currentAction() const
{
    return m_pKeyFrameEdit ? m_pKeyFrameEdit->currentAction() : nullptr;
}

uint32_t AniActionManager::addAction(AniAction *action, bool recordStep)
{
    if (!action)
        return 0;
    const uint32_t id = m_unNextID;
    action->setListIndex(int(id));
    action->setId(id);
    // The map does not hold the number yet, so the step stores null for it. Undoing swaps that
    // null in, which takes the action out again. Recording after putAction() would store a clone,
    // and undo would then leave the action in place.
    if (recordStep)
        recordUndo(id);
    putAction(id, action);
    notify(EventAdded, action);
    action->changed(true);
    m_unNextID = id + 1;
    return id;
}

bool AniActionManager::removeAction(uint32_t id)
{
    AniAction *target = liveAction(id);
    // An unknown number counts as already removed and gives true, without an undo step or an
    // event.
    if (!target)
        return true;
    const int listIndex = target->listIndex();
    // Members of inner groups go with the group: nothing the document holds
    // may be left unreachable from the top of the tree.
    std::vector<AniAction *> members;
    std::vector<AniAction *> pending = groupMembers(target);
    // Walks the tree depth first by putting inner members at the front. If the group holds 2 and
    // 5, and 2 is a group of 3 and 4, pending goes from 2, 5 to 3, 4, 5, and members ends as 2, 3,
    // 4, 5. The list is complete before anything is deleted, since groupMembers() reads the live
    // map.
    while (!pending.empty()) {
        AniAction *m = pending.front();
        pending.erase(pending.begin());
        members.push_back(m);
        const std::vector<AniAction *> inner = groupMembers(m);
        pending.insert(pending.begin(), inner.begin(), inner.end());
    }

    // The order matters: the step clones the action while it is still in the map, observers get a
    // pointer to a living object, and the delete comes last.
    recordUndo(id);
    notify(EventRemoved, target);
    dropAction(id);
    delete target;

    AniAction *cameraCopy = nullptr;
    {
        // The group's own record has opened a step; merging makes the members and the camera copy
        // join it, so one undo brings the whole tree back.
        MergeScope merge(this);
        for (AniAction *m : members) {
            if (m->aniType() == AniKindCamera) {
                // With several cameras in the group the last one reached survives, and the earlier
                // copy is freed. The clone has to be taken before the member is deleted below.
                delete cameraCopy;
                cameraCopy = m->clone();
            }
            const uint32_t memberId = m->id();
            recordUndo(memberId);
            notify(EventRemoved, m);
            dropAction(memberId);
            delete m;
        }
        if (cameraCopy) {
            // The camera survives its group, in the group's place.
            cameraCopy->setId(0);
            cameraCopy->setParentId(0);
            cameraCopy->setListIndex(listIndex);
            const uint32_t copyId = m_unNextID;
            // Nothing is stored under the new number yet, so the step notes null for it, and undo
            // removes this copy while it restores the original camera in its group.
            recordUndo(copyId);
            cameraCopy->setId(copyId);
            putAction(copyId, cameraCopy);
            notify(EventAdded, cameraCopy);
            cameraCopy->changed(true);
            m_unNextID = copyId + 1;
        }
    }
    // A removed action may have been a follow link or may have moved a link's target, so the links
    // are renewed before the view is applied again.
    rebuildFollowLinks();
    applyAt(m_unCurTime, true, true, false);
    return true;
}

void AniActionManager::clear()
{
    // The view is put back first, while the actions, nodes and original state sets it may need are
    // still held.
    Animations::instance()->restoreAll();
    for (auto &entry : m_mapAction)
        delete entry.second;
    m_mapAction.clear();
    // A tick plan holds plain pointers to actions. The raised generation makes it stale even if as
    // many actions are added again, which the comparison of counts alone would miss.
    ++m_actionsGeneration;
    m_unNextID = 1;
    m_mapNode.clear();
    m_nodeIndex.clear();
    m_mapNodeBox.clear();
    ++s_nodeBoxGeneration;
    m_hashStateSet.clear();
    ++s_stateSetsGeneration;
    m_bModified = false;
    clearRedoStack();
    clearUndoStack();
}

int AniActionManager::overlayViewHeight() const
{
    // A height set on the document wins over the height of the active viewport. The fallback of
    // 666 is the height at which a logo's stored size equals its size in pixels.
    if (m_nViewHeight > 0)
        return m_nViewHeight;
    if (vgx::CViewer *viewer = Animations::instance()->viewer())
        if (vgx::CViewport *viewport = viewer->ActiveViewport())
            if (viewport->Height() > 0)
                return viewport->Height();
    return 666;
}

// --- observers -------------------------------------------------------------

void AniActionManager::addObserver(AniObserver *observer)
{
    if (!observer)
        return;
    m_lsObserver.push_back(observer);
    // The editor registered last is the one currentAction() asks. Its observer pointer is kept
    // beside it so that removeObserver() can compare addresses without a dynamic_cast, which would
    // no longer find the editor once its derived part is destroyed.
    if (auto *editor = dynamic_cast<AniKeyFrameEditor *>(observer)) {
        m_pKeyFrameEdit = editor;
        m_pKeyFrameEditObserver = observer;
    }
}

void AniActionManager::removeObserver(AniObserver *observer)
{
    auto it = std::find(m_lsObserver.begin(), m_lsObserver.end(), observer);
    if (it != m_lsObserver.end())
        m_lsObserver.erase(it);
    // The test for null keeps a null argument from matching the empty m_pKeyFrameEditObserver.
    if (observer && observer == m_pKeyFrameEditObserver) {
        m_pKeyFrameEdit = nullptr;
        m_pKeyFrameEditObserver = nullptr;
    }
}

void AniActionManager::removeObserverEverywhere(AniObserver *observer)
{
    if (s_primary)
        s_primary->removeObserver(observer);
    if (s_secondary)
        s_secondary->removeObserver(observer);
}

void AniActionManager::clearObservers()
{
    m_lsObserver.clear();
    m_pKeyFrameEdit = nullptr;
    m_pKeyFrameEditObserver = nullptr;
}

void AniActionManager::notify(AniEvent code, AniAction *action)
{
    // While a list for held events is set, events are queued there in order of arrival and no
    // observer is called.
    if (m_heldEvents) {
        m_heldEvents->emplace_back(code, action);
        return;
    }
    // Observers may register or leave while they handle the event; one that
    // left (or was destroyed) in the meantime is not called any more.
    const std::list<AniObserver *> observers = m_lsObserver;
    // An observer that registers during this loop is not in the copy and hears from the next event
    // on.
    for (AniObserver *o : observers)
        if (std::find(m_lsObserver.begin(), m_lsObserver.end(), o) != m_lsObserver.end())
            o->onEvent(code, action);
}

// --- undo and redo ---------------------------------------------------------

void AniActionManager::recordUndo(uint32_t id)
{
    // A new step begins when merging is off and the top step already has content. An empty top
    // step is filled instead of being left behind, and with merging on the record joins whatever
    // step is on top.
    const bool newStep = !m_bMergeUndo && !m_vecUndo.empty() && !m_vecUndo.back().empty();
    clearRedoStack();
    AniAction *current = liveAction(id);
    if (m_vecUndo.empty() || newStep)
        m_vecUndo.emplace_back();
    UndoStep &top = m_vecUndo.back();
    // The first record of a number within a step wins. If a merged drag moves a value from 10 to
    // 20 and then to 30, the second call finds the number present and the step keeps 10, so one
    // undo goes back to the start of the drag. Null means that the action did not exist.
    if (!top.count(id))
        top[id] = current ? current->clone() : nullptr;
    notify(EventUndoState, current);
    m_bModified = true;
}

void AniActionManager::beginDeferredApply()
{
    ++m_nDeferApply;
}

void AniActionManager::endDeferredApply()
{
    // The links come before the apply, which works with them. rebuildFollowLinks() would merely
    // set its pending flag while the counter is above 0, so the counter is lowered to 0 for the
    // call and raised again to let the decrement below balance. At a nesting depth of 2 neither
    // block runs; the outer end does the work.
    if (m_nDeferApply == 1 && m_bFollowLinksPending) {
        m_bFollowLinksPending = false;
        --m_nDeferApply;
        rebuildFollowLinks();
        ++m_nDeferApply;
    }
    if (--m_nDeferApply == 0 && m_bApplyPending) {
        m_bApplyPending = false;
        applyAt(m_unCurTime, true, true, false);
    }
}

bool AniActionManager::applyUndoStep(UndoStep &step)
{
    beginDeferredApply();
    std::vector<AniAction *> restoredGroups, restored, replaced;
    for (auto &entry : step) {
        const uint32_t id = entry.first;
        AniAction *saved = entry.second;
        AniAction *current = liveAction(id);
        // The step takes the object it replaces, so the same step afterwards holds what is needed
        // for the opposite direction. No clone is made, and ownership changes hands between map
        // and step.
        entry.second = current;
        putAction(id, saved);
        if (saved)
            saved->setId(id);
        m_bModified = true;
        if (saved) {
            saved->changed(true);
            if (current) {
                // The replaced object lives on inside the step, so its destructor will not run
                // now; what it shows has to be taken off the view explicitly.
                current->detachFromView();
                replaced.push_back(saved);
            } else if (saved->isGroup()) {
                restoredGroups.push_back(saved);
            } else {
                restored.push_back(saved);
            }
        } else if (current) {
            current->detachFromView();
            // The step has raised the defer counter, so this call just notes that an apply is due;
            // it runs once in endDeferredApply().
            applyAt(m_unCurTime, true, true, false);
            notify(EventRemoved, current);
        }
    }
    endDeferredApply();
    // Added and changed events wait until the whole step is in the map and applied. Groups are
    // announced before the other restored actions, so an observer building a tree meets a parent
    // group before the plain actions in it. Removals are announced inside the loop above.
    for (AniAction *a : restoredGroups)
        notify(EventAdded, a);
    for (AniAction *a : restored)
        notify(EventAdded, a);
    for (AniAction *a : replaced)
        notify(EventChanged, a);
    return true;
}

bool AniActionManager::undo()
{
    // Empty steps are dropped until one with content is found. That step leaves the stack before
    // it is applied and goes to redo after the swap, by then holding the replaced objects. False
    // means that nothing was left to undo.
    while (!m_vecUndo.empty()) {
        UndoStep step = std::move(m_vecUndo.back());
        m_vecUndo.pop_back();
        if (!step.empty()) {
            applyUndoStep(step);
            m_vecRedo.push_back(std::move(step));
            notify(EventUndoState, nullptr);
            return true;
        }
        notify(EventUndoState, nullptr);
    }
    return false;
}

bool AniActionManager::redo()
{
    while (!m_vecRedo.empty()) {
        UndoStep step = std::move(m_vecRedo.back());
        m_vecRedo.pop_back();
        if (!step.empty()) {
            applyUndoStep(step);
            // Pushed directly and not through recordUndo(), which would clear the redo steps that
            // are still waiting.
            m_vecUndo.push_back(std::move(step));
            notify(EventUndoState, nullptr);
            return true;
        }
        notify(EventUndoState, nullptr);
    }
    return false;
}

bool AniActionManager::undoWithoutRedo()
{
    while (!m_vecUndo.empty()) {
        UndoStep step = std::move(m_vecUndo.back());
        m_vecUndo.pop_back();
        if (!step.empty()) {
            applyUndoStep(step);
            // After the swap the step is the sole owner of the replaced objects. As it goes to no
            // stack, they have to be deleted here.
            deleteStepActions(step);
            notify(EventUndoState, nullptr);
            return true;
        }
        notify(EventUndoState, nullptr);
    }
    return false;
}

bool AniActionManager::topUndoStepHolds(uint32_t id) const
{
    // An entry with null counts too: it says that the action was absent before the step.
    return !m_vecUndo.empty() && m_vecUndo.back().count(id) != 0;
}

void AniActionManager::clearUndoStack()
{
    while (!m_vecUndo.empty()) {
        deleteStepActions(m_vecUndo.back());
        m_vecUndo.pop_back();
    }
}

// Steps own their objects through plain pointers, so popping a step without deleting its actions
// would leak them.
void AniActionManager::clearRedoStack()
{
    while (!m_vecRedo.empty()) {
        deleteStepActions(m_vecRedo.back());
        m_vecRedo.pop_back();
    }
}

// --- legacy layout hook ----------------------------------------------------

void AniActionManager::setLegacyActionReader(LegacyActionReader reader)
{
    legacyReader() = std::move(reader);
}

void AniActionManager::readLegacyAction(const Json::Value &object, AniAction *action)
{
    // Without a reader the action is left as it is.
    if (legacyReader())
        legacyReader()(object, action);
}

// --- applying at a time ----------------------------------------------------

void AniActionManager::applyAt(uint32_t t, bool apply, bool camera, bool keepTime)
{
    // With keepTime the view is evaluated at t while the document stays at its current time. Such
    // a call also passes the deferral below, because its caller reads the result right away.
    if (!keepTime)
        m_unCurTime = t;
    if (!apply)
        return;
    // The time is already stored, so of several held calls the last one decides what is applied at
    // the end.
    if (m_nDeferApply > 0 && !keepTime) {
        m_bApplyPending = true;
        return;
    }
    Animations *compositor = Animations::instance();
    compositor->reset();
    // The plan is lent by the document during the tick: an action
    // evaluating other times calls in here again and then works on a plan
    // of its own.
    TickPlan plan;
    std::swap(plan, m_tickPlan);
    if (!tickPlanHolds(plan))
        buildTickPlan(plan);
    // Cameras are updated ahead of all other actions, and left out when the caller wants just the
    // elements moved, as path sampling does.
    if (camera)
        for (AniAction *a : plan.cameras)
            a->update(t);
    // Each action's memory is asked for some actions ahead, in the order
    // it is reached: the object, then its lists, then its nodes.
    const auto run = [t](const std::vector<AniAction *> &actions) {
        prefetchedWalk(
            actions.size(), [&](size_t i) { actions[i]->prefetchObject(); },
            [&](size_t i) { actions[i]->prefetchFrameData(); }, [&](size_t i) { actions[i]->prefetchNodes(); },
            [&](size_t i) { actions[i]->update(t); });
    };
    run(plan.inTreeOrder);
    run(plan.grow);
    compositor->apply(t);
    // The plan goes back for the next tick. A plan that a nested call has left here is replaced by
    // this one.
    m_tickPlan = std::move(plan);
}

namespace {

// What the tick does with an action: 0 nothing (none or a group), 1 camera,
// 2 grow (after the others), 3 in tree order.
int tickRole(const AniAction *a)
{
    if (!a || a->isGroup())
        return 0;
    if (a->aniType() == AniKindCamera)
        return 1;
    return a->aniType() == AniKindGrow ? 2 : 3;
}

} // namespace

// The plan is reused when all three marks agree: the generation and the count of the map, and the
// stamp that AniAction keeps for roles. Otherwise its pointers, lists or order could be out of
// date.
bool AniActionManager::tickPlanHolds(const TickPlan &plan) const
{
    return plan.generation == m_actionsGeneration && plan.roles == AniAction::roleStamp() &&
           plan.actions == m_mapAction.size();
}

void AniActionManager::buildTickPlan(TickPlan &plan) const
{
    plan.cameras.clear();
    plan.inTreeOrder.clear();
    plan.grow.clear();
    // List indices are unique; the stable sort still keeps every action, in
    // id order, should a stored document bring two alike.
    std::vector<std::pair<int, AniAction *>> inTreeOrder;
    for (const auto &entry : m_mapAction) {
        AniAction *a = entry.second;
        const int role = tickRole(a);
        if (role == 1)
            plan.cameras.push_back(a);
        else if (role == 2)
            plan.grow.push_back(a);
        else if (role == 3)
            inTreeOrder.emplace_back(a->listIndex(), a);
    }
    auto byIndex = [](const std::pair<int, AniAction *> &x, const std::pair<int, AniAction *> &y) {
        return x.first < y.first;
    };
    // Actions 1, 2 and 3 with list indices 7, 4 and 7 come out as 2, 1, 3: the lower index first,
    // the equal ones in the order they were met.
    std::stable_sort(inTreeOrder.begin(), inTreeOrder.end(), byIndex);
    plan.inTreeOrder.reserve(inTreeOrder.size());
    for (const auto &entry : inTreeOrder)
        plan.inTreeOrder.push_back(entry.second);
    plan.actions = m_mapAction.size();
    plan.generation = m_actionsGeneration;
    plan.roles = AniAction::roleStamp();
}

void AniActionManager::evaluateTransformsAt(uint32_t t)
{
    Animations *compositor = Animations::instance();
    // Leaves the compositor with the transforms of time t and not those of the current frame. A
    // caller that needs the frame's table has to save it before and set it again after, as
    // rebuildFollowLinks() does.
    compositor->restoreTransforms();
    compositor->clearFrameTransforms();
    for (const auto &entry : m_mapAction) {
        AniAction *a = entry.second;
        if (a && a->aniType() != AniKindCamera && dynamic_cast<AniActionTransfrom *>(a))
            a->update(t);
    }
}

void AniActionManager::rebuildFollowLinks()
{
    // Each changed transform action asks for the links: within one undo
    // step they are built once, after all of its actions are back.
    if (m_nDeferApply > 0) {
        m_bFollowLinksPending = true;
        return;
    }
    Animations *compositor = Animations::instance();
    // Built aside: evaluating the transforms below may put back a snapshot
    // of the compositor's tables, which replaces its follow table.
    Animations::FollowTable links;
    for (const auto &entry : m_mapAction) {
        if (!entry.second || entry.second->aniType() != AniKindFollow)
            continue;
        auto *follow = dynamic_cast<AniActionFollow *>(entry.second);
        // A negative target id means that no target is chosen; the test must come before the
        // conversion to uint32_t, which would turn it into a large id.
        if (!follow || follow->aniType() != AniKindFollow || !follow->isEnabled() || follow->targetNodeId() < 0)
            continue;
        const uint32_t target = uint32_t(follow->targetNodeId());
        const float s = float(follow->startTime()), e = float(follow->endTime());
        for (const AniNodePtr &node : follow->relatedNodes()) {
            if (!node)
                continue;
            auto &followers = links[target];
            const uint32_t f = aniObjectId(node.get());
            auto it = followers.find(f);
            if (it == followers.end()) {
                FollowLink link;
                link.startTime = s;
                link.endTime = e;
                followers.emplace(f, link);
            } else {
                // Several actions may tie the same follower to the same target. They share one
                // link over the widest span: 100 to 200 and 150 to 400 become 100 to 400.
                it->second.startTime = std::min(it->second.startTime, s);
                it->second.endTime = std::max(it->second.endTime, e);
            }
        }
    }
    // Every transform action rebuilds the links when it changes: without a
    // follow link there is nothing to evaluate, and the frame's table (one
    // entry per moved element) is not copied.
    compositor->followLinks() = links;
    if (links.empty())
        return;
    // Evaluating the start and end times overwrites the table of the current frame, so a copy is
    // kept and set again at the end.
    const Animations::TransformTable kept = compositor->frameTransforms();
    for (auto &target : links) {
        for (auto &follower : target.second) {
            FollowLink &link = follower.second;
            evaluateTransformsAt(uint32_t(link.startTime));
            // A target that no action moves at that time has no entry, and the link keeps the
            // matrix it was created with.
            if (const vgx::CMatrix4f *at = compositor->findFrameTransform(target.first))
                link.targetAtStart = *at;
            evaluateTransformsAt(uint32_t(link.endTime));
            if (const vgx::CMatrix4f *at = compositor->findFrameTransform(target.first))
                link.targetAtEnd = *at;
        }
    }
    // Set a second time because the links now carry the target's matrices, and because the
    // evaluation may have replaced the table stored above.
    compositor->followLinks() = std::move(links);
    compositor->setFrameTransforms(kept);
}

std::vector<vgx::CVec3f> AniActionManager::pathSamplePoints(AniAction *action)
{
    std::vector<vgx::CVec3f> points;
    auto *path = dynamic_cast<AniActionTransfrom *>(action);
    if (!path || action->aniType() != AniKindPath)
        return points;
    path->setSampling(true);
    std::vector<uint32_t> times;
    action->keyFrameTimes(times, false);
    // A path needs two key frames to have a course; with fewer the result is empty and the view is
    // not touched.
    if (times.size() >= 2) {
        for (uint32_t t : times) {
            // One point per key frame: the elements are moved to that time without cameras and
            // without changing the document's time, then the centre is read from their transforms.
            applyAt(t, true, false, true);
            points.push_back(actionCenter(action));
        }
        // The sampling has left the elements at the last key frame, so they are brought back to
        // the current time.
        applyAt(m_unCurTime, true, false, true);
    }
    path->setSampling(false);
    return points;
}

// --- nodes, state sets and boxes -------------------------------------------

vgx::CSceneNode *AniActionManager::nodeById(uint32_t objectId) const
{
    // Relies on m_nodeIndex being sorted by id. The search stops at the first id not below the
    // wanted one, hence the test for equality: with ids 3 and 8, looking for 5 finds 8 and must
    // give null.
    auto it = std::lower_bound(m_nodeIndex.begin(), m_nodeIndex.end(), objectId,
                               [](const std::pair<uint32_t, vgx::CSceneNode *> &e, uint32_t id) { return e.first < id; });
    return it != m_nodeIndex.end() && it->first == objectId ? it->second : nullptr;
}

vgx::CSceneNode *AniActionManager::nodeByKey(const QString &key) const
{
    auto it = m_mapKeyNode.find(key);
    return it != m_mapKeyNode.end() ? it->second.get() : nullptr;
}

void AniActionManager::saveOriginalStateSets(vgx::CSceneNode *node)
{
    if (!node)
        return;
    const quint64 key = node->Tag().GetObjID();
    auto it = m_hashStateSet.find(key);
    // Sets already saved are kept. Reading them again after an action has changed the look would
    // store the changed sets as the originals. An empty entry is read anew.
    if (it != m_hashStateSet.end() && !it->empty())
        return;
    std::vector<vgx::CRefPtr<vgx::CStateSet>> sets;
    if (auto *visual = dynamic_cast<vgx::CVisualNode *>(node)) {
        for (int i = 0; i < visual->GetRenderableCount(); ++i) {
            vgx::CRenderable *r = visual->GetRenderable(i);
            // A missing renderable still gets a null entry, so that a position in the list stays
            // equal to the renderable's index.
            sets.emplace_back(r ? r->GetStateSet() : nullptr);
        }
    }
    m_hashStateSet[key] = std::move(sets);
    ++s_stateSetsGeneration;
}

const std::vector<vgx::CRefPtr<vgx::CStateSet>> &AniActionManager::originalStateSets(vgx::CSceneNode *node)
{
    // Read once per element and frame by the compositor: lent, not copied.
    static const std::vector<vgx::CRefPtr<vgx::CStateSet>> none;
    if (!node)
        return none;
    const quint64 key = node->Tag().GetObjID();
    // constFind() does not detach the hash. The reference returned below points into it and must
    // not be kept beyond a later save or clear().
    auto it = m_hashStateSet.constFind(key);
    if (it == m_hashStateSet.constEnd()) {
        saveOriginalStateSets(node);
        it = m_hashStateSet.constFind(key);
    }
    return it != m_hashStateSet.constEnd() ? it.value() : none;
}

void AniActionManager::collectVertices(vgx::CSceneNode *node, std::vector<vgx::CVec3f> &points)
{
    // The cast gives null for a null node as well, so callers may pass one. Vertices are added as
    // stored, without the node's transform.
    auto *visual = dynamic_cast<vgx::CVisualNode *>(node);
    if (!visual)
        return;
    for (int i = 0; i < visual->GetRenderableCount(); ++i) {
        const auto *prim = dynamic_cast<const vgx::CPrimitiveRenderable *>(visual->GetRenderable(i));
        if (!prim)
            continue;
        const std::vector<vgx::CVec3f> &v = prim->GetVertexArray();
        points.insert(points.end(), v.begin(), v.end());
    }
}

OrientedBox AniActionManager::originalNodeBox(uint32_t objectId, vgx::CSceneNode *node)
{
    auto it = m_mapNodeBox.find(objectId);
    if (it != m_mapNodeBox.end())
        return it->second;
    OrientedBox result;
    if (!node)
        node = nodeById(objectId);
    std::vector<vgx::CVec3f> points;
    collectVertices(node, points);
    // A box is remembered once there are points. A node without geometry gets an invalid box that
    // is not stored, so the next call tries again. A stored box stays in use even if the vertices
    // change later, until the table is emptied as in clear().
    if (!points.empty()) {
        OrientedBox::fromPoints(result, points);
        m_mapNodeBox.emplace(objectId, result);
    }
    return result;
}

OrientedBox AniActionManager::nodesBox(const AniNodeList &nodes, int mode)
{
    OrientedBox result;
    std::vector<vgx::CVec3f> corners;
    for (const AniNodePtr &node : nodes) {
        if (!node)
            continue;
        const OrientedBox box = originalNodeBox(aniObjectId(node.get()), node.get());
        if (!box.isValid())
            continue;
        const vgx::CMatrix4f *m = node->GetTransform();
        // Mode 1 keeps the corners in the node's own coordinates, other modes move them by its
        // transform, and a missing transform counts as none. A box from 0 to 2 on a node shifted
        // by 10 gives 10 to 12, or 0 to 2 in mode 1. Using corners of stored boxes spares a pass
        // over all vertices at every call.
        for (const vgx::CVec3f &c : box.corners())
            corners.push_back(mode == 1 || !m ? c : m->TransformPoint(c));
    }
    if (!corners.empty())
        OrientedBox::fromPoints(result, corners);
    return result;
}

vgx::CVec3f AniActionManager::nodesCenter(const AniNodeList &nodes)
{
    // This is the middle of the common box, not the mean of the single centres. Without a valid
    // box the origin is returned, which a caller cannot tell from a real centre there.
    const OrientedBox box = nodesBox(nodes, 0);
    return box.isValid() ? box.center() : vgx::CVec3f(0, 0, 0);
}

vgx::CVec3f AniActionManager::actionCenter(const AniAction *action)
{
    return action ? nodesCenter(action->relatedNodes()) : vgx::CVec3f(0, 0, 0);
}

vgx::CVec3f AniActionManager::nodeCenter(const AniNodePtr &node, int mode)
{
    // The mode has the meaning it has in nodesBox(): 1 gives the centre before the node's
    // transform, 0 the centre where the node stands now.
    const OrientedBox box = nodesBox({node}, mode);
    return box.isValid() ? box.center() : vgx::CVec3f(0, 0, 0);
}
