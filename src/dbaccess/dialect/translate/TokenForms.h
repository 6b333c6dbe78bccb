#pragma once

// The single tokens and short forms the token rewriter (Normalize.cpp) writes for SQLite: names of several
// parts, @@ variables, table hints (TokenForms.cpp). None of them calls the rewriter back.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// An @@ variable the engine answers, as a SQLite expression; empty for any other.
QString systemVariable(const QString& name);
// Locking and index hints of WITH (...): SQLite has no use for them.
bool isTableHint(const Token& t);
// SQL Server's 308 for the first index the hints of WITH at `with` (closed at `close`) name that their table
// does not have (INDEX(a, b), INDEX = a, FORCESEEK(a (c))); none when the table has each, or is none the
// database knows.
std::optional<SqlError> hintedIndexMissing(const Toks& t, size_t from, size_t with, size_t close);
// A possibly multi-part name starting at k, written into `out`; false when in[k] starts none.
bool rewriteName(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx);
// The most characters REPLICATE of the text written in [from, to) gives (0: no limit).
int replicateCap(const Toks& in, size_t from, size_t to);
// Whether the binary literal in[k] is its bytes rather than the integer arithmetic reads: selected as it is,
// joined with +, an argument a function takes as a binary value, or compared (=, <>, <, >, IN, BETWEEN,
// CASE ... WHEN) with a variable or parameter declared binary. `out` is what the rewriter wrote before it;
// `lastBytes` the place in `out` of the literal it wrote as bytes last (npos: none), so a list's or a CASE's
// next literal is decided without reading it again.
bool binaryLiteralAsBytes(const Toks& in, size_t k, size_t to, const Toks& out, size_t lastBytes);
// Whether a query in parentheses in [from, to) (a derived table, subquery or common table expression), or the
// query [from, to) itself when `query`, is ordered without TOP, OFFSET or FOR XML: SQL Server's 1033.
bool orderedWithoutTop(const Toks& t, size_t from, size_t to, bool query);

} // namespace dialect::detail
