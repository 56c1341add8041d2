#include "ChangeLog.h"

#include <QvtJsonFields.h>

#include <KRVJsonText.h>

#include <QVTDatabase.h>
#include <QVTEventViews.h>
#include <QVTField.h>
#include <QVTFieldSchemas.h>
#include <QVTNewRecords.h>
#include <QVTTableSchema.h>
#include <QVTTables.h>
#include <QVTTypes.h>

#include <QVarLengthArray>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kChangeLog = QStringLiteral("change_log");
const QString kTableRevision = QStringLiteral("table_revision");
const QString kName = QStringLiteral("name");
const QString kRecordId = QStringLiteral("record_id");
const QString kAction = QStringLiteral("action");
const QString kFieldList = QStringLiteral("feild_list");

bool untrackedField(const QString &name)
{
    return name == QLatin1String("sys_revision") || name == QLatin1String("sys_create_time")
        || name == QLatin1String("sys_creator_id") || name == QLatin1String("sys_modifier_id");
}

template <class F>
void forEachWatchedTable(const QVTModel &model, F fn)
{
    const QVTDatabase db = model.isNull() ? QVTDatabase() : model.findDatabase(QStringLiteral("DB"));
    if (db.isNull())
        return;
    const QVTTables tables = db.tables();
    for (int i = 0; i < tables.count(); ++i) {
        const QVTTable table = tables.items(i);
        if (!ChangeLog::ignoredTables().contains(table.name()))
            fn(table);
    }
}

// The quoted form the styled writer gives: ASCII only, everything else as
// \uXXXX (surrogate pairs above the basic plane). False on bad UTF-8.
bool appendQuoted(std::string &out, const char *s, size_t n)
{
    return krvjson::appendQuotedAscii(out, std::string_view(s, n), true);
}

// The text of a scalar as the styled writer gives it inside a flat object;
// false for reals, arrays, objects and bad UTF-8 (the writer then gives
// it).
bool appendScalar(std::string &out, const Json::Value &v)
{
    switch (v.type()) {
    case Json::nullValue: out += "null"; return true;
    case Json::intValue: out += std::to_string(v.asLargestInt()); return true;
    case Json::uintValue: out += std::to_string(v.asLargestUInt()); return true;
    case Json::booleanValue: out += v.asBool() ? "true" : "false"; return true;
    case Json::stringValue: {
        const char *b = nullptr;
        const char *e = nullptr;
        return v.getString(&b, &e) && appendQuoted(out, b, size_t(e - b));
    }
    default: return false;
    }
}

// Characters the styled writer copies as they are.
template <class Unit>
bool plainAscii(Unit c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// A text field's value as writeQvtFieldToJson stores it (every backslash
// before an "n" doubled), quoted as the styled writer quotes it, straight
// from the kept Latin-1 characters or UTF-16 units. False on a lone
// surrogate.
template <class Unit>
bool appendQuotedText(std::string &out, const Unit *s, int n)
{
    // Most texts are plain ASCII throughout: one step.
    int plain = 0;
    while (plain < n && plainAscii(s[plain]))
        ++plain;
    if (plain == n) {
        out += '"';
        if constexpr (sizeof(Unit) == 1) {
            out.append(reinterpret_cast<const char *>(s), size_t(n));
        } else {
            const size_t at = out.size();
            out.resize(at + size_t(n));
            for (int k = 0; k < n; ++k)
                out[at + size_t(k)] = char(s[k]);
        }
        out += '"';
        return true;
    }
    out += '"';
    for (int i = 0; i < n; ++i) {
        if (plainAscii(s[i])) {
            int end = i + 1;
            while (end < n && plainAscii(s[end]))
                ++end;
            const size_t at = out.size();
            out.resize(at + size_t(end - i));
            for (int k = i; k < end; ++k)
                out[at + size_t(k - i)] = char(s[k]);
            i = end - 1;
            continue;
        }
        const unsigned c = s[i];
        if (c < 0x80) {
            if (c == '\\' && i + 1 < n && s[i + 1] == Unit('n'))
                krvjson::appendAsciiChar(out, '\\');
            krvjson::appendAsciiChar(out, c);
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(unsigned(s[i + 1])))
                return false;
            krvjson::appendUnicodeEscape(out, c);
            krvjson::appendUnicodeEscape(out, unsigned(s[++i]));
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        krvjson::appendUnicodeEscape(out, c);
    }
    out += '"';
    return true;
}

} // namespace

// The members of an entry's field list in the order JSON objects keep
// them, each as its line in the styled writer's layout ("key" : value): an
// edit replaces or adds one member and writes the list again without
// building JSON values.
struct ChangeLog::FieldList
{
    struct Member
    {
        std::string key;
        std::string line;
    };
    std::vector<Member> members;

    void put(std::string key, std::string line)
    {
        auto at = std::lower_bound(members.begin(), members.end(), key,
                                   [](const Member &m, const std::string &k) { return m.key < k; });
        if (at != members.end() && at->key == key) {
            at->line = std::move(line);
            return;
        }
        if (members.capacity() == 0) {
            members.reserve(4); // most edits write a few fields
            at = members.begin();
        }
        members.insert(at, Member{std::move(key), std::move(line)});
    }

    // The layout of a list: "{}", or "{\n\t" the lines joined by ",\n\t" and "\n}".
    static void open(std::string &out)
    {
        out.clear();
        out += '{';
    }
    static void separate(std::string &out) { out += out.size() == 1 ? "\n\t" : ",\n\t"; }
    static void addLine(std::string &out, const std::string &line)
    {
        separate(out);
        out += line;
    }
    static void close(std::string &out) { out += out.size() == 1 ? "}" : "\n}"; }

    QString text(std::string &buffer) const
    {
        open(buffer);
        for (const Member &m : members)
            addLine(buffer, m.line);
        close(buffer);
        return QString::fromLatin1(buffer.data(), int(buffer.size()));
    }
};

// What the log keeps of a field it saw written: the texts of its name and
// its table's as they were kept then (a rename makes new ones), its
// position, and its member line's key texts.
struct ChangeLog::FieldInfo
{
    const void *field = nullptr;
    QString name;
    QString table;
    mutable int index = -1; // where it was found last
    bool logged = false; // neither bookkeeping nor of the revision table
    std::string key;     // UTF-8
    std::string prefix;  // quoted, with " : "
    bool quoted = false;
    // The Latin-1 text last written and its member line: edits of many
    // records often write one value.
    mutable std::string lastText;
    mutable std::string lastLine;
};

// A row waiting to join the log. An "updated" row keeps its record and the
// fields written: their values when the row joins are the latest, which
// its field list then holds.
struct ChangeLog::Waiting
{
    Waiting(quint32 name, quint64 id, int action)
        : name(name)
        , id(id)
        , action(action)
    {
    }
    quint32 name; // its table's name in m_pendingNames
    quint64 id;
    int action;
    QVTRecord record;
    QVTRecordRef row; // the record's, while it is kept
    QVarLengthArray<const FieldInfo *, 4> fields;

    void wrote(const FieldInfo *field)
    {
        for (const FieldInfo *f : fields)
            if (f == field || f->name == field->name)
                return;
        fields.append(field);
    }
};

struct ChangeLog::JsonState
{
    // A field name's UTF-8 key and its quoted start of a member line; the
    // last few names are kept (edits touch the same fields again and
    // again).
    struct KeyText
    {
        QString name;
        std::string key;
        std::string prefix;
        bool quoted = false;
    };
    JsonState()
        : reader(Json::CharReaderBuilder().newCharReader())
        , writer(Json::StreamWriterBuilder().newStreamWriter())
    {
    }

    // The member's line as the writer gives it, for the values the
    // flat form does not cover.
    std::string writtenLine(const std::string &key, const Json::Value &value)
    {
        Json::Value object(Json::objectValue);
        object[key] = value;
        out.str(std::string());
        out.clear();
        writer->write(object, &out);
        const std::string all = out.str();
        // "{\n\t" line "\n}"
        if (all.size() >= 5 && all.compare(0, 3, "{\n\t") == 0 && all.compare(all.size() - 2, 2, "\n}") == 0)
            return all.substr(3, all.size() - 5);
        return all;
    }

    // The member line of the value under the key.
    std::string line(const std::string &key, const Json::Value &value)
    {
        std::string l;
        if (appendQuoted(l, key.data(), key.size())) {
            l += " : ";
            if (appendScalar(l, value))
                return l;
        }
        return writtenLine(key, value);
    }


    // Appends the field's member line to out; false, out unchanged, when
    // writeQvtFieldToJson gives none.
    bool appendMember(const QVTField &field, std::string &out)
    {
        if (!field.isValid() || field.fieldKind() == qfkPrimaryKey)
            return false;
        return appendMember(field, keyText(field.name()), out);
    }
    bool appendMember(const QVTField &field, const KeyText &k, std::string &out)
    {
        const size_t start = out.size();
        if (k.quoted && appendFlat(field, k.prefix, out))
            return true;
        out.resize(start);
        std::string l;
        if (!genericMember(field, k.key, l))
            return false;
        out += l;
        return true;
    }

    // The member line of a field of the flat kinds, false for others.
    static bool appendFlat(const QVTField &field, const std::string &prefix, std::string &l)
    {
        l += prefix;
        if (field.dataIsNull()) {
            l += "null";
            return true;
        }
        switch (field.dataType()) {
        case qdtString:
        case qdtMemo: {
            QLatin1String latin1;
            QStringView units;
            switch (field.textOf(&latin1, &units)) {
            case QVTRecordRef::Latin1Text:
                return appendQuotedText(l, reinterpret_cast<const uchar *>(latin1.data()), latin1.size());
            case QVTRecordRef::WideText:
                return appendQuotedText(l, units.utf16(), int(units.size()));
            case QVTRecordRef::NoText: {
                const QString text = field.asString();
                return appendQuotedText(l, text.utf16(), text.size());
            }
            }
            return false;
        }
        case qdtBoolean: l += field.asBoolean() ? "1" : "0"; return true;
        case qdtInteger:
        case qdtSmallInt:
        case qdtByte:
        case qdtWord:
        case qdtLongWord: l += std::to_string(field.asInteger()); return true;
        case qdtInt64: l += std::to_string(field.asInt64()); return true;
        case qdtUInt64: l += std::to_string(field.asUInt64()); return true;
        default: return false;
        }
    }

    // The same from the record's cell at the field's position.
    static bool appendFlatAt(const QVTRecordRef &rec, const FieldInfo &f, int dataType, std::string &l)
    {
        const int index = f.index;
        const bool text = dataType == qdtString || dataType == qdtMemo;
        QLatin1String latin1;
        QStringView units;
        const QVTRecordRef::TextForm form = text ? rec.textOf(index, &latin1, &units) : QVTRecordRef::NoText;
        // A null cell reads as empty Latin-1.
        if (form == QVTRecordRef::Latin1Text && !latin1.isEmpty()) {
            const size_t n = size_t(latin1.size());
            if (n == f.lastText.size() && std::memcmp(latin1.data(), f.lastText.data(), n) == 0) {
                l += f.lastLine;
                return true;
            }
            const size_t at = l.size();
            l += f.prefix;
            if (!appendQuotedText(l, reinterpret_cast<const uchar *>(latin1.data()), latin1.size()))
                return false;
            if (n <= 64) {
                f.lastText.assign(latin1.data(), n);
                f.lastLine.assign(l, at, std::string::npos);
            }
            return true;
        }
        l += f.prefix;
        if (rec.dataIsNull(index)) {
            l += "null";
            return true;
        }
        switch (dataType) {
        case qdtString:
        case qdtMemo: {
            switch (form) {
            case QVTRecordRef::Latin1Text:
                return appendQuotedText(l, reinterpret_cast<const uchar *>(latin1.data()), latin1.size());
            case QVTRecordRef::WideText:
                return appendQuotedText(l, units.utf16(), int(units.size()));
            case QVTRecordRef::NoText: {
                const QString value = rec.asString(index);
                return appendQuotedText(l, value.utf16(), value.size());
            }
            }
            return false;
        }
        case qdtBoolean: l += rec.asBoolean(index) ? "1" : "0"; return true;
        case qdtInteger:
        case qdtSmallInt:
        case qdtByte:
        case qdtWord:
        case qdtLongWord: l += std::to_string(rec.asInteger(index)); return true;
        case qdtInt64: l += std::to_string(rec.asInt64(index)); return true;
        case qdtUInt64: l += std::to_string(rec.asUInt64(index)); return true;
        default: return false;
        }
    }

    // Appends the member line of the written field of the record as
    // writeQvtFieldToJson gives it; false, out unchanged, when it gives
    // none.
    bool appendMember(const FieldInfo &f, QVTRecordRef rec, std::string &out)
    {
        const QString *name = nullptr;
        int kind = -1;
        int dataType = -1;
        if (!qvt::fieldAt(rec, f.index, f.field, &name, &kind, &dataType)) {
            // The table's fields changed.
            f.index = qvt::fieldIndex(rec, f.field);
            if (!qvt::fieldAt(rec, f.index, f.field, &name, &kind, &dataType))
                return appendMember(rec.record().fieldByName(f.name), out);
        }
        if (name->constData() != f.name.constData() && *name != f.name) // renamed since
            return appendMember(rec.record().field(f.index), out);
        if (kind == qfkPrimaryKey)
            return false;
        const size_t start = out.size();
        if (f.quoted && appendFlatAt(rec, f, dataType, out))
            return true;
        out.resize(start);
        std::string l;
        if (!genericMember(rec.record().field(f.index), f.key, l))
            return false;
        out += l;
        return true;
    }

    // The field list of the written fields, with their values now, as
    // FieldList gives it: members in key order.
    const std::string &listOf(const Waiting &w)
    {
        QVarLengthArray<const FieldInfo *, 4> members(w.fields.begin(), w.fields.end());
        // A few fields: an insertion sort.
        for (int i = 1; i < members.size(); ++i)
            for (int k = i; k > 0 && members[k]->key < members[k - 1]->key; --k)
                std::swap(members[k], members[k - 1]);
        FieldList::open(buffer);
        for (const FieldInfo *f : members) {
            const size_t start = buffer.size();
            FieldList::separate(buffer);
            if (!appendMember(*f, w.row, buffer))
                buffer.resize(start);
        }
        FieldList::close(buffer);
        return buffer;
    }

    bool genericMember(const QVTField &field, const std::string &key, std::string &l)
    {
        Json::Value object(Json::objectValue);
        GlobalUtils::writeQvtFieldToJson(field, object);
        if (!object.isMember(key))
            return false;
        l = line(key, object[key]);
        return true;
    }

    const KeyText &keyText(const QString &name)
    {
        // A field's name is most often the schema's own shared text. The
        // texts stay in place (listOf keeps pointers to them) until one is
        // replaced.
        for (const KeyText &k : keys)
            if (k.name.constData() == name.constData() && k.name.size() == name.size())
                return k;
        for (KeyText &k : keys)
            if (k.name == name) {
                k.name = name; // the same name of another table: its text is met next
                return k;
            }
        KeyText k;
        k.name = name;
        k.key = name.toUtf8().toStdString();
        k.quoted = appendQuoted(k.prefix, k.key.data(), k.key.size());
        k.prefix += " : ";
        if (keys.size() < kKeys) {
            keys.push_back(std::move(k));
            return keys.back();
        }
        KeyText &slot = keys[nextKey++ % kKeys];
        slot = std::move(k);
        return slot;
    }
    static constexpr size_t kKeys = 16;
    std::vector<KeyText> keys = [] {
        std::vector<KeyText> v;
        v.reserve(kKeys);
        return v;
    }();
    size_t nextKey = 0;

    std::unique_ptr<Json::CharReader> reader;
    std::unique_ptr<Json::StreamWriter> writer;
    std::ostringstream out;
    std::string buffer;
    QVTRecord row; // null: nothing cached
    int recNo = -1;
    QString text;
    FieldList fields;
};

ChangeLog::ChangeLog()
    : m_json(std::make_unique<JsonState>())
    , m_insertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordInserted(r); },
          [](void *owner) {
              ChangeLog *log = static_cast<ChangeLog *>(owner);
              if (log->m_batchDepth == 0)
                  log->appendPending();
          }))
    , m_deleteHandler(std::make_unique<QVTAfterDeleteRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onRecordDeleted(r); }))
    , m_updateHandler(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ChangeLog::onFieldUpdated))
    , m_logInsertHandler(std::make_unique<QVTAfterInsertRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onLogRowInserted(r); }))
    , m_logDeleteHandler(std::make_unique<QVTAfterDeleteRecordEventHandler>(
          this, [](void *owner, IQVTRecord *r) { static_cast<ChangeLog *>(owner)->onLogRowDeleted(r); }))
    , m_logUpdateHandler(std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &ChangeLog::onLogFieldUpdated))
{
}

ChangeLog::~ChangeLog()
{
    detach();
}

const QSet<QString> &ChangeLog::ignoredTables()
{
    static const QSet<QString> names{kTableRevision,
                                     kChangeLog,
                                     QStringLiteral("project_member"),
                                     QStringLiteral("simulate_display_config_default"),
                                     QStringLiteral("simulate_dynm_feature_default"),
                                     QStringLiteral("element_order_default"),
                                     QStringLiteral("schedule_status_dict")};
    return names;
}

void ChangeLog::attach(const QVTModel &mainModel)
{
    if (!m_model.isNull() && !(m_model == mainModel))
        detach();
    if (!m_table.isNull())
        detachLogEvents();
    m_model = mainModel;
    m_table = mainModel.isNull() ? QVTTable() : mainModel.findTable(QStringLiteral("DB"), kChangeLog);
    resetEntries();
    m_col = Columns();
    if (!m_table.isNull()) {
        const QVTFieldSchemas fields = m_table.tableSchema().fieldSchemas();
        m_col.name = fields.indexOf(kName);
        m_col.recordId = fields.indexOf(kRecordId);
        m_col.action = fields.indexOf(kAction);
        m_col.fieldList = fields.indexOf(kFieldList);
        // Nothing looks up the log's rows by their own key: appends file none.
        m_table.setKeyIndexOnDemand(true);
        attachAfterInsertRecordEvent(m_table, m_logInsertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(m_table, m_logDeleteHandler->handle(), true, true);
        if (m_col.recordId >= 0)
            attachAfterUpdateFieldEvent(m_table, kRecordId, m_logUpdateHandler->handle(), true, true);
    }
    forEachWatchedTable(mainModel, [this](const QVTTable &table) {
        attachAfterInsertRecordEvent(table, m_insertHandler->handle(), true, true);
        attachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true, true);
        attachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true, true);
    });
}

void ChangeLog::setSuspended(bool on)
{
    appendPending();
    m_suspended = on;
}

void ChangeLog::beginBatch()
{
    ++m_batchDepth;
}

void ChangeLog::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        appendPending();
}

void ChangeLog::appendPending()
{
    if (m_pending.empty())
        return;
    const std::vector<Waiting> pending = std::exchange(m_pending, {});
    const std::vector<QString> names = std::exchange(m_pendingNames, {});
    m_pending.reserve(size_t(PendingIds::kRows));
    m_pendingIds.clear();
    if (m_table.isNull())
        return;
    // The cells and texts are kept for the next time, unless these rows
    // join while others do.
    const bool nested = m_joiningNow;
    std::vector<qvt::NewCell> nestedCells;
    std::string nestedTexts;
    std::vector<qvt::NewCell> &cells = nested ? nestedCells : m_joinCells;
    std::string &texts = nested ? nestedTexts : m_joinTexts;
    // Room for every row, the unused cells left as made.
    cells.assign(pending.size() * kCellsPerEntry, qvt::NewCell());
    texts.clear();
    // The Latin-1 name last put into texts, by the address of its text.
    const QChar *lastName = nullptr;
    size_t lastNameAt = 0;
    int lastNameSize = -1;
    // An inserted record's entry is looked up now, its slot fetched a few
    // rows ahead; an "updated" row waits only for a record that had none.
    const bool indexed = entriesUsable();
    int count = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
        if (indexed && i + kFindAhead < pending.size() && pending[i + kFindAhead].action == Inserted)
            m_entries.prefetchFind(pending[i + kFindAhead].id);
        const Waiting &w = pending[i];
        const QString &table = names[w.name];
        if (w.action == Inserted) {
            QVTRecord row;
            if (!indexed)
                row = findEntry(table, w.id);
            else if (m_entries.mayList(w.id))
                row = m_entries.find(w.id, table, m_col.recordId, m_col.name);
            if (!row.isNull()) {
                row.setAsInteger(m_col.action, Inserted);
                row.setDataIsNull(m_col.fieldList, true);
                continue;
            }
        }
        // Latin-1 texts are placed by their offset in texts until all are
        // in (texts may move meanwhile). The cells are written in place.
        if (table.constData() != lastName) {
            const QByteArray *latin1 = latin1Name(table);
            lastName = table.constData();
            lastNameSize = latin1 ? latin1->size() : -1;
            if (latin1) {
                lastNameAt = texts.size();
                texts.append(latin1->constData(), size_t(latin1->size()));
            }
        }
        qvt::NewCell *c = &cells[size_t(count) * kCellsPerEntry];
        qvt::NewCell &name = c[0];
        name.index = m_col.name;
        if (lastNameSize >= 0) {
            name.kind = qvt::NewCell::Latin1;
            name.size = lastNameSize;
            name.number = lastNameAt;
        } else {
            name.kind = qvt::NewCell::Text;
            name.text = &table;
        }
        c[1].index = m_col.recordId;
        c[1].kind = qvt::NewCell::UInt64;
        c[1].number = w.id;
        c[2].index = m_col.action;
        c[2].kind = qvt::NewCell::Int64;
        c[2].number = quint64(qint64(w.action));
        if (w.action == Updated) {
            const std::string &list = m_json->listOf(w);
            c[3].index = m_col.fieldList;
            c[3].kind = qvt::NewCell::Latin1;
            c[3].size = int(list.size());
            c[3].number = texts.size();
            texts += list;
        }
        ++count;
    }
    if (count == 0)
        return;
    cells.resize(size_t(count) * kCellsPerEntry);
    for (qvt::NewCell &c : cells)
        if (c.kind == qvt::NewCell::Latin1) {
            c.chars = texts.data() + c.number;
            c.number = 0;
        }
    // The log's insert events file each row in the entry index: those of
    // these rows (not of rows joining within) by what they were made with.
    if (nested) {
        qvt::appendNewRecords(m_table, cells.data(), kCellsPerEntry, count);
        return;
    }
    struct Joined {
        ChangeLog *log;
        ~Joined()
        {
            log->m_joiningNow = false;
            log->m_joinMade.clear();
        }
    } joined{this};
    m_joiningNow = true;
    m_joinMade.assign(size_t(count), qvt::MadeRecord());
    m_joinAt = 0;
    if (indexed)
        for (size_t at = 0; at < kAhead && at < size_t(count); ++at)
            m_entries.prefetchAdd(cells[at * kCellsPerEntry + 1].number);
    qvt::appendNewRecords(m_table, cells.data(), kCellsPerEntry, count, m_joinMade.data());
}

ChangeLog::Waiting *ChangeLog::waiting(const QString &tableName, quint64 recordId)
{
    if (!m_pendingIds.contains(recordId))
        return nullptr;
    // Most often the record that came last.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it)
        if (it->id == recordId
            && (m_pendingNames[it->name].constData() == tableName.constData() || m_pendingNames[it->name] == tableName))
            return &*it;
    return nullptr;
}

void ChangeLog::addWaiting(const QString &tableName, quint64 recordId, int action)
{
    // The rows of one table most often come together: its name is kept once.
    if (m_pendingNames.empty()
        || (m_pendingNames.back().constData() != tableName.constData() && m_pendingNames.back() != tableName))
        m_pendingNames.push_back(tableName);
    m_pending.emplace_back(quint32(m_pendingNames.size() - 1), recordId, action);
    m_pendingIds.insert(recordId);
}

void ChangeLog::PendingIds::clear()
{
    if (m_count == 0)
        return;
    std::memset(m_used, 0, sizeof m_used);
    m_count = 0;
}

void ChangeLog::detach()
{
    appendPending();
    forEachWatchedTable(m_model, [this](const QVTTable &table) {
        detachAfterInsertRecordEvent(table, m_insertHandler->handle(), true);
        detachAfterDeleteRecordEvent(table, m_deleteHandler->handle(), true);
        detachAfterUpdateFieldEvent(table, QStringLiteral("*"), m_updateHandler->handle(), true);
    });
    if (!m_table.isNull())
        detachLogEvents();
    resetEntries();
    m_model = QVTModel();
    m_table = QVTTable();
    m_json->row = QVTRecord();
}

void ChangeLog::detachLogEvents()
{
    detachAfterInsertRecordEvent(m_table, m_logInsertHandler->handle(), true);
    detachAfterDeleteRecordEvent(m_table, m_logDeleteHandler->handle(), true);
    detachAfterUpdateFieldEvent(m_table, kRecordId, m_logUpdateHandler->handle(), true);
}

void ChangeLog::resetEntries()
{
    const int limit = m_entries.formLimit();
    m_entries = QVTRowIndex();
    m_entries.limitForm(limit);
}

void ChangeLog::limitEntryForm(int shift)
{
    m_entries.limitForm(shift);
}

bool ChangeLog::entriesUsable()
{
    if (m_col.recordId < 0 || m_col.name < 0)
        return false;
    const int count = m_table.recordCount();
    const bool followed = m_entries.valid() && m_entries.rows == count && m_entries.stamp == m_table.layoutStamp();
    // Slots of rows long gone are dropped by reading the log again.
    const bool crowded = followed && m_entries.listed() > 2 * size_t(count) + 4096;
    if (followed && !crowded)
        return true;
    if (!followed && m_entries.reads > 0 && !m_entries.wanted()) {
        m_entries.invalidate();
        // A long log is read again once the searches made meanwhile cost
        // about as much.
        if (count >= 4096 && ++m_entries.searches < 64 + count / 16)
            return false;
    }
    m_entries.read(m_table, m_col.recordId);
    m_entries.stamp = m_table.layoutStamp();
    return true;
}

void ChangeLog::followLogStamp()
{
    const quint64 now = m_table.layoutStamp();
    if (m_entries.stamp + 1 == now)
        m_entries.stamp = now;
}

void ChangeLog::onLogRowInserted(IQVTRecord *intf)
{
    if (!m_entries.valid())
        return;
    ++m_entries.rows;
    followLogStamp();
    if (m_joiningNow && m_joinAt < m_joinMade.size() && m_joinMade[m_joinAt].record == intf) {
        const size_t at = m_joinAt++;
        // The slot of a row a few events on, fetched while these come.
        if (at + kAhead < m_joinMade.size())
            m_entries.prefetchAdd(m_joinCells[(at + kAhead) * kCellsPerEntry + 1].number);
        m_entries.add(m_joinCells[at * kCellsPerEntry + 1].number, m_joinMade[at].row);
        return;
    }
    const QVTRecordRef row = qvt::recordEventView(intf).record;
    m_entries.add(row.asUInt64(m_col.recordId), row);
}

void ChangeLog::onLogRowDeleted(IQVTRecord *intf)
{
    if (!m_entries.valid())
        return;
    const QVTRecord row(intf);
    --m_entries.rows;
    followLogStamp();
    // A row without its slot, or one whose record id was rewritten, may
    // have another slot: the index lets go of it all.
    if (!m_entries.remove(row.asUInt64(m_col.recordId), row.ref()) || m_entries.rewrites > 0)
        m_entries.invalidate();
}

void ChangeLog::onLogFieldUpdated(IQVTField *field, bool)
{
    if (!field || !m_entries.valid())
        return;
    const QVTRecord row = field->record();
    if (row.isInTable()) {
        // Its slot under the old id stays, passed over by look-ups.
        m_entries.add(row.asUInt64(m_col.recordId), row.ref());
        ++m_entries.rewrites;
    }
}

QVTRecord ChangeLog::findEntry(const QString &tableName, quint64 recordId)
{
    if (m_table.isNull())
        return QVTRecord();
    if (entriesUsable())
        return m_entries.find(recordId, tableName, m_col.recordId, m_col.name);
    // The entry written last, while it stays where it was: several fields
    // of one record change in a row.
    const JsonState &j = *m_json;
    if (!j.row.isNull() && j.row.asUInt64(m_col.recordId) == recordId && j.row.isInTable() && j.row.recNo() == j.recNo
        && j.row.table() == m_table && j.row.asString(m_col.name) == tableName)
        return j.row;
    // The id first: its index narrows the search to a row or two, where the
    // table name would leave every entry of that table to compare. Ids are
    // rarely shared between tables: the first entry of the id is most often
    // the one.
    const QVTRecord first = m_table.locate(kRecordId, QVariant(recordId));
    if (first.isNull() || first.asString(m_col.name) == tableName)
        return first;
    return m_table.locate(QStringLiteral("record_id;name"), QVariantList{recordId, tableName});
}

const QByteArray *ChangeLog::latin1Name(const QString &tableName)
{
    if (m_latin1Of.isNull() || (m_latin1Of.constData() != tableName.constData() && m_latin1Of != tableName)) {
        m_latin1Of = tableName;
        m_latin1Name = tableName.toLatin1();
        m_nameIsLatin1 = QString::fromLatin1(m_latin1Name) == tableName;
    }
    return m_nameIsLatin1 ? &m_latin1Name : nullptr;
}

QVTRecord ChangeLog::newEntry(const QString &tableName, quint64 recordId, int action, const std::string *fieldList)
{
    // The texts go into the row's own block.
    const QByteArray *name = latin1Name(tableName);
    QVTRecord row;
    if (name) {
        const QVTTable::NewText nameText{m_col.name, name->constData(), name->size()};
        row = fieldList ? m_table.newRecord({nameText, {m_col.fieldList, fieldList->data(), int(fieldList->size())}})
                        : m_table.newRecord({nameText});
    } else {
        row = fieldList ? m_table.newRecord({{m_col.fieldList, fieldList->data(), int(fieldList->size())}})
                        : m_table.newRecord();
        row.setAsString(m_col.name, tableName);
    }
    row.setAsUInt64(m_col.recordId, recordId);
    row.setAsInteger(m_col.action, action);
    return row;
}

QVTRecord ChangeLog::appendEntry(const QString &tableName, quint64 recordId, int action)
{
    if (m_table.isNull())
        return QVTRecord();
    appendPending();
    QVTRecord row = newEntry(tableName, recordId, action);
    m_table.append(row);
    return row;
}

QVTRecord ChangeLog::appendEntry(const QVTRecord &record, int action)
{
    return appendEntry(record.table().name(), record.id64(), action);
}

bool ChangeLog::watches(const QString &tableName) const
{
    return !m_suspended && !m_table.isNull() && tableName != kTableRevision;
}

void ChangeLog::onRecordInserted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    const qvt::RecordEventView v = qvt::recordEventView(intf);
    if (!v.record)
        return;
    const QString &tableName = *v.table;
    if (!watches(tableName))
        return;
    const quint64 id = v.record.id64();
    if (Waiting *w = waiting(tableName, id)) {
        // A waiting "inserted" row says all there is to say.
        if (w->action != Inserted) {
            w->action = Inserted;
            w->fields.clear();
        }
        return;
    }
    addWaiting(tableName, id, Inserted);
    // A few hundred rows at a time: the records are still at hand when
    // their rows join the log.
    if (m_pending.size() >= size_t(PendingIds::kRows))
        appendPending();
}

void ChangeLog::onRecordDeleted(IQVTRecord *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    appendPending();
    const QVTRecord record(intf);
    const QString tableName = record.table().name();
    if (!watches(tableName))
        return;
    if (tableName == QLatin1String("schedule") && record.asInteger(QStringLiteral("schedule_type")) == 1)
        return;
    const quint64 id = record.id64();
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull()) {
        appendEntry(tableName, id, Deleted);
        return;
    }
    if (row.asInteger(m_col.action) == Inserted)
        m_table.remove(row); // never reached the cloud
    else
        row.setAsInteger(m_col.action, Deleted);
}

void ChangeLog::onFieldUpdated(IQVTField *field, bool)
{
    if (field)
        logFieldUpdate(field);
}

const ChangeLog::FieldInfo *ChangeLog::fieldInfo(const qvt::FieldEventView &v)
{
    // The kept texts hold their characters: the same address is the same
    // text.
    const auto same = [&v](const FieldInfo &f) {
        return f.field == v.field && f.name.constData() == v.name->constData()
            && f.table.constData() == v.table->constData();
    };
    const FieldInfo *&recent = m_recentFields[(quintptr(v.field) >> 4) % kRecentFields];
    if (recent && same(*recent))
        return recent;
    for (const auto &f : m_fieldInfos)
        if (same(*f))
            return recent = f.get();
    // Waiting rows point here: the list is let go of only when none wait.
    constexpr size_t kFieldInfos = 256;
    if (m_fieldInfos.size() >= kFieldInfos && m_pending.empty()) {
        m_fieldInfos.clear();
        std::fill(std::begin(m_recentFields), std::end(m_recentFields), nullptr);
    }
    auto f = std::make_unique<FieldInfo>();
    f->field = v.field;
    f->name = *v.name;
    f->table = *v.table;
    f->index = qvt::fieldIndex(v.record, v.field);
    f->logged = !untrackedField(f->name) && f->table != kTableRevision;
    f->key = f->name.toUtf8().toStdString();
    f->quoted = appendQuoted(f->prefix, f->key.data(), f->key.size());
    f->prefix += " : ";
    m_fieldInfos.push_back(std::move(f));
    return recent = m_fieldInfos.back().get();
}

void ChangeLog::logFieldUpdate(IQVTField *intf)
{
    if (m_suspended || m_table.isNull())
        return;
    const qvt::FieldEventView v = qvt::fieldEventView(intf);
    if (!v.record || v.kind == qfkCalculated)
        return;
    const FieldInfo *info = fieldInfo(v);
    if (!info->logged)
        return;
    const QString &tableName = info->table;
    const quint64 id = v.record.id64();
    // An edit of a record whose "inserted" row still waits changes nothing
    // in the log: the rows may go on waiting. A waiting "updated" row takes
    // the field.
    if (Waiting *w = waiting(tableName, id)) {
        if (w->action == Updated)
            w->wrote(info);
        return;
    }
    // In a batch an entry already in the log is edited in place, and a new
    // one waits behind the others.
    if (m_batchDepth == 0)
        appendPending();
    QVTRecord row = findEntry(tableName, id);
    if (row.isNull() && m_batchDepth > 0) {
        addWaiting(tableName, id, Updated);
        Waiting &w = m_pending.back();
        w.record = v.record.record();
        w.row = v.record;
        w.wrote(info);
        if (m_pending.size() >= size_t(PendingIds::kRows))
            appendPending();
        return;
    }
    if (row.isNull()) {
        // A new entry gets its field list before it joins the log: one
        // append and no second write.
        JsonState &j = *m_json;
        j.row = QVTRecord();
        j.fields.members.clear();
        std::string line;
        if (j.appendMember(*info, v.record, line))
            j.fields.put(info->key, std::move(line));
        row = newEntry(tableName, id, Updated);
        writeFields(row);
        m_table.append(row);
        j.recNo = row.recNo();
        return;
    }
    const int action = row.asInteger(m_col.action);
    if (action == Inserted || action == Deleted)
        return;
    if (action != Updated)
        row.setAsInteger(m_col.action, Updated);
    FieldList &fields = fieldsOf(row);
    std::string line;
    if (m_json->appendMember(*info, v.record, line))
        fields.put(info->key, std::move(line));
    writeFields(row);
}

ChangeLog::FieldList &ChangeLog::fieldsOf(const QVTRecord &row)
{
    JsonState &j = *m_json;
    const QString text = row.asString(m_col.fieldList);
    if (!j.row.isNull() && j.row == row && j.text == text)
        return j.fields;
    j.row = QVTRecord();
    j.fields.members.clear();
    if (text.isEmpty())
        return j.fields;
    const QByteArray bytes = text.toUtf8();
    Json::Value parsed;
    std::string errors;
    if (!j.reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &parsed, &errors) || !parsed.isObject())
        return j.fields;
    // In the object's own order, which put keeps.
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const char *keyEnd = nullptr;
        const char *keyBegin = it.memberName(&keyEnd);
        std::string key = keyBegin ? std::string(keyBegin, keyEnd) : std::string();
        std::string line = j.line(key, *it);
        j.fields.members.push_back({std::move(key), std::move(line)});
    }
    return j.fields;
}

void ChangeLog::writeFields(QVTRecord &row)
{
    JsonState &j = *m_json;
    j.row = QVTRecord();
    const QString text = j.fields.text(j.buffer);
    row.setAsString(m_col.fieldList, text);
    j.text = text;
    j.recNo = row.recNo();
    j.row = row;
}
