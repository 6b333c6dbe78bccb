#include "dbaccess/dialect/schema/SchemaWatch.h"

#include "dbaccess/dialect/schema/OwnLookup.h"

#include <sqlite3.h>

namespace dialect {

SchemaWatch::~SchemaWatch()
{
    release();
}

void SchemaWatch::release()
{
    for (Probe* p : {&main_, &any_}) {
        sqlite3_finalize(p->statement);
        p->statement = nullptr;
    }
    released_ = true;
}

quint64 SchemaWatch::mainGeneration(sqlite3* h)
{
    return ask(h, main_, "SELECT 1 FROM main.sqlite_master LIMIT 0");
}

quint64 SchemaWatch::generation(sqlite3* h)
{
    return ask(h, any_, "SELECT 1 FROM main.sqlite_master, temp.sqlite_master LIMIT 0");
}

quint64 SchemaWatch::ask(sqlite3* h, Probe& probe, const char* sql)
{
    const OwnLookup own(h);
    if (released_)
        return ++probe.generation;
    if (!keptStatement(h, probe.statement, sql))
        return ++probe.generation;
    // SQLite prepares a statement again when the schema it was made under changed: the probe, which reads
    // nothing, counts those.
    const bool ran = sqlite3_step(probe.statement) == SQLITE_DONE;
    sqlite3_reset(probe.statement);
    const int count = sqlite3_stmt_status(probe.statement, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!ran || count != probe.reprepares)
        ++probe.generation;
    probe.reprepares = ran ? count : -1;
    return probe.generation;
}

} // namespace dialect
