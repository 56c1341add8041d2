#pragma once
// What one element shows over time in one viewport: timed entries written
// by the schedule movies of its tasks, applied at the simulated time.
#include <EdoNode.h>
#include <SimViewport.h>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <QList>

#include <map>

struct StateEntry
{
    // Laid as the element's temporary state set; none leaves it alone.
    vgx::CRefPtr<vgx::CStateSet> material;
    bool visible = true;
    int stateType = 1;
    bool isNeedClip = false;
    // The element shows its own material.
    bool isDefault = false;
    // 1 build, 2 demolish.
    int consType = 1;
    int feature = 0;
    // Alpha for EdoNode::setTransparency.
    int tran = 255;
    quint64 taskId = 0;
    int ganttRow = 0;
};

class ElementStateTrack : public SimElementTrack
{
public:
    using Entries = std::map<double, StateEntry>;

    ElementStateTrack() = default;
    // Restores and hides the element unless the model is about to be reset.
    ~ElementStateTrack() override;

    void apply(double ms) override;
    double quietUntil() const override;
    void removeTask(quint64 taskId);

    // Files an entry; a before-entry at time 0 goes through fileBefore.
    void file(double key, const StateEntry &entry)
    {
        m_entries[key] = entry;
        m_held = nullptr;
        SimViewport::noteTrackChange();
    }
    // Only one before-entry holds time 0: the smaller gantt row's; the
    // other waits in the shadowed list.
    void fileBefore(const StateEntry &entry);

    quint64 elementId() const;
    const Entries &entries() const { return m_entries; }
    const QList<StateEntry> &shadowed() const { return m_shadowed; }
    int currentIndex() const { return m_currentIndex; }

    EdoNode *node() const { return m_node.get(); }
    void setNode(EdoNode *node)
    {
        m_node = node;
        m_held = nullptr;
        SimViewport::noteTrackChange();
    }
    bool ownMaterialOnly() const { return m_ownMaterialOnly; }
    void setOwnMaterialOnly(bool on)
    {
        m_ownMaterialOnly = on;
        SimViewport::noteTrackChange();
    }

    // The growth clip of a node at a fraction of its task: true with the
    // plane when one applies (only while a simulation plays, feature >= 2).
    static bool computeGrowthClip(EdoNode *node, int feature, double fraction, int consType, double plane[4]);

private:
    void setGrowthClip(const StateEntry &entry, double fraction);
    // The refresh of the interval applied last when t still lies in it
    // and no earlier interval holds it (what the scan would find).
    bool refreshHeld(double t, int claims);
    void hold(const StateEntry *entry, double from, double to, bool last);

    Entries m_entries;
    QList<StateEntry> m_shadowed;
    vgx::CRefPtr<EdoNode> m_node;
    int m_currentIndex = -1;
    bool m_ownMaterialOnly = false;
    // The entry applied last with its span; null after any change of the
    // entries.
    const StateEntry *m_held = nullptr;
    double m_heldFrom = 0, m_heldTo = 0;
    bool m_heldLast = false;
    bool m_heldFirst = false;
    // Of the held entry, read at every tick without going to the entry.
    bool m_heldVisible = true;
    bool m_heldGrows = false;
};
