#pragma once
#include "PXMAuxAxis.h"

#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <string>

// Fields and answers every auxiliary-axis kind shares: its curve (held, or
// read through the record's curve slot), settings, label text and mode,
// reference, vertex, angle, text position and direction net.
class LATTAN_EXPORT AuxAxisCommon : public PXMAuxAxis {
public:
    AuxAxisCommon(PXMDirAxisNet *dirNet, vgx::CRefPtr<vgx::CCurve2d> curve, AxisDisplaySettings *settings,
                  const std::wstring &label, int32_t labelMode);
    // The curve is read through the slot on every call (not held).
    AuxAxisCommon(PXMDirAxisNet *dirNet, const vgx::CRefPtr<vgx::CCurve2d> *slot, AxisDisplaySettings *settings,
                  const std::wstring &label, int32_t labelMode);

    vgx::CRefPtr<vgx::CCurve2d> GetCurve() const override;
    std::wstring GetName() const override { return m_label; }
    void SetName(const std::wstring &name) override { m_label = name; }
    int32_t GetLabelMode() const override { return m_labelMode; }
    void SetLabelMode(int32_t mode) override { m_labelMode = mode; }
    AxisDisplaySettings *GetStyle() const override { return m_settings; }
    PXMDirAxisNet *GetDirNet() const override { return m_dirNet; }
    void SetRefInfo(const AxisLineRefInfo &info) override { m_ref = info; }
    const AxisLineRefInfo *GetRefInfo() const override { return &m_ref; }

    void SetVertex(const vgx::CVec3d &v) { m_vertex = v; }
    const vgx::CVec3d &GetVertex() const { return m_vertex; }
    void SetAngle(double degrees) { m_angle = degrees; }
    double GetAngle() const { return m_angle; }
    void SetTextPosition(const vgx::CVec2d &p) { m_textPos = p; }
    const vgx::CVec2d &GetTextPosition() const { return m_textPos; }

protected:
    ~AuxAxisCommon() override = default;

    // A PXMAxisArc for an arc, else a PXMAxisStraightLine, in auxAxisColor.
    void addVisualByCurve();
    void addArcVisual();
    void addStraightVisual();
    // Labels by mode (1 start, 2 end, 3 both, start first) at the curve's
    // ends when the label text is not empty; reduced shortens the leader to
    // 0.6 for the call.
    void addModeLabels(bool reduced);
    // The reference line through the axis manager; null when none.
    const PXMAxisLineDec *referenceLine() const;
    // Arc from the reference direction to the axis direction about the
    // vertex, its ticks and the angle text.
    void buildAngleDimension(const vgx::CVec2d *fixedReference);

    AxisDisplaySettings *m_settings;
    std::wstring m_label;
    int32_t m_labelMode;
    PXMDirAxisNet *m_dirNet;
    AxisLineRefInfo m_ref;
    vgx::CVec3d m_vertex{0, 0, 0};
    double m_angle = 0;
    vgx::CVec2d m_textPos{0, 0};

private:
    void addVisual(bool arc);

    vgx::CRefPtr<vgx::CCurve2d> m_curve;
    const vgx::CRefPtr<vgx::CCurve2d> *m_slot = nullptr;
};
