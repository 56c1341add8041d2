// SQL dialect of executeSQL, evaluated on the in-memory tables.
#include "KRVException.h"
#include "QVTData_p.h"
#include "QVTExpr_p.h"
#include "QVTModel.h"

QVTTable QVTModel::executeSQL(const QString &statement, bool, bool)
{
    throw KRVException(QStringLiteral("SQL not available: %1").arg(statement), KRVException::General);
}
