// The JSON text of the log's field lists: member lines written as the
// styled writer writes them, straight from cells where it can, and the
// list of an entry read back and written again.
#include "ChangeLog_p.h"

#include <QvtJsonFields.h>

#include <QVTEventViews.h>
#include <QVTField.h>
#include <QVTTypes.h>

#include <cstring>

using changelog::appendQuoted;

namespace {


// The text of a scalar as the styled writer gives it inside a flat object;
// false for reals, arrays, objects and bad UTF-8 (the writer then gives
// it).
bool appendScalar(std::string &out, const Json::Value &v)
{
    // Signed and unsigned go separately, as an unsigned value above the signed 64-bit maximum does
    // not fit asLargestInt. On false, out may already hold part of a string.
    switch (v.type()) {
    case Json::nullValue: out += "null"; return true;
    case Json::intValue: out += std::to_string(v.asLargestInt()); return true;
    case Json::uintValue: out += std::to_string(v.asLargestUInt()); return true;
    case Json::booleanValue: out += v.asBool() ? "true" : "false"; return true;
    case Json::stringValue: {
        const char *b = nullptr;
        const char *e = nullptr;
        // Taken by its two ends, so a zero character inside the string does not cut it short.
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
            // A backslash followed by "n" comes out as four backslashes and an "n": one backslash
            // is added, then quoting doubles both. Before any other character a backslash comes
            // out as two. A real line feed takes only the step below.
            if (c == '\\' && i + 1 < n && s[i + 1] == Unit('n'))
                krvjson::appendAsciiChar(out, '\\');
            krvjson::appendAsciiChar(out, c);
            continue;
        }
        // Characters beyond 16 bits are written as two escapes: U+1F600 is D83D DE00 in the text,
        // and both units are consumed here. Latin-1 units never reach the surrogate range.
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

// The builders keep their defaults. writtenLine depends on the default writer's tab indentation
// and line breaks when it cuts the member out.
ChangeLog::JsonState::JsonState()
    : reader(Json::CharReaderBuilder().newCharReader())
    , writer(Json::StreamWriterBuilder().newStreamWriter())
{
}

std::string ChangeLog::JsonState::writtenLine(const std::string &key, const Json::Value &value)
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

std::string ChangeLog::JsonState::line(const std::string &key, const Json::Value &value)
{
    std::string l;
    if (appendQuoted(l, key.data(), key.size())) {
        l += " : ";
        if (appendScalar(l, value))
            return l;
    }
    return writtenLine(key, value);
}

bool ChangeLog::JsonState::appendMember(const QVTField &field, std::string &out)
{
    if (!field.isValid() || field.fieldKind() == qfkPrimaryKey)
        return false;
    return appendMember(field, keyText(field.name()), out);
}

bool ChangeLog::JsonState::appendMember(const QVTField &field, const KeyText &k, std::string &out)
{
    // appendFlat writes the prefix before it knows whether it can finish. Cutting out back to
    // start removes that, so on false out is as it was.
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

bool ChangeLog::JsonState::appendFlat(const QVTField &field, const std::string &prefix, std::string &l)
{
    l += prefix;
    // Asked before the type, so a null text gives null and not "", and a null number gives null
    // and not 0.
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
            // The cast matters where char is signed: an é, 0xE9, would turn negative and widen to
            // a huge unsigned value in appendQuotedText.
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

// Gives the same output as appendFlat, but reads by position straight from the record. Each
// field's last short Latin-1 text is kept with its line, so a value repeated over many records is
// quoted once.
bool ChangeLog::JsonState::appendFlatAt(const QVTRecordRef &rec, const FieldInfo &f, int dataType, std::string &l)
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
        // l may hold earlier members, so only what this one adds is kept in lastLine. Texts above
        // 64 characters are not kept.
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

bool ChangeLog::JsonState::appendMember(const FieldInfo &f, QVTRecordRef rec, std::string &out)
{
    const QString *name = nullptr;
    int kind = -1;
    int dataType = -1;
    // The kept position holds only while the field is still there. If it is not, the position is
    // searched once more and kept; when that fails too, the field is looked up by name.
    if (!qvt::fieldAt(rec, f.index, f.field, &name, &kind, &dataType)) {
        // The table's fields changed.
        f.index = qvt::fieldIndex(rec, f.field);
        if (!qvt::fieldAt(rec, f.index, f.field, &name, &kind, &dataType))
            return appendMember(rec.record().fieldByName(f.name), out);
    }
    // f.key and f.prefix were built from the old name, so a renamed field goes the way that asks
    // for its current one.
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

// Writes the field list of a waiting row into the shared buffer and returns a reference to it, so
// the result must be used before the next call.
const std::string &ChangeLog::JsonState::listOf(const Waiting &w)
{
    // Sorted by key, as JsonCpp keeps an object's members, so the list has the same order as one
    // that fieldsOf reads back. Keys b, c, a become a, b, c; w itself keeps its order.
    QVarLengthArray<const FieldInfo *, 4> members(w.fields.begin(), w.fields.end());
    // A few fields: an insertion sort.
    for (int i = 1; i < members.size(); ++i)
        for (int k = i; k > 0 && members[k]->key < members[k - 1]->key; --k)
            std::swap(members[k], members[k - 1]);
    FieldList::open(buffer);
    for (const FieldInfo *f : members) {
        // Taken before the separator, so a field that gives no member takes its separator away
        // with it.
        const size_t start = buffer.size();
        FieldList::separate(buffer);
        if (!appendMember(*f, w.row, buffer))
            buffer.resize(start);
    }
    FieldList::close(buffer);
    return buffer;
}

bool ChangeLog::JsonState::genericMember(const QVTField &field, const std::string &key, std::string &l)
{
    Json::Value object(Json::objectValue);
    GlobalUtils::writeQvtFieldToJson(field, object);
    // A field for which writeQvtFieldToJson stores nothing under key has no member. Asking first
    // matters, since object[key] would add a null one.
    if (!object.isMember(key))
        return false;
    l = line(key, object[key]);
    return true;
}

const ChangeLog::JsonState::KeyText &ChangeLog::JsonState::keyText(const QString &name)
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
    // With kKeys texts kept, new ones take the places in turn. A reference given out earlier for
    // the replaced place now shows the new name.
    KeyText &slot = keys[nextKey++ % kKeys];
    slot = std::move(k);
    return slot;
}

ChangeLog::FieldList &ChangeLog::fieldsOf(const QVTRecord &row)
{
    JsonState &j = *m_json;
    const QString text = row.asString(m_col.fieldList);
    // The three must hold together: a text changed other than by writeFields makes the kept list
    // stale, even on the same row.
    if (!j.row.isNull() && j.row == row && j.text == text)
        return j.fields;
    j.row = QVTRecord();
    j.fields.members.clear();
    if (text.isEmpty())
        return j.fields;
    const QByteArray bytes = text.toUtf8();
    Json::Value parsed;
    std::string errors;
    // Text that does not parse, or is no object, counts as an empty list; the next writeFields
    // then replaces it.
    if (!j.reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &parsed, &errors) || !parsed.isObject())
        return j.fields;
    // In the object's own order, which put keeps.
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const char *keyEnd = nullptr;
        const char *keyBegin = it.memberName(&keyEnd);
        std::string key = keyBegin ? std::string(keyBegin, keyEnd) : std::string();
        // Rebuilt in the same form as new members, so old and new lines can stand side by side.
        // This must come before key is moved from below.
        std::string line = j.line(key, *it);
        j.fields.members.push_back({std::move(key), std::move(line)});
    }
    return j.fields;
}

void ChangeLog::writeFields(QVTRecord &row)
{
    JsonState &j = *m_json;
    // While j.row is set, fields, text and recNo describe that row, so it is cleared first and set
    // last. For a row not yet in the log recNo is provisional; logFieldUpdate takes it again.
    j.row = QVTRecord();
    const QString text = j.fields.text(j.buffer);
    row.setAsString(m_col.fieldList, text);
    j.text = text;
    j.recNo = row.recNo();
    j.row = row;
}
