/*
 * Tests the archive class that runs an external 7z program: its arguments, packing and unpacking,
 * how the program's outcome becomes a result, and which archives it refuses to extract. Where a
 * test needs a certain outcome or listing, a shell script takes the program's place. Extraction
 * first lists the archive and starts unpacking only if the listing passes; in the refusal tests
 * the script leaves a ".ran" file at that second step, so the file's absence shows that nothing
 * was unpacked. The program path is shared by the whole process and reset after each test.
 */
#include <ZipFile.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A stand-in 7z: a shell script with the given body.
QString fakeProgram(const testsupport::TempDir &dir, const QByteArray &body)
{
    // The script has the same path at each call within a test, so a later case replaces an earlier
    // one and both would share the same ".ran" file.
    const QString path = dir.write(QStringLiteral("fake7z"), "#!/bin/sh\n" + body + "\n");
    // Without the owner's execute permission the script could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class ZipFileTest : public ::testing::Test
{
protected:
    void TearDown() override { ZipFile::setProgram(QString()); }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(ZipFileTest, CompressArguments)
{
    ZipFile zip;
    zip.setArchivePath(QStringLiteral("/a b/x.7z"));
    // One leading backslash is dropped: "\lead" becomes "lead", and "two" with two backslashes in
    // front keeps one.
    zip.addFile(QStringLiteral("\\lead"));
    zip.addFiles({QStringLiteral("m/n"), QStringLiteral("\\\\two")});
    // Already listed, so it is not added again; "M/n" differs in case and counts as another file.
    zip.addFileOnce(QStringLiteral("m/n"));
    zip.addFileOnce(QStringLiteral("M/n"));
    const QStringList expected{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("/a b/x.7z"),
                               QStringLiteral("lead"), QStringLiteral("m/n"), QStringLiteral("\\two"), QStringLiteral("M/n"),
                               QStringLiteral("-m0=LZMA2"), QStringLiteral("-mx=1"), QStringLiteral("-mfb=273"),
                               QStringLiteral("-ms=4g"), QStringLiteral("-mmt=%1").arg(QThread::idealThreadCount()),
                               QStringLiteral("-slp")};
    EXPECT_EQ(zip.compressArguments(), expected);
    // The folder follows -o directly and without quotes, since each list item reaches the program
    // as one argument, spaces included.
    EXPECT_EQ(zip.extractArguments(QStringLiteral("/d e")),
              (QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o/d e"), QStringLiteral("/a b/x.7z")}));
}

TEST_F(ZipFileTest, PackAndUnpackWithSpacesInPaths)
{
    dir.write(QStringLiteral("src dir/m 1.3ds"), "model");
    dir.write(QStringLiteral("src dir/sub/t.png"), "texture");
    ZipFile zip;
    zip.setArchivePath(dir.file(QStringLiteral("out dir/pack 1.7z")));
    // Made by the test before packing, whereas the target folder "to here" is left for extract to
    // create.
    QDir().mkpath(dir.file(QStringLiteral("out dir")));
    // The added names are relative to this folder, which is why the unpacked tree starts with
    // "sub" and not with "src dir".
    zip.setWorkingFolder(dir.file(QStringLiteral("src dir")));
    zip.addFile(QStringLiteral("m 1.3ds"));
    zip.addFile(QStringLiteral("sub"));
    zip.setPending();
    ASSERT_TRUE(zip.compress()) << zip.errorText().toStdString();
    ASSERT_TRUE(QFileInfo(zip.archivePath()).isFile());

    ASSERT_TRUE(zip.extract(dir.file(QStringLiteral("to here")))) << zip.errorText().toStdString();
    QFile f(dir.file(QStringLiteral("to here/sub/t.png")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("texture"));
}

TEST_F(ZipFileTest, CompressAfterExtractPendingRunsNothing)
{
    ZipFile::setProgram(fakeProgram(dir, "touch \"$0.ran\"; exit 2"));
    ZipFile zip;
    zip.setPending();
    // Replaces the pending compression, so compress reports success without starting the script,
    // which would have failed with exit code 2 and left its ".ran" file.
    zip.setExtractPending();
    EXPECT_TRUE(zip.compress());
    EXPECT_FALSE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
}

TEST_F(ZipFileTest, MissingArchiveStartsNoProcess)
{
    ZipFile::setProgram(fakeProgram(dir, "touch \"$0.ran\""));
    ZipFile zip;
    zip.setArchivePath(dir.file(QStringLiteral("none.7z")));
    EXPECT_FALSE(zip.extract(dir.path()));
    EXPECT_EQ(zip.errorText(), QStringLiteral("File does not exist"));
    EXPECT_FALSE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
}

TEST_F(ZipFileTest, OutcomesOfTheProgram)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        bool ok;
        const char *errorPart;
    };
    // Exit code 1 is 7-Zip's code for a warning and counts as success, while error output means
    // failure even with exit code 0. In the last case the shell kills itself, which the caller
    // sees as a crash.
    const QList<Case> cases{
        {"success", "exit 0", true, ""},
        {"warning exit 1", "exit 1", true, ""},
        {"exit 2 without output", "exit 2", false, "exit code 2"},
        {"error output with exit 0", "echo broken >&2; exit 0", false, "broken"},
        {"crash", "kill -9 $$", false, "crashed"},
    };
    const QString archive = dir.write(QStringLiteral("a.7z"), "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZipFile::setProgram(fakeProgram(dir, c.body));
        ZipFile zip;
        zip.setArchivePath(archive);
        zip.setPending();
        EXPECT_EQ(zip.compress(), c.ok);
        // An empty part is contained in any text, so for the successful cases this line checks
        // nothing more.
        EXPECT_TRUE(zip.errorText().contains(QLatin1String(c.errorPart))) << zip.errorText().toStdString();
    }
    // A program that can't be started has to give an error text as well, not just a false result.
    ZipFile::setProgram(dir.file(QStringLiteral("missing-program")));
    ZipFile zip;
    zip.setPending();
    EXPECT_FALSE(zip.compress());
    EXPECT_FALSE(zip.errorText().isEmpty());
}

TEST_F(ZipFileTest, ExtractRefusesEntriesOutsideTheFolder)
{
    const QString archive = dir.write(QStringLiteral("a.7z"), "x");
    // The third entry enters "a" and then climbs two levels, so it ends one level above the target
    // folder although it doesn't start with "..".
    for (const QByteArray &entry : {QByteArray("../evil"), QByteArray("/etc/evil"), QByteArray("a/../../evil")}) {
        SCOPED_TRACE(entry.constData());
        // The first argument "l" asks for the listing. A harmless entry comes first, so one bad
        // entry has to be enough to refuse the whole archive.
        ZipFile::setProgram(fakeProgram(dir, "if [ \"$1\" = l ]; then echo 'Path = ok.txt'; echo 'Path = " + entry
                                                  + "'; else touch \"$0.ran\"; fi"));
        ZipFile zip;
        zip.setArchivePath(archive);
        EXPECT_FALSE(zip.extract(dir.file(QStringLiteral("out"))));
        EXPECT_TRUE(zip.errorText().contains(QString::fromLatin1(entry)));
        EXPECT_FALSE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
    }
}

namespace {

// Runs a program of the system in the folder; true when it exits with 0.
bool runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(program, arguments);
    // Waits up to 120000 ms, two minutes, and a timeout counts as failure. The exit status is
    // checked as well, because the exit code means nothing after a crash.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST_F(ZipFileTest, ExtractRefusesLinksAndDevicesOfRealArchives)
{
    const QString src = dir.file(QStringLiteral("src"));
    dir.write(QStringLiteral("src/a.txt"), "inside");
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), src + QStringLiteral("/link")));
    // The target is stored as given and read relative to the link, so this link stays inside the
    // folder; it is refused all the same.
    ASSERT_TRUE(QFile::link(QStringLiteral("a.txt"), src + QStringLiteral("/near")));
    // QFile::link makes symbolic links on Unix, so the hard link needs the system's ln.
    ASSERT_TRUE(runTool(QStringLiteral("ln"), {QStringLiteral("a.txt"), QStringLiteral("hard.txt")}, src));
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
    } archives[] = {
        {"7z keeping a link to outside", ZipFile::program(),
         {QStringLiteral("a"), QStringLiteral("-snl"), dir.file(QStringLiteral("l1.7z")), QStringLiteral("a.txt"), QStringLiteral("link")}},
        {"7z keeping a link inside", ZipFile::program(),
         {QStringLiteral("a"), QStringLiteral("-snl"), dir.file(QStringLiteral("l2.7z")), QStringLiteral("a.txt"), QStringLiteral("near")}},
        {"tar with a hard link", QStringLiteral("tar"),
         {QStringLiteral("cf"), dir.file(QStringLiteral("l3.tar")), QStringLiteral("a.txt"), QStringLiteral("hard.txt")}},
        {"tar with a link", QStringLiteral("tar"), {QStringLiteral("cf"), dir.file(QStringLiteral("l4.tar")), QStringLiteral("link")}},
    };
    for (const auto &a : archives) {
        SCOPED_TRACE(a.name);
        ASSERT_TRUE(runTool(a.program, a.arguments, src));
        const QString out = dir.file(QStringLiteral("out-") + QLatin1String(a.name));
        ZipFile zip;
        // The archive path is the third argument for 7z, after "a" and "-snl", but the second for
        // tar, after "cf".
        zip.setArchivePath(a.arguments.at(a.program == ZipFile::program() ? 2 : 1));
        EXPECT_FALSE(zip.extract(out));
        EXPECT_TRUE(zip.errorText().contains(QStringLiteral("link"))) << zip.errorText().toStdString();
        // Refusal has to come before the target folder is created.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(ZipFileTest, ExtractRefusesArchivesBeyondTheirLimit)
{
    // 300 MiB of zeros pack into a few hundred KiB: far past 100 times that
    const QString src = dir.file(QStringLiteral("src"));
    QDir().mkpath(src);
    {
        // The block closes the file before 7z reads it.
        QFile zeros(src + QStringLiteral("/zeros.bin"));
        ASSERT_TRUE(zeros.open(QIODevice::WriteOnly));
        // Sets the length to 300 * 1048576 = 314572800 bytes without writing them one by one; the
        // added part reads as zeros.
        ASSERT_TRUE(zeros.resize(qint64(300) << 20));
    }
    dir.write(QStringLiteral("src/small.txt"), QByteArray(4000, 's'));
    const QString bomb = dir.file(QStringLiteral("bomb.7z"));
    ASSERT_TRUE(runTool(ZipFile::program(), {QStringLiteral("a"), QStringLiteral("-mx=1"), bomb, QStringLiteral("zeros.bin")}, src));
    // Makes sure that the archive really is small, below 1 MiB, or the ratio would not be tested.
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
    const QString small = dir.file(QStringLiteral("small.7z"));
    ASSERT_TRUE(runTool(ZipFile::program(), {QStringLiteral("a"), small, QStringLiteral("small.txt")}, src));

    ZipFile zip;
    zip.setArchivePath(bomb);
    EXPECT_FALSE(zip.extract(dir.file(QStringLiteral("out1"))));
    EXPECT_TRUE(zip.errorText().contains(QStringLiteral("more than"))) << zip.errorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out1"))));

    // a set limit counts every entry, at the limit itself or above
    for (qint64 limit : {qint64(4000), qint64(3999)}) {
        SCOPED_TRACE(limit);
        ZipFile z;
        z.setArchivePath(small);
        z.setMaxExtractedSize(limit);
        const QString out = dir.file(QStringLiteral("out%1").arg(limit));
        // The file has 4000 bytes: a limit of 4000 lets it through, 3999 refuses it.
        EXPECT_EQ(z.extract(out), limit >= 4000) << z.errorText().toStdString();
        // QFileInfo gives size 0 for a file that doesn't exist, which is what a refused extraction
        // leaves.
        EXPECT_EQ(QFileInfo(out + QStringLiteral("/small.txt")).size(), limit >= 4000 ? 4000 : 0);
    }
}

TEST_F(ZipFileTest, ExtractRefusesListedEntriesOfUnsafeKinds)
{
    const QString archive = dir.write(QStringLiteral("a.7z"), "x");
    // The kind is read from different fields: the first letter of the mode, "c" or "p", or a link
    // field with a target. In the last case each size is 200000000 and only their sum of 400000000
    // passes the limit, so sizes have to be added up.
    const struct {
        const char *name;
        QByteArray listing;
        const char *errorPart;
    } cases[] = {
        {"device", "Path = dev\nMode = crw-rw-rw-\nSize = 0\n", "device"},
        {"FIFO attribute", "Path = f\nAttributes = A prw-r--r--\nSize = 0\n", "device"},
        {"symbolic link field", "Path = s\nSize = 3\nSymbolic Link = ../x\n", "link"},
        {"hard link field", "Path = h\nSize = 3\nHard Link = /etc/passwd\n", "link"},
        {"size missing", "Path = a\nSize = \n", "unknown size"},
        {"sizes over the limit together", "Path = a\nSize = 200000000\n\nPath = b\nSize = 200000000\n", "more than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // printf with '%s' prints the listing unchanged. It stands between single quotes in the
        // script, so a listing must not contain one.
        QByteArray body = "if [ \"$1\" = l ]; then printf '%s' '" + c.listing + "'; else touch \"$0.ran\"; fi";
        ZipFile::setProgram(fakeProgram(dir, body));
        ZipFile zip;
        zip.setArchivePath(archive);
        EXPECT_FALSE(zip.extract(dir.file(QStringLiteral("out"))));
        EXPECT_TRUE(zip.errorText().contains(QLatin1String(c.errorPart))) << zip.errorText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
    }
    // plain files and folders of the listing pass
    ZipFile::setProgram(fakeProgram(dir, "if [ \"$1\" = l ]; then printf '%s' 'Path = d\nFolder = +\nSize = 0\nAttributes = D drwxr-xr-x\n\n"
                                         "Path = d/a\nSize = 5\nAttributes = A -rw-r--r--\n'; else touch \"$0.ran\"; fi"));
    ZipFile zip;
    zip.setArchivePath(archive);
    EXPECT_TRUE(zip.extract(dir.file(QStringLiteral("out")))) << zip.errorText().toStdString();
    // The ".ran" file now has to exist: the listing passed and the second step was started.
    EXPECT_TRUE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
}
