// The functions the layer defines on a connection, noted for the engine that installs itself on it.

#include "dbaccess/dialect/functions/Registration.h"

#include <sqlite3.h>

namespace dialect {

namespace {

thread_local DefinedFunctions* innermostDefined = nullptr;

} // namespace

DefinedFunctions::DefinedFunctions(sqlite3* h) : h_(h), outer_(innermostDefined)
{
    innermostDefined = this;
}

DefinedFunctions::~DefinedFunctions()
{
    innermostDefined = outer_;
}

void DefinedFunctions::note(sqlite3* h, const char* name)
{
    for (DefinedFunctions* d = innermostDefined; d; d = d->outer_)
        if (d->h_ == h) {
            d->names_.insert(QByteArray(name).toLower());
            return;
        }
}

int createFunction(sqlite3* h, const char* name, int args, int textRep, void* app, SqlFunctionCall call,
                   SqlFunctionCall step, SqlFunctionEnd final, void (*destroy)(void*))
{
    const int rc = sqlite3_create_function_v2(h, name, args, textRep, app, call, step, final, destroy);
    // without a body it takes the function away
    if (rc == SQLITE_OK && (call || step))
        DefinedFunctions::note(h, name);
    return rc;
}

int createWindowFunction(sqlite3* h, const char* name, int args, int textRep, void* app, SqlFunctionCall step,
                         SqlFunctionEnd final, SqlFunctionEnd value, SqlFunctionCall inverse,
                         void (*destroy)(void*))
{
    const int rc =
        sqlite3_create_window_function(h, name, args, textRep, app, step, final, value, inverse, destroy);
    if (rc == SQLITE_OK && step)
        DefinedFunctions::note(h, name);
    return rc;
}

} // namespace dialect
