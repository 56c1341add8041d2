#pragma once
// A rule of a table setting. FieldCondition picks the columns by their
// settings ("EditFieldName = 'name'", "DisplayExpr='=~CraftID.Name'",
// "Identity = 'col_count'", terms joined by "and"; empty = every column);
// RecordCondition picks the rows by a filter expression on the record
// (empty = every row).
#include "QVTGridTypes.h"

#include <QColor>
#include <QString>

class KRVGridRule
{
public:
    explicit KRVGridRule(int ruleType = grtEditStyle) : m_type(ruleType) {}
    virtual ~KRVGridRule() = default;

    QString name() const { return m_name; }
    void setName(const QString &n) { m_name = n; }
    int ruleType() const { return m_type; }
    void setRuleType(int t) { m_type = t; }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    QString fieldCondition() const { return m_fieldCondition; }
    void setFieldCondition(const QString &c) { m_fieldCondition = c; }
    QString recordCondition() const { return m_recordCondition; }
    void setRecordCondition(const QString &c) { m_recordCondition = c; }
    int editStyle() const { return m_editStyle; }
    void setEditStyle(int s) { m_editStyle = s; }
    QColor color() const { return m_color; }
    void setColor(const QColor &c) { m_color = c; }
    QString mergeExpr() const { return m_mergeExpr; }
    void setMergeExpr(const QString &e) { m_mergeExpr = e; }
    // Alignment rules: the horizontal alignment code of KRVCellFormat.
    int horzAlignment() const { return m_horz; }
    void setHorzAlignment(int value) { m_horz = value; }

private:
    QString m_name;
    int m_type;
    bool m_enabled = true;
    QString m_fieldCondition;
    QString m_recordCondition;
    int m_editStyle = esNone;
    QColor m_color;
    QString m_mergeExpr;
    int m_horz = -1;
};

class KRVReadonlyRule : public KRVGridRule
{
public:
    KRVReadonlyRule() : KRVGridRule(grtReadOnly) {}
};

class KRVEditFormRule : public KRVGridRule
{
public:
    KRVEditFormRule() : KRVGridRule(grtEditForm) {}
};

class KRVAlignmentRule : public KRVGridRule
{
public:
    KRVAlignmentRule() : KRVGridRule(grtAlignment) {}
};
