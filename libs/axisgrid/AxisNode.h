#pragma once
#include "LattanExport.h"

#include <vgx/CColor.h>
#include <vgx/CCurve2d.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRay3f.h>
#include <vgx/CRefPtr.h>

#include <cstdint>
#include <vector>

class AxisTextSet;

// One hit of a pick ray on an axis curve.
struct AxisRayHit {
    vgx::CRefPtr<vgx::CCurve2d> curve;
    double t = 0;
};

// Scene root of every axis net; its children are the net's decorations.
class LATTAN_EXPORT AxisNode : public vgx::CGroupNode {
public:
    explicit AxisNode(double value);

    // Up to four hits of the ray on the net's curves; the base has none.
    virtual bool IntersectRay(const vgx::CRay3f &ray, float tolerance, double further, std::vector<AxisRayHit> &hits);
    virtual void ReservedHook1();
    virtual void ReservedHook2();
    virtual void ReservedHook3();
    virtual void CollectTexts(AxisTextSet &texts);
    // Depth function 7 (always) when on, 1 (less) when off.
    virtual void SetAlwaysOnTop(bool on);
    virtual void UpdateDisplay(double a, double b, double c);
    // 0 orthogonal, 1 oblique, 2 arc, 3 other net, 4 none.
    virtual int32_t GetNetType() const;

    // UpdateDisplay, then the library-wide on-top flag.
    void Refresh(double a, double b, double c);
    // 0 first list, 1 second list, 2 both; other kinds do nothing.
    void RemoveListedChildren(int kind);
    void SetChildrenVisible(bool visible);
    void SetColor(const vgx::CColor &colour);
    void SetTextSize(float size);
    // Adds (on) or removes (off) dashed copies of the axis visuals that show
    // only where the axes lie behind other geometry.
    void SetShowHidden(bool on);

    std::vector<vgx::CSceneNode *> &FirstList() { return m_firstList; }
    std::vector<vgx::CSceneNode *> &SecondList() { return m_secondList; }
    double GetHitElevation() const { return m_hitElevation; }
    void SetHitElevation(double z) { m_hitElevation = z; }
    double GetValue() const { return m_value; }
    const vgx::CColor &GetColor() const { return m_colour; }
    bool IsShowHidden() const { return m_showHidden; }
    float GetTextSize() const { return m_textSize; }
    bool AreChildrenVisible() const { return m_childrenVisible; }

protected:
    ~AxisNode() override;

private:
    void removeRefVisuals();

    double m_hitElevation = 0;
    double m_value;
    std::vector<vgx::CSceneNode *> m_firstList;
    std::vector<vgx::CSceneNode *> m_secondList;
    vgx::CColor m_colour;
    bool m_showHidden = false;
    // Starts defined so that the first SetTextSize compares a known value.
    float m_textSize = 0;
    bool m_childrenVisible = true;
};

// Process-wide state sets of the axis nodes: true gives the depth-tested
// set, false the overlay set (depth test off, function 7).
LATTAN_EXPORT vgx::CRefPtr<vgx::CStateSet> getAxisNodeStateSet(bool depthTested);
