#pragma once

#include <QString>

#include <functional>

namespace dialogs {
class StyleService;
}
namespace runtime {
class Session;
}

namespace maintenance {

// One look-up of a toolbar screen: what to search (a table whose query mask gives the columns and filter, or
// a full SELECT statement) and the column whose value comes back.
struct LookupRequest {
    QString search;
    QString returnedField;
};

// Shows the look-up and gives the value of the returned column in the row the operator chose; an empty text
// when nothing was chosen.
using Lookup = std::function<QString(const LookupRequest&)>;

// The look-up the toolbar screens use unless their host gives another: the program's lookup dialogs, themed
// by `style` as every window is.
Lookup defaultLookup(runtime::Session& session, dialogs::StyleService* style);

} // namespace maintenance
