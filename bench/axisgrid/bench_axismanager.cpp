// Prints the figures the axis manager is judged by:
// 1. a floor of 50 nets and 2,000 auxiliary axes whose reference
//    dimensions all resolve: LoadAxisEdoGeometry + GetDwgAxisData (limit
//    1 s), and its ratio to the same floor with the references removed
//    (limit 1.2);
// 2. a project of 30 floors and 2 x 10^4 records: LoadAxisEdoInfo (limit
//    0.5 s), and exporting one floor's grid to a drawing as a ratio to the
//    writer alone writing the same lines and labels (limit 1.3).
//   QT_QPA_PLATFORM=offscreen taskset -c 1 bench_axismanager [--floor-only | --project-only |
//                                                             --resolved-only | --removed-only |
//                                                             --export-only]
// (for profiling: --floor-only stops after the first figures,
// --project-only skips them; --resolved-only and --removed-only build and
// export only that floor, in as many rounds, so that an instruction count of
// LoadAxisEdoGeometry and GetDwgAxisData belongs to one side; --export-only
// does the same for the project's exported floor, without the writer)
#include "BenchTiming.h"
#include "AxisManager.h"

#include <IDbLocateDWG.h>
#include <Project.h>
#include <QVT.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ZYVAxisNet;

namespace {

using Clock = std::chrono::steady_clock;
double secs(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class BenchProject : public Project {
public:
    explicit BenchProject(QVTModel m) : m_model(std::move(m)) { s_pSelf = this; }
    QVTTable getQVTTable(const QString &name) override { return m_model.findTable(QStringLiteral("DB"), name); }

private:
    QVTModel m_model;
};

struct Model {
    QVTModel model;
    QVTTable axes, buildings, floors, specialties;
};

QVTTable newTable(QVTDatabase db, const char *name, std::initializer_list<std::pair<const char *, int>> fields)
{
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(name);
    auto add = [&](int kind, const char *field, int type) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(field);
        f.setDataType(type);
    };
    add(qfkPrimaryKey, "id", qdtUInt64);
    for (const auto &[f, type] : fields) add(qfkData, f, type);
    db.tables().add(t);
    return t;
}

Model makeModel()
{
    Model m;
    m.model = qvtEngine().createModel(true, EVLEngine());
    m.model.setMode(qmDesign);
    QVTDatabase db = m.model.New("DB");
    m.model.add(db);
    m.axes = newTable(db, "axis_edo", {{"axis_raw_id", qdtUInt64}, {"floor_id", qdtUInt64}, {"specialty_id", qdtUInt64},
                                       {"file_revision_id", qdtUInt64}, {"name", qdtString},
                                       {"element_type_id", qdtInteger}, {"content", qdtString}});
    m.buildings = newTable(db, "building", {});
    m.floors = newTable(db, "floor", {{"building_id", qdtUInt64}, {"order_no", qdtInteger},
                                      {"architectural_elevation", qdtFloat}, {"structural_elevation", qdtFloat}});
    m.specialties = newTable(db, "specialty", {{"elevation_system", qdtInteger}});
    m.model.setMode(qmNormal);
    return m;
}

// A 4 x 3 orthogonal net at (x, y), labelled at both ends.
std::string netText(double x, double y)
{
    const std::string sep = "<*&*>";
    return "Type=0\nIPX=" + std::to_string(-x) + "\nIPY=" + std::to_string(-y) +
           "\nXKJ=1,1,6000,2,1,6000,3,1,6000,4,1\nZJS=A,1,5000,B,1,5000,C,1" + sep +
           "1,3|2,3|3,3|4,3|A,3|B,3|C,3:::0,0,0:::0,0:::0:::true";
}

// A labelled auxiliary axis parallel to the first lower bay of the net
// with that raw id.
std::string auxText(uint64_t raw, double x, double y)
{
    const std::string gx = std::to_string(x), gy0 = std::to_string(y), gy1 = std::to_string(y + 10000);
    return "偏移值: 1500 ; GridID: " + std::to_string(raw) + " Type: 1 Index: 0:::1:::P,1:::(" + gx + "," + gy0 +
           "," + gx + "," + gy1 + ",0,line)";
}

void addAxis(Model &m, uint64_t id, uint64_t raw, uint64_t floor, int type, const std::string &content)
{
    QVTRecord r = m.axes.newRecord();
    r.setID64(id);
    r.setAsUInt64("axis_raw_id", raw);
    r.setAsUInt64("floor_id", floor);
    r.setAsUInt64("specialty_id", 1);
    r.setAsInteger("element_type_id", type);
    r.setAsString("content", QString::fromStdString(content));
    m.axes.append(r);
}

// Floors 1..floors of building 1; per floor `nets` nets and `aux` axes.
Model project(int floors, int nets, int aux, bool resolving)
{
    Model m = makeModel();
    QVTRecord b = m.buildings.newRecord();
    b.setID64(1);
    m.buildings.append(b);
    QVTRecord s = m.specialties.newRecord();
    s.setID64(1);
    s.setAsInteger("elevation_system", 1);
    m.specialties.append(s);
    uint64_t id = 1000, raw = 1;
    for (int f = 1; f <= floors; ++f) {
        QVTRecord fl = m.floors.newRecord();
        fl.setID64(uint64_t(f));
        fl.setAsUInt64("building_id", 1);
        fl.setAsInteger("order_no", f);
        fl.setAsFloat("architectural_elevation", 3.0 * f);
        m.floors.append(fl);
        const uint64_t firstRaw = raw;
        for (int n = 0; n < nets; ++n) addAxis(m, ++id, raw++, uint64_t(f), 1074, netText(30000.0 * (n % 10), 20000.0 * (n / 10)));
        for (int a = 0; a < aux; ++a) {
            const int n = a % nets;
            const uint64_t target = resolving ? firstRaw + uint64_t(n) : 900000000 + uint64_t(a);
            addAxis(m, ++id, raw++, uint64_t(f), 1075,
                    auxText(target, 30000.0 * (n % 10) + 1500 + 10 * (a / nets), 20000.0 * (n / 10)));
        }
    }
    return m;
}

// The judged floor (50 nets, 2,000 auxiliary axes) and project (30 floors,
// 2 x 10^4 records; floor 7 is exported).
Model floorModel(bool resolving) { return project(1, 50, 2000, resolving); }
Model projectModel() { return project(30, 40, 627, true); }
constexpr uint64_t kExportedFloor = 7;

struct Export {
    double seconds;
    AxisManager::Lines lines;
    AxisManager::Labels labels;
};

// A fresh manager over the model: load, then the floor's geometry and export.
Export exportFloor(const Model &m, uint64_t floor, double *loadSeconds = nullptr, double *lookupSeconds = nullptr)
{
    new BenchProject(m.model);
    AxisManager *mgr = AxisManager::Instence();
    const auto t0 = Clock::now();
    mgr->LoadAxisEdoInfo();
    const auto t1 = Clock::now();
    Export e;
    mgr->LoadAxisEdoGeometry(floor);
    mgr->GetDwgAxisData(floor, e.lines, e.labels);
    const auto t2 = Clock::now();
    e.seconds = secs(t1, t2);
    if (loadSeconds) *loadSeconds = secs(t0, t1);
    if (lookupSeconds) {
        // What the auxiliary axes ask while they build: one lookup each.
        AxisLineRefInfo ref;
        ref.part = 1;
        ref.index = 0;
        const auto l0 = Clock::now();
        size_t found = 0;
        for (uint64_t raw = 51; raw <= 2050; ++raw) {
            ref.rawGridId = 1 + raw % 50;
            found += mgr->GetAxisLineDec(ref) != nullptr;
        }
        *lookupSeconds = found == 2000 ? secs(l0, Clock::now()) : -1;
    }
    AxisManager::ReleaseIns();
    Project::destory();
    return e;
}

double writeDrawing(AxisManager::Lines lines, AxisManager::Labels labels, const QString &path)
{
    const auto t0 = Clock::now();
    std::shared_ptr<Cadrel::IDbLocateDWG> w = Cadrel::CreateLocateDWG();
    w->AddAxisData(L"axis", lines, labels);
    w->SetFilePath(path.toStdWString());
    w->SetTitle(L"floor");
    w->WriteDWG();
    return secs(t0, Clock::now());
}

// Each side takes 10-20 ms: enough rounds that their medians are ones no
// other process broke into. Each side is judged on its first round and warm
// (the median of the rounds after it); ratios on the median of the rounds'.
constexpr int kRounds = 25;

// 1. References resolved against references removed, same floor.
void floorFigures()
{
    const Model resolved = floorModel(true), removed = floorModel(false);
    benchtiming::Rounds on, off, lookupRounds;
    size_t linesOn = 0, linesOff = 0;
    std::vector<double> ratios;
    for (int r = 0; r < kRounds; ++r) {
        // Alternate which goes first.
        double round[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const bool resolving = (r + k) % 2 == 0;
            double lookups = 0;
            const Export e = exportFloor(resolving ? resolved : removed, 1, nullptr, resolving ? &lookups : nullptr);
            if (resolving)
                lookupRounds.add(lookups * 1e3);
            (resolving ? on : off).add(e.seconds * 1e3);
            (resolving ? linesOn : linesOff) = e.lines.size();
            round[resolving ? 0 : 1] = e.seconds;
        }
        ratios.push_back(round[0] / round[1]);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("floor of 50 nets and 2000 auxiliary axes, %zu polylines:\n", linesOn);
    benchtiming::printGoal("  geometry + export, first call", on.first, 1000);
    benchtiming::printGoal("  geometry + export, warm", on.warm(), 1000);
    std::printf("  references removed: first %.1f ms, warm %.1f ms, %zu polylines; median of the %d rounds' ratios %.2f "
                "(goal <= 1.2: %s)\n",
                off.first, off.warm(), linesOff, kRounds, ratios[ratios.size() / 2],
                benchtiming::verdict(ratios[ratios.size() / 2] <= 1.2));
    std::printf("  the 2000 reference lookups alone: %.2f ms warm (the rest of the difference is the dimensions drawn)\n",
                lookupRounds.warm());
}

// 2. 30 floors of 2 x 10^4 records in all.
void projectFigures()
{
    QTemporaryDir dir;
    const Model big = projectModel();
    benchtiming::Rounds loads, exports, writers;
    std::vector<double> ratios;
    for (int r = 0; r < kRounds; ++r) {
        double load = 0;
        Export e = exportFloor(big, kExportedFloor, &load);
        loads.add(load * 1e3);
        // The writer alone goes first in every other round, so neither side always meets warm caches.
        double writer = 0, exported = 0;
        for (int k = 0; k < 2; ++k) {
            if ((r + k) % 2 == 0)
                exported = e.seconds + writeDrawing(e.lines, e.labels, dir.filePath("export.dxf"));
            else
                writer = writeDrawing(e.lines, e.labels, dir.filePath("writer.dxf"));
        }
        exports.add(exported * 1e3);
        writers.add(writer * 1e3);
        ratios.push_back(exported / writer);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("project of 30 floors, %d records:\n", big.axes.recordCount());
    benchtiming::printGoal("  LoadAxisEdoInfo, first call", loads.first, 500);
    benchtiming::printGoal("  LoadAxisEdoInfo, warm", loads.warm(), 500);
    std::printf("  one floor to a drawing: first %.1f ms, warm %.1f ms; the writer alone: first %.1f ms, warm %.1f ms; "
                "median of the %d rounds' ratios %.2f (goal <= 1.3: %s)\n",
                exports.first, exports.warm(), writers.first, writers.warm(), kRounds, ratios[ratios.size() / 2],
                benchtiming::verdict(ratios[ratios.size() / 2] <= 1.3));
}

} // namespace

// One floor's geometry and export alone, the median of the rounds.
void oneSide(const Model &m, uint64_t floor, const char *what)
{
    std::vector<double> times;
    size_t lines = 0;
    for (int r = 0; r < kRounds; ++r) {
        const Export e = exportFloor(m, floor);
        times.push_back(e.seconds);
        lines = e.lines.size();
    }
    std::printf("%s: %.2f ms, %zu polylines\n", what, benchtiming::median(times) * 1000, lines);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    if (only == "--resolved-only" || only == "--removed-only") {
        const bool resolving = only == "--resolved-only";
        oneSide(floorModel(resolving), 1, resolving ? "floor, references resolved" : "floor, references removed");
        return 0;
    }
    if (only == "--export-only") {
        oneSide(projectModel(), kExportedFloor, "the project's floor, geometry and export");
        return 0;
    }
    if (only != "--project-only") floorFigures();
    if (only != "--floor-only") projectFigures();
    return 0;
}
