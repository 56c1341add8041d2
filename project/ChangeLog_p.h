#pragma once
// The parts of ChangeLog its source files share: the rows waiting to join
// the log, the fields it saw written, and the field lists' JSON text.
// Only the change log's own files include this.
#include "ChangeLog.h"

#include <KRVJsonText.h>

#include <QVarLengthArray>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace changelog {

// The log's field of the record id.
extern const QString kRecordId;

// The quoted form the styled writer gives: ASCII only, everything else as
// \uXXXX (surrogate pairs above the basic plane). False on bad UTF-8.
inline bool appendQuoted(std::string &out, const char *s, size_t n)
{
    return krvjson::appendQuotedAscii(out, std::string_view(s, n), true);
}

} // namespace changelog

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
    JsonState();

    // The member's line as the writer gives it, for the values the
    // flat form does not cover.
    std::string writtenLine(const std::string &key, const Json::Value &value);

    // The member line of the value under the key.
    std::string line(const std::string &key, const Json::Value &value);

    // Appends the field's member line to out; false, out unchanged, when
    // writeQvtFieldToJson gives none.
    bool appendMember(const QVTField &field, std::string &out);
    bool appendMember(const QVTField &field, const KeyText &k, std::string &out);

    // The member line of a field of the flat kinds, false for others.
    static bool appendFlat(const QVTField &field, const std::string &prefix, std::string &l);

    // The same from the record's cell at the field's position.
    static bool appendFlatAt(const QVTRecordRef &rec, const FieldInfo &f, int dataType, std::string &l);

    // Appends the member line of the written field of the record as
    // writeQvtFieldToJson gives it; false, out unchanged, when it gives
    // none.
    bool appendMember(const FieldInfo &f, QVTRecordRef rec, std::string &out);

    // The field list of the written fields, with their values now, as
    // FieldList gives it: members in key order.
    const std::string &listOf(const Waiting &w);

    bool genericMember(const QVTField &field, const std::string &key, std::string &l);

    const KeyText &keyText(const QString &name);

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
