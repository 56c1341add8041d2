// The program itself: the early ends of start-up.
#include <TestPaths.h>
#include <UpgradeServer.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

QString program()
{
    return testsupport::programDir() + QStringLiteral("/Quillon");
}

struct QuillonRun {
    int exitCode = -1;
    QByteArray output;
};

// The guard of these runs, apart from the per-user one of a Quillon the
// user (or a parallel test run) has open.
QString guardName()
{
    return QStringLiteral("quillon-startup-test-%1").arg(QCoreApplication::applicationPid());
}

QuillonRun runQuillon(const QString &login)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLON_GUARD_NAME"), guardName());
    env.insert(QStringLiteral("QUILLON_LOGIN"), login);
    env.insert(QStringLiteral("QUILLON_UNATTENDED"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUILLON_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(), QStringList());
    QuillonRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = process.readAll();
    return run;
}

// One test: both runs use the same guard name and must not overlap.
TEST(StartupTest, EarlyEnds)
{
    {
        // A second start while another process holds the guard.
        UpgradeServer upgrading(guardName());
        ASSERT_TRUE(upgrading.isListening());
        const QuillonRun run = runQuillon(QStringLiteral("refuse"));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.contains("程序正在执行升级，请稍后再试...")) << run.output.constData();
        EXPECT_FALSE(run.output.contains("Message push client")) << run.output.constData();
    }
    // A refused login: the push client was made (and said it is not
    // installed), no main window, exit code 0.
    const QuillonRun run = runQuillon(QStringLiteral("refuse"));
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("Message push client is not installed.")) << run.output.constData();
    EXPECT_FALSE(run.output.contains("main window shown")) << run.output.constData();
}

} // namespace
