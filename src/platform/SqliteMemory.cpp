// SQLite's memory: the settings the program and the tests start it with, and its small-block allocator.
#include "platform/SqliteMemory.h"

#include <sqlite3.h>

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace sqlitememory {

namespace {

// Each block starts with its usable size, as SQLite's own allocator keeps it (the caller's part stays
// 8-byte aligned); a small block's size class is that size's 16-byte step.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = (std::size_t(kSqliteSmallBlock) + kHeader) / kGrain;

struct FreeBlock {
    FreeBlock* next;
};

// Plain data with no destructor: SQLite may free a block on this thread after the C++ thread-locals are
// gone (a connection closed by a static object at exit).
struct ThreadCache {
    FreeBlock* lists[kClasses + 1];
    std::size_t bytes;
    bool registered;
    bool closed;
};

constinit thread_local ThreadCache cache{};

pthread_key_t threadEnd;
pthread_once_t threadEndOnce = PTHREAD_ONCE_INIT;

// A thread's cached blocks go back to the C library when the thread ends; what it frees after that goes
// there directly.
void emptyCache(void*)
{
    for (FreeBlock*& head : cache.lists)
        while (FreeBlock* b = head) {
            head = b->next;
            std::free(b);
        }
    cache.bytes = 0;
    cache.closed = true;
    cache.registered = false;
}

void makeThreadEndKey()
{
    pthread_key_create(&threadEnd, &emptyCache);
}

// Off the common path: a thread's first kept block, a full cache, a large block, a thread past its end.
[[gnu::noinline]] void releaseRarely(void* raw, std::size_t usable)
{
    if (usable <= std::size_t(kSqliteSmallBlock) && !cache.closed && !cache.registered) {
        cache.registered = true;
        pthread_once(&threadEndOnce, &makeThreadEndKey);
        pthread_setspecific(threadEnd, &cache);
        const std::size_t c = (usable + kHeader) / kGrain;
        auto* b = static_cast<FreeBlock*>(raw);
        b->next = cache.lists[c];
        cache.lists[c] = b;
        cache.bytes += c * kGrain;
        return;
    }
    std::free(raw);
}

inline std::size_t classOf(std::size_t usable)
{
    return (usable + kHeader + kGrain - 1) / kGrain;
}

inline void* handedOut(void* raw, std::size_t usable)
{
    *static_cast<std::int64_t*>(raw) = std::int64_t(usable);
    return static_cast<char*>(raw) + kHeader;
}

inline void* rawOf(void* block)
{
    return static_cast<char*>(block) - kHeader;
}

inline std::size_t usableOf(void* block)
{
    return std::size_t(*static_cast<std::int64_t*>(rawOf(block)));
}

inline std::size_t largeSize(std::size_t bytes)
{
    return (bytes + 7) & ~std::size_t(7);
}

} // namespace

void* allocate(int bytes)
{
    const std::size_t usable = bytes > 0 ? std::size_t(bytes) : 1;
    if (usable <= std::size_t(kSqliteSmallBlock)) {
        const std::size_t c = classOf(usable);
        if (FreeBlock* b = cache.lists[c]) {
            cache.lists[c] = b->next;
            cache.bytes -= c * kGrain;
            return handedOut(b, c * kGrain - kHeader);
        }
        void* raw = std::malloc(c * kGrain);
        return raw ? handedOut(raw, c * kGrain - kHeader) : nullptr;
    }
    const std::size_t rounded = largeSize(usable);
    void* raw = std::malloc(rounded + kHeader);
    return raw ? handedOut(raw, rounded) : nullptr;
}

void release(void* block)
{
    if (!block)
        return;
    const std::size_t usable = usableOf(block);
    void* raw = rawOf(block);
    const std::size_t c = (usable + kHeader) / kGrain;
    // A registered thread's cache is open: it is closed only when the thread ends.
    if (usable <= std::size_t(kSqliteSmallBlock) && cache.registered &&
        cache.bytes + c * kGrain <= kSqliteCachedBytes) {
        auto* b = static_cast<FreeBlock*>(raw);
        b->next = cache.lists[c];
        cache.lists[c] = b;
        cache.bytes += c * kGrain;
        return;
    }
    releaseRarely(raw, usable);
}

void* resize(void* block, int bytes)
{
    if (!block)
        return allocate(bytes);
    const std::size_t wanted = bytes > 0 ? std::size_t(bytes) : 1;
    const std::size_t usable = usableOf(block);
    const std::size_t small = std::size_t(kSqliteSmallBlock);
    if (usable <= small && wanted <= small && classOf(wanted) == classOf(usable))
        return block;
    if (usable > small && wanted > small) {
        const std::size_t rounded = largeSize(wanted);
        void* raw = std::realloc(rawOf(block), rounded + kHeader);
        return raw ? handedOut(raw, rounded) : nullptr;
    }
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, usable < wanted ? usable : wanted);
    release(block);
    return moved;
}

int size(void* block)
{
    return block ? int(usableOf(block)) : 0;
}

int roundUp(int bytes)
{
    const std::size_t n = bytes > 0 ? std::size_t(bytes) : 1;
    return int(n <= std::size_t(kSqliteSmallBlock) ? classOf(n) * kGrain - kHeader : largeSize(n));
}

std::size_t cachedBytes()
{
    return cache.bytes;
}

} // namespace sqlitememory

namespace {

int noSetUp(void*)
{
    return SQLITE_OK;
}

void noTearDown(void*) {}

} // namespace

void configureSqliteMemory()
{
    // Nothing reads SQLite's memory statistics; keeping them takes a lock on every allocation.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    // No first block for a page cache: each temporary B-tree and savepoint journal would take one and give
    // it back, and the C library hands the freed top of the heap back to the kernel and faults it in again.
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    // A savepoint's journal past 64 KiB would otherwise become a temporary file, written and deleted.
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory);
    // This SQLite is built without lookaside memory: each of its many small blocks (parsed schema, prepared
    // statements) would be a trip through the C library's allocator, whose per-thread cache holds few.
    static const sqlite3_mem_methods methods = {
        &sqlitememory::allocate, &sqlitememory::release, &sqlitememory::resize, &sqlitememory::size,
        &sqlitememory::roundUp,  &noSetUp,               &noTearDown,          nullptr};
    sqlite3_config(SQLITE_CONFIG_MALLOC, &methods);
}

} // namespace platform
