#pragma once
// SpreadsheetML workbooks (the XML ".xls" the office suites' spreadsheet
// programs read) written as bytes to a device, in pieces of about a
// megabyte: styles, sheets with their column widths, rows, cells of text,
// number or flag with their merges and style, and row breaks. Cells are
// data of their type, never formulas; characters XML 1.0 does not allow are
// left out of every text.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <vector>

class QIODevice;

// A sheet name the programs take: "\\/?*[]:" become "_", at most 31
// characters, trimmed; "Sheet1" for none.
QString spreadsheetSheetName(const QString &title);

class SpreadsheetXmlWriter
{
public:
    struct Border
    {
        const char *position; // "Left", "Top", "Right", "Bottom"
        int weight;           // 1 to 3
    };
    struct Style
    {
        QString id;
        const char *horizontal = nullptr; // "Left", "Center", "Right"; none when null
        const char *vertical = nullptr;   // "Top", "Center", "Bottom"; none when null
        bool wrapText = false;
        QVector<Border> borders;
        QString fontName; // none when empty
        double fontSize = 0; // points; none when 0
        bool bold = false;
    };
    enum class Type { None, String, Number, Boolean };

    explicit SpreadsheetXmlWriter(QIODevice *device);

    void beginWorkbook(const QVector<Style> &styles);
    // Widths in points.
    void beginSheet(const QString &name, const QVector<double> &columnWidths);
    // A height in points; none when negative.
    void beginRow(double height = -1);
    // A cell of the column (1 for the first). A String cell of empty text
    // holds no data; a Boolean's value is 0 or 1. styleId: none when empty.
    void cell(int column, Type type, const QString &text, double value = 0, int mergeAcross = 0, int mergeDown = 0,
              const QString &styleId = QString());
    void endRow();
    // rowBreaks: the rows (from 0) that start a new page.
    void endSheet(const std::vector<int> &rowBreaks = {});
    // Writes the rest; false when a write failed.
    bool endWorkbook();

private:
    void appendText(const QString &text, bool attribute);
    void flush();

    QIODevice *m_device;
    QByteArray m_out;
    bool m_written = true;
    std::vector<QByteArray> m_openings; // "<ss:Cell ss:Index=..." of each column
};
