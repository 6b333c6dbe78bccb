#pragma once

#include "platform/SqlKeywords.h"

#include <utility>
#include <vector>

namespace platform::sql {

// Where a T-SQL batch's statements begin and end, as SQL Server reads a batch without semicolons: the one
// rule of statement boundaries, for the engine's parser and for the secret masker alike.

using Tokens = std::vector<Token>;

// GO alone on its line, or with a count after it.
bool isBatchSeparator(const Tokens& t, size_t k);

// A BEGIN that opens a block (not BEGIN TRAN, TRY, CATCH, nor SQLite's BEGIN DEFERRED and the like).
bool beginsBlock(const Tokens& t, size_t k);

// The end (one past the last token) of the simple statement that begins at `from`: the ";" that ends it is
// not part of it, nor the END or ELSE of a block or an IF around it. `alsoBegins` names keyword roles that
// begin a statement too.
size_t simpleStatementEnd(const Tokens& t, size_t from, Keyword alsoBegins = Keyword(0));

// The end of an IF's condition that begins at `from`, right after the IF.
size_t conditionEnd(const Tokens& t, size_t from);

// The statements of a text as [first, end) token spans, cut as the parser cuts them: at separators, after
// an IF's condition, inside BEGIN ... END blocks and between simple statements. A module's body (CREATE
// PROCEDURE ...) is cut into its statements too, and so are the procedural words the engine runs on its
// own (OPEN, FETCH, MERGE, ...) and a common table expression's WITH after a statement without its ";".
std::vector<std::pair<int, int>> statementSpans(const Tokens& t);

} // namespace platform::sql
