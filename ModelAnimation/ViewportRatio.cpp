/*
 * Computes the spacer margins that centre a view of fixed aspect ratio in its container, padding
 * the sides when the container is too wide and top and bottom otherwise.
 */
#include "ViewportRatio.h"

#include <algorithm>

namespace {
constexpr int kMinViewWidth = 375;
constexpr int kMinViewHeight = 210;
} // namespace

ViewportMargins viewportRatioMargins(int index, QSize container, const ViewportMargins &previous)
{
    ViewportMargins m = previous;
    m.refreshOverlays = false;
    if (index < 0 || index > 2) {
        m.side = 0;
        m.top = 0;
        return m;
    }
    static const float kRatios[] = {1.777778f, 1.6f, 1.33333f};
    const float r = kRatios[index];
    const int W = container.width();
    const int H = container.height();
    const int w = int(float(H) * r);
    const int pad = (W - w) / 2;
    if (pad > 0) {
        m.top = 0;
        // In an 800x200 container, 16:9 gives w = 355, so the previous side stays, top is already
        // 0 and refreshOverlays stays false.
        if (w < kMinViewWidth)
            return m;
        m.side = pad;
    } else {
        m.side = 0;
        const int h = int(float(W) / r);
        if (h < kMinViewHeight)
            return m;
        m.top = std::max(0, (H - h) / 2);
    }
    m.refreshOverlays = true;
    return m;
}
