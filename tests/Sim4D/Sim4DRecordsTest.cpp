// Simulations, viewports and their rows in a project made from the template.
#include "Sim4DFixture.h"

#include <RowCopies.h>
#include <Sim4DModuleQVTHandle.h>

#include <KRVCommon.h>
#include <MirelProject.h>
#include <QSignalSpy>
#include <QVT.h>
#include <QVTFieldEventHandlers.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

using Sim4DModule::Sim4DModuleQVTHandle;

namespace {

// DeletingLeavesNoOrphans compares this text with the output of ids, so it has to be plain decimal
// digits.
QString num(quint64 v)
{
    return QVTFilterText::number(v);
}

// Watches five signals of the module from the moment it is built; the tests make it after their
// setup so that rows made there are not counted. h stands first because members are initialised in
// declaration order and the spies use it.
struct Spies
{
    Sim4DModuleQVTHandle *h = Sim4DModuleQVTHandle::instance();
    QSignalSpy simAdd{h, &Sim4DModuleQVTHandle::sigSimulationAdd};
    QSignalSpy simDel{h, &Sim4DModuleQVTHandle::sigSimulationDel};
    QSignalSpy simUpdate{h, &Sim4DModuleQVTHandle::sigSimulationUpdate};
    QSignalSpy viewerAdd{h, &Sim4DModuleQVTHandle::sigSimViewerAdd};
    QSignalSpy viewerDel{h, &Sim4DModuleQVTHandle::sigSimViewerDel};
    int total() const { return simAdd.count() + simDel.count() + simUpdate.count() + viewerAdd.count() + viewerDel.count(); }
};

} // namespace

class Sim4DRecordsTest : public Sim4DFixture
{
protected:
    Sim4DModuleQVTHandle *handle() { return Sim4DModuleQVTHandle::instance(); }

    // The play time stays 30 whatever the range is, so a test can tell play_span from duration.
    QVTRecord newSimulation(const QString &name = QStringLiteral("S"), const QDate &start = QDate(2024, 1, 1),
                            const QDate &end = QDate(2024, 12, 31))
    {
        return handle()->CreateSimScheme(name, 30, start, end);
    }

    // The filter does not name a viewport, so with several the choice is left to locateEx. The
    // tests that change the viewport found here call it while the simulation has one.
    QVTRecord firstViewer(const QVTRecord &simulation)
    {
        return table(QStringLiteral("simulate_viewer"))
            .locateEx(QStringLiteral("simulation_id = %1").arg(num(simulation.id64())));
    }

    // Writes the row straight into the table, without the module handle, so tests can store dates
    // that do not exist. Dates are text here. The tests on isNull let an empty but non-null string
    // through to the field, while a left-out argument leaves the field unset; parent and schedule
    // 0 are left unset as well.
    QVTRecord addAnimation(const QVTRecord &viewer, const QString &name, quint64 parent = 0, const QString &start = QString(),
                           const QString &end = QString(), quint64 schedule = 0)
    {
        QVTTable t = table(QStringLiteral("feature_animation"));
        QVTRecord r = t.newRecord();
        r.setAsUInt64(QStringLiteral("simulate_viewer_id"), viewer.id64());
        r.setAsString(QStringLiteral("name"), name);
        r.setAsInteger(QStringLiteral("feature_type"), 3);
        if (parent)
            r.setAsUInt64(QStringLiteral("parent_id"), parent);
        if (!start.isNull())
            r.setAsString(QStringLiteral("start_date"), start);
        if (!end.isNull())
            r.setAsString(QStringLiteral("end_date"), end);
        if (schedule)
            r.setAsUInt64(QStringLiteral("schedule_id"), schedule);
        // The number is taken from the whole table, not from the viewport, and before the append
        // so that the new row does not take part.
        r.setAsInteger(QStringLiteral("order_no"), Sim4DModule::nextOrderNo(t));
        t.append(r);
        return r;
    }
};

TEST_F(Sim4DRecordsTest, NewSimulationHasOneViewportWithTransparencyAndCameraRows)
{
    // Only 1, 2 and 3 are expected to give transparency rows; 20, 100 and 999 get none. 3 is added
    // after 20, but the rows are still checked in the order 1, 2, 3. The first element is a
    // written-out pair because the type of the list is deduced from it.
    for (const auto &s : {std::make_pair(1, "土建"), {2, "钢筋"}, {20, "场布"}, {3, "安装"}, {100, "其他"}, {999, "未知"}})
        addSpecialty(quint64(s.first), QString::fromUtf8(s.second));
    Spies spies;
    const QVTRecord sim = newSimulation(QStringLiteral("方案A"), QDate(2024, 3, 1), QDate(2024, 3, 10));
    ASSERT_FALSE(sim.isNull());
    EXPECT_EQ(sim.asString(QStringLiteral("name")), QStringLiteral("方案A"));
    EXPECT_EQ(sim.asInteger(QStringLiteral("play_span")), 30);
    EXPECT_EQ(sim.asInteger(QStringLiteral("order_no")), 1);
    // Dates are stored as floating-point numbers and need converting. 1 to 10 March is 10 days
    // with both ends counted, which is the duration; play_span is the 30 that was passed in.
    EXPECT_EQ(doubleToDateTime(sim.asFloat(QStringLiteral("start_date"))).date(), QDate(2024, 3, 1));
    EXPECT_EQ(sim.asInteger(QStringLiteral("duration")), 10);
    // The grid's date display reads the same day as the records.
    EXPECT_EQ(sim.evalExpr(QStringLiteral("FormatDatetime('yyyy-MM-dd', end_date)")).asString(), QStringLiteral("2024-03-10"));

    const QVTRecordList viewers = table(QStringLiteral("simulate_viewer"))
                                      .createRecordList(QStringLiteral("simulation_id = %1").arg(num(sim.id64())));
    ASSERT_EQ(viewers.count(), 1);
    const QVTRecord viewer = viewers.at(0);
    EXPECT_EQ(viewer.asString(QStringLiteral("name")), QStringLiteral("主视口"));
    EXPECT_EQ(viewer.asInteger(QStringLiteral("date_type")), 1);
    EXPECT_EQ(viewer.asInteger(QStringLiteral("order_no")), 1);

    const QString viewerFilter = QStringLiteral("simulate_viewer_id = %1").arg(num(viewer.id64()));
    QStringList specialties;
    for (const QVTRecord &row : table(QStringLiteral("simulate_viewer_trans_setting")).createRecordList(viewerFilter)) {
        specialties << QStringLiteral("%1:%2:%3")
                           .arg(row.asUInt64(QStringLiteral("specialty_id")))
                           .arg(row.asString(QStringLiteral("specialty_name")))
                           .arg(row.asInteger(QStringLiteral("transparency")));
    }
    EXPECT_EQ(specialties, (QStringList{QStringLiteral("1:土建:0"), QStringLiteral("2:钢筋:0"), QStringLiteral("3:安装:0")}));

    const QVTRecordList animations = table(QStringLiteral("feature_animation")).createRecordList(viewerFilter);
    ASSERT_EQ(animations.count(), 1);
    EXPECT_EQ(animations.at(0).asString(QStringLiteral("name")), QStringLiteral("相机动画"));
    EXPECT_EQ(animations.at(0).asInteger(QStringLiteral("feature_type")), 6);
    EXPECT_EQ(animations.at(0).asInteger(QStringLiteral("order_no")), 1);

    ASSERT_EQ(spies.simAdd.count(), 1);
    EXPECT_EQ(spies.simAdd.at(0).at(0).toULongLong(), sim.id64());
    ASSERT_EQ(spies.viewerAdd.count(), 1);
    EXPECT_EQ(spies.viewerAdd.at(0).at(0).toULongLong(), viewer.id64());

    const QVTRecord second = newSimulation();
    // Order numbers run over the whole table: the viewport of the second simulation is its first,
    // yet it gets 2.
    EXPECT_EQ(second.asInteger(QStringLiteral("order_no")), 2);
    EXPECT_EQ(firstViewer(second).asInteger(QStringLiteral("order_no")), 2);
}

TEST_F(Sim4DRecordsTest, EmptySpecialtyTableGivesNoTransparencyRows)
{
    // The transparency rows depend on the specialty table, the camera row does not.
    const QVTRecord viewer = firstViewer(newSimulation());
    EXPECT_EQ(count(QStringLiteral("simulate_viewer_trans_setting")), 0);
    EXPECT_EQ(count(QStringLiteral("feature_animation"), QStringLiteral("simulate_viewer_id = %1").arg(num(viewer.id64()))), 1);
}

TEST_F(Sim4DRecordsTest, OperationsAreInvokableByName)
{
    QVTRecord sim;
    // invokeMethod looks the method up at run time by name and argument types and returns false
    // when none fits, so a changed signature shows up here and not at compile time.
    ASSERT_TRUE(QMetaObject::invokeMethod(handle(), "CreateSimScheme", Q_RETURN_ARG(QVTRecord, sim),
                                          Q_ARG(QString, QStringLiteral("M")), Q_ARG(int, 5),
                                          Q_ARG(QDate, QDate(2024, 1, 1)), Q_ARG(QDate, QDate(2024, 1, 5))));
    ASSERT_FALSE(sim.isNull());
    ASSERT_TRUE(QMetaObject::invokeMethod(handle(), "UpdateSimScheme", Q_ARG(quint64, sim.id64()),
                                          Q_ARG(QString, QStringLiteral("N")), Q_ARG(int, 6),
                                          Q_ARG(QDate, QDate(2024, 1, 1)), Q_ARG(QDate, QDate(2024, 1, 5))));
    // sim was fetched before the update, so the record has to read the live row.
    EXPECT_EQ(sim.asString(QStringLiteral("name")), QStringLiteral("N"));
    ASSERT_TRUE(QMetaObject::invokeMethod(handle(), "DeleteSimScheme", Q_ARG(quint64, sim.id64())));
    EXPECT_EQ(count(QStringLiteral("simulation")), 0);
}

TEST_F(Sim4DRecordsTest, CopyKeepsTheTreeLevelByLevelWithFreshIds)
{
    addSpecialty(1, QStringLiteral("土建"));
    QVTRecord source = newSimulation(QStringLiteral("源"));
    // layout is filled so that the empty layout of the copy shows it was left out. The viewport
    // fields below get values of their own so that a copy differs from a fresh viewport, whose
    // date_type is 1.
    source.setAsString(QStringLiteral("layout"), QStringLiteral("1;AAAA"));
    QVTRecord viewer = firstViewer(source);
    viewer.setAsInteger(QStringLiteral("date_type"), 3);
    viewer.setAsString(QStringLiteral("floor_id_list"), QStringLiteral("7,8"));
    viewer.setAsString(QStringLiteral("element_type_id_list"), QStringLiteral("1001"));
    // Camera row (top), A (top) with A1, A2; A1 with A1x; B (top) with B1.
    const QVTRecord a = addAnimation(viewer, QStringLiteral("A"), 0, QStringLiteral("2024-02-01"), QStringLiteral("2024-02-05"), 77);
    const QVTRecord b = addAnimation(viewer, QStringLiteral("B"));
    const QVTRecord a1 = addAnimation(viewer, QStringLiteral("A1"), a.id64());
    // B1 goes in between A1 and A2, so the insertion order differs from the expected A1, A2, B1,
    // and a copy that just followed insertion would fail the shape check.
    addAnimation(viewer, QStringLiteral("B1"), b.id64());
    addAnimation(viewer, QStringLiteral("A2"), a.id64());
    addAnimation(viewer, QStringLiteral("A1x"), a1.id64());
    const QVTRecord second = handle()->CreateSimSchemeViewer(source.id64(), QStringLiteral("视口2"));
    addAnimation(second, QStringLiteral("C"));
    // Seven rows under the first viewport, and a camera row and C under the second, make 9, so the
    // copy has to bring the table to 18.
    const int before = count(QStringLiteral("feature_animation"));
    const int maxOrder = table(QStringLiteral("feature_animation")).evalExpr(QStringLiteral("Max(order_no[])")).asInteger();

    Spies spies;
    const QVTRecord copy = handle()->CopySimScheme(source.id64(), QStringLiteral("副本"));
    ASSERT_FALSE(copy.isNull());
    EXPECT_NE(copy.id64(), source.id64());
    EXPECT_EQ(copy.asString(QStringLiteral("name")), QStringLiteral("副本"));
    EXPECT_EQ(copy.asFloat(QStringLiteral("start_date")), source.asFloat(QStringLiteral("start_date")));
    EXPECT_EQ(copy.asInteger(QStringLiteral("play_span")), 30);
    EXPECT_TRUE(copy.asString(QStringLiteral("layout")).isEmpty());
    EXPECT_EQ(spies.simAdd.count(), 1);
    EXPECT_EQ(spies.viewerAdd.count(), 2);

    const QVTRecordList viewers = table(QStringLiteral("simulate_viewer"))
                                      .createRecordList(QStringLiteral("simulation_id = %1").arg(num(copy.id64())));
    ASSERT_EQ(viewers.count(), 2);
    const QVTRecord v = viewers.at(0);
    EXPECT_NE(v.id64(), viewer.id64());
    EXPECT_EQ(v.asString(QStringLiteral("name")), QStringLiteral("主视口"));
    EXPECT_EQ(v.asInteger(QStringLiteral("date_type")), 3);
    EXPECT_EQ(v.asString(QStringLiteral("floor_id_list")), QStringLiteral("7,8"));
    EXPECT_EQ(v.asString(QStringLiteral("element_type_id_list")), QStringLiteral("1001"));
    EXPECT_EQ(count(QStringLiteral("simulate_viewer_trans_setting"), QStringLiteral("simulate_viewer_id = %1").arg(num(v.id64()))), 1);
    EXPECT_EQ(count(QStringLiteral("feature_animation")), before * 2);

    // The copied tree: names by level, in copy order, with order numbers
    // following the largest one before the copy.
    const QVTTable animations = table(QStringLiteral("feature_animation"));
    const QVTRecordList copied = animations.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(num(v.id64())));
    QStringList shape;
    QList<int> orders;
    QSet<quint64> sourceIds;
    for (const QVTRecord &r : animations.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(num(viewer.id64()))))
        sourceIds.insert(r.id64());
    QVTRecordList sorted = copied;
    std::vector<QVTRecord> byOrder(sorted.begin(), sorted.end());
    // Sorting by order_no puts the rows in the order in which the copy numbered them, whatever
    // order the list came in.
    std::sort(byOrder.begin(), byOrder.end(),
              [](const QVTRecord &x, const QVTRecord &y) { return x.asInteger("order_no") < y.asInteger("order_no"); });
    for (const QVTRecord &r : byOrder) {
        EXPECT_FALSE(sourceIds.contains(r.id64()));
        // A top row has no parent_id and gets a null record, whose name is expected to read as
        // empty text, hence shapes such as A<.
        const QVTRecord parent = r.dataIsNull(QStringLiteral("parent_id"))
                                     ? QVTRecord()
                                     : animations.findByID64(r.asUInt64(QStringLiteral("parent_id")));
        // A parent from the source viewport would mean that the old parent_id was copied without
        // being mapped to the new id.
        if (!parent.isNull()) {
            EXPECT_EQ(parent.asUInt64(QStringLiteral("simulate_viewer_id")), v.id64()) << "a copy hangs under a copy";
        }
        shape << r.asString(QStringLiteral("name")) + QLatin1Char('<') + parent.asString(QStringLiteral("name"));
        orders << r.asInteger(QStringLiteral("order_no"));
    }
    // Level by level: three top rows, then their children grouped by parent, then the grandchild.
    // A parent thus has a smaller number than its children.
    EXPECT_EQ(shape, (QStringList{"相机动画<", "A<", "B<", "A1<A", "A2<A", "B1<B", "A1x<A1"}));
    ASSERT_EQ(orders.size(), 7);
    // With a largest number of 9 the copies take 10 to 16. No gap means that no row of the second
    // viewport is numbered in between.
    EXPECT_EQ(orders.first(), maxOrder + 1);
    EXPECT_EQ(orders.last(), maxOrder + 7);
    const QVTRecord copiedA = animations.locateEx(
        QStringLiteral("(simulate_viewer_id = %1) and (name = 'A')").arg(num(v.id64())));
    EXPECT_EQ(copiedA.asUInt64(QStringLiteral("schedule_id")), 77u);
    EXPECT_EQ(copiedA.asString(QStringLiteral("start_date")), QStringLiteral("2024-02-01"));
    EXPECT_EQ(copiedA.asString(QStringLiteral("end_date")), QStringLiteral("2024-02-05"));
}

TEST_F(Sim4DRecordsTest, RangeChangeFitsFreeAnimations)
{
    struct Case
    {
        const char *start, *end;
        quint64 schedule;
        const char *fittedStart, *fittedEnd;
    };
    // The new range is 1 March to 30 June 2024. A date before it moves to its start and one after
    // it to its end, each date on its own: 10 January to 10 February becomes 1 March twice, 5 to
    // 20 July becomes 30 June twice. A row with a schedule keeps its dates. Text that is not a
    // real date counts as too early, so an end of 2024-04-31 becomes 1 March even when the start
    // is 1 April. 2100 is no leap year and 2400 is, so their 29 February goes different ways.
    const Case cases[] = {
        {"2024-01-10", "2024-02-10", 0, "2024-03-01", "2024-03-01"},
        {"2024-05-01", "2024-08-01", 0, "2024-05-01", "2024-06-30"},
        {"2024-07-05", "2024-07-20", 0, "2024-06-30", "2024-06-30"},
        {"2024-04-01", "2024-04-02", 0, "2024-04-01", "2024-04-02"},
        {"2024-01-10", "2024-08-01", 5, "2024-01-10", "2024-08-01"},
        {"", "bad", 0, "2024-03-01", "2024-03-01"},
        {"2024-03-01", "2024-06-30", 0, "2024-03-01", "2024-06-30"},
        // days that do not exist order before every date
        {"2024-04-01", "2024-04-31", 0, "2024-04-01", "2024-03-01"},
        {"2024-04-00", "2025-02-29", 0, "2024-03-01", "2024-03-01"},
        {"2024-04-01", "2100-02-29", 0, "2024-04-01", "2024-03-01"},
        {"2024-04-01", "2024-13-01", 0, "2024-04-01", "2024-03-01"},
        {"2024-o4-01", "2024-05-02", 0, "2024-03-01", "2024-05-02"},
        // leap days that do
        {"2024-04-01", "2028-02-29", 0, "2024-04-01", "2024-06-30"},
        {"2024-04-01", "2400-02-29", 0, "2024-04-01", "2024-06-30"},
        {"0999-05-01", "2024-05-02", 0, "2024-03-01", "2024-05-02"},
    };
    const QVTRecord sim = newSimulation();
    const QVTRecord viewer = firstViewer(sim);
    QList<QVTRecord> rows;
    for (const Case &c : cases)
        rows << addAnimation(viewer, QStringLiteral("f"), 0, QString::fromLatin1(c.start), QString::fromLatin1(c.end), c.schedule);
    Spies spies;
    handle()->UpdateSimScheme(sim.id64(), QStringLiteral("S"), 30, QDate(2024, 3, 1), QDate(2024, 6, 30));
    EXPECT_EQ(spies.simUpdate.count(), 1);
    EXPECT_EQ(doubleToDateTime(sim.asFloat(QStringLiteral("start_date"))).date(), QDate(2024, 3, 1));
    // 31 + 30 + 31 + 30 days for March to June.
    EXPECT_EQ(sim.asInteger(QStringLiteral("duration")), 122);
    for (int i = 0; i < rows.size(); ++i) {
        // The rows share the name f, so the trace gives the index of the case that failed.
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].asString(QStringLiteral("start_date")), QLatin1String(cases[i].fittedStart));
        EXPECT_EQ(rows[i].asString(QStringLiteral("end_date")), QLatin1String(cases[i].fittedEnd));
    }
}

TEST_F(Sim4DRecordsTest, UnchangedUpdateWritesLogsAndEmitsNothing)
{
    const QVTRecord sim = newSimulation(QStringLiteral("S"), QDate(2024, 3, 1), QDate(2024, 6, 30));
    const QVTRecord viewer = firstViewer(sim);
    // This row lies outside the range. If an unchanged update still fitted animations, the write
    // counter would catch it.
    addAnimation(viewer, QStringLiteral("out"), 0, QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"));
    int writes = 0;
    QVTAfterUpdateFieldEventHandler counter([&](IQVTField *, bool) { ++writes; });
    for (const char *name : {"simulation", "feature_animation"})
        attachAfterUpdateFieldEvent(table(QLatin1String(name)), QStringLiteral("*"), counter.handle(), true, true);
    // Counted after the setup, which may have logged rows of its own.
    const int logRows = count(QStringLiteral("change_log"));
    Spies spies;
    handle()->UpdateSimScheme(sim.id64(), QStringLiteral("S"), 30, QDate(2024, 3, 1), QDate(2024, 6, 30));
    // An id that no simulation has must be just as quiet as an update with the stored values.
    handle()->UpdateSimScheme(424242, QStringLiteral("X"), 1, QDate(2024, 3, 1), QDate(2024, 6, 30));
    for (const char *name : {"simulation", "feature_animation"})
        detachAfterUpdateFieldEvent(table(QLatin1String(name)), QStringLiteral("*"), counter.handle(), true);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(count(QStringLiteral("change_log")), logRows);
    EXPECT_EQ(spies.total(), 0);
}

TEST_F(Sim4DRecordsTest, UnknownIds)
{
    const QVTRecord sim = newSimulation();
    const int simulations = count(QStringLiteral("simulation"));
    const int viewers = count(QStringLiteral("simulate_viewer"));
    Spies spies;
    // Copying an unknown simulation or viewport gives a null record, and deleting an unknown
    // viewport does nothing. Their silence is checked before DeleteSimScheme, which sends its
    // signal even for an unknown id.
    EXPECT_TRUE(handle()->CopySimScheme(987654321, QStringLiteral("x")).isNull());
    EXPECT_TRUE(handle()->CopySimSchemeViewer(987654321, sim.id64()).isNull());
    handle()->DeleteSimViewer(987654321);
    EXPECT_EQ(spies.total(), 0);
    handle()->DeleteSimScheme(987654321);
    ASSERT_EQ(spies.simDel.count(), 1) << "an unknown simulation is still announced";
    EXPECT_EQ(spies.simDel.at(0).at(0).toULongLong(), 987654321u);
    EXPECT_EQ(count(QStringLiteral("simulation")), simulations);
    EXPECT_EQ(count(QStringLiteral("simulate_viewer")), viewers);
}

TEST_F(Sim4DRecordsTest, DeletingLeavesNoOrphans)
{
    addSpecialty(1, QStringLiteral("土建"));
    const QVTRecord keep = newSimulation(QStringLiteral("keep"));
    const QVTRecord sim = newSimulation(QStringLiteral("gone"));
    const QVTRecord viewer = firstViewer(sim);
    const QVTRecord top = addAnimation(viewer, QStringLiteral("t"));
    addAnimation(viewer, QStringLiteral("c"), top.id64());
    const QVTRecord other = handle()->CreateSimSchemeViewer(sim.id64(), QStringLiteral("v2"));
    // The copy is made while the source has two viewports and is deleted after it, so it must
    // stand on its own.
    const QVTRecord copy = handle()->CopySimScheme(sim.id64(), QStringLiteral("copy"));
    const QVTRecord copyViewer = firstViewer(copy);

    Spies spies;
    handle()->DeleteSimViewer(other.id64());
    EXPECT_EQ(spies.viewerDel.count(), 1);
    handle()->DeleteSimScheme(sim.id64());
    handle()->DeleteSimScheme(copy.id64());
    EXPECT_EQ(spies.simDel.count(), 2);

    // Only the kept simulation's rows are left.
    const QString keptViewer = num(firstViewer(keep).id64());
    EXPECT_EQ(ids(QStringLiteral("simulation"), QString()), QString::number(keep.id64()));
    EXPECT_EQ(ids(QStringLiteral("simulate_viewer"), QString()), keptViewer);
    EXPECT_EQ(count(QStringLiteral("simulate_viewer_trans_setting"), QStringLiteral("simulate_viewer_id <> %1").arg(keptViewer)), 0);
    EXPECT_EQ(count(QStringLiteral("feature_animation"), QStringLiteral("simulate_viewer_id <> %1").arg(keptViewer)), 0);
    EXPECT_EQ(count(QStringLiteral("feature_animation")), 1);
    // The record is still held here, but its row has left the table.
    EXPECT_FALSE(copyViewer.isInTable());
}

TEST_F(Sim4DRecordsTest, RollbackRestoresEveryTable)
{
    addSpecialty(1, QStringLiteral("土建"));
    const QVTRecord sim = newSimulation();
    const QStringList names{"simulation", "simulate_viewer", "simulate_viewer_trans_setting", "feature_animation"};
    // Records only ids, in list order, so it shows rows added, lost or moved but not changed
    // values. The name check at the end covers a changed field.
    auto snapshot = [&] {
        QStringList out;
        for (const QString &n : names)
            out << n + QLatin1Char('=') + ids(n, QString());
        return out;
    };
    const QStringList before = snapshot();
    QVTModel m = model();
    // Copy, update, delete and create run inside one transaction, so a single rollback has to undo
    // them together, including the rows the module adds by itself for viewports, transparency and
    // camera.
    m.beginTransaction();
    const QVTRecord copy = handle()->CopySimScheme(sim.id64(), QStringLiteral("c"));
    handle()->UpdateSimScheme(sim.id64(), QStringLiteral("x"), 3, QDate(2024, 2, 1), QDate(2024, 2, 2));
    handle()->DeleteSimScheme(copy.id64());
    handle()->CreateSimScheme(QStringLiteral("n"), 1, QDate(2024, 1, 1), QDate(2024, 1, 1));
    m.rollback();
    EXPECT_EQ(snapshot(), before);
    // sim was renamed to x inside the transaction; the old record must read S again.
    EXPECT_EQ(sim.asString(QStringLiteral("name")), QStringLiteral("S"));
}
