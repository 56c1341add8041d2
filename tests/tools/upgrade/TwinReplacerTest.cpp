/*
 * Tests how TwinReplacer puts files named with the .upgrade suffix in the place of their targets.
 * The tests that run it build a temporary folder, call run() once and compare its reports, and
 * usually the files on disk, with what is expected. Pauses between attempts go through a callback
 * passed to the constructor, so a test can count them or change the folder in the middle of a run.
 */
#include "TwinReplacer.h"
#include "UpgradeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <gtest/gtest.h>

using upgradetest::ProgramFolder;

namespace {

// Stands in for the pause between attempts: it notes the milliseconds asked for and returns at
// once, so blocked targets do not slow the tests.
struct WaitLog
{
    QList<int> waits;
    TwinReplacer::Wait hook()
    {
        return [this](int ms) { waits.append(ms); };
    }
};

TEST(TwinReplacer, TwinNames)
{
    // The suffix must stand at the end, in lower case, with at least one character before it:
    // "x.upgrade" is a twin, the bare ".upgrade" is not.
    struct Case
    {
        const char *name;
        bool twin;
    } cases[] = {
        {"a.dll.upgrade", true},
        {"x.upgrade", true},
        {"upgradeInstruction.txt.upgrade", true},
        {".upgrade", false},
        {"a.dll.UPGRADE", false},
        {"a.dll.Upgrade", false},
        {"a.dll.upgrade.bak", false},
        {"upgrade", false},
        {"a.dll", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TwinReplacer::isTwinName(QString::fromUtf8(c.name)), c.twin) << c.name;
}

TEST(TwinReplacer, ReplacesEveryTwinBreadthFirst)
{
    ProgramFolder dir;
    // Ignoring case, the top level sorts as A, b, Quillon, upgradeInstruction.txt, z.dat. The
    // folders A and b wait until the three files are done; then come A/top.qm and b/lib.so, and
    // last the plugin under A/deep/er.
    dir.write("Quillon", "old quillon");
    dir.write("Quillon.upgrade", "new quillon");
    dir.write("upgradeInstruction.txt.upgrade", "read me");
    dir.write("b/lib.so", "old lib");
    dir.write("b/lib.so.upgrade", "new lib");
    dir.write("A/deep/er/plugin.so.upgrade", "new plugin");
    dir.write("A/top.qm", "old qm");
    dir.write("A/top.qm.upgrade", "new qm");
    dir.write("z.dat.upgrade", "new z");

    WaitLog log;
    TwinReplacer replacer(dir.path(), log.hook());
    replacer.run();

    EXPECT_TRUE(replacer.failures().isEmpty());
    // Targets that give way at the first attempt cause no wait.
    EXPECT_TRUE(log.waits.isEmpty());
    // Every entry of a folder before any entry of its subfolders; names by
    // order ignoring case, folders and files mixed.
    EXPECT_EQ(replacer.replaced(), (QStringList{"Quillon", "upgradeInstruction.txt", "z.dat", "A/top.qm", "b/lib.so",
                                               "A/deep/er/plugin.so"}));

    const struct
    {
        const char *file;
        QByteArray content;
    } expected[] = {
        {"Quillon", "new quillon"},
        {"upgradeInstruction.txt", "read me"},
        {"z.dat", "new z"},
        {"A/top.qm", "new qm"},
        {"b/lib.so", "new lib"},
        {"A/deep/er/plugin.so", "new plugin"},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(dir.read(e.file), e.content) << e.file;
        EXPECT_FALSE(dir.exists(QString(e.file) + ".upgrade")) << e.file;
    }
}

TEST(TwinReplacer, LeavesOddNamesAndFoldersAlone)
{
    ProgramFolder dir;
    dir.write(".upgrade", "bare");
    dir.write("a.dll", "old");
    dir.write("a.dll.UPGRADE", "upper");
    dir.write("a.dll.upgrade.bak", "bak");
    dir.write("sub/.upgrade", "bare sub");
    dir.write("pack.upgrade/inner.txt", "inner");

    TwinReplacer replacer(dir.path(), WaitLog().hook());
    replacer.run();

    EXPECT_TRUE(replacer.failures().isEmpty());
    EXPECT_TRUE(replacer.replaced().isEmpty());
    EXPECT_EQ(dir.read(".upgrade"), "bare");
    EXPECT_EQ(dir.read("a.dll"), "old");
    EXPECT_EQ(dir.read("a.dll.UPGRADE"), "upper");
    EXPECT_EQ(dir.read("a.dll.upgrade.bak"), "bak");
    EXPECT_EQ(dir.read("sub/.upgrade"), "bare sub");
    // A folder whose name ends in the suffix is walked, never renamed.
    EXPECT_EQ(dir.read("pack.upgrade/inner.txt"), "inner");
    EXPECT_FALSE(dir.exists("pack"));
}

TEST(TwinReplacer, BlockedTargetsKeepTheirTwinsAndAreListedInOrder)
{
    ProgramFolder dir;
    // A non-empty folder in the target's place cannot be replaced by a file, so every attempt on
    // it fails.
    dir.blockWithFolder("first.dll");
    dir.write("first.dll.upgrade", "new first");
    dir.write("ok.dll", "old ok");
    dir.write("ok.dll.upgrade", "new ok");
    dir.blockWithFolder("sub/second.so");
    dir.write("sub/second.so.upgrade", "new second");

    WaitLog log;
    TwinReplacer replacer(dir.path(), log.hook());
    replacer.run();

    // failures() holds bare file names, so sub/second.so appears as second.so, while replaced()
    // holds paths relative to the folder. ok.dll shows that one blocked target does not stop the
    // run.
    EXPECT_EQ(replacer.failures(), (QStringList{"first.dll", "second.so"}));
    EXPECT_EQ(replacer.replaced(), QStringList{"ok.dll"});
    EXPECT_EQ(dir.read("first.dll.upgrade"), "new first");
    EXPECT_EQ(dir.read("sub/second.so.upgrade"), "new second");
    EXPECT_EQ(dir.read("first.dll/keep"), "kept");
    EXPECT_EQ(dir.read("sub/second.so/keep"), "kept");
    EXPECT_EQ(dir.read("ok.dll"), "new ok");
    // Ten attempts per target, one second apart.
    EXPECT_EQ(log.waits, QVector<int>(2 * (TwinReplacer::kAttemptLimit - 1), 1000).toList());
    EXPECT_EQ(TwinReplacer::kAttemptLimit, 10);
}

TEST(TwinReplacer, RetriesUntilTheTargetFreesUp)
{
    ProgramFolder dir;
    dir.blockWithFolder("busy.dll");
    dir.write("busy.dll.upgrade", "new busy");

    int waits = 0;
    TwinReplacer replacer(dir.path(), [&](int) {
        // The folder goes during the third wait, after three failed attempts, so the fourth
        // succeeds and the count stays at 3.
        if (++waits == 3)
            QDir(dir.file("busy.dll")).removeRecursively();
    });
    replacer.run();

    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(replacer.failures().isEmpty());
    EXPECT_EQ(dir.read("busy.dll"), "new busy");
    EXPECT_FALSE(dir.exists("busy.dll.upgrade"));
}

TEST(TwinReplacer, TwinWithoutTargetAddsTheFile)
{
    ProgramFolder dir;
    // No plugins/new.so is there before; a twin without an old file still counts as replaced.
    dir.write("plugins/new.so.upgrade", "fresh");

    TwinReplacer replacer(dir.path(), WaitLog().hook());
    replacer.run();

    EXPECT_EQ(replacer.replaced(), QStringList{"plugins/new.so"});
    EXPECT_EQ(dir.read("plugins/new.so"), "fresh");
}

TEST(TwinReplacer, DoesNotFollowSymbolicLinksOutOfTheFolder)
{
    ProgramFolder outside;
    outside.write("victim.txt", "outside");
    outside.write("victim.txt.upgrade", "planted");

    ProgramFolder dir;
    // None of the three links may be acted on: a linked folder, a loop, and a twin that is itself
    // a link. Following the first would overwrite victim.txt outside.
    ASSERT_TRUE(QFile::link(outside.path(), dir.file("linked")));
    // A folder that links back to itself would loop for ever if followed.
    ASSERT_TRUE(QFile::link(dir.path(), dir.file("loop")));
    ASSERT_TRUE(QFile::link(outside.file("victim.txt.upgrade"), dir.file("local.txt.upgrade")));
    dir.write("local.txt", "installed");

    TwinReplacer replacer(dir.path(), WaitLog().hook());
    replacer.run();

    EXPECT_TRUE(replacer.replaced().isEmpty());
    EXPECT_TRUE(replacer.failures().isEmpty());
    EXPECT_EQ(outside.read("victim.txt"), "outside");
    EXPECT_EQ(outside.read("victim.txt.upgrade"), "planted");
    EXPECT_EQ(dir.read("local.txt"), "installed");
}

TEST(TwinReplacer, ReplacesALinkedTargetWithoutTouchingWhatItPointsTo)
{
    ProgramFolder outside;
    outside.write("real.so", "outside");

    ProgramFolder dir;
    // Here the target is a link and the twin a plain file. The link itself has to give way;
    // writing through it would change real.so outside the folder.
    ASSERT_TRUE(QFile::link(outside.file("real.so"), dir.file("lib.so")));
    dir.write("lib.so.upgrade", "new lib");

    TwinReplacer replacer(dir.path(), WaitLog().hook());
    replacer.run();

    EXPECT_EQ(replacer.replaced(), QStringList{"lib.so"});
    EXPECT_FALSE(QFileInfo(dir.file("lib.so")).isSymLink());
    EXPECT_EQ(dir.read("lib.so"), "new lib");
    EXPECT_EQ(outside.read("real.so"), "outside");
}

TEST(TwinReplacer, MissingFolderYieldsNothing)
{
    ProgramFolder dir;
    // This path is never created; run() must return with both lists empty rather than report a
    // failure.
    TwinReplacer replacer(dir.file("absent"), WaitLog().hook());
    replacer.run();
    EXPECT_TRUE(replacer.replaced().isEmpty());
    EXPECT_TRUE(replacer.failures().isEmpty());
}

} // namespace
