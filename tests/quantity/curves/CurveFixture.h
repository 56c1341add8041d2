#pragma once
// A project from the template with tasks, element relations, cost-model
// relations, other fees and capital rows for the fund curve window; modal
// boxes are answered and their texts kept; save-file questions answered
// with a path of the fixture.
#include <Sim4DFixture.h>

#include <Edo.h>
#include <XSqlDatabase.h>

#include <QDate>
#include <QStringList>
#include <QVTRecord.h>

#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class CostCurve;

// Every 2D series of the window's chart in order, as
// "[bar ]name|colour[|label format]|category=label ...".
QStringList drawnSeries(const CostCurve &w, bool withFormat);

class CurveFixture : public Sim4DFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    QVTTable cost(const QString &name);
    QVTTable consult(const QString &name);
    // A display plan of the type; 0 gives none.
    quint64 displayPlan(int planType);
    QVTRecord task(quint64 id, const QString &planStart, const QString &planEnd, const QString &realStart = QString(),
                   const QString &realEnd = QString(), quint64 plan = 0);
    QVTRecord taskEdo(quint64 taskId, quint64 edoId, quint64 floorId = 1, qint64 typeId = 1001);
    Edo *element(quint64 id, quint64 floorId = 1, const QString &name = QStringLiteral("柱"));
    Edo *slice(Edo *whole, quint64 id, float percent);
    // A bill item with its source record; the source id.
    quint64 billItem(quint64 id, const QString &code, double amount, double quantity);
    QVTRecord relation(bool rebar, quint64 id, quint64 edoId, double amount, quint64 sourceId, double budgetQuantity = 1,
                       double quantityValue = 1);
    QVTRecord capitalRow(const QString &date, double plan, double real);

    // The path the next save-file question gets ("" = cancel).
    QString saveAnswer;
    QStringList saveQuestions;
    std::unique_ptr<ModalAnswers> answers;
    quint64 nextId = 5000;
    std::unique_ptr<XSQLite::XSqlDatabase> modelDb;
};
