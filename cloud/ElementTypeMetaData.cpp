/*
 * Loads the metadata model once and builds two hashes of its records, one for properties and one
 * for quantities. The constructor also looks up the column positions, which the info methods then
 * use to read the fields of a found record. If loading fails the hashes stay empty, so every
 * lookup returns false.
 */
#include "ElementTypeMetaData.h"

#include <KRVException.h>
#include <QVT.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

// The resource lives in a static library: it is registered by hand.
static void initMetaDataResource()
{
    // Q_INIT_RESOURCE does not work inside a namespace, so this function stands outside the
    // anonymous one.
    Q_INIT_RESOURCE(ElementTypeMetaData);
}

namespace {
const QString kResource = QStringLiteral(":/ProductConfig/Res/QVT/PXMMetaData.QVT");
const QString kFileName = QStringLiteral("PXMMetaData.QVT");
} // namespace

ElementTypeMetaData *ElementTypeMetaData::instance()
{
    // The path is settled by the first call and holds for the whole run. That call belongs after
    // the QCoreApplication is created: without one Qt returns an empty folder, and the compiled-in
    // resource is chosen.
    static ElementTypeMetaData data(resourcePath(QCoreApplication::applicationDirPath()));
    return &data;
}

QString ElementTypeMetaData::resourcePath(const QString &folder)
{
    if (!folder.isEmpty()) {
        const QString file = QDir(folder).filePath(kFileName);
        // A directory that happens to have this name is passed over.
        if (QFileInfo(file).isFile())
            return file;
    }
    return kResource;
}

QString ElementTypeMetaData::indexKey(int elementTypeId, const QString &code)
{
    // Type 1128 with code "Len" gives "1128-Len". The code is filled in last, so a percent marker
    // inside it is not replaced. Keys are case-sensitive.
    return QStringLiteral("%0-%1").arg(elementTypeId).arg(code);
}

ElementTypeMetaData::ElementTypeMetaData(const QString &path)
{
    // Has to come before loadFromFile, as a path starting with ":/" can only be opened once the
    // resource is registered.
    initMetaDataResource();
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    try {
        QVTModelPersistent(m_model).loadFromFile(path);
    } catch (const KRVException &e) {
        qDebug() << "element type metadata not loaded:" << e.message();
        return;
    }
    m_propTable = m_model.findTable(QStringLiteral("DB"), QStringLiteral("ElementTypeProp"));
    m_qtyTable = m_model.findTable(QStringLiteral("DB"), QStringLiteral("ElementTypeQty"));
    if (!m_propTable.isNull()) {
        // Column positions are looked up once here, so that propInfo need not pass field names for
        // each record.
        const QVTFieldSchemas f = m_propTable.tableSchema().fieldSchemas();
        m_propCode = f.indexOf(QStringLiteral("Code"));
        m_propName = f.indexOf(QStringLiteral("Name"));
        m_propDisplayCategory = f.indexOf(QStringLiteral("DisplayCategory"));
        m_propDisplayIndex = f.indexOf(QStringLiteral("DisplayIndex"));
        m_propIsSegmentFilterField = f.indexOf(QStringLiteral("IsSegmentFilterField"));
        m_propIsBillFilterField = f.indexOf(QStringLiteral("IsBillFilterField"));
        m_propIsSpec = f.indexOf(QStringLiteral("IsSpec"));
        m_propValueType = f.indexOf(QStringLiteral("ValueType"));
        for (int i = 0; i < m_propTable.recordCount(); ++i) {
            const QVTRecord r = m_propTable.records(i);
            // When two rows share type and code, the later one replaces the earlier.
            m_props.insert(indexKey(r.asInteger(QStringLiteral("ElementTypeID")), r.asString(m_propCode)), r);
        }
    }
    if (!m_qtyTable.isNull()) {
        const QVTFieldSchemas f = m_qtyTable.tableSchema().fieldSchemas();
        m_qtyValueType = f.indexOf(QStringLiteral("ValueType"));
        m_qtyIsEnableSum = f.indexOf(QStringLiteral("IsEnableSum"));
        m_qtyName = f.indexOf(QStringLiteral("Name"));
        m_qtyCode = f.indexOf(QStringLiteral("Code"));
        m_qtyUnit = f.indexOf(QStringLiteral("Unit"));
        for (int i = 0; i < m_qtyTable.recordCount(); ++i) {
            const QVTRecord r = m_qtyTable.records(i);
            m_qtys.insert(indexKey(r.asInteger(QStringLiteral("ElementTypeID")), r.asString(m_qtyCode)), r);
        }
    }
}

bool ElementTypeMetaData::hasProp(int elementTypeId, const QString &code) const
{
    return m_props.contains(indexKey(elementTypeId, code));
}

// Quantities have a hash of their own, so one code may be both a property and a quantity of the
// same type.
bool ElementTypeMetaData::hasQty(int elementTypeId, const QString &code) const
{
    return m_qtys.contains(indexKey(elementTypeId, code));
}

bool ElementTypeMetaData::propInfo(int elementTypeId, const QString &code, ElementTypePropInfo &info) const
{
    const auto it = m_props.constFind(indexKey(elementTypeId, code));
    if (it == m_props.constEnd())
        return false;
    const QVTRecord &r = it.value();
    info.name = r.asString(m_propName);
    info.displayCategory = r.asString(m_propDisplayCategory);
    info.isSpec = r.asBoolean(m_propIsSpec);
    info.isSegmentFilterField = r.asBoolean(m_propIsSegmentFilterField);
    info.isBillFilterField = r.asBoolean(m_propIsBillFilterField);
    // The index is read as a float and its fraction cut off: 2.9 becomes 2.
    info.displayIndex = int(r.asFloat(m_propDisplayIndex));
    info.valueType = r.asInteger(m_propValueType);
    return true;
}

bool ElementTypeMetaData::qtyInfo(int elementTypeId, const QString &code, ElementTypeQtyInfo &info) const
{
    const auto it = m_qtys.constFind(indexKey(elementTypeId, code));
    if (it == m_qtys.constEnd())
        return false;
    const QVTRecord &r = it.value();
    info.name = r.asString(m_qtyName);
    info.unit = r.asString(m_qtyUnit);
    info.isEnableSum = r.asBoolean(m_qtyIsEnableSum);
    info.valueType = r.asInteger(QStringLiteral("ValueType"));
    return true;
}
