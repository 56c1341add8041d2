#pragma once
// A chart widget: titles on top, a legend and the series appended to it.
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace QtCharts {
class QChart;
class QChartView;
class QLegend;
} // namespace QtCharts

namespace Qtitan {

class ChartPieSeries;

class ChartTitle
{
public:
    ChartTitle() = default;
    void setFont(const QFont &font) { m_font = font; }
    QFont font() const { return m_font; }
    void setText(const QString &text) { m_text = text; }
    QString text() const { return m_text; }

private:
    QFont m_font;
    QString m_text;
};

class ChartLegend
{
public:
    explicit ChartLegend(QtCharts::QLegend *legend) : m_legend(legend) {}
    void setVisible(bool on);
    bool isVisible() const;

private:
    QtCharts::QLegend *m_legend;
};

class Chart : public QWidget
{
    Q_OBJECT
public:
    explicit Chart(QWidget *parent = nullptr);
    ~Chart() override;

    // The chart keeps the title; the first title is the chart's caption.
    void appendTitle(ChartTitle *title);
    ChartLegend *legend() { return &m_legend; }
    // Takes the series; it lives until the next clearSeries.
    void appendSeries(ChartPieSeries *series);
    void clearSeries();
    const std::vector<ChartPieSeries *> &series() const { return m_series; }

    QtCharts::QChart *chart() const { return m_chart; }
    bool exportToFile(const QString &path);

private:
    QtCharts::QChart *m_chart;
    QtCharts::QChartView *m_view;
    ChartLegend m_legend;
    std::vector<ChartTitle *> m_titles;
    std::vector<ChartPieSeries *> m_series;
};

} // namespace Qtitan
