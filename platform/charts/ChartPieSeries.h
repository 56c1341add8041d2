#pragma once
// A pie series: one data point per slice, with a slice label and a legend
// text of its own.
#include "ChartSeries.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace QtCharts {
class QPieSeries;
class QPieSlice;
} // namespace QtCharts

namespace Qtitan {

class Chart;
class ChartPieSeries;

class ChartDataPoint
{
public:
    ChartDataPoint(ChartPieSeries *series, QtCharts::QPieSlice *slice) : m_series(series), m_slice(slice) {}
    double value() const;
    void setLabel(const QString &label);
    QString label() const;
    // The legend shows this text in place of the label.
    void setLegendText(const QString &text);
    QString legendText() const { return m_legendText; }
    void setColor(const QColor &color);
    QColor color() const;
    QtCharts::QPieSlice *slice() const { return m_slice; }

private:
    friend class ChartPieSeries;
    void applyLegendText();

    ChartPieSeries *m_series;
    QtCharts::QPieSlice *m_slice;
    QString m_legendText;
};

class ChartPieSeries : public AbstractSeries
{
public:
    ChartPieSeries();
    ~ChartPieSeries() override;
    ChartPieSeries(const ChartPieSeries &) = delete;
    ChartPieSeries &operator=(const ChartPieSeries &) = delete;

    // The first slice starts at the angle (degrees, clockwise from twelve
    // o'clock) and the pie closes a full turn later.
    void setRotation(int degrees);
    int rotation() const { return m_rotation; }
    // A slice of the value; an invalid colour keeps the theme's colour.
    ChartDataPoint *add(double value, bool visible, const QString &label, const QColor &color = QColor());
    int count() const { return int(m_points.size()); }
    ChartDataPoint *point(int index) const { return m_points.at(size_t(index)).get(); }

    QtCharts::QPieSeries *series() const { return m_series; }

private:
    friend class Chart;
    friend class ChartDataPoint;
    void attach(Chart *chart) override;
    void labelsChanged() override;
    void colorChanged() override {}
    void applyLegendTexts();

    QtCharts::QPieSeries *m_series;
    int m_rotation = 0;
    std::vector<std::unique_ptr<ChartDataPoint>> m_points;
};

} // namespace Qtitan
