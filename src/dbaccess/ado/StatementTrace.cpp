// The statement record behind ACTUALIZADOR_SQL_TRACE: each statement SQLite starts, with its parameters
// written in, tagged with its connection (bench/sql_replay.c reads it back).
#include "dbaccess/ado/StatementTrace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <sqlite3.h>

namespace ado {

namespace {

// Records, each a line "K id length" and then `length` bytes and a newline:
//   O: a connection was first seen; the bytes are its main file's name (empty for memory)
//   S: a statement of that connection began; the bytes are its SQL with its parameters' values written in
//   W: as S, run while the connection's schema was writable (switched through the C interface, not by SQL)
//   C: the connection closed (no bytes)
struct Trace {
    std::FILE* out = nullptr;
    std::mutex lock;
    std::map<sqlite3*, int> ids;
    int next = 0;

    ~Trace()
    {
        if (out)
            std::fclose(out);
        out = nullptr;
    }

    void record(char kind, int id, const char* bytes, size_t size)
    {
        std::fprintf(out, "%c %d %zu\n", kind, id, size);
        if (size)
            std::fwrite(bytes, 1, size, out);
        std::fputc('\n', out);
    }

    int idOf(sqlite3* db)
    {
        auto [it, added] = ids.emplace(db, next);
        if (added) {
            ++next;
            const char* file = sqlite3_db_filename(db, "main");
            record('O', it->second, file ? file : "", file ? std::strlen(file) : 0);
        }
        return it->second;
    }
};

Trace& trace()
{
    static Trace t;
    return t;
}

int onEvent(unsigned type, void*, void* p, void* x)
{
    Trace& t = trace();
    const std::lock_guard<std::mutex> held(t.lock);
    if (!t.out)
        return 0;
    if (type == SQLITE_TRACE_CLOSE) {
        auto* db = static_cast<sqlite3*>(p);
        const auto it = t.ids.find(db);
        if (it != t.ids.end()) {
            t.record('C', it->second, nullptr, 0);
            t.ids.erase(it);
        }
        return 0;
    }
    // A trigger's body reports itself as a comment: it runs again with its statement.
    const char* text = static_cast<const char*>(x);
    if (text && text[0] == '-' && text[1] == '-')
        return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    const int id = t.idOf(sqlite3_db_handle(st));
    char* sql = sqlite3_expanded_sql(st);
    const char* bytes = sql ? sql : sqlite3_sql(st);
    int writable = 0;
    sqlite3_db_config(sqlite3_db_handle(st), SQLITE_DBCONFIG_WRITABLE_SCHEMA, -1, &writable);
    t.record(writable ? 'W' : 'S', id, bytes, std::strlen(bytes));
    sqlite3_free(sql);
    return 0;
}

int watch(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_CLOSE, onEvent, nullptr);
    return SQLITE_OK;
}

} // namespace

void traceStatementsFromEnvironment()
{
    const char* file = std::getenv("ACTUALIZADOR_SQL_TRACE");
    if (!file || !*file)
        return;
    Trace& t = trace();
    t.out = std::fopen(file, "wb");
    if (!t.out)
        return;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(watch));
}

} // namespace ado
