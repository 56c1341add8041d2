// Speed of the locating-drawing writer on a floor of 10^4 elements
// (columns, beams, walls with holes), 200 axis lines and 400 axis labels:
//  - WriteDWG as a whole (goal: at most 1.5 s);
//  - the DXF serialisation against a hand loop that writes the same group
//    codes with std::to_chars into one buffer and fwrite (goal: ratio <= 2);
//  - the outlines of the floor's bodies against BRepMesh_IncrementalMesh
//    alone at the same tolerances (goal: ratio <= 1.5);
//  - the placement of 10^4 index labels (goal: at most 0.5 s).
// Run pinned: taskset -c 1 bench/bench_dwg
#include "BenchTiming.h"
#include "LocateFixture.h"

#include <DbLocateDWG.h>
#include <IndexPlacement.h>
#include <OdRxSystem.h>
#include <vgx/CBoxBody.h>
#include <vgx/CContourLine.h>
#include <vgx/CExtrusionBody.h>

#include <BRepMesh_IncrementalMesh.hxx>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace locatefixture;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds of one run (runs 1: the first call), or warm: the median of the
// runs after the first.
double seconds(const std::function<void()> &f, int runs = 3)
{
    // The helpers' figures are divided by 1000 to give seconds. One of the runs counts as the
    // first, so runs = 2 leaves a single warm sample and runs = 5 leaves four for the median.
    return (runs <= 1 ? benchtiming::timed(f) : benchtiming::firstAndWarm(runs - 1, f).warm) / 1e3;
}

// One group of a written drawing, typed as DXF types it by its code.
struct Group {
    // The kind decides which of text, i and r holds the value; the other two keep their defaults
    // and must not be read.
    int code;
    enum Kind { Text, Int, Real } kind;
    std::string text;
    long long i = 0;
    double r = 0;
};

// Codes outside the listed ranges count as text, which handLoop copies back unchanged. So 10 gives
// Real, 70 gives Int and 8 gives Text. The ranges of the two tests do not overlap, so their order
// does not matter.
Group::Kind kindOf(int code)
{
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return Group::Real;
    if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429) ||
        (code >= 440 && code <= 459) || (code >= 1060 && code <= 1071))
        return Group::Int;
    return Group::Text;
}

// Turns DXF text, in which a group is a code line followed by a value line, into typed groups, so
// that handLoop has numbers to format instead of ready strings.
std::vector<Group> parse(const std::string &dxf)
{
    std::vector<Group> out;
    size_t pos = 0;
    while (pos < dxf.size()) {
        const size_t e1 = dxf.find('\n', pos);
        const size_t e2 = dxf.find('\n', e1 + 1);
        // A last pair without both line ends is dropped. If e1 is npos, the second search merely
        // starts again at 0, and its result is discarded here.
        if (e1 == std::string::npos || e2 == std::string::npos)
            break;
        Group g;
        // stoi skips the blanks that pad short codes, so "  0" reads as 0. A code line without a
        // number would throw.
        g.code = std::stoi(dxf.substr(pos, e1 - pos));
        g.kind = kindOf(g.code);
        const std::string v = dxf.substr(e1 + 1, e2 - e1 - 1);
        if (g.kind == Group::Real)
            g.r = std::stod(v);
        else if (g.kind == Group::Int)
            g.i = std::stoll(v);
        else
            g.text = v;
        out.push_back(std::move(g));
        pos = e2 + 1;
    }
    return out;
}

// The baseline: each group is formatted into one string, which reaches the file in a single
// fwrite. Reals take the shortest form that reads back as the same double, so the file need not
// match the writer's byte for byte.
void handLoop(const std::vector<Group> &groups, const std::string &path)
{
    std::string buf;
    // Sixteen bytes a group is an estimate that saves reallocations; a longer drawing still fits,
    // as the string grows.
    buf.reserve(groups.size() * 16);
    // Enough for a shortest-form double (at most 24 characters) and for a long long (at most 20).
    char tmp[32];
    for (const Group &g : groups) {
        auto r = std::to_chars(tmp, tmp + sizeof tmp, g.code);
        // Right-aligns the code in three columns: 8 gets two blanks, 70 one and 1010 none. The min
        // keeps the unsigned subtraction from wrapping on four digits.
        buf.append(3 - std::min<size_t>(3, size_t(r.ptr - tmp)), ' ');
        buf.append(tmp, r.ptr);
        buf.push_back('\n');
        if (g.kind == Group::Real)
            r = std::to_chars(tmp, tmp + sizeof tmp, g.r);
        else if (g.kind == Group::Int)
            r = std::to_chars(tmp, tmp + sizeof tmp, g.i);
        // For text, r still marks the end of the code in tmp, so the value has to come from the
        // group itself.
        if (g.kind == Group::Text)
            buf.append(g.text);
        else
            buf.append(tmp, r.ptr);
        buf.push_back('\n');
    }
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
}

// The bodies of the large floor (columns, beams, walls), as the writer
// outlines them.
std::vector<vgx::CRefPtr<vgx::CSolidBody>> floorBodies()
{
    std::vector<vgx::CRefPtr<vgx::CSolidBody>> bodies;
    // 58 cells a side, since the square root of 3333.3 is 57.7. The size is tested once per cell
    // and each cell adds three bodies, so 3333 cells give 9999 and one more ends the list at
    // 10002.
    const int side = int(std::ceil(std::sqrt(10000 / 3.0)));
    const double s = 6000;
    for (int i = 0; i < side && int(bodies.size()) < 10000; ++i)
        for (int j = 0; j < side && int(bodies.size()) < 10000; ++j) {
            bodies.emplace_back(static_cast<vgx::CSolidBody *>(boxColumn(i * s, j * s, 500)));
            bodies.emplace_back(static_cast<vgx::CSolidBody *>(beam(i * s, j * s, (i + 1) * s, j * s)));
            bodies.emplace_back(static_cast<vgx::CSolidBody *>(
                lWallWithHole(i * s + 400, j * s + 400, 2000, 2000, 300, i * s + 450, j * s + 450, 150)));
        }
    return bodies;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const int n = 10000;
    const locatefixture::Floor plan = largeFloor(n, 200, 400);

    // WriteDWG as a whole.
    const std::string path = QDir(dir.path()).filePath("floor.dxf").toStdString();
    // Creating the writer and handing over the axis data are inside the timed span. With two runs,
    // the figure is the second one alone.
    const double write = seconds([&] {
        auto writer = Cadrel::CreateLocateDWG(plan.entities);
        Cadrel::AxisLines lines = plan.lines;
        Cadrel::AxisLabels labels = plan.labels;
        writer->AddAxisData(L"floor", lines, labels);
        writer->SetTitle(L"Floor");
        writer->SetFilePath(std::wstring(path.begin(), path.end()));
        writer->WriteDWG();
    }, 2);
    std::printf("WriteDWG, %d elements, 200 axis lines, 400 labels: %.3f s warm (goal <= 1.5 s: %s)\n", n, write,
                benchtiming::verdict(write <= 1.5));

    // Serialisation of that drawing against the hand loop.
    auto writer = std::make_shared<Cadrel::DbLocateDWG>(plan.entities);
    Cadrel::AxisLines lines = plan.lines;
    Cadrel::AxisLabels labels = plan.labels;
    writer->AddAxisData(L"floor", lines, labels);
    writer->SetFilePath(std::wstring(path.begin(), path.end()));
    // Writes the drawing once more, untimed, so that the database behind it can be serialised on
    // its own below and parsed into the groups for the hand loop.
    writer->WriteDWG();
    OdDbDatabase &db = *writer->m_database;
    const std::vector<Group> groups = parse(db.dxfText());
    const std::string handPath = QDir(dir.path()).filePath("hand.dxf").toStdString();
    OdDbSystemServices &system = writer->m_service->m_services;
    // Opening the file and releasing the stream are timed too, as handLoop also opens and closes
    // its file. kCreateAlways starts each run with a new file.
    const double ours = seconds([&] {
        OdStreamBufPtr s = system.createFile(OdString(std::wstring(path.begin(), path.end())), Oda::kFileWrite,
                                             Oda::kShareDenyReadWrite, Oda::kCreateAlways);
        db.writeFile(s.get(), OdDb::kDwg, OdDb::vAC27, true, 16);
    }, 5);
    const double hand = seconds([&] { handLoop(groups, handPath); }, 5);
    std::printf("serialisation: %.4f s, hand loop %.4f s (%zu groups), both warm: ratio %.2f (goal <= 2: %s)\n", ours,
                hand, groups.size(), ours / hand, benchtiming::verdict(ours / hand <= 2));

    // Outlines as the writer computes them against meshing alone; fresh
    // shapes for the mesher (it keeps its triangles on a shape).
    auto bodies = floorBodies();
    size_t loops = 0;
    const double contour = seconds([&] {
        // The lambda runs three times; without this reset the printed count would be three times
        // too high.
        loops = 0;
        for (const auto &body : bodies) {
            vgx::CRefPtr<vgx::CPolygon> p(vgx::hpartCreateContourLineApprox(*body, 0.1, M_PI / 100));
            p->MergeCoedges();
            loops += size_t(p->LoopCount());
        }
    });
    // One list for each of the two passes that mesh, so that the second pass does not work on the
    // list the first one has already meshed.
    std::vector<TopoDS_Shape> a, b;
    for (const auto &body : bodies) {
        a.push_back(body->GetBrep());
        b.push_back(body->GetBrep());
    }
    // A single run, because a second would find the triangles already on the shapes and time next
    // to nothing. The deflection of 0.1 is absolute, the angle is 1.8 degrees and parallel meshing
    // is off.
    const double mesh = seconds([&] {
        for (const TopoDS_Shape &s : a)
            BRepMesh_IncrementalMesh(s, 0.1, false, M_PI / 100, false);
    }, 1);
    const double meshedOutline = seconds([&] {
        for (const TopoDS_Shape &s : b)
            vgx::CRefPtr<vgx::CPolygon>(vgx::hpartCreateContourLineApprox(vgx::CCoordFrame(), s, 0.1, M_PI / 100));
    }, 1);
    std::printf("outlines of %zu bodies (%zu loops): %.3f s, meshing alone %.3f s: ratio %.3f (goal <= 1.5: %s); "
                "outlines through the mesher %.3f s, ratio %.2f\n",
                bodies.size(), loops, contour, mesh, contour / mesh, benchtiming::verdict(contour / mesh <= 1.5),
                meshedOutline, meshedOutline / mesh);

    // Placement of 10^4 labels at the elements' centres (columns fixed).
    Cadrel::OrderIndexList base;
    const int side = int(std::ceil(std::sqrt(n / 3.0)));
    // Each cell adds four labels, so 2500 cells give exactly 10000 and the loops end early, in the
    // 44th of the 58 rows.
    for (int i = 0; i < side && int(base.size()) < n; ++i)
        for (int j = 0; j < side && int(base.size()) < n; ++j) {
            const double x = i * 6000.0, y = j * 6000.0;
            base.push_back(std::make_shared<Cadrel::DbLocateOrderIndex>(int(base.size()), vgx::CVec2<double>(x, y), 1));
            base.push_back(std::make_shared<Cadrel::DbLocateOrderIndex>(int(base.size()), vgx::CVec2<double>(x + 3000, y), 0));
            base.push_back(std::make_shared<Cadrel::DbLocateOrderIndex>(int(base.size()), vgx::CVec2<double>(x + 1000, y + 1000), 0));
            // A neighbour sharing the wall's centre.
            if (int(base.size()) < n)
                base.push_back(std::make_shared<Cadrel::DbLocateOrderIndex>(int(base.size()), vgx::CVec2<double>(x + 1000, y + 1000), 0));
        }
    // Trims what the last cell adds beyond n when n is not a multiple of four: 10001 would end at
    // 10003. With 10000 it changes nothing.
    base.resize(size_t(n));
    // The lists hold shared pointers, so copying a list would share its labels and one arrangement
    // would start from the results of another. Each label is therefore cloned.
    auto copy = [&] {
        Cadrel::OrderIndexList l;
        for (const auto &b : base)
            l.push_back(std::make_shared<Cadrel::DbLocateOrderIndex>(*b));
        return l;
    };
    Cadrel::OrderIndexList indexed = copy(), pairs = copy();
    // Every run starts from unarranged labels; the cloning is part of the measured time, here and
    // in the pair walk.
    const double place = seconds([&] { indexed = copy(); Cadrel::ArrangeOrderIndexes(indexed); }, 3);
    const double pairWalk = seconds([&] { pairs = copy(); Cadrel::ArrangeOrderIndexesByPairs(pairs); }, 1);
    size_t same = 0, moved = 0;
    for (size_t i = 0; i < indexed.size(); ++i) {
        // Adds 1 where both methods give exactly the same coordinates, with no tolerance. The next
        // line counts labels that have left their anchor.
        same += indexed[i]->m_position.x == pairs[i]->m_position.x && indexed[i]->m_position.y == pairs[i]->m_position.y;
        moved += indexed[i]->m_position.x != indexed[i]->m_anchor.x || indexed[i]->m_position.y != indexed[i]->m_anchor.y;
    }
    std::printf("placement of %d labels: %.3f s warm (goal <= 0.5 s: %s); pair walk %.3f s (one run), ratio %.3f; %zu "
                "moved, %zu of %zu placed alike\n",
                n, place, benchtiming::verdict(place <= 0.5), pairWalk, place / pairWalk, moved, same, indexed.size());
    return 0;
}
