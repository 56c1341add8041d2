#pragma once
// Delegate of the procedure-colour grid: the colour editor in the finish
// colour column, on "Procedure" rows only.
#include <QVTDefaultItemDelegate.h>

class PXMMatterTrackCkrDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    explicit PXMMatterTrackCkrDelegate(QObject *parent = nullptr) : QVTDefaultItemDelegate(parent) {}

    // Data column 1 is the finish colour (after the row-number column).
    int editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const override;
    using QVTDefaultItemDelegate::editStyle;
};
