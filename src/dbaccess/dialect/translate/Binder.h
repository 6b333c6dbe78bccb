#pragma once

// Expressions bound into small typed trees (Binder.cpp). Each predicate of a statement's rewritten tokens (a
// comparison, BETWEEN, an IN list) is bound once with its operands, each operand typed as SQL Server types it:
// a literal by its form, a variable or parameter by its declaration, a function by its result type, a column
// by its table's declaration (read when the statement runs). The conversions the server makes between a
// predicate's operands are written from these types alone: what the text settles when it is translated, what
// depends on a column as a place of the statement's ColumnTexts, which the engine writes when it runs.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

struct BoundNode {
    enum Kind { Operand, Compare, Between, In };
    Kind kind = Operand;
    Range range{0, 0};
    size_t op = 0; // a predicate's operator, BETWEEN or IN
    // Operand: its type in parts, as expressionTypeParts writes them ('t' a type the text settles, 'n' a type
    // text read when the statement runs, 's' a text function's result over one); empty when nothing tells.
    QStringList type;
    // Operand: the declared type its parts settle (settledType), or `deferred` when a column decides it.
    QString settled;
    bool deferred = false;
    // Compare: left, right; Between: value, low, high; In: value, then each item.
    std::vector<BoundNode> children;
};

// Whether `x` compares two values: = <> != < > <= >= !< !>.
bool comparisonOperator(const Token& x);

// Every predicate of `t`, at any depth, bound (an assignment's `=` is none).
std::vector<BoundNode> boundPredicates(const Toks& t);

// Whether the range `r` of `t` is a column alone (a name, maybe qualified): its qualifier and name.
bool plainColumn(const Toks& t, Range r, QString* qualifier, QString* name);

// The start of the operand that ends before `end` (a comparison's, a BETWEEN's or an IN's value); `end` when
// none does.
size_t boundOperandStart(const Toks& t, size_t end);

// The declared type an operand's parts give it where the text settles it (the highest by precedence among
// several); empty when it depends on a column or nothing tells. `deferred` is set when a column decides.
QString settledType(const QStringList& parts, bool* deferred);

// `t` with the conversions between the operands of its predicates whose types the text settles (and binary
// values beside texts, ComparedTexts.cpp).
Toks convertSettledOperands(Toks t);

// The operands whose conversion depends on a column's type, as places of `texts` the engine writes when the
// statement runs.
void deferredOperands(const Toks& t, ColumnTexts& texts);

} // namespace dialect::detail
