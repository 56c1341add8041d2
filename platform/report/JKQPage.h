#pragma once
// One laid-out page: cells at their place in 0.1 mm, with their text
// already broken into lines.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

struct JKQPageLine {
    QString text;
    QPointF pos; // baseline start, 0.1 mm from the page's top left
};

struct JKQPageCell {
    QRectF rect;
    int format = 0;
    int band = 0; // 0 header, 1 detail, 2 footer
    int gridRow = 0; // row and column of the template grid
    int gridCol = 0;
    QString text;     // the filled text
    QVector<JKQPageLine> lines;
};

struct JKQPage {
    int number = 1;
    double width = 0;
    double height = 0;
    QVector<JKQPageCell> cells;
    // Rows of the page's cells from top to bottom, for spreadsheets: the index
    // of the row's first cell; the last entry is cells.size().
    QVector<int> rowStarts;
};
