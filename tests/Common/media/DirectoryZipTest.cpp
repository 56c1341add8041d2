// Packing a folder into a ZIP archive, by the ZIP writer and by 7z.
#include <DirectoryZip.h>
#include <KRVException.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QStringList listing(const QString &archive)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
    p.waitForFinished(60000);
    QStringList entries = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

TEST(DirectoryZipTest, BothWritersPackTheFolderAndReplaceTheArchive)
{
    for (bool sevenZip : {false, true}) {
        SCOPED_TRACE(sevenZip ? "7z" : "zip writer");
        testsupport::TempDir dir;
        dir.write(QStringLiteral("src/a.csv"), "id\r\n1\r\n");
        dir.write(QStringLiteral("src/sub/b.csv"), "id\r\n");
        const QString archive = dir.write(QStringLiteral("out/x.zip"), "old bytes, not an archive");
        GlobalUtils::zipDirectory(dir.file(QStringLiteral("src")), archive, sevenZip);
        EXPECT_EQ(listing(archive).filter(QStringLiteral(".csv")), (QStringList{"a.csv", "sub/b.csv"}));
        QProcess test;
        test.start(QStringLiteral("7z"), {QStringLiteral("t"), archive});
        test.waitForFinished(60000);
        EXPECT_EQ(test.exitCode(), 0);
        // a missing folder removes the old archive and packs nothing
        GlobalUtils::zipDirectory(dir.file(QStringLiteral("none")), archive, sevenZip);
        EXPECT_FALSE(QFile::exists(archive));
    }
}

TEST(DirectoryZipTest, AnArchiveThatCannotBeWrittenThrows)
{
    testsupport::TempDir dir;
    dir.write(QStringLiteral("src/a.csv"), "id\r\n");
    const QString archive = dir.file(QStringLiteral("taken.zip"));
    QDir().mkpath(archive); // a folder stands where the archive should go
    for (bool sevenZip : {false, true}) {
        SCOPED_TRACE(sevenZip ? "7z" : "zip writer");
        bool thrown = false;
        try {
            GlobalUtils::zipDirectory(dir.file(QStringLiteral("src")), archive, sevenZip);
        } catch (const KRVException &e) {
            thrown = e.message().startsWith(QStringLiteral("zip file error!"));
        }
        EXPECT_TRUE(thrown);
    }
}

} // namespace
