#pragma once
// The data model of a craft report: an in-memory model whose tables are the
// report's data sources (one row per tracked component, the chosen
// component, and four tables per control point), filled from the project's
// tracking tables; creation and deletion of reports with their template
// files; the hand-over of a report to the view its window owns. Failures come
// back as texts for the window to show.
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <memory>

class CraftReportView;
class MatterReportParam;
class QVTFieldSchema;

class CraftReportDataMgr : public QObject
{
    Q_OBJECT
public:
    explicit CraftReportDataMgr(QObject *parent = nullptr);
    ~CraftReportDataMgr() override;

    // A new "新建报表" row of the item with its own copy of the project's
    // master template; null (and no row) on failure, whose reason goes to
    // *error.
    static QVTRecord createCraftReport(quint64 trackItemId, QString *error = nullptr);
    // Removes the row, then its template file (a missing file is no failure).
    static void deleteCraftReport(const QVTRecord &report);

    // Builds every table of the model for the report.
    void loadReportStructure(const QVTRecord &report);
    // Fills the tables built by the last load; the chosen component may be
    // null. False when the table engine failed, with its text in *error;
    // what was filled up to then stays.
    bool refreshReportData(const QVTRecord &chosenDetail, QString *error = nullptr);

    // The view that shows and designs the reports; the window owns it and
    // keeps it while this manager lives (null: nothing is shown).
    void setReportView(CraftReportView *view) { m_reportView = view; }
    CraftReportView *reportView() const { return m_reportView; }
    void updateReportView();
    void setReportVisible(bool visible);
    void printReport();
    std::shared_ptr<MatterReportParam> reportParam() const { return m_reportParam; }

    QVTModel model() const { return m_model; }
    QVTRecord loadedReport() const { return m_report; }
    QVTTable table(const QString &name) const;

    // Records that the element type's property (an element_type_property
    // id) feeds the report property: the type's last mapping row is changed,
    // else a row is appended; the alias text is renewed. The mapping row.
    static QVTRecord setPropValue(const QVTRecord &property, qint64 elementTypeId, quint64 elementTypePropertyId);
    // alias_name = "type : property" of each mapping, joined by ","; mappings
    // whose type or property is gone are left out.
    static void updatePropAliasName(const QVTRecord &property);

    // Adds a field of the kind to the table and gives it name and type.
    static QVTFieldSchema addField(QVTTable &table, const QString &name, int dataType, int kind);

public slots:
    void slotDesignReport(const QVTRecord &iCraftReportR);

private:
    struct RefreshCache;
    struct ProcedureFields
    {
        int tracker = -1, planEnd = -1, realEnd = -1, realStart = -1;
    };

    void initModel();
    QVTTable buildRowTable(const QString &name);
    void addCraftColumns(QVTTable &table, const QVTRecord &craft, const QString &prefix);
    void addPropertyColumns(QVTTable &table);
    void addControlItemColumns(QVTTable &table);
    void addControlPointTables(const QVTRecord &point);
    QVTRecord trackItem() const;

    void fillReportRows(const QVTRecord &chosenDetail);
    void fillDetailFields(const QVTRecord &detail, QVTRecord &row);
    void fillPropValues(QVTRecord &row, quint64 edoId);
    void fillControlPointTables(const QVTRecord &chosenDetail);
    void fillControlPointRows(const QVTRecord &oneItemRow, const QVTRecordList &checks);

    CraftReportView *m_reportView = nullptr;
    std::shared_ptr<MatterReportParam> m_reportParam;
    QVTModel m_model;
    QVTRecord m_report;
    QHash<QString, int> m_captionCounts;
    // The crafts one row table has taken its columns from: a tree whose
    // item is its own descendant is walked once.
    QSet<quint64> m_craftsWalked;

    // Field positions of the row tables, gathered while they are built.
    QHash<quint64, int> m_expandFields;
    QHash<quint64, ProcedureFields> m_procedureFields;
    QHash<quint64, int> m_propertyFields;
    // The control points that have tables, in the order of their tables.
    QList<quint64> m_pointTables;
    RefreshCache *m_cache = nullptr;
};
