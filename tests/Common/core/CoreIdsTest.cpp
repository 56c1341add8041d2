/*
 * Pins down the hashes and ids that stored data relies on, and checks that new ids do not repeat.
 * The CityHash tests compare with fixed values first; the id tests then use cityHash64 as the
 * yardstick for guidId64. Fresh ids are drawn in a loop, across a fork and from several threads,
 * and collected in sets where a repeat would show. The last tests build small QVT models through
 * singleTable to check the key field upgrade and the QR key text. The table lookup in
 * CommonServices is process-wide state, so the test that sets it also clears it.
 */
#include "CityHash.h"
#include "CommonServices.h"
#include "IdHelpers.h"
#include "IdProcessor.h"
#include "TempDir.h"

#include <QSet>
#include <QVT.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

using namespace GlobalUtils;

namespace {

// Published outputs of CityHash v1.1.
TEST(CityHash, PublishedVectors)
{
    struct Case
    {
        const char *text;
        quint64 hash;
    } cases[] = {
        {"", 0x9ae16a3b2f90404fULL},
        {"hello", 0xb48be5a931380ce8ULL},
        {"Moscow", 5992710078453357409ULL},
        {"sentences", 0xcb7939e391e7901eULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cityHash64(c.text, std::strlen(c.text)), c.hash);
        // hashText64 must agree with cityHash64 on the same bytes, so either can be used for a
        // stored value.
        EXPECT_EQ(hashText64(c.text, std::strlen(c.text)), c.hash);
    }
    EXPECT_EQ(cityHash32("hello", 5), 0x79969366u);
}

// Each length class the ids and the deterministic project ids go through
// (17 to 32 bytes for a GUID text, longer UTF-8 texts): these values are in
// stored projects and must not change.
TEST(CityHash, KeepsTheHashesOfEveryLengthClass)
{
    struct Case
    {
        const char *text;
        quint64 hash64;
        quint32 hash32;
    } cases[] = {
        {"0123456789ABCDEF0123456789ABCDEF", 0x81061bb7ad96acc2ULL, 0xe3a4ceb9u},
        {"5F3C1A2B9D8E4F70A1B2C3D4E5F60718", 0xe379942a1c0b11c2ULL, 0x8e39cf4au},
        {"abcdefghijklmnopq", 0x9e2106c72d7793a8ULL, 0x9a0028c3u},
        {"城市哈希的六十四位", 0x92eb6350cc78021fULL, 0x8d4e2686u},
        {"The quick brown fox jumps over the lazy dog, twice: the quick brown fox jumps over the lazy dog",
         0xd5f9d1d0266d0010ULL, 0x605329fcu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cityHash64(c.text, std::strlen(c.text)), c.hash64);
        EXPECT_EQ(cityHash32(c.text, std::strlen(c.text)), c.hash32);
    }
}

// Every length class of the functions (to 300 bytes) reads only its input
// and depends on every byte; run under the address sanitizer this also
// catches reads past the end.
TEST(CityHash, EveryLengthDependsOnEveryByte)
{
    for (size_t len = 1; len <= 300; ++len) {
        // The vector has exactly len elements, so a read of even one byte more leaves the heap
        // block, where the address sanitizer can see it.
        std::vector<char> data(len);
        for (size_t i = 0; i < len; ++i)
            data[i] = char(i * 31 + len);
        const quint64 h64 = cityHash64(data.data(), len);
        const quint32 h32 = cityHash32(data.data(), len);
        // One bit is flipped at the first, middle and last byte. For len 1 the three positions are
        // all index 0.
        for (size_t at : {size_t(0), len / 2, len - 1}) {
            std::vector<char> changed = data;
            changed[at] ^= 1;
            EXPECT_NE(cityHash64(changed.data(), len), h64) << len << " @" << at;
            EXPECT_NE(cityHash32(changed.data(), len), h32) << len << " @" << at;
        }
    }
}

// An id is CityHash64 of its GUID's 32 upper-case hexadecimal digits, byte
// by byte as printf writes them: ids stored by earlier versions stay valid.
TEST(NewIds, IdOfGuidBytesIsTheHashOfTheirDigits)
{
    std::vector<std::array<unsigned char, 16>> blocks;
    std::array<unsigned char, 16> b{};
    blocks.push_back(b); // all zero
    b.fill(0xFF);
    blocks.push_back(b);
    // Gives 00, 11, 22 up to FF, so each hexadecimal digit appears in both halves of a byte.
    for (int i = 0; i < 16; ++i)
        b[size_t(i)] = static_cast<unsigned char>(i * 17);
    blocks.push_back(b);
    // Gives 09, 19 up to F9: the low digit stays 9 while the high digit passes from 9 (99) to A
    // (A9), where a digit conversion changes its offset.
    for (int i = 0; i < 16; ++i)
        b[size_t(i)] = static_cast<unsigned char>(0x09 + i * 0x10); // digits next to 9 / A
    blocks.push_back(b);
    // The fixed seed makes a failing block come up again on the next run.
    std::mt19937_64 random(20261220);
    for (int n = 0; n < 20000; ++n) {
        for (unsigned char &c : b)
            c = static_cast<unsigned char>(random());
        blocks.push_back(b);
    }
    for (const auto &block : blocks) {
        std::string text;
        // Two digits and the terminator that snprintf writes.
        char pair[3];
        for (const unsigned char c : block) {
            std::snprintf(pair, sizeof pair, "%02X", c);
            text += pair;
        }
        // The assertion ends the test at the first mismatch; otherwise a broken conversion could
        // print some 20000 failures.
        ASSERT_EQ(guidId64(block.data()), cityHash64(text.data(), text.size())) << text;
    }
    // Each byte's digits count, in their places.
    b.fill(0);
    const quint64 zero = guidId64(b.data());
    for (int i = 0; i < 16; ++i) {
        b.fill(0);
        // Only one byte differs from the all-zero block, so an equal hash would mean that this
        // byte was dropped.
        b[size_t(i)] = 1;
        EXPECT_NE(guidId64(b.data()), zero) << i;
    }
}

TEST(NewIds, GuidTextAndFreshIds)
{
    const QString guid = newGuidText();
    EXPECT_EQ(guid.size(), 32);
    EXPECT_EQ(guid, guid.toUpper());
    bool ok = false;
    // Sixteen hexadecimal digits are 64 bits, the most that fits a quint64; parsing all 32 would
    // overflow and clear ok.
    guid.left(16).toULongLong(&ok, 16);
    EXPECT_TRUE(ok);
    QSet<quint64> ids;
    QSet<quint32> ids32;
    for (int i = 0; i < 2000; ++i) {
        ids.insert(newId64());
        ids32.insert(newId32());
    }
    EXPECT_EQ(ids.size(), 2000);
    // 32-bit ids may collide by chance. For 2000 draws about 2000 * 2000 / 2 / 2^32, or 0.0005,
    // equal pairs are expected, so the bound leaves ample room.
    EXPECT_GT(ids32.size(), 1990);
}

TEST(NewIds, GuidsAreRandomVersionFourAndAForkDrawsItsOwn)
{
    for (int i = 0; i < 200; ++i) {
        const QString guid = newGuidText();
        ASSERT_EQ(guid.size(), 32);
        for (const QChar c : guid)
            EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << qPrintable(guid);
        // In a version 4 GUID digit 12 is the version. Digit 16 starts with the variant bits 10,
        // which leaves 8, 9, A or B.
        EXPECT_EQ(guid.at(12), QLatin1Char('4')) << qPrintable(guid);
        EXPECT_TRUE(QStringLiteral("89AB").contains(guid.at(16))) << qPrintable(guid);
    }
    // A child forked after ids were drawn must not repeat the parent's next ones.
    int fds[2];
    // The child can hand its ids back only through a pipe, since its memory is separate after the
    // fork.
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        quint64 ids[8];
        for (quint64 &id : ids)
            id = newId64();
        const ssize_t n = write(fds[1], ids, sizeof ids);
        // _exit skips the exit handlers and the rest of the test program, which the child would
        // otherwise run a second time.
        _exit(n == ssize_t(sizeof ids) ? 0 : 1);
    }
    // While the parent held its own write end open, read would never report the end of the data if
    // the child died early.
    close(fds[1]);
    quint64 theirs[8] = {};
    size_t got = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until all 64 have arrived
    // or the pipe ends.
    while (got < sizeof theirs) {
        const ssize_t n = read(fds[0], reinterpret_cast<char *>(theirs) + got, sizeof theirs - got);
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fds[0]);
    int status = 0;
    // Collects the child before the assertion below, so that a failure there leaves no zombie
    // process.
    waitpid(child, &status, 0);
    ASSERT_EQ(got, sizeof theirs);
    // Drawn only after the fork: these are the ids a child with a copied random state would
    // repeat.
    QSet<quint64> mine;
    for (int i = 0; i < 8; ++i)
        mine.insert(newId64());
    for (quint64 id : theirs)
        EXPECT_FALSE(mine.contains(id));
}

// Each thread draws from its own random block: threads drawing at once
// never share an id.
TEST(NewIds, ThreadsDrawingAtOnceNeverShareAnId)
{
    constexpr int threads = 4, each = 5000;
    // Each thread appends to its own vector and the outer one never changes size, so no lock is
    // needed. The vectors are read only after the joins.
    std::vector<std::vector<quint64>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < each; ++i)
                drawn[size_t(t)].push_back(newId64());
        });
    for (std::thread &w : workers)
        w.join();
    QSet<quint64> all;
    for (const std::vector<quint64> &ids : drawn)
        for (quint64 id : ids)
            all.insert(id);
    EXPECT_EQ(all.size(), threads * each);
}

TEST(FileMd5, RfcVectors)
{
    testsupport::TempDir dir;
    struct Case
    {
        QByteArray content;
        const char *md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Numbers the files so that each case gets its own name.
    int n = 0;
    for (const Case &c : cases)
        EXPECT_EQ(fileMd5Hex(dir.write(QString::number(n++), c.content)), QString(c.md5));
    // A missing file gives an empty text, unlike an empty file, which has the digest of the first
    // case.
    EXPECT_TRUE(fileMd5Hex(dir.file("missing")).isEmpty());
}

// Fills the caller's model with one table holding an integer "id" key and a "matter_track_id"
// field. The schema is built in qmDesign, and the model is back in qmNormal on return, ready for
// records. A non-empty keyMark becomes the key's "DataType" property; an empty one adds no
// property.
QVTTable singleTable(QVTModel &model, const QString &name, const QString &keyMark)
{
    model = qvtEngine().createModel(false, EVLEngine());
    model.setMode(qmDesign);
    QVTDatabase db = model.New("DB");
    model.add(db);
    QVTTable t = db.tables().New(qtkNormal);
    t.setName(name);
    QVTFieldSchema id = t.tableSchema().fieldSchemas().add(qfkPrimaryKey);
    id.setFieldName("id");
    id.setDataType(qdtInteger);
    if (!keyMark.isEmpty())
        id.extProperties().add("DataType", keyMark);
    QVTFieldSchema track = t.tableSchema().fieldSchemas().add(qfkData);
    track.setFieldName("matter_track_id");
    track.setDataType(qdtUInt64);
    db.tables().add(t);
    model.setMode(qmNormal);
    return t;
}

TEST(IdProcessor, ProgramProcessorHooksWithFreshIds)
{
    QVTModel model;
    QVTTable table = singleTable(model, "matter_track_detail", "Int64");
    Int64Processor *processor = Int64Processor::instance();
    EXPECT_EQ(Int64Processor::instance(), processor);
    // The program's instance must be a different object from the one the base library hands out.
    EXPECT_NE(static_cast<Kernova::Int64Processor *>(processor), Kernova::Int64Processor::instance());
    processor->upgradeInt64Fields(model);
    model.setMode(qmNormal);
    EXPECT_EQ(table.tableSchema().fieldSchemas().find("id").dataType(), int(qdtUInt64));
    // The ids must come from the processor, since nothing here sets one: two new records get
    // different ids, and neither is 0.
    const quint64 a = table.newRecord().id64();
    const quint64 b = table.newRecord().id64();
    EXPECT_NE(a, b);
    EXPECT_NE(a, 0u);

    QVTModel plain;
    // The mark differs from "Int64" only in case. It must not match, so the key keeps its type and
    // gets no id hook.
    QVTTable unmarked = singleTable(plain, "t", "int64");
    processor->upgradeInt64Fields(plain);
    plain.setMode(qmNormal);
    EXPECT_EQ(unmarked.tableSchema().fieldSchemas().find("id").dataType(), int(qdtInteger));
    EXPECT_TRUE(unmarked.tableSchema().onQueryIDValue().isNull());
}

TEST(MatterTrackQrKey, TrackAndDetailIds)
{
    QVTModel model;
    QVTTable table = singleTable(model, "matter_track_detail", "");
    QVTRecord r = table.newRecord();
    r.setID64(77);
    // The largest unsigned value would come out as -1 if it passed through a signed type on its
    // way into the key.
    r.setAsUInt64("matter_track_id", 18446744073709551615ULL);
    table.append(r);
    // The lambda holds the local table by reference, so the lookup has to be cleared before the
    // test returns.
    CommonServices::setTableLookup([&](const QString &name) {
        return name == "matter_track_detail" ? table : QVTTable();
    });
    QString key;
    matterTrackDetailQrKey(77, key);
    EXPECT_EQ(key, QString("18446744073709551615;77"));
    // No record has id 5: the track part falls back to 0, while the detail id is still written.
    matterTrackDetailQrKey(5, key);
    EXPECT_EQ(key, QString("0;5"));
    CommonServices::setTableLookup(nullptr);
}

} // namespace
