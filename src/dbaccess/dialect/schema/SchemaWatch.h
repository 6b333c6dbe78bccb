#pragma once

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

namespace dialect {

// The one detector of a changed schema on a connection, asked by every cache of what the schema holds (the
// engine's column facts and identities, the constraints' catalogue, the ado layer's catalogue rows): a count
// that grows whenever the schema may have changed since anyone last asked, this connection's changes and
// other connections' alike. A cache keeps the count it was read at and reads again when the count moved.
class SchemaWatch {
public:
    SchemaWatch() = default;
    ~SchemaWatch();
    SchemaWatch(const SchemaWatch&) = delete;
    SchemaWatch& operator=(const SchemaWatch&) = delete;

    // The main database's schema (temporary tables come and go without moving it).
    quint64 mainGeneration(sqlite3* h);
    // The main and temp schemas together.
    quint64 generation(sqlite3* h);
    // Gives back the statements kept on the connection, which must go before it closes; every later
    // question is answered as a change.
    void release();

private:
    struct Probe {
        sqlite3_stmt* statement = nullptr;
        int reprepares = -1;
        quint64 generation = 0;
    };
    quint64 ask(sqlite3* h, Probe& probe, const char* sql);

    Probe main_;
    Probe any_;
    bool released_ = false;
};

} // namespace dialect
