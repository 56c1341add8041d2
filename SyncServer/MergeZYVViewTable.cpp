#include "MergeZYVViewTable.h"

#include <KRVCommon.h>
#include <KRVException.h>
#include <MirelProject.h>
#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace SyncZYVViewSpace {

namespace {

const QStringList kElementKeys{QStringLiteral("edoName"), QStringLiteral("edoId"), QStringLiteral("floorId"),
                               QStringLiteral("position")};

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

MergeZYVViewTable::MergeZYVViewTable(const QString &tableName)
    : m_table(MirelProject::instance()->zyvViewTable(tableName))
{
    buildFieldMap();
}

MergeZYVViewTable::~MergeZYVViewTable() = default;

bool MergeZYVViewTable::run(QJsonValue &data)
{
    m_errorText.clear();
    return prepare(data) && merge(data) && finish();
}

QString MergeZYVViewTable::fieldKey(const QString &fieldName)
{
    QString key;
    key.reserve(fieldName.size());
    bool upper = false;
    for (const QChar c : fieldName) {
        if (c == QLatin1Char('_')) {
            upper = true;
            continue;
        }
        key.append(upper ? c.toUpper() : c);
        upper = false;
    }
    return key;
}

MergeZYVViewTable::Converter MergeZYVViewTable::converterFor(int dataType)
{
    switch (dataType) {
    case qdtBoolean:
        return convertBool;
    case qdtInteger:
    case qdtSmallInt:
    case qdtByte:
    case qdtWord:
    case qdtLongWord:
        return convertUInt;
    case qdtFloat:
    case qdtDecimal:
        return convertDouble;
    case qdtDateTime:
        return convertDateTime;
    case qdtInt64:
        return convertInt64;
    case qdtUInt64:
        return convertUInt64;
    default:
        return convertAsIs;
    }
}

QVariant MergeZYVViewTable::convertBool(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toBool()) : value;
}

QVariant MergeZYVViewTable::convertUInt(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toUInt()) : value;
}

QVariant MergeZYVViewTable::convertDouble(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toDouble()) : value;
}

QVariant MergeZYVViewTable::convertDateTime(const QVariant &value)
{
    const qint64 ms = value.type() == QVariant::String ? value.toString().toLongLong(nullptr, 10) : value.toLongLong();
    if (ms == 0)
        return QVariant();
    // The zone is looked up once: a plain local conversion asks the C
    // library, which checks the zone file at every call.
    static const QTimeZone local = QTimeZone::systemTimeZone();
    return dateTimeToDouble(QDateTime::fromMSecsSinceEpoch(ms, local));
}

QVariant MergeZYVViewTable::convertInt64(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toLongLong()) : value;
}

QVariant MergeZYVViewTable::convertUInt64(const QVariant &value)
{
    return value.type() == QVariant::String ? QVariant(value.toString().toULongLong()) : value;
}

QVariant MergeZYVViewTable::convertAsIs(const QVariant &value)
{
    return value;
}

bool MergeZYVViewTable::prepare(QJsonValue &)
{
    return true;
}

bool MergeZYVViewTable::merge(QJsonValue &data)
{
    return mergeArray(data);
}

bool MergeZYVViewTable::finish()
{
    return true;
}

void MergeZYVViewTable::buildFieldMap()
{
    m_fieldMap.clear();
    if (m_table.isNull())
        return;
    const QVTFieldSchemas fields = m_table.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i) {
        const QVTFieldSchema field = fields.items(i);
        m_fieldMap.insert(fieldKey(field.fieldName()), qMakePair(i, converterFor(field.dataType())));
    }
}

QVTRecord MergeZYVViewTable::fillRecord(const QJsonObject &object)
{
    // A JSON object's members come in ascending key order, as a QVariantMap's would.
    QVTRecord record = m_table.newRecord();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isNull() || value.isUndefined())
            continue;
        const auto found = m_fieldMap.constFind(it.key());
        if (found == m_fieldMap.constEnd())
            continue;
        const QVariant converted = found->second(value.toVariant());
        if (converted.isValid())
            record.setAsVariant(found->first, converted);
    }
    return record;
}

bool MergeZYVViewTable::mergeArray(const QJsonValue &array, bool appendEmpty)
{
    if (m_table.isNull())
        return true; // a project made before the table existed
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        for (const QJsonValue &element : array.toArray())
            rows.add(fillRecord(element.toObject()));
        if (!rows.isEmpty() || appendEmpty)
            m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    return true;
}

bool MergeZYVViewTable::mergeRecords(const QJsonValue &data)
{
    const QJsonArray records = data.toObject().value(QStringLiteral("records")).toArray();
    if (records.isEmpty())
        return true;
    return mergeArray(records);
}

MergeModelPoint::MergeModelPoint() : MergeZYVViewTable(QStringLiteral("model_point")) {}

bool MergeModelPoint::merge(QJsonValue &data)
{
    return mergeArray(data, false);
}

MergeQualitySafetyList::MergeQualitySafetyList(int type)
    : MergeZYVViewTable(QStringLiteral("quality_safety")), m_type(type)
{
}

bool MergeQualitySafetyList::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    QJsonArray points;
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        for (const QJsonValue &element : data.toObject().value(QStringLiteral("list")).toArray()) {
            const QJsonObject object = element.toObject();
            for (const QJsonValue &point : object.value(QStringLiteral("modelPointList")).toArray())
                points.append(point);
            QVTRecord record = fillRecord(object);
            record.setAsInteger(QStringLiteral("type"), m_type);
            rows.add(record);
        }
        m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    m_points = points;
    return true;
}

bool MergeQualitySafetyList::finish()
{
    MergeModelPoint points;
    QJsonValue data = m_points;
    if (points.run(data))
        return true;
    m_errorText = points.errorText();
    return false;
}

MergeZYVIntegrationMark::MergeZYVIntegrationMark() : MergeZYVViewTable(QStringLiteral("virtual_zyv_integration_mark")) {}

bool MergeZYVIntegrationMark::prepare(QJsonValue &data)
{
    QJsonObject object = data.toObject();
    const QJsonArray records = object.value(QStringLiteral("records")).toArray();
    if (records.isEmpty())
        return true;
    QStringList order;
    QHash<QString, QList<QJsonObject>> groups;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        const QString id = textOf(record.value(QStringLiteral("id")));
        if (!groups.contains(id))
            order.append(id);
        groups[id].append(record);
    }
    QJsonArray folded;
    for (const QString &id : order) {
        const QList<QJsonObject> &group = groups[id];
        const QJsonObject &first = group.first();
        QJsonObject row;
        for (const char *key : {"id", "description", "orderNo", "sysCreateTime", "sysCreatorId", "sysCreatorName"})
            row.insert(QLatin1String(key), first.value(QLatin1String(key)));
        QStringList names, ids;
        for (const QJsonValue &attachment : first.value(QStringLiteral("attachments")).toArray()) {
            names.append(textOf(attachment.toObject().value(QStringLiteral("fileName"))));
            ids.append(textOf(attachment.toObject().value(QStringLiteral("fileId"))));
        }
        QMap<QString, QStringList> elements;
        for (const QJsonObject &record : group) {
            const QJsonObject meta = record.value(QStringLiteral("edoMeta")).toObject();
            for (const QString &key : kElementKeys)
                elements[key].append(textOf(meta.value(key)));
        }
        if (!names.isEmpty()) {
            row.insert(QStringLiteral("fileName"), names.join(QLatin1Char('?')));
            row.insert(QStringLiteral("fileId"), ids.join(QLatin1Char(';')));
        }
        for (const QString &key : kElementKeys)
            row.insert(key, elements.value(key).join(QLatin1Char(';')));
        folded.append(row);
    }
    object.insert(QStringLiteral("records"), folded);
    data = object;
    return true;
}

bool MergeZYVIntegrationMark::merge(QJsonValue &data)
{
    return mergeRecords(data);
}

MergeBlueprintProblem::MergeBlueprintProblem() : MergeZYVViewTable(QStringLiteral("blueprint_problem")) {}

bool MergeBlueprintProblem::merge(QJsonValue &data)
{
    return mergeRecords(data);
}

MergeVirtualIntegrate::MergeVirtualIntegrate(const QString &tableName, const QString &targetKey)
    : MergeZYVViewTable(tableName), m_elementKeys(kElementKeys), m_targetKey(targetKey)
{
}

bool MergeVirtualIntegrate::prepare(QJsonValue &data)
{
    // The groups by target in order of their first object; the rows are
    // made from them by merge without rebuilding the objects.
    m_groups.clear();
    const QJsonArray objects = data.toArray();
    QHash<QString, int> groupOf;
    for (int i = 0; i < objects.size(); ++i) {
        const QString target = textOf(objects.at(i).toObject().value(m_targetKey));
        const auto found = groupOf.constFind(target);
        if (found != groupOf.constEnd()) {
            m_groups[*found].append(i);
            continue;
        }
        groupOf.insert(target, m_groups.size());
        m_groups.append(QVector<int>{i});
    }
    return true;
}

bool MergeVirtualIntegrate::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    const QJsonArray objects = data.toArray();
    try {
        QVTRecordList rows = m_table.createRecordList(QStringLiteral("false"), QVTFilterRecordEvent());
        for (const QVector<int> &group : qAsConst(m_groups)) {
            QVTRecord record = fillRecord(objects.at(group.first()).toObject());
            // Each element key holds the texts of every member, joined with ";".
            for (const QString &key : qAsConst(m_elementKeys)) {
                const auto found = m_fieldMap.constFind(key);
                if (found == m_fieldMap.constEnd())
                    continue;
                QStringList texts;
                texts.reserve(group.size());
                for (const int member : group)
                    texts.append(textOf(objects.at(member).toObject().value(key)));
                const QVariant converted = found->second(texts.join(QLatin1Char(';')));
                if (converted.isValid())
                    record.setAsVariant(found->first, converted);
            }
            rows.add(record);
        }
        m_table.append(rows);
    } catch (const KRVException &e) {
        m_errorText = e.message();
        return false;
    }
    return true;
}

MergeZYVIntegrate::MergeZYVIntegrate()
    : MergeVirtualIntegrate(QStringLiteral("virtual_zyv_integrate"), QStringLiteral("targetId"))
{
}

MergeDisclosureIntegration::MergeDisclosureIntegration()
    : MergeVirtualIntegrate(QStringLiteral("virtual_disclosure_integration"), QStringLiteral("targetId"))
{
}

MergeNodeModelIntegration::MergeNodeModelIntegration()
    : MergeVirtualIntegrate(QStringLiteral("virtual_node_model_integration"), QStringLiteral("nodeModelFileId"))
{
}

MergeProjectFile::MergeProjectFile()
    : MergeVirtualIntegrate(QStringLiteral("virtual_project_file"), QStringLiteral("fileId"))
{
}

MergeSchemeManage::MergeSchemeManage()
    : MergeVirtualIntegrate(QStringLiteral("virtual_scheme_integration"), QStringLiteral("id"))
{
}

MergeSchemeManageAttaches::MergeSchemeManageAttaches()
    : MergeZYVViewTable(QStringLiteral("virtual_scheme_integration"))
{
}

bool MergeSchemeManageAttaches::prepare(QJsonValue &data)
{
    const QJsonArray attachments = data.toArray();
    if (attachments.isEmpty())
        return true;
    QStringList order;
    QHash<QString, QPair<QString, QString>> groups;
    for (const QJsonValue &value : attachments) {
        const QJsonObject a = value.toObject();
        const QString parent = textOf(a.value(QStringLiteral("parentId")));
        const QString name = textOf(a.value(QStringLiteral("fileName")));
        const QString id = textOf(a.value(QStringLiteral("fileId")));
        auto found = groups.find(parent);
        if (found == groups.end()) {
            order.append(parent);
            groups.insert(parent, qMakePair(name, id));
        } else {
            found->first += QLatin1Char('?') + name;
            found->second += QLatin1Char(';') + id;
        }
    }
    QJsonArray rows;
    for (const QString &parent : order) {
        QJsonObject row;
        row.insert(QStringLiteral("id"), parent);
        row.insert(QStringLiteral("fileName"), groups[parent].first);
        row.insert(QStringLiteral("fileId"), groups[parent].second);
        rows.append(row);
    }
    data = rows;
    return true;
}

bool MergeSchemeManageAttaches::merge(QJsonValue &data)
{
    if (m_table.isNull())
        return true;
    for (const QJsonValue &value : data.toArray()) {
        const QJsonObject row = value.toObject();
        const quint64 id = row.value(QStringLiteral("id")).toVariant().toString().toULongLong();
        QVTRecord scheme = m_table.findByID64(id);
        if (scheme.isNull())
            continue;
        scheme.setAsString(QStringLiteral("file_name"), row.value(QStringLiteral("fileName")).toString());
        scheme.setAsString(QStringLiteral("file_id"), row.value(QStringLiteral("fileId")).toString());
    }
    return true;
}

QVTRecordList rowsOfElement(const QVTTable &table, const QString &edoId)
{
    QVTRecordList rows = QVTRecordList::create();
    if (table.isNull() || edoId.isEmpty())
        return rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        const QVTRecord row = table.records(i);
        if (row.asString(QStringLiteral("edo_id")).split(QLatin1Char(';')).contains(edoId))
            rows.add(row);
    }
    return rows;
}

} // namespace SyncZYVViewSpace
