/*
 * Builds archives from temporary folders, writes them to a Qt device and reads them back through
 * minizip, so the writer is checked by an independent reader. Each test collects entries first,
 * then calls writeTo on an open device, and releases the archive object at the end. Recursion,
 * filter, name prefix and the two ways writing can fail are covered.
 */
#include "KRVZip.h"
#include "TempDir.h"

#include <QBuffer>
#include <QFile>
#include <QMap>

#include <minizip/unzip.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Reads every entry of an archive file back through minizip.
QMap<QString, QByteArray> unzipAll(const QString &path)
{
    // The map sorts by name, so the tests don't depend on the order of entries in the archive. An
    // archive that can't be opened gives an empty map, which fails the comparison of keys.
    QMap<QString, QByteArray> out;
    unzFile uf = unzOpen64(path.toUtf8().constData());
    if (!uf)
        return out;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        char name[512];
        unz_file_info64 info;
        unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0);
        // The buffer takes its size from the entry's header, so one read call can fetch the whole
        // content.
        QByteArray data(int(info.uncompressed_size), '\0');
        unzOpenCurrentFile(uf);
        unzReadCurrentFile(uf, data.data(), unsigned(data.size()));
        unzCloseCurrentFile(uf);
        out.insert(QString::fromUtf8(name), data);
    }
    unzClose(uf);
    return out;
}

TEST(KRVZip, FolderIsWrittenToADeviceAndReadsBack)
{
    testsupport::TempDir dir;
    // Long runs of one letter, broken at every seventh byte by a changing value that includes
    // zero, make misplaced or lost data show up in the comparison.
    QByteArray big(200000, 'x');
    for (int i = 0; i < big.size(); i += 7)
        big[i] = char(i % 251);
    dir.write("src/a.csv", "id,name\r\n1,甲\n");
    dir.write("src/sub/b.csv", big);
    dir.write("src/sub/c.txt", "");

    IKRVZipFile *zip = createZipFile(QString());
    zip->addFolder(dir.file("src"), true, QString(), QString(), 0);
    QFile out(dir.file("out.zip"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    zip->writeTo(&out);
    zip->release();
    // Closing flushes what the file object still buffers; the archive is opened again by name
    // right after.
    out.close();

    const QMap<QString, QByteArray> entries = unzipAll(dir.file("out.zip"));
    EXPECT_EQ(entries.keys(), QStringList({"a.csv", "sub/b.csv", "sub/c.txt"}));
    EXPECT_EQ(entries.value("a.csv"), QByteArray("id,name\r\n1,甲\n"));
    EXPECT_EQ(entries.value("sub/b.csv"), big);
    EXPECT_TRUE(entries.value("sub/c.txt").isEmpty());
}

TEST(KRVZip, FilterPrefixAndFlatListing)
{
    testsupport::TempDir dir;
    dir.write("src/a.csv", "a");
    dir.write("src/b.txt", "b");
    dir.write("src/sub/c.csv", "c");
    IKRVZipFile *zip = createZipFile("comment");
    zip->addFolder(dir.file("src"), false, "*.csv", "data", 9);
    QFile out(dir.file("out.zip"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    zip->writeTo(&out);
    zip->release();
    out.close();
    // b.txt fails the filter, sub/c.csv is left out because recursion is off, and the prefix
    // becomes a folder in front of the remaining name.
    EXPECT_EQ(unzipAll(dir.file("out.zip")).keys(), QStringList({"data/a.csv"}));
}

TEST(KRVZip, UnreadableFileOrClosedDeviceThrows)
{
    testsupport::TempDir dir;
    IKRVZipFile *zip = createZipFile(QString());
    // Adding a missing file raises nothing yet; the error comes when writeTo needs its content.
    zip->addFile(dir.file("missing.bin"), "missing.bin", 0);
    QBuffer buffer;
    EXPECT_THROW(zip->writeTo(&buffer), std::runtime_error);
    // The first throw came with the device still closed. With it open, the missing file is the
    // reason left, so both failures are seen on the same archive object.
    buffer.open(QIODevice::WriteOnly);
    EXPECT_THROW(zip->writeTo(&buffer), std::runtime_error);
    zip->release();
}

} // namespace
