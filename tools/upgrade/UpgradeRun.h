#pragma once

#include "TwinReplacer.h"

#include <QString>
#include <functional>

class UpgradeReporter;

struct UpgradeRunOptions
{
    // Folder whose twins are applied and where Quillon lives.
    QString programDir;
    // Name of the program started after a complete upgrade.
    QString programName = QStringLiteral("Quillon");
    // Wait between removal attempts; empty means upgradeWait.
    TwinReplacer::Wait wait;
    // Starts a program without arguments; empty means a detached QProcess.
    std::function<bool(const QString &program)> start;
};

// Replaces every twin under the program folder, then starts the program or
// reports the files that were not replaced. Returns the exit code (always 0).
int runUpgrade(const UpgradeRunOptions &options, UpgradeReporter &reporter);

// Starts the program detached, with no arguments and no shell.
bool startDetachedProgram(const QString &program);
