#pragma once
// One level of the grid: the table it shows (by position of the view; the
// names are hints), its keys, field settings per column, rules and totals.
//
// Trees: ParentKeyFieldName (with PrimaryKeyFieldName) links rows of the
// same table; SelfFieldName/MasterFieldName link a row of this level to the
// row of the level above whose MasterFieldName equals its SelfFieldName.
#include "KRVFieldSetting.h"
#include "KRVGridRule.h"

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

// A cell of a footer row: "=Grid.Sum(field)" or a text.
struct KRVTotalCell {
    int column = 0;
    QString expr;
    int horzAlignment = -1;
    int fontStyle = 0;
};

struct KRVTotalRow {
    int rowHeight = 18;
    std::vector<KRVTotalCell> cells;
};

class KRVTableSetting
{
public:
    QString refTableName() const { return m_table; }
    void setRefTableName(const QString &n) { m_table = n; }
    QString refDatabaseName() const { return m_db; }
    void setRefDatabaseName(const QString &n) { m_db = n; }
    QString primaryKeyFieldName() const { return m_pk; }
    void setPrimaryKeyFieldName(const QString &n) { m_pk = n; }
    QString parentKeyFieldName() const { return m_parent; }
    void setParentKeyFieldName(const QString &n) { m_parent = n; }
    QString selfFieldName() const { return m_self; }
    void setSelfFieldName(const QString &n) { m_self = n; }
    QString masterFieldName() const { return m_master; }
    void setMasterFieldName(const QString &n) { m_master = n; }
    bool isTree() const { return m_isTree; }
    void setIsTree(bool on) { m_isTree = on; }
    bool isTreeWithMasterView() const { return m_withMaster; }
    void setIsTreeWithMasterView(bool on) { m_withMaster = on; }
    int defRowHeight() const { return m_rowHeight; }
    void setDefRowHeight(int h) { m_rowHeight = h; }
    QColor backColor() const { return m_back; }
    void setBackColor(const QColor &c) { m_back = c; }

    int fieldSettingCount() const { return int(m_fields.size()); }
    void setFieldSettingCount(int n)
    {
        n = n < 0 ? 0 : n;
        while (fieldSettingCount() > n)
            m_fields.pop_back();
        while (fieldSettingCount() < n)
            m_fields.push_back(std::make_unique<KRVFieldSetting>());
    }
    KRVFieldSetting *fieldSettings(int index) const
    {
        return index >= 0 && index < fieldSettingCount() ? m_fields[size_t(index)].get() : nullptr;
    }

    int ruleCount() const { return int(m_rules.size()); }
    KRVGridRule *rules(int index) const
    {
        return index >= 0 && index < ruleCount() ? m_rules[size_t(index)].get() : nullptr;
    }
    // Takes ownership; index 0 puts the rule in front.
    void insertRule(int index, KRVGridRule *rule)
    {
        if (!rule)
            return;
        index = index < 0 || index > ruleCount() ? ruleCount() : index;
        m_rules.insert(m_rules.begin() + index, std::unique_ptr<KRVGridRule>(rule));
    }
    void addRule(KRVGridRule *rule) { insertRule(ruleCount(), rule); }

    std::vector<KRVTotalRow> &totalRows() { return m_totals; }
    const std::vector<KRVTotalRow> &totalRows() const { return m_totals; }

private:
    QString m_table;
    QString m_db = QStringLiteral("DB");
    QString m_pk;
    QString m_parent;
    QString m_self;
    QString m_master;
    bool m_isTree = false;
    bool m_withMaster = false;
    int m_rowHeight = 20;
    QColor m_back;
    std::vector<std::unique_ptr<KRVFieldSetting>> m_fields;
    std::vector<std::unique_ptr<KRVGridRule>> m_rules;
    std::vector<KRVTotalRow> m_totals;
};
