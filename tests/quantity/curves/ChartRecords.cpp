#include "ChartRecords.h"

#include <Chart.h>

QStringList chartSeries(Qtitan::Chart *chart, bool withFormat)
{
    QStringList out;
    for (Qtitan::Chart2DSeries *s : chart->series2D()) {
        QStringList points;
        const QStringList labels = s->labelTexts();
        for (int i = 0; i < s->points().size(); ++i)
            points << s->points().at(i).category + QLatin1Char('=') + labels.at(i);
        QString text = (s->kind() == Qtitan::Chart2DSeries::Bar ? QStringLiteral("bar ") : QString()) +
                       (s->isVisible() ? QString() : QStringLiteral("hidden ")) + s->name() + QLatin1Char('|') +
                       s->color().name();
        if (withFormat)
            text += QLatin1Char('|') + s->label()->format();
        out << text + QLatin1Char('|') + points.join(QLatin1Char(' '));
    }
    return out;
}
