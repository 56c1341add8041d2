/*
 * Chooses the cell editor: column 1 gets the colour editor or none, and other columns keep the
 * base class's choice.
 */
#include "PXMMatterTrackCkrDelegate.h"

#include <QVTCustomRowNode.h>
#include <QVTGridTypes.h>

int PXMMatterTrackCkrDelegate::editStyle(QVTCustomRowNode *node, int dataColumn, bool readOnly) const
{
    if (dataColumn != 1)
        return QVTDefaultItemDelegate::editStyle(node, dataColumn, readOnly);
    // A missing node gives an empty record and so no editor.
    const QVTRecord record = node ? node->record() : QVTRecord();
    if (record && record.asString(QStringLiteral("craft_type")) == QLatin1String("Procedure"))
        return esColor;
    return esNone;
}
