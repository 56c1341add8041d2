#pragma once
// The element tables of the element-tree fixture plus the item-tracking
// links, with elements that carry properties.
#include "EdoTreeFixture.h"
#include "TableFixture.h"

#include <EdoProperty.h>
#include <QMap>

namespace propertytest {

struct Prop
{
    Prop(const QString &code, const QString &name, const QString &value, int valueType = 0, float index = 0,
         const QString &group = QString(), bool shown = true)
        : code(code), name(name), value(value), valueType(valueType), index(index), group(group), shown(shown)
    {
    }
    QString code;
    QString name;
    QString value;
    int valueType = 0;
    float index = 0;
    QString group;
    bool shown = true;
};

class Project
{
public:
    Project();
    ~Project();

    // Building 1 "1号楼" with floor 10 "首层", specialty 5 "土建", type 7 "柱".
    void addStandard();
    Edo *addEdo(quint64 id, quint64 floor, int typeId, const QString &name, const QList<Prop> &props = {});
    // A tracking detail of plan `plan` linked to the element.
    void addTracking(quint64 edoId, quint64 detailId, quint64 plan);
    // A link whose detail record is missing.
    void addDanglingTracking(quint64 edoId, quint64 detailId);

    // How often the "element_type" table was asked for.
    int typeLookups = 0;

    edotreetest::Scene scene;

private:
    tabletest::Model m_tracking;
    QVTTable m_details, m_links;
    quint64 m_nextLink = 1;
};

QMap<QString, EdoProperty> properties(const QList<Prop> &props);

} // namespace propertytest
