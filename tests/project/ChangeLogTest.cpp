#include <ChangeLog.h>
#include <ModelFiles.h>
#include <TestPaths.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QVT.h>
#include <functional>
#include <json/reader.h>
#include <json/writer.h>
#include <sstream>
#include <gtest/gtest.h>

namespace {

struct Row
{
    QString table;
    int action;
    QStringList fields; // keys of feild_list, sorted; empty: null or empty
};

struct Case
{
    const char *name;
    std::function<void(QVTModel &, QVTRecord &existing)> edits;
    QList<Row> expected;
};

QVTTable tableOf(const QVTModel &m, const char *name)
{
    return m.findTable(QStringLiteral("DB"), QLatin1String(name));
}

// 7,500 new records appended in three lists (the log's index doubles
// several times); after(part) runs after each append.
QVector<QVTRecord> appendInParts(QVTTable &table, const std::function<void(int)> &after = {})
{
    QVector<QVTRecord> records;
    for (int part = 0; part < 3; ++part) {
        QVTRecordList list = qvtEngine().createRecordList();
        for (int i = 0; i < 2500; ++i) {
            QVTRecord r = table.newRecord();
            records << r;
            list.add(r);
        }
        table.append(list);
        if (after)
            after(part);
    }
    return records;
}

} // namespace

class ChangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = loadTableModel(testsupport::programDir() + QStringLiteral("/Template/MirelProjectTemplate.qvt"));
        // A record that exists before the log is attached (already committed).
        existing = tableOf(model, "quillon").newRecord();
        existing.setAsString(QStringLiteral("name"), QStringLiteral("old"));
        tableOf(model, "quillon").append(existing);
        log.attach(model);
    }

    QList<Row> rows() const
    {
        QList<Row> out;
        const QVTTable t = tableOf(model, "change_log");
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            QStringList keys = QJsonDocument::fromJson(r.asString(QStringLiteral("feild_list")).toUtf8()).object().keys();
            keys.sort();
            out.append({r.asString(QStringLiteral("name")), r.asInteger(QStringLiteral("action")), keys});
        }
        return out;
    }

    QVTModel model;
    QVTRecord existing;
    ChangeLog log;
};

TEST_F(ChangeLogTest, NetEffectOfEdits)
{
    auto insert = [](QVTModel &m, const char *table) {
        QVTRecord r = tableOf(m, table).newRecord();
        tableOf(m, table).append(r);
        return r;
    };
    const QList<Case> cases{
        {"insert", [&](QVTModel &m, QVTRecord &) { insert(m, "quillon"); }, {{"quillon", 1, {}}}},
        {"insert then update stays insert",
         [&](QVTModel &m, QVTRecord &) { insert(m, "quillon").setAsString(QStringLiteral("name"), QStringLiteral("n")); },
         {{"quillon", 1, {}}}},
        {"insert then delete leaves nothing",
         [&](QVTModel &m, QVTRecord &) { tableOf(m, "quillon").remove(insert(m, "quillon")); }, {}},
        {"two fields of an existing record",
         [](QVTModel &, QVTRecord &e) {
             e.setAsString(QStringLiteral("name"), QStringLiteral("a"));
             e.setAsInteger(QStringLiteral("order_no"), 4);
             e.setAsString(QStringLiteral("name"), QStringLiteral("b"));
         },
         {{"quillon", 2, {"name", "order_no"}}}},
        {"update then delete", [](QVTModel &m, QVTRecord &e) {
             e.setAsInteger(QStringLiteral("order_no"), 4);
             tableOf(m, "quillon").remove(e);
         },
         {{"quillon", 3, {"order_no"}}}},
        {"delete then insert again", [](QVTModel &m, QVTRecord &e) {
             tableOf(m, "quillon").remove(e);
             tableOf(m, "quillon").append(e);
         },
         {{"quillon", 1, {}}}},
        {"ignored tables", [&](QVTModel &m, QVTRecord &) {
             for (const char *t : {"project_member", "table_revision", "schedule_status_dict", "element_order_default",
                                   "simulate_display_config_default", "simulate_dynm_feature_default"})
                 insert(m, t).setAsString(1, QStringLiteral("x"));
         },
         {}},
        {"type-1 schedule delete is not logged, its insert is",
         [&](QVTModel &m, QVTRecord &) {
             QVTRecord s = insert(m, "schedule");
             s.setAsInteger(QStringLiteral("schedule_type"), 1);
             tableOf(m, "schedule").remove(s);
         },
         {{"schedule", 1, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.edits(model, existing);
        const QList<Row> got = rows();
        ASSERT_EQ(got.size(), c.expected.size());
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].table, c.expected[i].table);
            EXPECT_EQ(got[i].action, c.expected[i].action);
            EXPECT_EQ(got[i].fields, c.expected[i].fields);
        }
        log.detach();
    }
}

TEST_F(ChangeLogTest, FieldListHoldsLatestValues)
{
    existing.setAsString(QStringLiteral("name"), QStringLiteral("first"));
    existing.setAsString(QStringLiteral("name"), QStringLiteral("second"));
    existing.setAsUInt64(QStringLiteral("node_model_history_id"), Q_UINT64_C(18446744073709551557));
    const QVTRecord row = tableOf(model, "change_log").records(0);
    EXPECT_EQ(row.asUInt64(QStringLiteral("record_id")), existing.id64());
    const QString text = row.asString(QStringLiteral("feild_list"));
    EXPECT_TRUE(text.contains(QLatin1Char('\n'))); // indented
    EXPECT_TRUE(text.contains(QStringLiteral("18446744073709551557")));
    EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("name")).toString(),
              QStringLiteral("second"));
}

TEST_F(ChangeLogTest, FieldListsFollowInterleavedAndOutsideEdits)
{
    log.detach();
    QVTRecord other = tableOf(model, "quillon").newRecord();
    tableOf(model, "quillon").append(other);
    log.attach(model);
    const QVTTable entries = tableOf(model, "change_log");
    auto entryOf = [&](const QVTRecord &r) {
        return entries.locate(QStringLiteral("record_id"), QVariant(r.id64()));
    };
    existing.setAsString(QStringLiteral("name"), QStringLiteral("a"));
    other.setAsInteger(QStringLiteral("order_no"), 4);
    other.setAsString(QStringLiteral("name"), QStringLiteral("b\"q\u00e9"));
    existing.setAsInteger(QStringLiteral("order_no"), 5);
    // A field list written by someone else is read again, not overwritten.
    entryOf(existing).setAsString(QStringLiteral("feild_list"), QStringLiteral("{\"x\" : 1}"));
    existing.setAsString(QStringLiteral("name"), QStringLiteral("c"));
    other.setAsInteger(QStringLiteral("order_no"), 6);

    struct Expected
    {
        QVTRecord record;
        QJsonObject fields;
    } expected[] = {
        {existing, QJsonObject{{"name", "c"}, {"x", 1}}},
        {other, QJsonObject{{"name", QStringLiteral("b\"q\u00e9")}, {"order_no", 6}}},
    };
    ASSERT_EQ(entries.recordCount(), 2);
    for (const Expected &e : expected) {
        const QString text = entryOf(e.record).asString(QStringLiteral("feild_list"));
        EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(), e.fields) << qPrintable(text);
        // the writer's own layout, as a fresh writer gives it
        Json::Value parsed;
        std::istringstream in(text.toStdString());
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr));
        EXPECT_EQ(text.toStdString(), Json::writeString(Json::StreamWriterBuilder(), parsed));
    }
}

TEST_F(ChangeLogTest, SysModifierAloneGivesNoRow)
{
    QVTTable quillon = tableOf(model, "quillon");
    // The template has no sys fields; add one to see it skipped.
    log.detach();
    model.setMode(0);
    quillon.tableSchema().fieldSchemas().add(qfkData).setFieldName(QStringLiteral("sys_modifier_id"));
    model.setMode(2);
    log.attach(model);
    existing.setAsString(QStringLiteral("sys_modifier_id"), QStringLiteral("u"));
    EXPECT_EQ(tableOf(model, "change_log").recordCount(), 0);
}

TEST_F(ChangeLogTest, SuspendedLogTouchesNothing)
{
    existing.setAsString(QStringLiteral("name"), QStringLiteral("a"));
    ASSERT_EQ(rows().size(), 1);
    log.setSuspended(true);
    QVTRecord r = tableOf(model, "quillon").newRecord();
    tableOf(model, "quillon").append(r);
    existing.setAsInteger(QStringLiteral("order_no"), 9);
    tableOf(model, "quillon").remove(existing);
    log.setSuspended(false);
    const QList<Row> got = rows();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].action, 2);
    EXPECT_EQ(got[0].fields, QStringList{QStringLiteral("name")});
}

// A list append logs its records in list order, after the records' own
// events, once per record key; a handler that stops the append leaves the
// rows of the records the log had seen, and a rollback takes them all.
TEST_F(ChangeLogTest, ListAppendsLogEachRecordOnceInOrder)
{
    QVTTable quillon = tableOf(model, "quillon");
    QVTTable changeLog = tableOf(model, "change_log");
    auto list = [&](const QStringList &names) {
        QVTRecordList l = qvtEngine().createRecordList();
        for (const QString &n : names) {
            QVTRecord r = quillon.newRecord();
            r.setAsString(QStringLiteral("name"), n);
            l.add(r);
        }
        return l;
    };
    auto loggedIds = [&] {
        QList<quint64> ids;
        for (int i = 0; i < changeLog.recordCount(); ++i)
            ids << changeLog.records(i).asUInt64(QStringLiteral("record_id"));
        return ids;
    };
    // A later handler of the table edits what it is handed: the edit finds
    // the record's row already there.
    QVTAfterInsertRecordEventHandler later(nullptr, [](void *, IQVTRecord *r) {
        QVTRecord rec(r);
        if (rec.asString(QStringLiteral("name")) == QLatin1String("stop"))
            throw KRVException(QStringLiteral("refused"), KRVException::General);
        rec.setAsInteger(QStringLiteral("order_no"), 5);
    });
    attachAfterInsertRecordEvent(quillon, later.handle(), true, true);

    const QVTRecordList first = list({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QVTRecord twin = quillon.newRecord();
    twin.setID64(first.records(1).id64()); // the same key twice in one list
    QVTRecordList withTwin = first;
    withTwin.add(twin);
    quillon.append(withTwin);
    QList<quint64> expected{first.records(0).id64(), first.records(1).id64(), first.records(2).id64()};
    EXPECT_EQ(loggedIds(), expected);
    for (const Row &r : rows())
        EXPECT_EQ(r.action, 1);

    model.beginTransaction();
    const QVTRecordList second = list({QStringLiteral("d"), QStringLiteral("stop"), QStringLiteral("e")});
    EXPECT_THROW(quillon.append(second), KRVException);
    // The log comes first among the handlers: it had seen "stop" too.
    const QList<quint64> seen{second.records(0).id64(), second.records(1).id64()};
    EXPECT_EQ(loggedIds(), expected + seen);
    model.rollback();
    EXPECT_EQ(loggedIds(), expected);
    detachAfterInsertRecordEvent(quillon, later.handle(), true);
}

TEST_F(ChangeLogTest, DetachStopsLogging)
{
    log.detach();
    existing.setAsString(QStringLiteral("name"), QStringLiteral("a"));
    EXPECT_EQ(tableOf(model, "change_log").recordCount(), 0);
    log.attach(model);
    log.attach(model); // not twice
    existing.setAsString(QStringLiteral("name"), QStringLiteral("b"));
    EXPECT_EQ(tableOf(model, "change_log").recordCount(), 1);
}

// Every kind of value the log writes keeps the stock writer's text to the
// byte: escapes, characters outside ASCII, numbers, nulls and mixes.
TEST_F(ChangeLogTest, FieldListTextIsTheStockWritersForEveryValueKind)
{
    QVTTable quillon = tableOf(model, "quillon");
    log.detach();
    model.setMode(0);
    const struct
    {
        const char *name;
        int type;
    } added[] = {{"f_float", qdtFloat}, {"f_bool", qdtBoolean}, {"f_int64", qdtInt64}, {"f_when", qdtDateTime},
                 {"f_memo", qdtMemo}};
    for (const auto &a : added) {
        QVTFieldSchema f = quillon.tableSchema().fieldSchemas().add(qfkData);
        f.setFieldName(QLatin1String(a.name));
        f.setDataType(a.type);
    }
    model.setMode(2);
    log.attach(model);

    using Edit = std::function<void(QVTRecord &)>;
    auto text = [](const char *field, const QString &value) -> Edit {
        return [=](QVTRecord &r) { r.setAsString(QLatin1String(field), value); };
    };
    const struct
    {
        const char *name;
        std::vector<Edit> edits;
    } cases[] = {
        {"plain ASCII", {text("name", QStringLiteral("wall 3"))}},
        {"Chinese", {text("name", QStringLiteral("一层墙体（东侧）"))}},
        {"outside the basic plane", {text("name", QStringLiteral("a\U0001F600b\U00020BB7"))}},
        {"quotes, backslashes, slash",
         {text("name", QStringLiteral("say \"hi\" \\ back/slash \\n literal"))}},
        {"control characters",
         {text("f_memo", QString::fromUtf8("tab\there\nline\rcr\bbs\ffeed\x01\x1f end\x7f"))}},
        {"empty string", {text("name", QString())}},
        {"accents and symbols", {text("name", QStringLiteral("é ß € ¥ ²"))}},
        {"integers and flags",
         {[](QVTRecord &r) { r.setAsInteger(QStringLiteral("order_no"), -42); },
          [](QVTRecord &r) { r.setAsBoolean(QStringLiteral("f_bool"), true); },
          [](QVTRecord &r) { r.setAsInt64(QStringLiteral("f_int64"), Q_INT64_C(-9007199254740993)); },
          [](QVTRecord &r) { r.setAsUInt64(QStringLiteral("node_model_history_id"), Q_UINT64_C(18446744073709551557)); }}},
        {"null", {text("name", QStringLiteral("x")), [](QVTRecord &r) { r.setDataIsNull(QStringLiteral("name"), true); }}},
        {"float among strings",
         {text("name", QStringLiteral("梁")), [](QVTRecord &r) { r.setAsFloat(QStringLiteral("f_float"), 0.1 + 0.2); },
          text("f_memo", QStringLiteral("\"q\""))}},
        {"date", {[](QVTRecord &r) { r.setAsString(QStringLiteral("f_when"), QStringLiteral("2024-03-01T08:30:00")); }}},
        {"reals, texts and a date in turn",
         {[](QVTRecord &r) { r.setAsFloat(QStringLiteral("f_float"), 1e-7); }, text("name", QStringLiteral("a\\nb")),
          [](QVTRecord &r) { r.setAsString(QStringLiteral("f_when"), QStringLiteral("2024-03-01T08:30:00")); },
          [](QVTRecord &r) { r.setAsFloat(QStringLiteral("f_float"), -2.5e300); }, text("f_memo", QStringLiteral("\\\\n")),
          [](QVTRecord &r) { r.setAsBoolean(QStringLiteral("f_bool"), false); }}},
    };
    const QVTTable entries = tableOf(model, "change_log");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVTRecord r = quillon.newRecord();
        log.setSuspended(true);
        quillon.append(r);
        log.setSuspended(false);
        for (const Edit &e : c.edits)
            e(r);
        const QVTRecord entry = entries.locate(QStringLiteral("record_id"), QVariant(r.id64()));
        ASSERT_FALSE(entry.isNull());
        const QString got = entry.asString(QStringLiteral("feild_list"));
        Json::Value parsed;
        std::istringstream in(got.toStdString());
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr)) << qPrintable(got);
        EXPECT_EQ(got.toStdString(), Json::writeString(Json::StreamWriterBuilder(), parsed));
        // and the values are the ones written
        const QJsonObject fields = QJsonDocument::fromJson(got.toUtf8()).object();
        for (const QString &key : fields.keys()) {
            const QVTField f = r.fieldByName(key);
            if (f.dataType() == qdtString || f.dataType() == qdtMemo) {
                EXPECT_EQ(fields.value(key).toString(),
                          r.asString(key).replace(QStringLiteral("\\n"), QStringLiteral("\\\\n")))
                    << qPrintable(key);
            }
        }
    }
}

// An edit of an entry whose field list someone else wrote reads that list
// and writes it back with the edited members, as the stock writer writes
// the merged object: reals, arrays, nested objects, escapes and keys that
// sort around the edited ones keep their text; a list that is not a JSON
// object is started afresh.
TEST_F(ChangeLogTest, AnEditMergesIntoAFieldListWrittenElsewhere)
{
    QVTTable quillon = tableOf(model, "quillon");
    const QVTTable entries = tableOf(model, "change_log");
    const char *outside[] = {
        "{\"x\" : 1.5, \"a\" : [1, 2, {\"b\" : null}], \"nam\" : {\"k\" : \"v\"}, \"namf\" : true, \"order_no0\" : -3}",
        "{\"name\" : 3, \"order_no\" : \"old\"}",
        "{\"\\u00e9\" : \"\\ud83d\\ude00\", \"Z\" : -0.0, \"big\" : 1e300, \"small\" : 0.1, \"\" : \"\"}",
        "{\"tab\\tkey\" : \"line\\nbreak \\\"q\\\" \\\\\", \"n\" : 18446744073709551615, \"m\" : -9223372036854775808}",
        "{}",
        "not json",
        "[1, 2]",
    };
    for (const char *text : outside) {
        SCOPED_TRACE(text);
        QVTRecord r = quillon.newRecord();
        log.setSuspended(true);
        quillon.append(r);
        log.setSuspended(false);
        r.setAsString(QStringLiteral("name"), QStringLiteral("first"));
        QVTRecord entry = entries.locate(QStringLiteral("record_id"), QVariant(r.id64()));
        ASSERT_FALSE(entry.isNull());
        entry.setAsString(QStringLiteral("feild_list"), QString::fromUtf8(text));
        r.setAsString(QStringLiteral("name"), QStringLiteral("名称 \\n 2"));
        r.setAsInteger(QStringLiteral("order_no"), 7);

        Json::Value expected;
        std::istringstream in(text);
        if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &expected, nullptr) || !expected.isObject())
            expected = Json::Value(Json::objectValue);
        expected["name"] = QStringLiteral("名称 \\\\n 2").toStdString();
        expected["order_no"] = 7;
        EXPECT_EQ(entry.asString(QStringLiteral("feild_list")).toStdString(),
                  Json::writeString(Json::StreamWriterBuilder(), expected));
    }
    // A text with a lone surrogate goes as its UTF-8 form gives it.
    QVTRecord r = quillon.newRecord();
    log.setSuspended(true);
    quillon.append(r);
    log.setSuspended(false);
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("x");
    r.setAsString(QStringLiteral("name"), lone);
    Json::Value expected(Json::objectValue);
    expected["name"] = lone.toUtf8().toStdString();
    EXPECT_EQ(entries.locate(QStringLiteral("record_id"), QVariant(r.id64())).asString(QStringLiteral("feild_list")).toStdString(),
              Json::writeString(Json::StreamWriterBuilder(), expected));
}

// One append of more records than wait at a time: every record is logged
// once, in list order, also when its key came earlier in the same append,
// before or after the waiting rows last joined the log.
TEST_F(ChangeLogTest, ALongAppendLogsEachKeyOnceAcrossItsBatches)
{
    QVTTable quillon = tableOf(model, "quillon");
    QVTRecordList list = qvtEngine().createRecordList();
    QList<quint64> expected;
    const int n = 700;
    for (int i = 0; i < n; ++i) {
        QVTRecord r = quillon.newRecord();
        // twins of a row already in the log and of a waiting one
        if (i == 400 || i == 650)
            r.setID64(list.records(i == 400 ? 10 : 640).id64());
        else
            expected << r.id64();
        list.add(r);
    }
    quillon.append(list);
    const QVTTable changeLog = tableOf(model, "change_log");
    QList<quint64> logged;
    for (int i = 0; i < changeLog.recordCount(); ++i) {
        logged << changeLog.records(i).asUInt64(QStringLiteral("record_id"));
        EXPECT_EQ(changeLog.records(i).asInteger(QStringLiteral("action")), 1);
    }
    EXPECT_EQ(logged, expected);
    // Edits find the entries listed before and after the log's index grew:
    // an inserted record's entry says all.
    for (int i : {0, 5, 300, 511, 600, 699})
        list.records(i).setAsString(QStringLiteral("name"), QStringLiteral("edited"));
    EXPECT_EQ(changeLog.recordCount(), logged.size());
}

// The log's index of entries doubles several times over a few long
// appends: an edit of any record appended still finds its entry.
TEST_F(ChangeLogTest, EntriesAreFoundAfterTheIndexGrewManyTimes)
{
    QVTTable quillon = tableOf(model, "quillon");
    const QVTTable changeLog = tableOf(model, "change_log");
    QVector<QVTRecord> records = appendInParts(quillon);
    const int logged = changeLog.recordCount();
    ASSERT_EQ(logged, records.size());
    for (int i : {0, 1, 767, 768, 1535, 2499, 2500, 4999, 5000, 6143, 7499}) {
        records[i].setAsString(QStringLiteral("name"), QStringLiteral("edited"));
        EXPECT_EQ(changeLog.recordCount(), logged) << i;
    }
    for (int i = 0; i < changeLog.recordCount(); ++i)
        ASSERT_EQ(changeLog.records(i).asInteger(QStringLiteral("action")), 1) << i;
}

// A log longer than the tags alone can place (past 2^20 slots with 20-bit
// tags) grows from its slots' tags and marks: every entry is still found.
TEST_F(ChangeLogTest, EntriesAreFoundInALogLongerThanItsTagsPlace)
{
    log.limitEntryForm(3);
    QVTTable quillon = tableOf(model, "quillon");
    const QVTTable changeLog = tableOf(model, "change_log");
    QVector<QVTRecord> records;
    constexpr int kParts = 9, kPerPart = 100000;
    for (int part = 0; part < kParts; ++part) {
        QVTRecordList list = qvtEngine().createRecordList();
        for (int i = 0; i < kPerPart; ++i) {
            QVTRecord r = quillon.newRecord();
            records << r;
            list.add(r);
        }
        quillon.append(list);
    }
    const int logged = changeLog.recordCount();
    ASSERT_EQ(logged, records.size());
    int removed = 0;
    for (int i = 0; i < records.size(); i += 4999) {
        records[i].setAsString(QStringLiteral("name"), QStringLiteral("edited"));
        ASSERT_EQ(changeLog.recordCount(), logged - removed) << i;
        if (i % 2 == 0) {
            quillon.remove(records[i]);
            ASSERT_EQ(changeLog.recordCount(), logged - ++removed) << i;
        }
    }
    for (int i = 0; i < changeLog.recordCount(); ++i)
        ASSERT_EQ(changeLog.records(i).asInteger(QStringLiteral("action")), 1) << i;
}

// The entry index's slots take a wider form when a row's address does not
// fit beside the tag (or the table outgrows it), in place or when the log
// is read again. In each form and across the changes, the entry of every
// record is found (an edit adds no row, a delete takes the inserted row
// away), and the slots left by removed rows break no later look-up.
TEST_F(ChangeLogTest, EntriesAreFoundInEveryFormOfTheIndex)
{
    struct Form {
        const char *name;
        int first; // from the start
        int later; // after the first append
    };
    const Form forms[] = {{"tagged, 16-byte alignment", 4, 4},    {"tagged, 8-byte alignment", 3, 3},
                          {"untagged", 0, 0},                     {"16-byte, then 8-byte alignment", 4, 3},
                          {"16-byte alignment, then untagged", 4, 0}, {"8-byte alignment, then untagged", 3, 0}};
    for (const Form &f : forms) {
        SCOPED_TRACE(f.name);
        SetUp();
        log.limitEntryForm(f.first);
        QVTTable quillon = tableOf(model, "quillon");
        const QVTTable changeLog = tableOf(model, "change_log");
        QVector<QVTRecord> records = appendInParts(quillon, [&](int part) {
            if (part == 0)
                log.limitEntryForm(f.later);
        });
        ASSERT_EQ(changeLog.recordCount(), records.size());
        QVector<QVTRecord> kept;
        for (int i = 0; i < records.size(); ++i) {
            if (i % 7 == 3)
                quillon.remove(records[i]);
            else
                kept << records[i];
        }
        ASSERT_EQ(changeLog.recordCount(), kept.size());
        for (int i = 0; i < kept.size(); ++i) {
            kept[i].setAsString(QStringLiteral("name"), QStringLiteral("edited"));
            ASSERT_EQ(changeLog.recordCount(), kept.size()) << i;
        }
        for (int i = 0; i < changeLog.recordCount(); ++i)
            ASSERT_EQ(changeLog.records(i).asInteger(QStringLiteral("action")), 1) << i;
        log.detach();
    }
}

// The log's rows come, go and change behind the log's back: an edit must
// still find the record's entry when there is one, and make one otherwise.
TEST_F(ChangeLogTest, EditsFindTheirEntryWhateverMovedTheLogsRows)
{
    struct Move {
        const char *name;
        std::function<void(QVTModel &, QVTTable &changeLog, QVTRecord &entry, QVTRecord &other)> move;
        QList<Row> expected; // after existing's order_no and other's name are written
    };
    const QList<Move> moves{
        {"nothing", [](QVTModel &, QVTTable &, QVTRecord &, QVTRecord &) {},
         {{"quillon", 2, {"name", "order_no"}}, {"quillon", 2, {"name"}}}},
        {"the entry sent and removed",
         [](QVTModel &m, QVTTable &, QVTRecord &entry, QVTRecord &) {
             QVTRecordList sent = qvtEngine().createRecordList();
             sent.add(entry);
             m.batchRemoveRecord(sent);
         },
         {{"quillon", 2, {"order_no"}}, {"quillon", 2, {"name"}}}},
        {"the entry removed and a record inserted, both rolled back",
         [](QVTModel &m, QVTTable &changeLog, QVTRecord &entry, QVTRecord &) {
             m.beginTransaction();
             changeLog.remove(entry);
             tableOf(m, "quillon").append(tableOf(m, "quillon").newRecord());
             m.rollback();
         },
         {{"quillon", 2, {"name", "order_no"}}, {"quillon", 2, {"name"}}}},
        {"the log read again inside a transaction that removed the entry, and rolled back",
         [](QVTModel &m, QVTTable &changeLog, QVTRecord &entry, QVTRecord &other) {
             // a rollback first: the log's rows went back without events
             m.beginTransaction();
             other.setAsString(QStringLiteral("name"), QStringLiteral("x"));
             m.rollback();
             m.beginTransaction();
             changeLog.remove(entry);
             other.setAsString(QStringLiteral("name"), QStringLiteral("y"));
             // as many rows as before, one of them the entry again
             m.rollback();
         },
         {{"quillon", 2, {"name", "order_no"}}, {"quillon", 2, {"name"}}}},
        {"the log emptied without events", [](QVTModel &, QVTTable &changeLog, QVTRecord &, QVTRecord &) { changeLog.clear(); },
         {{"quillon", 2, {"order_no"}}, {"quillon", 2, {"name"}}}},
        {"the log emptied, and the entry put back while events were off",
         [](QVTModel &m, QVTTable &changeLog, QVTRecord &entry, QVTRecord &) {
             QVTRecord copy = changeLog.newRecord();
             for (const char *f : {"name", "record_id", "action", "feild_list"})
                 copy.setAsVariant(QLatin1String(f), entry.asVariant(QLatin1String(f)));
             changeLog.clear();
             const int mode = m.mode();
             m.setMode(qmDesign);
             changeLog.append(copy);
             m.setMode(mode);
         },
         {{"quillon", 2, {"name", "order_no"}}, {"quillon", 2, {"name"}}}},
        {"the entry removed, and put back in front of a later row while events were off",
         [](QVTModel &m, QVTTable &changeLog, QVTRecord &entry, QVTRecord &) {
             tableOf(m, "quillon").append(tableOf(m, "quillon").newRecord());
             QVTRecord copy = changeLog.newRecord();
             for (const char *f : {"name", "record_id", "action", "feild_list"})
                 copy.setAsVariant(QLatin1String(f), entry.asVariant(QLatin1String(f)));
             changeLog.remove(entry);
             const int mode = m.mode();
             m.setMode(qmDesign);
             changeLog.insert(0, copy);
             m.setMode(mode);
         },
         {{"quillon", 2, {"name", "order_no"}}, {"quillon", 1, {}}, {"quillon", 2, {"name"}}}},
        {"the entry's record id rewritten to the other record's",
         [](QVTModel &, QVTTable &, QVTRecord &entry, QVTRecord &other) {
             entry.setAsUInt64(QStringLiteral("record_id"), other.id64());
         },
         // the other record's name joins the rewritten entry
         {{"quillon", 2, {"name"}}, {"quillon", 2, {"order_no"}}}},
        // The removed entry goes (no handle kept, and the other record's
        // new entry is the one last written): a look-up of its old id must
        // not reach it.
        {"the entry's record id rewritten, and the entry removed",
         [](QVTModel &, QVTTable &changeLog, QVTRecord &entry, QVTRecord &other) {
             entry.setAsUInt64(QStringLiteral("record_id"), other.id64());
             changeLog.remove(entry);
             entry = QVTRecord();
             other.setAsString(QStringLiteral("name"), QStringLiteral("m"));
         },
         {{"quillon", 2, {"name"}}, {"quillon", 2, {"order_no"}}}},
        {"the entry's record id rewritten while events were off, and the entry removed",
         [](QVTModel &m, QVTTable &changeLog, QVTRecord &entry, QVTRecord &other) {
             const int mode = m.mode();
             m.setMode(qmDesign);
             entry.setAsUInt64(QStringLiteral("record_id"), 12345);
             m.setMode(mode);
             changeLog.remove(entry);
             entry = QVTRecord();
             other.setAsString(QStringLiteral("name"), QStringLiteral("m"));
         },
         {{"quillon", 2, {"name"}}, {"quillon", 2, {"order_no"}}}},
    };
    // In each form of the entry index's slots (see the test above).
    for (const int form : {4, 3, 0}) {
        for (const Move &c : moves) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(form);
            SetUp();
            log.limitEntryForm(form);
            // A second committed record, not in the log.
            log.setSuspended(true);
            QVTRecord other = tableOf(model, "quillon").newRecord();
            tableOf(model, "quillon").append(other);
            log.setSuspended(false);
            existing.setAsString(QStringLiteral("name"), QStringLiteral("a"));
            QVTTable changeLog = tableOf(model, "change_log");
            ASSERT_EQ(changeLog.recordCount(), 1);
            QVTRecord entry = changeLog.records(0);
            c.move(model, changeLog, entry, other);
            existing.setAsInteger(QStringLiteral("order_no"), 4);
            other.setAsString(QStringLiteral("name"), QStringLiteral("b"));
            const QList<Row> got = rows();
            ASSERT_EQ(got.size(), c.expected.size());
            for (int i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].action, c.expected[i].action) << i;
                EXPECT_EQ(got[i].fields, c.expected[i].fields) << i;
            }
            // Each record has one entry, under its own id.
            QSet<quint64> ids;
            for (int i = 0; i < changeLog.recordCount(); ++i)
                ids.insert(changeLog.records(i).asUInt64(QStringLiteral("record_id")));
            EXPECT_EQ(ids.size(), changeLog.recordCount());
            EXPECT_TRUE(ids.contains(existing.id64()) && ids.contains(other.id64()));
            log.detach();
        }
    }
}

// The log keeps no row of its own alive: rows a rollback takes back go with
// it.
TEST_F(ChangeLogTest, RowsTakenBackByARollbackAreLetGo)
{
    const QVTTable changeLog = tableOf(model, "change_log");
    existing.setAsString(QStringLiteral("name"), QStringLiteral("kept"));
    ASSERT_EQ(changeLog.recordCount(), 1);
    model.beginTransaction();
    QVTRecord added = tableOf(model, "quillon").newRecord();
    tableOf(model, "quillon").append(added);
    added.setAsString(QStringLiteral("name"), QStringLiteral("gone"));
    ASSERT_EQ(changeLog.recordCount(), 2);
    const QVTWeakRecord row = changeLog.records(1);
    model.rollback();
    EXPECT_TRUE(row.expired());
    // and the log goes on finding its entries
    existing.setAsInteger(QStringLiteral("order_no"), 2);
    const QList<Row> got = rows();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].fields, QStringList({"name", "order_no"}));
}

// Edits made inside a batch leave the log as the same edits made one by one:
// the same rows in the same order, the same actions and the same field-list
// bytes, across more waiting rows than join at a time, with entries already
// in the log, inserts, deletes and a nested batch. Inside a batch the new
// rows wait.
TEST_F(ChangeLogTest, ABatchLeavesTheRowsOfTheSameEditsOneByOne)
{
    struct Entry
    {
        QString table;
        quint64 recordId;
        int action;
        bool listNull;
        QString list;
        bool operator==(const Entry &o) const
        {
            return table == o.table && recordId == o.recordId && action == o.action && listNull == o.listNull
                && list == o.list;
        }
    };
    using Records = std::vector<QVTRecord>;
    // waits: inside the batch no row joins the log (no delete, fewer new
    // rows than join at a time).
    const struct
    {
        const char *name;
        bool waits;
        std::function<void(QVTModel &, Records &)> edits;
    } cases[] = {
        {"two fields of each of 300 records, names first", false,
         [](QVTModel &, Records &rs) {
             for (size_t i = 0; i < rs.size(); ++i)
                 rs[i].setAsString(QStringLiteral("name"), QStringLiteral("墙 %1 é \"q\" a\\nb").arg(i));
             for (size_t i = 0; i < rs.size(); ++i)
                 rs[i].setAsInteger(QStringLiteral("order_no"), int(i));
         }},
        {"entries already in the log, among new ones", true,
         [](QVTModel &, Records &rs) {
             rs[5].setAsString(QStringLiteral("name"), QStringLiteral("again"));
             rs[1].setAsInteger(QStringLiteral("order_no"), 7);
             rs[0].setAsString(QStringLiteral("name"), QStringLiteral("x"));
         }},
        {"insert, delete and re-insert among edits", false,
         [](QVTModel &m, Records &rs) {
             QVTTable quillon = tableOf(m, "quillon");
             rs[2].setAsString(QStringLiteral("name"), QStringLiteral("gone"));
             quillon.remove(rs[2]);
             QVTRecord fresh = quillon.newRecord();
             fresh.setID64(900001);
             quillon.append(fresh);
             fresh.setAsString(QStringLiteral("name"), QStringLiteral("new"));
             rs[3].setAsString(QStringLiteral("name"), QStringLiteral("back"));
             quillon.remove(rs[3]);
             quillon.append(rs[3]);
             rs[4].setAsInteger(QStringLiteral("order_no"), 1);
         }},
    };
    auto run = [&](const auto &c, bool batched) {
        SetUp();
        QVTTable quillon = tableOf(model, "quillon");
        Records rs;
        log.setSuspended(true);
        for (int i = 0; i < 300; ++i) {
            QVTRecord r = quillon.newRecord();
            r.setID64(quint64(1000 + i));
            quillon.append(r);
            rs.push_back(r);
        }
        log.setSuspended(false);
        // Entries the log holds before: an update and an insert.
        rs[0].setAsString(QStringLiteral("name"), QStringLiteral("before"));
        rs[1].setAsString(QStringLiteral("name"), QStringLiteral("before"));
        const int before = tableOf(model, "change_log").recordCount();
        if (batched) {
            log.beginBatch();
            log.beginBatch();
        }
        c.edits(model, rs);
        if (batched) {
            const int inBatch = tableOf(model, "change_log").recordCount();
            if (c.waits) {
                EXPECT_EQ(inBatch, before);
            }
            log.endBatch();
            EXPECT_EQ(tableOf(model, "change_log").recordCount(), inBatch) << "an inner batch's end appends nothing";
            log.endBatch();
        }
        QList<Entry> out;
        const QVTTable t = tableOf(model, "change_log");
        for (int i = 0; i < t.recordCount(); ++i) {
            const QVTRecord r = t.records(i);
            out.append({r.asString(QStringLiteral("name")), r.asUInt64(QStringLiteral("record_id")),
                        r.asInteger(QStringLiteral("action")), r.dataIsNull(QStringLiteral("feild_list")),
                        r.asString(QStringLiteral("feild_list"))});
        }
        log.detach();
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Entry> oneByOne = run(c, false);
        const QList<Entry> batched = run(c, true);
        ASSERT_EQ(batched.size(), oneByOne.size());
        for (int i = 0; i < oneByOne.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(batched[i] == oneByOne[i]) << qPrintable(batched[i].list) << " / " << qPrintable(oneByOne[i].list);
        }
    }
}

// A row that waits in a batch lists its fields as the table has them when
// the row joins the log: under a new name, found again when fields before
// it went, left out when it went itself.
TEST_F(ChangeLogTest, AFieldChangedWhileItsRowWaitsIsListedAsTheTableNowHasIt)
{
    const struct
    {
        const char *name;
        std::function<void(QVTFieldSchemas)> change;
        QJsonObject expected;
    } cases[] = {
        {"renamed",
         [](QVTFieldSchemas fs) { fs.find(QStringLiteral("order_no")).setFieldName(QStringLiteral("order_index")); },
         QJsonObject{{"name", "墙"}, {"order_index", 7}, {"grouping_name", "g"}}},
        {"a field before it removed", [](QVTFieldSchemas fs) { fs.remove(fs.indexOf(QStringLiteral("animation"))); },
         QJsonObject{{"name", "墙"}, {"order_no", 7}, {"grouping_name", "g"}}},
        {"removed itself", [](QVTFieldSchemas fs) { fs.remove(fs.indexOf(QStringLiteral("order_no"))); },
         QJsonObject{{"name", "墙"}, {"grouping_name", "g"}}},
        {"nothing changed", [](QVTFieldSchemas) {}, QJsonObject{{"name", "墙"}, {"order_no", 7}, {"grouping_name", "g"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QVTTable quillon = tableOf(model, "quillon");
        log.beginBatch();
        existing.setAsString(QStringLiteral("name"), QStringLiteral("墙"));
        existing.setAsInteger(QStringLiteral("order_no"), 7);
        existing.setAsString(QStringLiteral("grouping_name"), QStringLiteral("g"));
        model.setMode(0);
        c.change(quillon.tableSchema().fieldSchemas());
        model.setMode(2);
        log.endBatch();
        const QVTTable entries = tableOf(model, "change_log");
        ASSERT_EQ(entries.recordCount(), 1);
        const QString list = entries.records(0).asString(QStringLiteral("feild_list"));
        EXPECT_EQ(QJsonDocument::fromJson(list.toUtf8()).object(), c.expected) << qPrintable(list);
        log.detach();
    }
}

// Edits after a rename are logged under the names the table has then.
TEST_F(ChangeLogTest, EditsAfterARenameTakeTheNewNames)
{
    QVTTable quillon = tableOf(model, "quillon");
    existing.setAsInteger(QStringLiteral("order_no"), 7);
    model.setMode(0);
    quillon.tableSchema().fieldSchemas().find(QStringLiteral("order_no")).setFieldName(QStringLiteral("order_index"));
    model.setMode(2);
    existing.setAsInteger(QStringLiteral("order_index"), 8);
    model.setMode(0);
    quillon.setName(QStringLiteral("quillon_renamed"));
    model.setMode(2);
    existing.setAsInteger(QStringLiteral("order_index"), 9);
    const QVTTable entries = tableOf(model, "change_log");
    ASSERT_EQ(entries.recordCount(), 2);
    const QVTRecord first = entries.records(0);
    const QVTRecord second = entries.records(1);
    EXPECT_EQ(first.asString(QStringLiteral("name")), QStringLiteral("quillon"));
    EXPECT_EQ(QJsonDocument::fromJson(first.asString(QStringLiteral("feild_list")).toUtf8()).object(),
              (QJsonObject{{"order_no", 7}, {"order_index", 8}}));
    EXPECT_EQ(second.asString(QStringLiteral("name")), QStringLiteral("quillon_renamed"));
    EXPECT_EQ(QJsonDocument::fromJson(second.asString(QStringLiteral("feild_list")).toUtf8()).object(),
              (QJsonObject{{"order_index", 9}}));
}
