/*
 * Blanks the cells of the expand data table whose text does not parse as their column's type. The
 * overload without arguments fetches the table from the open project and hands it to the other,
 * which walks the rows, gets each column's type through the master record and asks fits about the
 * value. Two hashes that live for one call spare repeated lookups and parses.
 */
#include "ExpandValues.h"

#include "MirelProject.h"

#include <QDateTime>
#include <QHash>
#include <QVTField.h>
#include <QVTFieldSchemas.h>
#include <QVTRecord.h>

namespace ExpandValues {

bool fits(int columnType, const QString &value)
{
    // Empty fits every type, so a cell cleared once is not counted again by a later run.
    if (value.isEmpty())
        return true;
    if (columnType == 2)
        return QDateTime::fromString(value, Qt::ISODate).isValid();
    if (columnType == 3) {
        bool ok = false;
        value.toDouble(&ok);
        return ok;
    }
    return true;
}

int clearInvalid(QVTTable expandData)
{
    if (expandData.isNull() || expandData.name() != QLatin1String("matter_track_detail_expand_data"))
        return 0;
    const QString columnField = QStringLiteral("expand_column_id");
    const QVTFieldSchemas fields = expandData.tableSchema().fieldSchemas();
    const int valueIndex = fields.indexOf(QStringLiteral("value"));
    const int columnIndex = fields.indexOf(columnField);
    if (valueIndex < 0 || columnIndex < 0)
        return 0;
    // Column types by the column record, looked up once per column.
    QHash<quint64, int> types;
    // Date columns repeat their texts, and a date parse looks up the local
    // time zone: each distinct text is parsed once.
    QHash<QString, bool> dates;
    int cleared = 0;
    for (int i = 0; i < expandData.recordCount(); ++i) {
        QVTRecord row = expandData.records(i);
        const quint64 columnId = row.asUInt64(columnIndex);
        auto known = types.constFind(columnId);
        if (known == types.constEnd()) {
            const QVTRecord column = row.findField(columnField).masterRecord();
            // -1 stands for a column without a record: it is cached like a real type, and its rows
            // are skipped below.
            known = types.insert(columnId, column.isNull() ? -1 : column.asInteger(QStringLiteral("type")));
        }
        if (*known != 2 && *known != 3)
            continue;
        const QString value = row.asString(valueIndex);
        bool ok;
        // Empty texts take the other branch, where fits accepts them at once.
        if (*known == 2 && !value.isEmpty()) {
            auto date = dates.constFind(value);
            if (date == dates.constEnd())
                date = dates.insert(value, fits(2, value));
            ok = *date;
        } else {
            ok = fits(*known, value);
        }
        if (!ok) {
            row.setAsString(valueIndex, QString());
            ++cleared;
        }
    }
    return cleared;
}

int clearInvalid()
{
    MirelProject *project = MirelProject::instance();
    return project ? clearInvalid(project->table(QStringLiteral("matter_track_detail_expand_data"))) : 0;
}

} // namespace ExpandValues
