// The simulation viewport's life cycle with movies of the test's own: what
// it builds at a date, what a change rebuilds, the display range of each
// viewport and a play's start, commands and feature movies.
#include "SchemeFixture.h"

#include <MirelProject.h>
#include <SimModelViewer.h>
#include <SimViewerServices.h>
#include <Sim4DModuleQVTHandle.h>

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

// What the fakes were asked to do, in the order of the calls. The tests read it to tell a rebuilt
// movie from a reused one; evaluated pairs a movie's id with the time it was given.
struct Log
{
    QList<quint64> scheduleMade, featureMade, deleted;
    QList<QPair<quint64, qint64>> evaluated;
    int reloads = 0;
};

class FakeMovie : public SimMovie
{
public:
    FakeMovie(Log &log, quint64 id) : m_log(log), m_id(id) {}
    // Writes to the log on destruction, so the log has to outlive the viewers that hold the
    // movies. The id is that of the task or the feature row the movie was made for.
    ~FakeMovie() override { m_log.deleted << m_id; }
    void evaluate(qint64 t) override { m_log.evaluated << qMakePair(m_id, t); }

private:
    Log &m_log;
    quint64 m_id;
};

// Tracks that remember the last time they were applied at.
class FakeTrack : public SimElementTrack
{
public:
    void apply(double ms) override { last = ms; }
    // Stays at -1 until the track is applied, which no date of these tests can produce.
    double last = -1;
};

// Stands in for the services a viewer asks for tasks and movies, so the tests can count what is
// made, evaluated and deleted without a real animation.
class FakeServices : public SimViewerServices
{
public:
    explicit FakeServices(Log &log) : m_log(log) {}
    QVTRecordList currentPlanTasks() override
    {
        // Returns the whole schedule, unrelated tasks included. Leaving those out is the viewer's
        // work, and the tests check that it does so.
        return MirelProject::instance()->table(QStringLiteral("schedule")).createRecordList();
    }
    SimMovie *createScheduleMovie(SimModelViewer *viewer, const QVTRecord &task) override
    {
        // Logged for each call, also when a task's movie is made again. The track is kept in that
        // case, so a rebuilt movie finds the one already under the task's id.
        m_log.scheduleMade << task.id64();
        // One track per task, under the task's id.
        if (!viewer->elementTracks().contains(task.id64()))
            viewer->insertElementTrack(task.id64(), new FakeTrack);
        return new FakeMovie(m_log, task.id64());
    }
    SimMovie *createFeatureMovie(SimModelViewer *, const QVTRecord &row) override
    {
        m_log.featureMade << row.id64();
        return new FakeMovie(m_log, row.id64());
    }
    void reloadStates() override { ++m_log.reloads; }
    QSet<quint64> idSetFromField(const QVTRecord &record, const QString &field) override
    {
        QSet<quint64> ids;
        // "7,8" gives the set of 7 and 8. Empty parts are dropped, so an empty field gives an
        // empty set and not one holding 0.
        for (const QString &part : record.asString(field).split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.insert(part.toULongLong());
        return ids;
    }
    void exportVrData(SimModelViewer *) override {}

private:
    Log &m_log;
};

QVTRecordList listOf(std::initializer_list<QVTRecord> rows)
{
    QVTRecordList list;
    for (const QVTRecord &r : rows)
        list.add(r);
    return list;
}

// Runs viewers against the fake services. The services are installed before a viewer exists and
// taken out after the last is gone.
class ViewportTest : public SchemeFixture
{
protected:
    void SetUp() override
    {
        SchemeFixture::SetUp();
        m_services = std::make_unique<FakeServices>(m_log);
        SimViewerServices::install(m_services.get());
        m_sim = simulation();
        // Takes the viewport row that creating the simulation made.
        m_first = table(QStringLiteral("simulate_viewer"))
                      .createRecordList(QStringLiteral("simulation_id = %1").arg(m_sim.id64()))
                      .at(0);
    }
    void TearDown() override
    {
        // Deleting the viewers deletes their movies, which write to the log, so this comes while
        // the log and the installed services are still there.
        m_viewers.clear();
        SimViewerServices::install(nullptr);
        SchemeFixture::TearDown();
    }

    SimModelViewer *shownViewer(quint64 viewerId)
    {
        auto viewer = std::make_unique<SimModelViewer>();
        viewer->setViewerId(viewerId);
        viewer->resize(160, 120);
        viewer->show();
        // Waits until the window is really on screen, because a hidden viewport merely records a
        // date and plays nothing.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        m_viewers.push_back(std::move(viewer));
        // The vector may move its entries as it grows, but it moves the owning pointers and not
        // the viewers, so pointers returned earlier stay valid.
        return m_viewers.back().get();
    }

    // Declared before the services and the viewers: members are destroyed in reverse order, so the
    // log goes after both.
    Log m_log;
    std::unique_ptr<FakeServices> m_services;
    std::vector<std::unique_ptr<SimModelViewer>> m_viewers;
    QVTRecord m_sim, m_first;
};

TEST_F(ViewportTest, NoDateBuildsNothingAndADateBuildsEachRelatedTaskOnce)
{
    const QVTRecord related = task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {});
    QVTRecord unrelated = task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {});
    // Differs from the first task in this field alone, so the missing movie can have no other
    // cause.
    unrelated.setDataIsNull(QStringLiteral("relate_state"));
    SimModelViewer *viewer = shownViewer(m_first.id64());

    // A date of 0 stands for no date: nothing is built, although a related task is there.
    viewer->showDate(0);
    EXPECT_EQ(viewer->currentDate(), 0);
    EXPECT_TRUE(m_log.scheduleMade.isEmpty());
    EXPECT_TRUE(viewer->scheduleMovies().isEmpty());

    viewer->showDate(ms(3, 5));
    EXPECT_EQ(m_log.scheduleMade, QList<quint64>{related.id64()});
    ASSERT_TRUE(viewer->elementTracks().contains(related.id64()));
    EXPECT_EQ(static_cast<FakeTrack *>(viewer->elementTracks().value(related.id64()))->last, double(ms(3, 5)));

    // Another date reuses the movies.
    viewer->showDate(ms(3, 8));
    EXPECT_EQ(m_log.scheduleMade.size(), 1);
    EXPECT_EQ(static_cast<FakeTrack *>(viewer->elementTracks().value(related.id64()))->last, double(ms(3, 8)));

    // A hidden viewport only records the date.
    viewer->hide();
    viewer->showDate(ms(3, 9));
    EXPECT_EQ(viewer->currentDate(), ms(3, 9));
    // The viewport now holds March 9 as its date, while the track still has March 8 from the last
    // date that was shown.
    EXPECT_EQ(static_cast<FakeTrack *>(viewer->elementTracks().value(related.id64()))->last, double(ms(3, 8)));
}

TEST_F(ViewportTest, DisplayRangeAndTransparenciesBelongToOneViewport)
{
    const QVTRecord second =
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(m_sim.id64(), QStringLiteral("视口2"));
    QVTRecord first = m_first;
    // Both lists name what is left out. Floors 7 and 8 are hidden whatever the type, and type 1002
    // is hidden on the other floors too, so (9, 1001) is shown while (7, 1001) and (9, 1002) are
    // not.
    first.setAsString(QStringLiteral("floor_id_list"), QStringLiteral("7,8"));
    first.setAsString(QStringLiteral("element_type_id_list"), QStringLiteral("1002"));
    QVTTable settings = table(QStringLiteral("simulate_viewer_trans_setting"));
    // Clears the settings the viewport already has, so the two rows added next decide the
    // transparencies alone.
    for (const QVTRecord &row : settings.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(first.id64())))
        settings.remove(row);
    appendRow(settings, {{QStringLiteral("simulate_viewer_id"), first.id64()}, {QStringLiteral("specialty_id"), 1},
                         {QStringLiteral("transparency"), 40}, {QStringLiteral("enabled"), true}});
    appendRow(settings, {{QStringLiteral("simulate_viewer_id"), first.id64()}, {QStringLiteral("specialty_id"), 2},
                         {QStringLiteral("transparency"), 70}, {QStringLiteral("enabled"), false}});

    SimModelViewer *a = shownViewer(first.id64());
    SimModelViewer *b = shownViewer(second.id64());
    const struct { quint64 floor; qint64 type; bool inA; } cases[] = {
        {7, 1001, false}, {8, 1001, false}, {9, 1001, true}, {9, 1002, false}, {9, 1003, true}};
    for (const auto &c : cases) {
        EXPECT_EQ(a->isInDisplayRange(c.floor, c.type), c.inA) << c.floor << " " << c.type;
        EXPECT_TRUE(b->isInDisplayRange(c.floor, c.type)) << c.floor << " " << c.type;
    }
    EXPECT_EQ(a->specialtyTransparency(1), 40);
    EXPECT_EQ(a->specialtyTransparency(2), 0) << "a row that is not enabled";
    EXPECT_EQ(a->specialtyTransparency(3), 0) << "a specialty without a row";

    // Read once; the property dialog's acceptance reads again.
    first.setAsString(QStringLiteral("floor_id_list"), QString());
    // The row no longer lists floor 7, but the viewer still answers from what it read before.
    EXPECT_FALSE(a->isInDisplayRange(7, 1001));
    a->applyViewerProperty();
    EXPECT_TRUE(a->isInDisplayRange(7, 1001));
}

TEST_F(ViewportTest, ChangesRebuildOnlyTheTasksTheyName)
{
    QVTRecord t1 = task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {});
    QVTRecord t2 = task(QStringLiteral("2020-03-02"), QStringLiteral("2020-03-10"), {});
    // t2 starts unrelated and so has no movie when the changes begin.
    t2.setDataIsNull(QStringLiteral("relate_state"));
    SimModelViewer *viewer = shownViewer(m_first.id64());
    viewer->showDate(ms(3, 5));
    ASSERT_EQ(m_log.scheduleMade, QList<quint64>{t1.id64()});

    // A date change of a task without movie adds none; one with a movie is
    // replaced.
    viewer->onTaskDatesModified(listOf({t2}));
    EXPECT_EQ(m_log.scheduleMade, QList<quint64>{t1.id64()});
    EXPECT_FALSE(viewer->scheduleMovies().contains(t2.id64()));
    viewer->onTaskDatesModified(listOf({t1}));
    // The second entry and the deletion below show that t1's movie was replaced and not kept
    // beside the new one.
    EXPECT_EQ(m_log.scheduleMade, (QList<quint64>{t1.id64(), t1.id64()}));
    EXPECT_EQ(m_log.deleted, QList<quint64>{t1.id64()});

    // Relations: all removed drops the movie; new ones make one.
    t1.setDataIsNull(QStringLiteral("relate_state"));
    t2.setAsInteger(QStringLiteral("relate_state"), 1);
    // One call carries both directions: t1 has lost its relations and t2 has gained some.
    viewer->onTaskRelationsModified(listOf({t1, t2}));
    EXPECT_FALSE(viewer->scheduleMovies().contains(t1.id64()));
    EXPECT_TRUE(viewer->scheduleMovies().contains(t2.id64()));

    // A task gone from the schedule gets no movie.
    const QVTRecord gone = t2;
    // t2 has a movie at this point and its relate_state is still set, so the missing row has to be
    // what drops the movie.
    table(QStringLiteral("schedule")).remove(t2);
    viewer->onTaskRelationsModified(listOf({gone}));
    EXPECT_TRUE(viewer->scheduleMovies().isEmpty());
}

TEST_F(ViewportTest, APlayHasItsOwnStartCommandsAndFeatureMoviesPerViewport)
{
    const QVTRecord second =
        Sim4DModule::Sim4DModuleQVTHandle::instance()->CreateSimSchemeViewer(m_sim.id64(), QStringLiteral("视口2"));
    QVTTable features = table(QStringLiteral("feature_animation"));
    // Removes the features already in the table, so the log can be compared with exact lists.
    for (const QVTRecord &row : features.createRecordList())
        features.remove(row);
    const QVTRecord on = appendRow(features, {{QStringLiteral("simulate_viewer_id"), m_first.id64()},
                                              {QStringLiteral("feature_type"), 1}, {QStringLiteral("enabled"), true}});
    appendRow(features, {{QStringLiteral("simulate_viewer_id"), m_first.id64()}, {QStringLiteral("feature_type"), 1},
                         {QStringLiteral("enabled"), false}});
    appendRow(features, {{QStringLiteral("simulate_viewer_id"), second.id64()}, {QStringLiteral("feature_type"), 1},
                         {QStringLiteral("enabled"), true}});

    SimModelViewer *a = shownViewer(m_first.id64());
    SimModelViewer *b = shownViewer(second.id64());
    a->beginSimulation();
    // Of the three rows, this leaves out the one not enabled and the one that belongs to the other
    // viewport.
    EXPECT_EQ(m_log.featureMade, QList<quint64>{on.id64()});
    EXPECT_EQ(m_log.reloads, 1);
    EXPECT_FALSE(a->isSelectedEnabled());
    EXPECT_FALSE(a->isMenuEnabled());
    EXPECT_EQ(a->commandManager()->GetActiveCommand(), nullptr);

    b->beginSimulation();
    // The first step sets a viewer's zero, and later steps count days from it. From March 1 to
    // March 3 a reaches 2, while b, whose first step is March 3, stands at 0; a shared start would
    // have put b at 2 as well.
    a->playTo(ms(3, 1));
    a->playTo(ms(3, 3));
    b->playTo(ms(3, 3));
    EXPECT_FLOAT_EQ(a->animationManager()->currentTime(), 2.0f) << "days since a's first step";
    EXPECT_FLOAT_EQ(b->animationManager()->currentTime(), 0.0f) << "b starts at its own first step";
    EXPECT_EQ(a->currentDate(), 0) << "a play does not show a date";
    ASSERT_GE(m_log.evaluated.size(), 2);
    EXPECT_EQ(m_log.evaluated.at(0), qMakePair(on.id64(), ms(3, 1)));

    a->endSimulation();
    EXPECT_TRUE(a->isSelectedEnabled());
    EXPECT_TRUE(a->isMenuEnabled());
    EXPECT_TRUE(a->commandManager()->IsCommandActive(L"Select"));
    EXPECT_TRUE(a->featureMovies().empty());
    EXPECT_TRUE(m_log.deleted.contains(on.id64()));

    // A new play starts its clock again.
    a->beginSimulation();
    // With the start of the play before, April 1 would be day 31. Reading 0 shows that the new
    // play took its own first step as its start.
    a->playTo(ms(4, 1));
    EXPECT_FLOAT_EQ(a->animationManager()->currentTime(), 0.0f);
    a->endSimulation();
    b->endSimulation();
}

TEST_F(ViewportTest, AHiddenViewportPlaysNothing)
{
    QVTTable features = table(QStringLiteral("feature_animation"));
    for (const QVTRecord &row : features.createRecordList())
        features.remove(row);
    // An enabled feature is there to be played, so the empty log can be put down to the hidden
    // window.
    appendRow(features, {{QStringLiteral("simulate_viewer_id"), m_first.id64()}, {QStringLiteral("feature_type"), 1},
                         {QStringLiteral("enabled"), true}});
    SimModelViewer *viewer = shownViewer(m_first.id64());
    viewer->hide();
    viewer->beginSimulation();
    viewer->playTo(ms(3, 1));
    EXPECT_TRUE(m_log.featureMade.isEmpty());
    EXPECT_TRUE(m_log.evaluated.isEmpty());
    // Starting a play on a visible viewport turns selection off. It is still on here, so the start
    // was skipped as a whole.
    EXPECT_TRUE(viewer->isSelectedEnabled());
}

} // namespace
