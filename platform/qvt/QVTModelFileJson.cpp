// JSON text form of a model: reviewable schemas and rows.
//
// {"qvt": 1, "mode": 2, "properties": [["code", "value"]],
//  "databases": [{"name": "DB", "secondName": "",
//    "tables": [{"name": "t", "displayName": "", "kind": 0, "primaryKeyMinVal": 1,
//      "fields": [{"name": "id", "kind": 0, "dataType": 15, ...}],
//      "rows": [[1, "text", null]]}]}]}
// 64-bit values may be written as decimal text; binary values are Base64.
#include "KRVException.h"
#include "QVTModelFile_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <json/json.h>

#include <memory>

using namespace qvtd;

namespace qvtfile {

namespace {

// Turns a model into indented JSON text and back. writeJson() builds the tree with Qt's JSON
// classes, walking databases, tables, fields and rows; readJson() parses with JsonCpp and rebuilds
// the same levels top down, because rows are typed and measured by the fields read before them.
// Small readers supply a default for a missing or mistyped member, whereas a wrong marker, a
// nameless table, a bad field or an overlong row ends the load with an exception. Members the
// writer leaves out rely on the reader's defaults, so both sides must change together.
[[noreturn]] void jsonError(const QString &name, const QString &what)
{
    throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(name, what), KRVException::File);
}

// Type-checked reads: a value of another type counts as absent.
QString str(const Json::Value &o, const char *key, const QString &fallback = QString())
{
    const Json::Value &v = o.isObject() ? o[key] : Json::Value::nullSingleton();
    if (v.isString())
        return QString::fromStdString(v.asString());
    // Numbers and booleans are taken too, as their text: 12 gives "12" and true gives "true".
    if (v.isNumeric() || v.isBool())
        return QString::fromStdString(v.asString());
    return fallback;
}

int num(const Json::Value &o, const char *key, int fallback)
{
    const Json::Value &v = o.isObject() ? o[key] : Json::Value::nullSingleton();
    // JsonCpp counts a whole number in int range as an int, so 2 and 2.0 pass while 2.5, "2" and
    // 5000000000 give the fallback.
    return v.isInt() ? v.asInt() : fallback;
}

bool flag(const Json::Value &o, const char *key, bool fallback)
{
    const Json::Value &v = o.isObject() ? o[key] : Json::Value::nullSingleton();
    return v.isBool() ? v.asBool() : fallback;
}

const Json::Value &member(const Json::Value &o, const char *key)
{
    // The result refers into o, or to JsonCpp's shared null value, so o must outlive it.
    return o.isObject() ? o[key] : Json::Value::nullSingleton();
}

QString text(const Json::Value &v)
{
    return v.isString() || v.isNumeric() || v.isBool() ? QString::fromStdString(v.asString()) : QString();
}

void readProps(const Json::Value &v, ExtPropsData &ext)
{
    if (v.isObject()) {
        // The object form lists its members in key order, not file order, and cannot hold one code
        // twice; the array form below keeps order and duplicates.
        for (const std::string &k : v.getMemberNames()) {
            auto p = std::make_shared<ExtPropData>();
            p->code = QString::fromStdString(k);
            p->value = text(v[k]);
            ext.items.push_back(p);
        }
    } else if (v.isArray()) {
        for (const Json::Value &e : v) {
            // An entry that is not a list of at least two values is skipped; values past the
            // second are ignored.
            if (!e.isArray() || e.size() < 2)
                continue;
            auto p = std::make_shared<ExtPropData>();
            p->code = text(e[0]);
            p->value = text(e[1]);
            ext.items.push_back(p);
        }
    }
}

QJsonArray writeProps(const ExtPropsData &ext)
{
    QJsonArray a;
    for (const auto &p : ext.items)
        a.append(QJsonArray{p->code, p->value});
    return a;
}

QVariant cell(const FieldSchemaData &f, const Json::Value &v)
{
    if (v.isNull())
        return QVariant();
    if (f.dataType == qdtBlob)
        return QVariant(QByteArray::fromBase64(QByteArray::fromStdString(v.isString() ? v.asString() : std::string())));
    if (v.isBool())
        return toStorage(f, QVariant(v.asBool()));
    // Reached by whole numbers above the signed 64-bit range, such as 18446744073709551615;
    // smaller ones go on to the signed branch.
    if (v.isUInt64() && !v.isInt64())
        return toStorage(f, QVariant(quint64(v.asUInt64())));
    if (v.isInt64())
        return toStorage(f, QVariant(qint64(v.asInt64())));
    // JsonCpp also answers isDouble() with true for integers, so this test must follow the integer
    // ones to keep large values exact.
    if (v.isDouble())
        return toStorage(f, QVariant(v.asDouble()));
    if (v.isString())
        return toStorage(f, QVariant(QString::fromStdString(v.asString())));
    return QVariant();
}

QJsonValue cellOut(const FieldSchemaData &f, const QVariant &v)
{
    if (!v.isValid())
        return QJsonValue();
    if (qvt::isTextType(f.dataType))
        return v.toString();
    if (f.dataType == qdtBlob)
        return QString::fromLatin1(v.toByteArray().toBase64());
    if (f.dataType == qdtBoolean)
        return v.toBool();
    if (f.dataType == qdtDateTime)
        return EVLData::fromDateTime(v.toDouble()).asString();
    if (qvt::isFloatType(f.dataType))
        return v.toDouble();
    const EVLData e = EVLData::fromStored(f.dataType, v);
    const qint64 i = e.asInt64();
    // A JSON number is written from a double, exact for whole numbers up to 2^53. 9007199254740992
    // still goes out as a number, but 9007199254740993 would be rounded and so is written as text,
    // which readJson() turns back with storageFromText(). The cast to quint64 catches unsigned
    // values whose bits make i negative.
    if ((f.dataType == qdtUInt64 && quint64(i) > (quint64(1) << 53)) || i > (qint64(1) << 53) || i < -(qint64(1) << 53))
        return e.asString();
    return double(i);
}

} // namespace

Loaded readJson(const QByteArray &bytes, const QString &name)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The deepest structure written, a field's property pair, sits nine levels down, far below
    // this limit.
    builder["stackLimit"] = 200;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &errors);
    } catch (const Json::Exception &e) {
        // nesting beyond the stack limit is thrown, not reported
        errors = e.what();
    }
    if (!parsed || !root.isObject())
        jsonError(name, QStringLiteral("not a model file (%1)").arg(QString::fromStdString(errors).trimmed()));
    // A missing or mistyped marker reads as 0 and is refused like a wrong one.
    if (num(root, "qvt", 0) != 1)
        jsonError(name, QStringLiteral("not a model file"));
    Loaded out;
    out.ext = std::make_shared<ExtPropsData>();
    out.mode = qBound(0, num(root, "mode", qmNormal), 2);
    readProps(member(root, "properties"), *out.ext);
    const Json::Value &dbs = member(root, "databases");
    // Either branch yields a temporary that lives as long as the loop, so the references taken
    // from dobj hold throughout the body. A member that is missing or no array counts as an empty
    // list.
    for (const Json::Value &dobj : dbs.isArray() ? dbs : Json::Value(Json::arrayValue)) {
        auto db = std::make_shared<DatabaseData>();
        db->name = str(dobj, "name");
        db->secondName = str(dobj, "secondName");
        const Json::Value &tables = member(dobj, "tables");
        for (const Json::Value &to : tables.isArray() ? tables : Json::Value(Json::arrayValue)) {
            auto t = createTable(db);
            auto &s = *t->schema;
            s.name = str(to, "name");
            if (s.name.isEmpty())
                jsonError(name, QStringLiteral("a table has no name"));
            s.displayName = str(to, "displayName");
            s.kind = num(to, "kind", 0);
            const Json::Value &minVal = member(to, "primaryKeyMinVal");
            // A missing, negative or fractional minimum becomes 1.
            s.pkMinVal = minVal.isUInt64() ? quint64(minVal.asUInt64()) : 1;
            s.commandEnable = flag(to, "commandEnable", true);
            s.applyUpdateEnabled = flag(to, "applyUpdateEnabled", true);
            const Json::Value &fields = member(to, "fields");
            for (const Json::Value &fo : fields.isArray() ? fields : Json::Value(Json::arrayValue)) {
                const int kind = num(fo, "kind", qfkData);
                // Without a stated type, key fields are taken as unsigned 64-bit and the others as
                // string.
                const int dt = num(fo, "dataType", kind == qfkPrimaryKey || kind == qfkForeignKey ? qdtUInt64 : qdtString);
                if (kind < 0 || kind > qfkCalculated || !qvt::isValidDataType(dt))
                    jsonError(name, QStringLiteral("bad field in table \"%1\"").arg(s.name));
                auto f = s.newField(kind);
                f->owner = t->schema;
                f->name = str(fo, "name");
                f->dataType = dt;
                f->precision = num(fo, "precision", 0);
                // The writer omits a length of 255, so this default must stay equal to the value
                // it tests for.
                f->strLength = num(fo, "strLength", 255);
                f->caption = str(fo, "caption");
                f->defaultExpr = str(fo, "defaultExpr");
                f->enumNames = str(fo, "enumNames");
                f->extraData = str(fo, "extraData");
                f->masterTableName = str(fo, "masterTableName");
                f->aggregate = flag(fo, "aggregate", false);
                f->relationship = num(fo, "relationship", 0);
                f->fkOption = flag(fo, "option", false);
                f->isIndexField = flag(fo, "isIndexField", false);
                f->flag = flag(fo, "flag", false);
                readProps(member(fo, "properties"), *f->ext);
                s.fields.push_back(f);
            }
            const Json::Value &rows = member(to, "rows");
            // Marks where this table's notes begin, for noteRowIds() after its rows are read.
            const int notedBefore = out.textInNumbers.examples.size();
            auto &records = t->recs.change();
            for (const Json::Value &row : rows.isArray() ? rows : Json::Value(Json::arrayValue)) {
                // A row may be short: with three fields, [1, "a"] leaves the third cell as
                // makeRecord() made it. A longer row has a value with no field and is refused.
                if (!row.isArray() || row.size() > s.fields.size())
                    jsonError(name, QStringLiteral("a row of table \"%1\" does not match its fields").arg(s.name));
                auto r = makeRecord(t->schema);
                r->inTable = true;
                // The record is pushed after its cells are filled, so the current size is its
                // index: 0 for the first row.
                r->pos = int(t->recs.size());
                for (Json::ArrayIndex i = 0; i < row.size(); ++i) {
                    const FieldSchemaData &f = *s.fields[i];
                    const Json::Value &v = row[i];
                    // Text in a number, date or boolean field takes this path, which includes the
                    // large integers and dates that cellOut() writes as text. The result is stored
                    // even when the text holds no number; the note then keeps the original text
                    // with its row.
                    if (v.isString() && !qvt::isTextType(f.dataType) && f.dataType != qdtBlob) {
                        const QString text = QString::fromStdString(v.asString());
                        bool number = true;
                        r->setRaw(int(i), storageFromText(f.dataType, text, &number));
                        if (!number)
                            noteTextInNumber(out.textInNumbers, s, f, r->pos, text);
                        continue;
                    }
                    r->setRaw(int(i), cell(f, v));
                }
                records.push_back(r);
            }
            noteRowIds(out.textInNumbers, notedBefore, *t);
            // The rows went straight into the list, so the id index does not know them yet.
            t->idIndexValid = false;
            db->tables.push_back(t);
        }
        out.dbs.push_back(db);
    }
    return out;
}

// Names, types and kinds are written for each field; its other members appear just when they
// differ from what readJson() assumes without them.
QByteArray writeJson(const ModelData &m)
{
    QJsonObject root;
    root.insert(QStringLiteral("qvt"), 1);
    root.insert(QStringLiteral("mode"), m.mode);
    root.insert(QStringLiteral("properties"), writeProps(*m.ext));
    QJsonArray dbs;
    for (const auto &db : m.dbs) {
        QJsonObject dobj;
        dobj.insert(QStringLiteral("name"), db->name);
        dobj.insert(QStringLiteral("secondName"), db->secondName);
        QJsonArray tables;
        for (const auto &t : db->tables) {
            const auto &s = *t->schema;
            QJsonObject to;
            to.insert(QStringLiteral("name"), s.name);
            to.insert(QStringLiteral("displayName"), s.displayName);
            to.insert(QStringLiteral("kind"), s.kind);
            to.insert(QStringLiteral("primaryKeyMinVal"), double(s.pkMinVal));
            to.insert(QStringLiteral("commandEnable"), s.commandEnable);
            to.insert(QStringLiteral("applyUpdateEnabled"), s.applyUpdateEnabled);
            QJsonArray fields;
            for (const auto &f : s.fields) {
                QJsonObject fo;
                fo.insert(QStringLiteral("name"), f->name);
                fo.insert(QStringLiteral("kind"), f->kind);
                fo.insert(QStringLiteral("dataType"), f->dataType);
                if (f->precision)
                    fo.insert(QStringLiteral("precision"), f->precision);
                if (f->strLength != 255)
                    fo.insert(QStringLiteral("strLength"), f->strLength);
                auto text = [&](const char *key, const QString &v) {
                    if (!v.isEmpty())
                        fo.insert(QLatin1String(key), v);
                };
                text("caption", f->caption);
                text("defaultExpr", f->defaultExpr);
                text("enumNames", f->enumNames);
                text("extraData", f->extraData);
                text("masterTableName", f->masterTableName);
                if (f->aggregate)
                    fo.insert(QStringLiteral("aggregate"), true);
                if (f->relationship)
                    fo.insert(QStringLiteral("relationship"), f->relationship);
                if (f->fkOption)
                    fo.insert(QStringLiteral("option"), true);
                if (f->isIndexField)
                    fo.insert(QStringLiteral("isIndexField"), true);
                if (f->flag)
                    fo.insert(QStringLiteral("flag"), true);
                if (!f->ext->items.empty())
                    fo.insert(QStringLiteral("properties"), writeProps(*f->ext));
                fields.append(fo);
            }
            to.insert(QStringLiteral("fields"), fields);
            QJsonArray rows;
            for (const auto &r : t->recs) {
                QJsonArray row;
                // Values are fetched by slot but laid out in field order, since readJson() matches
                // a row's cells to fields by position.
                for (const auto &f : s.fields)
                    row.append(cellOut(*f, r->value(f->slot)));
                rows.append(row);
            }
            to.insert(QStringLiteral("rows"), rows);
            tables.append(to);
        }
        dobj.insert(QStringLiteral("tables"), tables);
        dbs.append(dobj);
    }
    root.insert(QStringLiteral("databases"), dbs);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace qvtfile
