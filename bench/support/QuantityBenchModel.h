#pragma once
// The generated model the quantity benches share: a workspace in a folder
// of its own and a data set at the size the benches are judged at (10,000
// tasks, 100,000 elements, 20,000 bill items, 1,000,000 bill_scope_edo and
// bill_scope_relate rows) times a scale, the first argument of the
// command line when there is one.
#include <QuantityDataSet.h>
#include <QuantityWorkspace.h>

#include <QTemporaryDir>

class QuantityBenchModel
{
public:
    QuantityBenchModel(int argc, char **argv, double defaultScale, int days, quint32 seed);

    // False, with a line on stderr, when the model database could not be made.
    bool isOpen() const;
    // Fills the workspace with the data set; the element index is left to
    // the caller, which may add rows first.
    void generate();
    // A file of that name in the model's folder.
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    const double scale;
    const quantitydata::DataSetSize size;

private:
    QTemporaryDir m_dir;

public:
    quantitydata::QuantityWorkspace space;
    quantitydata::QuantityDataSet data;
};
