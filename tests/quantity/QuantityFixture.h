#pragma once
// One fixture builder for the quantity engine: the main and consultation
// models with the tables the engine reads, a model database file and an
// element manager, all installed as the engine's sources.
#include <EdoManager.h>
#include <QVT.h>
#include <QuantityWorkspace.h>
#include <TempDir.h>
#include <XSqlDatabase.h>

#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>

namespace quantitytest {

class QuantityFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new record with the values by field name.
    QVTRecord add(QVTTable table, quint64 id, const QVariantMap &values);
    QVTTable main(const QString &name) const { return space->mainDb.findTable(name); }
    QVTTable consult(const QString &name) const { return space->consultDb.findTable(name); }
    void sql(const std::string &statement) { space->modelDb.Execute(statement); }

    // Elements: filed on floor 1 and owned by the manager.
    Edo *element(EDOID id, int typeId, int specialty = 1);
    Edo *slice(Edo *parent, EDOID id, float percent);
    static void quantity(Edo *edo, const QString &code, double value, bool enabled = true);
    static void bar(Edo *edo, int count, double multiplier, double weight);
    // Refills the element index from the manager.
    void indexElements();

    // Bill data: a budget file, a bill item, a scope with a relation, an
    // element row of a scope.
    quint64 budgetFile(quint64 id, int budgetType);
    QVTRecord bill(quint64 id, quint64 file, double quantity, double price, int bqType = 1);
    quint64 scope(quint64 id);
    QVTRecord relate(quint64 id, quint64 scopeId, quint64 billId, const QString &expression);
    QVTRecord scopeEdo(quint64 id, quint64 scopeId, EDOID edoId, int manualFlag = 1, double barQuantity = 0,
                       double barNumber = 0);
    QVTRecord measure(quint64 billId, quint64 measureId);
    QVTRecord resource(quint64 id, int type, double price, const QString &unit = QString(), quint64 file = 1);
    QVTRecord norm(quint64 id, quint64 billId, double usage, quint64 pid = 0);
    QVTRecord usage(quint64 id, quint64 normId, quint64 resourceId, double usage);
    QVTRecord mixture(quint64 id, quint64 resourceId, quint64 componentId, double usage);
    QVTRecord task(quint64 id, const QString &planStart, const QString &planEnd, const QString &realStart = QString(),
                   const QString &realEnd = QString(), quint64 displayPlan = 0);
    QVTRecord taskEdo(quint64 id, quint64 taskId, EDOID edoId);
    QVTRecord noModelBill(quint64 id, quint64 taskId, quint64 billId, double quantity);
    // Weekends rest.
    void weekendCalendar();
    void summable(int typeId, const QString &code);

    testsupport::TempDir dir;
    std::unique_ptr<quantitydata::QuantityWorkspace> space;
    EdoManager *manager = nullptr;
    quint64 nextId = 100000;
};

} // namespace quantitytest
