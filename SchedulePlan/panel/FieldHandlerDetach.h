#pragma once
// Detaches an after-update handler from table fields for a scope and
// attaches it again on every way out, exceptions included.
#include <QStringList>
#include <QVTFieldEventHandlers.h>
#include <QVTTable.h>

namespace Sim4DModule {

class FieldHandlerDetach
{
public:
    FieldHandlerDetach(QVTTable table, QStringList fields, QVTAfterUpdateFieldEventHandler *handler);
    ~FieldHandlerDetach();
    FieldHandlerDetach(const FieldHandlerDetach &) = delete;
    FieldHandlerDetach &operator=(const FieldHandlerDetach &) = delete;

private:
    QVTTable m_table;
    QStringList m_fields;
    QVTAfterUpdateFieldEventHandler *m_handler;
};

} // namespace Sim4DModule
