// Prints the two figures the axis-grid decorations are judged by: the time
// to build the decorations of a 100 x 100 orthogonal grid (200 axis lines
// with label bubbles at both ends and two dimension rows per side, about
// 400 dimension texts; limit 300 ms); and the time to build all of its texts
// as a ratio to tessellating each distinct character once in the same run
// (limit 1.2), which holds when glyph triangulations are reused.
//   QT_QPA_PLATFORM=offscreen bench_axisdecorations
#include "BenchTiming.h"
#include "AxisDisplaySettings.h"
#include "AxisNode.h"
#include "DimensionRequest.h"
#include "PXMAxisDimLineDec.h"
#include "PXMAxisStraightLineDec.h"
#include "PXMDimText.h"

#include <vgx/CLine2d.h>
#include <vgx/XText.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

constexpr int kLines = 100;
constexpr double kSpacing = 6000;
const double kLength = kSpacing * (kLines - 1);

std::wstring name(int i, bool letters)
{
    if (!letters) return std::to_wstring(i + 1);
    std::wstring s;
    for (int n = i + 1; n > 0; n = (n - 1) / 26) s.insert(s.begin(), wchar_t(L'A' + (n - 1) % 26));
    return s;
}

// Decorations of both directions with labels at both ends and two rows of
// dimensions at each end; every text made is reported to texts.
vgx::CRefPtr<AxisNode> buildGrid(AxisDisplaySettings &s, std::vector<std::wstring> *texts)
{
    vgx::CRefPtr<AxisNode> net(new AxisNode(1.0));
    for (int dir = 0; dir < 2; ++dir) {
        std::vector<PXMAxisLineDec *> decs;
        for (int i = 0; i < kLines; ++i) {
            const double p = i * kSpacing;
            vgx::CRefPtr<vgx::CCurve2d> curve = dir == 0 ? new vgx::CLine2d(vgx::CVec2d(p, 0), vgx::CVec2d(p, kLength))
                                                         : new vgx::CLine2d(vgx::CVec2d(0, p), vgx::CVec2d(kLength, p));
            vgx::CRefPtr<PXMAxisStraightLineDec> dec(
                new PXMAxisStraightLineDec(nullptr, curve, &s, 3, 2, false, dir == 0 ? 1 : 2));
            dec->SetIndex(i);
            dec->SetName(name(i, dir == 1));
            dec->Build();
            if (texts) texts->insert(texts->end(), 2, dec->GetName());
            net->AddChild(dec.get());
            decs.push_back(dec.get());
        }
        for (int end : {1, 2}) {
            for (int i = 0; i + 1 < kLines; ++i) {
                DimensionRequest r;
                r.fromIndex = i;
                r.level = 1;
                r.endMask = end;
                r.dirSide = decs[size_t(i)]->GetDirSide();
                vgx::CRefPtr<PXMAxisDimDec> dim = decs[size_t(i)]->CreateDimension(decs, r);
                if (dim) net->AddChild(dim.get());
            }
            vgx::CRefPtr<PXMAxisDimLineDec> total(new PXMAxisDimLineDec(&s, end));
            DimensionRequest r;
            r.level = 2;
            r.endMask = end;
            r.dirSide = decs.front()->GetDirSide();
            total->BuildFromLineDecs(decs.front(), decs.back(), r);
            net->AddChild(total.get());
        }
    }
    if (texts) {
        // Dimension texts as built.
        std::vector<vgx::CSceneNode *> stack{net.get()};
        while (!stack.empty()) {
            vgx::CSceneNode *n = stack.back();
            stack.pop_back();
            if (auto *t = dynamic_cast<PXMDimText *>(n); t && t->GetMode() == PXMDimText::DimensionText)
                texts->push_back(t->GetText());
            if (auto *g = dynamic_cast<vgx::CGroupNode *>(n))
                for (int i = 0; i < g->NumChildren(); ++i) stack.push_back(g->GetChild(i));
        }
    }
    return net;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    AxisDisplaySettings s;

    // Texts of the grid, found by a first build with another font key so
    // that the measured runs below start with no glyph triangulated.
    std::vector<std::wstring> texts;
    s.SetFontPath(L"/nonexistent/list-run.ttf");
    buildGrid(s, &texts);
    s.SetFontPath(AxisDisplaySettings::DefaultFontPath());
    std::set<wchar_t> distinct;
    for (const auto &t : texts)
        for (wchar_t c : t) distinct.insert(c);

    // Each distinct character tessellated once (cold: every glyph is new).
    const auto t0 = Clock::now();
    for (wchar_t c : distinct) {
        vgx::XText x(std::wstring(1, c), s.GetFontPath(), s.GetTextHeight());
        x.SetAnchorAlignment(4);
        std::vector<vgx::CVec3f> v;
        std::vector<uint32_t> idx;
        int prim = 0;
        x.TessellateText(v, idx, prim);
    }
    const auto t1 = Clock::now();

    // All texts of the grid, as the labels and dimensions make them.
    size_t vertices = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        vgx::CRefPtr<PXMDimText> t(new PXMDimText(vgx::CVec3d(double(i), 0, 0), &s, PXMDimText::DimensionText));
        t->SetText(texts[i]);
        vertices += t->GetRenderableCount();
    }
    const auto t2 = Clock::now();

    // The whole decoration build: the first and the median of the two after it.
    benchtiming::Rounds build;
    size_t children = 0;
    for (int run = 0; run < 3; ++run) {
        const auto a = Clock::now();
        vgx::CRefPtr<AxisNode> net = buildGrid(s, nullptr);
        const auto b = Clock::now();
        build.add(ms(a, b));
        children = size_t(net->NumChildren());
    }

    std::printf("axis decorations bench: %d x %d grid, %zu nodes under the net, %zu texts (%zu distinct characters)\n",
                kLines, kLines, children, texts.size(), distinct.size());
    benchtiming::printGoal("decorations built, first call", build.first, 300);
    benchtiming::printGoal("decorations built, warm", build.warm(), 300);
    std::printf("all texts %.1f ms, each distinct character once %.1f ms (%zu renderables)\n", ms(t1, t2), ms(t0, t1),
                vertices);
    std::printf("text ratio all texts / distinct characters: %.2f (goal <= 1.20: %s)\n", ms(t1, t2) / ms(t0, t1),
                benchtiming::verdict(ms(t1, t2) / ms(t0, t1) <= 1.2));
    return 0;
}
