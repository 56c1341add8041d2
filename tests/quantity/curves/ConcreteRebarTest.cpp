// The cost-data source of the resource curve: which relations of which
// elements make the concrete and the rebar quantities of a task.
#include "CurveFixture.h"

#include <ConcreteRebar.h>
#include <MirelEdoManager.h>

#include <gtest/gtest.h>

namespace {

// Fills small schedules through the fixture and checks which cost relations end up under which
// task, and what task and period quantities follow from them. The helpers write elements and
// relations, collect() then reads the schedule and both relation tables in one go, and the entries
// it returns are handed on to the sum functions. Rows therefore have to be in place before
// collect() is called.
class ConcreteRebarTest : public CurveFixture
{
protected:
    TaskResEntries collect()
    {
        return curves::collectConcreteRebar(table(QStringLiteral("schedule")).createRecordList(),
                                            cost(QStringLiteral("xbq_bqitem_edo_relation")),
                                            cost(QStringLiteral("xbq_bqitem_bar_relation")),
                                            MirelEdoManager::instance());
    }

    // Sets the type and, unless material is null, a "Material" property on the element. With null
    // the property map stays untouched, which lets a test tell a missing property from one with
    // another text.
    Edo *typed(quint64 id, int type, const char *material)
    {
        Edo *e = element(id);
        e->setTypeId(type);
        if (material) {
            QMap<QString, EdoProperty> properties;
            EdoProperty p;
            p.code = QStringLiteral("Material");
            p.value = QString::fromUtf8(material);
            properties.insert(QStringLiteral("Material"), p);
            e->setProperty(properties);
        }
        return e;
    }

    void coded(bool rebar, quint64 id, quint64 edoId, const char *code, double value)
    {
        // The code is set on a local record that is then dropped. It reaches the table because the
        // record refers to the stored row, so no write-back follows.
        QVTRecord r = relation(rebar, id, edoId, 0, 0, 1, value);
        r.setAsString(QStringLiteral("quantity_code"), QString::fromUtf8(code));
    }
};

// "id:concrete-ids/rebar-ids" per entry, in order.
QString entryText(const QVector<ElementResEntry> &entries)
{
    QStringList out;
    for (const ElementResEntry &e : entries) {
        QStringList c, r;
        for (quint64 id : e.concreteRelations.keys())
            c << QString::number(id);
        for (quint64 id : e.rebarRelations.keys())
            r << QString::number(id);
        // An element without kept relations prints as "30:/", which keeps an empty entry distinct
        // from a missing one.
        out << QStringLiteral("%1:%2/%3").arg(e.edo->edoID()).arg(c.join(QLatin1Char(','))).arg(r.join(QLatin1Char(',')));
    }
    return out.join(QLatin1Char(' '));
}

// A concrete code has to contain "TJ" in any case, so "XTJ" passes and "MJ" fails. Types 1019,
// 1039 and 1021 count as concrete by type alone; 1001, 1063 and 1064 need 混凝土 or, as the 1001 row
// shows, 砼 in the material. The rebar code must equal TOTAL_WEIGHT apart from case, so
// "TOTAL_WEIGHTS" fails. A brick element of type 1063 still keeps its concrete for a listed code
// such as LHJDTJ.
TEST_F(ConcreteRebarTest, KeptRelationsByTypeMaterialAndCodeAsTable)
{
    const struct
    {
        int type;
        const char *material; // nullptr: no "Material" property
        const char *concreteCode, *rebarCode;
        bool concrete;
        const char *materialRead;
        bool keepConcrete, keepRebar;
    } cases[] = {
        {1019, "砖", "tj", "TOTAL_WEIGHT", true, "", true, true}, // slab: concrete, material not read
        {1039, nullptr, "XTJ", "total_Weight", true, "", true, true},
        {1021, nullptr, "MJ", "WEIGHT", true, "", false, false}, // no "TJ"; rebar code differs
        {1001, "C30混凝土", "Tj", "TOTAL_WEIGHT", true, "C30混凝土", true, true},
        {1001, "C30砼", "QTJ", "TOTAL_WEIGHTS", true, "C30砼", true, false},
        {1001, "砖", "TJ", "TOTAL_WEIGHT", false, "砖", false, true}, // rebar kept whatever the material
        {1001, nullptr, "TJ", "TOTAL_WEIGHT", false, "", false, true},
        {1063, "砖", "LHJDTJ", "x", false, "砖", true, false},   // post-cast strip code
        {1063, "砖", "lhjdtj", "x", false, "砖", true, false},   // in any case
        {1063, "砖", "BWQHJDTJ", "x", false, "砖", false, false}, // not in the list
        {1063, "砖", "ABCTJ", "x", false, "砖", false, false},
        {1063, "混凝土", "ABCTJ", "x", true, "混凝土", true, false},
        {1064, "砖", "LHJDTJ", "x", false, "砖", false, false}, // the list is for type 1063 only
    };
    const quint64 plan = displayPlan(1);
    quint64 id = 1;
    // Row n becomes task n with element 100+n, concrete relation 1000+n of value 2 and rebar
    // relation 2000+n of value 3. Row 3, for example, uses 103, 1003 and 2003.
    for (const auto &c : cases) {
        task(id, "2024-01-01", "2024-01-10", QString(), QString(), plan);
        taskEdo(id, 100 + id);
        typed(100 + id, c.type, c.material);
        coded(false, 1000 + id, 100 + id, c.concreteCode, 2);
        coded(true, 2000 + id, 100 + id, c.rebarCode, 3);
        ++id;
    }
    const TaskResEntries entries = collect();
    id = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + (c.material ? c.material : "-") + " " + c.concreteCode);
        const QVector<ElementResEntry> list = entries.value(id);
        // value() gives an empty list for a task without entries, so this check has to stop the
        // test before list[0] is read.
        ASSERT_EQ(list.size(), 1);
        EXPECT_EQ(list[0].isConcrete, c.concrete);
        EXPECT_EQ(list[0].material, QString::fromUtf8(c.materialRead));
        EXPECT_EQ(list[0].concreteRelations.contains(1000 + id), c.keepConcrete);
        EXPECT_EQ(list[0].rebarRelations.contains(2000 + id), c.keepRebar);
        EXPECT_DOUBLE_EQ(curves::taskConcrete(list), c.keepConcrete ? 2.0 : 0.0);
        EXPECT_DOUBLE_EQ(curves::taskRebar(list), c.keepRebar ? 3.0 : 0.0);
        ++id;
    }
}

TEST_F(ConcreteRebarTest, TasksElementsChildrenAndCutPieces)
{
    const quint64 build = displayPlan(1), demolish = displayPlan(2);
    task(1, "2024-01-01", "2024-01-10", QString(), QString(), build);
    task(2, "2024-01-01", "2024-01-10", QString(), QString(), demolish);
    task(3, "2024-01-01", "2024-01-10", QString(), QString(), build);
    typed(10, 1019, nullptr);
    coded(false, 1010, 10, "TJ", 12);
    coded(false, 1011, 10, "MJ", 99);
    // Element 20 has no relations; its child 21 has.
    typed(20, 1001, "砖");
    Edo *child = typed(21, 1019, nullptr);
    // The task is related to 20 alone. The collection goes down to the child, and the resulting
    // entry belongs to 21 while 20 gets none.
    MirelEdoManager::instance()->getEdo(1, 20)->addChild(child);
    coded(true, 2021, 21, "TOTAL_WEIGHT", 500);
    // A related element without kept relations still gets its entry.
    typed(30, 1001, "砖");
    coded(false, 1030, 30, "TJ", 7);
    // Site-layout and unknown types.
    typed(40, 1019, nullptr);
    coded(false, 1040, 40, "TJ", 1);
    typed(41, 1019, nullptr);
    coded(false, 1041, 41, "TJ", 1);
    taskEdo(1, 10);
    taskEdo(1, 20);
    taskEdo(1, 30);
    // The fourth argument decides here: element 40 with 20500 is left out of the entries, element
    // 41 with 21000 is counted.
    taskEdo(1, 40, 1, 20500);
    taskEdo(1, 41, 1, 21000);
    taskEdo(2, 10); // demolition plan
    // Two cut halves of a 12 m3 slab, each keyed by its own id.
    Edo *whole = typed(50, 1019, nullptr);
    // The relation of the piece carries the full 12; the share of 0.5 is applied when the task is
    // summed, which gives 6. A half is exact as a float, so the sum can be compared without a
    // tolerance.
    Edo *a = slice(whole, 51, 0.5f);
    a->setTypeId(1019);
    coded(false, 1051, 51, "TJ", 12);
    taskEdo(3, 51);
    taskEdo(3, 10); // element 10 in a second task

    const TaskResEntries entries = collect();
    // Task 2 has element 10 too, but its demolition plan keeps it out of the map altogether.
    EXPECT_EQ(entries.keys(), (QList<quint64>{1, 3}));
    EXPECT_EQ(entryText(entries.value(1)), QStringLiteral("10:1010/ 21:/2021 30:/ 41:1041/"));
    EXPECT_EQ(entryText(entries.value(3)), QStringLiteral("51:1051/ 10:1010/"));
    // Relation 1010 gives 12 and 1041 gives 1. The 99 under "MJ" and the 7 of the brick element 30
    // drop out.
    EXPECT_DOUBLE_EQ(curves::taskConcrete(entries.value(1)), 13.0);
    EXPECT_DOUBLE_EQ(curves::taskRebar(entries.value(1)), 500.0);
    EXPECT_DOUBLE_EQ(curves::taskConcrete(entries.value(3)), 6.0 + 12.0);
}

// Tasks with both plan dates, only real dates, unparsable dates and no
// entries, over the pre-calculated quantities.
TEST_F(ConcreteRebarTest, PeriodSumsOfTheTasks)
{
    const quint64 plan = displayPlan(1);
    task(1, "2024-03-30", "2024-04-02", QString(), QString(), plan); // plan only
    task(2, "bad", "2024-04-02", "2024-04-01", "2024-04-01", plan); // real only
    task(3, "bad", "", "bad", "", plan);                           // no dates
    task(4, "2024-04-01", "2024-04-01", QString(), QString(), plan); // no relations
    quint64 edo = 10;
    for (quint64 t : {1, 2, 3}) {
        taskEdo(t, edo);
        typed(edo, 1019, nullptr);
        coded(false, 1000 + edo, edo, "TJ", 40);
        coded(true, 2000 + edo, edo, "TOTAL_WEIGHT", 8);
        ++edo;
    }
    // A quarter piece of a slab adds a quarter of its 40 m3 to task 1.
    Edo *whole = typed(20, 1019, nullptr);
    slice(whole, 21, 0.25f)->setTypeId(1019);
    coded(false, 1021, 21, "TJ", 40);
    taskEdo(1, 21);
    const TaskResEntries entries = collect();
    const PeriodQuantityMap totals =
        curves::concreteRebarPeriods(table(QStringLiteral("schedule")).createRecordList(), entries, 1, 1,
                                     QDate(2024, 1, 1), QDate(2024, 12, 31));
    QStringList got;
    for (auto it = totals.cbegin(); it != totals.cend(); ++it)
        got << QStringLiteral("%1=%2/%3/%4/%5")
                   .arg(it.key())
                   .arg(it->planConcrete)
                   .arg(it->realConcrete)
                   .arg(it->planRebar)
                   .arg(it->realRebar);
    // Task 1 has 40 + 10 = 50 m3 and 8 of rebar over four plan days, 30 March to 2 April. Two days
    // fall in each month, weekend included, so each gets 25 and 4. Task 2 puts its 40 and 8 on 1
    // April as real quantities. Tasks 3 and 4 add nothing.
    EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), "2024年3月=25/0/4/0 2024年4月=25/40/4/8");
}

} // namespace
