#pragma once
// The series a curve chart records, as text for comparisons.
#include <QStringList>

namespace Qtitan {
class Chart;
}

// Every 2D series of the chart in order, as
// "[bar ][hidden ]name|colour[|label format]|category=label ...".
QStringList chartSeries(Qtitan::Chart *chart, bool withFormat = true);
