#include "PXMTrendCurveDelegate.h"

#include <QVTGridTypes.h>

int PXMTrendCurveDelegate::editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const
{
    // Columns 5 and 6 (after the row number): plan and real colour. A
    // read-only cell keeps no editor.
    if ((dataColumn == 5 || dataColumn == 6) && !readOnly)
        return esColor;
    return QVTDefaultItemDelegate::editStyle(node, dataColumn, readOnly);
}
