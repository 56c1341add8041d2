/*
 * Wraps a QPieSeries so that each slice can have a legend text different from its label. Qt keeps
 * the marker in step with the label, so the text is stored in the data point and written to the
 * marker again after a label change and on attach.
 */
#include "ChartPieSeries.h"

#include "Chart.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>

namespace Qtitan {

double ChartDataPoint::value() const
{
    return m_slice->value();
}

void ChartDataPoint::setLabel(const QString &label)
{
    m_slice->setLabel(label);
    // The legend marker follows the slice label: put the legend text back.
    applyLegendText();
}

QString ChartDataPoint::label() const
{
    return m_slice->label();
}

void ChartDataPoint::setLegendText(const QString &text)
{
    m_legendText = text;
    applyLegendText();
}

void ChartDataPoint::setColor(const QColor &color)
{
    if (color.isValid())
        m_slice->setColor(color);
}

QColor ChartDataPoint::color() const
{
    return m_slice->color();
}

void ChartDataPoint::applyLegendText()
{
    // A null text means none was set, and the marker keeps the slice label. Before attach the text
    // is only stored.
    if (!m_series->m_chart || m_legendText.isNull())
        return;
    const auto markers = m_series->m_chart->chart()->legend()->markers(m_series->series());
    for (QtCharts::QLegendMarker *marker : markers) {
        auto *pie = qobject_cast<QtCharts::QPieLegendMarker *>(marker);
        if (pie && pie->slice() == m_slice)
            pie->setLabel(m_legendText);
    }
}

ChartPieSeries::ChartPieSeries() : m_series(new QtCharts::QPieSeries) {}

ChartPieSeries::~ChartPieSeries()
{
    // While attached, the QPieSeries belongs to the Qt chart.
    if (!m_chart)
        delete m_series;
}

void ChartPieSeries::setRotation(int degrees)
{
    m_rotation = degrees;
    m_series->setPieStartAngle(degrees);
    m_series->setPieEndAngle(degrees + 360);
}

ChartDataPoint *ChartPieSeries::add(double value, bool visible, const QString &label, const QColor &color)
{
    auto *slice = new QtCharts::QPieSlice(label, value);
    m_series->append(slice);
    slice->setLabelVisible(visible);
    // Points are held by pointer, so the one returned stays valid as the vector grows.
    m_points.push_back(std::make_unique<ChartDataPoint>(this, slice));
    ChartDataPoint *point = m_points.back().get();
    point->setColor(color);
    return point;
}

void ChartPieSeries::attach(Chart *chart)
{
    m_chart = chart;
    // Texts set before the series had a chart reach their markers here.
    applyLegendTexts();
}

// One setting for the whole series replaces the visibility given to each slice in add.
void ChartPieSeries::labelsChanged()
{
    for (auto &p : m_points)
        p->m_slice->setLabelVisible(label()->isVisible());
}

void ChartPieSeries::applyLegendTexts()
{
    for (auto &p : m_points)
        p->applyLegendText();
}

} // namespace Qtitan
