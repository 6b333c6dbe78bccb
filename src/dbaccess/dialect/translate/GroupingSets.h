#pragma once

// What the query forms SQLite lacks (QueryForms.cpp) share with the rewrite of grouping sets (GroupingSets.cpp).

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// A name's token as written, its upper form set.
Token nameToken(const QString& text, bool space = true);
// `in`'s tokens [from, to) added to `out`, the first with a blank before it.
void appendSpaced(Toks& out, const Toks& in, size_t from, size_t to);
bool isWordOf(const Token& t, WordList words);
// One query with grouping sets rewritten (the deepest first, so that none is copied into every set of
// another); false when none is left.
bool rewriteOneGrouping(Toks& t, Ctx& ctx);

} // namespace dialect::detail
