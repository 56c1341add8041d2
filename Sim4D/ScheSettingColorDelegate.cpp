/*
 * Cells of column 2 get the colour editor, or none when read-only; other columns keep the default
 * style.
 */
#include "ScheSettingColorDelegate.h"

#include <QVTGridTypes.h>

namespace Sim4DModule {

int ScheSettingColorDelegate::editStyle(QVTCustomRowNode *node, int column, bool readOnly) const
{
    if (column == 2)
        return readOnly ? int(esNone) : int(esColor);
    return QVTDefaultItemDelegate::editStyle(node, column, readOnly);
}

} // namespace Sim4DModule
