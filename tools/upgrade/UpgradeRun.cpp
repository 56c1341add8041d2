/*
 * Replaces the twins first and starts the program only if no target failed, so a partly replaced
 * program is not launched from here. Both kinds of failure end in a message, not in the exit code.
 */
#include "UpgradeRun.h"

#include "UpgradeReporter.h"

#include <QDir>
#include <QProcess>

bool startDetachedProgram(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

int runUpgrade(const UpgradeRunOptions &options, UpgradeReporter &reporter)
{
    TwinReplacer replacer(options.programDir, options.wait);
    replacer.run();

    const QString title = QStringLiteral("提示");
    if (!replacer.failures().isEmpty()) {
        reporter.information(title, QStringLiteral("文件") + replacer.failures().join(QLatin1Char('\n'))
                                        + QStringLiteral("升级失败，请联系Korvan实施人员！"));
        return 0;
    }

    // An absolute programName is kept as it is; a relative one is resolved against programDir.
    const QString program = QDir(options.programDir).absoluteFilePath(options.programName);
    const bool started = options.start ? options.start(program) : startDetachedProgram(program);
    if (!started)
        reporter.information(title, QStringLiteral("请重新打开Quillon!"));
    return 0;
}
