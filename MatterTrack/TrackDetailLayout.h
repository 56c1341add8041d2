#pragma once
// The grid layout of the tracking details: seven fixed columns, a column per
// expand column and two per procedure under two title rows.
#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QVTRecord.h>

class QVTGridSetting;
class TrackDetailTable;

namespace TrackDetailLayout {

// Half the caption's pixel width plus 30, at least 90.
int widthForCaptionPixels(int pixels);
int columnWidth(const QString &caption, const QFontMetrics &metrics);

// One column: width, field setting and the two title cells.
void setGridColumn(QVTGridSetting *setting, int column, const QString &caption1, const QString &caption2, int mergeId,
                   const QString &fieldName, const QFontMetrics &metrics);

// The item's expand columns in ascending order_no, one per order_no (the
// later record of equal ones).
QList<QVTRecord> gridExpandColumns(quint64 itemId);

// The whole layout for the table's current plan; the caller owns it.
QVTGridSetting *createGridSetting(const TrackDetailTable &table, const QFontMetrics &metrics);

} // namespace TrackDetailLayout
