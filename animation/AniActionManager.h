#pragma once
#include "AniAction.h"
#include "AniObserver.h"
#include "OrientedBox.h"
#include "TTSSetting.h"
#include "UndoStep.h"

#include <Singleton.h>

#include <vgx/CStateSet.h>

#include <QHash>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <map>
#include <unordered_map>
#include <vector>

class AniJsonMembers;
class AniKeyFrameEditor;
class AniObserver;
class AniProgress;

namespace vgx {
class CGroupNode;
}

// The animation document (its stored text is read and written by the codec
// of AnimationDocument.h; the frame compositor is Animations): the one registry of the actions of the open
// animation, with ids, tree order through list indices, observers, undo
// and redo, the binding to the scene nodes of the loaded model and the
// document-wide settings. Two documents exist: the workspace's primary one
// and the secondary one of the user-animation window; instance() returns
// the selected one. GUI thread only.
class AniActionManager : public Singleton<AniActionManager>
{
public:
    // The observer events, under the names the document's code uses.
    static constexpr AniEvent EventAdded = AniEventAdded;
    static constexpr AniEvent EventRemoved = AniEventRemoved;
    static constexpr AniEvent EventChanged = AniEventChanged;
    static constexpr AniEvent EventUndoState = AniEventUndoState;

    AniActionManager();
    ~AniActionManager() override;

    // Instances.
    static AniActionManager *instance();
    static void selectInstance(bool secondary);
    static void destroyInstance();
    // The workspace's own document, whichever is selected: what page-level
    // saves and keys address while the secondary one is open.
    static AniActionManager *primaryInstance();
    // The secondary document when it exists; never creates it.
    static AniActionManager *secondaryInstance();

    // Registry.
    uint32_t addAction(AniAction *action, bool recordUndo = true);
    bool removeAction(uint32_t id);
    AniAction *action(uint32_t id) const;
    AniAction *cameraAction() const;
    // Every entry in ascending id order, null entries included.
    std::vector<AniAction *> allActions() const;
    std::vector<AniAction *> groupMembers(const AniAction *group) const;
    AniAction *currentAction() const;
    uint32_t currentTime() const { return m_unCurTime; }
    void clear();

    // Observers.
    void addObserver(AniObserver *observer);
    void removeObserver(AniObserver *observer);
    // Takes the observer off both documents (those that exist).
    static void removeObserverEverywhere(AniObserver *observer);
    void clearObservers();
    void notify(AniEvent event, AniAction *action);

    // Settings.
    int snapMode() const { return m_nSnapMode; }
    bool isByPart() const { return m_bByPart; }
    void setByPart(bool on) { m_bByPart = on; }
    Json::Value skyData() const { return m_skyData; }
    void setSkyData(const Json::Value &value) { m_skyData = value; }
    TTSSetting &textToSpeechSettings() { return m_ttsSetting; }
    int viewHeight() const { return m_nViewHeight; }
    void setViewHeight(int height) { m_nViewHeight = height; }
    // The height overlays and labels are laid out for: the view height,
    // the compositor's viewport while none was given, else 666 (scale 1).
    int overlayViewHeight() const;
    bool isModified() const { return m_bModified; }
    void setModified(bool on) { m_bModified = on; }
    int version() const { return m_nVersion; }

    // Undo and redo.
    void recordUndo(uint32_t id);
    bool undo();
    bool redo();
    bool undoWithoutRedo();
    // True when the newest undo step holds the state of the action before
    // that step (its adding included).
    bool topUndoStepHolds(uint32_t id) const;
    bool applyUndoStep(UndoStep &step);
    bool canUndo() const { return !m_vecUndo.empty(); }
    bool canRedo() const { return !m_vecRedo.empty(); }
    void setUndoMerging(bool on) { m_bMergeUndo = on; }
    bool isUndoMerging() const { return m_bMergeUndo; }
    void clearUndoStack();
    void clearRedoStack();
    int undoStepCount() const { return int(m_vecUndo.size()); }
    int redoStepCount() const { return int(m_vecRedo.size()); }

    // Scene binding.
    // Both report their steps to progress, where one is given.
    std::vector<AniNodePtr> buildSceneNodes(vgx::CGroupNode *root, vgx::CGroupNode *target,
                                            AniProgress *progress = nullptr);
    void collectNodesByKey(vgx::CSceneNode *node, std::map<QString, AniNodeList> &groups);
    void rebuildNodeMap(const AniNodeList &nodes);
    void setModel(vgx::CGroupNode *root, vgx::CGroupNode *target, AniProgress *progress = nullptr);
    const std::map<uint32_t, AniNodePtr> &nodeMap() const { return m_mapNode; }
    vgx::CSceneNode *nodeById(uint32_t objectId) const;
    vgx::CSceneNode *nodeByKey(const QString &key) const;
    void setKeyTextModel(bool on) { m_bKeyTextModel = on; }
    bool isKeyTextModel() const { return m_bKeyTextModel; }
    void saveOriginalStateSets(vgx::CSceneNode *node);
    const std::vector<vgx::CRefPtr<vgx::CStateSet>> &originalStateSets(vgx::CSceneNode *node);
    // Changes whenever the saved original state sets of any document may
    // have changed: what was read from them can be kept while it stays.
    static uint64_t originalStateSetsGeneration() { return s_stateSetsGeneration; }
    // Changes whenever cached rest boxes are dropped: a box read within one
    // generation stays as it was.
    static uint64_t nodeBoxGeneration() { return s_nodeBoxGeneration; }
    static void collectVertices(vgx::CSceneNode *node, std::vector<vgx::CVec3f> &points);
    OrientedBox nodesBox(const AniNodeList &nodes, int mode);
    OrientedBox originalNodeBox(uint32_t objectId, vgx::CSceneNode *node = nullptr);
    vgx::CVec3f nodesCenter(const AniNodeList &nodes);
    vgx::CVec3f actionCenter(const AniAction *action);
    vgx::CVec3f nodeCenter(const AniNodePtr &node, int mode);
    std::vector<vgx::CVec3f> pathSamplePoints(AniAction *action);

    // Shows the animation at time t: resets the compositor, updates the
    // camera action (when asked), then the other actions in tree order
    // with the grow actions last, and writes the frame once.
    void applyAt(uint32_t t, bool apply = true, bool camera = true, bool keepTime = false);
    // Lays the overlays and dimension labels out again for the view height
    // (after a resize, before a video export).
    void refreshOverlays();

    // The action tree. Children in list-index order, logos left out.
    std::vector<AniAction *> childActions(uint32_t parentId) const;
    // The largest last key time over all actions; 0 for none.
    uint32_t totalDuration() const;
    // The shown logo whose overlay covers the point of a view of the size
    // (edges included); null when none does.
    AniAction *logoAt(const QPoint &point, int viewWidth, int viewHeight) const;
    // Moves the actions, in the order given, to a row among the children
    // of parentId, as one undo step. False when nothing names an action,
    // the parent names none, or the parent is one of the moved actions or
    // lies inside one (a group cannot go into itself).
    bool moveActions(const std::vector<uint32_t> &ids, int row, uint32_t parentId);
    bool moveActionsUp(const std::vector<uint32_t> &ids);
    bool moveActionsDown(const std::vector<uint32_t> &ids);
    // Lays the actions end to end in time: mode 0 forward from the first,
    // mode 1 backward from the last; one undo step per action moved.
    void autoSortTime(const std::vector<uint32_t> &ids, unsigned mode);
    // Renames the actions with the ids as one undo step.
    void batchRename(const std::map<uint32_t, QString> &names);
    // The animation brush: copies the source element's actions (not its
    // subtitles, dimensions, pictures, logos or follow actions) onto the
    // targets as one undo step.
    void copyActionsToNodes(vgx::CSceneNode *source, const AniNodeList &targets);
    // Narrates the enabled narrated subtitles through the installed speech
    // service for the video export: files gets each one's MP3 by its start
    // time, and a span that follows the speech takes its length (no undo
    // step). Empty on success, else the service's error text; the folder
    // is created.
    QString synthesizeSubtitleSpeech(const QString &folder, std::map<uint32_t, QString> &files);
    // The texts synthesizeSubtitleSpeech speaks, in its order.
    QStringList spokenSubtitleTexts() const;
    // Those texts by start time, as synthesizeSubtitleSpeech keys their files.
    std::map<uint32_t, QString> spokenSubtitles() const;
    void rebuildFollowLinks();
    void evaluateTransformsAt(uint32_t t);

    // The stored form. saveDocument writes into a null value; loadDocument
    // adds what the value holds to the (emptied) document and takes its
    // settings. A value of the wrong shape leaves the document as it was
    // before and gives false.
    void saveDocument(Json::Value &document);
    // The stored text of what saveDocument writes (encodeAnimationDocument
    // of it, the same bytes), written without the value.
    QString encodedDocument(bool *tooLarge = nullptr);
    bool loadDocument(const Json::Value &document);
    // The same, with the actions' key frames moved out of the value.
    bool loadDocument(Json::Value &&document);
    // A stored text (encodedDocument's) read into the document: what
    // decodeAnimationDocument and loadDocument do together, with the same
    // result, read straight from the text when it is plain compact JSON.
    bool loadStoredText(const QString &text);
    // movable, when given, is document itself, whose key frames may be taken.
    std::vector<AniAction *> readActions(const Json::Value &document, int &version, bool &byPart,
                                         Json::Value *movable = nullptr);
    void writeDocumentMembers(AniJsonMembers &out);

    // Reader of the older stored layout of an action (objects with
    // "m_strName"), installed by the stored form; without one such objects
    // are left unread.
    using LegacyActionReader = std::function<void(const Json::Value &, AniAction *)>;
    static void setLegacyActionReader(LegacyActionReader reader);
    void readLegacyAction(const Json::Value &object, AniAction *action);

private:
    static void readSettings(const Json::Value &document, int &version, bool &byPart);
    bool loadActions(const Json::Value &document,
                     const std::function<std::vector<AniAction *>(int &, bool &)> &readList);
    AniAction *liveAction(uint32_t id) const;
    void adoptUnreachableActions();
    // An id no action holds: the next id, or the lowest free one once ids
    // reached the top of the range.
    uint32_t freshId() const;
    // Position among its siblings in the tree; -1 when not among them.
    int siblingRow(const AniAction *action) const;
    void beginDeferredApply();
    void endDeferredApply();

    std::map<uint32_t, AniAction *> m_mapAction;
    // The order of a tick, kept from tick to tick while it holds: the
    // actions to update in turn, taken at a generation of the action map
    // (which counts its changes) and a role stamp of the actions.
    struct TickPlan
    {
        std::vector<AniAction *> cameras, inTreeOrder, grow;
        size_t actions = 0;
        uint64_t generation = 0;
        uint64_t roles = 0;
    };
    // Every entry put into or dropped from the action map goes through
    // these: the kept tick order holds while the generation stays.
    void putAction(uint32_t id, AniAction *action)
    {
        m_mapAction[id] = action;
        ++m_actionsGeneration;
    }
    void dropAction(uint32_t id)
    {
        m_mapAction.erase(id);
        ++m_actionsGeneration;
    }
    bool tickPlanHolds(const TickPlan &plan) const;
    void buildTickPlan(TickPlan &plan) const;
    TickPlan m_tickPlan;
    uint64_t m_actionsGeneration = 1;
    uint32_t m_unNextID = 1;
    bool m_bModified = false;
    uint32_t m_unCurTime = 0;
    std::vector<UndoStep> m_vecUndo;
    std::vector<UndoStep> m_vecRedo;
    bool m_bMergeUndo = false;
    std::list<AniObserver *> m_lsObserver;
    // Where notify puts events while a read may still be undone.
    std::vector<std::pair<AniEvent, AniAction *>> *m_heldEvents = nullptr;
    std::unordered_map<uint32_t, OrientedBox> m_mapNodeBox;
    std::map<uint32_t, AniNodePtr> m_mapNode;
    // m_mapNode's ids and nodes in one sorted run, for lookups.
    std::vector<std::pair<uint32_t, vgx::CSceneNode *>> m_nodeIndex;
    std::map<QString, AniNodePtr> m_mapKeyNode;
    QHash<quint64, std::vector<vgx::CRefPtr<vgx::CStateSet>>> m_hashStateSet;
    static inline uint64_t s_stateSetsGeneration = 1;
    static inline uint64_t s_nodeBoxGeneration = 1;
    int m_nSnapMode = 1;
    int m_nVersion = 1;
    bool m_bByPart = false;
    AniKeyFrameEditor *m_pKeyFrameEdit = nullptr;
    AniObserver *m_pKeyFrameEditObserver = nullptr;
    Json::Value m_skyData;
    TTSSetting m_ttsSetting;
    int m_nViewHeight = 0;
    bool m_bKeyTextModel = false;
    // While an undo step is applied, re-applies wait for its end: one
    // frame instead of one per restored action.
    int m_nDeferApply = 0;
    bool m_bApplyPending = false;
    // Follow links asked for while applying is deferred, built once at its end.
    bool m_bFollowLinksPending = false;
};
