// The tracked-element display on 10^5 element nodes: colouring 20 ticked
// plans of 2*10^4 components with 30 procedures each (goals: 200 ms and 2x a
// hand loop choosing the same procedures from plain arrays with the same
// setTempStateSet calls), and fading the untracked half of 10^5 visible
// elements (goals: 100 ms and 1.5x the same setTransparency calls alone).
// The tracked ids and the colours are read again only after a field they
// read changed; the first figures are of repeated calls. The line "after a
// finish date" gives the colouring after one more procedure row finished,
// "after a plan unticked" after a plan's tick went off and on again, and
// the lines "after ... changed" the calls that read a table again (each
// part of the kept colouring is read again only after its own table
// changed), and "everything read again" a new display's first colouring
// (one more line gives it when the procedure rows' packed copies must be
// made again first).
// The sides alternate; each figure is the median of the runs (each run's
// call the first after its change), with met / not met. With the argument
// "new-display" only the new display's first colouring runs, 40 times (for
// a profiler).
#include <BenchProject.h>
#include <BenchTiming.h>
#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <MirelProject.h>
#include <ModelViewer.h>
#include <TrackedElementView.h>
#include <TrackedModelDisplay.h>

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QVTFieldSchemas.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTTableSchema.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPlans = 20;
constexpr int kComponents = 20000;
constexpr int kProcedures = 30;
constexpr int kElementsPerComponent = 5;
constexpr int kRuns = 5;
constexpr quint64 kFloor = 1;

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

vgx::CStateSet *material(quint32 rgb)
{
    const QColor c = QColor::fromRgb(QRgb(rgb));
    return MaterialLibrary::instance()->GetColorMaterial(
        vgx::CColor(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255));
}

// Element nodes by id; transparency goes through a model viewer holding
// the same nodes.
class NodeView : public TrackedElementView
{
public:
    QSet<quint64> visibleEdos() const override { return visible; }
    void clearAllTransparency() override { viewer.clearAllTransparency(); }
    void setTransparency(const QSet<quint64> &ids, int alpha) override { viewer.setTransparency(ids, alpha); }
    void add(quint64 id, EdoNode *node)
    {
        node->Tag().SetObjID(id);
        nodes.insert(id, node);
        viewer.getAllEdoNode()[0][id] = node;
    }
    bool setTempColour(quint64, quint64 edo, quint32 rgb) override
    {
        EdoNode *n = nodes.value(edo);
        if (!n)
            return false;
        n->setTempStateSet(material(rgb));
        return true;
    }
    // One material per run of elements, as the hand loop takes one per component.
    void setTempColours(quint64, const quint64 *edos, size_t count, quint32 rgb) override
    {
        vgx::CStateSet *m = material(rgb);
        for (size_t i = 0; i < count; ++i)
            if (EdoNode *n = nodes.value(edos[i]))
                n->setTempStateSet(m);
    }
    void clearAllTempStateSet() override
    {
        for (EdoNode *n : nodes)
            n->restoreStateSet();
    }
    QHash<quint64, EdoNode *> nodes;
    QSet<quint64> visible;
    ModelViewer viewer;
};

struct Plain {
    std::vector<int> finishedPlace;           // per component, -1 none
    std::vector<std::vector<quint64>> edos;   // per component
    std::vector<qint64> colourOfPlace;        // -1 none
};

// A colouring after a change against the hand loop (goal: at most 2x).
void ratioLine(const char *what, double ms, double handMs)
{
    std::printf("%s: colouring %.1f ms, ratio %.2f (goal <= 2: %s)\n", what, ms, ms / handMs,
                benchtiming::verdict(ms / handMs <= 2));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("bench"));
    if (!project.isOpen()) {
        std::fprintf(stderr, "no project\n");
        return 1;
    }
    QVTTable craft = table("craft_library");
    QVTRecord itemRow = craft.newRecord();
    itemRow.setAsString("name", "项");
    itemRow.setAsString("craft_type", "TrackItem");
    craft.append(itemRow);
    const quint64 item = itemRow.id64();
    std::vector<quint64> procedures;
    Plain plain;
    for (int p = 0; p < kProcedures; ++p) {
        QVTRecord r = craft.newRecord();
        r.setAsString("name", QStringLiteral("工%1").arg(p));
        r.setAsString("craft_type", "Procedure");
        r.setAsUInt64("parent_id", item);
        r.setAsInteger("order_no", p);
        r.setAsInt64("finish_color", 0x102030 + p);
        craft.append(r);
        procedures.push_back(r.id64());
        plain.colourOfPlace.push_back(0x102030 + p);
    }
    QVTTable plans = table("matter_track"), details = table("matter_track_detail"),
             procs = table("matter_track_detail_procedure"), edos = table("matter_track_detail_edo");
    QVTRecordList pr = QVTRecordList::create(), e = QVTRecordList::create();
    std::vector<vgx::CRefPtr<EdoNode>> keep; // outlives the viewer's table
    NodeView view;
    quint64 nextEdo = 1;
    for (int pl = 0; pl < kPlans; ++pl) {
        QVTRecord plan = plans.newRecord();
        plan.setAsString("name", QStringLiteral("计划%1").arg(pl));
        plan.setAsUInt64("craft_id", item);
        plan.setAsBoolean("is_checked", true);
        plans.append(plan);
        for (int c = 0; c < kComponents / kPlans; ++c) {
            QVTRecord detail = details.newRecord();
            detail.setAsUInt64("matter_track_id", plan.id64());
            details.append(detail);
            const int finished = int((nextEdo / kElementsPerComponent) % (kProcedures + 1)) - 1;
            plain.finishedPlace.push_back(finished);
            for (int p = 0; p < kProcedures; ++p) {
                QVTRecord r = procs.newRecord();
                r.setAsUInt64("matter_track_detail_id", detail.id64());
                r.setAsUInt64("craft_procedure_id", procedures[size_t(p)]);
                if (p <= finished)
                    r.setAsString("real_finish_time", "2024-05-01");
                pr.add(r);
            }
            plain.edos.emplace_back();
            for (int k = 0; k < kElementsPerComponent; ++k) {
                const quint64 id = nextEdo++;
                QVTRecord r = edos.newRecord();
                r.setAsUInt64("matter_track_detail_id", detail.id64());
                r.setAsUInt64("edo_id", id);
                r.setAsUInt64("floor_id", kFloor);
                e.add(r);
                plain.edos.back().push_back(id);
                vgx::CRefPtr<EdoNode> node(new EdoNode);
                view.add(id, node.get());
                keep.push_back(node);
            }
        }
    }
    procs.append(pr);
    edos.append(e);
    // As many untracked visible elements as tracked ones: 10^5 visible.
    QSet<quint64> untracked;
    for (quint64 id = 1; id < nextEdo; ++id)
        if (id % 2 == 0)
            view.visible.insert(id);
    for (quint64 id = nextEdo; view.visible.size() < 100000; ++id) {
        vgx::CRefPtr<EdoNode> node(new EdoNode);
        view.add(id, node.get());
        keep.push_back(node);
        view.visible.insert(id);
        untracked.insert(id);
    }

    auto newDisplay = [&] {
        TrackedModelDisplay fresh(&view);
        fresh.setShowModel(2);
        fresh.setProcedureColour(2);
    };
    if (argc > 1 && qstrcmp(argv[1], "new-display") == 0) {
        std::vector<double> runs;
        for (int run = 0; run < 40; ++run) {
            view.clearAllTempStateSet();
            runs.push_back(benchtiming::timed(newDisplay));
        }
        std::printf("a new display's first colouring, median of 40: %.1f ms\n", benchtiming::median(runs));
        return 0;
    }
    TrackedModelDisplay display(&view);
    display.setShowModel(2);
    // Each run's call is the first after its change: the median of the runs.
    std::vector<double> colourOursRuns, colourHandRuns, fadeOursRuns, fadeAloneRuns, colourColdRuns, fadeColdRuns,
        colourFinishedRuns, colourTickedRuns, colourLinksRuns, colourMembersRuns, colourRowsRuns, colourAllRuns,
        colourRemadeRuns;
    QVTRecord anyCraft = craft.records(0), anyLink = edos.records(0), anyComponent = details.records(0);
    const quint64 linkedEdo = anyLink.asUInt64("edo_id");
    int unfinished = 0;
    for (int run = 0; run < kRuns; ++run) {
        // One more procedure row finished since the last colouring (which
        // took in the previous run's link change).
        display.setProcedureColour(2);
        while (!procs.records(unfinished).dataIsNull("real_finish_time"))
            ++unfinished;
        procs.records(unfinished).setAsString("real_finish_time", "2024-06-01");
        view.clearAllTempStateSet();
        colourFinishedRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // A plan unticked, coloured, then ticked again.
        QVTRecord firstPlan = plans.records(0);
        firstPlan.setAsBoolean("is_checked", false);
        display.setProcedureColour(2);
        firstPlan.setAsBoolean("is_checked", true);
        view.clearAllTempStateSet();
        colourTickedRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // Cold: a field the colouring reads changed, so it reads the tables again.
        view.clearAllTempStateSet();
        anyCraft.setAsString("name", QStringLiteral("项-%1").arg(run));
        colourColdRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // An element link's element changed (and changes back next run).
        view.clearAllTempStateSet();
        anyLink.setAsUInt64("edo_id", run % 2 == 0 ? linkedEdo + 1 : linkedEdo);
        colourLinksRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // A component moved to another plan of the same item, and back.
        view.clearAllTempStateSet();
        anyComponent.setAsUInt64("matter_track_id", plans.records(run % 2 == 0 ? 1 : 0).id64());
        colourMembersRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // One more waiting procedure row of a component.
        view.clearAllTempStateSet();
        QVTRecord waiting = procs.newRecord();
        waiting.setAsUInt64("matter_track_detail_id", anyComponent.id64());
        waiting.setAsUInt64("craft_procedure_id", procedures.back());
        procs.append(waiting);
        colourRowsRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        // A new display reads every table.
        view.clearAllTempStateSet();
        colourAllRuns.push_back(benchtiming::timed(newDisplay));
        view.clearAllTempStateSet();
        colourOursRuns.push_back(benchtiming::timed([&] { display.setProcedureColour(2); }));
        view.clearAllTempStateSet();
        colourHandRuns.push_back(benchtiming::timed([&] {
            for (size_t c = 0; c < plain.edos.size(); ++c) {
                const int place = plain.finishedPlace[c];
                if (place < 0 || plain.colourOfPlace[size_t(place)] < 0)
                    continue;
                vgx::CStateSet *m = material(quint32(plain.colourOfPlace[size_t(place)]));
                for (quint64 id : plain.edos[c])
                    view.nodes.value(id)->setTempStateSet(m);
            }
        }));
        view.clearAllTransparency();
        // The link's element changed above: the ids are read again.
        fadeColdRuns.push_back(benchtiming::timed([&] { display.setLucency(2); }));
        view.clearAllTransparency();
        fadeOursRuns.push_back(benchtiming::timed([&] { display.setLucency(2); }));
        view.clearAllTransparency();
        fadeAloneRuns.push_back(benchtiming::timed([&] { view.setTransparency(untracked, 10); }));
        // A new display after a procedure row was removed: the table makes
        // its packed copies of the rows' fields again.
        view.clearAllTempStateSet();
        procs.remove(procs.records(procs.recordCount() - 1));
        colourRemadeRuns.push_back(benchtiming::timed(newDisplay));
    }
    using benchtiming::median;
    using benchtiming::verdict;
    const double colourOurs = median(colourOursRuns), colourHand = median(colourHandRuns), fadeOurs = median(fadeOursRuns),
                 fadeAlone = median(fadeAloneRuns), colourCold = median(colourColdRuns), fadeCold = median(fadeColdRuns),
                 colourFinished = median(colourFinishedRuns), colourTicked = median(colourTickedRuns),
                 colourLinks = median(colourLinksRuns), colourMembers = median(colourMembersRuns),
                 colourRows = median(colourRowsRuns), colourAll = median(colourAllRuns),
                 colourRemade = median(colourRemadeRuns);
    const double idsOnly = benchtiming::firstAndWarm(3, [] { (void)TrackedModelDisplay::trackedEdoIds(); }).warm;
    const double clearOnly = benchtiming::firstAndWarm(3, [&] { view.clearAllTransparency(); }).warm;
    // The floor of a reread: the procedure and element rows read once with
    // the fields the colouring needs, nothing else.
    volatile quint64 sink = 0;
    const double scanOnly = benchtiming::firstAndWarm(3, [&] {
        const QVTFieldSchemas pf = procs.tableSchema().fieldSchemas(), ef = edos.tableSchema().fieldSchemas();
        const int finish = pf.indexOf(QStringLiteral("real_finish_time")), detail = pf.indexOf(QStringLiteral("matter_track_detail_id")),
                  procedure = pf.indexOf(QStringLiteral("craft_procedure_id"));
        const int edoDetail = ef.indexOf(QStringLiteral("matter_track_detail_id")), edoFloor = ef.indexOf(QStringLiteral("floor_id")),
                  edoId = ef.indexOf(QStringLiteral("edo_id"));
        quint64 sum = 0;
        for (int i = 0, n = procs.recordCount(); i < n; ++i) {
            const QVTRecordRef r = procs.recordRef(i);
            if (!r.dataIsNull(finish))
                sum += r.asUInt64(detail) ^ r.asUInt64(procedure);
        }
        for (int i = 0, n = edos.recordCount(); i < n; ++i) {
            const QVTRecordRef r = edos.recordRef(i);
            sum += r.asUInt64(edoDetail) ^ r.asUInt64(edoFloor) ^ r.asUInt64(edoId);
        }
        sink = sink + sum;
    }).warm;
    std::printf("of which the tracked id set: %.1f ms; clearAllTransparency with nothing see-through: %.1f ms\n", idsOnly,
                clearOnly);
    std::printf("a bare read of the procedure and element rows (the floor of a reread): %.1f ms\n", scanOnly);
    std::printf("colouring %d plans, %d components x %d procedures, %d elements: %.1f ms (goal <= 200 ms: %s); "
                "hand loop %.1f ms; ratio %.2f (goal <= 2: %s)\n",
                kPlans, kComponents, kProcedures, kComponents * kElementsPerComponent, colourOurs,
                verdict(colourOurs <= 200), colourHand, colourOurs / colourHand, verdict(colourOurs / colourHand <= 2));
    ratioLine("after a finish date written on one procedure row", colourFinished, colourHand);
    ratioLine("after a plan unticked and ticked again", colourTicked, colourHand);
    ratioLine("after a craft library row changed", colourCold, colourHand);
    ratioLine("after an element link's element changed", colourLinks, colourHand);
    std::printf("  its transparency %.1f ms, ratio %.2f to setTransparency alone (goal <= 1.5: %s)\n", fadeCold,
                fadeCold / fadeAlone, verdict(fadeCold / fadeAlone <= 1.5));
    ratioLine("after a component moved to another plan", colourMembers, colourHand);
    ratioLine("after a procedure row added", colourRows, colourHand);
    ratioLine("everything read again (a new display)", colourAll, colourHand);
    ratioLine("a new display after a procedure row was removed (the rows' packed copies made again)", colourRemade,
              colourHand);
    std::printf("transparency of %d untracked among %d visible: %.1f ms (goal <= 100 ms: %s); setTransparency alone "
                "%.1f ms; ratio %.2f (goal <= 1.5: %s)\n",
                int(untracked.size()), int(view.visible.size()), fadeOurs, verdict(fadeOurs <= 100), fadeAlone,
                fadeOurs / fadeAlone, verdict(fadeOurs / fadeAlone <= 1.5));
    return 0;
}
