// The feature-animation panel at scale: its reset for 10 viewports of 500
// animations each and 1,000 camera key frames, against building the same
// tree in a QStandardItemModel shown by a QTreeView (goals: 200 ms and
// 2x); and moving one camera key frame of a key_frame of 1,000 members
// through the panel, against a JsonCpp parse plus Json::StyledWriter of the
// same text (goals: 16 ms and 1.3x). Each figure is the median of its runs.
#include <AnimationMangerWgt.h>
#include <BenchProject.h>
#include <FeatureKeyFrame.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <Sim4dKeyFrameButton.h>
#include <Sim4dPlaneItem.h>
#include <Sim4dTimerLine.h>
#include <Sim4dTimerLinePlane.h>

#include <json/reader.h>
#include <json/writer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Ten viewports of 500 rows give 5,000 animations, of which one is the camera row.
const int kViewers = 10;
const int kAnimationsPerViewer = 500;
// One key frame a day from 2020-01-01, so the last falls on 2022-09-26, inside the simulation's
// range.
const int kCameraFrames = 1000;

// Taken from nanoseconds because QElapsedTimer::elapsed() gives whole milliseconds, too coarse for
// figures printed to a hundredth.
double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's run order stays. The list must not be empty; an even count
// gives the upper of the two middle values, e.g. the third smallest of four.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

// Gives each day from first on its own member, all with the same camera value. ISO dates as names
// sort in date order, so the last member is also the latest day.
QString cameraText(int members, const QDate &first)
{
    Json::Value root(Json::objectValue);
    // A reference into root: filling frames fills the document that write() gets below.
    Json::Value &frames = root["keyFrame"];
    const double eye[3] = {1000.5, -2000.25, 1500}, up[3] = {0, 0, 1}, dir[3] = {0.5, 0.5, -0.70710678};
    const std::string value = FeatureKeyFrame::cameraValueText(eye, up, dir).toStdString();
    for (int i = 0; i < members; ++i)
        frames[first.addDays(i).toString(Qt::ISODate).toStdString()] = value;
    return FeatureKeyFrame::write(root);
}

// Fills the three tables from the top down, since each viewer needs the simulation's id and each
// row its viewer's. Returns the simulation's id and hands the camera row's id out through
// cameraRowId, which must not be null.
quint64 buildRows(quint64 *cameraRowId)
{
    QVTTable simulations = table("simulation");
    QVTRecord sim = simulations.newRecord();
    sim.setAsString(QStringLiteral("name"), QStringLiteral("bench"));
    sim.setAsInteger(QStringLiteral("play_span"), 600);
    sim.setAsFloat(QStringLiteral("start_date"), dateToInt(QDate(2020, 1, 1)));
    sim.setAsFloat(QStringLiteral("end_date"), dateToInt(QDate(2025, 12, 31)));
    simulations.append(sim);
    QVTTable viewers = table("simulate_viewer");
    QVTTable rows = table("feature_animation");
    int order = 0;
    for (int v = 0; v < kViewers; ++v) {
        QVTRecord viewer = viewers.newRecord();
        viewer.setAsUInt64(QStringLiteral("simulation_id"), sim.id64());
        viewer.setAsString(QStringLiteral("name"), QStringLiteral("视口%1").arg(v + 1));
        viewer.setAsInteger(QStringLiteral("order_no"), v);
        viewers.append(viewer);
        for (int a = 0; a < kAnimationsPerViewer; ++a) {
            QVTRecord row = rows.newRecord();
            row.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewer.id64());
            row.setAsString(QStringLiteral("name"), QStringLiteral("动画%1").arg(a));
            // Counts on across the viewports instead of starting again: the first row of the
            // second viewport gets 501.
            row.setAsInteger(QStringLiteral("order_no"), ++order);
            if (v == 0 && a == 0) {
                // The camera row: all 1,000 key frames.
                row.setAsInteger(QStringLiteral("feature_type"), 6);
                row.setAsString(QStringLiteral("key_frame"), cameraText(kCameraFrames, QDate(2020, 1, 1)));
                *cameraRowId = row.id64();
            } else {
                // Cycles through 1 to 5, so type 6 stays with the camera row alone.
                row.setAsInteger(QStringLiteral("feature_type"), 1 + a % 5);
                // With 500 rows the modulo never wraps: the last row starts 499 days on, on
                // 2021-05-14, and ends 30 days later. Raising the row count past 700 would repeat
                // start dates.
                const QDate start = QDate(2020, 1, 1).addDays(a % 700);
                row.setAsString(QStringLiteral("start_date"), start.toString(Qt::ISODate));
                row.setAsString(QStringLiteral("end_date"), start.addDays(30).toString(Qt::ISODate));
                row.setAsString(QStringLiteral("key_frame"), QStringLiteral("{}"));
            }
            rows.append(row);
        }
    }
    return sim.id64();
}

// Times the whole life of the view up to its first events, construction included. The result is
// computed before the locals are destroyed, so tearing the tree down is not counted.
double standardTree()
{
    QElapsedTimer t;
    t.start();
    QTreeView view;
    view.resize(400, 300);
    // Owned by the view, which deletes it, and the model in turn deletes the items appended to it.
    auto *model = new QStandardItemModel(&view);
    model->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("动画类型"), QStringLiteral("启用")});
    for (int v = 0; v < kViewers; ++v) {
        QList<QStandardItem *> viewer{new QStandardItem(QStringLiteral("视口%1").arg(v + 1)),
                                      new QStandardItem(QStringLiteral("视口")), new QStandardItem};
        for (int a = 0; a < kAnimationsPerViewer; ++a)
            viewer[0]->appendRow({new QStandardItem(QStringLiteral("动画%1").arg(a)),
                                  new QStandardItem(QStringLiteral("文字动画")), new QStandardItem(QStringLiteral("t"))});
        model->appendRow(viewer);
    }
    // Set only once the model is full, so the view takes the tree in one go and doesn't follow
    // each inserted row.
    view.setModel(model);
    view.expandAll();
    view.show();
    // Show only queues the painting; without this the time would end before the tree is drawn.
    QApplication::processEvents();
    return ms(t);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchProject project(QStringLiteral("features"));
    if (!project.isOpen())
        return 1;
    quint64 cameraId = 0;
    const quint64 simulationId = buildRows(&cameraId);

    AnimationMangerWgt panel;
    panel.resize(1400, 400);
    panel.show();
    // The first load happens here, before the timed runs, so the resets are measured on a panel
    // that is already filled and shown.
    panel.setSimulation(simulationId);
    QApplication::processEvents();
    std::vector<double> resets, trees;
    // Unset, non-numeric, zero or negative values all fall back to 7, which also keeps the lists
    // given to median from being empty.
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 7;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        panel.slotAnimationReset();
        QApplication::processEvents();
        resets.push_back(ms(t));
        // Run in the same loop as the reset, so a slow spell of the machine touches both sides
        // alike.
        trees.push_back(standardTree());
    }
    const double reset = median(resets), tree = median(trees);
    std::printf("slotAnimationReset of %d viewports x %d animations, %d camera key frames %8.1f ms (goal <= 200), "
                "QStandardItemModel tree in a QTreeView %8.1f ms: ratio %.2f (goal <= 2)\n",
                kViewers, kAnimationsPerViewer, kCameraFrames, reset, tree, reset / tree);

    // Moving one camera key frame back and forth through the panel, with
    // the change log empty as after an upload (each move logs an update).
    table("change_log").clear();
    QVTRecord camera = table("feature_animation").findByID64(cameraId);
    // Looked up after the last reset, so the row and its buttons belong to the rows the panel
    // shows now.
    Sim4dPlaneItem *row = panel.rowItem(cameraId);
    if (!row) {
        std::fprintf(stderr, "no row for the camera animation\n");
        return 1;
    }
    std::vector<Sim4dKeyFrameButton *> buttons = panel.m_timerLine->keyFrameButtons(row);
    // The buttons' order isn't relied on; the latest key frame is wanted because the days after it
    // are free. Moving one from the middle by three days would land on another member's date.
    std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->time < b->time; });
    Sim4dKeyFrameButton *last = buttons.back();
    const QDate home = last->date;
    std::vector<double> moves, baselines;
    for (int i = 0; i < 21; ++i) {
        // Even rounds move three days later, odd rounds back home, so each round is a real change:
        // from 2022-09-26 to 2022-09-29 and back. The 21st round leaves the frame on the later
        // date.
        const QDate to = i % 2 == 0 ? home.addDays(3) : home;
        // The slot gets only the button, so the new date has to be on it before the call.
        last->date = to;
        QElapsedTimer t;
        t.start();
        panel.slotKeyFrameButtonChanged(last);
        moves.push_back(ms(t));
        // The date is checked after the slot because the slot may change it; a move that didn't
        // hold ends the bench before any figure for it is printed.
        if (last->date != to) {
            std::fprintf(stderr, "the key frame did not move\n");
            return 1;
        }
        const std::string text = camera.asString(QStringLiteral("key_frame")).toStdString();
        // Restarted after the text is read and converted, so the baseline pays for parsing and
        // writing alone.
        t.restart();
        Json::Value root;
        Json::Reader reader;
        // The false leaves comments out of the parse, the cheaper setting, so the baseline isn't
        // made slower than it need be.
        reader.parse(text, root, false);
        const std::string written = Json::StyledWriter().write(root);
        baselines.push_back(ms(t));
        // Compares lengths only, outside the timing. It catches a failed parse or another layout,
        // either of which would make the baseline do different work from the panel.
        if (written.size() != text.size()) {
            std::fprintf(stderr, "the baseline wrote another text\n");
            return 1;
        }
    }
    std::vector<double> alone;
    QString text = camera.asString(QStringLiteral("key_frame"));
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        FeatureKeyFrame::moveCameraMember(text, i % 2 ? home.addDays(3) : home, i % 2 ? home : home.addDays(3));
        alone.push_back(ms(t));
    }
    std::printf("(the member move alone %8.2f ms)\n", median(alone));
    const double move = median(moves), baseline = median(baselines);
    std::printf("moving one camera key frame of %d members %8.2f ms (goal <= 16), JsonCpp parse + StyledWriter "
                "%8.2f ms: ratio %.2f (goal <= 1.3)\n",
                kCameraFrames, move, baseline, move / baseline);
    // A missed goal shows only in the printed figures; the exit code is non-zero just for a run
    // that couldn't be measured.
    return 0;
}
