/*
 * Setters store the new value and pass a notice upwards: from a label to its series, and from the
 * series to its chart while it is attached to one. Label texts are not kept but worked out from
 * the current format on each request.
 */
#include "ChartSeries.h"

#include "Chart.h"

#include <QRegularExpression>

namespace Qtitan {

void ChartSeriesLabel::setFormat(const QString &format)
{
    m_format = format;
    m_series->labelsChanged();
}

void ChartSeriesLabel::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_series->labelsChanged();
}

QString ChartSeriesLabel::text(double value) const
{
    // Only the number forms are taken from the format; the text around
    // them is kept as it stands.
    static const QRegularExpression number(QStringLiteral("%(\\.(\\d{1,2}))?([fdg])"));
    const QRegularExpressionMatch m = number.match(m_format);
    if (!m.hasMatch())
        return QString::number(value);
    QString n;
    // Group 2 is empty when the format names no precision, which then falls back to 6. With "%d",
    // 2.5 rounds to 3.
    const QChar conv = m.captured(3).at(0);
    if (conv == QLatin1Char('f'))
        n = QString::number(value, 'f', m.captured(2).isEmpty() ? 6 : m.captured(2).toInt());
    else if (conv == QLatin1Char('d'))
        n = QString::number(qRound64(value));
    else
        n = QString::number(value, 'g', m.captured(2).isEmpty() ? 6 : qMax(1, m.captured(2).toInt()));
    QString out = m_format;
    out.replace(m.capturedStart(0), m.capturedLength(0), n);
    // Doubled percent signs shrink only once the number is in: "%.0f%%" turns 50 into "50%%" and
    // then "50%".
    return out.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The label only keeps the pointer here, so handing it a series still under construction does no
// harm.
AbstractSeries::AbstractSeries() : m_label(this) {}

AbstractSeries::~AbstractSeries() = default;

void AbstractSeries::setColor(const QColor &color)
{
    m_color = color;
    colorChanged();
}

void AbstractSeries::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed();
}

void AbstractSeries::changed()
{
    if (m_chart)
        m_chart->seriesChanged();
}

void Chart2DSeries::setName(const QString &name)
{
    m_name = name;
    changed();
}

void Chart2DSeries::addAxisPointY(double value, const QString &category)
{
    m_points.append({value, category});
    changed();
}

QStringList Chart2DSeries::labelTexts() const
{
    QStringList out;
    out.reserve(m_points.size());
    for (const Point &p : m_points)
        out << label()->text(p.value);
    return out;
}

} // namespace Qtitan
