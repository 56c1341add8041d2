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

using namespace qvtd;

namespace qvtfile {

namespace {

[[noreturn]] void jsonError(const QString &name, const QString &what)
{
    throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(name, what), KRVException::File);
}

void readProps(const QJsonValue &v, ExtPropsData &ext)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            auto p = std::make_shared<ExtPropData>();
            p->code = it.key();
            p->value = it.value().toVariant().toString();
            ext.items.push_back(p);
        }
    } else {
        for (const auto &e : v.toArray()) {
            const QJsonArray a = e.toArray();
            auto p = std::make_shared<ExtPropData>();
            p->code = a.at(0).toString();
            p->value = a.at(1).toVariant().toString();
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

QVariant cell(const FieldSchemaData &f, const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return QVariant();
    if (f.dataType == qdtBlob)
        return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    if (v.isBool())
        return toStorage(f, QVariant(v.toBool()));
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (qvt::isIntegerType(f.dataType) && d == qint64(d))
            return toStorage(f, QVariant(qint64(d)));
        return toStorage(f, QVariant(d));
    }
    return toStorage(f, QVariant(v.toString()));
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
    if ((f.dataType == qdtUInt64 && quint64(i) > (quint64(1) << 53)) || i > (qint64(1) << 53) || i < -(qint64(1) << 53))
        return e.asString();
    return double(i);
}

} // namespace

Loaded readJson(const QByteArray &bytes, const QString &name)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (doc.isNull() || !doc.isObject())
        jsonError(name, QStringLiteral("not a model file (%1)").arg(err.errorString()));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("qvt")).toInt() != 1)
        jsonError(name, QStringLiteral("not a model file"));
    Loaded out;
    out.ext = std::make_shared<ExtPropsData>();
    out.mode = qBound(0, root.value(QStringLiteral("mode")).toInt(qmNormal), 2);
    readProps(root.value(QStringLiteral("properties")), *out.ext);
    for (const auto &dv : root.value(QStringLiteral("databases")).toArray()) {
        const QJsonObject dobj = dv.toObject();
        auto db = std::make_shared<DatabaseData>();
        db->name = dobj.value(QStringLiteral("name")).toString();
        db->secondName = dobj.value(QStringLiteral("secondName")).toString();
        for (const auto &tv : dobj.value(QStringLiteral("tables")).toArray()) {
            const QJsonObject to = tv.toObject();
            auto t = createTable(db);
            auto &s = *t->schema;
            s.name = to.value(QStringLiteral("name")).toString();
            if (s.name.isEmpty())
                jsonError(name, QStringLiteral("a table has no name"));
            s.displayName = to.value(QStringLiteral("displayName")).toString();
            s.kind = to.value(QStringLiteral("kind")).toInt(0);
            s.pkMinVal = quint64(to.value(QStringLiteral("primaryKeyMinVal")).toVariant().toULongLong());
            if (!to.contains(QStringLiteral("primaryKeyMinVal")))
                s.pkMinVal = 1;
            s.commandEnable = to.value(QStringLiteral("commandEnable")).toBool(true);
            s.applyUpdateEnabled = to.value(QStringLiteral("applyUpdateEnabled")).toBool(true);
            for (const auto &fv : to.value(QStringLiteral("fields")).toArray()) {
                const QJsonObject fo = fv.toObject();
                const int kind = fo.value(QStringLiteral("kind")).toInt(qfkData);
                const int dt = fo.value(QStringLiteral("dataType")).toInt(kind == qfkPrimaryKey || kind == qfkForeignKey ? qdtUInt64 : qdtString);
                if (kind < 0 || kind > qfkCalculated || !qvt::isValidDataType(dt))
                    jsonError(name, QStringLiteral("bad field in table \"%1\"").arg(s.name));
                auto f = s.newField(kind);
                f->owner = t->schema;
                f->name = fo.value(QStringLiteral("name")).toString();
                f->dataType = dt;
                f->precision = fo.value(QStringLiteral("precision")).toInt(0);
                f->strLength = fo.value(QStringLiteral("strLength")).toInt(255);
                f->caption = fo.value(QStringLiteral("caption")).toString();
                f->defaultExpr = fo.value(QStringLiteral("defaultExpr")).toVariant().toString();
                f->enumNames = fo.value(QStringLiteral("enumNames")).toString();
                f->extraData = fo.value(QStringLiteral("extraData")).toString();
                f->masterTableName = fo.value(QStringLiteral("masterTableName")).toString();
                f->aggregate = fo.value(QStringLiteral("aggregate")).toBool(false);
                f->relationship = fo.value(QStringLiteral("relationship")).toInt(0);
                f->fkOption = fo.value(QStringLiteral("option")).toBool(false);
                f->isIndexField = fo.value(QStringLiteral("isIndexField")).toBool(false);
                f->flag = fo.value(QStringLiteral("flag")).toBool(false);
                readProps(fo.value(QStringLiteral("properties")), *f->ext);
                s.fields.push_back(f);
            }
            for (const auto &rv : to.value(QStringLiteral("rows")).toArray()) {
                const QJsonArray row = rv.toArray();
                if (row.size() > int(s.fields.size()))
                    jsonError(name, QStringLiteral("a row of table \"%1\" has too many values").arg(s.name));
                auto r = std::make_shared<RecordData>();
                r->schema = t->schema;
                r->table = t;
                r->inTable = true;
                r->pos = int(t->recs.size());
                r->values.resize(s.nextSlot);
                for (int i = 0; i < row.size(); ++i)
                    r->values[i] = cell(*s.fields[size_t(i)], row.at(i));
                t->recs.push_back(r);
            }
            t->idIndexValid = false;
            db->tables.push_back(t);
        }
        out.dbs.push_back(db);
    }
    return out;
}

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
