#pragma once

// Operands of SQL Server's arithmetic as rewritten tokens, and operators applied to them from the left, one
// at a time or as a chain (OperatorChain.cpp); Operators.cpp reads expressions into them.

#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <utility>
#include <vector>

namespace dialect::detail {

struct Operand {
    Toks toks;
    Kind kind = Kind::Unknown;
    bool chained = false; // a chain of -> ->> or || that SQLite reads from the left as one operand
    OperandType type;
    // A text's type as the server names it (varchar, nvarchar), where its form tells: beside a value whose
    // type is read when it runs, which may be a sql_variant, the operation is told it.
    QString textType;
};

inline bool isInteger(Kind k)
{
    return k == Kind::Int || k == Kind::BigInt;
}

inline bool isNumeric(Kind k)
{
    return isInteger(k) || k == Kind::Number;
}

// l & r, l | r or l ^ r (`sign`), in parentheses or tsql_xor, read from the left beside + and -.
Operand bitwise(Operand&& l, const Token& sign, const Operand& r);

// Texts joined one after the other (`signs[i]`, written ||, joins run[i]).
Operand joinedTexts(std::vector<Operand>& run, const std::vector<Token>& signs, size_t from, size_t to);

// Operators applied from the left to a value. A long chain is written `first -> tsql_operands(...)`
// (OperatorChains.cpp), the call a run of up to kPerCall steps or a run of such runs: SQLite nests
// `l -> 'op' ->> r` two levels an operator and refuses past a depth of 1,000, and nests calls in its parser's
// small stack. A chain whose types are read as it runs (columns) gives each step its operand's type alone,
// and the call reads each result's type from the one before: a whole type text at every step would grow
// with the chain. Shorter chains keep the short form.
class OperatorChain {
public:
    static constexpr size_t kFoldedFrom = 128;
    // SQLite's most arguments to a call (127) less the operations
    static constexpr size_t kPerCall = 126;

    OperatorChain(Operand&& first, bool folded, bool typedAtRun)
        : value_(std::move(first)), folded_(folded), typedAtRun_(typedAtRun)
    {
    }

    Kind kind() const { return value_.kind; }
    void apply(const Token& sign, Operand&& r);
    Operand take();

private:
    void add(const QString& operation, Operand&& operand);
    void closeRun();
    // The runs so far applied to the value.
    void close();

    Operand value_;
    bool folded_;
    bool typedAtRun_;
    bool open_ = false; // steps since the value's type was given
    QString operations_;
    std::vector<Operand> operands_;
    std::vector<Toks> runs_;
};

} // namespace dialect::detail
