#include <ZipFile.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A stand-in 7z: a shell script with the given body.
QString fakeProgram(const testsupport::TempDir &dir, const QByteArray &body)
{
    const QString path = dir.write(QStringLiteral("fake7z"), "#!/bin/sh\n" + body + "\n");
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
    zip.addFile(QStringLiteral("\\lead"));
    zip.addFiles({QStringLiteral("m/n"), QStringLiteral("\\\\two")});
    zip.addFileOnce(QStringLiteral("m/n"));
    zip.addFileOnce(QStringLiteral("M/n"));
    const QStringList expected{QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("/a b/x.7z"),
                               QStringLiteral("lead"), QStringLiteral("m/n"), QStringLiteral("\\two"), QStringLiteral("M/n"),
                               QStringLiteral("-m0=LZMA2"), QStringLiteral("-mx=1"), QStringLiteral("-mfb=273"),
                               QStringLiteral("-ms=4g"), QStringLiteral("-mmt=%1").arg(QThread::idealThreadCount()),
                               QStringLiteral("-slp")};
    EXPECT_EQ(zip.compressArguments(), expected);
    EXPECT_EQ(zip.extractArguments(QStringLiteral("/d e")),
              (QStringList{QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o/d e"), QStringLiteral("/a b/x.7z")}));
}

TEST_F(ZipFileTest, PackAndUnpackWithSpacesInPaths)
{
    dir.write(QStringLiteral("src dir/m 1.3ds"), "model");
    dir.write(QStringLiteral("src dir/sub/t.png"), "texture");
    ZipFile zip;
    zip.setArchivePath(dir.file(QStringLiteral("out dir/pack 1.7z")));
    QDir().mkpath(dir.file(QStringLiteral("out dir")));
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
        EXPECT_TRUE(zip.errorText().contains(QLatin1String(c.errorPart))) << zip.errorText().toStdString();
    }
    ZipFile::setProgram(dir.file(QStringLiteral("missing-program")));
    ZipFile zip;
    zip.setPending();
    EXPECT_FALSE(zip.compress());
    EXPECT_FALSE(zip.errorText().isEmpty());
}

TEST_F(ZipFileTest, ExtractRefusesEntriesOutsideTheFolder)
{
    const QString archive = dir.write(QStringLiteral("a.7z"), "x");
    for (const QByteArray &entry : {QByteArray("../evil"), QByteArray("/etc/evil"), QByteArray("a/../../evil")}) {
        SCOPED_TRACE(entry.constData());
        ZipFile::setProgram(fakeProgram(dir, "if [ \"$1\" = l ]; then echo 'Path = ok.txt'; echo 'Path = " + entry
                                                  + "'; else touch \"$0.ran\"; fi"));
        ZipFile zip;
        zip.setArchivePath(archive);
        EXPECT_FALSE(zip.extract(dir.file(QStringLiteral("out"))));
        EXPECT_TRUE(zip.errorText().contains(QString::fromLatin1(entry)));
        EXPECT_FALSE(QFileInfo::exists(ZipFile::program() + QStringLiteral(".ran")));
    }
}
