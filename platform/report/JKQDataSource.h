#pragma once
// A data source of a report: a named table of text values with field
// captions and links to master sources.
#include <QString>
#include <QtGlobal>

class JKQDataSource
{
public:
    virtual ~JKQDataSource() = default;

    virtual QString name() const = 0;
    virtual QString caption() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual QString fieldCaption(int field) const = 0;
    // Field by name without regard to case, -1 when none.
    virtual int fieldIndex(const QString &name) const;
    // The primary key field, -1 when none.
    virtual int keyField() const = 0;
    // The master source's name for a link field, "" for other fields.
    virtual QString masterOf(int field) const = 0;

    virtual int recordCount() const = 0;
    virtual QString text(int record, int field) const = 0;
    virtual quint64 number(int record, int field) const = 0;
};
