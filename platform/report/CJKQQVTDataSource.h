#pragma once
// A report data source over a table-engine view: the table's name and
// caption, its fields with their captions, link fields with their master
// tables, the view's records in view order.
#include "JKQDataSource.h"

#include <QVTModel.h>
#include <QVTTable.h>
#include <QVTView.h>

class CJKQQVTDataSource : public JKQDataSource
{
public:
    explicit CJKQQVTDataSource(const QVTView &view);

    QString name() const override;
    QString caption() const override;
    int fieldCount() const override;
    QString fieldName(int field) const override;
    QString fieldCaption(int field) const override;
    int keyField() const override;
    QString masterOf(int field) const override;
    int recordCount() const override;
    QString text(int record, int field) const override;
    quint64 number(int record, int field) const override;

    const QVTView &view() const { return m_view; }
    // The model the view's table lives in (kept alive by this source).
    QVTModel model() const { return m_model; }

private:
    QVTView m_view;
    QVTTable m_table;
    QVTModel m_model;
};
