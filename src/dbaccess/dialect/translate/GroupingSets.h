#pragma once

// What the query forms SQLite lacks (QueryForms.cpp) share with the rewrite of grouping sets (GroupingSets.cpp).

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// A name's token as written, its upper form set.
Token nameToken(const QString& text, bool space = true);
// `in`'s tokens [from, to) added to `out`, the first with a blank before it.
void appendSpaced(Toks& out, const Toks& in, size_t from, size_t to);
bool isWordOf(const Token& t, WordList words);

// One query block (SELECT ... [INTO] FROM ... WHERE ... GROUP BY ... HAVING ... [ORDER BY] [OPTION / FOR]):
// each clause's first word, npos where it has none.
struct QuerySpec {
    size_t select = 0;
    size_t list = 0; // after DISTINCT and TOP
    size_t listEnd = 0;
    size_t into = npos;
    size_t from = npos;
    size_t where = npos;
    size_t group = npos;
    size_t having = npos;
    size_t order = npos;
    size_t tail = npos;
    size_t end = 0;
    bool compound = false; // a part of UNION, EXCEPT or INTERSECT: the order is the whole query's
};
// The query block whose SELECT is at `select`, read up to `to` at the most.
QuerySpec specAt(const Toks& t, size_t select, size_t to);
// The SELECT of the query a clause at `clause` belongs to: the nearest before it at its own depth (from `from`
// on); npos when none is.
size_t owningSelect(const Toks& t, size_t from, size_t clause);
// One query with grouping sets rewritten (the deepest first, so that none is copied into every set of
// another); false when none is left.
bool rewriteOneGrouping(Toks& t, Ctx& ctx);

} // namespace dialect::detail
