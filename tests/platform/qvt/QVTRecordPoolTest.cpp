// Records made in their schema's blocks: values through frees, reuse,
// rollbacks and the end of their model, in heap and in mapped chunks;
// under AddressSanitizer a freed record and the bytes past a record stay
// unreadable. The page thread only when asked for. Models used on two
// threads at once. Keys of records appended one by one; assign between
// tables as field names change.
#include "QVTData_p.h"
#include "QVTPageBlock.h"
#include "QVTRecordPool_p.h"
#include "QVTTestFixture.h"

#include <QvtFields.h>
#include <QVT.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QVT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVT_TEST_ASAN 1
#endif
#endif
#ifdef QVT_TEST_ASAN
#include <sanitizer/lsan_interface.h>
#endif

using testsupport::addField;

namespace {

struct Rows {
    QVTModel model;
    QVTTable t;
    Rows()
    {
        model = qvtEngine().createModel(false, EVLEngine());
        model.setMode(qmDesign);
        QVTDatabase db = model.New(QStringLiteral("DB"), QStringLiteral("rows"));
        model.add(db);
        t = db.tables().New(qtkNormal);
        t.setName(QStringLiteral("rows"));
        addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
        addField(t, qfkData, QStringLiteral("n"), qdtInteger);
        addField(t, qfkData, QStringLiteral("text"), qdtMemo);
        addField(t, qfkData, QStringLiteral("other"), qdtString);
        db.tables().add(t);
        model.setMode(qmNormal);
    }
};

// Texts of lengths around the sizes a block takes: inline, packed, and
// past the largest pooled block, where a record gets one of its own.
QByteArray textOf(int i)
{
    static const int lengths[] = {0, 5, 9, 40, 200, 1900, 2100, 6000};
    const int len = lengths[i % int(sizeof lengths / sizeof *lengths)];
    QByteArray s(len, 'a' + char(i % 26));
    if (len > 0)
        s[0] = char('0' + i % 10);
    return s;
}

QVTRecord makeRow(const QVTTable &t, int i)
{
    const QByteArray s = textOf(i);
    QVTRecord r = t.newRecord({{2, s.constData(), s.size()}});
    r.setAsInteger(1, i);
    return r;
}

void expectRow(const QVTRecord &r, int i)
{
    EXPECT_EQ(r.asInteger(1), i);
    EXPECT_EQ(r.asString(2), QString::fromLatin1(textOf(i)));
    EXPECT_TRUE(r.dataIsNull(3));
}

// Each key of the table finds the first of its records in table order;
// gives the place of each key's first record.
std::map<quint64, int> expectFirstOfEachKeyFound(const QVTTable &t)
{
    std::map<quint64, int> first;
    for (int i = t.recordCount() - 1; i >= 0; --i)
        first[t.records(i).id64()] = i;
    for (const auto &[key, pos] : first)
        EXPECT_EQ(t.findByID64(key).recNo(), pos) << key;
    return first;
}

// Chunks mapped (as every build but a sanitized one maps them) while it
// lives; the setting before afterwards.
class MappedChunks
{
public:
    MappedChunks() : m_before(qvtd::setMappedChunks(true)) {}
    ~MappedChunks() { qvtd::setMappedChunks(m_before); }
    MappedChunks(const MappedChunks &) = delete;
    MappedChunks &operator=(const MappedChunks &) = delete;

private:
    bool m_before;
};

void keepValuesThroughFreesReuseRollbacksAndTheirModelsEnd();

} // namespace

TEST(QVTRecordPool, RecordsKeepTheirValuesThroughFreesReuseRollbacksAndTheirModelsEnd)
{
    keepValuesThroughFreesReuseRollbacksAndTheirModelsEnd();
}

// The shipped path of the larger chunks, also in a sanitized build: the
// same rounds of frees and reuse, and texts held only by records in mapped
// chunks are no leaks to the leak check.
TEST(QVTRecordPool, RecordsInMappedChunksKeepTheirValuesAndWhatTheyHold)
{
    MappedChunks mapped;
    const size_t before = qvtd::mappedChunkCount();
    {
        Rows m;
        constexpr int kRows = 20000;
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < kRows; ++i) {
            QVTRecord r = m.t.newRecord();
            r.setAsInteger(1, i);
            // not Latin-1: kept as a string of its own, on the heap
            r.setAsString(3, QStringLiteral("记录 %1").arg(i));
            rows.add(r);
        }
        m.t.append(rows);
        rows = QVTRecordList::create();
        EXPECT_GT(qvtd::mappedChunkCount(), before);
#ifdef QVT_TEST_ASAN
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "texts held by mapped records";
#endif
        for (int i = 0; i < kRows; i += 97) {
            SCOPED_TRACE(i);
            EXPECT_EQ(m.t.records(i).asInteger(1), i);
            EXPECT_EQ(m.t.records(i).asString(3), QStringLiteral("记录 %1").arg(i));
        }
        keepValuesThroughFreesReuseRollbacksAndTheirModelsEnd();
    }
    EXPECT_EQ(qvtd::mappedChunkCount(), before) << "every chunk given back with its model";
}

namespace {

void keepValuesThroughFreesReuseRollbacksAndTheirModelsEnd()
{
    constexpr int kRows = 3000;
    std::vector<QVTRecord> kept; // every seventh row, by number
    {
        Rows m;
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < kRows; ++i)
            rows.add(makeRow(m.t, i));
        m.t.append(rows);
        rows = QVTRecordList::create();
        for (int i = 0; i < kRows; i += 7)
            kept.push_back(m.t.records(i));

        // removed rows that undo holds come back whole
        m.model.beginTransaction();
        for (int i = kRows - 1; i >= 0; i -= 2)
            m.t.remove(m.t.records(i));
        for (int i = 0; i < 500; ++i)
            m.t.append(makeRow(m.t, kRows + i));
        m.model.rollback();
        ASSERT_EQ(m.t.recordCount(), kRows);
        for (int i = 0; i < kRows; i += 13) {
            SCOPED_TRACE(i);
            expectRow(m.t.records(i), i);
        }

        // rows freed for good; the next ones reuse their room and start empty
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            for (int i = m.t.recordCount() - 1; i >= 0; i -= 2)
                m.t.remove(m.t.records(i));
            const int left = m.t.recordCount();
            for (int i = 0; i < left; ++i) {
                QVTRecord r = m.t.newRecord();
                for (int f = 1; f < 4; ++f)
                    EXPECT_TRUE(r.dataIsNull(f)) << i << " " << f;
                const QByteArray s = textOf(i + round);
                r.setAsString(3, QString::fromLatin1(s));
                m.t.append(r);
            }
            for (int i = 0; i < left; i += 11)
                EXPECT_EQ(m.t.records(left + i).asString(3), QString::fromLatin1(textOf(i + round)));
            for (size_t k = 0; k < kept.size(); ++k) {
                SCOPED_TRACE(k);
                expectRow(kept[k], int(k) * 7);
            }
        }
        m.t.clear();
    }
    // the handles outlive the model, its tables and schemas
    for (size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(k);
        expectRow(kept[k], int(k) * 7);
    }
    kept.resize(kept.size() / 2);
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k].asInteger(1), int(k) * 7);
}

} // namespace

TEST(QVTRecordPool, ATableClearedAndFilledAgainInRoundsGetsEmptyRecords)
{
    // Rounds of other sizes, so that room kept from a clear is partly
    // reused, partly left over, and new room is needed after it.
    Rows m;
    std::vector<std::pair<QVTRecord, int>> kept;
    const int sizes[] = {20000, 5000, 30000, 0, 12000};
    int made = 0;
    for (int round = 0; round < int(sizeof sizes / sizeof *sizes); ++round) {
        SCOPED_TRACE(round);
        m.t.clear();
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < sizes[round]; ++i, ++made) {
            QVTRecord r = m.t.newRecord();
            for (int f = 1; f < 4; ++f)
                ASSERT_TRUE(r.dataIsNull(f)) << i << " " << f;
            const QByteArray s = textOf(made);
            r.setAsInteger(1, made);
            r.setAsString(2, QString::fromLatin1(s));
            rows.add(r);
        }
        m.t.append(rows);
        rows = QVTRecordList::create();
        for (int i = 0; i < m.t.recordCount(); i += 97)
            expectRow(m.t.records(i), made - sizes[round] + i);
        if (m.t.recordCount() > 0)
            kept.emplace_back(m.t.records(m.t.recordCount() / 2), made - sizes[round] + m.t.recordCount() / 2);
        for (const auto &[r, i] : kept)
            expectRow(r, i);
    }
}

namespace {

// Whether every byte of the block is zero; then fills it with the byte.
bool zeroedThenFilled(void *block, size_t bytes, unsigned char fill)
{
    const unsigned char *b = static_cast<const unsigned char *>(block);
    size_t nonZero = 0;
    for (size_t i = 0; i < bytes; ++i)
        nonZero += b[i] != 0;
    std::memset(block, fill, bytes);
    return nonZero == 0;
}

// Blocks of the stocked size taken in a row (more than are made ahead at
// once): each zeroed, writable and apart from the others, as written.
void takeStockedBlocksInARow(int count)
{
    std::vector<qvtd::PageBlock> blocks;
    for (int i = 0; i < count; ++i) {
        blocks.emplace_back(qvtd::kStockedPageBlock);
        ASSERT_EQ(blocks.back().size(), qvtd::kStockedPageBlock);
        ASSERT_TRUE(zeroedThenFilled(blocks.back().data(), blocks.back().size(), static_cast<unsigned char>(i + 1))) << i;
    }
    for (int i = 0; i < count; ++i) {
        const unsigned char *b = static_cast<const unsigned char *>(blocks[size_t(i)].data());
        ASSERT_EQ(b[0], static_cast<unsigned char>(i + 1)) << i;
        ASSERT_EQ(b[qvtd::kStockedPageBlock - 1], static_cast<unsigned char>(i + 1)) << i;
    }
}

} // namespace

TEST(QVTPageBlock, BlocksAreWholeZeroedPagesThatStayWithTheirOwner)
{
    const size_t page = qvtd::pageBlockBytes(1);
    ASSERT_GT(page, 0u);
    const struct {
        size_t asked;
        size_t pages;
    } cases[] = {{0, 1}, {1, 1}, {page - 1, 1}, {page, 1}, {page + 1, 2}, {(size_t(3) << 20) + 5, (size_t(3) << 20) / page + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(qvtd::pageBlockBytes(c.asked), c.pages * page);
        qvtd::PageBlock block(c.asked);
        ASSERT_NE(block.data(), nullptr);
        ASSERT_EQ(block.size(), c.pages * page);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block.data()) % page, 0u);
        EXPECT_TRUE(zeroedThenFilled(block.data(), block.size(), 0x5a));

        // moved: the memory goes along, written bytes and all; the old
        // owner holds nothing and gives nothing back
        qvtd::PageBlock moved(std::move(block));
        EXPECT_EQ(block.data(), nullptr);
        EXPECT_EQ(block.size(), 0u);
        ASSERT_EQ(moved.size(), c.pages * page);
        EXPECT_EQ(static_cast<unsigned char *>(moved.data())[moved.size() - 1], 0x5a);
        qvtd::PageBlock other(page);
        other = std::move(moved);
        EXPECT_EQ(moved.data(), nullptr);
        EXPECT_EQ(static_cast<unsigned char *>(other.data())[0], 0x5a);
        other.reset();
        EXPECT_EQ(other.data(), nullptr);
    }
}

namespace {

bool pageThreadRuns()
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "qvt pages")
            return true;
    }
    return false;
}

} // namespace

// A library's tables never start a thread in the program: only the
// program's call does. (Before any case of this binary asks for it.)
TEST(QVTPageBlock, TheThreadMappingBlocksAheadRunsOnlyOnceTheProgramAsks)
{
    {
        Rows m;
        QVTRecordList rows = QVTRecordList::create();
        for (int i = 0; i < 20000; ++i)
            rows.add(makeRow(m.t, i));
        m.t.append(rows);
    }
    takeStockedBlocksInARow(20);
    EXPECT_FALSE(pageThreadRuns());
    ASSERT_TRUE(qvtStartPageThread());
    EXPECT_TRUE(pageThreadRuns());
    EXPECT_TRUE(qvtStartPageThread()) << "asked again";
    takeStockedBlocksInARow(20);
}

TEST(QVTPageBlock, StockedBlocksAreZeroedAndApartAlsoInAChildOfFork)
{
    ASSERT_TRUE(qvtStartPageThread());
    takeStockedBlocksInARow(40);
    // Forks while the parent's thread makes blocks ahead: each child makes
    // its own, and the blocks made before its fork are its copies.
    for (int round = 0; round < 10 && !HasFatalFailure(); ++round) {
        SCOPED_TRACE(round);
        takeStockedBlocksInARow(12);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            takeStockedBlocksInARow(12);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 400 && done == 0; ++i) {
            done = waitpid(child, &status, WNOHANG);
            if (done == 0)
                usleep(50 * 1000);
        }
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "a child of fork hung taking blocks";
        }
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

// Each model on a thread of its own, at the same time: schemas made, records
// made and freed in their pools, the same filter texts compiled on both.
TEST(QVTRecordPool, ModelsOnTwoThreadsAtOnceKeepTheirOwnRecordsAndFilters)
{
    std::atomic<int> ready{0};
    auto work = [&ready](int seed, int *matched) {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        *matched = 0;
        for (int round = 0; round < 20; ++round) {
            Rows m;
            QVTRecordList rows = QVTRecordList::create();
            for (int i = 0; i < 300; ++i)
                rows.add(makeRow(m.t, seed + i));
            m.t.append(rows);
            for (int k = 0; k < 10; ++k) {
                // the same texts on both threads, and a text of its own
                *matched += m.t.createRecordList(QStringLiteral("(n >= %1) and (text like '%a%')").arg(seed + 280)).count();
                *matched += m.t.createRecordList(QStringLiteral("n < %1").arg(k)).count();
            }
            for (int i = m.t.recordCount() - 1; i >= 0; i -= 3)
                m.t.remove(m.t.records(i));
        }
    };
    int matched[2] = {-1, -1};
    std::thread a(work, 0, &matched[0]);
    std::thread b(work, 0, &matched[1]);
    a.join();
    b.join();
    Rows alone;
    QVTRecordList rows = QVTRecordList::create();
    for (int i = 0; i < 300; ++i)
        rows.add(makeRow(alone.t, i));
    alone.t.append(rows);
    int expected = 0;
    for (int k = 0; k < 10; ++k) {
        expected += alone.t.createRecordList(QStringLiteral("(n >= 280) and (text like '%a%')")).count();
        expected += alone.t.createRecordList(QStringLiteral("n < %1").arg(k)).count();
    }
    EXPECT_EQ(matched[0], 20 * expected);
    EXPECT_EQ(matched[1], 20 * expected);
}

TEST(QVTIdIndex, KeysOfRecordsAppendedOneByOneAreFoundWhateverCameBetween)
{
    // Steps between runs of single appends; after each, every key must find
    // the first record of that key in table order, and removed keys none.
    enum Step { Look, RemoveSome, RewriteKeys, RolledBack, Clear };
    const Step steps[] = {Look, RemoveSome, Look, RewriteKeys, RolledBack, RemoveSome, Clear, Look, RewriteKeys, RolledBack};
    Rows m;
    quint64 seed = 7;
    auto nextKey = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 20) % 5000 + 1; // repeats now and then
    };
    std::vector<quint64> gone;
    auto expectFound = [&](const char *when) {
        SCOPED_TRACE(when);
        for (int i = 0; i < m.t.recordCount(); ++i) {
            const quint64 key = m.t.records(i).id64();
            const QVTRecord found = m.t.findByID64(key);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(found.id64(), key);
            EXPECT_LE(found.recNo(), i) << key;
            if (found.recNo() < i)
                continue;
            for (int j = 0; j < i; ++j)
                ASSERT_NE(m.t.records(j).id64(), key) << "an earlier record of key " << key;
        }
        for (quint64 key : gone) {
            bool inTable = false;
            for (int i = 0; i < m.t.recordCount() && !inTable; ++i)
                inTable = m.t.records(i).id64() == key;
            EXPECT_EQ(bool(m.t.findByID64(key)), inTable) << key;
        }
    };
    auto appendSome = [&](int n) {
        for (int i = 0; i < n; ++i) {
            QVTRecord r = makeRow(m.t, i);
            r.setID64(nextKey());
            m.t.append(r);
        }
    };
    int round = 0;
    for (Step step : steps) {
        SCOPED_TRACE(round++);
        appendSome(37 + 29 * round);
        switch (step) {
        case Look:
            break;
        case RemoveSome:
            for (int i = m.t.recordCount() - 1; i >= 0; i -= 3) {
                gone.push_back(m.t.records(i).id64());
                m.t.remove(m.t.records(i));
            }
            break;
        case RewriteKeys:
            for (int i = 0; i < m.t.recordCount(); i += 5) {
                gone.push_back(m.t.records(i).id64());
                m.t.records(i).setID64(nextKey());
            }
            appendSome(10);
            break;
        case RolledBack:
            m.model.beginTransaction();
            appendSome(100);
            for (int i = 0; i < m.t.recordCount(); i += 7)
                m.t.records(i).setID64(nextKey());
            expectFound("in the transaction");
            appendSome(3);
            m.model.rollback();
            break;
        case Clear:
            for (int i = 0; i < m.t.recordCount(); ++i)
                gone.push_back(m.t.records(i).id64());
            m.t.clear();
            appendSome(5);
            break;
        }
        expectFound("after the step");
    }
}

TEST(QVTIdIndex, KeysOfLargeAppendsFindTheFirstRecordOfEachKey)
{
    // Appends of many records at once: keys new, repeated in the append,
    // repeated from the table, and records that were in the table before
    // a clear. Every key must find its first record in table order, also
    // after some removals.
    struct Case {
        int count;     // records per append
        int keySpace;  // keys drawn from 1..keySpace (repeats when small)
        bool reappend; // the records of a clear come back in the append
    };
    const Case cases[] = {{1500, 1 << 30, false}, {5000, 3000, false}, {1024, 1 << 30, true}, {3000, 700, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count * 10 + c.reappend);
        Rows m;
        quint64 seed = quint64(c.count);
        auto nextKey = [&] {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return (seed >> 20) % quint64(c.keySpace) + 1;
        };
        std::vector<QVTRecord> cleared;
        auto expectFound = [&](const char *when) {
            SCOPED_TRACE(when);
            const std::map<quint64, int> first = expectFirstOfEachKeyFound(m.t);
            for (const QVTRecord &r : cleared) {
                if (!r.isInTable()) {
                    EXPECT_EQ(bool(m.t.findByID64(r.id64())), first.count(r.id64()) > 0);
                }
            }
        };
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            QVTRecordList list = QVTRecordList::create();
            if (c.reappend && round == 2) {
                for (size_t i = 0; i < cleared.size(); i += 2)
                    list.add(cleared[i]);
            }
            while (list.count() < c.count) {
                QVTRecord r = makeRow(m.t, list.count());
                r.setID64(nextKey());
                list.add(r);
            }
            m.t.append(list);
            expectFound("after the append");
            if (c.reappend && round == 1) {
                for (int i = 0; i < m.t.recordCount(); i += 3)
                    cleared.push_back(m.t.records(i));
                m.t.clear();
                expectFound("after the clear");
            }
        }
        for (int i = m.t.recordCount() - 1; i >= 0; i -= 5)
            m.t.remove(m.t.records(i));
        expectFound("after removals");
    }
}

TEST(QVTIdIndex, KeysFindTheirFirstRecordAfterSortsAndTheirRollback)
{
    // Repeated keys, in bulk and one by one (some just before the sort);
    // after each sort, and after the rollback of one, every key must find
    // the first of its records in the table's new order.
    struct Case {
        const char *fields;
        bool ascending;
        bool rolledBack; // the sort and the appends after it, in a transaction
        bool onDemand;   // the key index built at the first lookup
    };
    const Case cases[] = {{"n", true, false, false}, {"n", false, false, false}, {"other;-n", true, false, false},
                          {"n", false, true, false}, {"n", false, false, true}, {"-n", true, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + (c.ascending ? " up" : " down") + (c.rolledBack ? " rolled back" : "")
                     + (c.onDemand ? " on demand" : ""));
        Rows m;
        m.t.setKeyIndexOnDemand(c.onDemand);
        int made = 0;
        auto row = [&] {
            QVTRecord r = makeRow(m.t, made);
            r.setAsInteger(1, (made * 37) % 101);
            r.setAsString(3, QString::number(made % 3));
            r.setID64(quint64(made * 7) % 900 + 1);
            ++made;
            return r;
        };
        auto expectFirst = [&](const char *when) {
            SCOPED_TRACE(when);
            expectFirstOfEachKeyFound(m.t);
        };
        QVTRecordList list = QVTRecordList::create();
        while (list.count() < 3000)
            list.add(row());
        m.t.append(list);
        for (int i = 0; i < 40; ++i)
            m.t.append(row());
        expectFirst("before the sort");
        for (int i = 0; i < 10; ++i)
            m.t.append(row());
        if (c.rolledBack)
            m.model.beginTransaction();
        m.t.sort(QString::fromLatin1(c.fields), c.ascending);
        expectFirst("after the sort");
        for (int i = 0; i < 20; ++i)
            m.t.append(row());
        expectFirst("after appends to the sorted table");
        if (c.rolledBack) {
            m.model.rollback();
            expectFirst("after the rollback");
        }
        m.t.sort(QStringLiteral("n"), !c.ascending);
        expectFirst("after a second sort");
    }
}

TEST(QVTRecordAssign, AssignFromAnotherTableFollowsItsFieldNamesAsTheyChange)
{
    // Fields matched by name (exact, then case, then "_"), in another order;
    // each assign sees the names the source has at that moment.
    Rows m;
    m.model.setMode(qmDesign);
    QVTTable src = m.model.databases(0).tables().New(qtkNormal);
    src.setName(QStringLiteral("src"));
    addField(src, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    addField(src, qfkData, QStringLiteral("OTHER"), qdtString);
    addField(src, qfkData, QStringLiteral("te_xt"), qdtMemo);
    addField(src, qfkData, QStringLiteral("count"), qdtInteger);
    m.model.databases(0).tables().add(src);
    m.model.setMode(qmNormal);
    QVTRecord from = src.newRecord();
    from.setAsString(1, QStringLiteral("other"));
    from.setAsString(2, QStringLiteral("a text"));
    from.setAsInteger(3, 12);
    src.append(from);

    struct Case {
        const char *rename; // the source's field 3 gets this name first
        int n;              // what field "n" then reads
    };
    const Case cases[] = {{"count", 0}, {"n", 12}, {"N", 12}, {"_n_", 12}, {"m", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rename);
        src.tableSchema().fieldSchemas().items(3).setFieldName(QString::fromLatin1(c.rename));
        for (bool inTable : {false, true}) {
            QVTRecord to = m.t.newRecord();
            if (inTable)
                m.t.append(to);
            to.assign(from);
            EXPECT_EQ(to.asInteger(1), c.n);
            EXPECT_EQ(to.asString(2), QStringLiteral("a text"));
            EXPECT_EQ(to.asString(3), QStringLiteral("other"));
        }
    }
}

#ifdef QVT_TEST_ASAN

namespace {

// The cells of a record no handle holds any more.
const volatile quint64 *cellsOfAFreedRecord(bool dropTheTable)
{
    static Rows *m = nullptr;
    m = new Rows;
    QVTRecord r = makeRow(m->t, 9);
    m->t.append(r);
    const quint64 *cells = r.data()->values.cellData();
    m->t.clear();
    r = QVTRecord();
    if (dropTheTable) {
        delete m;
        m = nullptr;
    }
    return cells;
}

} // namespace

TEST(QVTRecordPoolDeathTest, AFreedRecordAndTheBytesPastARecordStayUnreadable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool dropTheTable : {false, true}) {
        SCOPED_TRACE(dropTheTable);
        EXPECT_DEATH(
            {
                const volatile quint64 *cells = cellsOfAFreedRecord(dropTheTable);
                (void)cells[1];
            },
            "AddressSanitizer: (use-after-poison|heap-use-after-free)");
    }
    // one byte past the record's cells and its packed text
    Rows m;
    const QByteArray s(40, 'x');
    QVTRecord r = m.t.newRecord({{2, s.constData(), s.size()}});
    const auto *end = reinterpret_cast<const volatile char *>(r.data()->values.cellData()) +
                      qvtd::CellStore::bytesFor(r.data()->values.size()) + qvtd::CellStore::packedBytes(s.size());
    EXPECT_EQ(r.asString(2), QString::fromLatin1(s));
    EXPECT_DEATH((void)end[0], "AddressSanitizer: (use-after-poison|heap-buffer-overflow)");
}

#else

TEST(QVTRecordPoolDeathTest, AFreedRecordAndTheBytesPastARecordStayUnreadable)
{
    GTEST_SKIP() << "only an AddressSanitizer build sees a freed record";
}

#endif
