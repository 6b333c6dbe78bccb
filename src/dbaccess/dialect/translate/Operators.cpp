// Arithmetic as SQL Server computes it. SQLite joins nothing with `+`, answers NULL to a division by zero
// and widens integers silently; SQL Server converts a text to the number beside it, raises 8134 and 8115,
// averages integers as integers and adds decimals exactly. The operators whose operands may be texts, zeros,
// integers near their limits or decimals become calls of the layer's functions (OperatorFunctions.cpp),
// which decide on the values; what the operands' written form already settles (two texts) stays plain.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/OperatorChain.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace dialect::detail {

namespace {

bool isArithmetic(const Token& t)
{
    return t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%") || t.isOp("&") ||
           t.isOp("|") || t.isOp("^");
}

// What a conversion to text is told of its value's type (tsql_convert's fourth argument): a decimal's scale,
// functions::kMoneyValue for money, whose places and commas the style decides, functions::kFloatValue for
// float, or a type text read when the statement runs. Nothing when the value's form does not tell.
std::optional<Token> textScaleOf(const OperandType& type)
{
    if (!type.deferred.isEmpty())
        return str(type.deferred);
    if (!type.known || type.known->integer)
        return std::nullopt;
    return raw(QString::number(type.known->money         ? functions::kMoneyValue
                               : type.known->approximate ? functions::kFloatValue
                                                         : type.known->scale));
}

// Whether [from, to) is a uniqueidentifier by its form: a variable declared so, NEWID() or a conversion to
// one.
bool guidValue(const Toks& t, size_t from, size_t to)
{
    if (to == from + 1)
        return t[from].kind == Token::Variable &&
               declaredTypeOf(t[from]).startsWith(QLatin1String("uniqueidentifier"));
    return madeGuid(t, from, to);
}

std::optional<Token> textScale(const Toks& t, size_t open, size_t close, StatementTables* tables)
{
    const auto args = splitCommas(t, open + 1, close);
    if (args.size() < 2 || args.size() > 3 || t[args[0].first].kind != Token::String ||
        conversionKind(t[args[0].first].text) != Kind::Text)
        return std::nullopt;
    if (guidValue(t, args[1].first, args[1].second))
        return str(QStringLiteral("uniqueidentifier"));
    return textScaleOf(TypeOf(t, args[1].first, args[1].second, tables).read());
}

// Whether the function reads its argument `arg` as a text, so that a number there is converted as CAST
// converts it (a decimal at its scale, money with two places, a float in six digits).
bool readsText(const Token& f, size_t arg)
{
    if (f.kind != Token::Word)
        return false;
    if (f.isOneOf({"LTRIM", "RTRIM", "TRIM", "UPPER", "LOWER", "LEN", "REVERSE", "TSQL_LEFT", "TSQL_RIGHT",
                   "SUBSTRING", "REPLICATE"}))
        return arg == 0;
    if (f.isOneOf({"REPLACE", "CONCAT", "CONCAT_WS"}))
        return true;
    if (f.is("CHARINDEX"))
        return arg < 2;
    if (f.is("PATINDEX") || f.is("TSQL_REPLICATE"))
        return arg == 1;
    if (f.is("STUFF"))
        return arg == 0 || arg == 3;
    return false;
}

// ISNULL(a, b) is of a's type: a replacement longer than a conversion to a text of some length, or than a
// variable declared so, is cut to it; one of an integer, decimal or money type takes that type.
void typedByFirst(const Toks& in, const Range& first, Operand* o)
{
    QString type;
    if (first.second == first.first + 1 && in[first.first].kind == Token::Variable)
        type = declaredTypeOf(in[first.first]);
    else if (first.second > first.first + 3 && in[first.first].is("TSQL_CONVERT") &&
             in[first.first + 1].isOp("(") && matchParen(in, first.first + 1) + 1 == first.second &&
             in[first.first + 2].kind == Token::String)
        type = in[first.first + 2].text;
    if (type.isEmpty())
        return;
    const TypeFacts::Form form = typeFacts(type).form;
    const bool exact = form == TypeFacts::Integer || form == TypeFacts::Exact;
    if (!exact && (conversionKind(type) != Kind::Text || conversionLength(type) <= 0))
        return;
    // a whole number into an integer type is itself
    if (form == TypeFacts::Integer && o->toks.size() == 1 && o->toks[0].kind == Token::Number &&
        !o->toks[0].text.contains(QLatin1Char('.')))
        return;
    Toks wrapped{word("tsql_convert", o->toks.front().spaceBefore), op("("), str(type), op(",")};
    wrapped.insert(wrapped.end(), o->toks.begin(), o->toks.end());
    wrapped[4].spaceBefore = true;
    wrapped.push_back(op(")"));
    o->toks = std::move(wrapped);
}

// A chain of more operands than the server takes in an expression (8632) sets this for rewriteArithmetic to
// tell.
thread_local bool tooComplex = false;
// The first sql_variant variable given to a text function (8116), for rewriteArithmetic to tell.
thread_local std::optional<SqlError> variantArgument;

// A function's name as the server's messages write it: "len", "left".
QString serverFunctionName(const Token& f)
{
    QString name = f.text.toLower();
    if (name.startsWith(QLatin1String("tsql_")))
        name.remove(0, 5);
    return name;
}

// A text function's arguments take no sql_variant (a variable's declared type tells) unconverted: 8116 for
// the first such argument. CONCAT converts any argument.
void refuseVariantArguments(const Toks& in, const Token& f, const std::vector<Range>& args)
{
    if (variantArgument || f.is("CONCAT") || f.is("CONCAT_WS"))
        return;
    for (size_t a = 0; a < args.size(); ++a) {
        const Token& x = in[args[a].first];
        if (args[a].second == args[a].first + 1 && x.kind == Token::Variable &&
            declaredTypeOf(x).compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0) {
            variantArgument =
                errors::invalidArgumentType(QStringLiteral("sql_variant"), int(a) + 1, serverFunctionName(f));
            return;
        }
    }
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
                    negated(&o.toks, o.kind == Kind::Text);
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
        if (t.isOp("("))
            return parenthesized(o);
        if (t.is("CASE"))
            return caseOperand(o);
        if (t.kind == Token::String || t.kind == Token::Number || t.kind == Token::Variable || t.isOp("?")) {
            literal(o);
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
        if (k_ < to_ && in_[k_].isOp("("))
            call(t, start, o);
        if (k_ + 1 < to_ && in_[k_].is("COLLATE")) {
            o->toks.push_back(in_[k_]);
            o->toks.push_back(in_[k_ + 1]);
            k_ += 2;
        }
        return true;
    }

    // A parenthesis at k_: a level of its own, or a subquery.
    bool parenthesized(Operand* o)
    {
        const size_t close = matchParen(in_, k_);
        if (close == npos || close >= to_)
            return false;
        o->toks.push_back(in_[k_]);
        Level inner(in_, k_ + 1, close, o->toks, tables_);
        o->kind = inner.run();
        o->type = in_[k_ + 1].is("SELECT") ? TypeOf(in_, k_, close + 1, tables_).read() : inner.type();
        o->toks.push_back(in_[close]);
        k_ = close + 1;
        return true;
    }

    bool caseOperand(Operand* o)
    {
        const size_t end = matchCase(in_, k_);
        if (end == npos || end >= to_)
            return false;
        o->toks.push_back(in_[k_]);
        Level(in_, k_ + 1, end, o->toks, tables_).run();
        o->toks.push_back(in_[end]);
        o->type = TypeOf(in_, k_, end + 1, tables_).read();
        k_ = end + 1;
        o->kind = Kind::Unknown;
        return true;
    }

    // A literal, a variable or a parameter, of its declared type when it has one.
    void literal(Operand* o)
    {
        const Token& t = in_[k_];
        o->toks.push_back(t);
        o->kind = literalKind(t);
        if (t.kind == Token::Number) {
            o->type.known = literalNumberType(t.text);
        } else if (const QString& declared = declaredTypeOf(t); !declared.isEmpty()) {
            o->kind = conversionKind(declared);
            o->type.known = declaredNumberType(declared);
            // a sql_variant takes part in arithmetic only converted: the operation refuses it as it runs
            if (declared.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0)
                o->type.deferred = namedTypeText(QStringLiteral("sql_variant"));
            else if (o->kind == Kind::Text)
                o->textType = declared.section(QLatin1Char('('), 0, 0).trimmed().toLower();
        } else if (t.kind == Token::String) {
            o->textType = QLatin1String(t.upper == QLatin1String("N") ? "nvarchar" : "varchar");
        }
        ++k_;
    }

    // The arguments of the call of `f` (its name from `start`) whose "(" is at k_, the call typed by its
    // form.
    void call(const Token& f, size_t start, Operand* o)
    {
        const size_t close = matchParen(in_, k_);
        if (close == npos || close >= to_)
            return;
        o->toks.push_back(in_[k_]);
        const auto args = splitCommas(in_, k_ + 1, close);
        if (readsText(f, 0) || readsText(f, 1)) {
            if (start + 1 == k_)
                refuseVariantArguments(in_, f, args);
            textArguments(f, args, o->toks);
        }
        else
            Level(in_, k_ + 1, close, o->toks, tables_).run();
        if (f.is("TSQL_CONVERT")) {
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
        if (plain &&
            (f.isOneOf({"TSQL_CONVERT", "ROUND", "ABS", "CEILING", "FLOOR", "SUM", "MIN", "MAX", "AVG",
                        "TSQL_AVGCOLUMN", "TSQL_AVGINT", "TSQL_SUMCOLUMN", "TSQL_SUMINT", "TSQL_AVGTYPED",
                        "TSQL_SUMTYPED", "IFNULL", "COALESCE", "POWER", "COUNT_BIG"}) ||
             functionKind(f.upper, {}) == Kind::Int || isSchemaFunction(f)))
            o->type = TypeOf(in_, start, close + 1, tables_).read();
        if (plain)
            argumentTypes(f, args, o);
        if (isFunctionCall(f) && !(start > 0 && in_[start - 1].is("APPLY")))
            passedTypes(args, o);
        o->toks.push_back(in_[close]);
        k_ = close + 1;
        o->kind = functionKind(f.kind == Token::Word ? f.upper : f.text.toUpper(), o->toks);
        if (f.is("IFNULL") && plain && args.size() == 2)
            typedByFirst(in_, args[0], o);
    }

    // The types some calls are given after their arguments: POWER is of its argument's type; ROUND keeps its
    // argument's, a result the type cannot hold being 8115.
    void argumentTypes(const Token& f, const std::vector<Range>& args, Operand* o) const
    {
        if (f.is("POWER") && args.size() == 2) {
            const OperandType base = TypeOf(in_, args[0].first, args[0].second, tables_).read();
            if (base.known || !base.deferred.isEmpty()) {
                o->toks.push_back(op(","));
                Token typeText = str(base.text());
                typeText.spaceBefore = true;
                o->toks.push_back(typeText);
            }
        }
        if (f.is("ROUND") && (args.size() == 2 || args.size() == 3)) {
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
    }

    // A schema function's call passes the types its arguments' forms give them, which a sql_variant parameter
    // keeps (functions/Functions.h); nothing when no form tells one.
    void passedTypes(const std::vector<Range>& args, Operand* o) const
    {
        QStringList parts;
        bool told = false;
        for (const Range& a : args) {
            parts << writtenPart(a);
            told = told || !parts.back().isEmpty();
        }
        if (!told)
            return;
        o->toks.push_back(op(","));
        o->toks.insert(o->toks.end(), {word("tsql_argument_types"), op("(")});
        for (qsizetype k = 0; k < parts.size(); ++k) {
            if (k > 0)
                o->toks.push_back(op(","));
            o->toks.push_back(str(parts[k]));
            o->toks.back().spaceBefore = k > 0;
        }
        o->toks.push_back(op(")"));
    }

    // The type an argument's form gives it, as a sql_variant keeps it: "t" and a declared or converted-to type,
    // "n" and a type text (NumberTypes.h); empty where the form does not tell.
    QString writtenPart(Range a) const
    {
        const Token& x = in_[a.first];
        const bool one = a.second == a.first + 1;
        if (one && x.kind == Token::Variable)
            return declaredTypeOf(x).isEmpty() ? QString() : QLatin1Char('t') + declaredTypeOf(x);
        if (one && x.kind == Token::String)
            return x.upper == QLatin1String("N")
                       ? QStringLiteral("tnvarchar(%1)").arg(std::max<qsizetype>(1, x.text.size()))
                       : QString();
        if (a.second - a.first > 3 && x.is("TSQL_CONVERT") && in_[a.first + 1].isOp("(") &&
            in_[a.first + 2].kind == Token::String && matchParen(in_, a.first + 1) == a.second - 1)
            return QLatin1Char('t') + in_[a.first + 2].text;
        const OperandType type = TypeOf(in_, a.first, a.second, tables_).read();
        return type.deferred.isEmpty() && !type.known ? QString() : QLatin1Char('n') + type.text();
    }

    // The arguments of a function that reads texts, a number among them converted to its text.
    void textArguments(const Token& f, const std::vector<Range>& args, Toks& into) const
    {
        for (size_t a = 0; a < args.size(); ++a) {
            if (a > 0)
                into.push_back(in_[args[a].first - 1]);
            std::optional<Token> scale;
            if (readsText(f, a))
                scale = textScaleOf(TypeOf(in_, args[a].first, args[a].second, tables_).read());
            if (!scale) {
                Level(in_, args[a].first, args[a].second, into, tables_).run();
                continue;
            }
            into.insert(into.end(), {word("tsql_number_text", in_[args[a].first].spaceBefore), op("(")});
            const size_t first = into.size();
            Level(in_, args[a].first, args[a].second, into, tables_).run();
            if (first < into.size())
                into[first].spaceBefore = false;
            into.push_back(op(","));
            scale->spaceBefore = true;
            into.push_back(*scale);
            // a column's or a function's value may be a sql_variant, which the function refuses as it runs
            if (scale->kind == Token::String && scale->text.startsWith(QLatin1Char('c')) && !f.is("CONCAT") &&
                !f.is("CONCAT_WS")) {
                into.push_back(op(","));
                into.push_back(str(serverFunctionName(f) + QLatin1Char(' ') + QString::number(a + 1)));
                into.back().spaceBefore = true;
            }
            into.push_back(op(")"));
        }
    }

    // Writes the pending expression: * / % first, then + - & | ^, each from the left.
    Kind flush()
    {
        if (operands_.size() > errors::kExpressionOperandLimit)
            tooComplex = true;
        // a type text over columns grows with each operator; past its length a chain is folded
        bool typedAtRun = false;
        qsizetype typeTexts = 0;
        for (const Operand& o : operands_) {
            typedAtRun = typedAtRun || !o.type.deferred.isEmpty();
            typeTexts += o.type.deferred.size() + 6;
        }
        const bool folded = operands_.size() > OperatorChain::kFoldedFrom ||
                            (typedAtRun && operands_.size() > 2 && typeTexts > kMaxTypeText);
        std::vector<Operand> terms;
        std::vector<Token> additive;
        OperatorChain acc(std::move(operands_[0]), folded, typedAtRun);
        for (size_t i = 0; i < signs_.size() && i + 1 < operands_.size(); ++i) {
            const Token& s = signs_[i];
            if (s.isOp("+") || s.isOp("-") || s.isOp("&") || s.isOp("|") || s.isOp("^")) {
                terms.push_back(acc.take());
                additive.push_back(s);
                acc = OperatorChain(std::move(operands_[i + 1]), folded, typedAtRun);
            } else {
                acc.apply(s, std::move(operands_[i + 1]));
            }
        }
        terms.push_back(acc.take());
        OperatorChain sum(std::move(terms[0]), folded, typedAtRun);
        for (size_t i = 0; i < additive.size(); ++i) {
            if (additive[i].isOp("&") || additive[i].isOp("|") || additive[i].isOp("^")) {
                sum = OperatorChain(bitwise(sum.take(), additive[i], terms[i + 1]), folded, typedAtRun);
                continue;
            }
            const auto joins = [&](size_t j) {
                return j < additive.size() && additive[j].isOp("+") && terms[j + 1].kind == Kind::Text;
            };
            if (sum.kind() == Kind::Text && joins(i)) {
                size_t j = i;
                std::vector<Operand> run;
                std::vector<Token> signs{Token()};
                run.push_back(sum.take());
                for (; joins(j); ++j) {
                    signs.push_back(additive[j]);
                    signs.back().text = QStringLiteral("||");
                    run.push_back(std::move(terms[j + 1]));
                }
                sum = OperatorChain(joinedTexts(run, signs, 0, run.size()), folded, typedAtRun);
                i = j - 1;
                continue;
            }
            sum.apply(additive[i], std::move(terms[i + 1]));
        }
        Operand total = sum.take();
        // a sign left without its right operand stays as written
        for (size_t i = operands_.size() - 1; i < signs_.size(); ++i)
            total.toks.push_back(signs_[i]);
        out_.insert(out_.end(), total.toks.begin(), total.toks.end());
        flushedType_ = operands_.size() == signs_.size() + 1 ? total.type : OperandType{};
        operands_.clear();
        signs_.clear();
        pending_ = false;
        operandNext_ = false;
        return total.kind;
    }

    // The signs before an operand, written before it; SQLite negates any blob to 0, so a minus before
    // anything but a number goes through the layer, which negates a wide value too. A text's minus is
    // 8117 whatever the text reads as (`text`: the operand's form is a text's).
    void negated(Toks* toks, bool text) const
    {
        const bool literal = toks->size() == 1 && (*toks)[0].kind == Token::Number;
        const auto minus =
            std::count_if(unary_.begin(), unary_.end(), [](const Token& t) { return t.isOp("-"); });
        if (literal || minus == 0) {
            toks->insert(toks->begin(), unary_.begin(), unary_.end());
            return;
        }
        if (minus % 2 == 0 && !text) // two minuses give the value itself
            return;
        Toks call{word("tsql_negative", unary_.front().spaceBefore), op("(")};
        call.insert(call.end(), toks->begin(), toks->end());
        if (text) {
            call.push_back(op(","));
            call.push_back(str(QStringLiteral("varchar")));
            call.back().spaceBefore = true;
        }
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

} // namespace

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

namespace {

// The tables (comma-separated) whose column [first, close) is, when it is a column alone: its qualifier's, or
// any of the statement's `tables`; nothing for another expression or a statement of no tables.
std::optional<QString> columnTables(const Toks& t, size_t first, size_t close, const QStringList& tables,
                                    const std::vector<Source>& sources)
{
    const bool qualified = close == first + 3 && t[first + 1].isOp(".") && t[first + 2].isName();
    if (!t[first].isName() || isKeyword(t[first], EndsOperand) || !(close == first + 1 || qualified) ||
        tables.isEmpty())
        return std::nullopt;
    QStringList candidates = tables;
    for (const Source& s : sources)
        if (qualified && sameName(s.alias.isEmpty() ? s.name : s.alias, t[first].text))
            candidates = QStringList{s.name};
    return candidates.join(QLatin1Char(','));
}

// AVG of DISTINCT values or over a window, at k, its parentheses closing at `close`, which SQLite's typed
// aggregates cannot take: tsql_average of the SUM and COUNT of the same values, told the argument's type. The
// tokens past it are appended to `out` from `*copied` on, which is left past it; false when the argument's
// type is not known.
bool averageOfParts(const Toks& t, size_t k, size_t close, const QStringList& tables,
                    const std::vector<Source>& sources, std::optional<StatementTables>& statement, Toks& out,
                    size_t* copied)
{
    const size_t first = t[k + 2].is("DISTINCT") ? k + 3 : k + 2;
    size_t end = close + 1; // past the call and its window
    if (end + 1 < t.size() && t[end].is("OVER") && t[end + 1].isOp("(")) {
        end = matchParen(t, end + 1);
        if (end == npos)
            return false;
        ++end;
    }
    if (first >= close)
        return false;
    Toks scratch;
    const Kind kind = Level(t, first, close, scratch).run();
    const std::optional<QString> column = columnTables(t, first, close, tables, sources);
    QString type;
    if (isInteger(kind)) {
        type = numberTypeText(declaredNumberType(QLatin1String(kind == Kind::Int ? "int" : "bigint")));
    } else if (column) {
        type = columnTypeText(*column, t[close - 1].text);
    } else if (!tables.isEmpty()) {
        if (!statement)
            statement.emplace(t);
        const OperandType read = TypeOf(t, first, close, &*statement, true).read();
        type = read.deferred.isEmpty() && read.known ? numberTypeText(read.known) : read.deferred;
    }
    if (type.isEmpty())
        return false;
    out.insert(out.end(), t.begin() + qsizetype(*copied), t.begin() + qsizetype(k));
    out.insert(out.end(), {word("tsql_average", t[k].spaceBefore), op("(")});
    for (const char* aggregate : {"SUM", "COUNT"}) {
        out.push_back(word(aggregate, aggregate[0] == 'C'));
        out.insert(out.end(), t.begin() + qsizetype(k + 1), t.begin() + qsizetype(end));
        out.push_back(op(","));
    }
    out.push_back(str(type));
    out.push_back(op(")"));
    *copied = end;
    return true;
}

} // namespace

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
        if (close == npos || close == k + 2 || t[k + 2].is("ALL"))
            continue;
        if (t[k + 2].is("DISTINCT") || (close + 1 < t.size() && t[close + 1].is("OVER"))) {
            if (t[k].is("AVG"))
                averageOfParts(t, k, close, tables, sources, statement, out, &copied);
            continue;
        }
        Toks scratch;
        const Kind kind = Level(t, k + 2, close, scratch).run();
        const std::optional<QString> column = columnTables(t, k + 2, close, tables, sources);
        const bool sum = t[k].is("SUM");
        // SUM of a bigint is a bigint already; AVG of one sums in bigint's range, of an int in int's
        const bool integer = kind == Kind::Int;
        // an expression over columns: its type text, read when the statement runs
        QString typed = !sum && kind == Kind::BigInt
                            ? numberTypeText(declaredNumberType(QStringLiteral("bigint")))
                            : QString();
        if (!integer && typed.isEmpty() && !column && !tables.isEmpty()) {
            if (!statement)
                statement.emplace(t);
            const OperandType type = TypeOf(t, k + 2, close, &*statement, true).read();
            typed = type.deferred;
            // a decimal or money known as the statement is read sums exactly, as its type
            if (typed.isEmpty() && type.known && !type.known->integer && !type.known->approximate)
                typed = numberTypeText(type.known);
        }
        if (!integer && !column && typed.isEmpty())
            continue;
        out.insert(out.end(), t.begin() + qsizetype(copied), t.begin() + qsizetype(k));
        Token f =
            raw(QLatin1String(sum ? "tsql_sum" : "tsql_avg") + QLatin1String(integer           ? "int"
                                                                             : typed.isEmpty() ? "column"
                                                                                               : "typed"),
                t[k].spaceBefore);
        f.setUpper(f.text.toUpper());
        out.push_back(f);
        out.insert(out.end(), t.begin() + qsizetype(k + 1), t.begin() + qsizetype(close));
        if (!typed.isEmpty()) {
            out.push_back(op(","));
            out.push_back(str(typed));
        } else if (!integer) {
            out.insert(out.end(), {op(","), str(*column), op(","), str(t[close - 1].text)});
        }
        copied = close;
    }
    if (copied == 0)
        return t;
    out.insert(out.end(), t.begin() + qsizetype(copied), t.end());
    return out;
}

Toks rewriteArithmetic(Toks t, std::optional<SqlError>* refused, const DeclaredColumnType& declared)
{
    refused->reset();
    bool any = false;
    for (const Token& x : t)
        // a conversion may write a decimal's scale, ROUND its limit, POWER its argument's type, a text
        // function its number's text, ISNULL its first argument's length
        if (isArithmetic(x) || x.is("TSQL_CONVERT") || x.is("ROUND") || x.is("POWER") || x.is("IFNULL") ||
            readsText(x, 0) || readsText(x, 1) || isFunctionCall(x)) {
            any = true;
            break;
        }
    if (!any)
        return t;
    Toks out;
    out.reserve(t.size() + 8);
    StatementTables tables(t);
    tables.declared = declared;
    tooComplex = false;
    variantArgument.reset();
    Level(t, 0, t.size(), out, &tables).run();
    if (std::exchange(tooComplex, false))
        *refused = errors::expressionTooComplex();
    else
        *refused = std::exchange(variantArgument, std::nullopt);
    return out;
}

Toks binaryBitOperands(Toks t)
{
    std::vector<Range> wraps;
    const auto single = [&](size_t k) {
        return k < t.size() && (t[k].kind != Token::Op || t[k].isOp("?")) && !isKeyword(t[k], EndsName);
    };
    for (size_t k = 1; k + 1 < t.size(); ++k) {
        if (!(t[k].isOp("&") || t[k].isOp("|")))
            continue;
        size_t from = operandStart(t, k);
        if (from == k && single(k - 1))
            from = k - 1;
        size_t to = operandEnd(t, k + 1);
        if (to == k + 1 && single(k + 1))
            to = k + 2;
        // a number written is no binary
        for (const Range& r : {Range{from, k}, Range{k + 1, to}})
            if (r.second > r.first && !(r.second == r.first + 1 && t[r.first].kind == Token::Number))
                wraps.push_back(r);
    }
    if (wraps.empty())
        return t;
    // an operand may hold another's (a group the server reads from the left is in parentheses)
    std::map<size_t, int> opens;
    std::map<size_t, int> closes;
    std::sort(wraps.begin(), wraps.end());
    wraps.erase(std::unique(wraps.begin(), wraps.end()), wraps.end());
    for (const auto& [from, to] : wraps) {
        ++opens[from];
        ++closes[to];
    }
    Toks out;
    out.reserve(t.size() + 3 * wraps.size());
    for (size_t k = 0; k <= t.size(); ++k) {
        if (const auto c = closes.find(k); c != closes.end())
            out.insert(out.end(), size_t(c->second), op(")"));
        if (k == t.size())
            break;
        if (const auto o = opens.find(k); o != opens.end())
            for (int i = 0; i < o->second; ++i) {
                out.insert(out.end(), {word("tsql_bits", i == 0 && t[k].spaceBefore), op("(")});
            }
        out.push_back(t[k]);
    }
    return out;
}

} // namespace dialect::detail
