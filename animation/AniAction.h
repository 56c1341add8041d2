#pragma once
#include "AniActionKinds.h"
#include "KeyFrame.h"
#include "OrientedBox.h"

#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

using AniNodePtr = vgx::CRefPtr<vgx::CSceneNode>;
using AniNodeList = std::vector<AniNodePtr>;
using KeyFrameMap = std::map<uint32_t, KeyFrame>;

// An action's key frames, shared with its copies until one of them writes
// (copy on write). Reads go through the const map; every write goes
// through edit(), which first takes a copy of its own when shared. The
// stamp names the content: equal stamps, equal key frames.
class SharedKeyFrames
{
public:
    using const_iterator = KeyFrameMap::const_iterator;
    using const_reverse_iterator = KeyFrameMap::const_reverse_iterator;

    SharedKeyFrames() = default;
    SharedKeyFrames &operator=(const KeyFrameMap &frames)
    {
        edit() = frames;
        return *this;
    }

    const KeyFrameMap &get() const { return m_data ? m_data->frames : none(); }
    KeyFrameMap &edit();
    // 0 while there never were key frames.
    uint64_t stamp() const { return m_stamp; }

    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_reverse_iterator rbegin() const { return get().rbegin(); }
    const_reverse_iterator rend() const { return get().rend(); }
    const_iterator find(uint32_t t) const { return get().find(t); }
    const_iterator lower_bound(uint32_t t) const { return get().lower_bound(t); }
    size_t size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    size_t count(uint32_t t) const { return get().count(t); }

    KeyFrame &operator[](uint32_t t) { return edit()[t]; }
    size_t erase(uint32_t t) { return count(t) ? edit().erase(t) : 0; }
    void clear()
    {
        if (!empty())
            edit().clear();
    }
    void swap(KeyFrameMap &frames) { edit().swap(frames); }

private:
    struct Data
    {
        KeyFrameMap frames;
        uint64_t stamp = 0;
    };
    static const KeyFrameMap &none();
    std::shared_ptr<Data> m_data;
    // m_data->stamp, kept here too: a frame reads it without going to the data.
    uint64_t m_stamp = 0;
};

// The element's object id of a scene node, as the document keys it.
inline uint32_t aniObjectId(const vgx::CSceneNode *node) { return uint32_t(node->Tag().GetObjID()); }

// Base of every animation action: a named item of the action tree with key
// frames on the time line, the scene nodes it acts on and the flags that
// decide how its time runs. A group is a plain action of kind 0 with its
// group flag set; every other kind is a subclass.
//
// Change protocol: an edit of a registered action (id not 0) first hands
// the action to the document's undo recorder, then changes it, then calls
// changed(), which re-applies the document at its current time and tells
// the observers. Unregistered actions change silently.
class AniJsonMembers;

class AniAction
{
public:
    explicit AniAction(int aniType = AniKindPlain);
    // Shares the scene nodes and copies everything else deeply; the copy
    // has no node schedule until its first change.
    AniAction(const AniAction &o);
    AniAction &operator=(const AniAction &) = delete;

    // Virtual operations, in the order every kind keeps them.
    virtual ~AniAction();
    virtual void fromJson(const Json::Value &object);
    // fromJson, with the key frames' data moved out of object, not copied.
    void readJson(Json::Value &object);
    // The members of the stored object, for either stored form.
    virtual void writeMembers(AniJsonMembers &out) const;
    // Puts the state between key frames keyA and keyB (indices into
    // keyFrameTimes) at the ratio into the compositor for document time t.
    virtual bool applyFrame(uint32_t t, float ratio, int keyA, int keyB);
    // Applies the action at a document time; true when something was
    // applied.
    virtual bool update(uint32_t t);
    virtual void moveKeyFrame(uint32_t oldTime, uint32_t newTime, bool record);
    virtual AniAction *clone() const;
    virtual void setLoop(bool on);
    virtual void setPingPong(bool on);
    virtual void keyFrameTimes(std::vector<uint32_t> &times, bool applyCycle) const;
    virtual void changed(bool reapply);
    // Removes whatever the action put into the viewer itself.
    virtual void detachFromView();
    virtual uint32_t localTime(uint32_t t, bool &reverse) const;
    // Asks for the lists update() reads (the action itself first through
    // prefetchObject()), so that a tick over many actions waits on several
    // of them at once, not on one after the other.
    virtual void prefetchFrameData() const;

    void prefetchObject() const;
    // The related nodes, once prefetchFrameData() brought their list.
    void prefetchNodes() const;

    // The stored object into a value.
    void toJson(Json::Value &object) const;

    // Plain queries.
    uint32_t id() const { return m_unID; }
    uint32_t parentId() const { return m_parentID; }
    const QString &name() const { return m_strName; }
    bool isGroup() const { return m_bGroup; }
    bool isEnabled() const { return m_bEnabled; }
    bool isLoop() const { return m_bLoop; }
    bool isPingPong() const { return m_bRecp; }
    int aniType() const { return m_aniType; }
    int listIndex() const { return m_listIndex; }
    int orderType() const { return m_orderType; }
    const std::vector<int32_t> &vecOrder() const { return m_vecOrder; }
    int cycle() const { return m_cycle; }
    bool holdBeforeFirst() const { return m_holdBeforeFirst; }
    bool holdAfterLast() const { return m_holdAfterLast; }
    const std::multimap<int32_t, AniNodePtr> &nodeSchedule() const { return m_nodeSchedule; }
    QString typeShortName() const;
    AniNodeList relatedNodes() const { return m_vecRelationNode; }
    // The same lent, for a frame's walk: valid until the nodes change.
    const AniNodeList &relatedNodeList() const { return m_vecRelationNode; }
    bool hasRelatedElement(const vgx::CSceneNode *node) const;
    const KeyFrameMap &keyFrames() const { return m_mapKeyFrameData.get(); }
    int keyFrameCount() const { return int(m_mapKeyFrameData.size()); }
    // An empty key frame when there is none; valid until the key frames change.
    const KeyFrame &firstKeyFrame() const;
    const KeyFrame &lastKeyFrame() const;
    // Read several times per action and frame: from the key span.
    uint32_t startTime() const { return keySpan().first; }
    uint32_t endTime() const { return keySpan().last; }
    uint32_t duration() const
    {
        const KeySpan &k = keySpan();
        return k.count >= 2 ? k.last - k.first : 0;
    }
    uint32_t keyFrameTimeAt(int index) const;
    int keyFrameIndex(uint32_t time) const;
    bool hasKeyFrame(uint32_t time) const { return m_mapKeyFrameData.count(time) != 0; }
    KeyFrame keyFrameAtOrAfter(uint32_t time) const;

    // Plain stores: no undo step, no notice, no re-apply.
    void setId(uint32_t id) { m_unID = id; }
    void setParentId(uint32_t id) { m_parentID = id; }
    void setGroup(bool group)
    {
        m_bGroup = group;
        ++s_roleStamp;
    }
    void setAniType(int aniType)
    {
        m_aniType = aniType;
        ++s_roleStamp;
    }
    // Related nodes re-linked to a new model, without undo step or notice.
    void relinkRelatedNodes(const AniNodeList &nodes) { m_vecRelationNode = nodes; }

    // Edits (each one step of the change protocol).
    void setName(const QString &name);
    void setEnabled(bool on, bool preview = false);
    void setVecOrder(const std::vector<int32_t> &order);
    void setOrderType(int orderType);
    void setListIndex(int index);
    bool setListIndexAndParent(int index, uint32_t parent);
    void setRelatedNodes(const AniNodeList &nodes);
    int appendRelatedNodes(const AniNodeList &nodes);
    int removeRelatedNodes(const AniNodeList &nodes);
    void setKeyFrames(const KeyFrameMap &keyFrames);
    void setKeyFrame(const KeyFrame &keyFrame);
    bool updateKeyFrame(uint32_t time, const KeyFrame &keyFrame, bool record = true, bool preview = false);
    void removeKeyFrame(uint32_t time);
    bool offsetKeyFrames(int64_t delta);
    // Takes the timing of the action this one replaces when the user
    // changes an action's kind; records nothing.
    void convertKeyFramesFrom(const AniAction &old);

    // Timing.
    void findKeySegment(uint32_t lt, bool reverse, const std::vector<uint32_t> &times, int &keyA, int &keyB,
                        float &ratio) const;
    void updateNodeSchedule();
    // Boxes of related nodes as they stand in the frame being built.
    OrientedBox animatedNodeBox(const AniNodePtr &node) const;
    OrientedBox animatedBox() const;
    // animatedBox(), fitted again only when a node's rest box or transform
    // differs from the last call's.
    const OrientedBox &cachedAnimatedBox() const;
    // The centre of cachedAnimatedBox(), the origin when the box is invalid.
    const vgx::CVec3f &cachedAnimatedCentre() const;

    // Changes whenever the key frames may have changed (every change()
    // included), and differs between an action and its copy: values read
    // from the key frames can be kept while it stays the same.
    uint64_t keyRevision() const { return m_keyRevision; }

    // Changes whenever any action's list index, kind or group flag may have
    // changed (what decides its place in a tick).
    static uint64_t roleStamp() { return s_roleStamp; }

protected:
    // Changes the first key frame through fn (one undo step unless
    // previewing; nothing when fn leaves it as it was). The kinds that keep
    // their settings in the first key frame write them through here.
    template <class Fn>
    bool editFirstKeyFrame(Fn fn, bool preview = false)
    {
        if (m_mapKeyFrameData.empty())
            return false;
        KeyFrame first = m_mapKeyFrameData.begin()->second;
        if (!first.data.isObject())
            first.data = Json::Value(Json::objectValue);
        fn(first);
        return updateKeyFrame(first.time, first, true, preview);
    }
    bool writeFirstKey(const char *key, const Json::Value &value, bool preview = false)
    {
        return editFirstKeyFrame([&](KeyFrame &k) { k.data[key] = value; }, preview);
    }

    // Files this action into the document's undo step when registered.
    void record() const;
    // Marks values read from the key frames as out of date.
    void keyFramesTouched();
    // Period of localTime: the node slot when staggered, else the duration.
    uint32_t period() const { return m_cycle > 0 ? uint32_t(m_cycle) : duration(); }

    static inline uint64_t s_roleStamp = 1;

private:
    // The first and last key time and the count of key frames, read from
    // the key frames again only when their stamp changed (0 for none).
    struct KeySpan
    {
        bool known = false;
        uint64_t stamp = 0;
        uint32_t first = 0;
        uint32_t last = 0;
        size_t count = 0;
    };
    const KeySpan &keySpan() const
    {
        if (!m_keySpan.known || m_keySpan.stamp != m_mapKeyFrameData.stamp())
            readKeySpan();
        return m_keySpan;
    }
    void readKeySpan() const;

    // One related node as the box was last fitted: its rest box (known to
    // stand while the document's box generation does), its own transform
    // and the frame's composed one. What a frame reads to know the box
    // stands is kept apart, small: the full inputs are read only when a
    // matrix is not the identity or the rest box may have changed.
    struct BoxInput
    {
        uint32_t id = 0;
        bool boxValid = false;
        bool ownIdentity = false;
        bool frameIdentity = false;
        uint64_t boxGeneration = 0;
        const void *doc = nullptr;
    };
    struct BoxInputValues
    {
        OrientedBox box;
        vgx::CMatrix4f own;
        vgx::CMatrix4f frame;
    };
    // The matrix equals the one kept in the input's values (its member kept).
    bool sameMatrix(const vgx::CMatrix4f &now, bool wasIdentity, size_t input,
                    vgx::CMatrix4f BoxInputValues::*kept) const;

    // The members every frame reads come first, close together: a tick
    // over many actions reads few cache lines of each.
protected:
    bool m_bGroup = false;
    bool m_bEnabled = true;
    bool m_bLoop = false;
    bool m_bRecp = false;
    int m_aniType = 0;
    bool m_holdBeforeFirst = true;
    bool m_holdAfterLast = true;
    int32_t m_cycle = -1;
    AniNodeList m_vecRelationNode;
    SharedKeyFrames m_mapKeyFrameData;
    std::vector<int32_t> m_vecOrder;
    std::multimap<int32_t, AniNodePtr> m_nodeSchedule;

private:
    mutable KeySpan m_keySpan;
    // The inputs of cachedAnimatedBox().
    mutable std::vector<BoxInput> m_boxInputs;
    mutable vgx::CVec3f m_boxCentre{0, 0, 0};
    mutable bool m_boxKnown = false;

protected:
    uint32_t m_unID = 0;
    uint32_t m_parentID = 0;
    QString m_strName;
    int m_listIndex = 0;
    int32_t m_orderType = 1;

private:
    uint64_t m_keyRevision = 0;
    mutable std::vector<BoxInputValues> m_boxInputValues;
    mutable OrientedBox m_box;
};
