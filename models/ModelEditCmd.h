#pragma once
// What the move, rotate and scale commands share: the selection taken when
// they start (its nodes marked temporary so that picks pass through them,
// their transformations remembered), the bottom centre of its box as base
// point or pivot, storing the placements of placed models on a left click
// (result 1) and putting everything back on Esc (result 2).
#include "ModelRelateOwner.h"

#include <UICommand.h>
#include <vgx/CMatrix4.h>
#include <vgx/CRefPtr.h>
#include <vgx/CVec3.h>

#include <QHash>

class CRubberSymbol;
class EdoNode;
class SimModelViewer;

class ModelEditCmd : public UICommand
{
    Q_OBJECT
public:
    ~ModelEditCmd() override;

    // The context is the owner (a ModelRelateOwner pointer).
    bool Initial(int mode, void *context) override;
    int OnExecuting() override;
    int OnDeactivate(bool active) override;
    int OnKeyEvent(const vgx::CKeyEventArgs &event) override;
    int LeftMouseUp(const vgx::CMouseEventArgs &event) override;

    // Every selected node gets its remembered transformation back.
    virtual void restoreTransforms();

    const QHash<quint64, EdoNode *> &selectedNodes() const { return m_nodes; }
    const vgx::CVec3f &pivot() const { return m_pivot; }
    CRubberSymbol *rubberBand() const { return m_rubberBand.get(); }

protected:
    ModelEditCmd() = default;

    // Each selected node's transformation becomes remembered x m.
    void applyToSelection(const vgx::CMatrix4f &m);
    // The rubber band from the pivot to the mouse's point on the
    // horizontal plane through the pivot ((0, 0, 0) when the ray misses
    // it); returns that point.
    vgx::CVec3f dragRubberBand(const vgx::CMouseEventArgs &event);
    void removeRubberBand();
    bool screenToPlane(int x, int y, const vgx::CVec3f &planePoint, vgx::CVec3f &out) const;
    virtual void afterStore() {}

    ModelRelateOwner *m_owner = nullptr;
    SimModelViewer *m_viewer = nullptr;
    vgx::CVec3f m_pivot;
    vgx::CRefPtr<CRubberSymbol> m_rubberBand;
    QHash<quint64, EdoNode *> m_nodes;
    QHash<quint64, vgx::CMatrix4f> m_remembered;
};
