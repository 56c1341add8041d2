/*
 * Finds a field by linear search; the first match in field order wins.
 */
#include "JKQDataSource.h"

int JKQDataSource::fieldIndex(const QString &name) const
{
    const int n = fieldCount();
    for (int i = 0; i < n; ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
