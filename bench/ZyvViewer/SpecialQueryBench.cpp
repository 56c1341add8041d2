// The long-span beam query on one floor of 1,000 box beams and 100 L-shaped
// beams on 1,200 columns and 300 walls, against the kernel calls alone
// (position, common volume, touching region with the faceted forms it
// needs) on the pairs whose boxes meet, on bodies made beforehand:
// - the query's time (target <= 10 s) and its ratio to the kernel calls
//   (target <= 1.3);
// - the longest gap between two progress calls (target <= 100 ms).
//   taskset -c 0 bench/bench_special_queries
#include "BenchTiming.h"
#include "SpanFrame.h"

#include <LongSpanBeamQuery.h>
#include <MirelEdoManager.h>

#include <vgx/CBooleanOperate.h>
#include <vgx/CBoxBody.h>
#include <vgx/CBrepBody.h>
#include <vgx/CPolyhedronBody.h>
#include <vgx/CPositionJudge.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace spanframe;

namespace {

struct Prepared {
    vgx::CRefPtr<vgx::CBrepBody> brep;
    vgx::CBox3d box;
    bool beam = false, boxShaped = false;
};

Prepared prepare(const Edo *edo)
{
    LongSpanBeamQuery::BodyList bodies;
    LongSpanBeamQuery::collectBodies(edo, bodies);
    Prepared p;
    p.beam = edo->elementTypeID() == kBeam;
    if (bodies.isEmpty())
        return p;
    p.brep = vgx::CRefPtr<vgx::CBrepBody>(static_cast<vgx::CBrepBody *>(bodies.first()->CreateBrepBody()));
    p.brep->GetBoundingBox(p.box);
    p.boxShaped = p.brep->FaceCount() == 6 && p.brep->EdgeCount() == 12;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication app(argc, argv);
    clearElements();
    const int nx = 40, ny = 30;
    const double bay = 6000;
    quint64 id = 1;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            addElement(id++, 1, kColumn, columnBox(i * bay, j * bay), concrete());
    int boxBeams = 0, lBeams = 0, walls = 0;
    for (int j = 0; j < ny && boxBeams + lBeams < 1100; ++j)
        for (int i = 0; i + 1 < nx && boxBeams + lBeams < 1100; ++i) {
            const double x0 = i * bay - 200, x1 = (i + 1) * bay + 200, y = j * bay;
            if (boxBeams < 1000) {
                addElement(id++, 1, kBeam, beamBox(x0, x1, y), section(300, 500));
                ++boxBeams;
                // Every third box beam also rests on a wall at mid-span.
                if (walls < 300 && boxBeams % 3 == 0) {
                    addElement(id++, 1, kWall, new vgx::CBoxBody({x0 + 3000, y - 1000, 0}, {200, 2000, 2500}), concrete());
                    ++walls;
                }
            } else {
                addElement(id++, 1, kBeam, lBeam(x0, x1, y, 1000), section(300, 500));
                ++lBeams;
            }
        }
    std::printf("floor: %d box beams, %d L-shaped beams, %d columns, %d walls\n", boxBeams, lBeams, nx * ny, walls);

    // The query, with the gaps between its progress calls.
    LongSpanBeamQuery query;
    query.setCondition(QStringLiteral("5.5"));
    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int calls = 0, longGaps = 0;
    clock.start();
    const QList<quint64> hits = query.query([&](double) {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - last);
        longGaps += now - last > 100000000 ? 1 : 0;
        last = now;
        ++calls;
    });
    const double queryTime = clock.nsecsElapsed() / 1e9;

    // The kernel calls alone on the pairs whose boxes meet, on bodies made
    // beforehand.
    std::vector<Prepared> beams, supports;
    for (Edo *edo : MirelEdoManager::instance()->getAllEdo().value(1)) {
        Prepared p = prepare(edo);
        if (!p.brep)
            continue;
        if (p.beam)
            beams.push_back(p);
        supports.push_back(p);
    }
    const vgx::CBooleanOperate op(true, true, true, true);
    const vgx::CPositionJudge judge(1.0);
    int pairs = 0, regions = 0;
    clock.restart();
    for (const Prepared &b : beams)
        for (const Prepared &s : supports) {
            if (s.brep == b.brep || s.beam)
                continue; // beams of one section never carry each other here
            vgx::CBox3d wide = s.box;
            wide.m_min -= vgx::CVec3d(1, 1, 1);
            wide.m_max += vgx::CVec3d(1, 1, 1);
            if (!b.box.Intersects(wide))
                continue;
            ++pairs;
            if (!b.boxShaped) {
                vgx::CRefPtr<vgx::CBody> r(op.Intersect(b.brep.get(), s.brep.get(), 0));
                regions += r ? 1 : 0;
                continue;
            }
            const int position = judge.GetBodyPosition(b.brep.get(), s.brep.get(), true);
            if (position == vgx::CPositionJudge::Overlap) {
                vgx::CRefPtr<vgx::CBody> r(op.Intersect(b.brep.get(), s.brep.get(), 0));
                regions += r ? 1 : 0;
            } else if (position == vgx::CPositionJudge::Touch) {
                // The touching step: both faceted forms, their shared
                // faces, and those faces as a B-rep.
                vgx::CRefPtr<vgx::CBody> pa(b.brep->CreatePolyhedronBody()), pb(s.brep->CreatePolyhedronBody());
                vgx::CRefPtr<vgx::CPolyhedronBody> t(
                    vgx::PolyhedronTouch(static_cast<vgx::CPolyhedronBody *>(pa.get()),
                                         static_cast<vgx::CPolyhedronBody *>(pb.get()), 1.0));
                vgx::CRefPtr<vgx::CBody> r(t ? t->CreateBrepBody() : nullptr);
                regions += r ? 1 : 0;
            }
        }
    const double kernelTime = clock.nsecsElapsed() / 1e9;

    using benchtiming::verdict;
    const double ratio = kernelTime > 0 ? queryTime / kernelTime : 0.0;
    std::printf("query: %.3f s, %d hits (goal <= 10 s: %s)\n", queryTime, int(hits.size()), verdict(queryTime <= 10));
    std::printf("kernel calls alone: %.3f s on %d pairs (%d regions)\n", kernelTime, pairs, regions);
    std::printf("ratio query / kernel calls: %.3f (goal <= 1.3: %s)\n", ratio, verdict(ratio <= 1.3));
    std::printf("longest gap between progress calls: %.1f ms over %d calls, %d gaps over 100 ms (goal <= 100 ms: %s)\n",
                longestGap / 1e6, calls, longGaps, verdict(longestGap <= 100000000));
    clearElements();
    return 0;
}
