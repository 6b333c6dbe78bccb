#pragma once

#include <QVariantList>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dialect {

// The layer's own fixed text run on a connection while a script's statement runs there (a look-up of the
// schema, of the layer's records, of a sequence's or statistics' rows, made by a function or a module's run):
// the connection's authorizer holds what is prepared and stepped inside one as the layer's. It is opened
// around the layer's text only, never a script's; it is told apart by the connection, so a look-up on one
// connection lends nothing to another.
class OwnLookup {
public:
    explicit OwnLookup(sqlite3* h) : h_(h), outer_(top_) { top_ = this; }
    ~OwnLookup() { top_ = outer_; }
    OwnLookup(const OwnLookup&) = delete;
    OwnLookup& operator=(const OwnLookup&) = delete;

    // Whether the innermost one on `h` is open and not one that sets the layer's aside.
    static bool open(const sqlite3* h)
    {
        for (const OwnLookup* m = top_; m; m = m->outer_)
            if (m->h_ == h)
                return !m->aside_;
        return false;
    }

protected:
    // One that sets the layer's look-ups around it aside: what a stored text makes runs as a script's.
    OwnLookup(sqlite3* h, bool aside) : h_(h), outer_(top_), aside_(aside) { top_ = this; }

private:
    sqlite3* h_;
    const OwnLookup* outer_;
    bool aside_ = false;
    static inline thread_local const OwnLookup* top_ = nullptr;
};

// Sets aside the layer's look-ups open around it on `h`: what a stored text makes runs as a script's.
class OwnLookupsAside : public OwnLookup {
public:
    explicit OwnLookupsAside(sqlite3* h) : OwnLookup(h, true) {}
};

// The rows of the layer's own look-up `sql` on `h`, run inside an OwnLookup with `arguments` bound in order;
// each value as SQLite holds it (an integer, a double, a text, bytes, or null). None when it cannot run.
std::vector<QVariantList> ownRows(sqlite3* h, const char* sql, const QVariantList& arguments = {});
// Its first row, none when it finds none or cannot run.
std::optional<QVariantList> ownRow(sqlite3* h, const char* sql, const QVariantList& arguments = {});
// The layer's statement `sql` kept in `slot` on `h`, prepared when there is none (or one of another
// connection); null when it cannot be.
sqlite3_stmt* keptStatement(sqlite3* h, sqlite3_stmt*& slot, const char* sql);

} // namespace dialect
