// Renova: finishes an upgrade of the installed program and restarts Quillon.
#include "MessageBoxReporter.h"
#include "UpgradeRun.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    UpgradeRunOptions options;
    options.programDir = QCoreApplication::applicationDirPath();
    MessageBoxReporter reporter;
    return runUpgrade(options, reporter);
}
