#pragma once

// The typing of operands that the rewriting of operators shares (OperatorTypes.cpp holds it; Operators.cpp
// and ColumnTyped.cpp rewrite by it).

#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <optional>
#include <vector>

namespace dialect::detail {

// What an operand's written form says about its SQL Server type.
enum class Kind { Unknown, Int, BigInt, Number, Text };

// An operand's exact numeric type (NumberTypes.h): known from the text, or a type text over the columns it
// depends on, read when the statement runs. Neither: not known.
struct OperandType {
    std::optional<NumberType> known;
    QString deferred;

    QString text() const { return deferred.isEmpty() ? numberTypeText(known) : deferred; }
};

// A type text grows with every operator over columns; past this an expression is left untyped.
constexpr qsizetype kMaxTypeText = 2000;

OperandType combinedOperands(const OperandType& l, QChar sign, const OperandType& r);

Kind literalKind(const Token& t);
Kind conversionKind(const QString& type);
Kind functionKind(const QString& upper, const Toks& call);

// The tables the FROM clauses of a statement name, at any depth; `scopes`: the query each is a table of.
QStringList sourceTables(const Toks& t, std::vector<Source>* sources, std::vector<Range>* scopes = nullptr);
// The query whose token at `at` (its FROM) is in it: inside the parentheses around it, the branch of a set
// operation it is in.
Range queryAround(const Toks& t, size_t at);

// The name a select list's item gives its column; `item` becomes its expression without the name.
QString selectItemName(const Toks& t, Range* item);
// The type the conversion called at k converts to: CAST's, CONVERT's and TRY_CONVERT's as written
// (lower-case, no blanks), tsql_convert's as rewritten (its type a text); empty for any other call. `args`:
// its arguments, up to `close`.
QString conversionTarget(const Toks& t, size_t k, size_t close, const std::vector<Range>& args);
// The one item of the select list of the query whose SELECT is at `select` (a scalar subquery's), without its
// name; empty at `close` when there are several.
Range scalarItem(const Toks& t, size_t select, size_t close);
// The results of the choice at k, whose type is the one of highest precedence among them: each THEN's and the
// ELSE's of a CASE, the values of COALESCE, IIF and CHOOSE; a NULL has no type and is none of them. None for
// anything else; `last` is set to the choice's last token.
std::vector<Range> choiceResults(const Toks& t, size_t k, size_t* last = nullptr);
// The items of each branch of the query whose first SELECT is at `select` (a UNION, EXCEPT or INTERSECT of
// several), up to `close`.
std::vector<std::vector<Range>> branchItems(const Toks& t, size_t select, size_t close);
// Where each query of several branches (UNION, EXCEPT, INTERSECT) begins, at its first SELECT, and ends
// (UnionColumns.cpp).
std::vector<Range> setOperations(const Toks& t);

// The tables a statement reads, and an UPDATE's own table, which no FROM names; looked for once a column's
// type is needed.
struct StatementTables {
    explicit StatementTables(const Toks& statement) : t(statement) {}

    const Toks& t;
    bool read = false;
    QStringList tables;
    std::vector<Source> sources;
    std::vector<Range> scopes; // the query each source is a table of
    QString updated;
    // where each derived table `(SELECT ...) alias` opens, found once a column's type is needed
    std::optional<std::vector<size_t>> derived;
    // The columns' declared types where no table is read: a computed column's, of the table it is defined in.
    DeclaredColumnType declared;

    // The tables a column of this qualifier (empty: none) may be in, comma-separated; one without a qualifier
    // at `at` in those of the queries around it first, the innermost first.
    QString candidates(const QString& qualifier, size_t at = npos);
    QString scopedTables(size_t at) const;
    // The expressions a derived table or a common table expression gives its column of this name, one a branch
    // of its query, in the one the qualifier names (empty: in any); none for a table's column.
    std::vector<Range> derivedExpression(const QString& qualifier, const QString& name);
    // The type text of [from, to) when it is the column `name` itself, read as its table's past any derived
    // table of its name (a union's branch reading it); empty for anything else.
    QString tableColumn(Range r, const QString& name);
};

// expressionTypeParts with the statement's tables read once for all its expressions.
QStringList expressionTypeParts(const Toks& t, size_t from, size_t to, StatementTables& tables);

// The type an expression's form gives it. With the statement's tables, a column's type is written as a type
// text, read when the statement runs; without them only what the text settles is typed.
class TypeOf {
public:
    // `written`: the statement's own tokens, with CAST and CONVERT as the text has them
    TypeOf(const Toks& t, size_t from, size_t to, StatementTables* tables = nullptr, bool written = false)
        : t_(t), k_(from), to_(to), tables_(tables), written_(written)
    {
    }

    OperandType read();

private:
    static bool typed(const OperandType& t) { return t.known || !t.deferred.isEmpty(); }

    OperandType expression();
    OperandType term();
    OperandType sub(const Range& r) const
    {
        TypeOf inner(t_, r.first, r.second, tables_, written_);
        inner.depth_ = depth_;
        return inner.read();
    }
    OperandType factor();
    OperandType primary();
    OperandType results(const std::vector<Range>& choices) const;
    size_t schemaCallName() const;
    OperandType call(const Token& x, size_t open, size_t close, const std::vector<Range>& args) const;
    OperandType column();

    const Toks& t_;
    size_t k_;
    size_t to_;
    StatementTables* tables_;
    bool written_;
    int depth_ = 0; // derived tables' columns read through
};

} // namespace dialect::detail
