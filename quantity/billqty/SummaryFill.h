#pragma once
// Fills the summary tables of a QuantityDB for one summary kind, in steps
// that can be spread over several turns of the event loop: the bill rows
// grouped from the calculation's rows (the rows and order of the kind's
// grouping statement), sorted by the kind's field, their norm items, and
// the measure-cost summary. The tables are written in place; whoever shows
// them keeps its views away until done() (half-filled tables in between).
#include "QuantityDB.h"

#include <FlatIdMap.h>

#include <QHash>
#include <QSet>
#include <QVector>

#include <deque>
#include <functional>
#include <vector>

class SummaryFill
{
public:
    // The groups' sums are kept in at most gridSlots places of a grid of
    // their keys' numbers (the default has room for 20,000 bill items on
    // 100 floors); groups past it are found by key.
    static constexpr size_t kGridSlots = size_t(1) << 21;
    SummaryFill(QuantityDB &db, int kind, size_t gridSlots = kGridSlots);
    SummaryFill(const SummaryFill &) = delete;
    SummaryFill &operator=(const SummaryFill &) = delete;

    int kind() const { return m_kind; }
    // Works for about budgetNs nanoseconds (at least one unit: a row, a
    // bill or a short whole stage; a negative budget runs to the end).
    // True when everything is filled.
    bool run(qint64 budgetNs);
    bool done() const { return m_stage == Stage::Done; }

private:
    enum class Stage { Group, Order, NormIndex, Emit, Sort, NormRows, Parents, Append, MeasureCosts, Done };
    struct Group {
        int first;
        int sortText = 0; // the sort field's text, as its number
        quint32 row = 0, column = 0; // its place in the grid
        bool inGrid = true;
        double modelQuantity = 0, total = 0; // when not in the grid
    };
    // A group's sums in the grid of key numbers.
    struct Slot {
        double modelQuantity = 0, total = 0;
        int group = -1;
    };
    // What the norm rows read of a bill row.
    struct SumRow {
        quint64 bill, sumId, segment, floor;
        double modelQuantity;
    };
    // Field indexes of norm_item (n*) and of NormItemQuantitySum (t*).
    struct NormFields {
        int nBill = -1, nPid = -1, nCode = -1, nName = -1, nUnit = -1, nUsage = -1, nQuantity = -1, nPrice = -1;
        int tPid = -1, tBill = -1, tSum = -1, tSegment = -1, tFloor = -1, tCode = -1, tName = -1, tUnit = -1,
            tUsage = -1, tQuantity = -1, tPrice = -1, tModel = -1, tTotal = -1;
    };
    // Texts numbered in the order they are first met, found without making
    // a string of the cell: a short one by its own units, a longer one by
    // a hash of them (the text met last compared first).
    class TextIds
    {
    public:
        int idOf(const QVTRecordRef &r, int field);
        // The cell's text (Latin1 or Wide); any other reads the field of
        // the table's row.
        int idOf(const QVTRecordRef::Cell &c, const QVTTable &table, int row, int field);
        int idOf(const QString &text);
        const QVector<QString> &texts() const { return m_texts; }

    private:
        template <class View>
        int idOfView(View text);

        QHash<QString, int> m_ids;
        QVector<QString> m_texts;
        FlatIdMap m_byShortKey{64}; // first: the id of the short text
        FlatIdMap m_byHash{64}; // first: the id of a text of that hash
        int m_last = -1;
    };
    // Dense numbers of one key field's values: 0 for a null.
    struct KeyField {
        int field = -1;
        bool integer = false; // a record id, numbered by its value
        quint64 lastValue = 0;
        quint32 lastNumber = 0; // 0: none yet
        FlatIdMap numbers{64}; // large values
        std::vector<quint32> direct; // small values: the number, 0 for none yet
        int count = 0;
        TextIds texts;
        quint32 numberOf(const QVTRecordRef::Cell &c, const QVTTable &table, int row);
    };

    void start();
    // One unit of the current stage: a few rows or bills, or a whole stage.
    void step();
    // The row at m_at, of which cells holds the cells of m_read.
    void groupRow(const QVTRecordRef::Cell *cells);
    void makeNewGroups();
    void orderGroups();
    void emitGroups(int end);
    // Whether the bill item of a bill row (of the group) has norm items.
    bool hasNorms(const Group &g, quint64 bill);
    bool hasNorms(quint64 bill) const;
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
    std::vector<KeyField> m_keys;
    std::vector<QVTTable::CellCopy> m_copied;
    // The cells a row's grouping reads: the keys and the two sums; a
    // unit's rows at a time.
    std::vector<int> m_read;
    std::vector<QVTRecordRef::Cell> m_cells;
    int m_sourceModel = -1, m_sourceTotal = -1, m_targetModel = -1, m_targetTotal = -1;
    // Groups by the numbers of their keys: a row of the grid per number of
    // the first key (when there are two), a column per number of the last,
    // so the rows of one floor or segment sum in a small part of memory.
    // Groups past the grid's size are found by key.
    std::vector<std::vector<Slot>> m_grid;
    size_t m_gridSlots = 0;
    const size_t m_gridLimit;
    bool m_gridFull = false;
    FlatIdMap m_groupOf{0};
    std::vector<Group> m_groups;
    // The new groups' first rows of a unit, made into bill rows at its end.
    std::vector<int> m_newFirsts;
    std::vector<QVTRecord> m_made;
    std::vector<QVTRecordRef> m_madeAt; // to fetch each ahead
    std::vector<quint64> m_bills; // each one's bill item
    // The bill rows are appended in the order the table's stable sort by
    // the kind's text field gives (a null as the empty text): each group's
    // text numbered from its bill row (which holds its first row's), the
    // numbers ranked, the groups placed by rank. Without a plain text
    // column to read, the table itself is sorted after.
    int m_sortSource = -1, m_sortTarget = -1;
    bool m_sortTable = false;
    TextIds m_sortTexts;
    std::vector<int> m_order;
    QVTRecordList m_pending;
    int m_sumBill = -1, m_sumId = -1, m_sumSegment = -1, m_sumFloor = -1;
    std::vector<SumRow> m_sumRows;
    // The bill items of the bill rows (0, which the map cannot hold, apart),
    // first set to 1 for those with norm items.
    FlatIdMap m_wanted{0};
    bool m_wantsZero = false, m_zeroHasNorms = false;
    // Whether the bill item of the groups of each number of the last key
    // has norm items, when that key is the bill item.
    bool m_columnIsBill = false;
    enum : quint8 { Unknown, Yes, No };
    std::vector<quint8> m_columnNorms;

    // Norm items of the sorted bill rows.
    QVTTable m_norms;
    NormFields m_f;
    QHash<quint64, QVector<QVTRecord>> m_normsOfBill;
    QHash<quint64, double> m_parentUsage;
    QVTRecordList m_normRows;
    QSet<quint64> m_normIds;
};
