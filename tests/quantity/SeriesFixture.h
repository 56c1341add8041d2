#pragma once
// The curve toolkit over the quantity fixture: tasks with state and
// amount, other fees, a weekend calendar with extra rest days, and reads
// of the per-day rows.
#include "QuantityFixture.h"

#include <PXMScheduleChartCalcToolkit.h>

#include <QMap>

namespace quantitytest {

class SeriesFixture : public QuantityFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Saturdays and Sundays rest, plus the given dates ("yyyy-MM-dd;...").
    void calendar(const QString &restDates = QString());
    QVTRecord scheduled(quint64 id, const QString &planStart, const QString &planEnd, double amount,
                        const QString &realStart = QString(), const QString &realEnd = QString(), int relateState = 1);
    QVTRecord otherFee(quint64 id, const QString &planPay, const QString &realPay, double amount);

    static QVTTable table(PXMScheduleChartCalcToolkit &kit, const char *name);
    // Per-day amounts of one half: date -> PAmount or RAmount.
    static QMap<QDate, double> daily(PXMScheduleChartCalcToolkit &kit, bool plan);
    // Per-day quantities of a detail table ("ScheduleBQRes" by DimensionID,
    // "ScheduleEDORes" by EDO and Unit): date -> key -> quantity.
    static QMap<QDate, QMap<QString, double>> dailyDetails(PXMScheduleChartCalcToolkit &kit, const char *detail,
                                                             bool plan);

private:
    QString m_userID;
};

} // namespace quantitytest
