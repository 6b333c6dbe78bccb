#pragma once

// The statement tree of a batch: where each statement begins and ends, and which are blocks, IFs and modules.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/text/Tokens.h"

#include <vector>

namespace dialect::detail {

struct Node {
    enum Kind { Simple, If, Block, Module };
    Kind kind = Simple;
    Toks toks;
    std::vector<Node> kids; // Block: statements; If: then [, else]
    QString source;         // a module's
    // Statements stood deeper in one another here than the layer reads (errors::kNestingLimit): the batch
    // is refused with 191, none of it runs.
    bool tooDeep = false;
    // CASE expressions stood in one another past the server's levels (errors::kCaseNestingLimit): 125.
    bool casesTooDeep = false;
};
std::vector<Node> parseBatch(const Toks& t, const QString& source);
// The same, with the index of each statement's first token; each simple statement's tokens are moved out of
// `t` into its node (a reader of a long text that reads each piece once), `t` keeping its places.
std::vector<Node> parseBatch(Toks& t, const QString& source, std::vector<size_t>* starts);
// The statement at i (a module to the batch's end, or a simple statement); i moves past it.
Node parseStatementAt(const Toks& t, const QString& source, size_t& i);
// Whether t[k] begins CREATE, ALTER or CREATE OR ALTER of a procedure, function, trigger or view.
bool startsModule(const Toks& t, size_t k);
// Whether the token at k is a batch separator (GO on a line of its own).
bool isGoAt(const Toks& t, size_t k);
// Whether a module definition opens its batch (only separators or GO before it).
bool firstInBatch(const Toks& all, const Node& module);
// 111: CREATE PROCEDURE, FUNCTION, TRIGGER or VIEW after other statements of the batch, or with another
// statement after it (the module's tokens from its first).
SqlError notFirstInBatch(const Toks& module);
inline SqlError notFirstInBatch(const Node& module)
{
    return notFirstInBatch(module.toks);
}

} // namespace dialect::detail
