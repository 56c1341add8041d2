#include "QvtFields.h"

namespace testsupport {

QVTFieldSchema addField(QVTTable t, int kind, const QString &name, int dataType, const QString &master)
{
    QVTFieldSchema f = t.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    if (!master.isEmpty())
        f.foreignKeySchema().setMasterTableName(master);
    return f;
}

} // namespace testsupport
