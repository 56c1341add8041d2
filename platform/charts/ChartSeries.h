#pragma once
// Series of the chart: the common part (colour, point labels) and the 2D
// series whose points sit on a category axis (lines and bars). Every
// series records what it was given, so that callers and tests can read
// back names, colours, label formats, label texts and points.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Qtitan {

class Chart;
class AbstractSeries;

// The point labels of a series: a printf-like number format ("%.4f") and
// the visibility.
class ChartSeriesLabel
{
public:
    explicit ChartSeriesLabel(AbstractSeries *series) : m_series(series) {}
    // "%.Nf", "%d" and "%g" forms are understood; anything else shows the
    // shortest text of the value.
    void setFormat(const QString &format);
    QString format() const { return m_format; }
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    QString text(double value) const;

private:
    AbstractSeries *m_series;
    QString m_format;
    bool m_visible = true;
};

class AbstractSeries
{
public:
    AbstractSeries();
    virtual ~AbstractSeries();
    AbstractSeries(const AbstractSeries &) = delete;
    AbstractSeries &operator=(const AbstractSeries &) = delete;

    ChartSeriesLabel *label() { return &m_label; }
    const ChartSeriesLabel *label() const { return &m_label; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // A hidden series stays on the chart but is not drawn.
    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    Chart *chart() const { return m_chart; }

protected:
    friend class Chart;
    friend class ChartSeriesLabel;
    virtual void attach(Chart *chart) { m_chart = chart; }
    virtual void detach() { m_chart = nullptr; }
    virtual void labelsChanged() { changed(); }
    virtual void colorChanged() { changed(); }
    // Tells the chart that what it draws of this series is out of date.
    void changed();

    Chart *m_chart = nullptr;
    QColor m_color;
    bool m_visible = true;
    ChartSeriesLabel m_label;
};

// Points of a value at a category text, in the order added.
class Chart2DSeries : public AbstractSeries
{
public:
    enum Kind { Line, Bar };
    struct Point
    {
        double value;
        QString category;
    };

    virtual Kind kind() const = 0;
    void setName(const QString &name);
    QString name() const { return m_name; }
    void addAxisPointY(double value, const QString &category);
    const QVector<Point> &points() const { return m_points; }
    // The label text of every point, formatted as the chart shows it.
    QStringList labelTexts() const;

private:
    QString m_name;
    QVector<Point> m_points;
};

class ChartLineSeries : public Chart2DSeries
{
public:
    Kind kind() const override { return Line; }
};

// Bars of all bar series of a chart stand side by side per category.
class ChartBarSeries : public Chart2DSeries
{
public:
    Kind kind() const override { return Bar; }
};

} // namespace Qtitan
