#include "maintenance/Lookup.h"

#include "lookup/Lib_ClsCons3.h"

namespace maintenance {

Lookup defaultLookup(runtime::Session& session)
{
    return [&session](const LookupRequest& r) {
        lookup::Lib_ClsCons3 search(session);
        search.CampoDevuelto = r.returnedField;
        search.ConsultaSearch(r.search);
        return search.ValorDevuelto.toString();
    };
}

} // namespace maintenance
