#pragma once
// Resource dimensions: the key that ties a resource of the consultation
// model to its member rows of Dimension, and the lookups and choices for
// the bills without model elements.
#include <QHash>
#include <QMap>
#include <QString>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

using DimensionIndex = QHash<QString, QVTRecordList>;
// The ScheduleBQRes_All rows of a pre-calculation: task id -> member id ->
// the task's row of the member (small tables per task, so that none grows
// into a long rehash), with the table's field positions found once.
struct TaskDimensionRows
{
    QHash<quint64, QHash<quint64, QVTRecord>> byTask;
    QVTModel model; // of table
    QVTTable table;
    int dimensionColumn = -1, scheduleColumn = -1, quantityColumn = -1;

    void clear()
    {
        byTask.clear();
        model = QVTModel();
        table = QVTTable();
    }
};

// "[code][type][name][spec][unit][price]": the type as its integer and the
// price as the shortest text of its value, so that a member row (type an
// enumeration, price a decimal) and the resource it was copied from give
// the same key.
QString dimensionKey(const QString &code, int type, const QString &name, const QString &spec, const QString &unit,
                     double price);
QString memberDimensionKey(const QVTRecord &member);
QString resourceDimensionKey(const QVTRecord &resource);

// Null list for a null record or a key not in the index.
QVTRecordList dimensionsOfNoModelResource(const QVTRecord &resource, const DimensionIndex &index);

// Adds the resources (and their mixture components) of every bill without
// model elements to the choice table: once per key, never when the table
// already has a row of that code.
void appendNoModelBillResourceChoices(QVTTable choiceTable);

void addNoModelBillResourcesOfTask(const QVTRecord &task, const DimensionIndex &index, QVTModel model,
                                   TaskDimensionRows &rows);
void addNoModelBillItemResources(quint64 taskId, const QVTRecord &bill, double currentQuantity,
                                 const DimensionIndex &index, QVTModel model, TaskDimensionRows &rows);
void addNoModelDimensionQuantity(const QVTRecord &member, quint64 taskId, double quantity, QVTModel model,
                                 TaskDimensionRows &rows);
// The same for a member whose id and Factor are read already, into the
// task's rows (rows.byTask[taskId]).
void addMemberQuantity(quint64 memberId, double factor, quint64 taskId, double quantity, QVTModel model,
                       TaskDimensionRows &rows, QHash<quint64, QVTRecord> &ofTask);
