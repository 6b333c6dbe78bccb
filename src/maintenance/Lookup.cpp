#include "maintenance/Lookup.h"

namespace maintenance {

Lookup defaultLookup(runtime::Session& session)
{
    (void)session;
    return [](const LookupRequest&) { return QString(); };
}

} // namespace maintenance
