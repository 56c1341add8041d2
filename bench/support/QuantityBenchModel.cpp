/*
 * Turns the command line into a scale, the scale into row counts, and those into a workspace and
 * data set, each member built from ones declared before it.
 */
#include "QuantityBenchModel.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace {

double scaleOf(int argc, char **argv, double defaultScale)
{
    // Text that is no number converts to 0 and is raised to 0.001, as are zero and negative
    // scales; that still gives 10 tasks and 20 bills.
    return argc > 1 ? std::max(0.001, QString::fromLocal8Bit(argv[1]).toDouble()) : defaultScale;
}

quantitydata::DataSetSize sizeOf(double scale, int days)
{
    quantitydata::DataSetSize size;
    size.tasks = int(10000 * scale);
    size.elements = int(100000 * scale);
    size.bills = int(20000 * scale);
    size.days = days;
    size.scopeRows = int(1000000 * scale);
    size.relateRows = int(1000000 * scale);
    return size;
}

} // namespace

QuantityBenchModel::QuantityBenchModel(int argc, char **argv, double defaultScale, int days, quint32 seed)
    : scale(scaleOf(argc, argv, defaultScale)), size(sizeOf(scale, days)),
      space(m_dir.filePath(QStringLiteral("model.db"))), data(size, seed)
{
}

bool QuantityBenchModel::isOpen() const
{
    if (space.isOpen())
        return true;
    std::fprintf(stderr, "cannot create the model database\n");
    return false;
}

void QuantityBenchModel::generate()
{
    data.generate(space.mainDb, space.consultDb, space.modelDb, *space.manager);
}
