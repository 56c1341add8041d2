#include "LocalModelTranslator.h"

#include <ProcessRunner.h>

#include <QEventLoop>
#include <QProcess>

namespace {
QString &programOverride()
{
    static QString p;
    return p;
}
} // namespace

void LocalModelTranslator::setProgram(const QString &program) { programOverride() = program; }

QString LocalModelTranslator::program()
{
    return programOverride().isEmpty() ? ProcessRunner::locate({QStringLiteral("nodemodel-pack")}) : programOverride();
}

bool LocalModelTranslator::translate(const QString &modelFile, const QString &packageDir, QString *error)
{
    QProcess *p = ProcessRunner::start(program(), {modelFile, packageDir});
    if (!p) {
        if (error) *error = QObject::tr("无法启动模型转化程序 %1").arg(program());
        return false;
    }
    QEventLoop loop;
    QObject::connect(p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    if (p->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    if (!ok && error) {
        QString text = QString::fromUtf8(p->readAllStandardError()).trimmed();
        if (text.isEmpty()) text = p->errorString();
        *error = text;
    }
    delete p;
    return ok;
}
