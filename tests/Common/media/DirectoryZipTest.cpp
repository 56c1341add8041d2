// Packing a folder into a ZIP archive, by the ZIP writer and by 7z.
#include <DirectoryZip.h>
#include <KRVException.h>
#include <TempDir.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Lists the entry names of an archive through unzip, one per line, sorted so that the order in
// which a writer stored them does not matter. If unzip cannot start, nothing is read and the list
// is empty.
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
        // The old file is no archive, so the checks below pass only if it is replaced, not if a
        // writer tries to add to it.
        const QString archive = dir.write(QStringLiteral("out/x.zip"), "old bytes, not an archive");
        GlobalUtils::zipDirectory(dir.file(QStringLiteral("src")), archive, sevenZip);
        // The filter leaves out entries for the folders themselves, so it does not matter whether
        // a writer stores them. The names are relative to src, without src in front.
        EXPECT_EQ(listing(archive).filter(QStringLiteral(".csv")), (QStringList{"a.csv", "sub/b.csv"}));
        QProcess test;
        // The listing reads only names; 7z t also unpacks the data and checks it against the
        // stored checksums.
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
        QString message;
        try {
            GlobalUtils::zipDirectory(dir.file(QStringLiteral("src")), archive, sevenZip);
        } catch (const KRVException &e) {
            // The message starts out empty, so a call that throws nothing fails the check below.
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("zip file error!"))) << message.toStdString();
        if (sevenZip) {
            // 7z's own exit code, never 0
            const QString code = message.mid(message.indexOf(QStringLiteral("error code:")) + 11);
            // The 11 skipped above is the length of "error code:". toInt gives 0 for text that is
            // not a number, so a missing code fails here too.
            EXPECT_GT(code.toInt(), 0) << message.toStdString();
        }
    }
}

TEST(DirectoryZipTest, NamesThatLookLikeSwitchesArePackedAsFiles)
{
    // 7z gets the names from the folder, never from its argument list
    for (bool sevenZip : {false, true}) {
        SCOPED_TRACE(sevenZip ? "7z" : "zip writer");
        testsupport::TempDir dir;
        // -sdel is a real 7z switch that deletes files after packing them, which is why the
        // sources are checked at the end.
        dir.write(QStringLiteral("-sdel src/-sdel.csv"), "id\r\n1\r\n");
        dir.write(QStringLiteral("-sdel src/a b.csv"), "id\r\n");
        const QString archive = dir.file(QStringLiteral("-out dir/-x.zip"));
        QDir().mkpath(dir.file(QStringLiteral("-out dir")));
        GlobalUtils::zipDirectory(dir.file(QStringLiteral("-sdel src")), archive, sevenZip);
        EXPECT_EQ(listing(archive).filter(QStringLiteral(".csv")), (QStringList{"-sdel.csv", "a b.csv"}));
        // the sources stay where they were
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("-sdel src/-sdel.csv"))));
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("-sdel src/a b.csv"))));
    }
}

} // namespace
