#pragma once
// The read-only element-type metadata: element types, their properties,
// quantity codes and the material-field value dictionary, with hash
// indexes of the properties and quantities by "<element type id>-<code>".
// The program reads the "PXMMetaData.QVT" that stands beside it, else the
// one compiled into it.
#include <QHash>
#include <QString>
#include <QVTModel.h>
#include <QVTRecord.h>
#include <QVTTable.h>

struct ElementTypePropInfo
{
    QString name;
    QString displayCategory;
    bool isSpec = false;
    bool isSegmentFilterField = false;
    bool isBillFilterField = false;
    int displayIndex = 0;
    int valueType = 0;
};

struct ElementTypeQtyInfo
{
    QString name;
    QString unit;
    bool isEnableSum = false;
    int valueType = 0;
};

class ElementTypeMetaData
{
public:
    static ElementTypeMetaData *instance();
    // The resource read: "PXMMetaData.QVT" in the folder when a file of
    // that name is there, else the compiled-in one.
    static QString resourcePath(const QString &folder);
    // Metadata read from a model file or resource (empty when it cannot be read).
    explicit ElementTypeMetaData(const QString &path);

    // Database "DB" holds every table of the resource.
    QVTModel model() const { return m_model; }
    bool hasProp(int elementTypeId, const QString &code) const;
    bool hasQty(int elementTypeId, const QString &code) const;
    // False, the record untouched, when the key is not indexed.
    bool propInfo(int elementTypeId, const QString &code, ElementTypePropInfo &info) const;
    bool qtyInfo(int elementTypeId, const QString &code, ElementTypeQtyInfo &info) const;

private:
    static QString indexKey(int elementTypeId, const QString &code);

    QVTModel m_model;
    QVTTable m_propTable;
    QVTTable m_qtyTable;
    int m_propCode = -1, m_propName = -1, m_propDisplayCategory = -1, m_propDisplayIndex = -1,
        m_propIsSegmentFilterField = -1, m_propIsBillFilterField = -1, m_propIsSpec = -1, m_propValueType = -1;
    int m_qtyValueType = -1, m_qtyIsEnableSum = -1, m_qtyName = -1, m_qtyCode = -1, m_qtyUnit = -1;
    QHash<QString, QVTRecord> m_props;
    QHash<QString, QVTRecord> m_qtys;
};
