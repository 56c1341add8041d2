#pragma once
// The display-scheme settings the schedule movies ask for, read from the
// four configuration tables on the first question after setDirty().
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

struct StateStyle
{
    bool visible = true;
    // 0 solid colour (material), 1 own material, 2 task colour.
    int colorMode = 0;
    vgx::CRefPtr<vgx::CStateSet> material;
};

class ScheduleStateManager : public QObject
{
    Q_OBJECT
public:
    using Styles = QMap<int, StateStyle>;

    static ScheduleStateManager *instance();

    void setDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }
    void reload();

    // The styles of a scheme by state type (an empty map for none).
    Styles &stateStyles(quint64 schemeId);
    // 1 (none) without a row.
    int dynamicFeature(quint64 schemeId, int elementTypeId);
    // 0-based position of the type's group name in the scheme's build
    // order of its specialty (type id / 1000); 0 when not listed.
    int elementOrder(quint64 schemeId, int elementTypeId);

private:
    ScheduleStateManager() = default;

    QMap<quint64, Styles> m_styles;
    QHash<quint64, QHash<int, int>> m_features;
    QMap<quint64, QMap<qint64, QVector<QString>>> m_order;
    QHash<int, QString> m_typeNames;
    bool m_dirty = true;
};
