/*
 * Looks up display names by id from two hashes that are filled from the project's tables on the
 * first request. Each getter runs its loader first, and the loader returns at once when its hash
 * already has entries.
 */
#include "ElementType.h"

#include "Project.h"

#include <QVTRecord.h>

ElementType *ElementType::m_instance = nullptr;

ElementType::ElementType() = default;

ElementType *ElementType::instance()
{
    if (!m_instance)
        m_instance = new ElementType;
    return m_instance;
}

QString ElementType::getElementTypeNamebyId(int id)
{
    loadElementType();
    return m_elementTypes.value(id);
}

QString ElementType::getSpecialNamebyId(quint64 id)
{
    loadSpecialty();
    return m_specialties.value(id);
}

void ElementType::loadElementType()
{
    // An empty hash means "not loaded": without a project, or if no row was stored, the next call
    // tries again.
    if (!m_elementTypes.isEmpty() || !Project::instance())
        return;
    const QVTTable table = Project::instance()->getQVTTable(QStringLiteral("element_type"));
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        // Rows of another node_type are skipped, so their ids look up as empty text.
        if (r.asInteger(QStringLiteral("node_type")) == 2)
            m_elementTypes.insert(r.asInteger(QStringLiteral("element_type_id")), r.asString(QStringLiteral("name")));
    }
}

void ElementType::loadSpecialty()
{
    if (!m_specialties.isEmpty() || !Project::instance())
        return;
    const QVTTable table = Project::instance()->getQVTTable(QStringLiteral("specialty"));
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i) {
        const QVTRecord r = table.records(i);
        // Keyed by the record's own id, unlike the element types, which use an id column.
        m_specialties.insert(r.id64(), r.asString(QStringLiteral("name")));
    }
}
