// Locating drawings of one plan of 5,000 elements on 30 floors, each floor
// with an axis net: the whole export (components and elements from the
// project, entities, axis grids, one drawing per floor) against the
// drawing writer alone writing the same entities and axis data (goal:
// ratio <= 1.3). The sides alternate; each is judged on its first run and
// warm (the median of the runs after it), with met / not met.
// Run pinned: taskset -c 0,1 bench/bench_locateexport
#include "LocateFixture.h"

#include <AxisManager.h>
#include <BenchProject.h>
#include <BenchTiming.h>
#include <Edo.h>
#include <LocateDrawingExport.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <QVT.h>
#include <QVTRecordList.h>

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// 5,000 elements do not divide evenly by 30: the first 20 floors get 167 each and the last 10 get
// 166.
constexpr int kFloors = 30;
constexpr int kElements = 5000;
constexpr int kRuns = 3;
constexpr int kColumnType = 1025;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// A table of the main model with an id and the given fields.
QVTTable newTable(const char *name, std::initializer_list<std::pair<const char *, int>> fields)
{
    QVTModel model = MirelProject::instance()->mainModel();
    QVTTables tables = model.findDatabase(QStringLiteral("DB")).tables();
    // The fields and the table are added in design mode. The mode returns to normal before the
    // table is looked up again by name, and that looked-up table is the one handed out for rows.
    model.setMode(qmDesign);
    QVTTable t = tables.New(qtkNormal);
    t.setName(QLatin1String(name));
    QVTFieldSchema id = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    id.setFieldName(QStringLiteral("id"));
    id.setDataType(qdtUInt64);
    for (const auto &[field, type] : fields) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(qfkData);
        f.setFieldName(QLatin1String(field));
        f.setDataType(type);
    }
    tables.add(t);
    model.setMode(qmNormal);
    return model.findTable(QStringLiteral("DB"), QLatin1String(name));
}

// Sets the values before the record is appended and returns the record, so that callers can take
// its id for the rows that refer to it.
QVTRecord add(QVTTable t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVTRecord r = t.newRecord();
    for (const auto &[field, value] : values)
        r.setAsVariant(QLatin1String(field), value);
    t.append(r);
    return r;
}

// An orthogonal net of 6 x 4 lines spaced 6000, labelled at both ends.
QString netText()
{
    return QStringLiteral("Type=0\nIPX=0\nIPY=0\nXKJ=1,1,6000,2,1,6000,3,1,6000,4,1,6000,5,1,6000,6,1\n"
                          "ZJS=A,1,6000,B,1,6000,C,1,6000,D,1<*&*>1,3|2,3|3,3|4,3|5,3|6,3|A,3|B,3|C,3|D,3"
                          ":::0,0,0:::0,0:::0:::true");
}

// What the drawing writer needs for one floor, made before the timing so that the writer's side
// pays only for writing. The caption serves both as the name given with the axis data and as the
// title.
struct Floor {
    Cadrel::EntityList entities;
    Cadrel::AxisLines lines;
    Cadrel::AxisLabels labels;
    std::wstring caption;
};

} // namespace

int main(int argc, char **argv)
{
    // Set before the QApplication is built, because that is when Qt chooses its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("bench"));
    if (!project.isOpen()) {
        std::fprintf(stderr, "no project\n");
        return 1;
    }
    QVTTable buildings = newTable("building", {{"name", qdtString}, {"order_no", qdtInteger}});
    QVTTable floors = newTable("floor", {{"building_id", qdtUInt64}, {"name", qdtString}, {"order_no", qdtInteger},
                                         {"architectural_elevation", qdtFloat}, {"structural_elevation", qdtFloat}});
    QVTTable specialties = newTable("specialty", {{"elevation_system", qdtInteger}});
    QVTTable axes = newTable("axis_edo", {{"axis_raw_id", qdtUInt64}, {"floor_id", qdtUInt64}, {"specialty_id", qdtUInt64},
                                          {"file_revision_id", qdtUInt64}, {"name", qdtString},
                                          {"element_type_id", qdtInteger}, {"content", qdtString}});
    // The building and the specialty come first, since the floors and the axis rows store their
    // ids.
    const quint64 building = add(buildings, {{"name", "A"}, {"order_no", 1}}).id64();
    const quint64 specialty = add(specialties, {{"elevation_system", 1}}).id64();
    std::vector<quint64> floorIds;
    for (int f = 0; f < kFloors; ++f) {
        const quint64 id = add(floors, {{"building_id", building}, {"name", QStringLiteral("%1F").arg(f + 1)},
                                        {"order_no", f + 1}, {"architectural_elevation", 3.0 * f},
                                        {"structural_elevation", 3.0 * f}})
                               .id64();
        floorIds.push_back(id);
        // Each floor has an axis row of its own with the same net, so the axis work is repeated
        // for each of the 30 drawings.
        add(axes, {{"axis_raw_id", quint64(f + 1)}, {"floor_id", id}, {"specialty_id", specialty},
                   {"file_revision_id", quint64(1)}, {"name", "net"}, {"element_type_id", 1074}, {"content", netText()}});
    }

    QVTRecord item = add(table("craft_library"), {{"name", "项"}, {"craft_type", "TrackItem"}});
    const quint64 plan = add(table("matter_track"), {{"name", "P"}, {"craft_id", item.id64()}}).id64();
    QVTTable details = table("matter_track_detail"), links = table("matter_track_detail_edo");
    EdoManager *manager = MirelEdoManager::instance();
    QVTRecordList rows = QVTRecordList::create(), linkRows = QVTRecordList::create();
    for (int i = 0; i < kElements; ++i) {
        // Elements are dealt out to the floors in turn, and onFloor is the element's place within
        // its floor. For i = 1000 that is the floor at index 10 and place 33.
        const quint64 floor = floorIds[size_t(i % kFloors)];
        const int onFloor = i / kFloors;
        // Places fill the 6 x 4 crossings of the net row by row, and each further round of 24 is
        // moved by 40 in y so that elements do not coincide. Place 33 gives x = 18000 and y = 6000
        // + 40 = 6040.
        const double x = 6000.0 * (onFloor % 6), y = 6000.0 * ((onFloor / 6) % 4) + 40.0 * (onFloor / 24);
        // As 30 is a multiple of 3, i % 3 depends on the floor alone: every third floor holds only
        // columns and the others only beams. Changing kFloors can change that mix.
        const bool column = i % 3 == 0;
        auto *edo = new Edo(quint64(100000 + i), floor);
        edo->setTypeId(column ? kColumnType : 1026);
        std::vector<vgx::CRefPtr<vgx::CGeometry>> solids{
            vgx::CRefPtr<vgx::CGeometry>(column ? locatefixture::boxColumn(x, y, 400) : locatefixture::beam(x, y, x + 5600, y))};
        edo->setGraphicObject(new testsupport::ElementGraphic({std::make_shared<testsupport::ElementGeometry>(std::move(solids))}));
        edo->setLoad(true);
        manager->addEdo(edo);
        QVTRecord d = details.newRecord();
        d.setAsUInt64("matter_track_id", plan);
        d.setAsInteger("real_no", i + 1);
        rows.add(d);
        QVTRecord l = links.newRecord();
        l.setAsUInt64("matter_track_detail_id", d.id64());
        l.setAsUInt64("edo_id", edo->id());
        // The link repeats the floor that was given to the element itself, so the two must be kept
        // the same.
        l.setAsUInt64("floor_id", floor);
        linkRows.add(l);
    }
    details.append(rows);
    links.append(linkRows);

    // The writer's side: the same entities and axis data, made beforehand.
    std::map<quint64, Floor> prepared;
    // The manager's calls build on each other: the axis information first, then a floor's
    // geometry, then that floor's lines and labels. All of this runs before the first timed
    // export, in the same process.
    ZYVAxisNet::AxisManager *axesManager = ZYVAxisNet::AxisManager::Instence();
    axesManager->LoadAxisEdoInfo();
    for (auto &[floor, entities] : LocateDrawingExport::buildLocateEntities(plan)) {
        Floor &f = prepared[floor];
        // The entities are moved out of the result, not copied, as nothing else here uses it.
        f.entities = std::move(entities);
        axesManager->LoadAxisEdoGeometry(floor);
        axesManager->GetDwgAxisData(floor, f.lines, f.labels);
        f.caption = QStringLiteral("A_%1").arg(floor).toStdWString();
    }

    const QString root = project.folder() + QStringLiteral("/drawings");
    benchtiming::Rounds ours, alone;
    int written = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Each side and run has its own folder, such as ours0 and alone0, so no run writes over
        // the files of another. The folders are made outside the timed parts.
        const QString a = root + QStringLiteral("/ours%1").arg(run), b = root + QStringLiteral("/alone%1").arg(run);
        QDir().mkpath(a);
        QDir().mkpath(b);
        ours.add(benchtiming::timed([&] {
            // Each run sets the count again, so the number printed at the end is that of the last
            // export.
            written = LocateDrawingExport::writeDrawings({plan}, a).written.size();
        }));
        alone.add(benchtiming::timed([&] {
            for (auto &[floor, f] : prepared) {
                std::shared_ptr<Cadrel::IDbLocateDWG> writer = Cadrel::CreateLocateDWG(f.entities);
                // The axis data is copied for each drawing, so the prepared lines and labels stay
                // as they were for the next run. The copying counts towards the writer's time.
                Cadrel::AxisLines lines = f.lines;
                Cadrel::AxisLabels labels = f.labels;
                writer->AddAxisData(f.caption, lines, labels);
                // The axis data, path and title are all given before WriteDWG. Files are named
                // after the floor's id, which differs for each floor, so the drawings of a run do
                // not replace one another.
                writer->SetFilePath(QDir(b).absoluteFilePath(QStringLiteral("%1.dxf").arg(floor)).toStdWString());
                writer->SetTitle(f.caption);
                writer->WriteDWG();
            }
        }));
    }
    std::printf("export of %d elements on %d floors: %d drawings\n", kElements, kFloors, written);
    benchtiming::printRatio("  against the drawing writer alone", "export", ours, "writer alone", alone, 1.3);
    // Comes last because axesManager points to this shared instance and must not be used after the
    // release.
    ZYVAxisNet::AxisManager::ReleaseIns();
    return 0;
}
