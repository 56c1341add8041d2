/*
 * Holds the project's display-scheme tables in memory, in maps keyed by scheme id, with the type
 * names kept apart for all schemes. The lookups call reload() first, which reads the tables again
 * when the dirty flag is set and otherwise returns at once. After a change to those tables
 * setDirty() has to be called, or the old values stay in use.
 */
#include "ScheduleStateManager.h"

#include <MaterialLibrary.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTTable.h>
#include <ValueHelpers.h>

namespace {

QVTTable table(const char *name)
{
    return MirelProject::instance()->table(QLatin1String(name));
}

} // namespace

ScheduleStateManager *ScheduleStateManager::instance()
{
    static ScheduleStateManager manager;
    return &manager;
}

void ScheduleStateManager::reload()
{
    if (!m_dirty)
        return;
    m_dirty = false;

    m_styles.clear();
    const QVTTable config = table("simulate_display_config");
    for (int i = 0; !config.isNull() && i < config.recordCount(); ++i) {
        const QVTRecord row = config.records(i);
        const quint64 scheme = row.asUInt64(QStringLiteral("simulate_display_plan_id"));
        const int state = row.asInteger(QStringLiteral("state_type"));
        const int kind = row.asInteger(QStringLiteral("color_type"));
        const quint32 rgb = quint32(row.asInteger(QStringLiteral("solid_color"))) & 0xFFFFFFu;
        // Transparency is in percent: 40 gives 60 * 255 / 100 = 153, which then goes above the 24
        // colour bits kept by the mask.
        const int alpha = (100 - row.asInteger(QStringLiteral("transparency"))) * 255 / 100;
        // Several rows for one scheme and state add up in one style, so a hiding row and a colour
        // row both take effect.
        StateStyle &style = m_styles[scheme][state];
        switch (kind) {
        case 0:
            style.material = MaterialLibrary::instance()->GetColorMaterial(
                GlobalUtils::colorFromArgb(int((quint32(alpha) << 24) + rgb)));
            break;
        case 1:
            style.colorMode = 1;
            break;
        case 2:
            style.colorMode = 2;
            break;
        case 3:
            style.visible = false;
            break;
        default:
            break;
        }
    }

    m_features.clear();
    const QVTTable features = table("simulate_dynm_feature");
    for (int i = 0; !features.isNull() && i < features.recordCount(); ++i) {
        const QVTRecord row = features.records(i);
        m_features[row.asUInt64(QStringLiteral("simulate_display_plan_id"))]
                  [row.asInteger(QStringLiteral("element_type_id"))] = row.asInteger(QStringLiteral("feature"));
    }

    m_order.clear();
    QVTTable order = table("element_order");
    if (!order.isNull()) {
        // The names are appended in this order, which is what makes their place in a list the
        // build position.
        order.sort(QStringLiteral("order_no"));
        for (int i = 0; i < order.recordCount(); ++i) {
            const QVTRecord row = order.records(i);
            m_order[row.asUInt64(QStringLiteral("simulate_display_plan_id"))]
                   [row.asInt64(QStringLiteral("specialty_id"))]
                       .append(row.asString(QStringLiteral("element_type_name")));
        }
    }

    m_typeNames.clear();
    const QVTTable types = table("element_type");
    for (int i = 0; !types.isNull() && i < types.recordCount(); ++i) {
        const QVTRecord row = types.records(i);
        const int id = row.asInteger(QStringLiteral("element_type_id"));
        if (row.asInteger(QStringLiteral("node_type")) != 2 || id == 0)
            continue;
        const QVTRecord parent = types.findByID64(row.asUInt64(QStringLiteral("parent_id")));
        // A type with a named parent is filed under the parent's name, because elementOrder()
        // looks for group names in the order lists.
        const QString parentName = parent.isNull() ? QString() : parent.asString(QStringLiteral("name"));
        m_typeNames.insert(id, parentName.isEmpty() ? row.asString(QStringLiteral("name")) : parentName);
    }
}

// The reference points into the cache, which the next real reload clears, so a caller that keeps
// the styles needs a copy. An unknown scheme gets an empty entry.
ScheduleStateManager::Styles &ScheduleStateManager::stateStyles(quint64 schemeId)
{
    reload();
    return m_styles[schemeId];
}

int ScheduleStateManager::dynamicFeature(quint64 schemeId, int elementTypeId)
{
    reload();
    const auto scheme = m_features.constFind(schemeId);
    if (scheme == m_features.cend())
        return 1;
    return scheme->value(elementTypeId, 1);
}

int ScheduleStateManager::elementOrder(quint64 schemeId, int elementTypeId)
{
    reload();
    const auto name = m_typeNames.constFind(elementTypeId);
    if (name == m_typeNames.cend())
        return 0;
    const auto scheme = m_order.constFind(schemeId);
    if (scheme == m_order.cend())
        return 0;
    const auto list = scheme->constFind(qint64(elementTypeId / 1000));
    if (list == scheme->cend())
        return 0;
    // indexOf() gives -1 for a name not listed; it is raised to 0, so such a type shares the first
    // place and cannot fall into ScheduleMovie's site group -1.
    return qMax(0, list->indexOf(*name));
}
