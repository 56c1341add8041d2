// SQLite container of model files: metadata tables plus one data table
// per engine table, rows in table order.
#include "KRVException.h"
#include "QVTModelFile_p.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <json/json.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>

using namespace qvtd;

namespace qvtfile {

namespace {

// Stores a model in an SQLite database, as a file or as bytes, and loads it back. Both readers
// check the header, open a private connection and pass it to readOpen(), which checks schema and
// pages before reading databases, tables, fields and rows, in that order since each stage refers
// to earlier ones. Both writers leave the filling to writeAll(), which uses one transaction.
// Numbers tie the parts together: table_no N names the data table tN, whose columns follow the
// field positions. Errors leave as exceptions, and Db and Stmt release the SQLite handles on the
// way out.
const char *kFormat = "qvt-sqlite";
const int kVersion = 1;
// Largest text or binary value one cell may hold; a file asking for more
// is refused before the value is made.
const int kMaxCellBytes = 128 * 1024 * 1024;
// Length of SQLite's database header; the fields checkHeader() reads end at byte 96.
const int kHeaderBytes = 100;
// Every connection here lives within one call on one thread: it takes no
// lock of its own for each step and column read.
const int kPrivate = SQLITE_OPEN_NOMUTEX;

// Owns a connection. sqlite3_close() refuses while statements are still open, so a Db must be
// declared outside the scope of the Stmts that use it.
struct Db {
    sqlite3 *h = nullptr;
    ~Db()
    {
        if (h)
            sqlite3_close(h);
    }
};

// Owns a prepared statement and finalizes it when the scope ends, by an exception as well.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    ~Stmt()
    {
        if (s)
            sqlite3_finalize(s);
    }
};

[[noreturn]] void fileError(const QString &name, const QString &what)
{
    throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(name, what), KRVException::File);
}

// The message is copied into the exception before unwinding closes the connection it belongs to. h
// is null when SQLite could not even allocate a connection.
[[noreturn]] void writeError(const QString &name, sqlite3 *h)
{
    throw KRVException(QStringLiteral("Cannot write model file \"%1\": %2").arg(name, QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory")),
                       KRVException::File);
}

QString colText(sqlite3_stmt *s, int i)
{
    // The text is fetched before its length, because the fetch may convert the value to UTF-8 and
    // so change the byte count. NULL gives a null string.
    const unsigned char *t = sqlite3_column_text(s, i);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_column_bytes(s, i)) : QString();
}

void prepare(sqlite3 *h, const char *sql, Stmt &st, const QString &name)
{
    // A table or column the SQL names but the file lacks fails here, hence the wording of the
    // message.
    if (sqlite3_prepare_v2(h, sql, -1, &st.s, nullptr) != SQLITE_OK)
        fileError(name, QStringLiteral("not a model file (%1)").arg(QString::fromUtf8(sqlite3_errmsg(h))));
}

QJsonObject extToJson(const ExtPropsData &ext)
{
    QJsonArray a;
    for (const auto &p : ext.items)
        a.append(QJsonArray{p->code, p->value});
    QJsonObject o;
    o.insert(QStringLiteral("ext"), a);
    return o;
}

void extFromJson(const QString &text, ExtPropsData &ext, const QString &name)
{
    if (text.isEmpty())
        return;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 20;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const std::string bytes = text.toStdString();
    Json::Value root;
    try {
        // Text that does not parse, or holds no object, leaves ext unchanged and the load goes on;
        // nesting beyond the limit ends it.
        if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, nullptr) || !root.isObject())
            return;
    } catch (const Json::Exception &e) {
        // nesting beyond the stack limit is thrown, not reported
        fileError(name, QStringLiteral("properties damaged (%1)").arg(QString::fromUtf8(e.what())));
    }
    const Json::Value &a = root["ext"];
    if (!a.isArray())
        return;
    for (const Json::Value &pair : a) {
        if (!pair.isArray() || pair.size() < 2 || !pair[0].isString() || !pair[1].isString())
            continue;
        auto p = std::make_shared<ExtPropData>();
        p->code = QString::fromStdString(pair[0].asString());
        p->value = QString::fromStdString(pair[1].asString());
        ext.items.push_back(p);
    }
}

quint32 bigEndian(const unsigned char *p, int n)
{
    quint32 v = 0;
    // Most significant byte first: 0x10 0x00 gives 0x10 << 8 = 4096. Four bytes fill the result,
    // so n must not exceed 4.
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// A file cut short loads without an error from SQLite, its last rows read
// as zeros: the size must cover every page the header counts.
void checkHeader(const unsigned char *header, qint64 size, const QString &name)
{
    if (size < kHeaderBytes)
        fileError(name, QStringLiteral("damaged file (cut short)"));
    quint32 pageSize = bigEndian(header + 16, 2);
    // Two bytes cannot hold 65536, so SQLite stores that page size as 1.
    if (pageSize == 1)
        pageSize = 65536;
    // The mask test keeps powers of two: 4096 & 4095 is 0, while 1000 & 999 is 992.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        fileError(name, QStringLiteral("damaged file (page size %1)").arg(pageSize));
    const quint32 pages = bigEndian(header + 28, 4);
    // SQLite's page count holds only if the change counter at byte 24 equals the copy at byte 92
    // made when the count was written; otherwise the size must just be whole pages. With 10 pages
    // of 4096, a file of 40000 bytes fails either way: 40960 are needed, and 40000 leaves a
    // remainder of 3136.
    const bool countValid = pages != 0 && bigEndian(header + 24, 4) == bigEndian(header + 92, 4);
    if (countValid ? size < qint64(pages) * pageSize : size % pageSize != 0)
        fileError(name, QStringLiteral("damaged file (cut short)"));
}

// Only what the writer makes: the metadata tables, one plain table per
// engine table and their key indexes. Anything else (views, triggers,
// virtual tables, generated columns, indexes on expressions) would compute
// while the file is read.
void checkSchema(sqlite3 *h, const QString &name)
{
    static const QRegularExpression dataTable(QStringLiteral("^t[0-9]{1,9}$"));
    static const QStringList metaTables = {QStringLiteral("qvt_model"), QStringLiteral("qvt_database"),
                                           QStringLiteral("qvt_table"), QStringLiteral("qvt_field")};
    Stmt st;
    prepare(h, "SELECT type, name, sql FROM sqlite_master", st, name);
    QStringList tables;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const QString type = colText(st.s, 0);
        const QString object = colText(st.s, 1);
        // The master table lists a virtual table under type table as well, so its SQL text must be
        // looked at; simplified() evens out the white space for the prefix test.
        const QString sql = colText(st.s, 2).simplified();
        bool allowed = false;
        // Indexes that SQLite makes for a PRIMARY KEY have no SQL of their own, whereas one made
        // by CREATE INDEX has; this tells them apart beyond the name.
        if (type == QLatin1String("table"))
            allowed = (metaTables.contains(object) || dataTable.match(object).hasMatch())
                && sql.startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive);
        else if (type == QLatin1String("index"))
            allowed = object.startsWith(QLatin1String("sqlite_autoindex_")) && sqlite3_column_type(st.s, 2) == SQLITE_NULL;
        if (!allowed)
            fileError(name, QStringLiteral("not a model file (%1 \"%2\" not allowed)").arg(type, object));
        if (type == QLatin1String("table"))
            tables.append(object);
    }
    if (rc != SQLITE_DONE)
        fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
    // Runs after the listing is complete. Plain columns have hidden 0 in table_xinfo, generated
    // and virtual-table ones another value, so any count above 0 refuses the file.
    for (const QString &table : tables) {
        Stmt cols;
        // names checked above: letters and digits only
        const QByteArray sql = "SELECT count(*) FROM pragma_table_xinfo('" + table.toLatin1() + "') WHERE hidden <> 0";
        prepare(h, sql.constData(), cols, name);
        if (sqlite3_step(cols.s) != SQLITE_ROW)
            fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
        if (sqlite3_column_int(cols.s, 0) != 0)
            fileError(name, QStringLiteral("not a model file (computed columns in \"%1\")").arg(table));
    }
}

void checkIntegrity(sqlite3 *h, const QString &name)
{
    Stmt st;
    prepare(h, "PRAGMA quick_check(1)", st, name);
    if (sqlite3_step(st.s) != SQLITE_ROW)
        fileError(name, QStringLiteral("damaged file (%1)").arg(QString::fromUtf8(sqlite3_errmsg(h))));
    const QString result = colText(st.s, 0);
    if (result != QLatin1String("ok"))
        fileError(name, QStringLiteral("damaged file (%1)").arg(result));
}

static_assert(SQLITE_INTEGER < SQLITE_FLOAT && SQLITE_FLOAT < SQLITE_TEXT && SQLITE_FLOAT < SQLITE_BLOB && SQLITE_FLOAT < SQLITE_NULL,
              "the row loop tells numbers from other values by one comparison");

// A text in a number field: read as the engine reads text there, so that
// neither form of model file gives it another value; noted when it holds
// no number.
void readNumberText(CellStore &cells, int i, sqlite3_value *v, const TableSchemaData &s, const FieldSchemaData &f, int position,
                    QVTTextInNumbers &notes)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    bool number = true;
    cells.set(i, storageFromText(f.dataType, text, &number));
    if (!number)
        noteTextInNumber(notes, s, f, position, text);
}

// Runs the load in stages on an open connection that the caller keeps and closes. The result is
// built in a local, so an exception at any stage hands out no half-read model.
Loaded readOpen(sqlite3 *h, const QString &name)
{
    // Both switches must come before checkSchema(), whose first query makes SQLite read the file's
    // schema.
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(h, SQLITE_LIMIT_LENGTH, kMaxCellBytes);
    // Each page is read once, in order: a small page cache is enough, and
    // its freed pages are not left among the loaded records.
    sqlite3_exec(h, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    checkSchema(h, name);
    checkIntegrity(h, name);
    Loaded out;
    out.ext = std::make_shared<ExtPropsData>();
    {
        Stmt st;
        prepare(h, "SELECT key, value FROM qvt_model", st, name);
        QString format;
        int version = 0;
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            const QString k = colText(st.s, 0);
            const QString v = colText(st.s, 1);
            if (k == QLatin1String("format"))
                format = v;
            else if (k == QLatin1String("version"))
                version = v.toInt();
            else if (k == QLatin1String("mode"))
                out.mode = qBound(0, v.toInt(), 2);
            else if (k == QLatin1String("ext"))
                extFromJson(v, *out.ext, name);
        }
        // The loop ends on an error as well as at the last row; without this test a damaged page
        // would pass for a shorter table. The other row loops end the same way.
        if (rc != SQLITE_DONE)
            fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
        if (format != QLatin1String(kFormat))
            fileError(name, QStringLiteral("not a model file"));
        if (version < 1 || version > kVersion)
            fileError(name, QStringLiteral("unsupported format version %1").arg(version));
    }
    {
        Stmt st;
        prepare(h, "SELECT db_index, name, second_name FROM qvt_database ORDER BY db_index", st, name);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            // Indexes must run 0, 1, 2 without gaps because qvt_table rows use db_index to index
            // out.dbs. After 0, an index of 2 meets a size of 1 and fails.
            if (sqlite3_column_int(st.s, 0) != int(out.dbs.size()))
                fileError(name, QStringLiteral("database list damaged"));
            auto db = std::make_shared<DatabaseData>();
            db->name = colText(st.s, 1);
            db->secondName = colText(st.s, 2);
            out.dbs.push_back(db);
        }
        if (rc != SQLITE_DONE)
            fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    // Pairs a table with its stored number, which selects its fields and its data table and need
    // not equal its place in the list.
    struct TableRow {
        int no;
        std::shared_ptr<TableData> t;
    };
    std::vector<TableRow> tables;
    {
        Stmt st;
        prepare(h,
                "SELECT table_no, db_index, name, display_name, kind, pk_index, pk_min, command_enable, apply_update_enabled "
                "FROM qvt_table ORDER BY db_index, position",
                st, name);
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            const int dbIndex = sqlite3_column_int(st.s, 1);
            if (dbIndex < 0 || size_t(dbIndex) >= out.dbs.size())
                fileError(name, QStringLiteral("table list damaged"));
            auto t = createTable(out.dbs[size_t(dbIndex)]);
            t->schema->name = colText(st.s, 2);
            t->schema->displayName = colText(st.s, 3);
            t->schema->kind = sqlite3_column_int(st.s, 4);
            t->schema->pkIndex = sqlite3_column_int(st.s, 5);
            // The signed column holds the bits of an unsigned value: 18446744073709551615 is
            // stored as -1 and the cast restores it.
            t->schema->pkMinVal = quint64(sqlite3_column_int64(st.s, 6));
            t->schema->commandEnable = sqlite3_column_int(st.s, 7) != 0;
            t->schema->applyUpdateEnabled = sqlite3_column_int(st.s, 8) != 0;
            out.dbs[size_t(dbIndex)]->tables.push_back(t);
            tables.push_back(TableRow{sqlite3_column_int(st.s, 0), t});
        }
        if (rc != SQLITE_DONE)
            fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
    }
    {
        Stmt st;
        prepare(h,
                "SELECT name, kind, data_type, precision, str_length, caption, default_expr, enum_names, extra_data, "
                "master_table, aggregate, relationship, fk_option, is_index, flag, ext FROM qvt_field WHERE table_no = ? ORDER BY position",
                st, name);
        for (auto &tr : tables) {
            // One statement serves all tables. It must be reset before binding, as SQLite rejects
            // a bind on a statement still in use.
            sqlite3_reset(st.s);
            sqlite3_bind_int(st.s, 1, tr.no);
            int rc;
            auto &s = *tr.t->schema;
            while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
                const int kind = sqlite3_column_int(st.s, 1);
                const int dt = sqlite3_column_int(st.s, 2);
                if (kind < 0 || kind > qfkCalculated || !qvt::isValidDataType(dt))
                    fileError(name, QStringLiteral("field list of table \"%1\" damaged").arg(s.name));
                auto f = s.newField(kind);
                f->owner = tr.t->schema;
                f->name = colText(st.s, 0);
                f->dataType = dt;
                f->precision = sqlite3_column_int(st.s, 3);
                f->strLength = sqlite3_column_int(st.s, 4);
                f->caption = colText(st.s, 5);
                f->defaultExpr = colText(st.s, 6);
                f->enumNames = colText(st.s, 7);
                f->extraData = colText(st.s, 8);
                f->masterTableName = colText(st.s, 9);
                f->aggregate = sqlite3_column_int(st.s, 10) != 0;
                f->relationship = sqlite3_column_int(st.s, 11);
                f->fkOption = sqlite3_column_int(st.s, 12) != 0;
                f->isIndexField = sqlite3_column_int(st.s, 13) != 0;
                f->flag = sqlite3_column_int(st.s, 14) != 0;
                extFromJson(colText(st.s, 15), *f->ext, name);
                s.fields.push_back(f);
            }
            if (rc != SQLITE_DONE)
                fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
            // Can be checked only now that the fields are counted. With three fields, 0 to 2 are
            // kept, and 3 or -2 becomes -1.
            if (s.pkIndex >= int(s.fields.size()) || s.pkIndex < -1)
                s.pkIndex = -1;
        }
    }
    for (auto &tr : tables) {
        {
            Stmt count;
            // The writer numbers rows from 0, so the highest _pos plus one is the row count. It
            // serves just to reserve memory: an empty table gives NULL, read as 0, and reserves
            // one place; a value of 100000000 or more reserves nothing and the rows still load.
            const QByteArray sql = "SELECT max(_pos) FROM t" + QByteArray::number(tr.no);
            prepare(h, sql.constData(), count, name);
            if (sqlite3_step(count.s) == SQLITE_ROW) {
                const sqlite3_int64 last = sqlite3_column_int64(count.s, 0);
                if (last >= 0 && last < 100000000)
                    tr.t->recs.reserve(size_t(last) + 1);
            }
        }
        Stmt st;
        const QByteArray sql = "SELECT * FROM t" + QByteArray::number(tr.no) + " ORDER BY _pos";
        prepare(h, sql.constData(), st, name);
        auto &s = *tr.t->schema;
        const int n = int(s.fields.size());
        // The loops below read column i + 1 for field i, column 0 being _pos; this check keeps
        // them within the row.
        if (sqlite3_column_count(st.s) != n + 1)
            fileError(name, QStringLiteral("rows of table \"%1\" do not match its fields").arg(s.name));
        std::vector<int> types;
        for (const auto &f : s.fields)
            types.push_back(f->dataType);
        // texts of a row: ASCII ones are packed behind the record's cells,
        // the others as UTF-16 (units < 0: left to QString)
        struct TextCell {
            const char *p = nullptr;
            int len = 0;
            bool packed = false;
            int units = -1;
        };
        std::vector<TextCell> texts(static_cast<size_t>(n));
        // the id index is built with the table: keys of the rows read
        const int pk = s.primaryKeyIndex();
        std::vector<quint64> keys;
        keys.reserve(tr.t->recs.capacity());
        const int notedBefore = out.textInNumbers.examples.size();
        auto &records = tr.t->recs.change();
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            // offsets from the 8-byte aligned cells, as packWide aligns
            const size_t cellBytes = CellStore::bytesFor(n);
            size_t at = cellBytes;
            for (int i = 0; i < n; ++i) {
                TextCell &tc = texts[size_t(i)];
                // The other members may hold values from the row before; they are read only when p
                // is set, and units only for a text that is not packed, and both cases set them
                // afresh.
                tc.p = nullptr;
                if (!qvt::isTextType(types[size_t(i)]))
                    continue;
                // no text for NULL; for anything else only when out of memory
                tc.p = reinterpret_cast<const char *>(sqlite3_column_text(st.s, i + 1));
                if (!tc.p) {
                    if (sqlite3_column_type(st.s, i + 1) == SQLITE_NULL)
                        continue;
                    fileError(name, QStringLiteral("out of memory"));
                }
                tc.len = sqlite3_column_bytes(st.s, i + 1);
                tc.packed = CellStore::isAscii(tc.p, tc.len);
                if (tc.packed) {
                    at += CellStore::packedBytes(tc.len);
                } else {
                    tc.units = CellStore::wideUnits(tc.p, tc.len);
                    if (tc.units >= 0)
                        at = CellStore::afterWide(at, tc.units);
                }
            }
            char *packed = nullptr;
            // Extra bytes only: the cells' own size is taken off again. packed becomes the write
            // position, which packText() and packWide() move on.
            auto r = makeRecord(tr.t->schema, at - cellBytes, &packed);
            r->inTable = true;
            // Counted from the rows read, so positions are dense even when _pos has gaps.
            r->pos = int(tr.t->recs.size());
            CellStore &cells = r->values;
            for (int i = 0; i < n; ++i) {
                const int c = i + 1;
                const int dt = types[size_t(i)];
                // slots equal positions in a loaded schema
                if (qvt::isTextType(dt)) {
                    // The pointer from the first pass still holds: SQLite keeps it until the next
                    // step or a conversion of that column, and this pass makes no further column
                    // call for text fields.
                    const TextCell &tc = texts[size_t(i)];
                    if (!tc.p)
                        continue;
                    if (tc.packed)
                        cells.packText(i, tc.p, tc.len, &packed);
                    else if (tc.units >= 0)
                        cells.packWide(i, tc.p, tc.len, tc.units, &packed);
                    else
                        cells.setText(i, QString::fromUtf8(tc.p, tc.len));
                    continue;
                }
                // the cell's value read once, on this connection's one thread
                sqlite3_value *v = sqlite3_column_value(st.s, c);
                const int type = sqlite3_value_type(v);
                // one test keeps numbers on their way: NULL, text and binary
                // values are the types past SQLITE_FLOAT
                if (type > SQLITE_FLOAT) {
                    if (type == SQLITE_NULL)
                        continue;
                    // Text in a blob or boolean field, and binary values in number fields, go on
                    // to the branches below and get SQLite's own conversion.
                    if (type == SQLITE_TEXT && dt != qdtBlob && dt != qdtBoolean) {
                        readNumberText(cells, i, v, s, *s.fields[size_t(i)], r->pos, out.textInNumbers);
                        continue;
                    }
                }
                if (dt == qdtBlob) {
                    // The blob is fetched before its size, since a number or text is first turned
                    // into bytes.
                    const void *b = sqlite3_value_blob(v);
                    cells.set(i, QByteArray(static_cast<const char *>(b), sqlite3_value_bytes(v)));
                } else if (dt == qdtBoolean) {
                    cells.setNumber(i, sqlite3_value_int64(v) != 0, CellStore::Bool);
                } else if (qvt::isFloatType(dt)) {
                    cells.setDouble(i, sqlite3_value_double(v));
                } else {
                    // An unsigned field keeps the 64 bits as they are, so -1 in the file is
                    // 18446744073709551615 in the cell; bindCell() does the reverse when writing.
                    cells.setNumber(i, quint64(sqlite3_value_int64(v)), dt == qdtUInt64 ? CellStore::UInt : CellStore::Int);
                }
            }
            const CellStore::Tag keyTag = pk >= 0 ? cells.tag(pk) : CellStore::Null;
            // One key per record, in row order, as indexLoaded() takes them. An integer key is
            // read straight from its cell; a null key, one of another form or a table without a
            // key field goes through recordKey().
            keys.push_back(keyTag == CellStore::Int || keyTag == CellStore::UInt ? quint64(cells.intAt(pk)) : recordKey(r.get()));
            records.push_back(std::move(r));
        }
        if (rc != SQLITE_DONE)
            fileError(name, QString::fromUtf8(sqlite3_errmsg(h)));
        noteRowIds(out.textInNumbers, notedBefore, *tr.t);
        // Runs once the list is complete, while the JSON reader leaves the index marked invalid
        // instead.
        indexLoaded(tr.t.get(), keys);
    }
    return out;
}

void exec(sqlite3 *h, const char *sql, const QString &name)
{
    if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        writeError(name, h);
}

void bindText(sqlite3_stmt *s, int i, const QString &t)
{
    const QByteArray b = t.toUtf8();
    // b dies on return, so SQLite must take its own copy.
    sqlite3_bind_text(s, i, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// Binds the common cell forms without a QVariant; false for the rest.
bool bindCell(sqlite3_stmt *s, int c, const CellStore &cells, const FieldSchemaData &f)
{
    const int slot = f.slot;
    const CellStore::Tag tag = cells.tag(slot);
    if (tag == CellStore::Null)
        return sqlite3_bind_null(s, c), true;
    if (qvt::isTextType(f.dataType)) {
        if (tag == CellStore::Wide) {
            const QStringView w = cells.wideAt(slot);
            // Length is in bytes, two per UTF-16 unit: 5 units give 10. SQLite does not copy the
            // text, so the record must stay unchanged until the row has been stepped.
            sqlite3_bind_text16(s, c, w.data(), int(w.size() * 2), SQLITE_STATIC);
            return true;
        }
        if (!CellStore::isLatin1Tag(tag))
            return false;
        const QLatin1String l = cells.latin1At(slot);
        // Latin-1 bytes equal UTF-8 just for ASCII: é is 0xE9 in one and 0xC3 0xA9 in the other.
        // Such text returns false and goes through bindText().
        if (!CellStore::isAscii(l.data(), l.size()))
            return false;
        // the cell outlives the step of this row
        sqlite3_bind_text(s, c, l.data(), l.size(), SQLITE_STATIC);
        return true;
    }
    if (qvt::isFloatType(f.dataType)) {
        // A cell whose stored form does not match its field type is left to the QVariant path,
        // which converts it.
        if (tag != CellStore::Double)
            return false;
        sqlite3_bind_double(s, c, cells.doubleAt(slot));
        return true;
    }
    if (f.dataType == qdtBoolean) {
        if (tag != CellStore::Bool)
            return false;
        sqlite3_bind_int(s, c, cells.intAt(slot) != 0 ? 1 : 0);
        return true;
    }
    if (f.dataType == qdtBlob || (tag != CellStore::Int && tag != CellStore::UInt))
        return false;
    sqlite3_bind_int64(s, c, sqlite3_int64(cells.intAt(slot)));
    return true;
}

// Fills the database behind h within one transaction. The CREATE statements fail on tables that
// already exist, so the target must not hold a model yet.
void writeAll(sqlite3 *h, const ModelData &m, const QString &name)
{
    exec(h, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", name);
    // The inserts below give values by position, so a new or moved column must be changed there as
    // well as in the reader's queries. The text key and the two-column key make SQLite add
    // automatic indexes, the kind checkSchema() lets through.
    exec(h,
         "CREATE TABLE qvt_model(key TEXT PRIMARY KEY, value TEXT);"
         "CREATE TABLE qvt_database(db_index INTEGER PRIMARY KEY, name TEXT, second_name TEXT);"
         "CREATE TABLE qvt_table(table_no INTEGER PRIMARY KEY, db_index INTEGER, position INTEGER, name TEXT, display_name TEXT,"
         " kind INTEGER, pk_index INTEGER, pk_min INTEGER, command_enable INTEGER, apply_update_enabled INTEGER);"
         "CREATE TABLE qvt_field(table_no INTEGER, position INTEGER, name TEXT, kind INTEGER, data_type INTEGER, precision INTEGER,"
         " str_length INTEGER, caption TEXT, default_expr TEXT, enum_names TEXT, extra_data TEXT, master_table TEXT,"
         " aggregate INTEGER, relationship INTEGER, fk_option INTEGER, is_index INTEGER, flag INTEGER, ext TEXT,"
         " PRIMARY KEY(table_no, position));",
         name);
    {
        Stmt st;
        if (sqlite3_prepare_v2(h, "INSERT INTO qvt_model VALUES(?, ?)", -1, &st.s, nullptr) != SQLITE_OK)
            writeError(name, h);
        const QList<QPair<QString, QString>> kv = {
            {QStringLiteral("format"), QLatin1String(kFormat)},
            {QStringLiteral("version"), QString::number(kVersion)},
            {QStringLiteral("mode"), QString::number(m.mode)},
            {QStringLiteral("ext"), QString::fromUtf8(QJsonDocument(extToJson(*m.ext)).toJson(QJsonDocument::Compact))}};
        for (const auto &p : kv) {
            sqlite3_reset(st.s);
            bindText(st.s, 1, p.first);
            bindText(st.s, 2, p.second);
            if (sqlite3_step(st.s) != SQLITE_DONE)
                writeError(name, h);
        }
    }
    Stmt sdb, stab, sfld;
    if (sqlite3_prepare_v2(h, "INSERT INTO qvt_database VALUES(?, ?, ?)", -1, &sdb.s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(h, "INSERT INTO qvt_table VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &stab.s, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(h, "INSERT INTO qvt_field VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &sfld.s, nullptr) !=
            SQLITE_OK)
        writeError(name, h);
    // Runs on across databases: with two tables in the first database and three in the second, the
    // data tables are t0, t1 and t2 to t4.
    int tableNo = 0;
    for (size_t di = 0; di < m.dbs.size(); ++di) {
        const auto &db = m.dbs[di];
        sqlite3_reset(sdb.s);
        sqlite3_bind_int(sdb.s, 1, int(di));
        bindText(sdb.s, 2, db->name);
        bindText(sdb.s, 3, db->secondName);
        if (sqlite3_step(sdb.s) != SQLITE_DONE)
            writeError(name, h);
        for (size_t ti = 0; ti < db->tables.size(); ++ti, ++tableNo) {
            const TableData &t = *db->tables[ti];
            const TableSchemaData &s = *t.schema;
            sqlite3_reset(stab.s);
            sqlite3_bind_int(stab.s, 1, tableNo);
            sqlite3_bind_int(stab.s, 2, int(di));
            sqlite3_bind_int(stab.s, 3, int(ti));
            bindText(stab.s, 4, s.name);
            bindText(stab.s, 5, s.displayName);
            sqlite3_bind_int(stab.s, 6, s.kind);
            sqlite3_bind_int(stab.s, 7, s.pkIndex);
            sqlite3_bind_int64(stab.s, 8, sqlite3_int64(s.pkMinVal));
            sqlite3_bind_int(stab.s, 9, s.commandEnable);
            sqlite3_bind_int(stab.s, 10, s.applyUpdateEnabled);
            if (sqlite3_step(stab.s) != SQLITE_DONE)
                writeError(name, h);
            // The data columns get no declared type, so SQLite stores what is bound without
            // converting it. Two fields give t0(_pos INTEGER PRIMARY KEY, c0, c1) and three
            // placeholders; field names stay out of the SQL.
            QByteArray create = "CREATE TABLE t" + QByteArray::number(tableNo) + "(_pos INTEGER PRIMARY KEY";
            QByteArray insert = "INSERT INTO t" + QByteArray::number(tableNo) + " VALUES(?";
            for (size_t fi = 0; fi < s.fields.size(); ++fi) {
                const FieldSchemaData &f = *s.fields[fi];
                sqlite3_reset(sfld.s);
                sqlite3_bind_int(sfld.s, 1, tableNo);
                sqlite3_bind_int(sfld.s, 2, int(fi));
                bindText(sfld.s, 3, f.name);
                sqlite3_bind_int(sfld.s, 4, f.kind);
                sqlite3_bind_int(sfld.s, 5, f.dataType);
                sqlite3_bind_int(sfld.s, 6, f.precision);
                sqlite3_bind_int(sfld.s, 7, f.strLength);
                bindText(sfld.s, 8, f.caption);
                bindText(sfld.s, 9, f.defaultExpr);
                bindText(sfld.s, 10, f.enumNames);
                bindText(sfld.s, 11, f.extraData);
                bindText(sfld.s, 12, f.masterTableName);
                sqlite3_bind_int(sfld.s, 13, f.aggregate);
                sqlite3_bind_int(sfld.s, 14, f.relationship);
                sqlite3_bind_int(sfld.s, 15, f.fkOption);
                sqlite3_bind_int(sfld.s, 16, f.isIndexField);
                sqlite3_bind_int(sfld.s, 17, f.flag);
                bindText(sfld.s, 18, QString::fromUtf8(QJsonDocument(extToJson(*f.ext)).toJson(QJsonDocument::Compact)));
                if (sqlite3_step(sfld.s) != SQLITE_DONE)
                    writeError(name, h);
                create += ", c" + QByteArray::number(int(fi));
                insert += ", ?";
            }
            create += ")";
            insert += ")";
            exec(h, create.constData(), name);
            Stmt ins;
            if (sqlite3_prepare_v2(h, insert.constData(), -1, &ins.s, nullptr) != SQLITE_OK)
                writeError(name, h);
            for (size_t ri = 0; ri < t.recs.size(); ++ri) {
                const RecordData &r = *t.recs[ri];
                sqlite3_reset(ins.s);
                // The row's index becomes _pos, by which the reader restores the order.
                sqlite3_bind_int64(ins.s, 1, sqlite3_int64(ri));
                for (size_t fi = 0; fi < s.fields.size(); ++fi) {
                    const FieldSchemaData &f = *s.fields[fi];
                    // Parameters count from 1 and the first is _pos, so field 0 goes to 2. All are
                    // bound for each row, because a reset keeps the former values.
                    const int c = int(fi) + 2;
                    if (bindCell(ins.s, c, r.values, f))
                        continue;
                    // Cells that bindCell() declined are converted here through a QVariant. The
                    // blob bytes are a local copy, hence SQLITE_TRANSIENT.
                    const QVariant v = r.value(f.slot);
                    if (!v.isValid()) {
                        sqlite3_bind_null(ins.s, c);
                    } else if (qvt::isTextType(f.dataType)) {
                        bindText(ins.s, c, v.toString());
                    } else if (f.dataType == qdtBlob) {
                        const QByteArray b = v.toByteArray();
                        sqlite3_bind_blob(ins.s, c, b.constData(), b.size(), SQLITE_TRANSIENT);
                    } else if (qvt::isFloatType(f.dataType)) {
                        sqlite3_bind_double(ins.s, c, v.toDouble());
                    } else if (f.dataType == qdtBoolean) {
                        sqlite3_bind_int(ins.s, c, v.toBool() ? 1 : 0);
                    } else {
                        sqlite3_bind_int64(ins.s, c, sqlite3_int64(v.toLongLong()));
                    }
                }
                if (sqlite3_step(ins.s) != SQLITE_DONE)
                    writeError(name, h);
            }
        }
    }
    exec(h, "COMMIT", name);
}

} // namespace

Loaded readSqlite(const QByteArray &bytes, const QString &name)
{
    Db db;
    if (sqlite3_open_v2(":memory:", &db.h, kPrivate | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fileError(name, QStringLiteral("out of memory"));
    const sqlite3_int64 n = bytes.size();
    // Checked before the copy; a size below 100 is refused before any header byte is read.
    checkHeader(reinterpret_cast<const unsigned char *>(bytes.constData()), n, name);
    // With FREEONCLOSE SQLite owns the buffer and frees it itself, also when sqlite3_deserialize()
    // fails, so it must come from SQLite's allocator and is not freed here.
    unsigned char *buf = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(n)));
    if (!buf)
        fileError(name, QStringLiteral("out of memory"));
    std::memcpy(buf, bytes.constData(), size_t(n));
    if (sqlite3_deserialize(db.h, "main", buf, n, n, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        fileError(name, QStringLiteral("damaged file"));
    return readOpen(db.h, name);
}

Loaded readSqliteFile(const QString &path)
{
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fileError(path, f.errorString());
        const QByteArray header = f.read(kHeaderBytes);
        // For a file under 100 bytes the count actually read is passed, so checkHeader() stops
        // before reading past it: 40 bytes fail against 100.
        checkHeader(reinterpret_cast<const unsigned char *>(header.constData()), header.size() < kHeaderBytes ? header.size() : f.size(),
                    path);
    }
    // Read-only and immutable: no journal, "-wal" or "-shm" file is made
    // beside the model, whatever mode its header asks for.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
    Db db;
    // The path was percent-encoded, so a ? or # within a file name does not start the query part
    // early.
    if (sqlite3_open_v2(uri.constData(), &db.h, kPrivate | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        fileError(path, QString::fromUtf8(sqlite3_errmsg(db.h)));
    return readOpen(db.h, path);
}

void writeSqliteFile(const ModelData &m, const QString &path)
{
    Db db;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db.h, kPrivate | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        writeError(path, db.h);
    writeAll(db.h, m, path);
    // Closed by hand to see the result, which the destructor would drop. On success h is cleared
    // so that Db does not close it twice; all statements are gone since writeAll() returned.
    if (sqlite3_close(db.h) != SQLITE_OK)
        writeError(path, db.h);
    db.h = nullptr;
}

QByteArray writeSqliteData(const ModelData &m)
{
    Db db;
    if (sqlite3_open_v2(":memory:", &db.h, kPrivate | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        writeError(QStringLiteral(":memory:"), db.h);
    writeAll(db.h, m, QStringLiteral(":memory:"));
    sqlite3_int64 size = 0;
    // Without flags SQLite returns its own allocation, which must be copied before sqlite3_free().
    unsigned char *p = sqlite3_serialize(db.h, "main", &size, 0);
    if (!p)
        writeError(QStringLiteral(":memory:"), db.h);
    QByteArray out(reinterpret_cast<const char *>(p), int(size));
    sqlite3_free(p);
    return out;
}

} // namespace qvtfile
