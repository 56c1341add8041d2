/*
 * Runs the packer as a child process that converts a model file into a package folder, then loads
 * the result to prove it usable. translate() reads progress and missing-texture lines from the
 * process's standard output inside a local event loop, so it blocks its caller while events are
 * still handled. After the process ends, the outcome is tested in the order cancelled, failed, not
 * loadable, and each of these removes what was written.
 */
#include "LocalModelTranslator.h"

#include <ProcessRunner.h>

#include <velotrand/ModelManager.h>

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

namespace {
// Holds the path given to setProgram(); while it is empty, program() searches for the packer
// instead.
QString &programOverride()
{
    static QString p;
    return p;
}

// The package folder (when it was not there before) and the writer's
// half-written folders beside it.
void removeLeftovers(const QString &packageDir, bool existedBefore)
{
    const QFileInfo target(packageDir);
    if (!existedBefore && target.exists()) QDir(target.absoluteFilePath()).removeRecursively();
    QDir parent(target.absolutePath());
    // For a package folder named house the pattern is ".house.*.partial*": ".house.81.partial"
    // beside it is removed, other packages' folders stay. The leading dot makes the names hidden,
    // hence QDir::Hidden.
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    for (const QString &name : parent.entryList({prefix + QStringLiteral("*.partial*")},
                                                QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(parent.filePath(name)).removeRecursively();
}

// Why a written package does not load, empty when it does.
QString loadProblem(const QString &packageDir)
{
    velo_trand::ModelManager manager;
    velo_trand::AttachSceneContext context;
    if (!manager.AttachModel((packageDir + QStringLiteral("/resource/model")).toStdString(), context))
        return QString::fromStdString(manager.LastError());
    // Attaching is not enough: a package whose main scenes hold no user node is reported as a
    // problem too. Ids without a scene are skipped.
    size_t nodes = 0;
    for (const std::string &id : context.GetMainSceneIds())
        if (const auto scene = manager.FindScene(id))
            scene->ForeachUserNode([&nodes](const std::shared_ptr<velo_trand::Node> &) { ++nodes; });
    return nodes > 0 ? QString() : QObject::tr("模型中没有可显示的构件");
}
} // namespace

void LocalModelTranslator::setProgram(const QString &program) { programOverride() = program; }

QString LocalModelTranslator::program()
{
    return programOverride().isEmpty() ? ProcessRunner::locate({QStringLiteral("nodemodel-pack")}) : programOverride();
}

bool LocalModelTranslator::translate(const QString &modelFile, const QString &packageDir, QString *error,
                                     const Progress &progress, bool *cancelled, const Options &options,
                                     QStringList *missingTextures)
{
    QStringList missing;
    QString dummy;
    // Lets the code below write the message without testing for null each time.
    if (!error) error = &dummy;
    if (cancelled) *cancelled = false;
    // Has to be asked before the packer runs; afterwards an older package could not be told from a
    // new one, and the clean-up would delete it.
    const bool existedBefore = QFileInfo::exists(packageDir);
    QStringList arguments;
    if (options.yUp) arguments << QStringLiteral("--y-up");
    arguments << modelFile << packageDir;
    QProcess *p = ProcessRunner::start(program(), arguments);
    if (!p) {
        *error = QObject::tr("无法启动模型转化程序 %1").arg(program());
        return false;
    }
    bool stopped = false;
    QEventLoop loop;
    // Hands a percentage to the callback and kills the process when it returns false. The flag
    // makes that happen once and stops further callbacks; the end of the process then leaves the
    // event loop.
    auto ask = [&](int percent) {
        if (stopped || !progress || progress(percent)) return;
        stopped = true;
        p->kill();
    };
    // Output arrives in pieces that may split a line: "progress 4" followed by "2" and a line end
    // must give 42. The unfinished tail waits here for the next piece.
    QByteArray pending;
    auto readLines = [&] {
        pending += p->readAllStandardOutput();
        for (int eol; (eol = pending.indexOf('\n')) >= 0;) {
            const QByteArray line = pending.left(eol).trimmed();
            pending.remove(0, eol + 1);
            if (line.startsWith("progress "))
                ask(line.mid(9).toInt());
            else if (line.startsWith("missing texture "))
                missing << QString::fromUtf8(line.mid(16));
        }
    };
    // The loop is the context object of these connections, so they end with this call, whose local
    // variables the lambdas use.
    QObject::connect(p, &QProcess::readyReadStandardOutput, &loop, readLines);
    QTimer tick;
    tick.setInterval(100);
    // Calls the callback even while the packer prints nothing, so a cancel is noticed within about
    // 100 ms; -1 stands for no new percentage.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { ask(-1); });
    QObject::connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    // A process that has already ended would not emit finished() again, and the loop would never
    // return.
    if (p->state() != QProcess::NotRunning) {
        tick.start();
        // With a progress callback the caller shows a modal progress window,
        // whose cancel button needs the user's input.
        loop.exec(progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        tick.stop();
    }
    // The loop can also be left early, for example when the application quits; output and exit
    // code are read only after the process has ended.
    if (p->state() != QProcess::NotRunning) p->waitForFinished(-1);
    readLines(); // what came after the last signal
    QString errorText = QString::fromUtf8(p->readAllStandardError()).trimmed();
    // The packer starts its lines with its own name; the user reads the reason.
    errorText.replace(QRegularExpression(QStringLiteral("(^|\n)nodemodel-pack: ")), QStringLiteral("\\1"));
    const bool crashed = p->exitStatus() != QProcess::NormalExit;
    const int exitCode = p->exitCode();
    delete p;

    // Tested before the crash case, because kill() ends the process abnormally too and a cancel
    // would be reported as a crash.
    if (stopped) {
        removeLeftovers(packageDir, existedBefore);
        if (cancelled) *cancelled = true;
        *error = QObject::tr("模型转化已取消");
        return false;
    }
    if (crashed || exitCode != 0) {
        removeLeftovers(packageDir, existedBefore);
        // The packer's own words come first; the general texts serve only when it wrote nothing to
        // standard error.
        if (!errorText.isEmpty())
            *error = errorText;
        else if (crashed)
            *error = QObject::tr("模型转化程序意外终止（%1）").arg(program());
        else
            *error = QObject::tr("模型转化程序以退出码 %1 结束，未给出原因").arg(exitCode);
        return false;
    }
    // Exit code 0 alone is not taken as success; the package has to load as well.
    const QString problem = loadProblem(packageDir);
    if (!problem.isEmpty()) {
        removeLeftovers(packageDir, existedBefore);
        *error = QObject::tr("转化后的模型无法加载：%1").arg(problem);
        return false;
    }
    // Filled on success only; after a failure the caller's list is unchanged.
    if (missingTextures) *missingTextures = missing;
    return true;
}
