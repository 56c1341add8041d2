#pragma once
#include "ViewerBase.h"

#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>

#include <QHash>
#include <QSet>

#include <functional>

class Edo;

// Viewer of the building model: shows, hides, fades and highlights element
// nodes of the node table by floor, element type, system, flow segment or id.
//
// Flags (meanings chosen here):
// - exclusive: the elements outside the filter are hidden; false leaves
//   their visibility as it is.
// - highlightEdos (ids, append, zoomTo): append keeps the current
//   selection, zoomTo fits the view to the highlighted elements. The
//   elements go into the selection set; no selection signal is sent.
// Transparency values are alpha: 0 clear ... 255 opaque.
// Floor, type and segment filters leave placed models (floor 111) alone;
// filterPrimaryByMax3d governs those. Slice elements count only while
// setShowSliceEdo is on; then they stand in for their whole element.
class ModelViewer : public ViewerBase
{
    Q_OBJECT
public:
    using IdSet = QSet<quint64>;

    explicit ModelViewer(QWidget *parent = nullptr);
    ~ModelViewer() override;

    // Elements on the floors and of the types and, unless systems is empty,
    // of those systems. linked: another viewer given the same filter.
    void filterPrimary(const IdSet &floors, const IdSet &types, const IdSet &systems, bool exclusive = true,
                       ModelViewer *linked = nullptr);
    void filterPrimary(const IdSet &floors, const IdSet &types, ModelViewer *linked, bool exclusive);
    // These elements, on any floor.
    void filterPrimary(const IdSet &ids, bool exclusive);
    // Elements of the flow segments and types (and systems unless empty).
    void filterPrimaryBySegment(const IdSet &segments, const IdSet &types, const IdSet &systems, bool exclusive);
    // The placed models with these ids.
    void filterPrimaryByMax3d(const IdSet &ids, bool exclusive);

    void setEdosVisible(const IdSet &ids, bool visible, bool exclusive);
    void setTransparency(const IdSet &ids, int alpha);
    void clearAllTransparency();
    // The elements of the groups at alpha and every other see-through node
    // opaque: clearAllTransparency, then setTransparency of each group,
    // except that nodes already shown at alpha are left as they are.
    void setOnlyTransparent(const QList<IdSet> &groups, int alpha);
    // Takes every node's temporary state set off.
    void clearAllTempStateSet();

    void highlightEdos(const QHash<quint64, IdSet> &floorIds, bool append, bool zoomTo);
    void highlightEdos(const IdSet &ids, bool append, bool zoomTo);

    // Placed-model group nodes by the model file's unique id.
    QHash<quint64, vgx::CRefPtr<vgx::CRefGroupNode>> &placedModelGroups() { return m_placedModels; }

private:
    using Governs = std::function<bool(quint64 floor)>;
    using Matches = std::function<bool(quint64 id, const Edo *edo)>;

    void filterNodes(const Governs &governs, const Matches &matches, bool exclusive);
    bool sliceAllowed(const Edo *edo) const;
    void highlightNodes(const QList<EdoNode *> &nodes, bool append, bool zoomTo);
    void forEachNode(const std::function<void(EdoNode *)> &f);
    void clearTransparencyExcept(const std::function<bool(EdoNode *)> &keep);

    QHash<quint64, vgx::CRefPtr<vgx::CRefGroupNode>> m_placedModels;
};
