// The chart layer: pie angles, slice labels, legend texts, line and bar
// series on one category axis, point labels and export.
#include <Chart.h>
#include <ChartPieSeries.h>
#include <PictureMatch.h>
#include <TestPaths.h>

#include <ChartSeries.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Qtitan;

namespace {

// Finds the legend entry belonging to a point through their common pie slice and returns the text
// shown there, which may differ from the slice's own label. The fallback text equals no expected
// one, so a missing entry fails with a readable message.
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

// The end angle has to move along with the start: 45 + 360 = 405. Were it left at 360, the pie
// would have a gap of 45 degrees.
TEST(ChartTest, RotationCoversAFullTurnFromTheAngle)
{
    ChartPieSeries series;
    series.setRotation(45);
    EXPECT_DOUBLE_EQ(series.series()->pieStartAngle(), 45.0);
    EXPECT_DOUBLE_EQ(series.series()->pieEndAngle(), 405.0);
}

// Label and legend text are separate: a label set later must not replace the legend text. Point a
// is filled in after its series joined the chart, point b before, when the chart's legend has no
// entry for it yet, so the text must be kept until then.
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

    // Both lists have to be emptied, the layer's own series and those of the Qt chart beneath.
    chart.clearSeries();
    EXPECT_TRUE(chart.series().empty());
    EXPECT_TRUE(chart.chart()->series().isEmpty());
}

// The view covers the chart: the chart's picture is the view's, pixel for
// pixel, with nothing of what lay under the chart.
TEST(ChartTest, ThePictureOfTheChartIsThatOfItsView)
{
    QWidget parent;
    // Neither slice is magenta, so parts of the chart that let the background through would stand
    // out in the comparison.
    parent.setStyleSheet(QStringLiteral("background: rgb(255, 0, 255);"));
    auto *chart = new Chart(&parent);
    chart->legend()->setVisible(true);
    auto *series = new ChartPieSeries;
    series->setRotation(45);
    chart->appendSeries(series);
    series->add(12, true, QStringLiteral("未开始  12"))->setColor(QColor(192, 192, 192));
    series->add(3, true, QStringLiteral("正常完成  3"))->setColor(QColor(0, 176, 80));
    // Leaves a margin of 5 on each side of the 410 by 310 parent, so the chart has the parent's
    // background around and beneath it.
    chart->setGeometry(5, 5, 400, 300);
    parent.resize(410, 310);
    // Brings the Qt chart up to date before either picture is taken, so that both show the same
    // state.
    chart->sync();
    const QImage whole = chart->grab().toImage();
    const QImage view = chart->view()->grab().toImage();
    ASSERT_EQ(whole.size(), QSize(400, 300));
    // Smoothed edges and text may round a channel 2 units apart, no pixel further.
    EXPECT_TRUE(testsupport::picturesMatch(whole, view, 2, 0));
}

TEST(ChartTest, InvalidColourKeepsTheThemeColour)
{
    Chart chart;
    auto *series = new ChartPieSeries;
    chart.appendSeries(series);
    ChartDataPoint *p = series->add(1, true, QString());
    // Read before the invalid colour is set, as the theme picks the value and the test cannot know
    // it beforehand.
    const QColor theme = p->color();
    p->setColor(QColor());
    EXPECT_EQ(p->color(), theme);
}

// Formats look like printf but always receive a double. So "%d" rounds 7.6 to 8 instead of cutting
// it to 7, "%s" and an empty format give the plain number, "%%" gives one percent sign, and text
// around the placeholder is kept.
TEST(ChartTest, LabelFormatsAsTable)
{
    struct Case
    {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {"%.4f", 12.3456, "12.3456"}, {"%.4f", 1.0 / 3.0, "0.3333"}, {"%.3f", -2.5, "-2.500"},
        {"%.0f", 2.6, "3"},           {"%d", 7.6, "8"},              {"", 0.25, "0.25"},
        {"共%.2f万元", 3.14159, "共3.14万元"}, {"%s", 1.5, "1.5"},     {"%.4f%%", 1.5, "1.5000%"},
    };
    for (const Case &c : cases) {
        ChartLineSeries s;
        s.label()->setFormat(QString::fromUtf8(c.format));
        EXPECT_EQ(s.label()->text(c.value), QString::fromUtf8(c.text)) << c.format;
    }
}

// Two line series overlap in one category: the first has January and February, the second February
// and March. They have to share one axis of three categories, and the labels have to follow the
// points through hiding and resizing.
TEST(ChartTest, LinesAndBarsShareTheCategoriesAndDrawTheirLabels)
{
    Chart chart;
    chart.resize(600, 400);
    auto *plan = new ChartLineSeries;
    plan->setName(QStringLiteral("计划(万元)"));
    plan->label()->setFormat(QStringLiteral("%.4f"));
    plan->setColor(Qt::blue);
    chart.appendSeries(plan);
    plan->addAxisPointY(1.5, QStringLiteral("2024年1月"));
    plan->addAxisPointY(2.25, QStringLiteral("2024年2月"));
    auto *real = new ChartLineSeries;
    real->label()->setFormat(QStringLiteral("%.4f"));
    chart.appendSeries(real);
    real->addAxisPointY(0.5, QStringLiteral("2024年2月"));
    real->addAxisPointY(4, QStringLiteral("2024年3月"));
    chart.sync();

    // One category axis over the categories in the order first met.
    const auto axes = chart.chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(chart.categories(),
              (QStringList{QStringLiteral("2024年1月"), QStringLiteral("2024年2月"), QStringLiteral("2024年3月")}));
    // The second series' points sit at the shared indexes.
    auto drawn = chart.chart()->series();
    ASSERT_EQ(drawn.size(), 2);
    auto *realLine = qobject_cast<QtCharts::QLineSeries *>(drawn.at(1));
    ASSERT_NE(realLine, nullptr);
    // February is already at index 1 thanks to the first series, and March is added as 2.
    // Numbering each series from 0 would put these points under the wrong months.
    EXPECT_EQ(realLine->points(), (QList<QPointF>{{1, 0.5}, {2, 4}}));
    EXPECT_EQ(qobject_cast<QtCharts::QLineSeries *>(drawn.at(0))->color(), QColor(Qt::blue));

    QStringList texts;
    for (QGraphicsSimpleTextItem *item : chart.labelItems())
        texts << item->text();
    // Labels come series by series in the order appended, each series in the order of its points.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1.5000"), QStringLiteral("2.2500"), QStringLiteral("0.5000"),
                                  QStringLiteral("4.0000")}));
    EXPECT_EQ(plan->labelTexts(), (QStringList{QStringLiteral("1.5000"), QStringLiteral("2.2500")}));

    plan->label()->setVisible(false);
    chart.sync();
    int visible = 0;
    for (QGraphicsSimpleTextItem *item : chart.labelItems())
        visible += item->isVisible() ? 1 : 0;
    // Only the second series' two labels remain visible, as the switch belongs to one series and
    // not to the chart.
    EXPECT_EQ(visible, 2);

    // Labels follow the plot area: a label stays above its own point.
    chart.show();
    chart.resize(900, 500);
    // Lets the resize reach the chart and its new layout be made; positions read before that would
    // belong to the old size.
    QCoreApplication::processEvents();
    QGraphicsSimpleTextItem *last = chart.labelItems().back();
    const QPointF point = chart.chart()->mapToPosition(QPointF(2, 4), chart.chart()->series().at(1));
    // Scene y grows downwards, so the label's lower edge has to have the smaller or equal y to
    // stand above the point. The last label belongs to the point (2, 4) of the second series.
    EXPECT_LE(last->pos().y() + last->boundingRect().height(), point.y());
    EXPECT_NEAR(last->pos().x() + last->boundingRect().width() / 2, point.x(), 1.0);

    chart.clearSeries();
    EXPECT_TRUE(chart.chart()->series().isEmpty());
    EXPECT_TRUE(chart.chart()->axes().isEmpty());
    EXPECT_TRUE(chart.labelItems().empty());
}

// Qt places bars side by side when they are sets of one QBarSeries, so each ChartBarSeries has to
// become a set there and not a series of its own.
TEST(ChartTest, BarSeriesBecomeSetsOfOneBarSeries)
{
    Chart chart;
    chart.resize(500, 300);
    auto *plan = new ChartBarSeries;
    plan->setName(QStringLiteral("计划(万元)"));
    plan->setColor(Qt::blue);
    chart.appendSeries(plan);
    plan->addAxisPointY(3, QStringLiteral("实体费用"));
    auto *real = new ChartBarSeries;
    real->setName(QStringLiteral("实际(万元)"));
    chart.appendSeries(real);
    real->addAxisPointY(2, QStringLiteral("实体费用"));
    real->addAxisPointY(1, QStringLiteral("措施费"));
    chart.sync();
    const auto drawn = chart.chart()->series();
    ASSERT_EQ(drawn.size(), 1);
    auto *bars = qobject_cast<QtCharts::QBarSeries *>(drawn.front());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->barSets().at(0)->label(), QStringLiteral("计划(万元)"));
    EXPECT_EQ(bars->barSets().at(0)->color(), QColor(Qt::blue));
    // A category the plan series has no point at stands at 0.
    EXPECT_EQ(bars->barSets().at(0)->count(), 2);
    EXPECT_DOUBLE_EQ(bars->barSets().at(0)->at(1), 0.0);
    EXPECT_DOUBLE_EQ(bars->barSets().at(1)->at(1), 1.0);

    const QString path = testsupport::artifactPath(QStringLiteral("charts-bars.png"));
    ASSERT_TRUE(chart.exportToFile(path));
    // A file that cannot be written is reported by the return value.
    EXPECT_FALSE(chart.exportToFile(QStringLiteral("/nonexistent-dir/x.png")));
}

// Hiding takes a series off the Qt chart together with its labels, but the layer keeps it with its
// points, so showing it again needs no new data.
TEST(ChartTest, HiddenSeriesStayOnTheChartUndrawn)
{
    Chart chart;
    chart.resize(500, 300);
    auto *plan = new ChartLineSeries;
    plan->setName(QStringLiteral("计划"));
    chart.appendSeries(plan);
    plan->addAxisPointY(3, QStringLiteral("2024年1月"));
    auto *real = new ChartLineSeries;
    real->setName(QStringLiteral("实际"));
    chart.appendSeries(real);
    real->addAxisPointY(2, QStringLiteral("2024年2月"));
    real->setVisible(false);
    chart.sync();
    EXPECT_EQ(chart.series().size(), 2u);
    // Two series are known, one is drawn.
    ASSERT_EQ(chart.chart()->series().size(), 1);
    EXPECT_EQ(chart.chart()->series().front()->name(), QStringLiteral("计划"));
    EXPECT_EQ(chart.labelItems().size(), 1u);
    // Shown again, it is drawn with its points and labels.
    real->setVisible(true);
    chart.sync();
    EXPECT_EQ(chart.chart()->series().size(), 2);
    EXPECT_EQ(chart.labelItems().size(), 2u);
}

TEST(ChartTest, ValueTicksOnRoundStepsFromZeroWhereAllArePositive)
{
    // The ranges cover different magnitudes, from 0.0031 to 5678, one that crosses zero and one
    // without any extent, where the axis still needs a step above 0.
    struct Case {
        std::vector<double> values;
    } cases[] = {{{0.3, 7.2, 10.2}}, {{0.0004, 0.0031}}, {{1234, 5678, 910}}, {{-3.2, 8.1}}, {{0, 0}}};
    for (const Case &c : cases) {
        Chart chart;
        auto *line = new ChartLineSeries;
        chart.appendSeries(line);
        for (size_t i = 0; i < c.values.size(); ++i)
            line->addAxisPointY(c.values[i], QString::number(i));
        chart.sync();
        const auto axes = chart.chart()->axes(Qt::Vertical);
        ASSERT_EQ(axes.size(), 1);
        auto *y = qobject_cast<QtCharts::QValueAxis *>(axes.front());
        ASSERT_NE(y, nullptr);
        const double low = *std::min_element(c.values.begin(), c.values.end());
        const double high = *std::max_element(c.values.begin(), c.values.end());
        const std::string what = std::to_string(low) + ".." + std::to_string(high);
        ASSERT_GT(y->tickCount(), 1) << what;
        // n ticks bound n - 1 intervals; the assertion on the tick count keeps this from dividing
        // by zero.
        const double step = (y->max() - y->min()) / (y->tickCount() - 1);
        // Strips the power of ten: a step of 0.0005 has the exponent -4 and so the mantissa 5. The
        // 1e-9 helps where log10 of an exact power comes out slightly too low, which would give 10
        // instead of 1.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6)
            << what << ": step " << step;
        if (low >= 0) {
            EXPECT_DOUBLE_EQ(y->min(), 0.0) << what;
        }
        // Counts the steps from the lower end up to zero. A minimum of -4 with a step of 2 gives
        // 2, a whole number, so zero falls on a tick.
        const double zeroTick = -y->min() / step;
        EXPECT_NEAR(zeroTick, std::round(zeroTick), 1e-6) << what << ": zero is a tick";
        EXPECT_LE(y->min(), low) << what;
        // Strictly greater, unlike the lower end, which may coincide with the lowest value.
        EXPECT_GT(y->max(), high) << what << ": room above the highest point";
    }
}

TEST(ChartTest, ValueLabelsNeverOverlap)
{
    Chart chart;
    auto *line = new ChartLineSeries;
    line->label()->setFormat(QStringLiteral("%.4f"));
    chart.appendSeries(line);
    const int days = 60;
    for (int i = 0; i < days; ++i)
        line->addAxisPointY(1.0 + i * 0.01, QString::number(i + 1));
    chart.resize(640, 400);
    chart.show();
    // Run twice, so that events posted while the first pass handles the new size are processed as
    // well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    std::vector<QRectF> shown;
    for (QGraphicsSimpleTextItem *item : chart.labelItems())
        if (item->isVisible())
            shown.emplace_back(item->pos(), item->boundingRect().size());
    // With no label visible, the loop over the pairs would pass without testing anything.
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(int(shown.size()), days) << "sixty labels do not fit side by side";
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i].intersects(shown[j])) << i << " and " << j;
    // Wider, more of them fit.
    chart.resize(1800, 400);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    int wide = 0;
    for (QGraphicsSimpleTextItem *item : chart.labelItems())
        wide += item->isVisible() ? 1 : 0;
    EXPECT_GT(wide, int(shown.size()));
}

namespace {

// The texts the chart's scene draws outside the point labels: titles,
// legend and axis labels as the axes lay them out (cut texts included).
QStringList drawnAxisTexts(Chart &chart)
{
    // The point labels are simple text items too, so they can be told from other simple texts only
    // by comparing pointers with this list.
    const std::vector<QGraphicsSimpleTextItem *> own = chart.labelItems();
    QStringList out;
    for (QGraphicsItem *item : chart.chart()->scene()->items()) {
        if (!item->isVisible())
            continue;
        // Both casts are needed: QGraphicsTextItem and QGraphicsSimpleTextItem are unrelated text
        // classes, and neither cast would find the other kind.
        if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
            out << text->toPlainText();
        else if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            if (std::find(own.begin(), own.end(), simple) == own.end())
                out << simple->text();
    }
    return out;
}

} // namespace

// Every category set for the axis stands on it, also those without points;
// the labels shown leave each other room at any width and are drawn whole.
TEST(ChartTest, CategoryLabelsFitTheirPlaceAndEveryCategoryIsOnTheAxis)
{
    Chart chart;
    QStringList days, labels;
    // March and April give 31 + 30 = 61 days, at the indexes 0 to 60.
    for (QDate d(2024, 3, 1); d <= QDate(2024, 4, 30); d = d.addDays(1)) {
        days << d.toString(Qt::ISODate);
        labels << d.toString(QStringLiteral("MM-dd"));
    }
    chart.setCategories(days, labels);
    auto *line = new ChartLineSeries;
    line->label()->setFormat(QStringLiteral("%.3f"));
    chart.appendSeries(line);
    line->addAxisPointY(0, QStringLiteral("2024-03-04"));
    line->addAxisPointY(1.5, QStringLiteral("2024-04-05"));
    line->addAxisPointY(2, QStringLiteral("其它"));
    chart.show();
    // Must stay in ascending order, as each round compares its number of labels with that of the
    // narrower chart before it.
    const int widths[] = {420, 800, 1337, 1900};
    int lastShown = 0;
    for (int width : widths) {
        SCOPED_TRACE(width);
        chart.resize(width, 300);
        QTest::qWait(0);
        QTest::qWait(0);
        // Every day of the range, then the category only a point has.
        EXPECT_EQ(chart.categories(), days + QStringList{QStringLiteral("其它")});
        auto *drawnLine = qobject_cast<QtCharts::QLineSeries *>(chart.chart()->series().front());
        ASSERT_NE(drawnLine, nullptr);
        // 4 March is day index 3 and 5 April is 31 + 4 = 35. The category found only on a point is
        // appended after the 61 days, at 61.
        EXPECT_EQ(drawnLine->points(), (QList<QPointF>{{3, 0}, {35, 1.5}, {61, 2}}));

        const QStringList shown = chart.categoryLabels();
        // There is one entry for each category, empty where the label is left out for lack of
        // room, so the position in the list is the category's index.
        ASSERT_EQ(shown.size(), days.size() + 1);
        const auto *axis = chart.chart()->axes(Qt::Horizontal).front();
        const QFontMetricsF metrics(axis->labelsFont());
        // Width of the axis that falls to one category.
        const double slot = chart.chart()->plotArea().width() / shown.size();
        QStringList expected;
        int count = 0;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].isEmpty())
                continue;
            ++count;
            expected << shown[i];
            EXPECT_EQ(shown[i], i < labels.size() ? labels[i] : QStringLiteral("其它")) << i;
            // Its place reaches to the next label shown.
            int next = i + 1;
            while (next < shown.size() && shown[next].isEmpty())
                ++next;
            if (next < shown.size()) {
                // A label may run over the places left empty after it. With slots 10 wide and
                // labels at 0 and 5, the first may take (5 - 0) * 10 = 50. The last label shown
                // has no successor and is not measured.
                EXPECT_LE(metrics.horizontalAdvance(shown[i]), (next - i) * slot) << shown[i].toStdString();
            }
        }
        ASSERT_GT(count, 1);
        EXPECT_GE(count, lastShown) << "a wider chart shows no fewer labels";
        lastShown = count;
        // What the axis draws: those labels, none cut short.
        QStringList texts;
        for (const QString &text : drawnAxisTexts(chart)) {
            bool number = false;
            // Sorts out the value axis, whose texts are plain numbers. A day such as "03-04" does
            // not parse as one and is kept.
            text.toDouble(&number);
            if (!text.isEmpty() && !number)
                texts << text;
        }
        // The scene lists its items in an order of its own, so both lists are sorted before
        // comparing. A label cut short would differ from its full text and fail here.
        texts.sort();
        expected.sort();
        EXPECT_EQ(texts, expected);
    }
    EXPECT_LT(lastShown, 62 + 1);
    // Cleared with the series.
    chart.clearSeries();
    auto *again = new ChartLineSeries;
    chart.appendSeries(again);
    again->addAxisPointY(1, QStringLiteral("2024-03-02"));
    chart.sync();
    // The categories set earlier have to be gone as well; otherwise this day would appear among
    // the 61 others.
    EXPECT_EQ(chart.categories(), QStringList{QStringLiteral("2024-03-02")});
}

