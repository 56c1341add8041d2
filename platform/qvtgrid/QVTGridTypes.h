#pragma once
// Codes of the grid component. Values are the ones layouts and callers pass.
#include <QColor>
#include <QString>

// Editor of a cell.
enum XEditStyle {
    esNone = 0,           // no editor
    esSimple = 1,         // line edit
    esDropDown = 2,       // combo box (enumeration captions or initComboBox)
    esMemo = 3,           // line edit for longer text
    esEllipsisButton = 4, // line edit with a "..." button (ellipsisButtonClicked)
    esDate = 6,           // date editor handing day numbers
    esCheckBox = 8,       // check box painted in the cell, toggled by click
    esSlider = 10,        // slider 0..100
    esColor = 12          // colour picker
};

// Kinds of grid rules.
enum KRVRuleType {
    grtEditStyle = 1,     // editor of matching cells
    grtBackColor = 2,     // background of matching cells
    grtMerge = 3,         // equal MergeExpr values of adjacent rows shown once
    grtHide = 4,          // matching cells show nothing and are read-only
    grtFontColor = 5,     // foreground of matching cells
    grtReadOnly = 6,      // matching cells are read-only
    grtAlignment = 7,     // horizontal alignment of matching cells (HorzAlignment)
    grtEditForm = 18      // matching cells are edited in place with the default editor
};

// Column width policy.
enum KRVAutoWrapType {
    cstNone = 0,
    cstSuitColWidth = 1,  // text elided to the column
    cstFitColWidth = 2,   // text wrapped to the column width, rows grow to fit
    cstSuitRowHeight = 3  // rows grow to fit the wrapped text
};

namespace qvtgrid {
// Colour value of a layout: 0x00BBGGRR; negative values (system colours)
// and -1 give an invalid colour, meaning "default".
QColor layoutColor(qint64 value);
bool parseBool(const QString &text, bool fallback);
}
