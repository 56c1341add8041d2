/*
 * Presents a table-engine view through the report's data source interface. Names, captions and
 * field data come from the table's schema, while values come from the view's records. A null view
 * yields empty names, no fields and no records.
 */
#include "CJKQQVTDataSource.h"

#include <QVTFieldSchema.h>
#include <QVTFieldSchemas.h>
#include <QVTTableSchema.h>
#include <QVTTypes.h>

// The initialisers build on each other: m_model reads m_table, so the members must stay declared
// in the order view, table, model.
CJKQQVTDataSource::CJKQQVTDataSource(const QVTView &view)
    : m_view(view), m_table(view.isNull() ? QVTTable() : view.table()), m_model(m_table ? m_table.model() : QVTModel())
{
}

QString CJKQQVTDataSource::name() const
{
    return m_table ? m_table.name() : QString();
}

QString CJKQQVTDataSource::caption() const
{
    return m_table ? m_table.displayName() : QString();
}

int CJKQQVTDataSource::fieldCount() const
{
    return m_table ? m_table.tableSchema().fieldSchemas().count() : 0;
}

QString CJKQQVTDataSource::fieldName(int field) const
{
    return m_table ? m_table.tableSchema().fieldSchemas().items(field).fieldName() : QString();
}

QString CJKQQVTDataSource::fieldCaption(int field) const
{
    return m_table ? m_table.tableSchema().fieldSchemas().items(field).displayName() : QString();
}

int CJKQQVTDataSource::keyField() const
{
    if (!m_table)
        return -1;
    const QVTFieldSchemas fs = m_table.tableSchema().fieldSchemas();
    // The first primary key field in schema order wins when there are several.
    for (int i = 0; i < fs.count(); ++i)
        if (fs.items(i).fieldKind() == qfkPrimaryKey)
            return i;
    return -1;
}

QString CJKQQVTDataSource::masterOf(int field) const
{
    if (!m_table)
        return QString();
    const QVTFieldSchema f = m_table.tableSchema().fieldSchemas().items(field);
    if (f.isNull() || f.fieldKind() != qfkForeignKey)
        return QString();
    return f.foreignKeySchema().masterTableName();
}

int CJKQQVTDataSource::recordCount() const
{
    return m_view.isNull() ? 0 : m_view.recordCount();
}

QString CJKQQVTDataSource::text(int record, int field) const
{
    // Only a null view is handled here; callers keep record below recordCount() and field below
    // fieldCount().
    return m_view.isNull() ? QString() : m_view.records(record).asString(field);
}

quint64 CJKQQVTDataSource::number(int record, int field) const
{
    return m_view.isNull() ? 0 : m_view.records(record).asUInt64(field);
}
