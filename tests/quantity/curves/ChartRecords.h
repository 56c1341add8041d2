#pragma once
// The series a curve chart records, as text for comparisons.
#include <QStringList>

namespace Qtitan {
class Chart;
}

// Every 2D series of the chart in order, as
// "[bar ][hidden ]name|colour[|label format]|category=label ...".
QStringList chartSeries(Qtitan::Chart *chart, bool withFormat = true);

// What is wrong with the chart as laid out at its size, one text per
// fault: a category label wider than its place (the categories up to the
// next label shown), an axis text drawn cut short ("…"), a value label
// shown outside the plot area (over the axis and its labels).
QStringList chartLayoutFaults(Qtitan::Chart *chart);
