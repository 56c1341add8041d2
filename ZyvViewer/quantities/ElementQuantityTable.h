#pragma once
// The quantity rows of a set of elements and their summaries, in an
// in-memory table-engine model of its own: "Meterage" holds one row per
// element, segment and quantity (ordinary quantities and rebar), "Summary"
// the rows a grid shows, condensed by one of five statements.
#include <EdoQueries.h>

#include <QHash>
#include <QSet>
#include <QString>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVector>

#include <functional>

class Edo;
class EdoNode;

class ElementQuantityTable
{
public:
    enum SummaryKind { ByElementType = 0, BySegment = 1, ByFloor = 2, BySpecification = 3, ByBuilding = 4 };
    enum Field {
        SpecialtyID, Specialty, Building, Floor, SegmentID, Segment, SegmentFilteredOut, ElementTypeID,
        ElementType, Specifications, QuantityType, QuantityTypeCode, QuantityTypeNeedSliced, bSecondFilter, Unit,
        Quantity, SlicedQuantity, Precent, FieldCount
    };
    // Told the number of the element being worked on (1, 2, ...); 0 once
    // the old rows are gone and the count once the new ones are in.
    using Progress = std::function<void(int)>;

    // Builds the model and reads the summable-quantity keys of the project.
    ElementQuantityTable();

    QVTModel model() const { return m_model; }
    QVTTable meterage() const { return m_meterage; }
    QVTTable summary() const { return m_summary; }
    int fieldIndex(Field f) const { return m_fields[f]; }
    const QStringList &summableKeys() const { return m_summableKeys; }

    // Refills "Meterage" from the elements (null, site and specialty-111
    // elements skipped). Throws what the table engine throws; the model's
    // mode is 2 again either way.
    void fillFromElements(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter,
                          const Progress &progress = {});

    // fillFromElements that does not throw: on a failure "Summary" is
    // emptied, the failure logged and false returned.
    bool fillOrClear(const QVector<Edo *> &elements, const GlobalUtils::SegmentFilterMap *filter,
                     const Progress &progress = {});
    // A progress callback that passes a value on at most every 20 ms (and
    // always the last one, when it is told the maximum).
    static Progress throttled(std::function<void(int)> update, int maximum);

    // Row builders: new "Meterage" records appended to rows.
    void appendElementRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter, QVTRecordList &rows);
    void appendRebarRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter, QVTRecordList &rows);
    void appendQuantityRows(Edo *edo, const GlobalUtils::SegmentFilterMap *filter, QVTRecordList &rows);

    // The statement of a summary (four clauses in the engine's spacing).
    static QString summaryStatement(SummaryKind kind);
    static QString summarySortField(SummaryKind kind);
    // Empties "Summary", appends the statement's result and sorts by the
    // field (none when empty).
    void fillSummary(SummaryKind kind, const QString &sortField);
    void clearSummary();

    // Called before each element's rows; a throw there aborts the fill as
    // any failure of the engine would.
    void setElementHook(std::function<void(const Edo *)> hook) { m_hook = std::move(hook); }

private:
    struct Names {
        QString building, floor;
    };
    void buildQuantityModel();
    void resolveMeterageFields();
    const Names &namesOf(const Edo *edo);
    bool summable(int typeId, const QString &code) const;
    QVTRecord newRow(const Edo *edo, quint64 segment, const QString &segmentName, bool nullSegment, bool filteredOut);

    QVTModel m_model;
    QVTTable m_meterage, m_summary;
    int m_fields[FieldCount] = {};
    QStringList m_summableKeys;
    QSet<QString> m_summableSet;
    mutable QHash<int, QHash<QString, bool>> m_summableByType;
    QHash<quint64, Names> m_names; // by floor id, for one fill
    QHash<int, QPair<QString, QString>> m_typeNames; // specialty and type name by type id, for one fill
    std::function<void(const Edo *)> m_hook;
};
