#pragma once
// Fills the summary tables of a QuantityDB for one summary kind, in steps
// that can be spread over several turns of the event loop: the bill rows
// grouped from the calculation's rows (the rows and order of the kind's
// grouping statement), sorted by the kind's field, their norm items, and
// the measure-cost summary. The tables are written in place; whoever shows
// them keeps its views away until done() (half-filled tables in between).
#include "QuantityDB.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include <deque>
#include <functional>
#include <vector>

class SummaryFill
{
public:
    SummaryFill(QuantityDB &db, int kind);
    SummaryFill(const SummaryFill &) = delete;
    SummaryFill &operator=(const SummaryFill &) = delete;

    int kind() const { return m_kind; }
    // Works for about budgetNs nanoseconds (at least one unit: a row, a
    // bill or a short whole stage; a negative budget runs to the end).
    // True when everything is filled.
    bool run(qint64 budgetNs);
    bool done() const { return m_stage == Stage::Done; }

private:
    enum class Stage { Group, Emit, Order, AppendSums, Sort, NormWanted, NormIndex, NormRows, Parents, Append, MeasureCosts, Done };
    struct Column {
        int source, target;
        bool sameType; // copied by the cell's own form
    };
    struct Group {
        int first;
        double modelQuantity = 0, total = 0;
    };
    // Field indexes of norm_item (n*) and of NormItemQuantitySum (t*).
    struct NormFields {
        int nBill = -1, nPid = -1, nCode = -1, nName = -1, nUnit = -1, nUsage = -1, nQuantity = -1, nPrice = -1;
        int tPid = -1, tBill = -1, tSum = -1, tSegment = -1, tFloor = -1, tCode = -1, tName = -1, tUnit = -1,
            tUsage = -1, tQuantity = -1, tPrice = -1, tModel = -1, tTotal = -1;
    };

    void start();
    // One unit of the current stage: a row or a bill, or a whole stage.
    void step();
    void groupRow();
    // The number of a key field's text.
    quint64 textId(const QVTRecordRef &r, int field);
    void emitGroup();
    void orderSums();
    void startNorms();
    void indexNorm();
    void normRowsOfBill();
    void fixParent();

    QuantityDB &m_db;
    const int m_kind;
    Stage m_stage = Stage::Group;
    int m_at = 0;
    // Large structures let go of one per step, before the stage goes on.
    std::deque<std::function<void()>> m_releases;

    // Grouping: source rows in table order, groups by first appearance.
    QVTTable m_source;
    QVector<int> m_keyFields;
    std::vector<Column> m_copied;
    int m_sourceModel = -1, m_sourceTotal = -1, m_targetModel = -1, m_targetTotal = -1;
    // A group's key: per key field a tag (1 null, 2 value) and the value,
    // a record id as itself, any other value as the number of its text.
    struct GroupKey {
        quint64 value[2] = {0, 0};
        quint8 tag[2] = {0, 0};
        bool operator==(const GroupKey &o) const
        {
            return value[0] == o.value[0] && value[1] == o.value[1] && tag[0] == o.tag[0] && tag[1] == o.tag[1];
        }
    };
    friend uint qHash(const GroupKey &k, uint seed)
    {
        return qHash(k.value[0], seed) ^ (qHash(k.value[1], seed) * 31u) ^ (uint(k.tag[0]) << 8) ^ k.tag[1];
    }
    QVector<bool> m_integerKey; // per key field: a record id
    QHash<QString, quint64> m_textIds;
    struct RecentText {
        QString text;
        quint64 id;
    };
    static constexpr int kRecentTexts = 16;
    std::vector<RecentText> m_recentTexts;
    std::vector<QVTRecordRef::Cell> m_cells;
    QHash<GroupKey, int> m_groupOf;
    std::vector<Group> m_groups;
    QVTRecordList m_sums;
    // The bill rows are appended in the order the table's stable sort by
    // the kind's text field gives (a null as the empty text): each row's
    // text as an id, the ids ranked, the rows placed by rank.
    int m_sortField = -1;
    QHash<QString, int> m_sortTextIds;
    QVector<QString> m_sortTexts;
    std::vector<int> m_sortTextOf;
    std::vector<int> m_sumOrder;

    // Norm items of the sorted bill rows.
    QVTTable m_norms;
    NormFields m_f;
    QVTRecordList m_sumRows;
    QSet<quint64> m_wanted;
    QHash<quint64, QVector<QVTRecord>> m_normsOfBill;
    QHash<quint64, double> m_parentUsage;
    QVTRecordList m_normRows;
    QSet<quint64> m_normIds;
};
