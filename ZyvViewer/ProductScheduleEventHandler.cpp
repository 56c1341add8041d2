/*
 * Answers the grid's cell queries for one column of the schedule table, replacing the cell's value
 * with a picture or nothing. The table engine evaluates the lateness expression against the row's
 * record on each such query, so no result is cached and changed dates show at the next query.
 */
#include "ProductScheduleEventHandler.h"

#include <KRVException.h>
#include <QDebug>
#include <QPixmap>
#include <QVTCustomRowNode.h>
#include <QVTRecord.h>
#include <QVTTable.h>

namespace {
// The table engine's DaysBetween is a distance: the order is tested apart,
// so an early start is no warning.
const QString kLate = QStringLiteral(
    "IIF( (plan_customer_code is not NULL) and (start_date_plan is not NULL) and (start_date_real is not NULL) "
    "and (start_date_real > start_date_plan) and (DaysBetween( start_date_plan, start_date_real ) > 0), '1', '' )");
}

ProductScheduleEventHandler::ProductScheduleEventHandler(int warningColumn) : m_warningColumn(warningColumn) {}

ProductScheduleEventHandler::~ProductScheduleEventHandler() = default;

QString ProductScheduleEventHandler::warningPicture()
{
    return QStringLiteral(":/ZyvViewer/Res/Pic/ZyvViewer/warning_16x16.png");
}

void ProductScheduleEventHandler::onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &,
                                                   const QVTRecord &record, int role, QVariant &value)
{
    Q_UNUSED(node);
    if (column != m_warningColumn || record.isNull() || record.table().name() != QLatin1String("schedule"))
        return;
    if (role != Qt::DisplayRole && role != Qt::DecorationRole)
        return;
    // Stays empty when the evaluation throws, so a failing expression shows no warning instead of
    // breaking the painting of the grid.
    QString late;
    try {
        late = record.evalExpr(kLate).asString();
    } catch (const KRVException &e) {
        qDebug() << e.message();
    }
    // The display role gets an empty text, so the column shows the picture alone; other roles
    // returned earlier with their value untouched.
    if (role == Qt::DecorationRole)
        value = late == QLatin1String("1") ? QVariant(QPixmap(warningPicture())) : QVariant();
    else
        value = QString();
}
