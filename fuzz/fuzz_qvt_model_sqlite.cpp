// Mutates a real model file and reads it back. The input is an SQL script
// run on the file with its schema writable (up to the first NUL), then
// byte patches of the file it gives (three bytes each: a 16-bit offset and
// the new value). A failed load must throw KRVException; a successful one
// must give a model that can be read and written again.
#include "QVT.h"

#include "FuzzModel.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <sqlite3.h>

namespace {

// A model of every field type with properties, a tree and details.
QByteArray baseModel()
{
    QVTModel model = qvtEngine().createModel(true, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("second"));
    model.add(db);
    model.extProperties().add(QStringLiteral("IgnoreProcessInt64"), QStringLiteral("True"));
    // Returns the field's schema so that a call can go on to set a property, a default or enum
    // names on it. Without a master the foreign key settings stay untouched.
    auto add = [](QVTTable t, int kind, const char *name, int type, const char *master = nullptr) {
        QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
        f.setFieldName(QLatin1String(name));
        f.setDataType(type);
        if (master)
            f.foreignKeySchema().setMasterTableName(QLatin1String(master));
        return f;
    };
    QVTTable s = db.tables().New(qtkNormal);
    s.setName(QStringLiteral("schedule"));
    add(s, qfkPrimaryKey, "id", qdtUInt64).extProperties().add(QStringLiteral("DataType"), QStringLiteral("Int64"));
    add(s, qfkForeignKey, "parent_id", qdtUInt64, "schedule");
    add(s, qfkData, "name", qdtString);
    add(s, qfkData, "order_no", qdtInteger);
    add(s, qfkData, "start", qdtDateTime);
    add(s, qfkData, "done", qdtBoolean).setDefaultExpr(QStringLiteral("false"));
    add(s, qfkData, "cost", qdtFloat);
    add(s, qfkData, "blob", qdtBlob);
    add(s, qfkData, "big", qdtInt64);
    add(s, qfkEnum, "kind", qdtInteger).setEnumNames(QStringLiteral("1 = Plan|\t2 = Real"));
    db.tables().add(s);
    QVTTable e = db.tables().New(qtkNormal);
    e.setName(QStringLiteral("schedule_edo"));
    add(e, qfkPrimaryKey, "id", qdtUInt64);
    add(e, qfkForeignKey, "schedule_id", qdtUInt64, "schedule").foreignKeySchema().setAggregate(true);
    add(e, qfkData, "note", qdtString);
    db.tables().add(e);
    model.setMode(qmNormal);
    // The schema must be complete before this loop, as the records set its fields by name.
    for (int i = 1; i <= 6; ++i) {
        QVTRecord r = s.newRecord();
        r.setID64(quint64(i));
        // Integer division makes a binary tree: records 2 and 3 get parent 1, 4 and 5 get parent
        // 2, and 6 gets parent 3. Record 1 is the root.
        if (i > 1)
            r.setAsUInt64(QStringLiteral("parent_id"), quint64(i / 2));
        r.setAsString(QStringLiteral("name"), i % 2 ? QStringLiteral("任务 %1").arg(i) : QStringLiteral("task %1").arg(i));
        r.setAsInteger(QStringLiteral("order_no"), i);
        r.setAsString(QStringLiteral("start"), QStringLiteral("2024-03-0%1T08:00:00").arg(i));
        r.setAsFloat(QStringLiteral("cost"), i * 0.5);
        // Record i holds i bytes of the value i, so record 3 holds 03 03 03 and the blobs differ
        // in length as well as content.
        r.setAsVariant(QStringLiteral("blob"), QByteArray(i, char(i)));
        r.setAsInt64(QStringLiteral("big"), -i);
        s.append(r);
        QVTRecord d = e.newRecord();
        // Details take the ids 101 to 106, one for each schedule record, so they never coincide
        // with the ids of their masters.
        d.setID64(quint64(100 + i));
        d.setAsUInt64(QStringLiteral("schedule_id"), quint64(i));
        d.setAsString(QStringLiteral("note"), QStringLiteral("note"));
        e.append(d);
    }
    return QVTModelPersistent(model).saveToData();
}

// The script may change anything in the file but touch no other file.
int authorize(void *, int action, const char *, const char *, const char *, const char *)
{
    // SQLite asks this while it compiles a statement; a denial makes that statement fail with an
    // error before it runs.
    return action == SQLITE_ATTACH || action == SQLITE_DETACH ? SQLITE_DENY : SQLITE_OK;
}

int stopLongScripts(void *steps)
{
    // A nonzero result interrupts the running statement. With a call about every 1000 virtual
    // machine steps, the 2001st call stops it, after some two million steps.
    return ++*static_cast<int *>(steps) > 2000;
}

// Runs the script on a copy of the file in memory and returns the bytes that result. If the
// database can't be opened, loaded or written out again, the result is the base unchanged.
QByteArray mutate(const QByteArray &base, const std::string &script)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return base;
    // The buffer must come from SQLite's own allocator: the flags below let SQLite grow it and
    // free it. SQLite owns it from the deserialize call on, even when that call fails, so it is
    // not freed here.
    auto *buf = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(base.size())));
    std::memcpy(buf, base.constData(), size_t(base.size()));
    QByteArray out = base;
    if (sqlite3_deserialize(h, "main", buf, base.size(), base.size(), SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
        == SQLITE_OK) {
        // Caps a string, blob or row at 1048576 bytes, so a short script can't ask for huge
        // values.
        sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_set_authorizer(h, authorize, nullptr);
        // One count serves all statements of the script, so many short ones use up the same
        // allowance as a long one. It must outlive the calls below, as the handler holds its
        // address.
        int steps = 0;
        sqlite3_progress_handler(h, 1000, stopLongScripts, &steps);
        sqlite3_exec(h, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        // The result is ignored on purpose of the test: a script that fails halfway still leaves
        // the changes of its earlier statements to be loaded.
        sqlite3_exec(h, script.c_str(), nullptr, nullptr, nullptr);
        sqlite3_int64 size = 0;
        // With no flags set this is a separate copy from SQLite's allocator, so it is freed here,
        // after QByteArray has taken its own copy.
        if (unsigned char *p = sqlite3_serialize(h, "main", &size, 0)) {
            out = QByteArray(reinterpret_cast<const char *>(p), int(size));
            sqlite3_free(p);
        }
    }
    sqlite3_close(h);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    // Built once, since it is the same for every input; mutate works on a copy and leaves it as it
    // is.
    static const QByteArray base = baseModel();

    const uint8_t *end = data + size;
    // Without a zero byte the whole input is script and there are no patches.
    const uint8_t *nul = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    std::string script(reinterpret_cast<const char *>(data), size_t((nul ? nul : end) - data));
    // VACUUM INTO writes a file of its own
    std::string lower = script;
    for (char &c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The word anywhere in the script, even inside a string, skips the whole input, patches
    // included.
    if (lower.find("vacuum") != std::string::npos)
        return 0;
    // With an empty script the bytes skip SQLite, and the patches fall on the file just as the
    // model saved it.
    QByteArray bytes = script.empty() ? base : mutate(base, script);
    // Patches come after the script so that SQLite never sees them in mutate. The offset has its
    // high byte first: 01 02 FF writes FF at offset 258. Offsets past the end are skipped, and so
    // are one or two bytes left over at the end.
    for (const uint8_t *p = nul ? nul + 1 : end; p + 3 <= end; p += 3) {
        const int offset = (p[0] << 8) | p[1];
        if (offset < bytes.size())
            bytes[offset] = char(p[2]);
    }

    fuzzsupport::loadAndUseModel(bytes);
    return 0;
}
