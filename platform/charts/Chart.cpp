#include "Chart.h"

#include "ChartPieSeries.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QPieSeries>
#include <QVBoxLayout>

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
    m_view->setRenderHint(QPainter::Antialiasing);
    m_legend.setVisible(false);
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

void Chart::appendSeries(ChartPieSeries *series)
{
    if (!series)
        return;
    m_series.push_back(series);
    m_chart->addSeries(series->series());
    series->attach(this);
}

void Chart::clearSeries()
{
    for (ChartPieSeries *s : m_series) {
        m_chart->removeSeries(s->series());
        s->m_chart = nullptr;
        delete s;
    }
    m_series.clear();
}

bool Chart::exportToFile(const QString &path)
{
    return m_view->grab().save(path, "PNG");
}

} // namespace Qtitan
