#pragma once
// What one column shows and edits for the rows of one table setting.
//
// DisplayExpr: "=" followed by an expression of the table engine ("=name",
// "=@RowNo", "=&kind" for an enumeration's caption, "=IIF(...)"); text
// without "=" is shown as it stands. EditFieldName: the field written by
// the cell's editor ("&kind" edits an enumeration by its captions); no edit
// field means read-only.
#include "KRVCellFormat.h"

#include <QString>
#include <memory>

class KRVFieldSetting
{
public:
    QString displayExpr() const { return m_displayExpr; }
    void setDisplayExpr(const QString &e) { m_displayExpr = e; }
    QString editFieldName() const { return m_editField; }
    void setEditFieldName(const QString &f) { m_editField = f; }
    QString extraData() const { return m_extraData; }
    void setExtraData(const QString &d) { m_extraData = d; }
    // -1: chosen from the edit field's type.
    int editStyle() const { return m_editStyle; }
    void setEditStyle(int s) { m_editStyle = s; }
    bool editTextIsDisplayText() const { return m_editIsDisplay; }
    void setEditTextIsDisplayText(bool on) { m_editIsDisplay = on; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }
    // Takes ownership.
    void setCellFormat(KRVCellFormat *format) { m_format.reset(format); }
    KRVCellFormat *cellFormat() const { return m_format.get(); }

private:
    QString m_displayExpr;
    QString m_editField;
    QString m_extraData;
    int m_editStyle = -1;
    bool m_editIsDisplay = false;
    bool m_readOnly = false;
    std::unique_ptr<KRVCellFormat> m_format;
};
