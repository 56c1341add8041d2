// The display-scheme cache, the schedule movie's entries and the element
// tracks brought to a time.
#include "PlayersFixture.h"

#include <ChangeLogSuspender.h>
#include <ElementStateTrack.h>
#include <MirelProject.h>
#include <ScheduleMovie.h>
#include <ScheduleStateManager.h>

#include <functional>
#include <vector>

namespace {

// The entries are keyed by time in ms and come in ascending order, so the result can be compared
// with a list of dates.
std::vector<double> keys(const ElementStateTrack *track)
{
    std::vector<double> out;
    for (const auto &e : track->entries())
        out.push_back(e.first);
    return out;
}

} // namespace

class TracksTest : public PlayersFixture
{
protected:
    ScheduleStateManager *manager() { return ScheduleStateManager::instance(); }
};

TEST_F(TracksTest, StateManagerReadsTheSchemeOnlyWhenDirty)
{
    // Thirty percent transparency leaves 255 * 70 / 100 = 178 as the alpha expected below.
    style(1, 0, 0xFF0000, 30);
    style(2, 0, 0x00FF00);
    style(2, 3);
    style(3, 2);
    style(4, 1);
    elementType(3001, QStringLiteral("梁"));
    elementType(3002, QStringLiteral("板"));
    elementType(3003, QStringLiteral("柱"));
    // A second type in the same-named group. That group is missing from the build order below, so
    // neither of its types gets a place in it.
    elementType(1001, QStringLiteral("柱"));
    buildOrder(3, {QStringLiteral("墙"), QStringLiteral("板"), QStringLiteral("梁")});
    feature(3001, 5);

    const ScheduleStateManager::Styles &styles = manager()->stateStyles(m_scheme);
    ASSERT_TRUE(styles.contains(1));
    const StateStyle red = styles.value(1);
    ASSERT_TRUE(red.material);
    EXPECT_EQ(red.material->GetDiffuse(), vgx::CColor(255, 0, 0, 178));
    EXPECT_TRUE(red.visible);
    EXPECT_EQ(red.colorMode, 0);
    // State 2 has a solid row and a hidden row. The hidden row only switches the visibility off,
    // and the green material of the other one is kept.
    const StateStyle hidden = styles.value(2);
    EXPECT_FALSE(hidden.visible);
    ASSERT_TRUE(hidden.material);
    EXPECT_EQ(hidden.material->GetDiffuse(), vgx::CColor(0, 255, 0, 255));
    EXPECT_EQ(styles.value(3).colorMode, 2);
    EXPECT_EQ(styles.value(4).colorMode, 1);
    EXPECT_FALSE(styles.contains(5));
    // A state without rows gives the default style: visible, mode 0 and no material, so the
    // material has to be checked before use.
    const StateStyle missing = styles.value(5);
    EXPECT_TRUE(missing.visible);
    EXPECT_EQ(missing.colorMode, 0);
    EXPECT_FALSE(missing.material);

    struct OrderCase
    {
        quint64 scheme;
        int type;
        int order;
    };
    // The order counts from 0, so the third group gives 2 and the second 1. Zero is also the
    // answer for a group not in the build order, an unknown type and an unknown scheme, so it does
    // not prove that a type comes first.
    for (const OrderCase &c : {OrderCase{m_scheme, 3001, 2}, OrderCase{m_scheme, 3002, 1}, OrderCase{m_scheme, 3003, 0},
                               OrderCase{m_scheme, 1001, 0}, OrderCase{m_scheme, 9999, 0}, OrderCase{m_scheme + 1000, 3001, 0}})
        EXPECT_EQ(manager()->elementOrder(c.scheme, c.type), c.order) << c.type;
    EXPECT_EQ(manager()->dynamicFeature(m_scheme, 3001), 5);
    // A type without a feature row, or a scheme that does not exist, gets feature 1.
    EXPECT_EQ(manager()->dynamicFeature(m_scheme, 3002), 1);
    EXPECT_EQ(manager()->dynamicFeature(m_scheme + 1000, 3001), 1);

    // Edits are seen only after setDirty.
    table(QStringLiteral("simulate_dynm_feature")).locateEx(QStringLiteral("element_type_id = 3001")).setAsInteger(QStringLiteral("feature"), 7);
    EXPECT_EQ(manager()->dynamicFeature(m_scheme, 3001), 5);
    manager()->setDirty();
    EXPECT_EQ(manager()->dynamicFeature(m_scheme, 3001), 7);
}

TEST_F(TracksTest, StepsOfTheBuildOrderGroups)
{
    struct Case
    {
        const char *what;
        int groups;
        int siteElements;
        const char *end;
        // The during key of each group in order, then the site's.
        std::vector<qint64> during;
        std::vector<qint64> site;
    };
    // The ten days are shared equally among the groups: three groups get 3 days 8 hours each, so
    // the second starts on 4 March at 08:00. A step is not shorter than a day, so with twelve
    // groups the last ones all start on 10 March, the task's last day. Site elements take one step
    // before the task: with two groups that is 5 days, from 25 February to 1 March.
    const std::vector<Case> cases{
        {"3 groups", 3, 0, "2020-03-10", {ms(3, 1), ms(3, 4, 8), ms(3, 7, 16)}, {}},
        {"12 groups", 12, 0, "2020-03-10",
         {ms(3, 1), ms(3, 2), ms(3, 3), ms(3, 4), ms(3, 5), ms(3, 6), ms(3, 7), ms(3, 8), ms(3, 9), ms(3, 10), ms(3, 10), ms(3, 10)},
         {}},
        {"site ahead", 2, 1, "2020-03-10", {ms(3, 1), ms(3, 6)}, {ms(2, 25), ms(3, 1)}},
    };
    QStringList names;
    for (int g = 0; g < 12; ++g) {
        // Element type 1001 + g belongs to group g, and the build order lists the groups in the
        // same sequence.
        names << QStringLiteral("G%1").arg(g);
        elementType(1001 + g, names.last());
    }
    buildOrder(1, names);
    for (const Case &c : cases) {
        // A track outlives its movie, so the tracks of the case before are removed. The next case
        // uses the same ids for new nodes and needs tracks of its own.
        m_viewer->deleteElementTracks();
        std::vector<quint64> ids;
        for (int g = 0; g < c.groups; ++g) {
            element(quint64(100 + g), 1001 + g);
            ids.push_back(quint64(100 + g));
        }
        for (int s = 0; s < c.siteElements; ++s) {
            // Type 50000 makes this a site element, which is timed apart from the groups.
            element(quint64(900 + s), 50000);
            ids.push_back(quint64(900 + s));
        }
        const QVTRecord t = task(QStringLiteral("2020-03-01"), QLatin1String(c.end), ids);
        ScheduleMovie movie(m_viewer.get(), t);
        EXPECT_EQ(movie.startMs(), ms(3, 1)) << c.what;
        EXPECT_EQ(movie.endMs(), ms(3, 11)) << c.what;
        for (int g = 0; g < c.groups; ++g) {
            const ElementStateTrack *track = trackOf(*m_viewer, quint64(100 + g));
            ASSERT_NE(track, nullptr) << c.what;
            const std::vector<double> k = keys(track);
            ASSERT_EQ(k.size(), 3u) << c.what << g;
            // The three keys are the state before the task at time 0, the one during it and the
            // one after it.
            EXPECT_EQ(k[0], 0.0);
            EXPECT_NEAR(k[1], double(c.during[size_t(g)]), 1.0) << c.what << " group " << g;
            // A group is finished when the next one starts. The last group, or one whose successor
            // starts at the same moment, runs to the task's end: in the case of twelve groups the
            // tenth goes from 10 to 11 March.
            const double after = g + 1 < c.groups && c.during[size_t(g + 1)] != c.during[size_t(g)]
                                     ? double(c.during[size_t(g + 1)])
                                     : double(ms(3, 11));
            EXPECT_NEAR(k[2], after, 1.0) << c.what << " group " << g;
            EXPECT_EQ(track->entries().at(k[1]).stateType, 2);
            EXPECT_TRUE(track->entries().at(k[1]).isNeedClip);
            EXPECT_EQ(track->entries().at(k[2]).stateType, 3);
        }
        if (!c.site.empty()) {
            const std::vector<double> k = keys(trackOf(*m_viewer, 900));
            ASSERT_EQ(k.size(), 3u);
            EXPECT_NEAR(k[1], double(c.site[0]), 1.0);
            EXPECT_NEAR(k[2], double(c.site[1]), 1.0);
        }
    }
}

TEST_F(TracksTest, SiteOnlyTaskGoesStraightToItsAfterState)
{
    element(1, 50000);
    EdoNode *site = element(2, 1001);
    // The Edo made last belongs to element 2. Its type is an ordinary one, so this flag alone
    // makes it a site element, while element 1 is one by its type.
    m_edos.back()->setSite(true);
    (void)site;
    const QVTRecord t = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-10"), {1, 2});
    ScheduleMovie movie(m_viewer.get(), t);
    for (quint64 id : {1, 2}) {
        const ElementStateTrack *track = trackOf(*m_viewer, id);
        ASSERT_NE(track, nullptr);
        // There is no group to go ahead of, so there is no during entry: the state after the task
        // starts with the task on 1 March and does not wait for its end.
        EXPECT_EQ(keys(track), (std::vector<double>{0.0, double(ms(3, 1))}));
        EXPECT_EQ(track->entries().at(double(ms(3, 1))).stateType, 3);
    }
}

TEST_F(TracksTest, PlanAgainstRealMixesTheLateLook)
{
    // The date type and the styles have to be in place before the movie is built, as it fills the
    // track's entries in its constructor.
    setDateType(3);
    style(1, 0, 0xFF0000);
    style(2, 3);
    style(3, 0, 0x00FF00);
    style(3, 3);
    style(5, 0, 0x0000FF);
    element(1, 1001);
    QVTRecord t = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-10"), {1});
    t.setAsString(QStringLiteral("start_date_real"), QStringLiteral("2020-03-02"));
    t.setAsString(QStringLiteral("end_date_real"), QStringLiteral("2020-03-12"));
    ScheduleMovie movie(m_viewer.get(), t);
    const ElementStateTrack *track = trackOf(*m_viewer, 1);
    ASSERT_NE(track, nullptr);
    const std::vector<double> k = keys(track);
    // The keys follow the planned dates, 1 March and the midnight after 10 March, although the
    // real dates are 2 and 12 March.
    ASSERT_EQ(k, (std::vector<double>{0.0, double(ms(3, 1)), double(ms(3, 11))}));
    struct Case
    {
        double key;
        int stateType;
        bool visible;
    };
    const vgx::CColor blue(0, 0, 255, 255);
    // The task is late, and the blue of state 5 is laid in all three entries. The first and the
    // last keep their own state number and visibility, so the last stays hidden by the second row
    // of style 3. The middle one becomes state 5 and is visible, although state 2 is hidden.
    for (const Case &c : {Case{0.0, 1, true}, Case{double(ms(3, 1)), 5, true}, Case{double(ms(3, 11)), 3, false}}) {
        const StateEntry &e = track->entries().at(c.key);
        EXPECT_EQ(e.stateType, c.stateType) << c.key;
        EXPECT_EQ(e.visible, c.visible) << c.key;
        ASSERT_TRUE(e.material) << c.key;
        EXPECT_EQ(e.material->GetDiffuse(), blue) << c.key;
        EXPECT_FALSE(e.isDefault);
    }

    // Real dates alone: a task without a real start writes nothing.
    setDateType(2);
    // The first movie's track is deleted here, so track must not be used after this. An empty
    // table then proves that the second movie filed nothing, not even a track without entries.
    m_viewer->deleteElementTracks();
    QVTRecord noStart = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-10"), {1});
    ScheduleMovie none(m_viewer.get(), noStart);
    EXPECT_TRUE(m_viewer->elementTracks().isEmpty());
}

TEST_F(TracksTest, TimeZeroGoesToTheSmallerRowAndIsPromoted)
{
    style(1, 0, 0xFF0000);
    EdoNode *node = element(1, 1001);
    // The larger row is filed first, so the smaller one has to displace an entry that is already
    // there.
    const QVTRecord row8 = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-02"), {1}, 8);
    const QVTRecord row3 = task(QStringLiteral("2020-03-05"), QStringLiteral("2020-03-06"), {1}, 3);
    auto movie8 = std::make_unique<ScheduleMovie>(m_viewer.get(), row8);
    auto movie3 = std::make_unique<ScheduleMovie>(m_viewer.get(), row3);
    ElementStateTrack *track = trackOf(*m_viewer, 1);
    ASSERT_NE(track, nullptr);
    // Both tasks write an entry at time 0 and only one can hold the key. The smaller row, 3, wins
    // and the other entry is kept aside as shadowed.
    EXPECT_EQ(track->entries().at(0.0).ganttRow, 3);
    ASSERT_EQ(track->shadowed().size(), 1);
    EXPECT_EQ(track->shadowed().at(0).ganttRow, 8);
    // Two entries of each task plus the shared one at time 0 make 2 * 2 + 1 = 5.
    EXPECT_EQ(track->entries().size(), 5u);

    // Taking out row 3 removes its two dated entries and its entry at time 0. The shadowed entry
    // of row 8 moves up, and three entries remain.
    movie3.reset();
    EXPECT_EQ(track->entries().at(0.0).ganttRow, 8);
    EXPECT_TRUE(track->shadowed().isEmpty());
    EXPECT_EQ(track->entries().size(), 3u);
    EXPECT_EQ(track->currentIndex(), -1);

    // The last task gone: the element is restored and hidden.
    node->SetVisible(true);
    // The node is made visible and coloured by hand, as if the track had been applied, so that
    // putting it back can be seen.
    node->setTempStateSet(track->entries().at(0.0).material.get());
    movie8.reset();
    // The track belongs to the viewport and not to the movie, so the pointer is still valid here.
    EXPECT_TRUE(track->entries().empty());
    EXPECT_FALSE(node->IsVisible());
    EXPECT_EQ(node->tempStateSet(), nullptr);
}

TEST_F(TracksTest, GrowthClipPlanes)
{
    // The three sides differ in place or length: x and z run from 0 to 4 and y from 0 to 8, so a
    // mix-up with the y axis shows in the last coefficient.
    EdoNode *node = element(1, 1001, 1, {0, 0, 0}, {4, 8, 4});
    struct Case
    {
        int feature;
        int consType;
        double fraction;
        bool plane;
        double a, b, c, d;
    };
    // Read a row as a x + b y + c z + d >= 0 for the part that stays. Feature 2 at 0.25 keeps z <=
    // 1, a quarter of the height from below. Feature 5 at 0.25 keeps z >= 3, a quarter from above.
    // Construction type 2 swaps the sides, so feature 6 at 0.25 keeps y <= 6. At a fraction of 1
    // the plane lies on the box's face and cuts nothing, as with feature 7. Feature 1 has no
    // plane.
    const std::vector<Case> cases{
        {2, 1, 0.25, true, 0, 0, -1, 1},
        {2, 2, 0.25, true, 0, 0, 1, -1},
        {3, 1, 0.5, true, 0, -1, 0, 4},
        {4, 1, 0.5, true, -1, 0, 0, 2},
        {5, 1, 0.25, true, 0, 0, 1, -3},
        {6, 2, 0.25, true, 0, -1, 0, 6},
        {7, 1, 1.0, true, 1, 0, 0, 0},
        {8, 1, 0.5, true, 0, 0, 1, -2},
        {1, 1, 0.5, false, 0, 0, 0, 0},
    };
    // Growth planes are worked out only while the simulation plays, so the flag has to be set
    // before the loop.
    SimViewport::setSimulationPlaying(true);
    for (const Case &c : cases) {
        // No expected coefficient is 9, so a value that was not written fails the comparison.
        double p[4] = {9, 9, 9, 9};
        ASSERT_EQ(ElementStateTrack::computeGrowthClip(node, c.feature, c.fraction, c.consType, p), c.plane) << c.feature;
        if (!c.plane)
            continue;
        const double want[4] = {c.a, c.b, c.c, c.d};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p[i] + 0.0, want[i], 1e-6) << "feature " << c.feature << " coefficient " << i;
    }
    SimViewport::setSimulationPlaying(false);
    double p[4];
    // The same feature and fraction gave a plane above. With the simulation stopped there is none,
    // so only the return value is checked.
    EXPECT_FALSE(ElementStateTrack::computeGrowthClip(node, 2, 0.25, 1, p));
}

TEST_F(TracksTest, ApplyLaysEachStateAndClipsOnlyWhilePlaying)
{
    // The state before is hidden, the one during is green, and the one after has the element's own
    // colours, so no state set is laid for it.
    style(1, 3);
    style(2, 0, 0x00FF00);
    style(3, 1);
    feature(1001, 2);
    EdoNode *node = element(1, 1001, 1, {0, 0, 0}, {4, 4, 4});
    const QVTRecord t = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-04"), {1});
    ScheduleMovie movie(m_viewer.get(), t);
    ElementStateTrack *track = trackOf(*m_viewer, 1);
    ASSERT_NE(track, nullptr);

    struct Step
    {
        const char *what;
        bool playing;
        qint64 t;
        bool visible;
        bool coloured;
        bool clipped;
    };
    // One track goes through all the steps, so their order matters: what a step expects can depend
    // on the entry applied before it.
    const std::vector<Step> steps{
        {"before", true, ms(2, 20), false, false, false},
        {"during, not playing", false, ms(3, 2), true, true, false},
        {"during, playing", true, ms(3, 2, 12), true, true, true},
        // The growth clip stays until the last entry comes a second time.
        {"after", true, ms(3, 6), true, false, true},
        {"after again", true, ms(3, 7), true, false, false},
    };
    for (const Step &s : steps) {
        SimViewport::setSimulationPlaying(s.playing);
        track->apply(double(s.t));
        EXPECT_EQ(node->IsVisible(), s.visible) << s.what;
        EXPECT_EQ(node->tempStateSet() != nullptr, s.coloured) << s.what;
        if (s.coloured) {
            EXPECT_EQ(node->tempStateSet()->GetDiffuse(), vgx::CColor(0, 255, 0, 255)) << s.what;
        }
        EXPECT_EQ(node->getClipPlane().has_value(), s.clipped) << s.what;
    }
    // Half way through the task (playing): the clip rises with the time.
    SimViewport::setSimulationPlaying(true);
    // The task lasts four days, to midnight of 5 March, and 2 March 12:00 is 1.5 days in. The
    // fraction is 1.5 / 4 = 0.375, and of a height of 4 that keeps z <= 1.5. The time also goes
    // back here, from the entry after the task to the one during it.
    track->apply(double(ms(3, 2, 12)));
    ASSERT_TRUE(node->getClipPlane());
    EXPECT_NEAR(node->getClipPlane()->c, -1.0, 1e-6);
    EXPECT_NEAR(node->getClipPlane()->d, 1.5, 1e-6);
}

TEST_F(TracksTest, MovieClaimsKeepTheirElements)
{
    style(1, 0, 0xFF0000);
    style(2, 0, 0x00FF00);
    EdoNode *node = element(1, 1001);
    const QVTRecord t = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-04"), {1});
    ScheduleMovie movie(m_viewer.get(), t);
    ElementStateTrack *track = trackOf(*m_viewer, 1);
    ASSERT_NE(track, nullptr);
    // An active claim, 1 for colour or 4 for show/hide, makes the track leave that part of the
    // node alone, and the claim stays. A released one, 2 or 8, makes it set the part again and
    // clear the claim, even when the entry has not changed: the second step has the same time as
    // the first and still lays green. In the last two steps the colour is not laid again, since
    // neither the entry nor a colour claim calls for it.
    struct Step
    {
        const char *what;
        int claims;
        qint64 t;
        bool visible;
        // The red, green or no colour laid after the step.
        int colour;
        int claimsAfter;
    };
    // The show/hide movie hid the node, the colour movie laid no colour.
    const std::vector<Step> steps{
        {"colour movie active", 1, ms(3, 2), true, 0, 1},
        {"colour released", 2, ms(3, 2), true, 2, 0},
        {"show/hide active", 4, ms(3, 2, 12), false, 0, 4},
        {"show/hide released", 8, ms(3, 3), true, 0, 0},
    };
    for (const Step &s : steps) {
        // Clears the colour and hides the node as the movies would have done, so whatever is seen
        // afterwards comes from this apply.
        node->restoreStateSet();
        node->SetVisible(false);
        node->Tag().SetPointer(s.claims);
        track->apply(double(s.t));
        EXPECT_EQ(node->IsVisible(), s.visible) << s.what;
        const vgx::CStateSet *laid = node->tempStateSet();
        // 0 is no colour, 1 is red and 2 is any other, which here can only be the green of state
        // 2.
        const int colour = !laid ? 0 : laid->GetDiffuse().r == 255 ? 1 : 2;
        EXPECT_EQ(colour, s.colour) << s.what;
        EXPECT_EQ(int(node->Tag().GetPointer()), s.claimsAfter) << s.what;
    }
}

TEST_F(TracksTest, OwnMaterialSpecialtiesAndTransparency)
{
    style(2, 0, 0x00FF00, 50);
    style(3, 2);
    EdoNode *pipe = element(1, 20001, 20);
    // The pipe is of specialty 20 and the wall of specialty 1. Both hang on the same task, so the
    // differences below come from the elements and not from the dates.
    EdoNode *wall = element(2, 1001, 1);
    m_viewer->setSpecialtyTransparencies({{1, 40}});
    const QVTRecord t = task(QStringLiteral("2020-03-01"), QStringLiteral("2020-03-04"), {1, 2});
    ScheduleMovie movie(m_viewer.get(), t);
    for (const auto &entry : trackOf(*m_viewer, 1)->entries()) {
        // The pipe keeps its own material in every entry, whatever the scheme's styles say.
        EXPECT_FALSE(entry.second.material);
        EXPECT_TRUE(entry.second.isDefault);
    }
    // The last entry is the state after the task.
    const StateEntry &wallAfter = std::prev(trackOf(*m_viewer, 2)->entries().end())->second;
    ASSERT_TRUE(wallAfter.material);
    // Style 3 takes the task's colour, 0x112233. The alpha comes from the specialty's 40 percent:
    // 255 * 60 / 100 = 153.
    EXPECT_EQ(wallAfter.material->GetDiffuse(), vgx::CColor(0x11, 0x22, 0x33, 153));
    EXPECT_EQ(wallAfter.tran, 153);
    // A value that no style gives, so that a track writing to the pipe would be noticed.
    pipe->setTransparency(200);
    m_viewer->applyElementTracks(double(ms(3, 2)));
    EXPECT_EQ(pipe->transparency(), 200);
    EXPECT_EQ(pipe->tempStateSet(), nullptr);
    // On 2 March the style asks for 50 percent, but the wall gets the value of its specialty, 153.
    EXPECT_EQ(wall->transparency(), 153);
}

TEST_F(TracksTest, ChangeLogSuspenderPutsBackWhatItFound)
{
    MirelProject *p = project();
    struct Case
    {
        const char *what;
        bool before;
        bool wanted;
        std::function<void()> within;
        bool inside;
        bool after;
    };
    // The column inside is read after the hand-made change, so such a change takes effect within
    // the guard's life. The guard's end then brings back the state from before it. The last case
    // shows that this holds even when the guard had nothing to change at its start: suspended
    // before, resumed by hand, suspended again afterwards.
    const std::vector<Case> cases{
        {"already suspended", true, true, {}, true, true},
        {"already running", false, false, {}, false, false},
        {"suspends and resumes", false, true, {}, true, false},
        {"resumed by hand within", false, true, [p] { p->resumeChangeLog(); }, false, false},
        {"suspended by hand within", true, false, [p] { p->suspendChangeLog(); }, true, true},
        {"resumed by hand, was suspended", true, true, [p] { p->resumeChangeLog(); }, false, true},
    };
    for (const Case &c : cases) {
        c.before ? p->suspendChangeLog() : p->resumeChangeLog();
        {
            ChangeLogSuspender guard(c.wanted);
            // Cases without a hand-made change hold an empty std::function, and calling that would
            // throw.
            if (c.within)
                c.within();
            EXPECT_EQ(p->changeLogSuspended(), c.inside) << c.what;
        }
        EXPECT_EQ(p->changeLogSuspended(), c.after) << c.what;
    }
    // The last case leaves the log suspended, so it is set running again for whatever follows.
    p->resumeChangeLog();
}
