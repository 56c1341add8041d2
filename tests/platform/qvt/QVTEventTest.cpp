// Record and field events, adapters, transactions, modes and schema edits.
#include "QVTTestFixture.h"

#include <QVTEventViews.h>

#include <functional>
#include <gtest/gtest.h>

using namespace qvttest;

namespace {

// Drives a small schedule model through inserts, deletes, field writes, transactions and schema
// edits, and compares what handlers and observers recorded with an exact expected sequence or
// count. Handlers are local adapter objects whose handle is attached to the schedule table. An
// adapter passes the engine's raw record or field pointer to a callback, which wraps it to read
// names and values. The callback writes to state owned by the test, such as a log or a counter, so
// that state has to outlive the events. Tests share nothing, since each builds its own fixture,
// but steps inside a test build on the rows and attachments left by earlier steps.
struct Log {
    QStringList lines;
    void add(const QString &s) { lines << s; }
};

// receiver with member callbacks, as the adapters expect
struct Receiver {
    // Borrowed, not owned: the log must stay alive as long as events can reach this receiver.
    Log *log;
    // Runs once the new value is in the field, so reading the field gives the new text. The flag
    // prints as a number, which is why the expected lines end in 1.
    void after(IQVTField *f, bool flag)
    {
        log->add(QStringLiteral("after %1=%2 %3").arg(f->fieldName(), QVTField(f).asString()).arg(flag));
    }
    // Runs while the field still holds the old value; the proposed one arrives in v. Writing B
    // over A therefore logs "before name A->B".
    void before(IQVTField *f, const QVariant &v, bool, bool *accept)
    {
        log->add(QStringLiteral("before %1 %2->%3").arg(f->fieldName(), QVTField(f).asString(), v.toString()));
        // Setting accept to false refuses the write. For other texts accept is left as the caller
        // set it, and the write goes on.
        if (v.toString() == QLatin1String("veto"))
            *accept = false;
    }
};

} // namespace

// Inserts and deletes go through single calls, a list append and a batch removal, and the log has
// to show one line per record in list order whichever way was used.
TEST(QVTEvents, RecordEventsFireOncePerRecordInOrder)
{
    Fixture f;
    Log log;
    auto name = [](IQVTRecord *r) { return QVTRecord(r).asString(QStringLiteral("name")); };
    // The first argument comes back unchanged as the untyped pointer o, so the cast in the
    // callback must name the type of the object passed here.
    QVTAfterInsertRecordEventHandler ins(&log, [&](void *o, IQVTRecord *r) { static_cast<Log *>(o)->add("insert " + name(r)); });
    QVTAfterDeleteRecordEventHandler del(&log, [&](void *o, IQVTRecord *r) {
        // the removed record is still readable, with its table
        static_cast<Log *>(o)->add("delete " + name(r) + " from " + QVTRecord(r).table().name());
    });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true); // checked: once
    attachAfterDeleteRecordEvent(f.schedule, del.handle(), true, true);
    // Both attach calls used the same handle, and one entry must remain. With two entries each
    // insert below would be logged twice.
    EXPECT_EQ(f.schedule.tableSchema().afterInsertRecordEventList().count(), 1);

    f.addTask(1, 0, QStringLiteral("A"), 1);
    // The list is used twice: appended as a whole here, and later passed to the batch removal
    // while its records are in the table.
    QVTRecordList list = qvtEngine().createRecordList();
    for (int i = 2; i <= 3; ++i) {
        QVTRecord r = f.schedule.newRecord();
        r.setAsString(QStringLiteral("name"), QStringLiteral("L%1").arg(i));
        list.add(r);
    }
    f.schedule.append(list);
    // Row 0 is A, because it was added before the list.
    f.schedule.remove(f.schedule.records(0));
    f.model.batchRemoveRecord(list);
    // Z makes sure the table is not empty when it is cleared, so a missing "delete Z" in the log
    // means that clear stayed silent.
    f.addTask(9, 0, QStringLiteral("Z"), 1);
    f.schedule.clear(); // no per-record events
    EXPECT_EQ(log.lines, QStringList({"insert A", "insert L2", "insert L3", "delete A from schedule", "delete L2 from schedule",
                                      "delete L3 from schedule", "insert Z"}));

    detachAfterInsertRecordEvent(f.schedule, ins.handle(), true);
    detachAfterDeleteRecordEvent(f.schedule, del.handle(), true);
    // Emptied so that the last check sees only what happens after the detach.
    log.lines.clear();
    f.addTask(10, 0, QStringLiteral("Q"), 1);
    EXPECT_TRUE(log.lines.isEmpty());
}

// The adapter takes a second callback that runs at the end of an append call. It must run once per
// call, not once per record, and also when a record callback throws.
TEST(QVTEvents, AnAppendEndsItsRecordEventsWithOneBatchEvent)
{
    Fixture f;
    Log log;
    auto name = [](IQVTRecord *r) { return QVTRecord(r).asString(QStringLiteral("name")); };
    QVTAfterInsertRecordEventHandler ins(
        &log,
        [&](void *o, IQVTRecord *r) {
            // The exception leaves the handler in the middle of the list, so the records after
            // this one get no insert event.
            if (name(r) == QLatin1String("boom"))
                throw KRVException(QStringLiteral("refused"), KRVException::General);
            static_cast<Log *>(o)->add("insert " + name(r));
        },
        [](void *o) { static_cast<Log *>(o)->add(QStringLiteral("end")); });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    // Builds the records without adding them to the table, so the append that follows is what
    // raises their events.
    auto list = [&](const QStringList &names) {
        QVTRecordList l = qvtEngine().createRecordList();
        for (const QString &n : names) {
            QVTRecord r = f.schedule.newRecord();
            r.setAsString(QStringLiteral("name"), n);
            l.add(r);
        }
        return l;
    };
    f.schedule.append(list({QStringLiteral("A"), QStringLiteral("B")}));
    // A single record is an append of its own, so "insert C" gets its own "end".
    f.addTask(7, 0, QStringLiteral("C"), 1);
    // D is reported, boom throws before it is logged and E is never reached. The closing "end"
    // must still arrive, and the exception must still reach the caller.
    EXPECT_THROW(f.schedule.append(list({QStringLiteral("D"), QStringLiteral("boom"), QStringLiteral("E")})), KRVException);
    EXPECT_EQ(log.lines, QStringList({"insert A", "insert B", "end", "insert C", "end", "insert D", "end"}));
    detachAfterInsertRecordEvent(f.schedule, ins.handle(), true);
}

// Combines an after handler on all fields with a before handler on name alone, then checks which
// writes each of them hears about and that detaching leaves nothing behind.
TEST(QVTEvents, FieldEventsAdaptersAndVeto)
{
    Fixture f;
    Log log;
    Receiver rc{&log};
    // Binds an object and a member function instead of a lambda; rc has to outlive both adapters.
    QVTAfterUpdateFieldEventHandler after(&rc, &Receiver::after);
    QVTBeforeUpdateFieldEventHandler before(&rc, &Receiver::before);
    // Added before the handlers are attached, so its own creation leaves no trace in the log.
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    QVTRecord fresh = f.schedule.newRecord(); // not in a table: no events

    // The star attaches the handle to the fields of the table one by one. The repeated call must
    // find it there and add nothing, which the loop below checks field by field.
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true, true);
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true, true);
    attachBeforeUpdateFieldEvent(f.schedule, QStringLiteral("name"), before.handle(), true, true);
    const QVTFieldSchemas fs = f.schedule.tableSchema().fieldSchemas();
    for (int i = 0; i < fs.count(); ++i)
        EXPECT_EQ(fs.items(i).events().afterUpdateEventList().count(), 1);

    a.setAsString(QStringLiteral("name"), QStringLiteral("B"));
    a.setAsString(QStringLiteral("name"), QStringLiteral("B"));     // same value: nothing
    a.setAsString(QStringLiteral("name"), QStringLiteral("veto"));  // refused
    // Only name has a before handler, so this write logs just its after line.
    a.setAsInteger(QStringLiteral("order_no"), 5);
    fresh.setAsString(QStringLiteral("name"), QStringLiteral("N"));
    // The veto came before the value was stored, so the text from the last accepted write is still
    // there.
    EXPECT_EQ(a.asString(QStringLiteral("name")), QStringLiteral("B"));
    EXPECT_EQ(log.lines, QStringList({"before name A->B", "after name=B 1", "before name B->veto", "after order_no=5 1"}));

    // detach with check: a handle never attached leaves the lists alone
    QVTAfterUpdateFieldEventHandler other;
    detachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), other.handle(), true);
    EXPECT_EQ(fs.find(QStringLiteral("name")).events().afterUpdateEventList().count(), 1);
    // The star works for detaching as well and has to remove the handle from each field's list,
    // not just from one that was written.
    detachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true);
    detachBeforeUpdateFieldEvent(f.schedule, QStringLiteral("name"), before.handle(), true);
    for (int i = 0; i < fs.count(); ++i)
        EXPECT_EQ(fs.items(i).events().afterUpdateEventList().count(), 0);

    // an unbound adapter ignores notifications
    QVTAfterUpdateFieldEventHandler unbound(static_cast<Receiver *>(nullptr), &Receiver::after);
    // The write below does reach this adapter, which has no receiver object; it must drop the call
    // instead of calling a member function through null.
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("name"), unbound.handle(), true, true);
    log.lines.clear();
    a.setAsString(QStringLiteral("name"), QStringLiteral("C"));
    EXPECT_TRUE(log.lines.isEmpty());
}

// The second write is judged twice, by the number of field events and by whether the transaction
// holds a command. Both have to agree that storing an equal value is no change.
TEST(QVTEvents, AWriteOfTheStoredValueRaisesNothing)
{
    // Each stored form once: written again as it stands, or as an equal
    // value of another type, it is no write; a different value is.
    struct Case {
        const char *field;
        QVariant first;
        QVariant again;
        // Sets both expectations: true means one event and a pending command, false means neither.
        bool writes;
    };
    // Equality is judged in the field's own type: 7 and the text "7" are the same in order_no, and
    // 12 equals the text "12" in name. A null differs from a stored 0, yet a null string equals a
    // stored empty text. The long texts differ only in their last letter, and "ab" against "abc"
    // only in length, so comparing just a prefix would fail here.
    const Case cases[] = {
        {"name", QStringLiteral("short"), QStringLiteral("short"), false},
        {"name", QStringLiteral("a text longer than a cell"), QStringLiteral("a text longer than a cell"), false},
        {"name", QStringLiteral("a text longer than a cell"), QStringLiteral("a text longer than a celL"), true},
        {"name", QStringLiteral("主视口"), QStringLiteral("主视口"), false},
        {"name", QStringLiteral("主视口"), QStringLiteral("主视囗"), true},
        {"name", QStringLiteral("Zürich"), QStringLiteral("Zürich"), false},
        {"name", QStringLiteral(""), QString(), false},
        {"name", QStringLiteral("12"), QVariant(12), false},
        {"name", QStringLiteral("ab"), QStringLiteral("abc"), true},
        {"order_no", QVariant(7), QVariant(qint64(7)), false},
        {"order_no", QVariant(7), QStringLiteral("7"), false},
        {"order_no", QVariant(7), QVariant(-7), true},
        {"order_no", QVariant(0), QVariant(), true},
        {"parent_id", QVariant(quint64(1) << 63), QVariant(quint64(1) << 63), false},
        {"parent_id", QVariant(quint64(5)), QVariant(quint64(6)), true},
        {"is_critical_path", QVariant(true), QStringLiteral("true"), false},
        {"is_critical_path", QVariant(true), QVariant(false), true},
        {"cost", QVariant(0.1), QVariant(0.1), false},
        {"cost", QVariant(0.1), QVariant(0.2), true},
        {"blob", QVariant(QByteArray("\x00\x01", 2)), QVariant(QByteArray("\x00\x01", 2)), false},
        {"blob", QVariant(QByteArray("\x00\x01", 2)), QVariant(QByteArray("\x00\x02", 2)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.first.toString().toStdString() + " -> " + c.again.toString().toStdString());
        // A new model for each case keeps values and pending commands of one case out of the next.
        Fixture f;
        QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
        // Written before the handler is attached, so only the second write can be counted.
        a.setAsVariant(QLatin1String(c.field), c.first);
        // Read back instead of reusing the input, because the field may hold the value in another
        // type than the one it was given.
        const QVariant stored = a.asVariant(QLatin1String(c.field));
        int events = 0;
        QVTAfterUpdateFieldEventHandler after([&events](IQVTField *, bool) { ++events; });
        attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true, true);
        // The setup above has already changed the model. hasCommand below must answer for the
        // second write alone, so this comes after the setup and before the transaction.
        f.model.fetchCommand();
        f.model.beginTransaction();
        a.setAsVariant(QLatin1String(c.field), c.again);
        // The handler sits on each field, so a write that also touched another field would show up
        // as a count above one.
        EXPECT_EQ(events, c.writes ? 1 : 0);
        EXPECT_EQ(f.model.hasCommand(), c.writes);
        f.model.rollback();
        // Holds in both outcomes: a real write is undone, and a skipped one leaves nothing to
        // undo.
        EXPECT_EQ(a.asVariant(QLatin1String(c.field)), stored);
        detachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true);
    }
}

// One handler writes to the field whose event it is handling, and the list of handlers changes
// while it is being walked. The order in seen pins down how nested and outer dispatch interleave.
TEST(QVTEvents, HandlersMayWriteAndDetachDuringDispatch)
{
    Fixture f;
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    QStringList seen;
    // The lambda needs the handle of the adapter it is passed to, which does not exist yet. The
    // pointer is filled in after construction and before the first event.
    QVTAfterUpdateFieldEventHandler *selfPtr = nullptr;
    // writes the field it watches itself, detached around its own write
    QVTAfterUpdateFieldEventHandler self([&](IQVTField *fld, bool) {
        const QVTField field(fld);
        seen << QStringLiteral("self %1").arg(field.asInteger());
        // Without this the nested write below would call the same handler again, with 20, then 200
        // and so on.
        detachAfterUpdateFieldEvent(f.schedule, QStringLiteral("order_no"), selfPtr->handle(), true);
        // Turns the 2 written by the test into 20. The watcher hears of it inside this call,
        // before the handler returns.
        field.record().setAsInteger(QStringLiteral("order_no"), field.asInteger() * 10);
        // Attached again for later writes; the expected list shows that the outer dispatch does
        // not call it a second time.
        attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("order_no"), selfPtr->handle(), true, true);
    });
    selfPtr = &self;
    // Reads the field at the time of the call. The outer notice belongs to the write of 2 but
    // arrives after the nested write, so it reports 20 too.
    QVTAfterUpdateFieldEventHandler watcher([&](IQVTField *fld, bool) { seen << QStringLiteral("watch %1").arg(QVTField(fld).asInteger()); });
    // Attached before the watcher, so the rewrite happens before the watcher hears of the outer
    // write.
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("order_no"), self.handle(), true, true);
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("order_no"), watcher.handle(), true, true);
    a.setAsInteger(QStringLiteral("order_no"), 2);
    EXPECT_EQ(a.asInteger(QStringLiteral("order_no")), 20);
    // nested write notifies the watcher first, then the outer dispatch goes on
    EXPECT_EQ(seen, QStringList({"self 2", "watch 20", "watch 20"}));

    // endless re-entry is stopped with an exception, not a crash
    QVTAfterUpdateFieldEventHandler loop([&](IQVTField *fld, bool) {
        QVTField field(fld);
        // The new value always differs from the stored one, so each write raises the next event
        // and the recursion has no end of its own.
        field.setAsInteger(field.asInteger() + 1);
    });
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("big"), loop.handle(), true, true);
    // Writing 1 leads to 2, 3 and so on inside nested calls until the engine gives up, and the
    // exception has to travel out through all of them.
    EXPECT_THROW(a.setAsInt64(QStringLiteral("big"), 1), KRVException);
}

// The same handlers stay attached throughout; only the mode of the model decides whether they are
// called.
TEST(QVTEvents, ModesAndLoadsRaiseNoEvents)
{
    Fixture f;
    int count = 0;
    // No object is passed along because the callback counts through its capture and ignores the
    // pointer.
    QVTAfterInsertRecordEventHandler ins(nullptr, [&](void *, IQVTRecord *) { ++count; });
    QVTAfterUpdateFieldEventHandler upd([&](IQVTField *, bool) { ++count; });
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), upd.handle(), true, true);
    // In load mode the insert and the update below change the data, but neither may raise the
    // counter.
    f.model.setMode(qmLoad);
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    a.setAsString(QStringLiteral("name"), QStringLiteral("B"));
    f.model.setMode(qmNormal);
    EXPECT_EQ(count, 0);
    // Proves that the handlers were attached all along, so the zero above came from the mode.
    a.setAsString(QStringLiteral("name"), QStringLiteral("C"));
    EXPECT_EQ(count, 1);
}

// Mixes the kinds of change in one transaction, because undoing them depends on their order: rows
// were moved, added and removed, and a key was changed, between the value writes.
TEST(QVTTransactions, RollbackRestoresValuesRowsAndOrder)
{
    Fixture f;
    // The order numbers fall from 3 to 1, so the later sort reverses the rows and a rollback that
    // forgot the order would be noticed.
    f.addTask(1, 0, QStringLiteral("A"), 3);
    f.addTask(2, 0, QStringLiteral("B"), 2);
    f.addTask(3, 0, QStringLiteral("C"), 1);
    // Linked to task 2, so removing that task also removes this row and the rollback has two
    // tables to restore.
    f.addEdo(10, 2, 5);
    // Lists the rows in table order as name plus order number, then the size of the second table:
    // A3, B2, C1, 1 at the start.
    auto snapshot = [&] {
        QStringList s;
        for (int i = 0; i < f.schedule.recordCount(); ++i)
            s << f.schedule.records(i).asString(QStringLiteral("name")) + f.schedule.records(i).asString(QStringLiteral("order_no"));
        s << QString::number(f.edo.recordCount());
        return s;
    };
    const QStringList before = snapshot();
    int events = 0;
    QVTAfterUpdateFieldEventHandler upd([&](IQVTField *, bool) { ++events; });
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), upd.handle(), true, true);

    f.model.beginTransaction();
    EXPECT_TRUE(f.model.inTransaction());
    // The first of the two field events counted below.
    f.schedule.findByID64(1).setAsString(QStringLiteral("name"), QStringLiteral("changed"));
    f.schedule.sort(QStringLiteral("order_no"));
    f.addTask(4, 0, QStringLiteral("D"), 0);
    f.schedule.remove(f.schedule.findByID64(2)); // takes its edo row along
    // The second counted event. It also moves the record to another key, so the rollback has to
    // repair the lookup by key and not just the value.
    f.schedule.findByID64(3).setID64(33);
    f.model.rollback();
    EXPECT_FALSE(f.model.inTransaction());
    EXPECT_EQ(snapshot(), before);
    // One for the name and one for the key. Sorting, adding and removing rows raise no field
    // events here, and neither does the rollback when it writes the old values back.
    EXPECT_EQ(events, 2);
    EXPECT_EQ(f.schedule.findByID64(3).asString(QStringLiteral("name")), QStringLiteral("C"));
    // A key that is not found gives an empty record, which tests false.
    EXPECT_FALSE(f.schedule.findByID64(4));
    // Row numbers from recNo start at 0, so B is back in second place.
    EXPECT_EQ(f.schedule.findByID64(2).recNo(), 1);

    f.model.beginTransaction();
    // Clearing raises no per-record events but must still be recorded for undo, including its
    // effect on the linked table.
    f.schedule.clear();
    f.model.rollback();
    EXPECT_EQ(snapshot(), before);

    f.model.beginTransaction();
    f.addTask(5, 0, QStringLiteral("E"), 9);
    // Ends the transaction and keeps its changes; from here on there is nothing left to roll back
    // to.
    f.model.endTransaction();
    f.model.rollback(); // nothing open: no effect
    EXPECT_TRUE(f.schedule.findByID64(5));
}

// Runs 2 outcomes by 6 starting forms by 3 write sequences, 36 combinations, each on a new model.
// An old text has to survive until the transaction ends, however often its cell is overwritten in
// between.
TEST(QVTTransactions, RollbackRestoresEachFormOfAnOverwrittenCell)
{
    // The cell forms: null, inline, own block, the record's own memory
    // (packed when made), wide text; each overwritten by texts of every
    // form, once or several times in one transaction.
    struct Case {
        const char *label;
        // These pick how the starting cell is made: null is set explicitly after the row is added,
        // packed passes the text while the record is created. With neither set, the text goes
        // through addTask.
        bool null, packed;
        QString old;
    };
    const QString longLatin = QStringLiteral("a Latin-1 text longer than a cell");
    // The first two both read as empty text and differ only in the null flag, so the text check
    // alone could not tell them apart.
    const Case cases[] = {
        {"null", true, false, QString()},
        {"empty", false, false, QStringLiteral("")},
        {"inline", false, false, QStringLiteral("abc")},
        {"own block", false, false, longLatin},
        {"packed", false, true, QStringLiteral("packed with its record")},
        {"wide", false, false, QStringLiteral("宽字符的文本")},
    };
    // One write, then four, then two. The second sequence changes from long to wide to empty to
    // short, so an intermediate value must not be mistaken for the one to restore.
    const QStringList writes[] = {
        {QStringLiteral("x")},
        {longLatin + QStringLiteral("!"), QStringLiteral("宽"), QString(), QStringLiteral("y")},
        {QStringLiteral("宽字符"), longLatin + QStringLiteral("?")},
    };
    for (const bool commit : {false, true})
        for (const Case &c : cases)
            for (const QStringList &values : writes) {
                SCOPED_TRACE(std::string(c.label) + (commit ? " committed" : " rolled back") + " after "
                             + values.join(QLatin1Char('|')).toStdString());
                Fixture f;
                // Values given at creation are addressed by field index instead of by name.
                const int nameField = f.schedule.tableSchema().fieldSchemas().indexOf(QStringLiteral("name"));
                QVTRecord r;
                if (c.packed) {
                    // Holds the bytes passed by pointer and length on the next line, so it must
                    // live through that call.
                    const QByteArray chars = c.old.toLatin1();
                    r = f.schedule.newRecord({{nameField, chars.constData(), chars.size()}});
                    // The key is set while the record is still outside the table, the same id that
                    // addTask uses in the other branch.
                    r.setID64(7);
                    f.schedule.append(r);
                } else {
                    r = f.addTask(7, 0, c.old, 1);
                    if (c.null)
                        r.setDataIsNull(QStringLiteral("name"));
                }
                // Stops here if the starting form was not reached, since the checks after the
                // transaction would then prove nothing about it.
                ASSERT_EQ(r.dataIsNull(QStringLiteral("name")), c.null);
                f.model.beginTransaction();
                for (const QString &v : values)
                    r.setAsString(QStringLiteral("name"), v);
                if (commit)
                    f.model.endTransaction();
                else
                    f.model.rollback();
                // After a commit only the last write of the sequence counts; after a rollback only
                // the old text does, whatever lay between.
                const QString expected = commit ? values.last() : c.old;
                EXPECT_EQ(r.asString(QStringLiteral("name")), expected);
                // The sequences end in real text, so a committed cell is never null. A rolled back
                // one has to return to null and not merely to empty text.
                EXPECT_EQ(r.dataIsNull(QStringLiteral("name")), !commit && c.null);
            }
}

// Edits the table definition while a record is in it, and checks after each edit that the record
// still matches the new definition.
TEST(QVTSchemaEdits, AddRemoveRekindAndRetype)
{
    Fixture f;
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 12);
    // The schema edits run in design mode; normal mode is restored once they are done.
    f.model.setMode(qmDesign);
    QVTFieldSchemas fs = f.schedule.tableSchema().fieldSchemas();
    // The new field takes effect at once, and its name and type are set while it is already part
    // of the table.
    QVTFieldSchema extra = fs.add(qfkData);
    extra.setFieldName(QStringLiteral("extra"));
    extra.setDataType(qdtString);
    // The record is older than the field and must read as null there, not as an empty text.
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("extra")));
    a.setAsString(QStringLiteral("extra"), QStringLiteral("x"));

    // retyping converts stored values
    fs.find(QStringLiteral("order_no")).setDataType(qdtString);
    EXPECT_EQ(a.asString(QStringLiteral("order_no")), QStringLiteral("12"));
    // Converts the text made by the previous retype, so the value goes from 12 to "12" to 12.0.
    fs.find(QStringLiteral("order_no")).setDataType(qdtFloat);
    EXPECT_DOUBLE_EQ(a.asFloat(QStringLiteral("order_no")), 12.0);

    // removing a field drops its values; a new field of the same name starts empty
    fs.remove(fs.indexOf(QStringLiteral("extra")));
    // The lookup gives an empty field instead of failing, whereas a filter naming the field
    // throws.
    EXPECT_FALSE(a.fieldByName(QStringLiteral("extra")));
    EXPECT_THROW(f.schedule.createRecordList(QStringLiteral("extra = 'x'")), KRVException);
    QVTFieldSchema again = fs.add(qfkData);
    again.setFieldName(QStringLiteral("extra"));
    EXPECT_TRUE(a.dataIsNull(QStringLiteral("extra")));

    // a new key field replaces the old one; changeKind keeps values
    const int nameIndex = fs.indexOf(QStringLiteral("big"));
    // Written while the field is still plain data; after the change of kind this value has to
    // serve as the key.
    a.setAsInt64(QStringLiteral("big"), 77);
    fs.changeKind(nameIndex, qfkPrimaryKey);
    EXPECT_EQ(f.schedule.tableSchema().primaryKeyFieldIndex(), nameIndex);
    // A table keeps one primary key, so the previous one becomes a data field without a separate
    // call.
    EXPECT_EQ(fs.find(QStringLiteral("id")).fieldKind(), qfkData);
    EXPECT_EQ(a.id64(), 77u);
    // The lookup must use the new key field for a record that was added under the old one.
    EXPECT_EQ(f.schedule.findByID64(77), a);

    // assign copies a template definition
    QVTFieldSchema cost = fs.find(QStringLiteral("cost"));
    cost.assign(fs.find(QStringLiteral("schedule_type")));
    // The copy includes the name, and the handle taken before still refers to the changed field.
    EXPECT_EQ(cost.fieldName(), QStringLiteral("schedule_type"));
    EXPECT_EQ(cost.enumNames(), QStringLiteral("1 = Plan|\t2 = Real"));
    f.model.setMode(qmNormal);

    // master tables sort before their details
    const QList<QVTTableSchema> sorted = f.model.sortTableSchemas({f.edo.tableSchema(), f.schedule.tableSchema()});
    // The input names the detail table first, so returning it unsorted would fail below.
    ASSERT_EQ(sorted.size(), 2);
    EXPECT_EQ(sorted[0], f.schedule.tableSchema());
    const QList<QVTForeignKeySchema> details = f.schedule.tableSchema().directDetailTableForeignKeys();
    QStringList linkNames;
    for (const auto &k : details)
        linkNames << k.tableSchema().name() + "." + k.fieldName();
    // The schedule refers to itself through parent_id and therefore appears among its own details.
    EXPECT_EQ(linkNames, QStringList({"schedule.parent_id", "schedule_edo.schedule_id"}));
}

TEST(QVTObservers, NotificationsHeldBackInBrackets)
{
    Fixture f;
    int resets = 0;
    // With a single callback the observer is told that something changed, but not what.
    f.schedule.addObserver([&] { ++resets; });
    f.addTask(1, 0, QStringLiteral("A"), 1);
    // Only needs to show that the observer works outside a bracket; the exact number is left open.
    EXPECT_GT(resets, 0);
    resets = 0;
    f.model.beginUpdate();
    // Nested inside the update bracket, so closing it is not enough to release the notices.
    f.model.beginLockObservers();
    for (int i = 2; i < 10; ++i)
        f.addTask(quint64(i), 0, QStringLiteral("x"), i);
    f.model.endLockObservers();
    // Still silent, because the outer bracket is open.
    EXPECT_EQ(resets, 0);
    f.model.endUpdate();
    // Eight appended rows collapse into one notice when the outer bracket closes.
    EXPECT_EQ(resets, 1);
}

// The observer has two callbacks: a reset, and a notice that lists the fields written. Changes to
// values alone give the list; a change of rows, order or schema gives a reset.
TEST(QVTObservers, ValueWritesAloneGiveAValuesNotice)
{
    Fixture f;
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    f.addTask(2, 0, QStringLiteral("B"), 2);
    QStringList log;
    f.schedule.addObserver([&] { log << QStringLiteral("reset"); },
                           [&](const QStringList &fields) { log << fields.join(QLatin1Char(',')); });
    // The cases run in this order on one model. The last one writes the field that the schema edit
    // before it adds.
    const struct {
        const char *what;
        std::function<void()> change;
        const char *notice;
    } cases[] = {
        {"one write", [&] { a.setAsString(QStringLiteral("name"), QStringLiteral("A2")); }, "name"},
        {"writes in a bracket",
         [&] {
             f.model.beginUpdate();
             // Written first and written twice, yet the notice names it once and after name: the
             // list holds distinct fields and does not follow the order of writing.
             a.setAsInteger(QStringLiteral("order_no"), 5);
             a.setAsString(QStringLiteral("name"), QStringLiteral("A3"));
             a.setAsInteger(QStringLiteral("order_no"), 6);
             f.model.endUpdate();
         },
         "name,order_no"},
        {"a write and an append",
         [&] {
             f.model.beginUpdate();
             a.setAsString(QStringLiteral("name"), QStringLiteral("A4"));
             // The new row turns the whole bracket into a reset, and the name written before it is
             // not reported separately.
             f.addTask(3, 0, QStringLiteral("C"), 3);
             f.model.endUpdate();
         },
         "reset"},
        {"table sort", [&] { f.schedule.sort(QStringLiteral("name"), false); }, "reset"},
        {"view filter", [&] { f.schedule.createView().setFilter(QStringLiteral("order_no > 1")); }, "reset"},
        {"schema edit",
         [&] {
             f.model.setMode(qmDesign);
             addField(f.schedule, qfkData, QStringLiteral("extra"), qdtString);
             f.model.setMode(qmNormal);
         },
         "reset"},
        {"a write after it", [&] { a.setAsString(QStringLiteral("extra"), QStringLiteral("y")); }, "extra"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.change();
        // Compares the full list, so a second notice for the same change fails as well.
        EXPECT_EQ(log, QStringList({QLatin1String(c.notice)}));
    }
}

// The in-place views of an event name what its handles name, and a field's
// position is told again after the fields before it went.
TEST(QVTEvents, EventViewsNameWhatTheHandlesName)
{
    Fixture f;
    QVTRecord a = f.addTask(1, 0, QStringLiteral("A"), 1);
    int fieldEvents = 0;
    // Kept in a variable so that its body can be exchanged later while the adapter stays attached.
    std::function<void(IQVTField *)> onField = [&](IQVTField *field) {
        ++fieldEvents;
        const qvt::FieldEventView v = qvt::fieldEventView(field);
        const QVTField handle(field);
        EXPECT_EQ(v.record, handle.record().ref());
        EXPECT_EQ(*v.name, handle.name());
        EXPECT_EQ(*v.table, handle.record().table().name());
        EXPECT_EQ(v.kind, handle.fieldKind());
        EXPECT_EQ(v.dataType, handle.dataType());
        // The view identifies the field by an opaque pointer, and the position is worked out from
        // the record when asked for.
        const int index = qvt::fieldIndex(v.record, v.field);
        EXPECT_EQ(index, handle.index());
        const QString *name = nullptr;
        int kind = -1, type = -1;
        ASSERT_TRUE(qvt::fieldAt(v.record, index, v.field, &name, &kind, &type));
        // Compares the pointers, not the texts: both calls must lead to the same stored name.
        EXPECT_EQ(name, v.name);
        EXPECT_EQ(kind, v.kind);
        EXPECT_EQ(type, v.dataType);
        // The field pointer has to belong to the position asked for. The neighbour, a negative
        // index and one far past the end give false.
        EXPECT_FALSE(qvt::fieldAt(v.record, index + 1, v.field, &name, &kind, &type));
        EXPECT_FALSE(qvt::fieldAt(v.record, -1, v.field, &name, &kind, &type));
        EXPECT_FALSE(qvt::fieldAt(v.record, 1000, v.field, &name, &kind, &type));
    };
    // Captures the variable by reference, so swapping its content changes what the next event
    // runs.
    QVTAfterUpdateFieldEventHandler after([&onField](IQVTField *field, bool) { onField(field); });
    int insertEvents = 0;
    // The counter travels as the untyped pointer, which lets the callback do without captures.
    QVTAfterInsertRecordEventHandler ins(&insertEvents, [](void *o, IQVTRecord *r) {
        ++*static_cast<int *>(o);
        const qvt::RecordEventView v = qvt::recordEventView(r);
        EXPECT_EQ(v.record, QVTRecord(r).ref());
        EXPECT_EQ(*v.table, QVTRecord(r).table().name());
    });
    attachAfterUpdateFieldEvent(f.schedule, QStringLiteral("*"), after.handle(), true, true);
    attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
    a.setAsString(QStringLiteral("name"), QStringLiteral("B"));
    a.setAsInteger(QStringLiteral("order_no"), 5);
    f.addTask(2, 0, QStringLiteral("C"), 2);
    EXPECT_GE(fieldEvents, 2);
    EXPECT_EQ(insertEvents, 1);

    // The first field after the key goes: order_no moves up by one.
    QVTFieldSchemas fs = f.schedule.tableSchema().fieldSchemas();
    const int before = fs.indexOf(QStringLiteral("order_no"));
    // Taken before the schema edit and used after it, together with the field pointer fetched
    // below.
    const QVTRecordRef rec = a.ref();
    const void *orderNo = nullptr;
    {
        int seen = 0;
        std::function<void(IQVTField *)> keep = [&](IQVTField *field) { orderNo = qvt::fieldEventView(field).field; ++seen; };
        // Puts the recording callback in place for one write; the second swap brings the checking
        // one back before keep goes out of scope.
        onField.swap(keep);
        // Must differ from the stored 5, because an equal value would raise no event and leave the
        // pointer null.
        a.setAsInteger(QStringLiteral("order_no"), 6);
        onField.swap(keep);
        ASSERT_EQ(seen, 1);
    }
    f.model.setMode(qmDesign);
    int removed = 0;
    // Skips the key and order_no itself. With the key at position 0 and order_no further back, it
    // stops at 1.
    while (removed < fs.count() && (fs.items(removed).fieldKind() == qfkPrimaryKey || removed == before))
        ++removed;
    // A field behind order_no would not shift it, and the checks below would not mean anything.
    ASSERT_LT(removed, before) << "a field before order_no to remove";
    fs.remove(removed);
    f.model.setMode(qmNormal);
    const QString *name = nullptr;
    int kind = -1, type = -1;
    // Position and pointer no longer belong together, so a caller that remembered the old position
    // is told to look again.
    EXPECT_FALSE(qvt::fieldAt(rec, before, orderNo, &name, &kind, &type));
    EXPECT_EQ(qvt::fieldIndex(rec, orderNo), before - 1);
    ASSERT_TRUE(qvt::fieldAt(rec, before - 1, orderNo, &name, &kind, &type));
    EXPECT_EQ(*name, QStringLiteral("order_no"));
}

// A list appended is held through its insert events: a handler that empties
// the list and takes a later record out must still see that record. A record
// of another table joins as a copy, which the list does not hold.
TEST(QVTEvents, AnAppendedListOutlivesAHandlerThatEmptiesIt)
{
    // The second round takes the last record from the other table, so the row that gets removed is
    // a copy that no list holds.
    for (bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        Fixture f;
        // Gives the handler, which captures nothing, the table and the list it is going to change.
        struct Seen {
            QVTTable table;
            QVTRecordList list;
            QList<quint64> ids;
        } seen{f.schedule, QVTRecordList::create(), {}};
        QVTAfterInsertRecordEventHandler ins(&seen, [](void *o, IQVTRecord *r) {
            auto *s = static_cast<Seen *>(o);
            s->ids.append(QVTRecord(r).id64());
            // Interferes during the first event only, while the other records are still waiting
            // for theirs.
            if (s->ids.size() == 1) {
                s->list.clear();
                // The last row is the third record, whose own event has not run yet.
                s->table.remove(s->table.records(s->table.recordCount() - 1));
            }
        });
        attachAfterInsertRecordEvent(f.schedule, ins.handle(), true, true);
        QList<quint64> ids;
        for (int i = 0; i < 3; ++i) {
            QVTRecord r = (foreign && i == 2 ? f.edo : f.schedule).newRecord();
            ids.append(r.id64());
            seen.list.add(r);
        }
        // The handler empties seen.list while this call is still walking the records.
        f.schedule.append(QVTRecordList(seen.list));
        ASSERT_EQ(seen.ids.size(), 3);
        // Leaves out the third id, because in the foreign round that event reports the copy and
        // not the record in the list.
        EXPECT_EQ(seen.ids.mid(0, 2), ids.mid(0, 2));
        EXPECT_TRUE(seen.list.isEmpty());
        // Three rows went in and the handler took one out.
        EXPECT_EQ(f.schedule.recordCount(), 2);
        detachAfterInsertRecordEvent(f.schedule, ins.handle(), true);
    }
}
