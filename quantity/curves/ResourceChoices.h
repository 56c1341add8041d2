#pragma once
// The resources the curve settings offer: every resource the tasks'
// elements reach through bill relations, bill items, norm items, budget
// usages and mixtures, once per six-value key; the search over them and
// the curve rows made of the chosen ones. Headless.
#include <QSet>
#include <QString>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

class EngineProgress;

namespace curves {

// The empty choice table (code, type, name, specification, unit,
// market_price of "resource", and Selected) of the consult model; one of
// its own when there is no consult "resource" table.
QVTTable createResourceChoiceTable();

// Empties the table and fills it with the tasks' resources in the order
// they are met, mixture components after their resource; progress gets
// the task count + 2 steps.
void collectResourceChoices(const QVTRecordList &tasks, QVTTable choices, EngineProgress *progress = nullptr);

// The search of the resource grid: the rows whose code, name or
// specification holds the trimmed text (case-sensitive) give the codes
// shown; a type data of 1 to 8 keeps that type only.
struct ResourceSearch
{
    bool nothing = false; // a text no row holds
    bool allCodes = true;
    QSet<QString> codes;
    int type = 0;
    bool accepts(const QVTRecord &row) const;
};
ResourceSearch resourceSearch(const QVTTable &choices, const QString &text, int typeData);

// The curve rows (no parent) of the budget type, in table order.
QVTRecordList curveRows(const QVTTable &dimensions, int budgetType);
// The curve row of that name, null when none; the name is compared, never
// put into a filter.
QVTRecord curveRowNamed(const QVTTable &dimensions, const QString &name, int budgetType);
// A random opaque colour (components 0..239) as a stored integer.
int randomCurveColor();
// Draws again while a curve's plan colour equals the candidate.
int uniqueCurveColor(const QVTTable &dimensions, int candidate, const std::function<int()> &draw = randomCurveColor);
// A member row under the curve for each chosen resource row, in order.
void addCurveMembers(QVTTable dimensions, qint64 curveId, const QVTRecordList &chosen, int budgetType);

// The shown colour of a stored one: opaque, alpha ignored.
QColor storedCurveColor(int stored);
// The stored form of an edited colour: alpha 0.
int editedCurveColor(const QVariant &edited);

} // namespace curves
