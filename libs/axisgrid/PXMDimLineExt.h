#pragma once
#include "LattanExport.h"

#include <vgx/CGroupNode.h>
#include <vgx/CVec3.h>

#include <vector>

class AxisDisplaySettings;

// The two ticks of a dimension.
class LATTAN_EXPORT PXMDimLineExt : public vgx::CGroupNode {
public:
    explicit PXMDimLineExt(const AxisDisplaySettings *settings) : m_settings(settings) {}
    // A tick line for each list of exactly two points.
    void AddTicks(const std::vector<vgx::CVec3d> &first, const std::vector<vgx::CVec3d> &second);
    // One tick line from a to b.
    void AddTick(const vgx::CVec3d &a, const vgx::CVec3d &b);

protected:
    ~PXMDimLineExt() override = default;

private:
    const AxisDisplaySettings *m_settings;
};
