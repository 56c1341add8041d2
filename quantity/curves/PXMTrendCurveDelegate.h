#pragma once
// The curve grid's delegate: the two colour columns edit with the colour
// editor.
#include <QVTDefaultItemDelegate.h>

class PXMTrendCurveDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    using QVTDefaultItemDelegate::QVTDefaultItemDelegate;
    using QVTDefaultItemDelegate::editStyle;
    int editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const override;
};
