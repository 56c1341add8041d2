#pragma once
// A grid layout: columns, title rows, table settings and frame settings.
// Built in code (createQVTGridSetting) or read from a ".KQZ" file or
// resource, an XML document of this shape (attributes optional):
//
//   <GridSetting Version="2.2.6" FixedCols="1" LeftMargin="2" RightMargin="2"
//       TopMargin="2" BottomMargin="2" InvalidValueLabel="!非法值"
//       GridLineWidth="1" GridColor="-16777211" Editing="True" ColMoving="False"
//       ReturnKeyAsTab="False" ShowAsTree="True" AllowCopyPaste="True"
//       AllowSort="False" CellFilling="False">
//     <ColSettings>
//       <ColSetting DisplayWidth="31" AutoWrapType="cstSuitColWidth" Identity="no"/>
//     </ColSettings>
//     <TitleRows>
//       <TitleRow RowHeight="20">
//         <TitleCell Caption="名称" MergeId="1" BackColor="15266047" FontStyle="1"/>
//       </TitleRow>
//     </TitleRows>
//     <TableSettings>
//       <TableSetting RefTableName="quillon" RefDatabaseName="DB"
//           PrimaryKeyFieldName="id" ParentKeyFieldName="parent_id"
//           SelfFieldName="" MasterFieldName="" IsTree="True"
//           IsTreeWithMasterView="True" DefRowHeight="18" BackColor="13824223">
//         <FieldSettings>
//           <FieldSetting DisplayExpr="=name" EditFieldName="name" ExtraData=""
//               EditStyle="1" ReadOnly="False" HorzAlignment="0" FontStyle="0"/>
//         </FieldSettings>
//         <GridRules>
//           <GridRule Name="" RuleType="grtEditStyle" Enabled="True"
//               FieldCondition="EditFieldName = 'kind'" RecordCondition="kind &lt;&gt; 0"
//               EditStyle="2" Color="255" MergeExpr=""/>
//         </GridRules>
//         <TotalRows>
//           <TotalRow RowHeight="18">
//             <TotalCell Column="3" Expr="=Grid.Sum(total)" HorzAlignment="2" FontStyle="1"/>
//           </TotalRow>
//         </TotalRows>
//       </TableSetting>
//     </TableSettings>
//   </GridSetting>
//
// Colours are 0x00BBGGRR integers; RuleType is a name (grtEditStyle,
// grtBackColor, grtMerge, grtHide, grtFontColor, grtReadOnly, grtEditForm)
// or its number; AutoWrapType is cstNone, cstSuitColWidth, cstFitColWidth or
// cstSuitRowHeight (the last two wrap the text and grow the row to fit).
#include "KRVColSetting.h"
#include "KRVTableSetting.h"
#include "KRVTitleRow.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <memory>
#include <vector>

class QVTGridSetting
{
public:
    QVTGridSetting() = default;
    QVTGridSetting(const QVTGridSetting &) = delete;
    QVTGridSetting &operator=(const QVTGridSetting &) = delete;

    // A new empty layout; the caller owns it until handed to a data source.
    static QVTGridSetting *createQVTGridSetting() { return new QVTGridSetting; }
    // Reads a layout file or ":/" resource. Throws KRVException naming the
    // layout when it is missing, not XML or not a grid layout.
    static std::unique_ptr<QVTGridSetting> loadFromFile(const QString &path);
    static std::unique_ptr<QVTGridSetting> loadFromXml(const QByteArray &xml, const QString &name);

    // The file the layout came from ("" when built in code).
    QString name() const { return m_name; }
    void setName(const QString &n) { m_name = n; }

    int colCount() const { return int(m_cols.size()); }
    // Also resizes the title rows and field settings to the count.
    void setColCount(int n);
    KRVColSetting *colSettings(int index) const
    {
        return index >= 0 && index < colCount() ? m_cols[size_t(index)].get() : nullptr;
    }
    // Column by identity, -1 when none.
    int columnOfIdentity(const QString &identity) const;

    int titleRowCount() const { return int(m_titles.size()); }
    void setTitleRowCount(int n);
    KRVTitleRow *titleRows(int index) const
    {
        return index >= 0 && index < titleRowCount() ? m_titles[size_t(index)].get() : nullptr;
    }

    int tableSettingCount() const { return int(m_tables.size()); }
    void setTableSettingCount(int n);
    KRVTableSetting *tableSettings(int index) const
    {
        return index >= 0 && index < tableSettingCount() ? m_tables[size_t(index)].get() : nullptr;
    }
    KRVTableSetting *addTableSetting();

    QString version() const { return m_version; }
    void setVersion(const QString &v) { m_version = v; }
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int n) { m_fixedCols = n; }
    int leftMargin() const { return m_margins[0]; }
    int topMargin() const { return m_margins[1]; }
    int rightMargin() const { return m_margins[2]; }
    int bottomMargin() const { return m_margins[3]; }
    void setMargins(int left, int top, int right, int bottom) { m_margins[0] = left, m_margins[1] = top, m_margins[2] = right, m_margins[3] = bottom; }
    QString invalidValueLabel() const { return m_invalidLabel; }
    void setInvalidValueLabel(const QString &l) { m_invalidLabel = l; }
    int gridLineWidth() const { return m_gridLineWidth; }
    void setGridLineWidth(int w) { m_gridLineWidth = w; }
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &c) { m_gridColor = c; }
    bool editing() const { return m_editing; }
    void setEditing(bool on) { m_editing = on; }
    bool colMoving() const { return m_colMoving; }
    void setColMoving(bool on) { m_colMoving = on; }
    bool returnKeyAsTab() const { return m_returnAsTab; }
    void setReturnKeyAsTab(bool on) { m_returnAsTab = on; }
    bool showAsTree() const { return m_showAsTree; }
    void setShowAsTree(bool on) { m_showAsTree = on; }
    bool allowCopyPaste() const { return m_allowCopy; }
    void setAllowCopyPaste(bool on) { m_allowCopy = on; }
    bool allowSort() const { return m_allowSort; }
    void setAllowSort(bool on) { m_allowSort = on; }
    bool cellFilling() const { return m_cellFilling; }
    void setCellFilling(bool on) { m_cellFilling = on; }

private:
    QString m_name;
    QString m_version = QStringLiteral("2.2.6");
    std::vector<std::unique_ptr<KRVColSetting>> m_cols;
    std::vector<std::unique_ptr<KRVTitleRow>> m_titles;
    std::vector<std::unique_ptr<KRVTableSetting>> m_tables;
    int m_fixedCols = 0;
    int m_margins[4] = {2, 2, 2, 2};
    QString m_invalidLabel = QStringLiteral("!非法值");
    int m_gridLineWidth = 1;
    QColor m_gridColor;
    bool m_editing = true;
    bool m_colMoving = false;
    bool m_returnAsTab = false;
    bool m_showAsTree = true;
    bool m_allowCopy = true;
    bool m_allowSort = false;
    bool m_cellFilling = false;
};
