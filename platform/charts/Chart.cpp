/*
 * Draws a chart widget with Qt Charts from a list of recorded series. Appended line and bar series
 * are only marked as changed; sync later discards the drawn objects and builds axes, Qt series and
 * point labels anew, while a pie enters the Qt chart at once. Building ends with
 * fitCategoryLabels, which thins the axis labels, and placeLabels, which positions the point
 * labels; both run again when the plot area changes. The drawn state is therefore current only
 * after sync.
 */
#include "Chart.h"

#include "ChartPieSeries.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCategoryAxis>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QHash>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace Qtitan {

void ChartLegend::setVisible(bool on)
{
    m_legend->setVisible(on);
}

bool ChartLegend::isVisible() const
{
    return m_legend->isVisible();
}

Chart::Chart(QWidget *parent)
    : QWidget(parent), m_chart(new QtCharts::QChart), m_view(new QtCharts::QChartView(m_chart, this)),
      m_legend(m_chart->legend())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // The view covers the whole chart.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_legend.setVisible(false);
    connect(m_chart, &QtCharts::QChart::plotAreaChanged, this, [this] {
        fitCategoryLabels();
        placeLabels();
    });
}

Chart::~Chart()
{
    clearSeries();
    for (ChartTitle *t : m_titles)
        delete t;
}

void Chart::appendTitle(ChartTitle *title)
{
    if (!title)
        return;
    m_titles.push_back(title);
    const ChartTitle *first = m_titles.front();
    m_chart->setTitleFont(first->font());
    m_chart->setTitle(first->text());
}

void Chart::appendSeries(AbstractSeries *series)
{
    if (!series)
        return;
    m_series.push_back(series);
    // The pie has to be in the Qt chart before attach, because attach applies legend texts to
    // markers that exist only once the legend knows the series.
    if (auto *pie = dynamic_cast<ChartPieSeries *>(series))
        m_chart->addSeries(pie->series());
    series->attach(this);
    seriesChanged();
}

void Chart::clearSeries()
{
    removeDrawn();
    for (AbstractSeries *s : m_series) {
        // removeSeries hands the QPieSeries back, so the Qt chart no longer refers to it when its
        // ChartPieSeries is deleted below.
        if (auto *pie = dynamic_cast<ChartPieSeries *>(s))
            m_chart->removeSeries(pie->series());
        s->detach();
        delete s;
    }
    m_series.clear();
    m_setCategories.clear();
    m_setCategoryLabels.clear();
    m_dirty = false;
}

void Chart::setCategories(const QStringList &categories, const QStringList &labels)
{
    m_setCategories = categories;
    m_setCategoryLabels = labels;
    seriesChanged();
}

std::vector<Chart2DSeries *> Chart::series2D() const
{
    std::vector<Chart2DSeries *> out;
    for (AbstractSeries *s : m_series)
        if (auto *s2 = dynamic_cast<Chart2DSeries *>(s))
            out.push_back(s2);
    return out;
}

// Changes in a row share one rebuild: appending three series and then setting categories makes
// four calls here but posts one timer. With this as its context, the callback is dropped if the
// chart is destroyed first.
void Chart::seriesChanged()
{
    m_dirty = true;
    if (m_syncPosted)
        return;
    m_syncPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPosted = false;
        sync();
    });
}

// Labels go first because each holds a pointer to the Qt series it is mapped through. Taking a
// series or an axis out of the Qt chart returns its ownership, hence the deletes. Pies are not in
// m_drawn and stay.
void Chart::removeDrawn()
{
    for (Label &l : m_labels)
        delete l.item;
    m_labels.clear();
    for (QtCharts::QAbstractSeries *s : m_drawn) {
        m_chart->removeSeries(s);
        delete s;
    }
    m_drawn.clear();
    for (QtCharts::QAbstractAxis *a : m_chart->axes()) {
        m_chart->removeAxis(a);
        delete a;
    }
    m_axisX = nullptr;
    m_axisCategories.clear();
    m_axisLabels.clear();
    m_shownCategoryLabels.clear();
    // A computed step is at least 1, so zero makes the next fitCategoryLabels fill the new axis.
    m_labelStep = 0;
}

void Chart::sync()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    removeDrawn();
    std::vector<Chart2DSeries *> all = series2D();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Chart2DSeries *s) { return !s->isVisible(); }), all.end());
    if (all.empty())
        return;

    QStringList categories;
    QStringList labels;
    QHash<QString, int> index;
    // The first mention of a category fixes its position and label; repeats are ignored. Where
    // labels is shorter than categories, value(i) returns an empty string and the category text is
    // used.
    auto addCategory = [&](const QString &category, const QString &label) {
        if (index.contains(category))
            return;
        index.insert(category, categories.size());
        categories << category;
        labels << (label.isEmpty() ? category : label);
    };
    for (int i = 0; i < m_setCategories.size(); ++i)
        addCategory(m_setCategories.at(i), m_setCategoryLabels.value(i));
    // Starting from zero keeps the zero line in range even when every value lies on one side of
    // it.
    double low = 0.0, high = 0.0;
    for (const Chart2DSeries *s : all)
        for (const Chart2DSeries::Point &p : s->points()) {
            addCategory(p.category, QString());
            if (std::isfinite(p.value)) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }

    // Categories sit at 0, 1, 2 ...; their labels are placed on these
    // values once the plot area's width is known.
    m_axisCategories = categories;
    m_axisLabels = labels;
    m_shownCategoryLabels = QStringList();
    m_axisX = new QtCharts::QCategoryAxis;
    m_axisX->setLabelsPosition(QtCharts::QCategoryAxis::AxisLabelsPositionOnValue);
    m_axisX->setStartValue(-0.5);
    // Each category has one unit centred on its index: three span -0.5 to 2.5. With none the range
    // is -0.5 to 0.5, not empty.
    m_axisX->setRange(-0.5, std::max(1, int(categories.size())) - 0.5);
    auto *axisX = m_axisX;
    // Ticks on round steps (1, 2 or 5 times a power of ten) from zero, or
    // from a round value under zero; a little room above for the labels.
    auto *axisY = new QtCharts::QValueAxis;
    // Values from -20 to 80 have a span of 100 and ask for -25 to 85; values from 0 to 80 ask for
    // 0 to 84. If all are zero the range is 0 to 1, so it does not collapse.
    const double span = high - low;
    axisY->setRange(low - (low < 0 ? span * 0.05 : 0.0), high + (span > 0 ? span * 0.05 : 1.0));
    axisY->applyNiceNumbers();
    m_chart->addAxis(axisX, Qt::AlignBottom);
    m_chart->addAxis(axisY, Qt::AlignLeft);

    std::vector<const Chart2DSeries *> bars;
    for (const Chart2DSeries *s : all)
        if (s->kind() == Chart2DSeries::Bar)
            bars.push_back(s);
    QtCharts::QBarSeries *barSeries = nullptr;
    if (!bars.empty()) {
        barSeries = new QtCharts::QBarSeries;
        for (const Chart2DSeries *s : bars) {
            auto *set = new QtCharts::QBarSet(s->name());
            // One value per category, zero where the series has no point, keeps a value's place in
            // the set equal to its category index.
            QVector<double> values(categories.size(), 0.0);
            for (const Chart2DSeries::Point &p : s->points())
                values[index.value(p.category)] += p.value;
            for (double v : values)
                set->append(v);
            if (s->color().isValid())
                set->setColor(s->color());
            barSeries->append(set);
        }
        m_chart->addSeries(barSeries);
        barSeries->attachAxis(axisX);
        barSeries->attachAxis(axisY);
        m_drawn.push_back(barSeries);
    }

    int barIndex = 0;
    for (const Chart2DSeries *s : all) {
        QtCharts::QAbstractSeries *drawn = barSeries;
        double offset = 0.0;
        if (s->kind() == Chart2DSeries::Line) {
            auto *line = new QtCharts::QLineSeries;
            line->setName(s->name());
            if (s->color().isValid())
                line->setColor(s->color());
            for (const Chart2DSeries::Point &p : s->points())
                line->append(index.value(p.category), p.value);
            m_chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
            m_drawn.push_back(line);
            drawn = line;
        } else {
            const double width = barSeries->barWidth();
            const int n = int(bars.size());
            // The centre of this series' bar within its group: with a width of 0.5 and two bar
            // series the offsets are -0.125 and 0.125. barIndex matches the order of the sets,
            // since bars was filtered from all.
            offset = -width / 2 + (barIndex + 0.5) * width / n;
            ++barIndex;
        }
        for (const Chart2DSeries::Point &p : s->points()) {
            auto *item = new QGraphicsSimpleTextItem(s->label()->text(p.value), m_chart);
            item->setVisible(s->label()->isVisible());
            item->setZValue(10);
            m_labels.push_back({item, drawn, index.value(p.category) + offset, p.value, s->label()->isVisible()});
        }
    }
    fitCategoryLabels();
    placeLabels();
}

// The labels of every step-th category, step the smallest that leaves each
// label the room of its text and a gap of a line's height to the next.
void Chart::fitCategoryLabels()
{
    // Changing the axis labels can alter the plot area and so lead back here through
    // plotAreaChanged; m_fitting stops that inner call.
    if (!m_axisX || m_fitting)
        return;
    const int n = m_axisLabels.size();
    const double width = m_chart->plotArea().width();
    int step = 1;
    if (width > 0 && n > 0) {
        const QFontMetricsF metrics(m_axisX->labelsFont());
        double widest = 0.0;
        for (const QString &label : m_axisLabels)
            widest = std::max(widest, metrics.horizontalAdvance(label));
        // With a width of 400 and ten categories a slot is 40; a widest label of 70 and a line
        // height of 16 need 86, so step is 3.
        const double slot = width / n;
        step = std::max(1, int(std::ceil((widest + metrics.height()) / slot)));
    }
    if (step == m_labelStep)
        return;
    m_fitting = true;
    m_labelStep = step;
    for (const QString &label : m_axisX->categoriesLabels())
        m_axisX->remove(label);
    m_shownCategoryLabels = QStringList();
    for (int i = 0; i < n; ++i) {
        QString shown;
        // The last categories have a label only with room for a whole step;
        // the axis keeps one place per label text: a repeated text is left out.
        const bool room = i == 0 || i + step <= n;
        // With ten categories and a step of 3, indices 0, 3 and 6 can have labels; 9 cannot, as 9
        // + 3 exceeds 10.
        if (i % step == 0 && room && !m_axisX->categoriesLabels().contains(m_axisLabels.at(i))) {
            shown = m_axisLabels.at(i);
            m_axisX->append(shown, i);
        }
        m_shownCategoryLabels << shown;
    }
    m_fitting = false;
}

void Chart::placeLabels()
{
    // Once the chart has a plot area, labels stay inside it (never over an
    // axis and its labels): one that would pass the top edge goes under its
    // point, one at either end is moved in, one that still does not fit
    // stays hidden.
    const QRectF plot = m_chart->plotArea();
    const bool laidOut = !plot.isEmpty();
    std::vector<Label *> byX;
    byX.reserve(m_labels.size());
    for (Label &l : m_labels) {
        const QPointF at = m_chart->mapToPosition(QPointF(l.x, l.y), l.series);
        const QSizeF size = l.item->boundingRect().size();
        QPointF pos(at.x() - size.width() / 2, at.y() - size.height() - 2);
        if (laidOut) {
            if (pos.y() < plot.top())
                pos.setY(at.y() + 2);
            // A label wider than the plot ends up at the left edge and is then hidden by the
            // contains test below.
            pos.setX(std::max(plot.left(), std::min(pos.x(), plot.right() - size.width())));
        }
        l.item->setPos(pos);
        byX.push_back(&l);
    }
    // Labels never overlap: from left to right, a label that would cover
    // one already shown stays hidden.
    std::stable_sort(byX.begin(), byX.end(), [](const Label *a, const Label *b) { return a->x < b->x; });
    std::vector<QRectF> shown;
    for (Label *l : byX) {
        const QRectF box(l->item->pos(), l->item->boundingRect().size());
        // Only labels already shown block others: with boxes from 0 to 30, 20 to 50 and 40 to 70
        // at one height, the second is hidden and the third shown. Visibility is set both ways, so
        // a hidden label can return when the plot grows.
        const bool clash = laidOut && (!plot.contains(box) || std::any_of(shown.cbegin(), shown.cend(), [&](const QRectF &r) {
                                           return r.intersects(box);
                                       }));
        l->item->setVisible(l->wanted && !clash);
        if (l->wanted && !clash)
            shown.push_back(box);
    }
}

std::vector<QGraphicsSimpleTextItem *> Chart::labelItems() const
{
    // The items stay owned by the chart; these pointers hold only until the next rebuild or
    // clearSeries.
    std::vector<QGraphicsSimpleTextItem *> out;
    out.reserve(m_labels.size());
    for (const Label &l : m_labels)
        out.push_back(l.item);
    return out;
}

void Chart::showEvent(QShowEvent *event)
{
    sync();
    QWidget::showEvent(event);
}

bool Chart::exportToFile(const QString &path)
{
    sync();
    // A chart not shown yet lays out while its first picture is taken; the
    // labels follow the plot area only then, so such a picture is taken again.
    const QRectF before = m_chart->plotArea();
    QPixmap picture = m_view->grab();
    if (m_chart->plotArea() != before)
        picture = m_view->grab();
    // The format is given outright, so the path's extension plays no part.
    return picture.save(path, "PNG");
}

} // namespace Qtitan
