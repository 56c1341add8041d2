/*
 * Turns a laid-out chart into plain strings, so that a test can compare its data and its geometry
 * without looking at pixels. One function reads the recorded series, the other measures the drawn
 * chart and returns a text for each fault. The second needs a chart that already has its size and
 * layout, since it works from the plot area and the item positions.
 */
#include "ChartRecords.h"

#include <Chart.h>

#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>

QStringList chartSeries(Qtitan::Chart *chart, bool withFormat)
{
    QStringList out;
    for (Qtitan::Chart2DSeries *s : chart->series2D()) {
        QStringList points;
        const QStringList labels = s->labelTexts();
        // Points and label texts are matched by index, so a series needs at least as many labels
        // as points.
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

QStringList chartLayoutFaults(Qtitan::Chart *chart)
{
    QStringList faults;
    QtCharts::QChart *drawn = chart->chart();
    const QRectF plot = drawn->plotArea();
    const QStringList shown = chart->categoryLabels();
    const QList<QtCharts::QAbstractAxis *> axes = drawn->axes(Qt::Horizontal);
    // Without a plot area, labels or an axis there is nothing to measure, and returning no faults
    // would pass for a good layout.
    if (plot.isEmpty() || shown.isEmpty() || axes.isEmpty())
        return {QStringLiteral("not laid out")};
    const QFontMetricsF metrics(axes.front()->labelsFont());
    const double slot = plot.width() / shown.size();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].isEmpty())
            continue;
        // An empty label leaves its place to the one before it. With slots 50 wide and labels at 0
        // and 3 only, label 0 has (3-0)*50 = 150.
        int next = i + 1;
        while (next < shown.size() && shown[next].isEmpty())
            ++next;
        const double room = (next - i) * slot;
        if (metrics.horizontalAdvance(shown[i]) > room)
            faults << QStringLiteral("%1 wider than %2").arg(shown[i]).arg(room);
    }
    const std::vector<QGraphicsSimpleTextItem *> own = chart->labelItems();
    for (QGraphicsSimpleTextItem *label : own)
        if (label->isVisible() && !plot.contains(QRectF(label->pos(), label->boundingRect().size())))
            faults << QStringLiteral("value %1 outside the plot").arg(label->text());
    // The axis texts are found by searching the whole scene for text items containing the ellipsis
    // character.
    for (QGraphicsItem *item : drawn->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (text && text->isVisible() && text->toPlainText().contains(QChar(0x2026)))
            faults << QStringLiteral("%1 cut short").arg(text->toPlainText());
    }
    return faults;
}
