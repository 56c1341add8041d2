// The pie chart layer: angles, slice labels, legend texts and export.
#include <Chart.h>
#include <ChartPieSeries.h>
#include <TestPaths.h>

#include <QChart>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <gtest/gtest.h>

using namespace Qtitan;

namespace {

QString markerText(Chart &chart, ChartDataPoint *point)
{
    for (QtCharts::QLegendMarker *m : chart.chart()->legend()->markers()) {
        auto *pie = qobject_cast<QtCharts::QPieLegendMarker *>(m);
        if (pie && pie->slice() == point->slice())
            return pie->label();
    }
    return QStringLiteral("<no marker>");
}

} // namespace

TEST(ChartTest, RotationCoversAFullTurnFromTheAngle)
{
    ChartPieSeries series;
    series.setRotation(45);
    EXPECT_DOUBLE_EQ(series.series()->pieStartAngle(), 45.0);
    EXPECT_DOUBLE_EQ(series.series()->pieEndAngle(), 405.0);
}

TEST(ChartTest, LegendKeepsItsTextAfterTheLabel)
{
    Chart chart;
    chart.legend()->setVisible(true);
    auto *series = new ChartPieSeries;
    series->setRotation(45);
    chart.appendSeries(series);
    ChartDataPoint *a = series->add(12, true, QString());
    a->setLegendText(QStringLiteral("未开始"));
    a->setLabel(QStringLiteral("未开始  12"));
    a->setColor(QColor(192, 192, 192));
    // Legend text given before the series joins the chart.
    auto *other = new ChartPieSeries;
    ChartDataPoint *b = other->add(3, true, QString());
    b->setLegendText(QStringLiteral("正常完成"));
    b->setLabel(QStringLiteral("正常完成  3"));
    chart.appendSeries(other);

    EXPECT_EQ(a->label(), QStringLiteral("未开始  12"));
    EXPECT_EQ(markerText(chart, a), QStringLiteral("未开始"));
    EXPECT_EQ(markerText(chart, b), QStringLiteral("正常完成"));
    EXPECT_EQ(a->color(), QColor(192, 192, 192));
    EXPECT_TRUE(chart.legend()->isVisible());

    chart.resize(400, 300);
    const QString path = testsupport::artifactPath(QStringLiteral("charts-pie.png"));
    ASSERT_TRUE(chart.exportToFile(path));
    EXPECT_GT(QFileInfo(path).size(), 0);

    chart.clearSeries();
    EXPECT_TRUE(chart.series().empty());
    EXPECT_TRUE(chart.chart()->series().isEmpty());
}

TEST(ChartTest, InvalidColourKeepsTheThemeColour)
{
    Chart chart;
    auto *series = new ChartPieSeries;
    chart.appendSeries(series);
    ChartDataPoint *p = series->add(1, true, QString());
    const QColor theme = p->color();
    p->setColor(QColor());
    EXPECT_EQ(p->color(), theme);
}
