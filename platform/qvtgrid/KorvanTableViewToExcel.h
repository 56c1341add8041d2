#pragma once
// Writes a grid as shown (visible rows and columns, title rows with their
// merged cells, footer totals) to a spreadsheet file: SpreadsheetML 2003
// XML, which spreadsheet programs open under the ".xls" name, or an Office
// Open XML workbook when the name ends in ".xlsx".
#include <QString>
#include <QVector>
#include <vector>

class KRVTableView;

class KorvanTableViewToExcel
{
public:
    struct Cell {
        QString text;
        bool number = false;
        bool boolean = false;
        double value = 0;
        int mergeAcross = 0;
        int mergeDown = 0;
        bool title = false;
        bool covered = false; // inside another cell's merge
    };
    using Row = std::vector<Cell>;

    // Template to start from; "" for none. False when a named one is missing.
    bool load(const QString &templateName);
    void setTableView(KRVTableView *view) { m_view = view; }
    void setSelectedRowsOnly(bool on) { m_selectedOnly = on; }
    void setTitleRows(bool on) { m_titles = on; }
    void setFooterRows(bool on) { m_footer = on; }
    // Builds the sheet from the grid; false without a grid.
    bool doExport(const QString &sheetTitle);
    // Writes the workbook atomically; false when it cannot be written.
    bool save(const QString &fileName);
    QString errorString() const { return m_error; }

    // Flags: selected rows only, open the file afterwards, write the title
    // rows, write the footer rows.
    static bool execute(KRVTableView *view, const QString &fileName, const QString &title, bool selectedOnly = false,
                        bool openAfterwards = false, bool titleRows = true, bool footerRows = true);

    const std::vector<Row> &rows() const { return m_rows; }
    const QVector<int> &columnWidths() const { return m_widths; }

private:
    KRVTableView *m_view = nullptr;
    bool m_selectedOnly = false;
    bool m_titles = true;
    bool m_footer = true;
    QString m_title;
    std::vector<Row> m_rows;
    QVector<int> m_widths;
    QString m_error;
};
