// The embedded engine's allocator: sizes, reuse of freed small blocks, resizing, the cache's bound, threads.
#include "platform/SqliteMemory.h"

#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

namespace mem = platform::sqlitememory;

void fill(void* p, int n, unsigned char seed)
{
    auto* b = static_cast<unsigned char*>(p);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed + i);
}

bool holds(const void* p, int n, unsigned char seed)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (int i = 0; i < n; ++i)
        if (b[i] != static_cast<unsigned char>(seed + i))
            return false;
    return true;
}

TEST(SqliteMemory, EveryBlockHoldsWhatWasAskedAndSaysItsSize)
{
    for (int n : {1, 7, 8, 9, 30, 100, 1000, mem::kSqliteSmallBlock, mem::kSqliteSmallBlock + 1, 2424, 4096,
                  mem::kSqliteKeptBlock, mem::kSqliteKeptBlock + 1, 65536, 5 * 1024 * 1024}) {
        void* p = mem::allocate(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u) << n;
        EXPECT_GE(mem::size(p), n) << n;
        EXPECT_EQ(mem::size(p), mem::roundUp(n)) << n;
        fill(p, mem::size(p), static_cast<unsigned char>(n));
        EXPECT_TRUE(holds(p, mem::size(p), static_cast<unsigned char>(n))) << n;
        mem::release(p);
    }
    mem::release(nullptr);
    EXPECT_EQ(mem::size(nullptr), 0);
}

TEST(SqliteMemory, EveryKeptSizeIsGivenWhatItsRoundingSays)
{
    for (int n = 1; n <= mem::kSqliteKeptBlock + 8; ++n) {
        void* p = mem::allocate(n);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_EQ(mem::size(p), mem::roundUp(n)) << n;
        mem::release(p);
    }
}

TEST(SqliteMemory, AFreedSmallBlockIsHandedOutAgainOnItsThread)
{
    // on a thread of its own, whose free lists start empty
    std::thread([] {
        void* a = mem::allocate(100);
        EXPECT_EQ(mem::cachedBytes(), 0u);
        mem::release(a);
        EXPECT_EQ(mem::cachedBytes(), 112u);
        void* b = mem::allocate(97); // the same 16-byte step
        EXPECT_EQ(b, a);
        EXPECT_EQ(mem::cachedBytes(), 0u);
        mem::release(b);
        // a large block is never kept
        mem::release(mem::allocate(mem::kSqliteKeptBlock + 1));
        EXPECT_EQ(mem::cachedBytes(), 112u);
    }).join();
}

TEST(SqliteMemory, AFreedBlockOfAFewKilobytesIsHandedOutAgainInSteps)
{
    std::thread([] {
        mem::release(mem::allocate(10)); // the thread's lists are open
        const std::size_t before = mem::cachedBytes();
        void* a = mem::allocate(4360);
        EXPECT_EQ(mem::size(a), 4480);
        mem::release(a);
        EXPECT_EQ(mem::cachedBytes(), before + 4488);
        void* b = mem::allocate(4480); // the same 128-byte step
        EXPECT_EQ(b, a);
        EXPECT_EQ(mem::cachedBytes(), before);
        void* c = mem::allocate(4481); // the next one
        EXPECT_EQ(mem::size(c), 4608);
        // just past the 16-byte steps
        void* d = mem::allocate(mem::kSqliteSmallBlock);
        EXPECT_EQ(mem::size(d), mem::kSqliteSmallBlock);
        mem::release(d);
        void* e = mem::allocate(mem::kSqliteSmallBlock + 1);
        EXPECT_NE(e, d);
        EXPECT_EQ(mem::size(e), 1024);
        // the largest kept block
        void* f = mem::allocate(mem::kSqliteKeptBlock);
        EXPECT_EQ(mem::size(f), mem::kSqliteKeptBlock);
        mem::release(f);
        EXPECT_EQ(mem::allocate(mem::kSqliteKeptBlock - 100), f);
        mem::release(f);
        mem::release(e);
        mem::release(c);
        mem::release(b);
    }).join();
}

// SQLite sizes some of its tables by what their block holds: a hash table that asks for 1 KiB, its most, and
// is given more would rebuild itself at each new entry.
TEST(SqliteMemory, APowerOfTwoPastTheSmallStepsIsGivenAsAsked)
{
    for (int n : {1024, 2048, 4096, 8192, mem::kSqliteKeptBlock})
        EXPECT_EQ(mem::roundUp(n), n) << n;
}

TEST(SqliteMemory, AResizedBlockKeepsItsBytes)
{
    struct Case {
        int from, to;
    };
    const int small = mem::kSqliteSmallBlock;
    const int kept = mem::kSqliteKeptBlock;
    for (const Case c : {Case{20, 24}, Case{20, 200}, Case{200, 20}, Case{100, small + 100},
                         Case{small + 100, 50}, Case{small + 100, small + 120}, Case{small + 100, 3000},
                         Case{3000, small + 100}, Case{small + 100, 300000}, Case{300000, small + 1},
                         Case{kept, kept + 1}, Case{kept + 1, kept}, Case{kept + 1, kept + 5000},
                         Case{300000, kept + 8}}) {
        void* p = mem::allocate(c.from);
        fill(p, c.from, 7);
        void* q = mem::resize(p, c.to);
        ASSERT_NE(q, nullptr) << c.from << "->" << c.to;
        EXPECT_GE(mem::size(q), c.to) << c.from << "->" << c.to;
        EXPECT_TRUE(holds(q, c.from < c.to ? c.from : c.to, 7)) << c.from << "->" << c.to;
        mem::release(q);
    }
    void* fresh = mem::resize(nullptr, 40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_GE(mem::size(fresh), 40);
    mem::release(fresh);
}

TEST(SqliteMemory, AThreadKeepsNoMoreThanItsBound)
{
    std::thread([] {
        std::vector<void*> blocks;
        const std::size_t many = 2 * mem::kSqliteCachedBytes / 512;
        for (std::size_t i = 0; i < many; ++i)
            blocks.push_back(mem::allocate(500));
        for (void* p : blocks)
            mem::release(p);
        EXPECT_LE(mem::cachedBytes(), mem::kSqliteCachedBytes);
        EXPECT_GT(mem::cachedBytes(), mem::kSqliteCachedBytes / 2);
    }).join();
}

TEST(SqliteMemory, ABlockMayBeFreedOnAnotherThread)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(mem::allocate(16 + i % 900));
        fill(blocks.back(), 16, static_cast<unsigned char>(i));
    }
    std::thread([&] {
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_TRUE(holds(blocks[i], 16, static_cast<unsigned char>(i))) << i;
            mem::release(blocks[i]);
        }
        // handed out again on this thread
        void* again = mem::allocate(16);
        EXPECT_NE(again, nullptr);
        mem::release(again);
    }).join();
}

// The tests run SQLite as the program does: its blocks come from this allocator (a default one would give
// 32 usable bytes for 30).
TEST(SqliteMemory, SqliteTakesItsMemoryFromIt)
{
    void* p = sqlite3_malloc(30);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sqlite3_msize(p), sqlite3_uint64(mem::roundUp(30)));
    EXPECT_EQ(mem::roundUp(30), 40);
    sqlite3_free(p);
}

// A savepoint inside a transaction whose journal outgrows what is kept in memory goes on in a file, and
// rolling back to it restores every row.
TEST(SqliteMemory, ASavepointJournalLargerThanMemoryKeepsWorking)
{
    testsupport::TempDir dir;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dir.file(QStringLiteral("big.sqlite"))).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    const auto exec = [db](const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        const std::string text = message ? message : "";
        sqlite3_free(message);
        return rc == SQLITE_OK ? std::string() : text.empty() ? std::string("error") : text;
    };
    // rows of 1000 bytes: four times the memory's worth of pages, and more
    const int rows = 4 * platform::kStatementJournalInMemory / 1000 + 100;
    // as the run's database: in WAL mode every page a savepoint changes goes to its journal
    ASSERT_EQ(exec("PRAGMA journal_mode=WAL"), "");
    ASSERT_EQ(exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v BLOB)"), "");
    ASSERT_EQ(exec(("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(rows) + ") INSERT INTO t SELECT i, zeroblob(1000) FROM n")
                       .c_str()),
              "");
    ASSERT_EQ(exec("BEGIN"), "");
    ASSERT_EQ(exec("UPDATE t SET v = randomblob(10) WHERE id = 1"), "");
    ASSERT_EQ(exec("SAVEPOINT s"), "");
    EXPECT_EQ(exec("UPDATE t SET v = randomblob(1000)"), "");
    EXPECT_EQ(exec("ROLLBACK TO s"), "");
    EXPECT_EQ(exec("RELEASE s"), "");
    EXPECT_EQ(exec("COMMIT"), "");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM t WHERE v = zeroblob(1000)", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), rows - 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
