// Cursor positions for pick benchmarks: points over elements and points
// over nothing, and the times of the picks that hit kept apart from those
// that missed, each printed beside its goal.
#pragma once

#include "BenchTiming.h"

#include <vgx/CSceneNode.h>
#include <vgx/CViewer.h>
#include <vgx/CViewport.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchpick {

struct Point
{
    int x, y;
};

// Whether the ray from a through b passes through box (the slab test).
inline bool rayMeetsBox(const vgx::CVec3f &a, const vgx::CVec3f &b, const vgx::CBox3f &box)
{
    double t0 = 0, t1 = 1;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z}, hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    for (int k = 0; k < 3; ++k) {
        const double d = double(to[k]) - double(from[k]);
        if (d == 0) {
            if (from[k] < lo[k] || from[k] > hi[k])
                return false;
            continue;
        }
        double u = (double(lo[k]) - from[k]) / d, v = (double(hi[k]) - from[k]) / d;
        if (u > v)
            std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Pixels over up to count of nodes, taken across the whole list: for each
// node a pixel of its screen box whose ray passes through its world box (a
// node far off may show smaller than a pixel and fall between pixel
// centres; it is left out, as the cursor could not aim at it either).
inline std::vector<Point> overElements(const vgx::CViewer &viewer, const std::vector<vgx::CSceneNode *> &nodes,
                                       int count)
{
    std::vector<Point> out;
    const vgx::CViewport *vp = viewer.ActiveViewport();
    const size_t n = nodes.size();
    const size_t stride = 7919; // a prime: the walk visits every node once
    for (size_t k = 0, i = 0; k < n && int(out.size()) < count; ++k, i = (i + stride) % n) {
        const vgx::CBox3f box = nodes[i]->GetBoundingBox();
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        bool inFront = true;
        for (int corner = 0; corner < 8; ++corner) {
            const vgx::CVec3f s = viewer.WorldToScreen({corner & 1 ? box.m_max.x : box.m_min.x,
                                                        corner & 2 ? box.m_max.y : box.m_min.y,
                                                        corner & 4 ? box.m_max.z : box.m_min.z});
            inFront = inFront && s.z > 0 && s.z < 1;
            x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
        }
        // Integer screen coordinates are pixel centres.
        const int xLo = std::max(0, int(std::ceil(x0))), xHi = std::min(vp->Width() - 1, int(std::floor(x1)));
        const int yLo = std::max(0, int(std::ceil(y0))), yHi = std::min(vp->Height() - 1, int(std::floor(y1)));
        bool found = false;
        for (int y = yLo; inFront && !found && y <= yHi; ++y)
            for (int x = xLo; !found && x <= xHi; ++x) {
                vgx::CVec3f a, b;
                viewer.ScreenToRay(float(x), float(y), a, b);
                if (rayMeetsBox(a, b, box)) {
                    out.push_back({x, y});
                    found = true;
                }
            }
    }
    return out;
}

// Up to count pixels where hits(x, y) finds nothing, from a scan of the
// viewport (made before any timing).
inline std::vector<Point> overNothing(const vgx::CViewer &viewer, int count,
                                      const std::function<bool(int, int)> &hits)
{
    std::vector<Point> out;
    const vgx::CViewport *vp = viewer.ActiveViewport();
    for (int y = 1; y < vp->Height() && int(out.size()) < count; y += 23)
        for (int x = 1; x < vp->Width() && int(out.size()) < count; x += 41)
            if (!hits(x, y))
                out.push_back({x, y});
    return out;
}

// Times of picks, those that hit apart from those that missed.
struct Times
{
    std::vector<double> hit, miss;
    int aimed = 0, aimedHits = 0;

    void add(double ms, bool wasHit, bool wasAimed)
    {
        (wasHit ? hit : miss).push_back(ms);
        if (wasAimed) {
            ++aimed;
            aimedHits += wasHit ? 1 : 0;
        }
    }
    double hitRate() const { return aimed ? double(aimedHits) / double(aimed) : 0; }

    // One line: the share of aimed picks that hit, then the median and the
    // worst of hits and of misses, each against goalMs. Returns whether
    // every goal was met.
    bool print(const char *what, double goalMs) const
    {
        const double rate = hitRate();
        bool met = rate >= 0.9;
        std::printf("%s: %d of %d picks aimed at elements hit (%.0f %%, goal >= 90 %%: %s)", what, aimedHits,
                    aimed, rate * 100, benchtiming::verdict(rate >= 0.9));
        auto side = [&](const char *name, const std::vector<double> &v) {
            if (v.empty()) {
                std::printf("; no %s", name);
                return;
            }
            const double median = benchtiming::median(v), worst = *std::max_element(v.begin(), v.end());
            met = met && median <= goalMs;
            std::printf("; %zu %s: median %.3f ms, worst %.3f ms, ratio to the %.0f ms goal %.3f (%s)", v.size(),
                        name, median, worst, goalMs, median / goalMs, benchtiming::verdict(median <= goalMs));
        };
        side("hits", hit);
        side("misses", miss);
        std::printf("\n");
        return met;
    }
};

} // namespace benchpick
