#pragma once

// The one way the layer defines a function on a connection: an engine that installs itself learns the names
// of its own functions here, instead of listing all of the connection's functions before and after.

#include <QByteArray>
#include <QSet>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace dialect {

using SqlFunctionCall = void (*)(sqlite3_context*, int, sqlite3_value**);
using SqlFunctionEnd = void (*)(sqlite3_context*);

// sqlite3_create_function_v2 and sqlite3_create_window_function, their answers as SQLite gives them.
int createFunction(sqlite3* h, const char* name, int args, int textRep, void* app, SqlFunctionCall call,
                   SqlFunctionCall step, SqlFunctionEnd final, void (*destroy)(void*));
int createWindowFunction(sqlite3* h, const char* name, int args, int textRep, void* app, SqlFunctionCall step,
                         SqlFunctionEnd final, SqlFunctionEnd value, SqlFunctionCall inverse,
                         void (*destroy)(void*));

// The functions defined on one connection (lower case) while it lives; an inner one of the same thread takes
// those of its own connection.
class DefinedFunctions {
public:
    explicit DefinedFunctions(sqlite3* h);
    ~DefinedFunctions();
    DefinedFunctions(const DefinedFunctions&) = delete;
    DefinedFunctions& operator=(const DefinedFunctions&) = delete;

    const QSet<QByteArray>& names() const { return names_; }
    static void note(sqlite3* h, const char* name);

private:
    sqlite3* h_;
    DefinedFunctions* outer_;
    QSet<QByteArray> names_;
};

} // namespace dialect
