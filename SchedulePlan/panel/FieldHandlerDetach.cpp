/*
 * The constructor detaches the handler from the listed fields and the destructor attaches it again
 * under the same test, so a null table or handler makes both do nothing. The handler is held by
 * pointer and must outlive this object.
 */
#include "FieldHandlerDetach.h"

namespace Sim4DModule {

FieldHandlerDetach::FieldHandlerDetach(QVTTable table, QStringList fields, QVTAfterUpdateFieldEventHandler *handler)
    : m_table(std::move(table)), m_fields(std::move(fields)), m_handler(handler)
{
    if (m_table.isNull() || !m_handler)
        return;
    for (const QString &f : m_fields)
        detachAfterUpdateFieldEvent(m_table, f, m_handler->handle(), true);
}

FieldHandlerDetach::~FieldHandlerDetach()
{
    if (m_table.isNull() || !m_handler)
        return;
    for (const QString &f : m_fields)
        attachAfterUpdateFieldEvent(m_table, f, m_handler->handle(), true, true);
}

} // namespace Sim4DModule
