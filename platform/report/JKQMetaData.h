#pragma once
// A report template (".jkq" XML, see README.md): cell formats, the page
// header, detail and footer grids, options, the paper and the water mark.
// Elements and attributes the engine does not know are kept and written back.
#include "JKQWaterMark.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>
#include <QXmlStreamAttributes>
#include <memory>

// An element kept as read (name, attributes, text, children).
struct JKQXmlNode {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QList<JKQXmlNode> children;
};

struct JKQCellFormat {
    int leftLine = 0;   // line widths in 0.1 mm; 0 = no line
    int topLine = 0;
    int rightLine = 0;
    int bottomLine = 0;
    int horzAlign = 1;  // 1 left, 2 right, 3 centred
    int vertAlign = 2;  // 1 top, 2 centred, 3 bottom
    bool wordWrap = true;
    QString fontName;   // "" = the engine's CJK font
    double fontSize = 9; // points
    bool bold = false;
    QXmlStreamAttributes otherAttributes;
    QList<JKQXmlNode> other;
};

struct JKQCell {
    QString text;       // literal text with "[table.field]" and "[#Page]" bindings
    int format = 0;     // 1-based index into the formats, 0 = none
    QXmlStreamAttributes otherAttributes;
    QList<JKQXmlNode> other;
};

struct JKQGrid {
    QVector<int> colWidths;  // 0.1 mm; 0 = shares the width left inside the margins
    QVector<int> rowHeights; // 0.1 mm; the least height, taller when text wraps
    QVector<QVector<JKQCell>> cells;
    QXmlStreamAttributes otherAttributes;
    QList<JKQXmlNode> other;

    int rowCount() const { return rowHeights.size(); }
    int colCount() const { return colWidths.size(); }
    void resize(int rows, int cols);
    JKQCell &cell(int row, int col) { return cells[row][col]; }
    const JKQCell &cell(int row, int col) const { return cells[row][col]; }
};

struct JKQBand {
    int displayType = 1; // 1 every page, 0 hidden
    JKQGrid grid;
    QXmlStreamAttributes otherAttributes;
    QList<JKQXmlNode> other;
};

struct JKQPageSetting {
    int orientation = 0; // 0 portrait, 1 landscape
    int paperNum = 9;    // 9 = A4
    int paperWidth = 2100; // 0.1 mm, as for portrait
    int paperHeight = 2968;
    int leftMargin = 150;
    int topMargin = 150;
    int rightMargin = 150;
    int bottomMargin = 150;
    int binding = 0;
    QXmlStreamAttributes otherAttributes;

    // The page as printed (landscape swaps the sides), 0.1 mm.
    int pageWidth() const { return orientation == 1 ? paperHeight : paperWidth; }
    int pageHeight() const { return orientation == 1 ? paperWidth : paperHeight; }
};

class JKQMetaData
{
public:
    // Limits for templates from outside.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;
    static constexpr int maxRows = 10000;
    static constexpr int maxCols = 256;

    // The empty A4 report: four formats, header and footer 2 x 4, detail 5 x 5.
    static JKQMetaData emptyReport();
    // Null with the reason on a bad, too large or hostile file.
    static std::shared_ptr<JKQMetaData> fromFile(const QString &fileName, QString *error = nullptr);
    static std::shared_ptr<JKQMetaData> fromData(const QByteArray &data, QString *error = nullptr);
    QByteArray toData() const;
    // Written atomically; the old file stays when the write fails.
    bool save(const QString &fileName, QString *error = nullptr) const;

    JKQWaterMark *waterMark() { return &m_waterMark; }
    const JKQWaterMark *waterMark() const { return &m_waterMark; }
    QString option(const QString &name) const;
    void setOption(const QString &name, const QString &value);
    // The format of a cell, null for 0 or an index out of range.
    const JKQCellFormat *format(int index) const;

    QString version = QStringLiteral("1.0.0");
    QString engineVersion = QStringLiteral("1.0.0");
    QString name;
    QString description;
    QVector<JKQCellFormat> formats;
    JKQBand header;
    JKQBand detail;
    JKQBand footer;
    QVector<QPair<QString, QString>> options; // of the first Option, in file order
    QList<JKQXmlNode> moreOptions;            // any further Option elements, whole
    JKQPageSetting pageSetting;
    bool outerRim = false;
    QXmlStreamAttributes otherAttributes;
    QList<JKQXmlNode> other; // unknown elements under Report
    // Unknown elements inside Option, PageSetting, OuterRim, WaterMark and
    // CellFormats (before its first format), by that element's name.
    QMap<QString, QList<JKQXmlNode>> otherInside;

private:
    JKQWaterMark m_waterMark;
};
