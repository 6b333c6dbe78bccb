#pragma once

// Constants the DB_Dll source files share; not part of the library's interface.

#include "platform/Text.h"

namespace dbaccess {

using platform::text::kCrLf;
// The provider's native code for a broken network link.
constexpr int kNetworkError = 11;

} // namespace dbaccess
