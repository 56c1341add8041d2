// Records made and appended in one step: the cells the setters would
// store, one append's events and journal step.
#include "QVTTestFixture.h"

#include <QVTNewRecords.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace qvttest;

namespace {

qvt::NewCell latin1Cell(int index, const QByteArray &chars)
{
    qvt::NewCell c;
    c.index = index;
    c.kind = qvt::NewCell::Latin1;
    c.chars = chars.constData();
    c.size = chars.size();
    return c;
}

qvt::NewCell textCell(int index, const QString &text)
{
    qvt::NewCell c;
    c.index = index;
    c.kind = qvt::NewCell::Text;
    c.text = &text;
    return c;
}

qvt::NewCell numberCell(int index, qvt::NewCell::Kind kind, quint64 number)
{
    qvt::NewCell c;
    c.index = index;
    c.kind = kind;
    c.number = number;
    return c;
}

// Appends count records whose cells lie in an array, perRecord cells each,
// record by record.
void appendCells(const QVTTable &table, const qvt::NewCell *cells, int perRecord, int count, qvt::MadeRecord *made = nullptr)
{
    struct Array {
        const qvt::NewCell *cells;
        int perRecord;
    } array{cells, perRecord};
    const qvt::FillCells fromArray = [](void *o, int record, qvt::NewCell *out) {
        const auto *a = static_cast<const Array *>(o);
        std::copy_n(a->cells + size_t(record) * size_t(a->perRecord), a->perRecord, out);
    };
    qvt::appendNewRecords(table, perRecord, count, fromArray, &array, made);
}

} // namespace

TEST(QVTNewRecords, CellsHoldWhatTheSettersStore)
{
    // Each value into each field of "schedule" (texts, whole numbers, a
    // float, a date, a flag with a default, a blob), against newRecord and
    // the setter of the same value.
    const QByteArray bytes[] = {QByteArray("8"),          QByteArray("nine char"), QByteArray("caf\xe9 au lait"),
                                QByteArray("nul\0in", 6), QByteArray("42"),        QByteArray("2024-03-01"),
                                QByteArray()};
    const QString wide = QStringLiteral("柱-3<二-B>");
    const quint64 numbers[] = {0, 7, quint64(-5), ~quint64(0)};
    Fixture f(false);
    const int fields = f.schedule.tableSchema().fieldSchemas().count();
    std::vector<qvt::NewCell> cells;
    std::vector<std::function<void(QVTRecord &)>> setters;
    for (int i = 1; i < fields; ++i) {
        for (const QByteArray &b : bytes) {
            cells.push_back(latin1Cell(i, b));
            setters.push_back([i, b](QVTRecord &r) { r.setAsString(i, QString::fromLatin1(b.constData(), b.size())); });
        }
        cells.push_back(textCell(i, wide));
        setters.push_back([i, wide](QVTRecord &r) { r.setAsString(i, wide); });
        for (quint64 n : numbers) {
            cells.push_back(numberCell(i, qvt::NewCell::UInt64, n));
            setters.push_back([i, n](QVTRecord &r) { r.setAsUInt64(i, n); });
            cells.push_back(numberCell(i, qvt::NewCell::Int64, n));
            setters.push_back([i, n](QVTRecord &r) { r.setAsInt64(i, qint64(n)); });
        }
        cells.push_back(qvt::NewCell{});
        setters.push_back([](QVTRecord &) {});
    }
    // Each record gets its cell and a repeated Latin-1 name after it: a
    // later cell of the same field overwrites, as a second setter does.
    const QByteArray name("the same long name for all");
    std::vector<qvt::NewCell> rows;
    for (const qvt::NewCell &c : cells) {
        rows.push_back(c);
        rows.push_back(latin1Cell(2, name));
    }
    appendCells(f.schedule, rows.data(), 2, int(cells.size()));
    ASSERT_EQ(f.schedule.recordCount(), int(cells.size()));
    for (size_t k = 0; k < setters.size(); ++k) {
        QVTRecord written = f.schedule.newRecord();
        setters[k](written);
        written.setAsString(2, QString::fromLatin1(name));
        const QVTRecord made = f.schedule.records(int(k));
        SCOPED_TRACE("cell " + std::to_string(k) + " of field " + std::to_string(cells[k].index));
        EXPECT_EQ(made.recNo(), int(k));
        for (int i = 1; i < fields; ++i) {
            EXPECT_EQ(made.asVariant(i), written.asVariant(i)) << i;
            EXPECT_EQ(made.dataIsNull(i), written.dataIsNull(i)) << i;
        }
    }
    // The keys were drawn in order, and the records are found by them.
    for (int k = 1; k < f.schedule.recordCount(); ++k)
        EXPECT_EQ(f.schedule.records(k).id64(), f.schedule.records(k - 1).id64() + 1);
    EXPECT_EQ(f.schedule.findByID64(f.schedule.records(5).id64()).recNo(), 5);
}

TEST(QVTNewRecords, OneAppendsEventsAndRollback)
{
    Fixture f(false);
    f.addTask(1, 0, QStringLiteral("first"), 1);
    QStringList seen;
    QVTAfterInsertRecordEventHandler ins(
        &seen, [](void *o, IQVTRecord *r) { static_cast<QStringList *>(o)->append(QVTRecord(r).asString(QStringLiteral("name"))); },
        [](void *o) { static_cast<QStringList *>(o)->append(QStringLiteral("end")); });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    const QByteArray names[] = {QByteArray("a"), QByteArray("a longer name"), QByteArray("c")};
    std::vector<qvt::NewCell> cells;
    for (const QByteArray &n : names) {
        cells.push_back(latin1Cell(2, n));
        cells.push_back(numberCell(3, qvt::NewCell::Int64, quint64(cells.size())));
    }
    // Kept by commit, gone with a rollback; each record's event in order,
    // then one end of the append.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        seen.clear();
        const int before = f.schedule.recordCount();
        f.model.beginTransaction();
        qvt::MadeRecord made[3];
        appendCells(f.schedule, cells.data(), 2, 3, made);
        EXPECT_EQ(seen, (QStringList{"a", "a longer name", "c", "end"}));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(made[i].record, f.schedule.records(before + i).intf());
            EXPECT_EQ(made[i].row, f.schedule.records(before + i).ref());
        }
        EXPECT_EQ(f.schedule.recordCount(), before + 3);
        EXPECT_EQ(f.schedule.records(before + 1).asInteger(3), 3);
        const quint64 key = f.schedule.records(before + 2).id64();
        if (keep)
            f.model.endTransaction();
        else
            f.model.rollback();
        EXPECT_EQ(f.schedule.recordCount(), keep ? before + 3 : before);
        EXPECT_EQ(f.schedule.findByID64(key).isNull(), !keep);
        EXPECT_EQ(f.schedule.records(0).asString(QStringLiteral("name")), QStringLiteral("first"));
    }
    // Nothing to make, and a null table.
    seen.clear();
    appendCells(f.schedule, cells.data(), 2, 0);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_THROW(appendCells(QVTTable(), cells.data(), 2, 1), KRVException);
    detachAfterInsertRecordEvent(f.schedule, ins.handle(), true);
}

TEST(QVTNewRecords, CellsAskedPerRecordAsTheArrayGivesThem)
{
    // The same cells once copied from an array and once asked record by
    // record as a fill that checks what it is given; each way's events in
    // order; a throw from the asking appends nothing.
    Fixture f(false);
    QStringList seen;
    QVTAfterInsertRecordEventHandler ins(
        &seen, [](void *o, IQVTRecord *r) { static_cast<QStringList *>(o)->append(QVTRecord(r).asString(QStringLiteral("name"))); },
        [](void *o) { static_cast<QStringList *>(o)->append(QStringLiteral("end")); });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    const QByteArray names[] = {QByteArray("a"), QByteArray("a much longer name"), QByteArray("caf\xe9"), QByteArray("")};
    const QString wide = QStringLiteral("柱-3");
    struct Asked {
        std::vector<qvt::NewCell> cells;
        std::vector<int> order;
        int throwAt = -1;
    } asked;
    for (int i = 0; i < 6; ++i) {
        // A text in each form, a number, and a cell left as made.
        asked.cells.push_back(i == 5 ? textCell(2, wide) : latin1Cell(2, names[i % 4]));
        asked.cells.push_back(numberCell(3, qvt::NewCell::Int64, quint64(-i)));
        asked.cells.push_back(qvt::NewCell{});
    }
    const qvt::FillCells fill = [](void *o, int record, qvt::NewCell *cells) {
        auto *a = static_cast<Asked *>(o);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cells[k].kind, qvt::NewCell::Skip);
        a->order.push_back(record);
        if (record == a->throwAt)
            throw KRVException(QStringLiteral("no cells"), KRVException::State);
        std::copy_n(a->cells.data() + 3 * record, 3, cells);
    };
    appendCells(f.schedule, asked.cells.data(), 3, 6);
    const QStringList once = seen;
    ASSERT_EQ(once.size(), 7);
    seen.clear();
    qvt::MadeRecord made[6];
    qvt::appendNewRecords(f.schedule, 3, 6, fill, &asked, made);
    EXPECT_EQ(seen, once);
    EXPECT_EQ(asked.order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    ASSERT_EQ(f.schedule.recordCount(), 12);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QVTRecord fromArray = f.schedule.records(i), fromFill = f.schedule.records(6 + i);
        EXPECT_EQ(made[i].row, fromFill.ref());
        for (int k = 1; k < f.schedule.tableSchema().fieldSchemas().count(); ++k) {
            EXPECT_EQ(fromFill.asVariant(k), fromArray.asVariant(k)) << k;
            EXPECT_EQ(fromFill.dataIsNull(k), fromArray.dataIsNull(k)) << k;
        }
    }
    EXPECT_EQ(f.schedule.records(11).asString(2), wide);

    seen.clear();
    asked.throwAt = 3;
    EXPECT_THROW(qvt::appendNewRecords(f.schedule, 3, 6, fill, &asked), KRVException);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(f.schedule.recordCount(), 12);
}

// The new records are held only by the table: a handler taking a later one
// out must not end it before its own event.
TEST(QVTNewRecords, AHandlerTakingOutALaterRecordStillSeesIt)
{
    Fixture f(false);
    struct Seen {
        QVTTable table;
        QStringList names;
    } seen{f.schedule, {}};
    QVTAfterInsertRecordEventHandler ins(&seen, [](void *o, IQVTRecord *r) {
        auto *s = static_cast<Seen *>(o);
        s->names.append(QVTRecord(r).asString(QStringLiteral("name")));
        if (s->names.size() == 1)
            s->table.remove(s->table.records(s->table.recordCount() - 1));
    });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    const QByteArray names[] = {QByteArray("a"), QByteArray("b"), QByteArray("c")};
    std::vector<qvt::NewCell> cells;
    for (const QByteArray &n : names)
        cells.push_back(latin1Cell(2, n));
    appendCells(f.schedule, cells.data(), 1, 3);
    EXPECT_EQ(seen.names, (QStringList{"a", "b", "c"}));
    ASSERT_EQ(f.schedule.recordCount(), 2);
    EXPECT_EQ(f.schedule.records(1).asString(QStringLiteral("name")), QStringLiteral("b"));
    detachAfterInsertRecordEvent(f.schedule, ins.handle(), true);
}
