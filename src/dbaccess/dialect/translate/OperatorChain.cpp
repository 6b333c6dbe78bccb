// Operators applied to operands already rewritten: texts joined, checked operations
// (OperatorFunctions.cpp), and long chains of them (OperatorChains.cpp runs them).

#include "dbaccess/dialect/translate/OperatorChain.h"

#include <algorithm>
#include <utility>

namespace dialect::detail {

namespace {

// Whether SQLite reads the tokens as one operand before any binary operator: a literal, a name, a call or a
// parenthesis, with signs before it and a COLLATE after it.
bool isUnit(const Toks& t)
{
    size_t k = 0;
    while (k < t.size() && (t[k].isOp("-") || t[k].isOp("+")))
        ++k;
    if (k >= t.size())
        return false;
    if (t[k].isOp("(")) {
        k = matchParen(t, k);
        if (k == npos)
            return false;
        ++k;
    } else if (t[k].kind == Token::Word && t[k].is("CASE")) {
        return false;
    } else if (t[k].kind == Token::Op && !t[k].isOp("?")) {
        return false;
    } else {
        ++k;
        while (k + 1 < t.size() && t[k].isOp(".") && !t[k + 1].isOp("("))
            k += 2;
        if (k < t.size() && t[k].isOp("(")) {
            k = matchParen(t, k);
            if (k == npos)
                return false;
            ++k;
        }
    }
    if (k + 1 < t.size() && t[k].is("COLLATE"))
        k += 2;
    return k == t.size();
}

void appendOperand(Toks& out, const Operand& o, bool bare, bool space)
{
    if (bare) {
        const size_t at = out.size();
        out.insert(out.end(), o.toks.begin(), o.toks.end());
        if (at < out.size())
            out[at].spaceBefore = space;
        return;
    }
    out.push_back(op("(", space));
    const size_t at = out.size();
    out.insert(out.end(), o.toks.begin(), o.toks.end());
    if (at < out.size())
        out[at].spaceBefore = false;
    out.push_back(op(")"));
}

// The left operand of `->`, which binds tighter than any other operator and from the left: one that is itself
// such a chain needs no parentheses. It is taken as it is, not copied: a chain of n operators is written in n
// steps.
Toks leftOfChain(Operand&& l)
{
    if (l.chained || isUnit(l.toks))
        return std::move(l.toks);
    Toks out;
    appendOperand(out, l, false, !l.toks.empty() && l.toks.front().spaceBefore);
    return out;
}

// A checked operation (OperatorFunctions.cpp): `l -> 'op' ->> r`.
Operand checked(Operand&& l, const QString& operation, const Operand& r, Kind kind)
{
    Operand out;
    out.toks = leftOfChain(std::move(l));
    out.toks.insert(out.toks.end(), {op("->", true), str(operation), op("->>", true)});
    appendOperand(out.toks, r, isUnit(r.toks), true);
    out.kind = kind;
    out.chained = true;
    return out;
}

} // namespace

// l & r, l | r and l ^ r, which the server reads at the level of + and - from the left, where SQLite reads &
// and | after them; SQLite has no ^. A binary operand counts as the integer of its bytes (binaryBitOperands,
// and tsql_xor itself).
Operand bitwise(Operand&& l, const Token& sign, const Operand& r)
{
    Operand out;
    const bool spaced = !l.toks.empty() && l.toks.front().spaceBefore;
    if (sign.isOp("^")) {
        out.toks = {word("tsql_xor", spaced), op("(")};
    } else {
        out.toks = {op("(", spaced)};
    }
    const size_t first = out.toks.size();
    out.toks.insert(out.toks.end(), l.toks.begin(), l.toks.end());
    if (first < out.toks.size())
        out.toks[first].spaceBefore = false;
    out.toks.push_back(sign.isOp("^") ? op(",") : sign);
    out.toks.insert(out.toks.end(), r.toks.begin(), r.toks.end());
    out.toks.push_back(op(")"));
    // of the wider integer type of the two where their forms tell both (a column's is read as it runs)
    if (isInteger(l.kind) && isInteger(r.kind)) {
        out.kind = l.kind == Kind::BigInt || r.kind == Kind::BigInt ? Kind::BigInt : Kind::Int;
        out.type.known = declaredNumberType(QLatin1String(out.kind == Kind::BigInt ? "bigint" : "int"));
    }
    return out;
}

// SQLite nests `a || b || c ...` as deep as it is long and refuses it past its depth, so a long run is written
// as a balanced tree of short runs, a few levels deep; joining is associative, NULL or not. A short run stays
// as written.
Operand joinedTexts(std::vector<Operand>& run, const std::vector<Token>& signs, size_t from, size_t to)
{
    constexpr size_t kShortRun = 64;
    if (to - from <= kShortRun) {
        Operand out = std::move(run[from]);
        for (size_t i = from + 1; i < to; ++i) {
            out.toks.push_back(signs[i]);
            out.toks.insert(out.toks.end(), run[i].toks.begin(), run[i].toks.end());
        }
        out.kind = Kind::Text;
        out.chained = true;
        return out;
    }
    const size_t middle = from + (to - from) / 2;
    Operand out = joinedTexts(run, signs, from, middle);
    Operand right = joinedTexts(run, signs, middle, to);
    out.toks.push_back(signs[middle]);
    appendOperand(out.toks, right, false, true);
    return out;
}

namespace {

// What one binary operator makes of two operands: texts joined, or a checked operation, whose text
// (OperatorFunctions.cpp) is the sign, "int" before it for int's range, and the rule after it: "$" makes a
// money result, a number a decimal of that scale, "f" a float, "?" and a type text one read as it runs.
struct Applied {
    bool join = false;
    QString operation;
    Kind kind = Kind::Unknown;
    OperandType type;
    bool ints = false; // both operands written as ints
};

// The type text of a text beside a value whose type is read when it runs (a column, a function's result, a
// sql_variant variable): a number type none of them, but a sql_variant among them is refused as it runs. The
// result stays untyped. Empty for anything else.
QString textBesideTypedAtRun(const Operand& l, QChar sign, const Operand& r)
{
    const auto named = [](const Operand& o) {
        OperandType t = o.type;
        if (!t.known && t.deferred.isEmpty() && !o.textType.isEmpty())
            t.deferred = namedTypeText(o.textType);
        return t;
    };
    if (l.type.deferred.isEmpty() == r.type.deferred.isEmpty() || (l.textType.isEmpty() && r.textType.isEmpty()))
        return {};
    return combinedOperands(named(l), sign, named(r)).deferred;
}

Applied appliedOf(const Operand& l, const Token& sign, const Operand& r)
{
    Applied step;
    if (sign.isOp("+") && l.kind == Kind::Text && r.kind == Kind::Text) {
        step.join = true;
        step.kind = Kind::Text;
        return step;
    }
    const bool integers = isInteger(l.kind) && isInteger(r.kind);
    const bool ints = l.kind == Kind::Int && r.kind == Kind::Int;
    const bool numbers = isNumeric(l.kind) && isNumeric(r.kind);
    step.type = combinedOperands(l.type, sign.text[0], r.type);
    QString rule;
    bool intRange = ints;
    if (!step.type.deferred.isEmpty()) {
        rule = QLatin1Char('?') + step.type.deferred;
    } else if (const QString beside = textBesideTypedAtRun(l, sign.text[0], r); !beside.isEmpty()) {
        rule = QLatin1Char('?') + beside;
    } else {
        const ResultRule r = resultRule(step.type.known);
        intRange = intRange || r.kind == ResultRule::Int;
        rule = r.kind == ResultRule::Money   ? QStringLiteral("$")
               : r.kind == ResultRule::Float ? QStringLiteral("f")
               : r.kind == ResultRule::Exact ? QString::number(r.scale)
                                             : QString();
    }
    step.operation = (intRange ? QLatin1String("int") + sign.text : sign.text) + rule;
    step.ints = ints;
    // decimals are exact at their scale, which SQLite's arithmetic on doubles is not
    step.kind = integers ? (ints ? Kind::Int : Kind::BigInt) : numbers ? Kind::Number : Kind::Unknown;
    return step;
}

// One binary operator on two operands already rewritten.
Operand combine(Operand&& l, const Token& sign, const Operand& r)
{
    Applied step = appliedOf(l, sign, r);
    if (step.join) {
        // texts are literals, calls, parentheses or joins: || reads them as SQL Server's + does
        Operand out = std::move(l);
        out.toks.push_back(sign);
        out.toks.back().text = QStringLiteral("||");
        out.toks.insert(out.toks.end(), r.toks.begin(), r.toks.end());
        out.kind = Kind::Text;
        out.chained = true;
        return out;
    }
    Operand out = checked(std::move(l), step.operation, r, step.kind);
    out.type = std::move(step.type);
    return out;
}

// The call `tsql_operands('operations', ...` of a run, its arguments and ')' to follow.
Toks operandsCall(const QString& operations)
{
    return {word("tsql_operands", false), op("("), str(operations)};
}

} // namespace

void OperatorChain::apply(const Token& sign, Operand&& r)
{
    if (!folded_)
        return void(value_ = combine(std::move(value_), sign, r));
    Applied step = appliedOf(value_, sign, r);
    if (step.join) {
        close();
        value_ = combine(std::move(value_), sign, r);
        return;
    }
    if (typedAtRun_ && !open_) {
        Operand none;
        none.toks.push_back(raw(QStringLiteral("NULL")));
        add(QLatin1Char('=') + value_.type.text(), std::move(none));
    }
    open_ = true;
    if (typedAtRun_)
        // the result's type is read as it runs from the value's and this operand's
        step.operation = (step.ints ? QLatin1String("int") + sign.text : sign.text) + QLatin1Char('<') +
                         r.type.text();
    add(step.operation, std::move(r));
    value_.kind = step.kind;
    value_.type = std::move(step.type);
}

Operand OperatorChain::take()
{
    close();
    return std::move(value_);
}

void OperatorChain::add(const QString& operation, Operand&& operand)
{
    operations_ += QString::number(operation.toUtf8().size()) + QLatin1Char(':') + operation;
    operands_.push_back(std::move(operand));
    if (operands_.size() == kPerCall)
        closeRun();
}

void OperatorChain::closeRun()
{
    if (operands_.empty())
        return;
    Toks run = operandsCall(operations_);
    for (const Operand& o : operands_) {
        run.push_back(op(","));
        appendOperand(run, o, true, true);
    }
    run.push_back(op(")"));
    runs_.push_back(std::move(run));
    operations_.clear();
    operands_.clear();
}

void OperatorChain::close()
{
    closeRun();
    open_ = false;
    if (runs_.empty())
        return;
    while (runs_.size() > 1) {
        std::vector<Toks> grouped;
        for (size_t from = 0; from < runs_.size(); from += kPerCall) {
            Toks group = operandsCall(QStringLiteral("*"));
            for (size_t k = from; k < std::min(from + kPerCall, runs_.size()); ++k) {
                group.push_back(op(","));
                runs_[k].front().spaceBefore = true;
                group.insert(group.end(), runs_[k].begin(), runs_[k].end());
            }
            group.push_back(op(")"));
            grouped.push_back(std::move(group));
        }
        runs_ = std::move(grouped);
    }
    // the value before is taken as it is: a chain grows by appending, linear in its length
    Toks out = leftOfChain(std::move(value_));
    out.push_back(op("->", true));
    runs_.front().front().spaceBefore = true;
    out.insert(out.end(), runs_.front().begin(), runs_.front().end());
    value_.toks = std::move(out);
    value_.chained = true;
    runs_.clear();
}

} // namespace dialect::detail
