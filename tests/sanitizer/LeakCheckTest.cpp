// The leak check of sanitized builds: a leak in our code fails the program
// that has it; a leak inside a library that is unloaded before the check at
// exit is still traced to that library, so a suppression naming it holds.
#include <TempDir.h>

#include <string>

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

extern "C" const char *__lsan_default_suppressions();

namespace {

// Every sanitized binary carries the project's suppressions.
TEST(LeakCheck, SuppressionsAreLinked)
{
    EXPECT_NE(std::string(__lsan_default_suppressions()).find("leak:libdbus"), std::string::npos);
}

struct ProbeRun {
    int exitCode = -1;
    QByteArray output;
};

ProbeRun runProbe(const QStringList &arguments, const QString &suppressionFile = QString())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LSAN_OPTIONS"));
    if (!suppressionFile.isEmpty())
        env.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=") + suppressionFile);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(LEAK_PROBE), arguments);
    ProbeRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.output = process.readAll();
    return run;
}

TEST(LeakCheck, OwnLeakFailsTheProgram)
{
    const ProbeRun run = runProbe({QStringLiteral("own")});
    EXPECT_NE(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("Direct leak of 128 byte(s)")) << run.output.constData();
}

TEST(LeakCheck, LeakOfAnUnloadedLibraryIsTracedToIt)
{
    testsupport::TempDir dir;
    const QString suppressions = dir.write(QStringLiteral("fixture.supp"), "leak:libquillon_leak_fixture\n");
    const QStringList module{QStringLiteral("module"), QStringLiteral(LEAK_FIXTURE_MODULE)};

    // The leak is real: without a suppression it fails the program.
    ProbeRun run = runProbe(module);
    EXPECT_NE(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("Direct leak of 96 byte(s)")) << run.output.constData();
    // Symbolised to its source, or else named by its module.
    EXPECT_TRUE(run.output.contains("LeakFixtureModule.cpp") || run.output.contains("libquillon_leak_fixture"))
        << run.output.constData();

    // Named by its library, it is suppressed although that was closed.
    run = runProbe(module, suppressions);
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();

    // What this guards against: once the library is really unmapped, its
    // frames name no module and the suppression no longer matches.
    run = runProbe({QStringLiteral("module-unmapped"), QStringLiteral(LEAK_FIXTURE_MODULE)}, suppressions);
    EXPECT_NE(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.contains("Direct leak of 96 byte(s)")) << run.output.constData();
}

} // namespace
