/*
 * Gives the curve tests a small project to work on: a database file for element pricing, rows in
 * the schedule, cost and consult tables, and elements in the element manager. SetUp hooks scripted
 * answers for dialogs and file questions into the program, and TearDown takes them out again. The
 * row helpers build on each other by id: a display plan's id goes into a task, a task's into its
 * element rows, and the source id of a bill item into a relation. Ids not chosen by the caller
 * come from one counter.
 */
#include "CurveFixture.h"

#include "ChartRecords.h"

#include <Chart.h>
#include <ChartSeries.h>
#include <CostCurve.h>
#include <CurveShell.h>
#include <EdoIndex.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ProjectFixture.h>
#include <QuantityDataSet.h>
#include <QuantitySources.h>

#include <QFile>

void CurveFixture::SetUp()
{
    Sim4DFixture::SetUp();
    answers = std::make_unique<ModalAnswers>();
    // The element pricing reads the model database of the project.
    QFile::remove(m_dir.path() + QStringLiteral("/model.db"));
    // Only creates an empty file; the temporary QFile closes it at the end of the statement,
    // before the database opens it.
    QFile(m_dir.path() + QStringLiteral("/model.db")).open(QIODevice::WriteOnly);
    modelDb = std::make_unique<XSQLite::XSqlDatabase>();
    ASSERT_TRUE(modelDb->Open((m_dir.path() + QStringLiteral("/model.db")).toStdString(), true));
    quantitydata::createModelDatabaseTables(*modelDb);
    XSQLite::XSqlDatabase *db = modelDb.get();
    // The source gets a bare pointer while the fixture keeps ownership, so TearDown has to unset
    // it before modelDb goes.
    QuantitySources::setModelDatabase([db] { return db; });
    curves::setSaveFileHook([this](const QString &caption, const QString &proposed, const QString &filter) {
        // The question is noted as caption, proposed name and filter; the answer is whatever path
        // the test put into saveAnswer.
        saveQuestions << caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
        return saveAnswer;
    });
}

void CurveFixture::TearDown()
{
    curves::setSaveFileHook(nullptr);
    QuantitySources::setModelDatabase(nullptr);
    answers.reset();
    // The manager is shared between tests, so its elements are cleared before the base class takes
    // down the project.
    if (EdoManager *m = MirelEdoManager::instance())
        m->clear();
    Sim4DFixture::TearDown();
}

QVTTable CurveFixture::cost(const QString &name)
{
    return project()->costTable(name);
}

QVTTable CurveFixture::consult(const QString &name)
{
    return project()->consultTable(name);
}

quint64 CurveFixture::displayPlan(int planType)
{
    const quint64 id = nextId++;
    appendRow(table(QStringLiteral("simulate_display_plan")), {{"id", id}, {"plan_type", planType}});
    return id;
}

QVTRecord CurveFixture::task(quint64 id, const QString &planStart, const QString &planEnd, const QString &realStart,
                             const QString &realEnd, quint64 plan)
{
    // Empty dates and a plan of 0 leave their columns unset, so a task without real dates or
    // without a display plan can be set up.
    QVariantMap v{{"id", id}, {"schedule_type", 1}, {"name", QStringLiteral("任务%1").arg(id)}};
    if (!planStart.isEmpty())
        v.insert("start_date_plan", planStart);
    if (!planEnd.isEmpty())
        v.insert("end_date_plan", planEnd);
    if (!realStart.isEmpty())
        v.insert("start_date_real", realStart);
    if (!realEnd.isEmpty())
        v.insert("end_date_real", realEnd);
    if (plan)
        v.insert("simulate_display_plan_id", plan);
    return appendRow(table(QStringLiteral("schedule")), v);
}

QVTRecord CurveFixture::taskEdo(quint64 taskId, quint64 edoId, quint64 floorId, qint64 typeId)
{
    return appendRow(table(QStringLiteral("schedule_edo")), {{"id", nextId++},
                                                             {"schedule_id", taskId},
                                                             {"edo_id", edoId},
                                                             {"floor_id", floorId},
                                                             {"element_type_id", typeId}});
}

Edo *CurveFixture::element(quint64 id, quint64 floorId, const QString &name)
{
    Edo *edo = new Edo(id, floorId);
    edo->setName(name);
    MirelEdoManager::instance()->addEdo(edo);
    return edo;
}

// The piece is an element of its own, registered on the floor of the whole and with its name;
// percent is a fraction, 0.25 for a quarter.
Edo *CurveFixture::slice(Edo *whole, quint64 id, float percent)
{
    Edo *s = element(id, whole->floorID(), whole->name());
    s->setPercent(percent);
    whole->addSliceEdo(s);
    return s;
}

quint64 CurveFixture::billItem(quint64 id, const QString &code, double amount, double quantity)
{
    appendRow(cost(QStringLiteral("bqitem")), {{"id", id},
                                               {"code", code},
                                               {"description", QStringLiteral("清单%1").arg(id)},
                                               {"amount", amount},
                                               {"quantity", quantity}});
    // Relations refer to the source row, not to the bill item, so this id is returned: item 1
    // gives 100001.
    const quint64 source = id + 100000;
    appendRow(cost(QStringLiteral("bqitem_source")), {{"id", source}, {"bqitem_id", id}});
    return source;
}

// sourceId is not checked, so a relation without a source row can be set up on purpose; rebar only
// chooses the table.
QVTRecord CurveFixture::relation(bool rebar, quint64 id, quint64 edoId, double amount, quint64 sourceId,
                                 double budgetQuantity, double quantityValue)
{
    return appendRow(cost(rebar ? QStringLiteral("xbq_bqitem_bar_relation") : QStringLiteral("xbq_bqitem_edo_relation")),
                     {{"id", id},
                      {"edo_id", edoId},
                      {"bq_amount", amount},
                      {"bqquantity", budgetQuantity},
                      {"quantity_value", quantityValue},
                      {"bqitem_source_id", sourceId}});
}

QVTRecord CurveFixture::capitalRow(const QString &date, double plan, double real)
{
    // Parsed to build the unpadded month text: "2024-03-05" gives "2024年3月".
    const QDate d = QDate::fromString(date, Qt::ISODate);
    return appendRow(consult(QStringLiteral("capital_summary")),
                     {{"id", nextId++},
                      {"schedule_date", date},
                      {"input_time", QStringLiteral("%1年%2月").arg(d.year()).arg(d.month())},
                      {"unit", QStringLiteral("万元")},
                      {"current_plan_amount", plan},
                      {"current_real_amount", real}});
}

QStringList drawnSeries(const CostCurve &w, bool withFormat)
{
    return chartSeries(w.chart(), withFormat);
}
