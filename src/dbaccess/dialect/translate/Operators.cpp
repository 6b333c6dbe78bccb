// Arithmetic as SQL Server computes it. SQLite joins nothing with `+`, answers NULL to a division by zero
// and widens integers silently; SQL Server converts a text to the number beside it, raises 8134 and 8115,
// averages integers as integers and adds decimals exactly. The operators whose operands may be texts, zeros,
// integers near their limits or decimals become calls of the layer's functions (OperatorFunctions.cpp),
// which decide on the values; what the operands' written form already settles (two texts) stays plain.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <map>
#include <optional>

namespace dialect::detail {

namespace {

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

OperandType combinedOperands(const OperandType& l, QChar sign, const OperandType& r)
{
    if (l.deferred.isEmpty() && r.deferred.isEmpty())
        return {combinedType(l.known, sign, r.known), {}};
    if ((l.deferred.isEmpty() && !l.known) || (r.deferred.isEmpty() && !r.known))
        return {};
    QString text = QLatin1Char('(') + l.text() + sign + r.text() + QLatin1Char(')');
    if (text.size() > kMaxTypeText)
        return {};
    return {std::nullopt, std::move(text)};
}

OperandType appliedOperand(QChar what, const OperandType& a)
{
    if (a.deferred.isEmpty())
        return {appliedType(what, a.known), {}};
    return {std::nullopt, what + (QLatin1Char('(') + a.deferred + QLatin1Char(')'))};
}

struct Operand {
    Toks toks;
    Kind kind = Kind::Unknown;
    bool chained = false; // a chain of -> ->> or || that SQLite reads from the left as one operand
    OperandType type;
};

bool isInteger(Kind k)
{
    return k == Kind::Int || k == Kind::BigInt;
}

bool isNumeric(Kind k)
{
    return isInteger(k) || k == Kind::Number;
}

bool isArithmetic(const Token& t)
{
    return t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%");
}

Kind literalKind(const Token& t)
{
    if (t.kind == Token::String)
        return Kind::Text;
    if (t.kind != Token::Number || t.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return Kind::Unknown;
    for (const QChar c : t.text)
        if (c == u'.' || c == u'e' || c == u'E')
            return Kind::Number;
    // A plain integer is int; one past int's range is no int at run time, where the functions see it.
    return Kind::Int;
}

Kind conversionKind(const QString& type)
{
    const QString base = type.section(QLatin1Char('('), 0, 0).trimmed();
    if (base == QLatin1String("int") || base == QLatin1String("smallint") || base == QLatin1String("tinyint"))
        return Kind::Int;
    if (base == QLatin1String("bigint"))
        return Kind::BigInt;
    if (base.contains(QLatin1String("char")) || base == QLatin1String("text") ||
        base == QLatin1String("ntext") || base == QLatin1String("sysname"))
        return Kind::Text;
    for (const char* n : {"decimal", "numeric", "money", "smallmoney", "float", "real"})
        if (base == QLatin1String(n))
            return Kind::Number;
    return Kind::Unknown;
}

Kind functionKind(const QString& upper, const Toks& call)
{
    if (upper == QLatin1String("TSQL_CONVERT"))
        return call.size() > 2 && call[2].kind == Token::String ? conversionKind(call[2].text)
                                                                : Kind::Unknown;
    if (isTextFunction(upper))
        return Kind::Text;
    for (const char* n :
         {"LEN", "DATALENGTH", "TSQL_DATALENGTH", "CHARINDEX", "TSQL_DATEDIFF", "TSQL_DATEPART", "YEAR",
          "MONTH", "DAY", "COUNT", "ISNUMERIC", "ISDATE", "PATINDEX", "ASCII", "TSQL_DATEFIRST"})
        if (upper == QLatin1String(n))
            return Kind::Int;
    return Kind::Unknown;
}

QStringList sourceTables(const Toks& t, std::vector<Source>* sources);

// The tables a statement reads, and an UPDATE's own table, which no FROM names; looked for once a column's
// type is needed.
struct StatementTables {
    explicit StatementTables(const Toks& statement) : t(statement) {}

    const Toks& t;
    bool read = false;
    QStringList tables;
    std::vector<Source> sources;
    QString updated;

    // The tables a column of this qualifier (empty: none) may be in, comma-separated.
    QString candidates(const QString& qualifier)
    {
        if (!read) {
            tables = sourceTables(t, &sources);
            if (!t.empty() && t.front().is("UPDATE")) {
                const size_t set = findTop(t, 1, t.size(), "SET");
                const auto target = set == npos ? std::vector<Source>() : fromSources(t, 1, set);
                if (!target.empty())
                    updated = target.front().name;
            }
            read = true;
        }
        QString found;
        if (!qualifier.isEmpty())
            for (const Source& s : sources)
                if (sameName(s.alias.isEmpty() ? s.name : s.alias, qualifier)) {
                    found = s.name;
                    break;
                }
        if (found.isEmpty())
            found = tables.join(QLatin1Char(','));
        if (!updated.isEmpty() && (qualifier.isEmpty() || sameName(qualifier, updated)))
            return found.isEmpty() ? updated : updated + QLatin1Char(',') + found;
        return found;
    }
};

// The type an expression's form gives it. With the statement's tables, a column's type is written as a type
// text, read when the statement runs; without them only what the text settles is typed.
class TypeOf {
public:
    // `written`: the statement's own tokens, with CAST and CONVERT as the text has them
    TypeOf(const Toks& t, size_t from, size_t to, StatementTables* tables = nullptr, bool written = false)
        : t_(t), k_(from), to_(to), tables_(tables), written_(written)
    {
    }

    OperandType read()
    {
        const auto e = expression();
        return k_ == to_ ? e : OperandType{};
    }

private:
    static bool typed(const OperandType& t) { return t.known || !t.deferred.isEmpty(); }

    OperandType expression()
    {
        auto l = term();
        while (typed(l) && k_ < to_ && (t_[k_].isOp("+") || t_[k_].isOp("-"))) {
            const QChar sign = t_[k_].text[0];
            ++k_;
            l = combinedOperands(l, sign, term());
        }
        return l;
    }

    OperandType term()
    {
        auto l = factor();
        while (typed(l) && k_ < to_ && (t_[k_].isOp("*") || t_[k_].isOp("/") || t_[k_].isOp("%"))) {
            const QChar sign = t_[k_].text[0];
            ++k_;
            l = combinedOperands(l, sign, factor());
        }
        return l;
    }

    OperandType sub(const Range& r) const { return TypeOf(t_, r.first, r.second, tables_, written_).read(); }

    OperandType factor()
    {
        while (k_ < to_ && (t_[k_].isOp("+") || t_[k_].isOp("-")))
            ++k_;
        if (k_ >= to_)
            return {};
        const Token& x = t_[k_];
        if (x.kind == Token::Number) {
            ++k_;
            return {literalNumberType(x.text), {}};
        }
        if (x.isOp("(")) {
            const size_t close = matchParen(t_, k_);
            if (close == npos || close >= to_)
                return {};
            const auto inner = sub({k_ + 1, close});
            k_ = close + 1;
            return inner;
        }
        if (x.kind == Token::Word && x.is("CASE"))
            return caseResults();
        if (!x.isName() || isKeyword(x, EndsOperand) || x.is("NULL"))
            return {};
        if (k_ + 1 >= to_ || !t_[k_ + 1].isOp("("))
            return column();
        const size_t close = matchParen(t_, k_ + 1);
        if (close == npos || close >= to_)
            return {};
        const auto args = splitCommas(t_, k_ + 2, close);
        const size_t open = k_ + 1;
        k_ = close + 1;
        return args.empty() || x.kind != Token::Word ? OperandType{} : call(x, open, close, args);
    }

    // CASE ... END at k_: the type its results take beside each other (a NULL result has none).
    OperandType caseResults()
    {
        int depth = 0;
        size_t end = k_;
        for (; end < to_; ++end) {
            if (t_[end].is("CASE"))
                ++depth;
            else if (t_[end].is("END") && --depth == 0)
                break;
        }
        if (end >= to_)
            return {};
        std::optional<OperandType> type;
        size_t from = npos; // a result's first token
        int parens = 0;
        depth = 0;
        for (size_t j = k_ + 1; j <= end; ++j) {
            const Token& y = t_[j];
            const bool top = depth == 0 && parens == 0;
            if (top && from != npos && (y.is("WHEN") || y.is("ELSE") || y.is("END"))) {
                if (!(j == from + 1 && t_[from].is("NULL"))) {
                    const OperandType r = sub({from, j});
                    type = type ? combinedOperands(*type, u'|', r) : r;
                    if (!typed(*type))
                        break;
                }
                from = npos;
            }
            if (top && (y.is("THEN") || y.is("ELSE")))
                from = j + 1;
            parens += y.isOp("(") ? 1 : y.isOp(")") ? -1 : 0;
            depth += y.is("CASE") ? 1 : y.is("END") && j < end ? -1 : 0;
        }
        k_ = end + 1;
        return type.value_or(OperandType{});
    }

    // The type of the call of `x` with `args`, parenthesised by [open, close].
    OperandType call(const Token& x, size_t open, size_t close, const std::vector<Range>& args) const
    {
        const bool one = args.size() == 1;
        if (x.is("ROUND") || (one && (x.is("ABS") || x.is("MIN") || x.is("MAX") || x.is("TSQL_AVGINT") ||
                                      x.is("TSQL_SUMINT") || x.is("TSQL_NEGATIVE"))))
            return sub(args[0]);
        if (x.is("TSQL_CONVERT") && args.size() >= 2 && t_[args[0].first].kind == Token::String)
            return {declaredNumberType(t_[args[0].first].text), {}};
        if (written_ && x.is("CAST")) {
            const size_t as = findTop(t_, open + 1, close, "AS");
            if (as == npos)
                return {};
            return {declaredNumberType(sqlText(t_, as + 1, close).remove(QLatin1Char(' '))), {}};
        }
        if (written_ && x.is("CONVERT") && args.size() >= 2)
            return {declaredNumberType(sqlText(t_, args[0].first, args[0].second).remove(QLatin1Char(' '))),
                    {}};
        if (x.is("IFNULL") || x.is("ISNULL"))
            return sub(args[0]);
        if (x.is("COALESCE")) {
            OperandType t = sub(args[0]);
            for (size_t a = 1; a < args.size(); ++a)
                t = combinedOperands(t, u'|', sub(args[a]));
            return t;
        }
        if (one && (x.is("CEILING") || x.is("FLOOR")))
            return appliedOperand(u'C', sub(args[0]));
        if (x.is("POWER") && (args.size() == 2 || args.size() == 3))
            return sub(args[0]);
        if (one && (x.is("SUM") || x.is("AVG")))
            return appliedOperand(x.is("SUM") ? u'S' : u'A', sub(args[0]));
        if ((x.is("TSQL_AVGTYPED") || x.is("TSQL_SUMTYPED")) && args.size() == 2 &&
            t_[args[1].first].kind == Token::String)
            return appliedOperand(x.is("TSQL_SUMTYPED") ? u'S' : u'A',
                                  {std::nullopt, t_[args[1].first].text});
        if (tables_ && (x.is("TSQL_AVGCOLUMN") || x.is("TSQL_SUMCOLUMN")) && args.size() == 3 &&
            t_[args[1].first].kind == Token::String &&
            t_[args[2].first].kind == Token::String) // the aggregate of a column names its tables already
            return appliedOperand(
                x.is("TSQL_SUMCOLUMN") ? u'S' : u'A',
                {std::nullopt, columnTypeText(t_[args[1].first].text, t_[args[2].first].text)});
        return {};
    }

    // A column, plain or qualified: its declared type, when the statement runs.
    OperandType column()
    {
        QString qualifier;
        QString name = t_[k_].text;
        ++k_;
        while (k_ + 1 < to_ && t_[k_].isOp(".") && t_[k_ + 1].isName()) {
            qualifier = name;
            name = t_[k_ + 1].text;
            k_ += 2;
        }
        if (!tables_ || (k_ < to_ && t_[k_].isOp(".")))
            return {};
        const QString in = tables_->candidates(qualifier);
        if (in.isEmpty())
            return {};
        return {std::nullopt, columnTypeText(in, name)};
    }

    const Toks& t_;
    size_t k_;
    size_t to_;
    StatementTables* tables_;
    bool written_;
};

// What a conversion to text is told of its value's type (tsql_convert's fourth argument): a decimal's scale,
// functions::kMoneyValue for money, whose places and commas the style decides, or a type text read when the
// statement runs. Nothing when the value's form does not tell.
std::optional<Token> textScale(const Toks& t, size_t open, size_t close, StatementTables* tables)
{
    const auto args = splitCommas(t, open + 1, close);
    if (args.size() < 2 || args.size() > 3 || t[args[0].first].kind != Token::String ||
        conversionKind(t[args[0].first].text) != Kind::Text)
        return std::nullopt;
    const OperandType type = TypeOf(t, args[1].first, args[1].second, tables).read();
    if (!type.deferred.isEmpty())
        return str(type.deferred);
    if (!type.known || type.known->integer)
        return std::nullopt;
    return raw(QString::number(type.known->money ? functions::kMoneyValue : type.known->scale));
}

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

// A checked operation (OperatorFunctions.cpp): `l -> 'op' ->> r`. Both operators bind tighter than any
// other and from the left, so a left operand that is itself such a chain needs no parentheses.
// `rule` follows the sign: "$" makes a money result, a number a decimal of that scale, "f" a float.
Operand checked(const Operand& l, const Token& sign, const Operand& r, bool intRange, Kind kind,
                const QString& rule = QString())
{
    Operand out;
    out.toks.reserve(l.toks.size() + r.toks.size() + 7);
    const bool space = !l.toks.empty() && l.toks.front().spaceBefore;
    appendOperand(out.toks, l, l.chained || isUnit(l.toks), space);
    out.toks.push_back(op("->", true));
    out.toks.push_back(str((intRange ? QLatin1String("int") + sign.text : sign.text) + rule));
    out.toks.push_back(op("->>", true));
    appendOperand(out.toks, r, isUnit(r.toks), true);
    out.kind = kind;
    out.chained = true;
    return out;
}

Operand joined(const Operand& left, const Token& sign, const Operand& right, Kind kind)
{
    Operand out = left;
    out.toks.push_back(sign);
    out.toks.insert(out.toks.end(), right.toks.begin(), right.toks.end());
    out.kind = kind;
    out.chained = false;
    return out;
}

// One binary operator on two operands already rewritten.
Operand combine(const Operand& l, const Token& sign, const Operand& r)
{
    const bool integers = isInteger(l.kind) && isInteger(r.kind);
    const bool ints = l.kind == Kind::Int && r.kind == Kind::Int;
    const Kind integer = ints ? Kind::Int : Kind::BigInt;
    const bool numbers = isNumeric(l.kind) && isNumeric(r.kind);
    const OperandType type = combinedOperands(l.type, sign.text[0], r.type);
    QString rule;
    bool intRange = ints;
    if (!type.deferred.isEmpty()) {
        rule = QLatin1Char('?') + type.deferred;
    } else {
        const ResultRule r = resultRule(type.known);
        intRange = intRange || r.kind == ResultRule::Int;
        rule = r.kind == ResultRule::Money   ? QStringLiteral("$")
               : r.kind == ResultRule::Float ? QStringLiteral("f")
               : r.kind == ResultRule::Exact ? QString::number(r.scale)
                                             : QString();
    }
    if (sign.isOp("+") && l.kind == Kind::Text && r.kind == Kind::Text) {
        Token join = sign;
        join.text = QStringLiteral("||");
        // texts are literals, calls, parentheses or joins: || reads them as SQL Server's + does
        Operand out = joined(l, join, r, Kind::Text);
        out.chained = true;
        return out;
    }
    // decimals are exact at their scale, which SQLite's arithmetic on doubles is not
    Operand out = checked(l, sign, r, intRange,
                          integers  ? integer
                          : numbers ? Kind::Number
                                    : Kind::Unknown,
                          rule);
    out.type = type;
    return out;
}

// ISNULL(a, b) is of a's type: a replacement longer than a conversion to a text of some length is cut to it.
void typedByFirst(const Toks& in, const Range& first, Operand* o)
{
    if (first.second <= first.first + 3 || !in[first.first].is("TSQL_CONVERT") ||
        !in[first.first + 1].isOp("(") || matchParen(in, first.first + 1) + 1 != first.second ||
        in[first.first + 2].kind != Token::String)
        return;
    const QString type = in[first.first + 2].text;
    if (conversionKind(type) != Kind::Text || functions::conversionLength(type) <= 0)
        return;
    Toks wrapped;
    wrapped.reserve(o->toks.size() + 5);
    Token f = raw(QStringLiteral("tsql_convert"), o->toks.front().spaceBefore);
    f.upper = QStringLiteral("TSQL_CONVERT");
    wrapped.push_back(f);
    wrapped.push_back(op("("));
    wrapped.push_back(str(type));
    wrapped.push_back(op(","));
    wrapped.insert(wrapped.end(), o->toks.begin(), o->toks.end());
    wrapped[4].spaceBefore = true;
    wrapped.push_back(op(")"));
    o->toks = std::move(wrapped);
}

// A column written as a name (plain or qualified), whose declared type decides a value when the statement
// runs.
struct ColumnValue {
    QString qualifier;
    QString column;
};

std::optional<ColumnValue> columnValue(const Toks& t, size_t from, size_t to)
{
    if (to == from + 1 && t[from].isName() && !isKeyword(t[from], EndsOperand))
        return ColumnValue{QString(), t[from].text};
    if (to == from + 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName())
        return ColumnValue{t[from].text, t[from + 2].text};
    return std::nullopt;
}

class Level {
public:
    Level(const Toks& in, size_t from, size_t to, Toks& out, StatementTables* tables = nullptr)
        : in_(in), k_(from), to_(to), out_(out), tables_(tables)
    {
    }

    // Rewrites the level; the kind of its value when it is one expression.
    Kind run()
    {
        int expressions = 0;
        while (k_ < to_) {
            const Token& t = in_[k_];
            if (isArithmetic(t) && pending_ && !operandNext_) {
                signs_.push_back(t);
                operandNext_ = true;
                ++k_;
                continue;
            }
            if ((t.isOp("-") || t.isOp("+")) && (!pending_ || operandNext_)) {
                unary_.push_back(t);
                ++k_;
                continue;
            }
            Operand o;
            if (operand(&o)) {
                if (!unary_.empty()) {
                    negated(&o.toks);
                    if (o.kind == Kind::Text)
                        o.kind = Kind::Unknown;
                    unary_.clear();
                }
                if (pending_ && !operandNext_) {
                    flush();
                    ++expressions;
                }
                operands_.push_back(std::move(o));
                pending_ = true;
                operandNext_ = false;
                continue;
            }
            if (pending_) {
                flush();
                ++expressions;
            }
            out_.insert(out_.end(), unary_.begin(), unary_.end());
            unary_.clear();
            out_.push_back(t);
            ++k_;
            expressions += 2; // more than one expression
        }
        out_.insert(out_.end(), unary_.begin(), unary_.end());
        if (pending_) {
            const Kind k = flush();
            if (expressions == 0)
                type_ = flushedType_;
            return expressions == 0 ? k : Kind::Unknown;
        }
        return Kind::Unknown;
    }

    // The exact numeric type of the level's value when it is one expression whose type its form tells.
    OperandType type() const { return type_; }

private:
    // An operand at k_: a literal, a name, a call, a parenthesis or a CASE; false when none starts there.
    bool operand(Operand* o)
    {
        const Token& t = in_[k_];
        if (t.isOp("(")) {
            const size_t close = matchParen(in_, k_);
            if (close == npos || close >= to_)
                return false;
            o->toks.push_back(t);
            Level inner(in_, k_ + 1, close, o->toks, tables_);
            o->kind = inner.run();
            o->type = inner.type();
            o->toks.push_back(in_[close]);
            k_ = close + 1;
            return true;
        }
        if (t.is("CASE")) {
            const size_t end = caseEnd(k_);
            if (end == npos)
                return false;
            o->toks.push_back(t);
            Level(in_, k_ + 1, end, o->toks, tables_).run();
            o->toks.push_back(in_[end]);
            o->type = TypeOf(in_, k_, end + 1, tables_).read();
            k_ = end + 1;
            o->kind = Kind::Unknown;
            return true;
        }
        if (t.kind == Token::String || t.kind == Token::Number || t.kind == Token::Variable || t.isOp("?")) {
            o->toks.push_back(t);
            o->kind = literalKind(t);
            if (t.kind == Token::Number)
                o->type.known = literalNumberType(t.text);
            ++k_;
            return true;
        }
        if (!(t.kind == Token::Quoted || t.kind == Token::TempName ||
              (t.kind == Token::Word && !isKeyword(t, EndsOperand))))
            return false;
        o->toks.push_back(t);
        const size_t start = k_;
        ++k_;
        while (k_ + 1 < to_ && in_[k_].isOp(".") &&
               (in_[k_ + 1].isName() || in_[k_ + 1].isOp("*") || in_[k_ + 1].kind == Token::TempName)) {
            o->toks.push_back(in_[k_]);
            o->toks.push_back(in_[k_ + 1]);
            k_ += 2;
        }
        if (tables_ && !(k_ < to_ && in_[k_].isOp("(")))
            o->type = TypeOf(in_, start, k_, tables_).read();
        if (k_ < to_ && in_[k_].isOp("(")) {
            const size_t close = matchParen(in_, k_);
            if (close == npos || close >= to_)
                return true;
            o->toks.push_back(in_[k_]);
            Level(in_, k_ + 1, close, o->toks, tables_).run();
            const auto args = splitCommas(in_, k_ + 1, close);
            if (t.is("TSQL_CONVERT")) {
                if (auto places = textScale(in_, k_, close, tables_)) {
                    if (args.size() == 2) {
                        o->toks.push_back(op(","));
                        o->toks.push_back(raw(QStringLiteral("NULL")));
                    }
                    o->toks.push_back(op(","));
                    places->spaceBefore = true;
                    o->toks.push_back(*places);
                }
            }
            const bool plain = start + 1 == k_; // no dotted name
            if (plain && (t.is("TSQL_CONVERT") || t.is("ROUND") || t.is("ABS") || t.is("CEILING") ||
                          t.is("FLOOR") || t.is("SUM") || t.is("MIN") || t.is("MAX") || t.is("AVG") ||
                          t.is("TSQL_AVGCOLUMN") || t.is("TSQL_AVGINT") || t.is("TSQL_SUMCOLUMN") ||
                          t.is("TSQL_SUMINT") || t.is("TSQL_AVGTYPED") || t.is("TSQL_SUMTYPED") ||
                          t.is("IFNULL") || t.is("COALESCE") || t.is("POWER")))
                o->type = TypeOf(in_, start, close + 1, tables_).read();
            // POWER is of its argument's type
            if (plain && t.is("POWER") && args.size() == 2) {
                const OperandType base = TypeOf(in_, args[0].first, args[0].second, tables_).read();
                if (base.known || !base.deferred.isEmpty()) {
                    o->toks.push_back(op(","));
                    Token typeText = str(base.text());
                    typeText.spaceBefore = true;
                    o->toks.push_back(typeText);
                }
            }
            // ROUND keeps its argument's type: a result the type cannot hold is 8115
            if (plain && t.is("ROUND") && (args.size() == 2 || args.size() == 3)) {
                const auto value = TypeOf(in_, args[0].first, args[0].second).read().known;
                if (value && !value->integer && !value->money) {
                    if (args.size() == 2) {
                        o->toks.push_back(op(","));
                        o->toks.push_back(raw(QStringLiteral("0")));
                    }
                    o->toks.push_back(op(","));
                    o->toks.push_back(raw(QString::number(value->precision - value->scale)));
                }
            }
            o->toks.push_back(in_[close]);
            k_ = close + 1;
            o->kind = functionKind(t.kind == Token::Word ? t.upper : t.text.toUpper(), o->toks);
            if (t.is("IFNULL") && plain && args.size() == 2)
                typedByFirst(in_, args[0], o);
        }
        if (k_ + 1 < to_ && in_[k_].is("COLLATE")) {
            o->toks.push_back(in_[k_]);
            o->toks.push_back(in_[k_ + 1]);
            k_ += 2;
        }
        return true;
    }

    size_t caseEnd(size_t at) const
    {
        int depth = 0;
        for (size_t j = at; j < to_; ++j) {
            if (in_[j].is("CASE"))
                ++depth;
            else if (in_[j].is("END") && --depth == 0)
                return j;
        }
        return npos;
    }

    // Writes the pending expression: * / % first, then + and -, each from the left.
    Kind flush()
    {
        std::vector<Operand> terms;
        std::vector<Token> additive;
        Operand acc = std::move(operands_[0]);
        for (size_t i = 0; i < signs_.size() && i + 1 < operands_.size(); ++i) {
            const Token& s = signs_[i];
            if (s.isOp("+") || s.isOp("-")) {
                terms.push_back(std::move(acc));
                additive.push_back(s);
                acc = std::move(operands_[i + 1]);
            } else {
                acc = combine(acc, s, operands_[i + 1]);
            }
        }
        terms.push_back(std::move(acc));
        Operand sum = std::move(terms[0]);
        for (size_t i = 0; i < additive.size(); ++i)
            sum = combine(sum, additive[i], terms[i + 1]);
        // a sign left without its right operand stays as written
        for (size_t i = operands_.size() - 1; i < signs_.size(); ++i)
            sum.toks.push_back(signs_[i]);
        out_.insert(out_.end(), sum.toks.begin(), sum.toks.end());
        flushedType_ = operands_.size() == signs_.size() + 1 ? sum.type : OperandType{};
        operands_.clear();
        signs_.clear();
        pending_ = false;
        operandNext_ = false;
        return sum.kind;
    }

    // The signs before an operand, written before it; SQLite negates any blob to 0, so a minus before
    // anything but a literal goes through the layer, which negates a wide value too.
    void negated(Toks* toks) const
    {
        const bool literal =
            toks->size() == 1 && ((*toks)[0].kind == Token::Number || (*toks)[0].kind == Token::String ||
                                  (*toks)[0].kind == Token::NString);
        const auto minus =
            std::count_if(unary_.begin(), unary_.end(), [](const Token& t) { return t.isOp("-"); });
        if (literal || minus == 0) {
            toks->insert(toks->begin(), unary_.begin(), unary_.end());
            return;
        }
        if (minus % 2 == 0) // two minuses give the value itself
            return;
        Toks call{word("tsql_negative", unary_.front().spaceBefore), op("(")};
        call.insert(call.end(), toks->begin(), toks->end());
        call.push_back(op(")"));
        *toks = std::move(call);
    }

    const Toks& in_;
    size_t k_;
    size_t to_;
    Toks& out_;
    StatementTables* tables_;
    std::vector<Operand> operands_;
    std::vector<Token> signs_;
    Toks unary_;
    bool pending_ = false;     // an expression is being read
    bool operandNext_ = false; // its last item is an operator
    OperandType flushedType_;
    OperandType type_;
};

// The tables the FROM clauses of a statement name, at any depth.
QStringList sourceTables(const Toks& t, std::vector<Source>* sources)
{
    QStringList tables;
    for (size_t f = 0; f < t.size(); ++f) {
        if (!t[f].is("FROM"))
            continue;
        int depth = 0;
        size_t end = f + 1;
        for (; end < t.size(); ++end) {
            const Token& x = t[end];
            if (x.isOp("("))
                ++depth;
            else if (x.isOp(")") && --depth < 0)
                break;
            else if (depth == 0 &&
                     (x.isOp(";") || x.is("WHERE") || x.is("GROUP") || x.is("ORDER") || x.is("HAVING") ||
                      x.is("UNION") || x.is("EXCEPT") || x.is("INTERSECT") || x.is("LIMIT")))
                break;
        }
        for (const Source& s : fromSources(t, f + 1, end)) {
            sources->push_back(s);
            if (!tables.contains(s.name, Qt::CaseInsensitive))
                tables << s.name;
        }
    }
    return tables;
}

} // namespace

QString numberTypeTextOf(const Toks& t, size_t from, size_t to)
{
    StatementTables tables(t);
    return TypeOf(t, from, to, &tables, true).read().text();
}

QString writtenNumberType(const Toks& t, size_t from, size_t to)
{
    const auto type = TypeOf(t, from, to, nullptr, true).read().known;
    if (!type || type->integer)
        return {};
    if (type->money)
        return QStringLiteral("money");
    return QStringLiteral("decimal(%1,%2)").arg(type->precision).arg(type->scale);
}

namespace {

// The type of [from, to) of rewritten tokens by SQL Server's precedence, when its form tells it is a number:
// literals, number functions and conversions, with signs and parentheses, joined by checked operators.
enum class NumberRank { None, Int, BigInt, Numeric, Float };

NumberRank rewrittenRank(const Toks& t, size_t from, size_t to)
{
    NumberRank rank = NumberRank::Int;
    for (size_t k = from;;) {
        while (k < to && (t[k].isOp("-") || t[k].isOp("+")))
            ++k;
        if (k >= to)
            return NumberRank::None;
        NumberRank operand = NumberRank::None;
        size_t end = k + 1;
        if (t[k].kind == Token::Number) {
            const Kind kind = literalKind(t[k]);
            operand = kind == Kind::Int      ? NumberRank::Int
                      : kind == Kind::Number ? NumberRank::Numeric
                                             : NumberRank::None;
        } else if (t[k].isOp("(") || (t[k].kind == Token::Word && k + 1 < to && t[k + 1].isOp("("))) {
            const size_t open = t[k].isOp("(") ? k : k + 1;
            const size_t close = matchParen(t, open);
            if (close == npos || close >= to)
                return NumberRank::None;
            end = close + 1;
            const auto args = splitCommas(t, open + 1, close);
            if (open == k) {
                operand = rewrittenRank(t, k + 1, close);
            } else if (t[k].is("ABS") || t[k].is("ROUND") || t[k].is("CEILING") || t[k].is("FLOOR") ||
                       t[k].is("TSQL_NEGATIVE")) {
                operand = args.empty() ? NumberRank::None : rewrittenRank(t, args[0].first, args[0].second);
            } else if (t[k].is("TSQL_CONVERT")) {
                const QString type = args.empty() || t[args[0].first].kind != Token::String
                                         ? QString()
                                         : t[args[0].first].text.section(QLatin1Char('('), 0, 0).trimmed();
                const Kind kind = conversionKind(type);
                operand = type == QLatin1String("float") || type == QLatin1String("real") ? NumberRank::Float
                          : kind == Kind::Int                                             ? NumberRank::Int
                          : kind == Kind::BigInt                                          ? NumberRank::BigInt
                          : kind == Kind::Number ? NumberRank::Numeric
                                                 : NumberRank::None;
            } else if (t[k].kind == Token::Word && functionKind(t[k].upper, {}) == Kind::Int) {
                operand = NumberRank::Int;
            }
        }
        if (operand == NumberRank::None)
            return NumberRank::None;
        rank = std::max(rank, operand);
        if (end == to)
            return rank;
        // the checked form of + - * / %: l -> 'op' ->> r
        if (end + 2 >= to || !t[end].isOp("->") || t[end + 1].kind != Token::String ||
            !t[end + 2].isOp("->>"))
            return NumberRank::None;
        k = end + 3;
    }
}

// The type text ("?" and the text) of [from, to) when it is a chain of checked operations whose type depends
// on columns: the last operation's, the outermost.
QString chainTypeText(const Toks& t, size_t from, size_t to)
{
    int depth = 0;
    size_t last = npos;
    for (size_t k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.isOp("("))
            ++depth;
        else if (x.isOp(")"))
            --depth;
        else if (depth == 0 && x.isOp("->") && k + 2 < to && t[k + 1].kind == Token::String &&
                 t[k + 2].isOp("->>"))
            last = k;
        else if (depth == 0 && x.kind == Token::Op && !x.isOp(".") && !x.isOp("->>") &&
                 !(k == from && (x.isOp("-") || x.isOp("+"))))
            return {};
    }
    if (last == npos)
        return {};
    const QString& operation = t[last + 1].text;
    const qsizetype mark = operation.indexOf(QLatin1Char('?'));
    return mark >= 1 && mark <= 4 ? operation.mid(mark) : QString();
}

} // namespace

QString comparedNumberType(const Toks& t, size_t from, size_t to)
{
    if (from < to)
        if (const QString deferred = chainTypeText(t, from, to); !deferred.isEmpty())
            return deferred;
    switch (from < to ? rewrittenRank(t, from, to) : NumberRank::None) {
    case NumberRank::Int:
        return QStringLiteral("int");
    case NumberRank::BigInt:
        return QStringLiteral("bigint");
    case NumberRank::Numeric:
        return QStringLiteral("numeric");
    case NumberRank::Float:
        return QStringLiteral("float");
    case NumberRank::None:
        break;
    }
    return {};
}

bool mayBeWide(const std::optional<NumberType>& type)
{
    return type && !type->integer && !type->approximate && type->precision > 15;
}

std::vector<QString> comparedTypeTexts(const Toks& t, const std::vector<Range>& operands)
{
    StatementTables tables(t);
    std::vector<QString> out;
    out.reserve(operands.size());
    for (auto [from, to] : operands) {
        while (to - from >= 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
            ++from;
            --to;
        }
        if (to - from >= 2 && t[from].is("SELECT")) { // a scalar subquery is of its one item's type
            size_t first = from + 1;
            if (t[first].is("DISTINCT") || t[first].is("ALL"))
                ++first;
            const auto items = splitCommas(t, first, std::min(findTop(t, first, to, "FROM"), to));
            from = items.size() == 1 ? items[0].first : to;
            to = items.size() == 1 ? items[0].second : to;
            if (to - from > 2 && t[to - 2].is("AS"))
                to -= 2;
        }
        QString text;
        if (to == from + 1 && t[from].text.startsWith(QLatin1String("X'1E23"), Qt::CaseInsensitive)) {
            text = QStringLiteral("w");
        } else if (const QString chained = from < to ? chainTypeText(t, from, to) : QString();
                   !chained.isEmpty()) {
            text = chained.mid(1);
        } else if (const OperandType type = TypeOf(t, from, to, &tables).read(); !type.deferred.isEmpty()) {
            text = type.deferred;
        } else if (mayBeWide(type.known)) {
            text = QStringLiteral("w");
        } else if (!type.known && from < to && rewrittenRank(t, from, to) == NumberRank::Numeric) {
            // a checked operation of a known decimal or money type: its precision is not written
            text = QStringLiteral("w");
        }
        out.push_back(text);
    }
    return out;
}

namespace {

bool isAggregate(const Toks& t, size_t k, size_t to)
{
    static const QSet<QString> names = {
        QStringLiteral("AVG"),     QStringLiteral("SUM"),          QStringLiteral("MIN"),
        QStringLiteral("MAX"),     QStringLiteral("COUNT"),        QStringLiteral("COUNT_BIG"),
        QStringLiteral("STDEV"),   QStringLiteral("STDEVP"),       QStringLiteral("VAR"),
        QStringLiteral("VARP"),    QStringLiteral("CHECKSUM_AGG"), QStringLiteral("STRING_AGG"),
        QStringLiteral("GROUPING")};
    return t[k].kind == Token::Word && k + 1 < to && t[k + 1].isOp("(") && !(k > 0 && t[k - 1].isOp(".")) &&
           names.contains(t[k].upper);
}

} // namespace

// SQL Server refuses an aggregate over an expression holding an aggregate or a subquery (130); an aggregate
// with OVER may enclose a grouped one.
bool nestedAggregate(const Toks& t, size_t from, size_t to)
{
    std::optional<bool> balanced; // looked at once an aggregate comes
    for (size_t k = from; k < to; ++k) {
        if (!isAggregate(t, k, to))
            continue;
        if (!balanced) {
            int open = 0;
            for (size_t j = from; j < to; ++j)
                open += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            balanced = open == 0;
        }
        if (!*balanced) // the server reports the syntax of such a text first
            return false;
        const size_t close = matchParen(t, k + 1);
        if (close == npos || close >= to || (close + 1 < to && t[close + 1].is("OVER")))
            continue;
        for (size_t j = k + 2; j < close; ++j) {
            if (t[j].is("SELECT"))
                return true;
            if (isAggregate(t, j, close)) {
                const size_t inner = matchParen(t, j + 1);
                if (inner != npos && !(inner + 1 < close && t[inner + 1].is("OVER")))
                    return true;
            }
        }
    }
    return false;
}

// AVG of an integer is an integer, and SUM of an int an int (8115 past its range): of an expression whose
// form says so, and of a column whose declared type, looked up when the statement runs, says so.
Toks rewriteAverages(Toks t)
{
    std::vector<size_t> at;
    for (size_t k = 0; k + 1 < t.size(); ++k)
        if ((t[k].is("AVG") || t[k].is("SUM")) && t[k + 1].isOp("(") && !(k > 0 && t[k - 1].isOp(".")))
            at.push_back(k);
    if (at.empty())
        return t;
    std::vector<Source> sources;
    const QStringList tables = sourceTables(t, &sources);
    std::optional<StatementTables> statement;
    Toks out;
    size_t copied = 0;
    for (const size_t k : at) {
        if (k < copied) // inside an average already rewritten
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos || close == k + 2 || t[k + 2].is("DISTINCT") || t[k + 2].is("ALL") ||
            (close + 1 < t.size() && t[close + 1].is("OVER")))
            continue;
        Toks scratch;
        const Kind kind = Level(t, k + 2, close, scratch).run();
        const bool column = t[k + 2].isName() && !isKeyword(t[k + 2], EndsOperand) &&
                            (close == k + 3 || (close == k + 5 && t[k + 3].isOp(".") && t[k + 4].isName()));
        const bool sum = t[k].is("SUM");
        // SUM of a bigint is a bigint already
        const bool integer = sum ? kind == Kind::Int : isInteger(kind);
        // an expression over columns: its type text, read when the statement runs
        QString typed;
        if (!integer && !column && !tables.isEmpty()) {
            if (!statement)
                statement.emplace(t);
            const OperandType type = TypeOf(t, k + 2, close, &*statement, true).read();
            typed = type.deferred;
            // a decimal or money known as the statement is read sums exactly, as its type
            if (typed.isEmpty() && type.known && !type.known->integer && !type.known->approximate)
                typed = numberTypeText(type.known);
        }
        if (!integer && !(column && !tables.isEmpty()) && typed.isEmpty())
            continue;
        out.insert(out.end(), t.begin() + qsizetype(copied), t.begin() + qsizetype(k));
        Token f =
            raw(QLatin1String(sum ? "tsql_sum" : "tsql_avg") + QLatin1String(integer           ? "int"
                                                                             : typed.isEmpty() ? "column"
                                                                                               : "typed"),
                t[k].spaceBefore);
        f.upper = f.text.toUpper();
        out.push_back(f);
        out.insert(out.end(), t.begin() + qsizetype(k + 1), t.begin() + qsizetype(close));
        if (!typed.isEmpty()) {
            out.push_back(op(","));
            out.push_back(str(typed));
        } else if (!integer) {
            QStringList candidates = tables;
            if (close == k + 5) {
                for (const Source& s : sources)
                    if (sameName(s.alias.isEmpty() ? s.name : s.alias, t[k + 2].text))
                        candidates = QStringList{s.name};
            }
            out.push_back(op(","));
            out.push_back(str(candidates.join(QLatin1Char(','))));
            out.push_back(op(","));
            out.push_back(str(t[close - 1].text));
        }
        copied = close;
    }
    if (copied == 0)
        return t;
    out.insert(out.end(), t.begin() + qsizetype(copied), t.end());
    return out;
}

// Where the declared type of a column, read when the statement runs, decides a value: LIKE beside an nvarchar
// or nchar column counts the value's trailing blanks, as beside N'...' (tsql_column_pattern marks the
// pattern); ISNULL and COALESCE of a column are of the column's type, so a replacement is cut to a text
// column's length or converted to a number column's type (tsql_typed_as_column). The column is written as a
// name: LIKE's value (or else its pattern), ISNULL's first argument.
Toks rewriteColumnTyped(Toks t)
{
    std::vector<size_t> at;
    for (size_t k = 1; k + 1 < t.size(); ++k)
        if (t[k].is("LIKE") ||
            ((t[k].is("IFNULL") || t[k].is("COALESCE")) && t[k + 1].isOp("(") && !t[k - 1].isOp(".")))
            at.push_back(k);
    if (at.empty())
        return t;
    std::optional<StatementTables> tables;
    const auto candidates = [&](const ColumnValue& c) {
        if (!tables)
            tables.emplace(t);
        return tables->candidates(c.qualifier);
    };
    Toks out;
    size_t copied = 0;
    // out gets t up to `from`, then f(t[from, end), tables, column)
    const auto wrap = [&](const char* f, size_t from, size_t end, const QString& in, const QString& column) {
        out.insert(out.end(), t.begin() + qsizetype(copied), t.begin() + qsizetype(from));
        Token call = raw(QString::fromLatin1(f), t[from].spaceBefore);
        call.upper = call.text.toUpper();
        out.push_back(call);
        out.push_back(op("("));
        const size_t first = out.size();
        out.insert(out.end(), t.begin() + qsizetype(from), t.begin() + qsizetype(end));
        out[first].spaceBefore = false;
        for (const QString& a : {in, column}) {
            out.push_back(op(","));
            out.push_back(str(a));
        }
        out.push_back(op(")"));
        copied = end;
    };
    for (const size_t k : at) {
        if (k < copied)
            continue;
        if (t[k].is("IFNULL") || t[k].is("COALESCE")) {
            const size_t close = matchParen(t, k + 1);
            if (close == npos)
                continue;
            const auto args = splitCommas(t, k + 2, close);
            if (args.size() < 2 || (t[k].is("IFNULL") && args.size() != 2))
                continue;
            const auto c = columnValue(t, args[0].first, args[0].second);
            if (!c)
                continue;
            for (size_t a = 1; a < args.size(); ++a) {
                // a whole number fits any column; a text or a fraction takes the column's type
                const Token& r = t[args[a].first];
                const bool one = args[a].second == args[a].first + 1;
                if (one && r.kind == Token::Number && !r.text.contains(QLatin1Char('.')))
                    continue;
                if (t[k].is("COALESCE") && !(one && (r.kind == Token::String || r.kind == Token::Number)))
                    continue;
                const QString in = candidates(*c);
                if (!in.isEmpty())
                    wrap("tsql_typed_as_column", args[a].first, args[a].second, in, c->column);
            }
            continue;
        }
        if (t[k + 1].is("TSQL_UNICODE_PATTERN"))
            continue;
        // the pattern: up to what ends LIKE's right operand
        size_t end = k + 1;
        for (int depth = 0; end < t.size(); ++end) {
            const Token& x = t[end];
            if (x.isOp("("))
                ++depth;
            else if (x.isOp(")") && --depth < 0)
                break;
            else if (depth == 0 && (x.isOp(",") || x.isOp(";") || x.isOp("=") || x.isOp("<") || x.isOp(">") ||
                                    x.isOp("<>") || x.isOp("!=") || x.isOp("<=") || x.isOp(">=") ||
                                    (x.kind == Token::Word && isKeyword(x, EndsOperand))))
                break;
        }
        if (end == k + 1)
            continue;
        size_t value = k; // one past LIKE's value
        if (t[value - 1].is("NOT"))
            --value;
        std::optional<ColumnValue> c;
        if (value >= 3 && t[value - 2].isOp(".") && !(value >= 4 && t[value - 4].isOp(".")))
            c = columnValue(t, value - 3, value);
        if (!c && value >= 1 && !(value >= 2 && t[value - 2].isOp(".")))
            c = columnValue(t, value - 1, value);
        if (!c)
            c = columnValue(t, k + 1, end);
        if (!c)
            continue;
        const QString in = candidates(*c);
        if (!in.isEmpty())
            wrap("tsql_column_pattern", k + 1, end, in, c->column);
    }
    if (copied == 0)
        return t;
    out.insert(out.end(), t.begin() + qsizetype(copied), t.end());
    return out;
}

namespace {

// The results of the CASE, COALESCE or IIF at k (empty when it is none or not whole).
std::vector<Range> choiceResults(const Toks& t, size_t k)
{
    std::vector<Range> results;
    if (t[k].is("CASE")) {
        size_t from = npos;
        int parens = 0;
        int depth = 0;
        for (size_t j = k + 1; j < t.size(); ++j) {
            const Token& y = t[j];
            const bool top = depth == 0 && parens == 0;
            if (top && from != npos && (y.is("WHEN") || y.is("ELSE") || y.is("END"))) {
                results.push_back({from, j});
                from = npos;
            }
            if (top && y.is("END"))
                return results;
            if (top && (y.is("THEN") || y.is("ELSE")))
                from = j + 1;
            parens += y.isOp("(") ? 1 : y.isOp(")") ? -1 : 0;
            depth += y.is("CASE") ? 1 : y.is("END") ? -1 : 0;
            if (parens < 0)
                break;
        }
        return {};
    }
    const size_t close = matchParen(t, k + 1);
    if (close == npos)
        return {};
    results = splitCommas(t, k + 2, close);
    if (t[k].is("IIF")) {
        if (results.size() != 3)
            return {};
        results.erase(results.begin());
    } else if (results.empty() || (!t[results.front().first].is("NULL") &&
                                   columnValue(t, results.front().first, results.front().second))) {
        return {}; // of the column's type (rewriteColumnTyped)
    }
    return results;
}

// The type a text converts to beside a number of the type (tsql_text_number's second argument).
QString textNumberType(const OperandType& number)
{
    if (!number.deferred.isEmpty())
        return QLatin1Char('?') + number.deferred;
    const NumberType& n = *number.known;
    return QLatin1String(n.approximate                   ? "float"
                         : n.money                       ? "money"
                         : !n.integer                    ? "numeric"
                         : n.integer && n.precision > 10 ? "bigint"
                                                         : "int");
}

} // namespace

// A CASE, COALESCE or IIF whose results are texts beside numbers is of the numbers' type: a text result is
// converted when it is the one returned (245 or 8114 when it is no number), as a constant or a column is.
Toks rewriteMixedResults(Toks t)
{
    std::vector<size_t> at;
    bool text = false;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        text = text || t[k].kind == Token::String || t[k].kind == Token::NString;
        if (t[k].is("CASE") ||
            ((t[k].is("COALESCE") || t[k].is("IIF")) && t[k + 1].isOp("(") && !(k > 0 && t[k - 1].isOp("."))))
            at.push_back(k);
    }
    if (at.empty() || !text)
        return t;
    std::optional<StatementTables> tables;
    std::map<size_t, QString> converted; // a text result's token, the type it converts to
    for (const size_t k : at) {
        std::vector<size_t> texts;
        std::optional<OperandType> number;
        bool known = true;
        for (const Range& r : choiceResults(t, k)) {
            const Token& first = t[r.first];
            if (r.second == r.first + 1 && (first.kind == Token::String || first.kind == Token::NString)) {
                texts.push_back(r.first);
                continue;
            }
            if (r.second == r.first + 1 && first.is("NULL"))
                continue;
            if (!tables)
                tables.emplace(t);
            const OperandType type = TypeOf(t, r.first, r.second, &*tables, true).read();
            number = number ? combinedOperands(*number, u'|', type) : type;
            known = number->known.has_value() || !number->deferred.isEmpty();
            if (!known)
                break;
        }
        if (!known || !number || texts.empty())
            continue;
        for (const size_t x : texts)
            converted[x] = textNumberType(*number);
    }
    if (converted.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 5 * converted.size());
    for (size_t k = 0; k < t.size(); ++k) {
        const auto c = converted.find(k);
        if (c == converted.end()) {
            out.push_back(t[k]);
            continue;
        }
        Token call = raw(QStringLiteral("tsql_text_number"), t[k].spaceBefore);
        call.upper = call.text.toUpper();
        out.push_back(call);
        out.push_back(op("("));
        out.push_back(t[k]);
        out.back().spaceBefore = false;
        out.push_back(op(","));
        out.push_back(str(c->second));
        out.push_back(op(")"));
    }
    return out;
}

// DATALENGTH counts a varchar's characters and twice an nvarchar's, a char(n) column's n; REPLICATE of an
// nchar or nvarchar stops at 4,000 characters. A plain column's declared type tells which when the statement
// runs (literals are told apart before, where N'...' is still written so).
Toks rewriteTextLengths(Toks t)
{
    struct Edit {
        size_t name;
        QString to;
        QStringList extra; // arguments added before the call's closing parenthesis
    };
    std::vector<Edit> edits;
    std::map<size_t, size_t> closes; // closing parenthesis -> its edit
    std::optional<StatementTables> tables;
    for (size_t k = 1; k + 2 < t.size(); ++k) {
        const bool length = t[k].is("DATALENGTH");
        if (!(length || t[k].is("REPLICATE")) || !t[k + 1].isOp("(") || t[k - 1].isOp("."))
            continue;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            continue;
        const auto args = splitCommas(t, k + 2, close);
        if (args.size() != (length ? 1u : 2u))
            continue;
        const auto c = columnValue(t, args[0].first, args[0].second);
        if (!c)
            continue;
        if (!tables)
            tables.emplace(t);
        const QString in = tables->candidates(c->qualifier);
        if (in.isEmpty())
            continue;
        closes[close] = edits.size();
        edits.push_back({k,
                         length ? QStringLiteral("tsql_datalength") : QStringLiteral("tsql_replicate_column"),
                         {in, c->column}});
    }
    if (edits.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 4 * edits.size());
    size_t next = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (next < edits.size() && edits[next].name == k) {
            Token f = raw(edits[next].to, t[k].spaceBefore);
            f.upper = f.text.toUpper();
            out.push_back(f);
            ++next;
            continue;
        }
        if (const auto e = closes.find(k); e != closes.end())
            for (const QString& a : edits[e->second].extra) {
                out.push_back(op(","));
                out.push_back(str(a));
            }
        out.push_back(t[k]);
    }
    return out;
}

Toks rewriteArithmetic(Toks t)
{
    bool any = false;
    for (const Token& x : t)
        // a conversion may write a decimal's scale, ROUND its limit, POWER its argument's type
        if (isArithmetic(x) || x.is("TSQL_CONVERT") || x.is("ROUND") || x.is("POWER")) {
            any = true;
            break;
        }
    if (!any)
        return t;
    Toks out;
    out.reserve(t.size() + 8);
    StatementTables tables(t);
    Level(t, 0, t.size(), out, &tables).run();
    return out;
}

} // namespace dialect::detail
