/*
 * Fixes the side number at 2 and leaves all building, dimensioning and clearing to SideDirAxisNet,
 * whose record lookups and side tests then run for that side.
 */
#pragma once
#include "SideDirAxisNet.h"

// Direction net of the left depths.
class LATTAN_EXPORT PXMZjsDirAxisNet : public SideDirAxisNet {
public:
    PXMZjsDirAxisNet(PXMAxisNet *owner, const std::vector<ZYVAxisNet::CurvePtr> *curves, const std::vector<std::wstring> *names,
         const std::vector<int32_t> *labelModes, ZYVAxisNet::AxisEdoInfo *record, AxisDisplaySettings *settings,
         const ZYVAxisNet::SegmentMaps *segmentMaps)
        : SideDirAxisNet(2, owner, curves, names, labelModes, record, settings, segmentMaps)
    {
    }
};
