#pragma once
// The appearance grid's delegate: the solid colour is edited with the
// grid's colour editor.
#include <QVTDefaultItemDelegate.h>

namespace Sim4DModule {

class ScheSettingColorDelegate : public QVTDefaultItemDelegate
{
    Q_OBJECT
public:
    using QVTDefaultItemDelegate::QVTDefaultItemDelegate;
    using QVTDefaultItemDelegate::editStyle;
    // Data column 2 is "实体颜色".
    int editStyle(QVTCustomRowNode *node, int column, bool readOnly) const override;
};

} // namespace Sim4DModule
