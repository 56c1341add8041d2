#pragma once
#include <vgx/CGroupNode.h>
#include <vgx/CPlaneCoef.h>
#include <vgx/CRefPtr.h>
#include <vgx/CRenderable.h>
#include <vgx/CStateSet.h>

#include <QSet>

#include <optional>
#include <vector>

class Edo;

// Scene node of one element: a group whose children are its visual nodes.
// Its looks are laid on in independent layers, each undone on its own:
// - a temporary state set (schedule or procedure colour),
// - the selection highlight above it,
// - a clip plane,
// - a transparency (alpha 0 clear ... 255 opaque) that keeps the colours:
//   the element's renderables get copies of their own sets with the alpha
//   taken down, and a laid colour gets the same alpha.
// The renderables' own sets come back exactly when the layers are taken off.
class EdoNode : public vgx::CGroupNode
{
public:
    explicit EdoNode(Edo *edo = nullptr) : m_edo(edo) {}

    Edo *getEdo() const { return m_edo; }
    void setEdo(Edo *edo) { m_edo = edo; }
    // The element's id, or the tag's object id for a node without one.
    quint64 edoId() const;

    void setHide(bool hide) { SetVisible(!hide); }
    bool isHide() const { return !IsVisible(); }

    void setTempStateSet(vgx::CStateSet *s);
    void restoreStateSet();
    vgx::CStateSet *tempStateSet() const { return m_temp.get(); }
    void setHighlight(vgx::CStateSet *s);
    void clearHighlight() { setHighlight(nullptr); }
    vgx::CStateSet *highlight() const { return m_highlight.get(); }
    void setClipPlane(double a, double b, double c, double d);
    void removeClipPlane();
    std::optional<vgx::CPlaneCoef> getClipPlane() const { return m_clip; }

    // 255 (or more) gives the element its own opacity back; below 0 counts
    // as 0.
    void setTransparency(int alpha);
    int transparency() const { return m_alpha; }
    // True when the node is at alpha (clamped as setTransparency clamps it)
    // and no part's laid set was replaced since: setting it again would
    // change nothing.
    bool showsTransparency(int alpha) const;
    // The nodes now below 255, of every viewer: kept by setTransparency and
    // the destructor, so a clear need not visit opaque nodes. Scene nodes
    // live on the GUI thread.
    static const QSet<EdoNode *> &seeThroughNodes();

protected:
    ~EdoNode() override;

private:
    struct LaidSet {
        vgx::CRefPtr<vgx::CRenderable> renderable;
        vgx::CRefPtr<vgx::CStateSet> own, laid;
    };

    void rebuild();
    void layTransparency();
    void restoreOwnSets();

    Edo *m_edo;
    vgx::CRefPtr<vgx::CStateSet> m_temp, m_highlight;
    std::optional<vgx::CPlaneCoef> m_clip;
    int m_alpha = 255;
    // Parts drawn from another node's (shared) content: their renderables
    // are not the element's own, so their transparency goes on the node.
    bool m_sharedContent = false;
    vgx::CColor m_sharedColour;
    std::vector<LaidSet> m_laid;
};
