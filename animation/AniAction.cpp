/*
 * Turns a document time into a pair of key frames and a ratio, and edits the key frames, flags and
 * related nodes this depends on. On a tick, update() goes through localTime(), keyFrameTimes() and
 * findKeySegment() and hands the result to applyFrame(). Most setters call record(), store the
 * value and then call changed(), so undo gets the old state and the re-apply sees the new one. Key
 * frames are copied on write, and their stamp tells the cached key span when to read them again.
 * The fitted box is kept in a similar way, by comparing its inputs.
 */
#include "AniAction.h"

#include "AniActionKinds.h"
#include "AniActionManager.h"
#include "Animations.h"
#include "Prefetch.h"
#include "TransformKey.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

namespace {

// The corners of a box moved by a matrix (points divided by w).
void appendMovedCorners(const OrientedBox &box, const vgx::CMatrix4f &m, std::vector<vgx::CVec3f> &points)
{
    for (const vgx::CVec3f &c : box.corners())
        points.push_back(m.TransformPoint(c));
}

vgx::CMatrix4f nodeTransform(const vgx::CSceneNode *node)
{
    // A node without a transform of its own counts as standing at the identity.
    const vgx::CMatrix4f *m = node->GetTransform();
    return m ? *m : vgx::CMatrix4f();
}

// Process-wide, so that no two states of any actions share a revision.
uint64_t nextKeyRevision()
{
    static uint64_t s_revision = 0;
    // Counts from 1, so 0 is never handed out as a revision.
    return ++s_revision;
}

} // namespace

// Lets get() return a reference before any data exists, so an action without key frames allocates
// nothing.
const KeyFrameMap &SharedKeyFrames::none()
{
    static const KeyFrameMap none;
    return none;
}

// Use the returned reference at once and do not keep it: after a later copy of this object, a
// write through it would reach the copy too, since only a call of edit() separates them.
KeyFrameMap &SharedKeyFrames::edit()
{
    static uint64_t s_stamp = 0;
    if (!m_data)
        m_data = std::make_shared<Data>();
    else if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    // The counter is shared by all instances and moves on at every call, even if the caller then
    // changes nothing. Two holders that part ways can therefore never meet again on the same stamp
    // with different content.
    m_data->stamp = ++s_stamp;
    m_stamp = m_data->stamp;
    return m_data->frames;
}

AniAction::AniAction(int aniType)
    : m_aniType(aniType), m_strName(QString::fromUtf8("<新动作>")), m_keyRevision(nextKeyRevision())
{
}

// The node schedule is left out and the cycle goes back to -1, as the two belong together. The key
// span is left out as well and is read on first use. The id is copied, so a copy of a registered
// action also counts as registered in record() and changed().
AniAction::AniAction(const AniAction &o)
    : m_bGroup(o.m_bGroup), m_bEnabled(o.m_bEnabled), m_bLoop(o.m_bLoop), m_bRecp(o.m_bRecp),
      m_aniType(o.m_aniType), m_holdBeforeFirst(o.m_holdBeforeFirst), m_holdAfterLast(o.m_holdAfterLast),
      m_cycle(-1), m_vecRelationNode(o.m_vecRelationNode), m_mapKeyFrameData(o.m_mapKeyFrameData),
      m_vecOrder(o.m_vecOrder), m_boxInputs(o.m_boxInputs), m_boxCentre(o.m_boxCentre), m_boxKnown(o.m_boxKnown),
      m_unID(o.m_unID), m_parentID(o.m_parentID), m_strName(o.m_strName), m_listIndex(o.m_listIndex),
      m_orderType(o.m_orderType), m_keyRevision(nextKeyRevision()), m_boxInputValues(o.m_boxInputValues),
      m_box(o.m_box)
{
    // The fitted box goes with the copy (checked against its inputs before
    // use): an undo step's copies show the frame without fitting again.
}

AniAction::~AniAction() = default;

// --- virtual defaults ----------------------------------------------------

bool AniAction::applyFrame(uint32_t, float, int, int)
{
    // A plain action puts nothing into the frame itself, yet update() reports it as applied once a
    // key segment is found.
    return true;
}

void AniAction::detachFromView() {}

void AniAction::prefetchObject() const
{
    // The members a frame reads sit at the front (up to the id); a kind's
    // own follow the base's.
    prefetchBytes(this, size_t(reinterpret_cast<const char *>(&m_unID) - reinterpret_cast<const char *>(this)));
    prefetchBytes(reinterpret_cast<const char *>(this) + sizeof(AniAction), 64);
}

void AniAction::prefetchFrameData() const
{
    // The caps keep an action with very many nodes from flooding the cache; the entries beyond
    // them are simply loaded when they are read.
    prefetchBytes(m_vecRelationNode.data(), std::min<size_t>(m_vecRelationNode.size(), 8) * sizeof(AniNodePtr));
    prefetchBytes(m_boxInputs.data(), std::min<size_t>(m_boxInputs.size(), 4) * sizeof(BoxInput));
}

void AniAction::prefetchNodes() const
{
    const size_t n = std::min<size_t>(m_vecRelationNode.size(), 2);
    for (size_t i = 0; i < n; ++i)
        prefetchNodePlace(m_vecRelationNode[i].get());
}

AniAction *AniAction::clone() const
{
    // A kind that does not override this would be cloned as a bare AniAction and lose its own
    // members.
    return new AniAction(*this);
}

void AniAction::changed(bool reapply)
{
    // Done before the id is checked, so values kept by key revision go stale for unregistered
    // actions too.
    keyFramesTouched();
    if (m_unID == 0)
        return;
    // updateNodeSchedule() sets the cycle only when it builds slots and otherwise leaves it alone.
    // Without this reset, an action whose order was just cleared would keep the old slot as its
    // period.
    m_cycle = -1;
    updateNodeSchedule();
    AniActionManager *doc = AniActionManager::instance();
    // Observers are told last, when the document already shows the new state.
    if (reapply)
        doc->applyAt(doc->currentTime(), true, true, false);
    doc->notify(AniActionManager::EventChanged, this);
}

void AniAction::keyFramesTouched()
{
    m_keyRevision = nextKeyRevision();
}

void AniAction::record() const
{
    // Must run before the member is changed, while the action still holds the state to go back to.
    if (m_unID != 0)
        AniActionManager::instance()->recordUndo(m_unID);
}

// --- queries -------------------------------------------------------------

QString AniAction::typeShortName() const
{
    return aniTypeShortName(m_aniType);
}

bool AniAction::hasRelatedElement(const vgx::CSceneNode *node) const
{
    if (!node)
        return false;
    // Compares object ids, not pointers, so another node object with the same id also matches.
    // appendRelatedNodes() and removeRelatedNodes() compare the pointers.
    const uint32_t id = aniObjectId(node);
    for (const AniNodePtr &n : m_vecRelationNode)
        if (n && aniObjectId(n.get()) == id)
            return true;
    return false;
}

namespace {
const KeyFrame &noKeyFrame()
{
    static const KeyFrame none;
    return none;
}
} // namespace

const KeyFrame &AniAction::firstKeyFrame() const
{
    return m_mapKeyFrameData.empty() ? noKeyFrame() : m_mapKeyFrameData.begin()->second;
}

const KeyFrame &AniAction::lastKeyFrame() const
{
    return m_mapKeyFrameData.empty() ? noKeyFrame() : m_mapKeyFrameData.rbegin()->second;
}

uint32_t AniAction::keyFrameTimeAt(int index) const
{
    // An index out of range gives 0, which is also a valid key time; check the index where the
    // difference matters.
    if (index < 0 || index >= keyFrameCount())
        return 0;
    auto it = m_mapKeyFrameData.begin();
    std::advance(it, index);
    return it->first;
}

int AniAction::keyFrameIndex(uint32_t time) const
{
    auto it = m_mapKeyFrameData.find(time);
    if (it == m_mapKeyFrameData.end())
        return -1;
    return int(std::distance(m_mapKeyFrameData.begin(), it));
}

KeyFrame AniAction::keyFrameAtOrAfter(uint32_t time) const
{
    // Without key frames the result carries the asked time and null data. Past the last key frame
    // the last one is returned, with its own time rather than the asked one.
    if (m_mapKeyFrameData.empty())
        return KeyFrame(time, Json::Value());
    auto it = m_mapKeyFrameData.lower_bound(time);
    if (it == m_mapKeyFrameData.end())
        return m_mapKeyFrameData.rbegin()->second;
    return it->second;
}

// --- edits ---------------------------------------------------------------

void AniAction::setName(const QString &name)
{
    if (name == m_strName)
        return;
    record();
    m_strName = name;
    // A name has no part in timing or in the frame, so observers are told without going through
    // changed().
    if (m_unID != 0)
        AniActionManager::instance()->notify(AniActionManager::EventChanged, this);
}

void AniAction::setEnabled(bool on, bool preview)
{
    if (on == m_bEnabled)
        return;
    if (!preview)
        record();
    const bool old = m_bEnabled;
    m_bEnabled = on;
    // In a preview the new flag lasts just for this call: the document is applied with it, then
    // the old value returns with no second re-apply and no undo step.
    changed(true);
    if (preview)
        m_bEnabled = old;
}

void AniAction::setLoop(bool on)
{
    if (on == m_bLoop)
        return;
    record();
    m_bLoop = on;
    // A staggered order and loop or ping-pong exclude each other; setVecOrder() clears the flags
    // from its side. Switching loop off does not bring an order back.
    if (on)
        m_vecOrder.clear();
    changed(true);
}

void AniAction::setPingPong(bool on)
{
    if (on == m_bRecp)
        return;
    record();
    m_bRecp = on;
    if (on)
        m_vecOrder.clear();
    changed(true);
}

void AniAction::setVecOrder(const std::vector<int32_t> &order)
{
    // There is no check for an equal order, so each call makes an undo step and a re-apply.
    record();
    m_vecOrder = order;
    if (!order.empty()) {
        m_bLoop = false;
        m_bRecp = false;
    }
    changed(true);
}

void AniAction::setOrderType(int orderType)
{
    record();
    m_orderType = orderType;
    changed(true);
}

void AniAction::setListIndex(int index)
{
    if (index == m_listIndex)
        return;
    record();
    m_listIndex = index;
    // Raised before changed(), so the re-apply inside it already sees the new stamp.
    ++s_roleStamp;
    changed(true);
}

bool AniAction::setListIndexAndParent(int index, uint32_t parent)
{
    if (index == m_listIndex && parent == m_parentID)
        return false;
    record();
    m_listIndex = index;
    ++s_roleStamp;
    m_parentID = parent;
    changed(true);
    return true;
}

void AniAction::setRelatedNodes(const AniNodeList &nodes)
{
    // Lists are compared entry by entry, so the same nodes in another sequence count as an edit.
    if (nodes == m_vecRelationNode)
        return;
    record();
    m_vecRelationNode = nodes;
    changed(true);
}

int AniAction::appendRelatedNodes(const AniNodeList &nodes)
{
    // Collected first, so that a call that adds nothing leaves no undo step. With A and B present,
    // the list B, C, null, C adds C once and returns 1.
    AniNodeList fresh;
    for (const AniNodePtr &n : nodes) {
        if (!n)
            continue;
        if (std::find(m_vecRelationNode.begin(), m_vecRelationNode.end(), n) != m_vecRelationNode.end())
            continue;
        if (std::find(fresh.begin(), fresh.end(), n) != fresh.end())
            continue;
        fresh.push_back(n);
    }
    if (fresh.empty())
        return 0;
    record();
    m_vecRelationNode.insert(m_vecRelationNode.end(), fresh.begin(), fresh.end());
    changed(true);
    return int(fresh.size());
}

int AniAction::removeRelatedNodes(const AniNodeList &nodes)
{
    auto given = [&nodes](const AniNodePtr &n) { return std::find(nodes.begin(), nodes.end(), n) != nodes.end(); };
    // Counts the entries of this action that go, not the nodes given: a node listed twice here
    // counts as 2.
    const int count = int(std::count_if(m_vecRelationNode.begin(), m_vecRelationNode.end(), given));
    if (count == 0)
        return 0;
    record();
    m_vecRelationNode.erase(std::remove_if(m_vecRelationNode.begin(), m_vecRelationNode.end(), given),
                            m_vecRelationNode.end());
    changed(true);
    return count;
}

void AniAction::setKeyFrames(const KeyFrameMap &keyFrames)
{
    record();
    m_mapKeyFrameData = keyFrames;
    changed(true);
}

void AniAction::setKeyFrame(const KeyFrame &keyFrame)
{
    record();
    AniActionManager *doc = m_unID != 0 ? AniActionManager::instance() : nullptr;
    // The caller may already be merging several edits into one step, so the previous setting is
    // kept and put back afterwards instead of being switched off.
    const bool merging = doc && doc->isUndoMerging();
    if (doc)
        doc->setUndoMerging(true);
    if (m_mapKeyFrameData.erase(keyFrame.time))
        record(); // joins the step just made
    m_mapKeyFrameData[keyFrame.time] = keyFrame;
    if (doc)
        doc->setUndoMerging(merging);
    changed(true);
}

bool AniAction::updateKeyFrame(uint32_t time, const KeyFrame &keyFrame, bool recordStep, bool preview)
{
    auto it = m_mapKeyFrameData.find(time);
    if (it == m_mapKeyFrameData.end())
        return false;
    KeyFrame stored = keyFrame;
    // The time argument wins over the one inside the key frame, so an entry's time always agrees
    // with its map key. A key frame that came with another time is written even if the rest is
    // equal.
    stored.time = time;
    if (it->second == stored && keyFrame.time == time)
        return false;
    if (recordStep && !preview)
        record();
    // Holding this copy makes the write below go to a separate map. With stamp 7 here, the write
    // might get 8; putting the copy back restores both the content and stamp 7, so the key span is
    // read again.
    const SharedKeyFrames kept = m_mapKeyFrameData;
    m_mapKeyFrameData[time] = stored;
    changed(true);
    if (preview) {
        m_mapKeyFrameData = kept;
        // changed() gave out a revision while the preview values were in place. A new one stops
        // anything read during that re-apply from being taken for the restored key frames.
        keyFramesTouched();
    }
    return true;
}

void AniAction::removeKeyFrame(uint32_t time)
{
    if (!hasKeyFrame(time))
        return;
    record();
    m_mapKeyFrameData.erase(time);
    changed(true);
}

void AniAction::moveKeyFrame(uint32_t oldTime, uint32_t newTime, bool recordStep)
{
    if (oldTime == newTime)
        return;
    auto it = m_mapKeyFrameData.find(oldTime);
    if (it == m_mapKeyFrameData.end())
        return;
    if (recordStep)
        record();
    // Copied out first, because the erase below removes the entry from this action's map.
    KeyFrame kf = it->second;
    m_mapKeyFrameData.erase(oldTime);
    kf.time = newTime;
    // A key frame already at the new time is replaced. Moving 500 to 1000 among 0, 500 and 1000
    // leaves two key frames, with the moved data at 1000.
    m_mapKeyFrameData[newTime] = kf;
    changed(true);
}

bool AniAction::offsetKeyFrames(int64_t delta)
{
    for (const auto &entry : m_mapKeyFrameData) {
        // All times are checked in 64-bit signed arithmetic before anything is recorded or
        // changed. Keys at 100 and 900 with a delta of -200 fail on -100, and both stay where they
        // are.
        const int64_t moved = int64_t(entry.first) + delta;
        // A shift past either end of the time line is refused as a whole.
        if (moved < 0 || moved > int64_t(UINT32_MAX))
            return false;
    }
    record();
    // Built in a second map, since shifting in place could overwrite a key not yet moved: with 0,
    // 500 and 1000 shifted by 500, the first would land on the second.
    KeyFrameMap moved;
    for (const auto &entry : m_mapKeyFrameData) {
        KeyFrame kf = entry.second;
        kf.time = uint32_t(int64_t(entry.first) + delta);
        moved[kf.time] = kf;
    }
    m_mapKeyFrameData.swap(moved);
    changed(true);
    return true;
}

// Neither records nor calls changed(), so the re-apply and the notice are left to the caller.
void AniAction::convertKeyFramesFrom(const AniAction &old)
{
    keyFramesTouched();
    m_listIndex = old.m_listIndex;
    ++s_roleStamp;
    if (m_aniType > AniKindPath || old.m_aniType > AniKindPath) {
        // Only a kind that made key frames of its own has any to carry over.
        if (m_mapKeyFrameData.empty())
            return;
        // Copied before the map is cleared. Only the first and last key frames survive, placed at
        // the old action's ends: own keys at 0 and 1000 move to 2000 and 5000 when the old action
        // runs over that span.
        KeyFrame first = firstKeyFrame();
        KeyFrame last = lastKeyFrame();
        m_mapKeyFrameData.clear();
        first.time = old.startTime();
        m_mapKeyFrameData[first.time] = first;
        last.time = old.endTime();
        // If the old action has a single key frame, both times are equal and this write replaces
        // the first, leaving one key frame.
        m_mapKeyFrameData[last.time] = last;
        return;
    }
    // A full copy of the map, so the old action's key frames stay untouched while these are
    // rewritten.
    KeyFrameMap converted = old.m_mapKeyFrameData.get();
    for (auto &entry : converted) {
        TransformKey key;
        initTransformKey(key, false);
        key.fromKeyFrame(entry.second);
        // Each kind resets the parts of the key it does not animate: a move keeps neither scale
        // nor pivot axes, a rotation drops the scale, a scaling drops the pivot axes.
        switch (m_aniType) {
        case AniKindMove:
            key.scale = {1, 1, 1};
            key.pivot.axis1 = {0, 1, 0};
            key.pivot.axis2 = {0, 0, 1};
            break;
        case AniKindRotate:
            key.scale = {1, 1, 1};
            key.pivot.position = -key.locationTransform.position;
            break;
        case AniKindScale:
            key.pivot.axis1 = {0, 1, 0};
            key.pivot.axis2 = {0, 0, 1};
            key.pivot.position = -key.locationTransform.position;
            break;
        default:
            // Goes on with the next key frame and skips toKeyFrame(), so for other kinds the
            // stored data stays exactly as it was.
            continue;
        }
        key.toKeyFrame(entry.second);
    }
    m_mapKeyFrameData.swap(converted);
}

// --- timing --------------------------------------------------------------

uint32_t AniAction::localTime(uint32_t t, bool &reverse) const
{
    // Example with a start of 1000, a period of 2000 and t = 7500: d is 6500, and looping gives
    // 1000 + 500 = 1500. With ping-pong as well, 6500 modulo 4000 is 2500, which is not below
    // 2000, so the pass is marked as reversed; the time is still 1500, and findKeySegment()
    // mirrors it.
    reverse = false;
    const uint32_t first = startTime();
    if (t <= first)
        return t;
    const uint32_t d = t - first;
    const uint32_t p = period();
    // A period of 0 (one key frame, no slot) has no remainder to take.
    if (d < p || p == 0)
        return t;
    // Float remainders, as stored animations were timed with them.
    const float fd = float(d), fp = float(p);
    const auto wrapped = [&]() { return first + uint32_t(std::trunc(std::fmod(fd, fp))); };
    if (m_bLoop && m_bRecp) {
        reverse = std::fmod(fd, float(2u * p)) >= fp;
        return wrapped();
    }
    if (m_bLoop || m_cycle > 0) {
        // Exactly one period in, the end of the period is shown instead of jumping back to its
        // start. A staggered action wraps by slot only up to its duration: keys at 0 and 3000 with
        // a slot of 1000 turn 2500 into 500, but leave 3500 as it is.
        if (m_vecOrder.empty() || d <= duration())
            return d == p ? first + p : wrapped();
        return t; // staggered, past its last key frame
    }
    if (m_bRecp) {
        reverse = true;
        return wrapped();
    }
    return t;
}

void AniAction::readKeySpan() const
{
    const KeyFrameMap &frames = m_mapKeyFrameData.get();
    // Needed besides the stamp: an action that never had key frames has stamp 0, the same as a
    // span never read.
    m_keySpan.known = true;
    m_keySpan.stamp = m_mapKeyFrameData.stamp();
    m_keySpan.count = frames.size();
    m_keySpan.first = frames.empty() ? 0 : frames.begin()->first;
    m_keySpan.last = frames.empty() ? 0 : frames.rbegin()->first;
}

void AniAction::keyFrameTimes(std::vector<uint32_t> &times, bool applyCycle) const
{
    times.clear();
    // Two key frames are the rule: their times are the span's.
    const KeySpan &k = keySpan();
    if (k.count <= 2) {
        if (k.count >= 1)
            times.push_back(k.first);
        if (k.count == 2)
            times.push_back(k.last);
    } else {
        times.reserve(k.count);
        for (const auto &entry : m_mapKeyFrameData)
            times.push_back(entry.first);
    }
    // A staggered action plays its whole change within one slot: keys at 0 and 3000 with a cycle
    // of 1000 give 0 and 1000. With three or more key frames the times stay as stored.
    if (applyCycle && m_cycle > 0 && times.size() == 2)
        times[1] = times[0] + uint32_t(m_cycle);
}

void AniAction::findKeySegment(uint32_t lt, bool reverse, const std::vector<uint32_t> &times, int &keyA, int &keyB,
                               float &ratio) const
{
    // A negative index means no key on that side, and update() applies nothing while one remains.
    // The hold flags at the end are what replace it.
    keyA = -1;
    keyB = -1;
    ratio = -1000.0f;
    const int n = int(times.size());
    if (n == 0)
        return;
    if (lt < times[0]) {
        keyA = -1;
        keyB = 0;
    } else if (!m_bLoop && !m_bRecp && lt > times[size_t(n - 1)]) {
        keyA = 0;
        keyB = -1;
    } else {
        // Mirrors the time within the span, so a reversed pass reads the keys from the end. With
        // keys at 1000 and 3000, 1500 becomes 2500, keyA is the last key, keyB the first, and the
        // ratio is 500 / 2000 = 0.25.
        if (reverse)
            lt = startTime() + times[size_t(n - 1)] - lt;
        // Finds the first key later than the time, or the last key when there is none. For 0, 1000
        // and 2000 at 1500 that is index 2, giving keys 1 and 2 and a ratio of 0.5. At exactly
        // 2000 it gives the same pair with a ratio of 1.
        int k = n - 1;
        for (int i = 0; i < n; ++i)
            if (times[size_t(i)] > lt) {
                k = i;
                break;
            }
        if (reverse) {
            keyA = k;
            keyB = k - 1;
        } else {
            keyA = k - 1;
            keyB = k;
        }
        // An index that runs off the front wraps to the last key. With a single key both indices
        // become 0.
        if (keyB < 0)
            keyB = n - 1;
        if (keyA < 0)
            keyA = n - 1;
        const int32_t span = std::abs(int32_t(times[size_t(keyB)]) - int32_t(times[size_t(keyA)]));
        const int32_t into = std::abs(int32_t(lt) - int32_t(times[size_t(keyA)]));
        // Two equal key times have no span to divide by: the segment's start.
        ratio = span == 0 ? 0.0f : float(into) / float(span);
    }
    if (keyA < 0 && m_holdBeforeFirst) {
        keyA = keyB = 0;
        ratio = 0;
    }
    if (keyB < 0 && m_holdAfterLast) {
        keyA = keyB = n - 1;
        ratio = 1.0f;
    }
}

bool AniAction::update(uint32_t t)
{
    if (!m_bEnabled)
        return false;
    // Key times are unique, so a duration of 0 means fewer than two key frames. A lone key frame
    // is shown at any time, but only when both holds are set.
    if (duration() == 0) {
        if (keyFrameCount() == 1 && m_holdBeforeFirst && m_holdAfterLast)
            return applyFrame(t, 1.0f, 0, 0);
        return false;
    }
    bool reverse = false;
    const uint32_t lt = localTime(t, reverse);
    // One scratch for every action, warm from the last one: a tick
    // allocates nothing. A nested evaluation (a probe mid-frame) only
    // overwrites it before keyFrameTimes fills it (samples rebuilt) or
    // inside applyFrame, after the segment was found.
    thread_local std::vector<uint32_t> s_times;
    std::vector<uint32_t> &times = s_times;
    keyFrameTimes(times, true);
    if (times.empty())
        return false;
    int keyA = -1, keyB = -1;
    float ratio = 0;
    findKeySegment(lt, reverse, times, keyA, keyB, ratio);
    if (keyA < 0 || keyB < 0)
        return false;
    // The kind gets the document time, not the local one; the local time is already expressed in
    // the keys and the ratio.
    return applyFrame(t, ratio, keyA, keyB);
}

void AniAction::updateNodeSchedule()
{
    m_nodeSchedule.clear();
    // Only whether the order is empty matters here; its entries are not read. The cycle is left as
    // it stands, so changed() has to reset it first.
    if (m_vecRelationNode.empty() || m_vecOrder.empty() || keyFrameCount() < 2)
        return;
    AniActionManager *doc = AniActionManager::instance();
    const uint32_t total = duration();
    const size_t n = m_vecRelationNode.size();
    // Whole slots only: 1000 over 3 nodes gives 333, and the last slot ends at 999. With more
    // nodes than time units the slot is 0, all nodes are filed at the full duration and no cycle
    // is set.
    const uint32_t slot = total / uint32_t(n);
    if (slot == 0) {
        for (const AniNodePtr &node : m_vecRelationNode)
            m_nodeSchedule.emplace(int32_t(total), node);
        return;
    }
    // Keyed by object id, so a node listed more than once has its centre asked for just once.
    std::map<uint32_t, vgx::CVec3f> centres;
    struct Entry
    {
        float primary, secondary, tertiary;
        int index;
    };
    std::vector<Entry> entries;
    entries.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const AniNodePtr &node = m_vecRelationNode[i];
        // A null node sorts as if it were at the origin and still takes up a slot.
        vgx::CVec3f c(0, 0, 0);
        if (node) {
            const uint32_t id = aniObjectId(node.get());
            auto it = centres.find(id);
            if (it == centres.end())
                it = centres.emplace(id, doc->nodeCenter(node, 1)).first;
            c = it->second;
        }
        Entry e{0, 0, 0, int(i)};
        // 1 to 3 sort upwards along x, y and z; 4 to 6 negate the coordinates to sort downwards.
        // For any other value all coordinates are 0, and the index alone decides.
        switch (m_orderType) {
        case 1: e = {c.x, c.y, c.z, int(i)}; break;
        case 2: e = {c.y, c.x, c.z, int(i)}; break;
        case 3: e = {c.z, c.x, c.y, int(i)}; break;
        case 4: e = {-c.x, -c.y, -c.z, int(i)}; break;
        case 5: e = {-c.y, -c.x, -c.z, int(i)}; break;
        case 6: e = {-c.z, -c.x, -c.y, int(i)}; break;
        default: break;
        }
        entries.push_back(e);
    }
    // Along the axis, then the second and third coordinate; nodes equal in
    // all three enter in the reverse of their related-node order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        // The index makes every entry distinct, so the result does not depend on std::sort keeping
        // equal elements in place.
        return std::make_tuple(a.primary, a.secondary, a.tertiary, -a.index) <
               std::make_tuple(b.primary, b.secondary, b.tertiary, -b.index);
    });
    int32_t offset = 0;
    for (const Entry &e : entries) {
        m_nodeSchedule.emplace(offset, m_vecRelationNode[size_t(e.index)]);
        offset += int32_t(slot);
    }
    // From here on period() returns the slot. With a duration of 3000 and three nodes, the offsets
    // are 0, 1000 and 2000 and the cycle is 1000.
    m_cycle = int32_t(slot);
}

OrientedBox AniAction::animatedNodeBox(const AniNodePtr &node) const
{
    OrientedBox result;
    if (!node)
        return result;
    const uint32_t id = aniObjectId(node.get());
    OrientedBox box = AniActionManager::instance()->originalNodeBox(id, node.get());
    if (!box.isValid())
        return result;
    vgx::CMatrix4f m = nodeTransform(node.get());
    // Kept as stored animations show it: with an identity node transform
    // the moves composed earlier in the frame are not taken into the box.
    if (m.IsIdentity())
        return box;
    m = m * Animations::instance()->frameTransform(id);
    std::vector<vgx::CVec3f> points;
    appendMovedCorners(box, m, points);
    OrientedBox::fromPoints(result, points);
    return result;
}

const OrientedBox &AniAction::cachedAnimatedBox() const
{
    AniActionManager *doc = AniActionManager::instance();
    Animations *compositor = Animations::instance();
    // Inputs compared in place; from the first that differs on they are
    // taken afresh and the box fitted again.
    static const vgx::CMatrix4f identity;
    const uint64_t generation = AniActionManager::nodeBoxGeneration();
    // Counts the nodes that are not null and indexes m_boxInputs and m_boxInputValues, which must
    // stay equal in length and order.
    size_t n = 0;
    bool same = m_boxKnown;
    for (const AniNodePtr &node : m_vecRelationNode) {
        if (!node)
            continue;
        const uint32_t id = aniObjectId(node.get());
        const vgx::CMatrix4f *ownPtr = node->GetTransform();
        const vgx::CMatrix4f &own = ownPtr ? *ownPtr : identity;
        const vgx::CMatrix4f *framePtr = compositor->findFrameTransform(id);
        const vgx::CMatrix4f &frame = framePtr ? *framePtr : identity;
        if (same && n < m_boxInputs.size()) {
            const BoxInput &was = m_boxInputs[n];
            // A valid rest box stays cached, unchanged, within a generation.
            bool boxSame = was.id == id && was.doc == doc && was.boxGeneration == generation && was.boxValid;
            if (!boxSame) {
                const OrientedBox box = doc->originalNodeBox(id, node.get());
                // A bytewise comparison, as for the matrices: values that are equal but stored
                // differently, such as 0 and -0, merely cost another fit.
                boxSame = std::memcmp(&m_boxInputValues[n].box, &box, sizeof(OrientedBox)) == 0;
            }
            if (boxSame && sameMatrix(own, was.ownIdentity, n, &BoxInputValues::own) &&
                sameMatrix(frame, was.frameIdentity, n, &BoxInputValues::frame)) {
                ++n;
                continue;
            }
        }
        // Stays false for the remaining nodes, so they are taken afresh without being compared.
        same = false;
        BoxInput input;
        BoxInputValues values;
        input.id = id;
        input.doc = doc;
        input.boxGeneration = generation;
        values.box = doc->originalNodeBox(id, node.get());
        input.boxValid = values.box.isValid();
        values.own = own;
        values.frame = frame;
        // Lets the next call compare against the shared identity in sameMatrix() without loading
        // the stored matrix.
        input.ownIdentity = std::memcmp(own.m, identity.m, sizeof(own.m)) == 0;
        input.frameIdentity = std::memcmp(frame.m, identity.m, sizeof(frame.m)) == 0;
        if (n < m_boxInputs.size()) {
            m_boxInputs[n] = input;
            m_boxInputValues[n] = values;
        } else {
            m_boxInputs.push_back(input);
            m_boxInputValues.push_back(values);
        }
        ++n;
    }
    // The count catches nodes dropped from the end: with three inputs kept and two nodes left,
    // both compare equal, but the box still has to be fitted again.
    if (!same || n != m_boxInputs.size()) {
        m_boxInputs.resize(n);
        m_boxInputValues.resize(n);
        m_box = animatedBox();
        m_boxCentre = m_box.isValid() ? m_box.center() : vgx::CVec3f(0, 0, 0);
        // Set for an invalid box too, so an action without usable nodes does not fit again on
        // every call.
        m_boxKnown = true;
    }
    return m_box;
}

bool AniAction::sameMatrix(const vgx::CMatrix4f &now, bool wasIdentity, size_t input,
                           vgx::CMatrix4f BoxInputValues::*kept) const
{
    static const vgx::CMatrix4f identity;
    const vgx::CMatrix4f &was = wasIdentity ? identity : m_boxInputValues[input].*kept;
    return std::memcmp(was.m, now.m, sizeof(now.m)) == 0;
}

const vgx::CVec3f &AniAction::cachedAnimatedCentre() const
{
    // Called for its effect: it brings m_boxCentre up to date before that is returned.
    cachedAnimatedBox();
    return m_boxCentre;
}

OrientedBox AniAction::animatedBox() const
{
    std::vector<vgx::CVec3f> points;
    AniActionManager *doc = AniActionManager::instance();
    Animations *compositor = Animations::instance();
    for (const AniNodePtr &node : m_vecRelationNode) {
        if (!node)
            continue;
        const uint32_t id = aniObjectId(node.get());
        const OrientedBox box = doc->originalNodeBox(id, node.get());
        if (!box.isValid())
            continue;
        // Corners of all nodes go into one list and a single box is fitted to them, not one box
        // per node. Nodes without a valid rest box add nothing, and if none has one, the result
        // stays a default box.
        appendMovedCorners(box, nodeTransform(node.get()) * compositor->frameTransform(id), points);
    }
    OrientedBox result;
    if (!points.empty())
        OrientedBox::fromPoints(result, points);
    return result;
}
