/*
 * Builds the two linked tables the tests run against and fills them with records. The constructor
 * declares both tables while the model is in design mode, then goes to normal mode and calls
 * fetchCommand. addTask and addEdo append to the tables kept by the constructor and return the new
 * record, so a test can go on changing or checking it.
 */
#include "QVTTestFixture.h"

namespace qvttest {

Fixture::Fixture(bool fileBacked)
{
    model = qvtEngine().createModel(fileBacked, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("mydb"));
    model.add(db);
    schedule = db.tables().New(qtkNormal);
    schedule.setName(QStringLiteral("schedule"));
    addField(schedule, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    // The key points back at the table being declared, by name, before that table is added to the
    // database.
    addField(schedule, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("schedule"));
    addField(schedule, qfkData, QStringLiteral("name"), qdtString);
    addField(schedule, qfkData, QStringLiteral("order_no"), qdtInteger);
    addField(schedule, qfkData, QStringLiteral("start_date_plan"), qdtDateTime);
    addField(schedule, qfkData, QStringLiteral("is_critical_path"), qdtBoolean).setDefaultExpr(QStringLiteral("false"));
    addField(schedule, qfkData, QStringLiteral("cost"), qdtFloat);
    addField(schedule, qfkData, QStringLiteral("blob"), qdtBlob);
    addField(schedule, qfkData, QStringLiteral("big"), qdtInt64);
    addField(schedule, qfkEnum, QStringLiteral("schedule_type"), qdtInteger).setEnumNames(QStringLiteral("1 = Plan|\t2 = Real"));
    db.tables().add(schedule);

    edo = db.tables().New(qtkNormal);
    edo.setName(QStringLiteral("schedule_edo"));
    addField(edo, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    addField(edo, qfkForeignKey, QStringLiteral("schedule_id"), qdtUInt64, QStringLiteral("schedule")).foreignKeySchema().setAggregate(true);
    addField(edo, qfkData, QStringLiteral("edo_id"), qdtInt64);
    addField(edo, qfkData, QStringLiteral("note"), qdtString);
    db.tables().add(edo);
    model.setMode(qmNormal);
    model.fetchCommand();
}

QVTRecord Fixture::addTask(quint64 id, quint64 parent, const QString &name, int order, const QString &start, int type)
{
    QVTRecord r = schedule.newRecord();
    r.setID64(id);
    // A parent of 0 leaves parent_id unset instead of storing 0, so a root task has no link at
    // all.
    if (parent)
        r.setAsUInt64(QStringLiteral("parent_id"), parent);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsInteger(QStringLiteral("order_no"), order);
    // An empty start leaves the planned date unset; other text goes to a date-time field as a
    // string.
    if (!start.isEmpty())
        r.setAsString(QStringLiteral("start_date_plan"), start);
    r.setAsInteger(QStringLiteral("schedule_type"), type);
    schedule.append(r);
    return r;
}

QVTRecord Fixture::addEdo(quint64 id, quint64 scheduleId, qint64 edoId, const QString &note)
{
    QVTRecord r = edo.newRecord();
    r.setID64(id);
    // Unlike the parent in addTask, this link is written even when scheduleId is 0.
    r.setAsUInt64(QStringLiteral("schedule_id"), scheduleId);
    r.setAsInt64(QStringLiteral("edo_id"), edoId);
    r.setAsString(QStringLiteral("note"), note);
    edo.append(r);
    return r;
}

} // namespace qvttest
