// A simulation viewport's play ticks against a walk of every track.
#include "PlayersFixture.h"

#include "BoxNodes.h"

#include <ElementStateTrack.h>
#include <MovieBase.h>
#include <ScheduleMovie.h>
#include <SimModelViewer.h>

#include <QDateTime>

#include <memory>
#include <optional>
#include <vector>

using ViewportTicksTest = PlayersFixture;

// Two viewports get the same elements, tasks, features and times. One plays through
// advanceElementTracks, the other applies its tracks with applyElementTracks and serves as the
// reference, and after each tick the looks of all elements must agree.
TEST_F(ViewportTicksTest, PlayTicksLayWhatAFullWalkLays)
{
    style(1, 0, 0xFF0000, 30);
    style(2, 0, 0x00FF00);
    style(3, 1);
    feature(1002, 2);
    feature(1003, 1);
    // Element ids are index + 1, so element 3 has type 1003 and a box from z 2 to z 5.
    const std::vector<int> types{1001, 1002, 1003, 1001, 1002, 1001, 1003, 1001};
    for (size_t i = 0; i < types.size(); ++i)
        element(quint64(i + 1), types[i], 1, {0, 0, float(i)}, {2, 2, float(i) + 3});
    // The fixture's viewport walks every track at every tick; the same
    // elements in a simulation viewport play.
    std::vector<vgx::CRefPtr<EdoNode>> playedNodes;
    // Declared after playedNodes, so the viewer is destroyed first and the node references outlive
    // it.
    SimModelViewer played;
    // The feature rows below carry this id in simulate_viewer_id, so one set of rows serves both
    // viewports.
    played.setViewerId(m_viewerRow.id64());
    for (size_t i = 0; i < m_edos.size(); ++i) {
        Edo *edo = m_edos[i].get();
        vgx::CRefPtr<EdoNode> node(new EdoNode(edo));
        node->Tag().SetObjID(edo->id());
        node->AddChild(testscene::boxNode({0, 0, float(i)}, {2, 2, float(i) + 3}));
        // The outer key 1 is the one looks() passes to getEdoNode.
        played.getAllEdoNode()[1][edo->id()] = node.get();
        playedNodes.push_back(node);
    }
    // The tasks overlap on purpose: 1 and 2 share 3 and 4 March, element 1 is in tasks 1 and 4,
    // element 2 in tasks 1 and 5, and task 3 lasts a single day.
    const std::vector<QVTRecord> tasks{
        task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-04"), {1, 2, 3}, 1),
        task(QStringLiteral("2020-03-03"), QStringLiteral("2020-03-09"), {4, 5}, 2),
        task(QStringLiteral("2020-03-06"), QStringLiteral("2020-03-06"), {6}, 3),
        task(QStringLiteral("2020-03-08"), QStringLiteral("2020-03-12"), {1, 7}, 4),
        task(QStringLiteral("2020-03-15"), QStringLiteral("2020-03-16"), {8, 2}, 5),
    };
    auto row = [this](int type, const char *key, const char *start, const char *end, const char *edos) {
        return appendRow(table(QStringLiteral("feature_animation")),
                         {{QStringLiteral("simulate_viewer_id"), m_viewerRow.id64()}, {QStringLiteral("feature_type"), type},
                          {QStringLiteral("start_date"), QLatin1String(start)}, {QStringLiteral("end_date"), QLatin1String(end)},
                          {QStringLiteral("edo_list"), QLatin1String(edos)}, {QStringLiteral("key_frame"), QLatin1String(key)},
                          {QStringLiteral("enabled"), true}});
    };
    // The first feature meets element 4 during task 2 and element 6 around its one-day task. The
    // second meets element 5 as task 2 ends and element 8 days before its task starts.
    const std::vector<QVTRecord> features{
        row(3, "{\"keyFrame\":{\"color\":4278190335}}", "2020-03-05", "2020-03-07", "4,6"),
        row(5, "{\"keyFrame\":{\"showHide\":0}}", "2020-03-09", "2020-03-10", "5,8"),
    };
    struct Side
    {
        SimViewport *viewer;
        std::vector<std::unique_ptr<ScheduleMovie>> movies;
        std::vector<std::unique_ptr<MovieBase>> features;
    };
    Side play{&played, {}, {}}, full{m_viewer.get(), {}, {}};
    // Both sides build their movies from the same records in the same order, so a difference in
    // looks can't come from the setup.
    for (Side *side : {&play, &full}) {
        for (const QVTRecord &t : tasks)
            side->movies.push_back(std::make_unique<ScheduleMovie>(side->viewer, t));
        for (const QVTRecord &f : features)
            side->features.emplace_back(createFeatureMovie(side->viewer, f));
    }
    // Packs what a tick can change on a node into one string, so a failure prints both looks
    // whole. A missing state set or clip plane shows as "-", and clip values are cut to six
    // decimals.
    auto looks = [](SimViewport &viewer, quint64 id) {
        EdoNode *node = viewer.getEdoNode(1, id);
        const vgx::CStateSet *laid = node->tempStateSet();
        const std::optional<vgx::CPlaneCoef> clip = node->getClipPlane();
        return QStringLiteral("visible %1 colour %2 alpha %3 clip %4 claims %5")
            .arg(node->IsVisible())
            .arg(laid ? QString::number(laid->GetDiffuse().r * 65536 + laid->GetDiffuse().g * 256 + laid->GetDiffuse().b) : QStringLiteral("-"))
            .arg(node->transparency())
            .arg(clip ? QStringLiteral("%1 %2").arg(clip->c, 0, 'f', 6).arg(clip->d, 0, 'f', 6) : QStringLiteral("-"))
            .arg(MovieBase::claims(node));
    };
    SimViewport::setSimulationPlaying(true);
    // Six ticks a day over three weeks, then a step back and on again.
    std::vector<qint64> times;
    for (qint64 t = ms(2, 28); t <= ms(3, 20); t += 4 * 3600000LL)
        times.push_back(t);
    // Time jumps back from 20 to 7 March, so tracks already past their end have to be undone, not
    // just continued.
    for (qint64 t = ms(3, 7); t <= ms(3, 12); t += 4 * 3600000LL)
        times.push_back(t);
    ElementStateTrack *eighth = trackOf(*play.viewer, 8);
    ASSERT_NE(eighth, nullptr);
    int fewer = 0;
    for (qint64 t : times) {
        // The return value is the number of elements applied; 8 here would be a full walk, so
        // fewer counts the ticks that skipped some.
        const int applied = played.advanceElementTracks(double(t));
        if (applied < int(types.size()))
            ++fewer;
        m_viewer->applyElementTracks(double(t));
        // Features are evaluated after the element tracks, in the same order on both sides.
        for (Side *side : {&play, &full})
            for (const auto &movie : side->features)
                movie->evaluate(t);
        for (quint64 id = 1; id <= types.size(); ++id)
            ASSERT_EQ(looks(*play.viewer, id), looks(*full.viewer, id))
                << "element " << id << " at " << QDateTime::fromMSecsSinceEpoch(t).toString(Qt::ISODate).toStdString();
    }
    // Most ticks leave most elements alone.
    EXPECT_GT(fewer, int(times.size()) / 2);
    // A tick that changes nothing applies only what grows.
    EXPECT_EQ(played.advanceElementTracks(double(ms(3, 13, 4))), 2) << "task 4 ended at midnight";
    // The tick at 04:00 already settled elements 1 and 7 of task 4, so four hours later nothing is
    // left to apply.
    EXPECT_EQ(played.advanceElementTracks(double(ms(3, 13, 8))), 0);
    // A changed entry walks every track again.
    eighth->file(double(ms(3, 13, 10)), eighth->entries().begin()->second);
    // Only element 8's track got a new entry, yet the next tick is expected to apply all 8.
    EXPECT_EQ(played.advanceElementTracks(double(ms(3, 13, 12))), int(types.size()));
    // The movies are released while both viewports and their nodes still exist, features before
    // schedule movies.
    for (Side *side : {&play, &full}) {
        side->features.clear();
        side->movies.clear();
    }
}
