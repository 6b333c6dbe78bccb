#pragma once

#include "platform/SqlKeywords.h"

namespace dialect::detail {

// The keyword table is shared with the secret masker: it lives below this layer.
using platform::sql::isKeyword;
using platform::sql::Keyword;
using enum platform::sql::Keyword;

} // namespace dialect::detail
