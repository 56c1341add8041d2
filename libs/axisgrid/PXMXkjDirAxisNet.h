/*
 * Fixes the side number at 1 and leaves all building, dimensioning and clearing to SideDirAxisNet,
 * whose record lookups and side tests then run for that side.
 */
#pragma once
#include "SideDirAxisNet.h"

// Direction net of the lower bays.
class LATTAN_EXPORT PXMXkjDirAxisNet : public SideDirAxisNet {
public:
    PXMXkjDirAxisNet(PXMAxisNet *owner, const std::vector<ZYVAxisNet::CurvePtr> *curves, const std::vector<std::wstring> *names,
         const std::vector<int32_t> *labelModes, ZYVAxisNet::AxisEdoInfo *record, AxisDisplaySettings *settings,
         const ZYVAxisNet::SegmentMaps *segmentMaps)
        : SideDirAxisNet(1, owner, curves, names, labelModes, record, settings, segmentMaps)
    {
    }
};
