/*
 * Each call builds a fresh lookup dialog, sets the returned column, searches and returns the value
 * as text. The session is captured by reference.
 */
#include "maintenance/Lookup.h"

#include "lookup/Lib_ClsCons3.h"

namespace maintenance {

Lookup defaultLookup(runtime::Session& session, dialogs::StyleService* style)
{
    return [&session, style](const LookupRequest& r) {
        lookup::Lib_ClsCons3 search(session, style);
        search.CampoDevuelto = r.returnedField;
        search.ConsultaSearch(r.search);
        return search.ValorDevuelto.toString();
    };
}

} // namespace maintenance
