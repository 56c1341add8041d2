#pragma once
// A data source whose columns come from a grid layout: a ".KQZ" file or
// resource (setGridSettingFileName) or one built in code (setGridSetting).
// Table setting i describes view node i (the last one serves any further
// views); its names are hints, the views decide the tables.
//
// A bad layout (missing, not XML, unknown field names) leaves the grid
// without columns and rows; errorString() names the layout and the field
// and the same text goes to the warning log.
#include "QVTDataSource.h"
#include "QVTGridSetting.h"

#include <memory>
#include <vector>

class QVTGridExpression;

class QVTGridDataSource : public QVTDataSource
{
    Q_OBJECT
public:
    explicit QVTGridDataSource(QObject *parent = nullptr);
    ~QVTGridDataSource() override;

    void setGridSettingFileName(const QString &fileName);
    QString gridSettingFileName() const { return m_fileName; }
    // Takes ownership.
    void setGridSetting(QVTGridSetting *setting);
    QVTGridSetting *gridSetting() const { return m_setting.get(); }
    // Applies changes made to the layout after it was set.
    void reloadGridSetting();
    QString errorString() const { return m_error; }

    int columnCount() const override;
    QVariant cellData(QVTCustomRowNode *node, int column, int role) const override;
    bool setCellData(QVTCustomRowNode *node, int column, const QVariant &value) override;
    bool isCellEditable(QVTCustomRowNode *node, int column) const override;
    int cellEditStyle(QVTCustomRowNode *node, int column) const override;
    QVariant headerData(int column, int role) const override;
    QVTField cellField(QVTCustomRowNode *node, int column) const override;
    // The field setting of a cell (null when none).
    KRVFieldSetting *fieldSetting(QVTCustomRowNode *node, int column) const;
    // Field a column sorts by: its edit field or its "=field" display field.
    QString columnSortField(int column) const override;
    // Text of a footer cell (TotalRows of the first table setting).
    QString totalText(int totalRow, int column) const;
    int totalRowCount() const;

signals:
    void layoutError(const QString &message);

protected:
    QVTViewInfo placement(int index) const override;
    void viewsChanged() override;
    // Compiles again when a shown table's fields changed (schema edits).
    void beforeBuild() override;

private:
    struct Column;
    struct Rule;
    struct Level;
    void compile();
    void fail(const QString &message);
    const Column *column(const QVTCustomRowNode *node, int column) const;
    bool ruleApplies(const Rule &r, const QVTCustomRowNode *node) const;
    QVariant baseAttribute(const Column &c, QVTCustomRowNode *node, int role) const;
    bool hidden(const Column &c, QVTCustomRowNode *node) const;
    bool mergedWithPrevious(const Column &c, QVTCustomRowNode *node) const;

    QString m_fileName;
    std::unique_ptr<QVTGridSetting> m_setting;
    std::vector<std::unique_ptr<Level>> m_levels; // one per view node
    std::vector<char> m_editable;                 // per column: an edit field in some level
    QString m_error;
};
