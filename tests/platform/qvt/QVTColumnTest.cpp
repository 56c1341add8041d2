// Packed copies of fields' cells against the records' own reads, after
// each kind of change a table takes while it keeps copies; a copy handed
// out stays as it was read.
#include <QVTColumns.h>
#include <QvtFields.h>
#include <QVT.h>

#include <functional>
#include <random>
#include <vector>
#include <gtest/gtest.h>

using testsupport::addField;

namespace {

// Fields of each stored form, and a calculated one.
struct Model {
    QVTModel model = qvtEngine().createModel(false, EVLEngine());
    QVTTable t;
    Model()
    {
        model.setMode(qmDesign);
        model.add(model.New(QStringLiteral("DB"), QStringLiteral("cols")));
        t = testsupport::addTable(model, QStringLiteral("cols"), [](QVTTable n) {
            // The order of these calls fixes the field numbers used below: id 0, link 1, n 2, flag
            // 3, done 4, x 5, twice 6.
            addField(n, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            addField(n, qfkData, QStringLiteral("link"), qdtUInt64);
            addField(n, qfkData, QStringLiteral("n"), qdtInteger);
            addField(n, qfkData, QStringLiteral("flag"), qdtBoolean);
            addField(n, qfkData, QStringLiteral("done"), qdtString);
            addField(n, qfkData, QStringLiteral("x"), qdtFloat);
            addField(n, qfkCalculated, QStringLiteral("twice"), qdtInteger).setDefaultExpr(QStringLiteral("n * 2"));
        });
    }
};

constexpr int kMore = 7; // the field added last
// The calculated field has no stored cells, so no copy is made of it and readColumn gives null.
constexpr int kCalculated = 6;

// Every field's copy against QVTRecordRef's reads of every record; reading
// them also makes the copies the next change must keep in step.
void expectCopiesAgree(const QVTTable &t, const std::string &when)
{
    SCOPED_TRACE(when);
    const int n = t.recordCount();
    // Counted anew on each call, because the test later adds a field.
    const int fields = t.tableSchema().fieldSchemas().count();
    // All at once, last first and one twice: those missing are made together.
    std::vector<int> order;
    for (int f = fields - 1; f >= 0; --f)
        order.push_back(f);
    order.push_back(1);
    const auto together = qvt::readColumns(t, order);
    // The answer has one slot per number asked for, the repeated one included.
    ASSERT_EQ(together.size(), order.size());
    for (int f = 0; f < fields; ++f) {
        const auto c = qvt::readColumn(t, f);
        // The order was reversed, so field f sits at fields - 1 - f: with seven fields, field 0 is
        // at 6 and field 6 at 0. Both sides are pointers, so the single read must hand out the
        // very copy made in the joint read.
        EXPECT_EQ(c, together[size_t(fields - 1 - f)]) << "field " << f;
        if (f == kCalculated) {
            EXPECT_FALSE(c);
            continue;
        }
        ASSERT_TRUE(c) << "field " << f;
        ASSERT_EQ(c->size(), n) << "field " << f;
        const int type = t.tableSchema().fieldSchemas().items(f).dataType();
        // Integer and boolean copies carry values; copies of texts and floats tell no more than
        // which cells are null.
        EXPECT_EQ(c->hasValues(), qvt::isIntegerType(type) || type == qdtBoolean) << "field " << f;
        // Mismatches are counted, so a bad column gives one failure and not one per record.
        int wrong = 0;
        for (int i = 0; i < n; ++i) {
            const QVTRecordRef r = t.recordRef(i);
            // hasValues() is asked first, because without values there is nothing to compare
            // beyond the nulls. The whole condition adds 0 or 1.
            wrong += c->isNull(i) != r.dataIsNull(f) || (c->hasValues() && c->asUInt64(i) != r.asUInt64(f));
        }
        EXPECT_EQ(wrong, 0) << "field " << f;
    }
}

// Skips fields at random so that nulls occur: link and n in about a quarter of the rows, flag and
// x in a third, done in half. The key and the calculated field are left alone.
void fillRow(QVTRecord r, std::mt19937 &rng)
{
    if (rng() % 4)
        r.setAsUInt64(1, rng() % 50);
    if (rng() % 4)
        r.setAsInteger(2, int(rng() % 200) - 100);
    if (rng() % 3)
        r.setAsBoolean(3, rng() % 2 == 0);
    if (rng() % 2)
        r.setAsString(4, QStringLiteral("2024-05-%1").arg(rng() % 28 + 1));
    // Eighths are exact in binary, so the values suffer no rounding.
    if (rng() % 3)
        r.setAsFloat(5, double(rng() % 1000) / 8);
}

// The record belongs to no table until the caller appends or inserts it.
QVTRecord newRow(const QVTTable &t, std::mt19937 &rng)
{
    QVTRecord r = t.newRecord();
    fillRow(r, rng);
    return r;
}

// Writes or clears one field of a few records in the table.
void writeSome(const QVTTable &t, std::mt19937 &rng)
{
    // The count is tested before the modulo, which would divide by zero on an empty table. The
    // same record may be drawn twice.
    for (int k = 0; k < 5 && t.recordCount() > 0; ++k) {
        QVTRecord r = t.records(int(rng() % unsigned(t.recordCount())));
        // Gives 1 to 5, leaving out the key and the calculated field.
        const int f = 1 + int(rng() % 5);
        // One write in four clears the cell. Field 4 gets a text, the others an integer, flag and
        // x too, which take it converted.
        if (rng() % 4 == 0)
            r.setDataIsNull(f);
        else if (f == 4)
            r.setAsString(f, QStringLiteral("2024-06-%1").arg(rng() % 28 + 1));
        else
            r.setAsInteger(f, int(rng() % 90));
    }
}

} // namespace

TEST(QVTColumn, CopiesFollowEveryKindOfChangeOfTheirTable)
{
    Model m;
    // A fixed seed makes a failing run repeatable.
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i)
        m.t.append(newRow(m.t, rng));
    QVTTable &t = m.t;
    QVTModel &model = m.model;
    using Step = std::pair<const char *, std::function<void()>>;
    // Each step works on the table as the one before left it, and the copies are read after each,
    // so a change always meets copies that already exist.
    const std::vector<Step> steps = {
        {"values written and cleared", [&] { writeSome(t, rng); }},
        {"one record appended", [&] { t.append(newRow(t, rng)); }},
        {"several appended",
         [&] {
             QVTRecordList list = QVTRecordList::create();
             for (int k = 0; k < 17; ++k)
                 list.add(newRow(t, rng));
             t.append(list);
         }},
        {"one inserted in the middle", [&] { t.insert(t.recordCount() / 2, newRow(t, rng)); }},
        {"appended, then written", [&] {
             QVTRecord r = newRow(t, rng);
             t.append(r);
             // The record is written after it joined the table, so the write has to reach the
             // copies through the record itself.
             r.setAsUInt64(1, 4242);
         }},
        {"one removed", [&] { t.remove(t.records(int(rng() % unsigned(t.recordCount())))); }},
        {"sorted", [&] { t.sort(QStringLiteral("n"), rng() % 2 == 0); }},
        {"sorted, then one appended",
         [&] {
             t.sort(QStringLiteral("link"), rng() % 2 == 0);
             // No read comes between the sort and the append, so the copies must take both changes
             // together.
             t.append(newRow(t, rng));
         }},
        {"one removed, then one appended",
         [&] {
             // Removing one and appending one leaves the record count as it was, so an unchanged
             // count does not prove a copy current.
             t.remove(t.records(0));
             t.append(newRow(t, rng));
         }},
        {"a key rewritten", [&] { t.records(3).setID64(t.records(3).id64() + 100000); }},
        {"writes rolled back, read inside",
         [&] {
             model.beginTransaction();
             writeSome(t, rng);
             t.records(0).setDataIsNull(1);
             // Reading here makes copies that hold uncommitted values; the rollback must not let
             // them survive.
             expectCopiesAgree(t, "inside the transaction");
             model.rollback();
         }},
        {"appends and writes rolled back, read inside",
         [&] {
             model.beginTransaction();
             t.append(newRow(t, rng));
             QVTRecordList list = QVTRecordList::create();
             for (int k = 0; k < 5; ++k)
                 list.add(newRow(t, rng));
             t.append(list);
             writeSome(t, rng);
             // These copies are six records longer than the table will be after the rollback.
             expectCopiesAgree(t, "inside the transaction");
             model.rollback();
         }},
        {"a removal rolled back",
         [&] {
             model.beginTransaction();
             // The rollback has to bring the record back at its old position, since the copies are
             // compared row by row.
             t.remove(t.records(1));
             expectCopiesAgree(t, "inside the transaction");
             model.rollback();
         }},
        {"writes committed", [&] {
             model.beginTransaction();
             writeSome(t, rng);
             t.append(newRow(t, rng));
             model.endTransaction();
         }},
    };
    for (int round = 0; round < 3; ++round) {
        // Makes the copies before the first step, which would otherwise have none to keep in step.
        expectCopiesAgree(t, "before round " + std::to_string(round));
        for (const Step &s : steps) {
            s.second();
            expectCopiesAgree(t, std::string(s.first) + ", round " + std::to_string(round));
        }
    }
    // The schema changes: a field's type, then a field more.
    t.tableSchema().fieldSchemas().items(2).setDataType(qdtString);
    // As a text the field must lose its values and keep only its nulls, although the rows did not
    // change.
    expectCopiesAgree(t, "n made a text");
    // The field is added in design mode; the model returns to normal before records are written
    // again.
    model.setMode(qmDesign);
    addField(t, qfkData, QStringLiteral("more"), qdtInt64);
    model.setMode(qmNormal);
    writeSome(t, rng);
    t.records(0).setAsInt64(kMore, -5);
    expectCopiesAgree(t, "a field added");
    t.clear();
    // An empty table still gives a copy for each stored field, with size 0.
    expectCopiesAgree(t, "cleared");
    t.append(newRow(t, rng));
    expectCopiesAgree(t, "appended to the cleared table");
}

TEST(QVTColumn, ACopyHandedOutStaysAsItWasRead)
{
    Model m;
    std::mt19937 rng(3);
    for (int i = 0; i < 10; ++i) {
        QVTRecord r = newRow(m.t, rng);
        // Overwrites the random link, so record i is known to hold i.
        r.setAsUInt64(1, quint64(i));
        m.t.append(r);
    }
    // Held across a write, a clearing and an append, none of which may show in it.
    const auto before = qvt::readColumn(m.t, 1);
    m.t.records(4).setAsUInt64(1, 99);
    m.t.records(5).setDataIsNull(1);
    m.t.append(newRow(m.t, rng));
    ASSERT_EQ(before->size(), 10);
    EXPECT_EQ(before->asUInt64(4), 4u);
    EXPECT_FALSE(before->isNull(5));
    const auto after = qvt::readColumn(m.t, 1);
    ASSERT_EQ(after->size(), 11);
    EXPECT_EQ(after->asUInt64(4), 99u);
    EXPECT_TRUE(after->isNull(5));
    EXPECT_EQ(qvt::readColumn(m.t, -1), nullptr);
    // The fields run from 0 to 6. Numbers outside them and a table that was never made give null
    // instead of failing.
    EXPECT_EQ(qvt::readColumn(m.t, 8), nullptr);
    EXPECT_EQ(qvt::readColumn(QVTTable(), 0), nullptr);
}
