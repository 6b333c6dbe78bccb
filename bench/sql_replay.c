/* Runs again, against SQLite alone, the statements a run of the program recorded with ACTUALIZADOR_SQL_TRACE
 * (src/dbaccess/ado/StatementTrace.cpp), so that the program's instructions can be set beside what SQLite
 * itself needs for the same work (bench/replay_ratio.sh does both under callgrind).
 *
 *   sql_replay TRACE [--reuse] [--say]
 *
 * Each statement is prepared, stepped through all its rows (each column read once) and finalized. With
 * --reuse a text seen before runs its kept prepared statement again, as a client that keeps every statement
 * it prepared would (SQLite then pays at each schema change for every statement kept). --say prints the
 * statements SQLite refused. Connections open as they were recorded, on the same files, so the data
 * folder must be as the recorded run found it. The program's own SQL functions and collations are not
 * here: each is stood in for when a statement first names it (a function answers its first argument, a
 * collation compares without case and trailing blanks), so the replay costs what SQLite does around them.
 * The work is done in replay(), apart from reading the file (callgrind --toggle-collect=replay). */
#include <sqlite3.h>

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kConnections = 64 };

typedef struct {
    char kind;
    int id;
    size_t size;
    char* bytes;
} Record;

typedef struct {
    Record* records;
    size_t count;
} Trace;

typedef struct {
    const char* text;
    size_t size;
    sqlite3_stmt* st;
    int connection;
} Slot;

typedef struct {
    Slot* slots;
    size_t capacity;
    size_t used;
} Cache;

typedef struct {
    long statements, failed, unprepared, rows, stubs, reused, writable;
} Counts;

static sqlite3* connections[kConnections];
static Counts counts;
static int writable[kConnections];

static int readTrace(const char* file, Trace* t)
{
    FILE* in = fopen(file, "rb");
    size_t capacity = 1024;
    if (!in)
        return 0;
    t->records = malloc(capacity * sizeof(Record));
    t->count = 0;
    for (;;) {
        Record r;
        if (fscanf(in, "%c %d %zu", &r.kind, &r.id, &r.size) != 3)
            break;
        if (fgetc(in) != '\n')
            break;
        r.bytes = malloc(r.size + 1);
        if (fread(r.bytes, 1, r.size, in) != r.size)
            break;
        r.bytes[r.size] = 0;
        fgetc(in);
        if (r.id < 0 || r.id >= kConnections)
            continue;
        if (t->count == capacity) {
            capacity *= 2;
            t->records = realloc(t->records, capacity * sizeof(Record));
        }
        t->records[t->count++] = r;
    }
    fclose(in);
    return 1;
}

static void firstArgument(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (argc > 0)
        sqlite3_result_value(c, argv[0]);
    else
        sqlite3_result_null(c);
}

static int withoutCase(void* unused, int na, const void* a, int nb, const void* b)
{
    const unsigned char* x = a;
    const unsigned char* y = b;
    int i = 0;
    (void)unused;
    while (na > 0 && x[na - 1] == ' ')
        --na;
    while (nb > 0 && y[nb - 1] == ' ')
        --nb;
    for (; i < na && i < nb; ++i) {
        const int d = tolower(x[i]) - tolower(y[i]);
        if (d)
            return d;
    }
    return na - nb;
}

static void collationNeeded(void* unused, sqlite3* db, int encoding, const char* name)
{
    (void)unused;
    (void)encoding;
    sqlite3_create_collation(db, name, SQLITE_UTF8, NULL, withoutCase);
}

static sqlite3* connectionOf(const Trace* t, int id)
{
    size_t i;
    if (connections[id])
        return connections[id];
    for (i = 0; i < t->count; ++i)
        if (t->records[i].kind == 'O' && t->records[i].id == id)
            break;
    if (sqlite3_open_v2(i < t->count ? t->records[i].bytes : "", &connections[id],
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, NULL) != SQLITE_OK)
        fprintf(stderr, "cannot open connection %d: %s\n", id, sqlite3_errmsg(connections[id]));
    sqlite3_collation_needed(connections[id], NULL, collationNeeded);
    return connections[id];
}

/* Prepares, standing in for each function of the program's that the text names. */
static sqlite3_stmt* prepare(sqlite3* db, const Record* r)
{
    int attempt;
    for (attempt = 0; attempt < 32; ++attempt) {
        sqlite3_stmt* st = NULL;
        const char* message;
        const char* name;
        if (sqlite3_prepare_v2(db, r->bytes, (int)r->size, &st, NULL) == SQLITE_OK)
            return st;
        message = sqlite3_errmsg(db);
        name = strstr(message, "no such function: ");
        if (!name)
            return NULL;
        name += strlen("no such function: ");
        sqlite3_create_function(db, name, -1, SQLITE_UTF8, NULL, firstArgument, NULL, NULL);
        ++counts.stubs;
    }
    return NULL;
}

static size_t hashOf(const char* s, size_t n)
{
    size_t h = 1469598103934665603u;
    size_t i;
    for (i = 0; i < n; ++i)
        h = (h ^ (unsigned char)s[i]) * 1099511628211u;
    return h;
}

static Slot* slotOf(Cache* cache, const Record* r)
{
    size_t i;
    if (cache->used * 2 >= cache->capacity) {
        Slot* old = cache->slots;
        const size_t before = cache->capacity;
        cache->capacity = before ? before * 2 : 4096;
        cache->slots = calloc(cache->capacity, sizeof(Slot));
        cache->used = 0;
        for (i = 0; i < before; ++i)
            if (old[i].text) {
                size_t k = hashOf(old[i].text, old[i].size) & (cache->capacity - 1);
                while (cache->slots[k].text)
                    k = (k + 1) & (cache->capacity - 1);
                cache->slots[k] = old[i];
                ++cache->used;
            }
        free(old);
    }
    i = hashOf(r->bytes, r->size) & (cache->capacity - 1);
    while (cache->slots[i].text &&
           !(cache->slots[i].connection == r->id && cache->slots[i].size == r->size &&
             memcmp(cache->slots[i].text, r->bytes, r->size) == 0))
        i = (i + 1) & (cache->capacity - 1);
    return &cache->slots[i];
}

static void forget(Cache* cache, int id)
{
    size_t i;
    for (i = 0; i < cache->capacity; ++i)
        if (cache->slots[i].text && cache->slots[i].connection == id && cache->slots[i].st) {
            sqlite3_finalize(cache->slots[i].st);
            cache->slots[i].st = NULL;
        }
}

static void run(sqlite3_stmt* st)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(st);
        int c;
        ++counts.rows;
        for (c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                (void)sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                (void)sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                (void)sqlite3_column_text(st, c);
                break;
            case SQLITE_BLOB:
                (void)sqlite3_column_blob(st, c);
                break;
            default:
                break;
            }
        }
    }
    if (rc != SQLITE_DONE)
        ++counts.failed;
}

__attribute__((noinline)) void replay(const Trace* t, int reuse, int say)
{
    Cache cache = {NULL, 0, 0};
    size_t i;
    for (i = 0; i < t->count; ++i) {
        const Record* r = &t->records[i];
        if (r->kind == 'C') {
            if (connections[r->id]) {
                forget(&cache, r->id);
                sqlite3_close_v2(connections[r->id]);
                connections[r->id] = NULL;
                writable[r->id] = 0;
            }
            continue;
        }
        if (r->kind != 'S' && r->kind != 'W')
            continue;
        ++counts.statements;
        {
            sqlite3* db = connectionOf(t, r->id);
            /* The program switches this through the C interface around its edits of stored table texts. */
            if ((r->kind == 'W') != writable[r->id]) {
                writable[r->id] = r->kind == 'W';
                sqlite3_db_config(db, SQLITE_DBCONFIG_WRITABLE_SCHEMA, writable[r->id], NULL);
                ++counts.writable;
            }
            Slot* slot = reuse ? slotOf(&cache, r) : NULL;
            sqlite3_stmt* st = slot && slot->st ? slot->st : prepare(db, r);
            if (!st) {
                if (say)
                    fprintf(stderr, "%s\n  %.300s\n", sqlite3_errmsg(db), r->bytes);
                ++counts.unprepared;
                continue;
            }
            if (slot && slot->st)
                ++counts.reused;
            run(st);
            if (!slot) {
                sqlite3_finalize(st);
            } else {
                sqlite3_reset(st);
                if (!slot->text) {
                    slot->text = r->bytes;
                    slot->size = r->size;
                    slot->connection = r->id;
                    ++cache.used;
                }
                slot->st = st;
            }
        }
    }
    for (i = 0; i < kConnections; ++i)
        if (connections[i]) {
            forget(&cache, (int)i);
            sqlite3_close_v2(connections[i]);
        }
}

int main(int argc, char** argv)
{
    Trace t;
    int reuse = 0;
    int say = 0;
    int i;
    for (i = 2; i < argc; ++i) {
        reuse |= strcmp(argv[i], "--reuse") == 0;
        say |= strcmp(argv[i], "--say") == 0;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: sql_replay TRACE [--reuse] [--say]\n");
        return 2;
    }
    /* The program's own settings of SQLite's memory. */
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, NULL, 0, 0);
    if (!readTrace(argv[1], &t)) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    replay(&t, reuse, say);
    printf("statements %ld, reused %ld, writable schema switched %ld times, failed %ld, not prepared %ld, rows %ld, stand-in functions %ld\n",
           counts.statements, counts.reused, counts.writable, counts.failed, counts.unprepared, counts.rows, counts.stubs);
    return 0;
}
