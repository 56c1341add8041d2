#pragma once
// A chart widget: titles on top, a legend and the series appended to it.
// Line and bar series share one category axis (the categories set for it,
// then those of the points in the order first met); their Qt Charts
// objects and the point labels are rebuilt from the recorded series when
// these change. Category labels are thinned to every second, third ...
// category where they would not fit side by side.
#include "ChartSeries.h"

#include <QFont>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <vector>

class QGraphicsSimpleTextItem;

namespace QtCharts {
class QAbstractSeries;
class QCategoryAxis;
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
    void appendSeries(AbstractSeries *series);
    void clearSeries();
    const std::vector<AbstractSeries *> &series() const { return m_series; }
    // The line and bar series, in the order appended.
    std::vector<Chart2DSeries *> series2D() const;
    // The categories of the axis, in this order, each shown under its label
    // (its own text where labels has none), also those without points;
    // categories of points not among them follow. Cleared with the series.
    void setCategories(const QStringList &categories, const QStringList &labels = QStringList());
    // As drawn (after sync): every category of the axis in order, and the
    // label shown under each, empty where a label gave way to its
    // neighbours.
    QStringList categories() const { return m_axisCategories; }
    QStringList categoryLabels() const { return m_shownCategoryLabels; }

    QtCharts::QChart *chart() const { return m_chart; }
    QtCharts::QChartView *view() const { return m_view; }
    // Brings the drawn objects up to the recorded series now (otherwise
    // done once the event loop runs, and before a picture is taken).
    void sync();
    // The label items drawn, in series and point order.
    std::vector<QGraphicsSimpleTextItem *> labelItems() const;
    // Writes the chart as a PNG picture; false when it cannot be written.
    bool exportToFile(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    friend class AbstractSeries;
    void seriesChanged();
    void removeDrawn();
    void placeLabels();
    void fitCategoryLabels();

    struct Label
    {
        QGraphicsSimpleTextItem *item;
        QtCharts::QAbstractSeries *series;
        double x;
        double y;
        // The series shows its labels (the label may still give way to
        // one it would cover).
        bool wanted;
    };

    QtCharts::QChart *m_chart;
    QtCharts::QChartView *m_view;
    ChartLegend m_legend;
    std::vector<ChartTitle *> m_titles;
    std::vector<AbstractSeries *> m_series;
    std::vector<QtCharts::QAbstractSeries *> m_drawn;
    std::vector<Label> m_labels;
    QStringList m_setCategories;
    QStringList m_setCategoryLabels;
    QtCharts::QCategoryAxis *m_axisX = nullptr;
    QStringList m_axisCategories;
    QStringList m_axisLabels;
    QStringList m_shownCategoryLabels;
    int m_labelStep = 0;
    bool m_fitting = false;
    bool m_dirty = false;
    bool m_syncPosted = false;
};

} // namespace Qtitan
