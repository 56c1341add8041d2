#pragma once
// The margins that fit the 3D view into its container at a fixed aspect
// ratio. The side spacers are side x 20 px, the top and bottom ones
// 20 x top px.
#include <QSize>

struct ViewportMargins
{
    int side = 50;
    int top = 50;
    // Both layouts are redone and the screen overlays laid out again.
    bool refreshOverlays = false;
};

// Index 0 16:9, 1 16:10, 2 4:3, 3 automatic (no margins). A fit that would
// leave the view narrower than 375 px or lower than 210 px keeps the
// previous margin on that axis.
ViewportMargins viewportRatioMargins(int index, QSize container, const ViewportMargins &previous);
