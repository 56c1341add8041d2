/*
 * Runs the upgrade step against temporary program folders and checks what was replaced, what was
 * started and what the user was told. Most cases go through a record that swaps the wait and start
 * steps for lambdas, so no time passes and no process starts. The last three leave the default
 * start step in place and look at real processes, through a marker file or the message shown.
 */
#include "UpgradeFixture.h"
#include "UpgradeReporter.h"
#include "UpgradeRun.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QThread>
#include <gtest/gtest.h>

using upgradetest::ProgramFolder;

namespace {

class RecordingReporter : public UpgradeReporter
{
public:
    void information(const QString &title, const QString &text) override { messages.append({title, text}); }
    QList<QPair<QString, QString>> messages;
};

// The lambdas handed to the upgrade hold a pointer to this record, so it must stay alive and in
// place until exec returns.
struct RunRecord
{
    RecordingReporter reporter;
    QStringList started;
    QList<int> waits;

    int exec(const QString &programDir, bool startResult = true)
    {
        UpgradeRunOptions options;
        options.programDir = programDir;
        options.wait = [this](int ms) { waits.append(ms); };
        options.start = [this, startResult](const QString &program) {
            started.append(program);
            return startResult;
        };
        return runUpgrade(options, reporter);
    }
};

TEST(UpgradeRun, StartsQuillonFromTheProgramFolderWhenEverythingIsReplaced)
{
    // Without a twin the old program stays and is still started; with one, its bytes must be under
    // the plain name afterwards. Neither case may wait or show a message.
    struct Case
    {
        const char *label;
        bool withTwin;
    } cases[] = {{"no twin at all", false}, {"one twin", true}};
    for (const Case &c : cases) {
        ProgramFolder dir;
        dir.write("Quillon", "old");
        if (c.withTwin)
            dir.write("Quillon.upgrade", "new");

        RunRecord run;
        EXPECT_EQ(run.exec(dir.path()), 0) << c.label;
        EXPECT_EQ(run.started, QStringList{QDir(dir.path()).filePath("Quillon")}) << c.label;
        EXPECT_TRUE(run.reporter.messages.isEmpty()) << c.label;
        EXPECT_TRUE(run.waits.isEmpty()) << c.label;
        EXPECT_EQ(dir.read("Quillon"), c.withTwin ? "new" : "old") << c.label;
    }
}

TEST(UpgradeRun, ReportsTheFilesNotReplacedAndDoesNotStartQuillon)
{
    ProgramFolder dir;
    // A file cannot be renamed over a non-empty folder, so both twins must fail and still be there
    // at the end.
    dir.blockWithFolder("Kernova.so");
    dir.write("Kernova.so.upgrade", "new");
    dir.blockWithFolder("plugins/Vocalis.so");
    dir.write("plugins/Vocalis.so.upgrade", "new");

    RunRecord run;
    EXPECT_EQ(run.exec(dir.path()), 0);
    EXPECT_TRUE(run.started.isEmpty());
    ASSERT_EQ(run.reporter.messages.size(), 1);
    EXPECT_EQ(run.reporter.messages[0].first, QString::fromUtf8("提示"));
    // The message joins bare file names with a line break, so plugins/Vocalis.so appears without
    // its folder.
    EXPECT_EQ(run.reporter.messages[0].second,
              QString::fromUtf8("文件Kernova.so\nVocalis.so升级失败，请联系Korvan实施人员！"));
    EXPECT_TRUE(dir.exists("Kernova.so.upgrade"));
    EXPECT_TRUE(dir.exists("plugins/Vocalis.so.upgrade"));
}

TEST(UpgradeRun, FailedStartAsksTheUserToOpenQuillon)
{
    // An empty folder has nothing to replace, so the run goes straight to the start step, which is
    // made to fail.
    ProgramFolder dir;
    RunRecord run;
    EXPECT_EQ(run.exec(dir.path(), false), 0);
    EXPECT_EQ(run.started.size(), 1);
    ASSERT_EQ(run.reporter.messages.size(), 1);
    EXPECT_EQ(run.reporter.messages[0].first, QString::fromUtf8("提示"));
    EXPECT_EQ(run.reporter.messages[0].second, QStringLiteral("请重新打开Quillon!"));
}

TEST(UpgradeRun, DetachedStartRunsTheStandInProgram)
{
    ProgramFolder dir;
    ProgramFolder markers;
    const QString marker = markers.file("started.txt");
    dir.writeStandIn("Quillon", marker);
    // This name carries the suffix twice in different case; it must neither raise a message nor
    // stop the start.
    dir.write("Quillon.upgrade.UPGRADE", "odd");

    UpgradeRunOptions options;
    options.programDir = dir.path();
    RecordingReporter reporter;
    EXPECT_EQ(runUpgrade(options, reporter), 0);

    EXPECT_TRUE(reporter.messages.isEmpty());
    // The start does not wait for the script, so the marker is polled for.
    EXPECT_TRUE(upgradetest::waitForFile(marker, 10000));
}

TEST(UpgradeRun, DetachedStartOfAMissingProgramFails)
{
    ProgramFolder dir;
    EXPECT_FALSE(startDetachedProgram(dir.file("Quillon")));

    UpgradeRunOptions options;
    options.programDir = dir.path();
    RecordingReporter reporter;
    runUpgrade(options, reporter);
    ASSERT_EQ(reporter.messages.size(), 1);
    EXPECT_EQ(reporter.messages[0].second, QStringLiteral("请重新打开Quillon!"));
}

TEST(UpgradeRun, ProgramNameIsNotPassedThroughAShell)
{
    ProgramFolder dir;
    ProgramFolder markers;
    const QString marker = markers.file("shell.txt");
    dir.writeStandIn("Quillon", markers.file("unused.txt"));

    UpgradeRunOptions options;
    options.programDir = dir.path();
    // A shell would split this at the semicolon and run touch, creating the marker. Taken as one
    // file name, it names no program and the start fails.
    options.programName = QStringLiteral("Quillon; touch ") + marker;
    RecordingReporter reporter;
    runUpgrade(options, reporter);

    ASSERT_EQ(reporter.messages.size(), 1);
    // An absent file cannot be polled for, so a wrongly started shell gets time to create it
    // first.
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

} // namespace
