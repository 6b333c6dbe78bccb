// The door's gate and its count of the texts it took in.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Door.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

std::optional<SqlError> Door::gate(Origin origin, const detail::Toks& text,
                                   const std::optional<SqlError>& readError)
{
    const bool compiled = readError && errors::reachOf(readError->native) == errors::Reach::Compile;
    if (std::optional<SqlError> refused = origin == Origin::Rewritten
                                              ? detail::engineSurfaceInWrittenAgain(text)
                                              : detail::engineSurfaceIn(text, 0, text.size());
        refused && (!compiled || refused->native == errors::native::SyntaxError ||
                    refused->native == errors::native::SyntaxNearKeyword))
        return refused;
    return readError;
}

quint64& Door::entered(Origin origin)
{
    thread_local quint64 counts[kOrigins] = {};
    return counts[int(origin)];
}

} // namespace dialect
