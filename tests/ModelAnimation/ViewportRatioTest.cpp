#include <ViewportRatio.h>

#include <gtest/gtest.h>

// The margins that fit the view to a fixed ratio, and what stays when the
// view would get too small.
TEST(ViewportRatio, MarginsByRatioAndContainer)
{
    const struct
    {
        int index;
        QSize container;
        ViewportMargins previous;
        int side, top;
        bool refresh;
    } cases[] = {
        // Too wide: view 888 px, 56 px either side.
        {0, {1000, 500}, {50, 50, false}, 56, 0, true},
        // Too tall: view 337 px high, 81 px above and below.
        {0, {600, 500}, {50, 50, false}, 0, 81, true},
        {2, {700, 300}, {50, 50, false}, 150, 0, true},
        // 4:3 at 270 px high would be 359 px wide: sides keep 33 px.
        {2, {700, 270}, {33, 50, false}, 33, 0, false},
        // 16:10, 400 px wide would be 250 px high: fits exactly in width.
        {1, {400, 250}, {10, 10, false}, 0, 0, true},
        // Too tall and under 210 px high once fitted: top keeps its margin.
        {0, {360, 800}, {12, 44, false}, 0, 44, false},
        // Automatic: no margins, nothing laid out again.
        {3, {1000, 500}, {56, 0, false}, 0, 0, false},
    };
    for (const auto &c : cases) {
        const ViewportMargins m = viewportRatioMargins(c.index, c.container, c.previous);
        EXPECT_EQ(m.side, c.side) << c.index << " " << c.container.width() << "x" << c.container.height();
        EXPECT_EQ(m.top, c.top) << c.index << " " << c.container.width() << "x" << c.container.height();
        EXPECT_EQ(m.refreshOverlays, c.refresh) << c.index << " " << c.container.width() << "x" << c.container.height();
    }
}
