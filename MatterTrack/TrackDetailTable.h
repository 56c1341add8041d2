#pragma once
// The working table behind the tracking details grid: one row per component
// of the current plan, with a tracker and a planned-date field per procedure
// of the plan's item and a field per expand column. Edits of the working
// table are written back to the project tables by the two field handlers.
#include <QHash>
#include <QList>
#include <QString>
#include <QVTFieldEventHandlers.h>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <functional>
#include <memory>

class Edo;
class RelationSets;

class TrackDetailTable
{
public:
    using Notify = std::function<void(const QString &text)>;
    using Progress = std::function<void(int value, int maximum)>;

    TrackDetailTable();
    ~TrackDetailTable();
    TrackDetailTable(const TrackDetailTable &) = delete;
    TrackDetailTable &operator=(const TrackDetailTable &) = delete;

    // Information messages of the date checks; progress while rows load.
    void setNotify(Notify notify) { m_notify = std::move(notify); }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Makes the plan (may be null) current and rebuilds the working table.
    void reset(const QVTRecord &plan);

    QVTRecord plan() const { return m_plan; }
    QVTModel model() const { return m_model; }
    QVTTable table() const { return m_tmpTable; }
    const QList<QVTRecord> &procedures() const { return m_procedures; }
    const QList<QVTRecord> &expandColumns() const { return m_expandColumns; }

    // The item's procedures in grid order: groups by the order_no of their
    // head (stage or lone procedure), equal heads later-met first, stage
    // members in query order.
    static QList<QVTRecord> orderedProcedures(quint64 itemId);
    // "stage-procedure" under a "Stage", else the procedure's name.
    static QString procedureCaption(const QVTRecord &procedure);

    // Names of the members whose user_cloud_id is listed, joined by ",".
    QString memberNames(const QString &ids) const;

    // A "None" component with the next order_no and a procedure row per
    // procedure; returns its working row.
    QVTRecord createDetail();
    // Removes the components of the rows, then the rows in one batch.
    void removeRows(const QVTRecordList &rows, const Progress &progress = Progress());
    // Largest plan_no and order_no among the plan's components; left as
    // given without a plan.
    void maxPlanAndOrderNo(int &planNo, int &orderNo) const;
    // Working rows of the components related to the elements, by ascending
    // component id, each once.
    QList<QVTRecord> rowsOfElements(const QList<quint64> &edoIds) const;

    // "building-floor" of a floor ("-floor" without a building, "" without a floor).
    QString floorName(quint64 floorId) const;
    // Segment of the element, else the distinct segments of its slices
    // joined by ","; "" for an element the element manager does not know.
    static QString segmentNames(quint64 floorId, quint64 edoId);
    // The same with the project's "segment" table at hand.
    static QString segmentNames(const QVTTable &segments, quint64 floorId, quint64 edoId);

    // Batch filling. The field that a selection of cells fills: all cells
    // in one column of "code" or an expand field; "" when none.
    struct Cell {
        int column;
        QString field;
    };
    static QString batchFieldOf(const QList<Cell> &selection);
    // 0 (off) when a cell lies on a read-only column, else 2.
    static int rangeFillingStyle(const QList<Cell> &selection);
    // The known elements of the "Single" components among the rows.
    QList<Edo *> batchElements(const QVTRecordList &rows, bool *anySingle) const;
    // Fills the batch field of the rows from the chosen element-type
    // properties (0 passed over); stops at an id without a record and
    // returns false then.
    bool batchWrite(const QVTRecordList &rows, const QString &batchField, const QList<quint64> &propertyIds);
    void writeExpandValue(QVTRecord row, const QString &batchField, const QString &text);

    // Relating elements. The name before the first "<" (not at the start)
    // and the rest from that "<" on.
    static QString edoBaseName(const QString &name);
    static QString edoPositionText(const QString &name);
    // Whether the elements and the taken-over records lie on one floor and
    // in one segment.
    void checkSameFloorAndSegment(const QList<QVTRecord> &takenOver, const QList<Edo *> &edos, bool &sameFloor,
                                  bool &sameSegment) const;
    // Turns the relation dialog's result into components: one "Single" per
    // new element, or one "Multi" for all in group mode. Cancelled records
    // go; a taken-over record goes once its element has its new relation.
    // Returns the new working rows.
    QList<QVTRecord> applyRelations(const RelationSets &sets, int relateType, bool group,
                                    const Progress &progress = Progress());

    // Field handlers (public for the grid widget's own use).
    void afterFieldUpdated(IQVTField *field, bool flag);
    void beforeFieldUpdated(IQVTField *field, const QVariant &newValue, bool flag, bool *accept);

    // Detach/attach pairs around the owner's own writes.
    void detachAfter();
    void attachAfter();

private:
    void buildTable();
    void loadDetails();
    void writeTrackers(QVTField field, QVTRecord procedureRow, const QString &text);
    void normaliseDate(QVTField field);
    QVTRecord procedureRow(quint64 detailId, quint64 procedureId) const;
    void inform(const QString &text) const;

    QVTModel m_model;
    QVTTable m_tmpTable;
    QVTRecord m_plan;
    QList<QVTRecord> m_procedures;
    QList<QVTRecord> m_expandColumns;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_after;
    std::unique_ptr<QVTBeforeUpdateFieldEventHandler> m_before;
    Notify m_notify;
    Progress m_progress;
};
