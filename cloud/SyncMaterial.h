#pragma once
// The material submitter of the open project: eight material and rebar
// tables (dimension rows by building, floor, element type and dates, and
// quantity rows under them, once for whole floors and once per flow
// segment) in a private in-memory model, filled from the model elements,
// written as CSV files, zipped and sent to the organisation's import
// service.
#include "MaterialFieldValues.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVTModel.h>
#include <QVTTable.h>

#include <functional>

class PXMRestDay;

struct ScheduleDates
{
    QString planStart;
    QString planEnd;
    QString realStart;
    QString realEnd;
};

class SyncMaterial : public QObject
{
    Q_OBJECT
public:
    explicit SyncMaterial(QObject *parent = nullptr);
    ~SyncMaterial() override;

    QVTModel model() const { return m_model; }

    void clearTables();
    // Dates of every row (edo_id, floor_id, ~schedule_id) whose element the
    // element manager knows, under "0-<id>" and, for an element in a flow
    // segment, also "<segment>-<id>"; later rows win.
    void collectScheduleDates(QMap<QString, ScheduleDates> &dates, QVTTable elementRows);
    // Spreads every dimension row with both plan dates over its work days:
    // one row per work day with the detail rows' quantity fields divided
    // by the number of work days; the source rows go.
    void splitByWorkDays(PXMRestDay &calendar, QVTTable dimension, QVTTable quantity, const QString &relation,
                         const QString &foreignKey, const QStringList &quantityFields);
    // Fills the (empty) tables from the elements of the open project.
    void buildMaterialTables();

    // Empties, computes and submits; false after a failure it reported.
    bool commitMaterialData();
    // Writes the CSV files, packs, uploads and waits for the import; true
    // only when the service confirmed it.
    bool submitMaterialData();
    void writeCsvFiles(const QString &folder);
    static void appendCsvCell(QString &line, const QString &cell, bool last);

    // The folder under which "temp/ProjectInfo" and "temp/MaterialZip" are
    // made; default (empty) the program folder.
    static void setDataRoot(const QString &folder);
    static QString dataRoot();

    // The text of the last message shown to the user.
    QString lastMessage() const { return m_lastMessage; }

    // Empties the field-value cache (project opened or closed).
    void clearFieldValueCache() { materialFieldValueCache.clear(); }
    int fieldValueCacheSize() const { return materialFieldValueCache.size(); }

private:
    void inform(const QString &text);
    // The dates of collectScheduleDates, handed over as (segment, element
    // id, dates) in the same order.
    void forEachElementDates(const QVTTable &elementRows,
                             const std::function<void(quint64, quint64, const ScheduleDates &)> &take);

    QVTModel m_model;
    QVTTable materialDimension;
    QVTTable materialQuantity;
    QVTTable materialDimensionSegment;
    QVTTable materialQuantitySegment;
    QVTTable barMaterialDimension;
    QVTTable barMaterialQuantity;
    QVTTable barMaterialDimensionSegment;
    QVTTable barMaterialQuantitySegment;
    QHash<quint64, MaterialFieldValues> materialFieldValueCache;
    quint64 m_cacheGeneration = 0;
    QString m_lastMessage;
};
