/*
 * Checks MappedFileReader on temporary files, both for the bytes it returns and, through mode(),
 * mapCount() and currentSlot(), for how it reached them. The tests pass a small window size, so
 * files of about 40 kB already span several windows. A reader uses the descriptor it is given
 * without owning it here, so each one is declared where it ends before the descriptor is closed.
 */
#include "MappedFileReader.h"

#include "TempDir.h"

#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

constexpr uint64_t kG = 4096, kW = 8192;

// A file whose byte at offset i is i * 7 + 3 (mod 256).
struct Fixture {
    testsupport::TempDir dir;
    int fd = -1;
    explicit Fixture(size_t size)
    {
        QByteArray bytes(int(size), '\0');
        // Has to stay the same formula as byteAt(). Offset 36 gives 255 and offset 37 wraps to 6.
        for (size_t i = 0; i < size; ++i) bytes[int(i)] = char((i * 7 + 3) & 0xFF);
        const QString path = dir.write(QStringLiteral("f.geo"), bytes);
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    }
    // The body runs before the members are destroyed, so the file is closed before its folder
    // goes.
    ~Fixture() { ::close(fd); }
};

char byteAt(uint64_t i) { return char((i * 7 + 3) & 0xFF); }

// A failed ASSERT leaves this helper and not the calling test, and it needs the void return type.
void expectBytesAt(MappedFileReader &r, uint64_t offset, size_t n)
{
    r.seek(offset);
    std::string got(n, '\0');
    ASSERT_EQ(r.read(&got[0], n), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], byteAt(offset + i)) << offset + i;
    EXPECT_EQ(r.tell(), offset + n);
}

} // namespace

TEST(MappedFileReader, SmallFilesAreMappedWhole)
{
    // One byte short of two windows, 16383, is still mapped whole.
    Fixture f(2 * kW - 1);
    MappedFileReader r(f.fd, true, kG, kW);
    EXPECT_EQ(r.mode(), 1);
    // The read at kW - 8 crosses 8192 without a second mapping, and the one at 2 * kW - 20 ends 3
    // bytes before the end of the file.
    for (uint64_t at : {uint64_t(0), kW - 8, 2 * kW - 20, uint64_t(5)}) expectBytesAt(r, at, 16);
    EXPECT_EQ(r.mapCount(), 1);
}

TEST(MappedFileReader, ReadsCrossIntoTheNextWindow)
{
    Fixture f(5 * kW + 100);
    MappedFileReader r(f.fd, true, kG, kW);
    ASSERT_EQ(r.mode(), 2);
    // Covers offsets 8184 to 8199, eight bytes on each side of the window border.
    expectBytesAt(r, kW - 8, 16);
    // The next window now serves reads without mapping again.
    const int maps = r.mapCount();
    expectBytesAt(r, kW + 100, 16);
    EXPECT_EQ(r.mapCount(), maps);
    // A long read through several windows.
    expectBytesAt(r, 100, size_t(3 * kW));
}

TEST(MappedFileReader, AlternatingBetweenTwoWindowsMapsNothingNew)
{
    Fixture f(5 * kW);
    MappedFileReader r(f.fd, true, kG, kW);
    expectBytesAt(r, 100, 8);
    const int slotA = r.currentSlot();
    expectBytesAt(r, 2 * kW + 100, 8);
    const int slotB = r.currentSlot();
    EXPECT_NE(slotA, slotB);
    const int maps = r.mapCount();
    // Offsets 200 to 203 lie in the first window and 16684 to 16687 in the third, so every read
    // changes the slot but finds its window already mapped.
    for (int i = 0; i < 4; ++i) {
        expectBytesAt(r, 200 + i, 8);
        EXPECT_EQ(r.currentSlot(), slotA);
        expectBytesAt(r, 2 * kW + 300 + i, 8);
        EXPECT_EQ(r.currentSlot(), slotB);
    }
    EXPECT_EQ(r.mapCount(), maps);
    // Into neither: the slot not in use is replaced and serves the read.
    expectBytesAt(r, 4 * kW + 5, 8);
    EXPECT_EQ(r.currentSlot(), slotA);
    EXPECT_EQ(r.mapCount(), maps + 1);
    expectBytesAt(r, 2 * kW + 1, 8); // still in the other slot
    EXPECT_EQ(r.mapCount(), maps + 1);
}

TEST(MappedFileReader, SkipsAndTextReads)
{
    // The same steps run with mapping off and on, and both ways must give the same answers.
    for (bool mapped : {false, true}) {
        SCOPED_TRACE(mapped);
        testsupport::TempDir dir;
        // The first four bytes are A, B, 0, C: the text ends at the zero, yet the position moves
        // on by all four. The next four are two little-endian units.
        QByteArray bytes = QByteArray::fromHex("4142004341000000") + QByteArray(int(3 * kW), 'x');
        const QString path = dir.write(QStringLiteral("s.bin"), bytes);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        {
            // The inner block ends the reader before its descriptor is closed.
            MappedFileReader r(fd, mapped, kG, kW);
            EXPECT_TRUE(r.isValid());
            EXPECT_EQ(r.size(), uint64_t(bytes.size()));
            EXPECT_EQ(r.readString(4), "AB");
            EXPECT_EQ(r.tell(), 4u);
            EXPECT_EQ(r.readWString(2), u"A"); // units 0x0041 0x0000
            r.seek(0);
            r.skip(2 * kW);
            char c = 0;
            EXPECT_EQ(r.read(&c, 1), 1u);
            EXPECT_EQ(c, 'x');
            // Undoes the skip and the one byte read after it, 16385 in all.
            r.skipBack(2 * kW + 1);
            EXPECT_EQ(r.tell(), 0u);
            EXPECT_EQ(r.readString(2), "AB");
            // Past the end: what there is, nothing beyond.
            r.seek(uint64_t(bytes.size()) - 3);
            char tail[10];
            EXPECT_EQ(r.read(tail, sizeof tail), 3u);
            EXPECT_EQ(r.read(tail, 1), 0u);
        }
        ::close(fd);
    }
    MappedFileReader none(-1, true);
    EXPECT_FALSE(none.isValid());
}
