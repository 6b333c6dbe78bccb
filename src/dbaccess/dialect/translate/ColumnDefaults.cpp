// A column's default as written: the constant it stands for, the form a date, decimal or uniqueidentifier
// column stores it in, and what SQLite's ADD COLUMN cannot take as written (a call, an expression, a constant
// the column would not hold as written).

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <QLocale>

namespace dialect::detail {

namespace {

// int arithmetic of integer literals: + - * / % and signs, a quotient cut toward zero; false for anything
// else, a zero divisor or a result past int.
class IntArithmetic {
public:
    IntArithmetic(const Toks& t, size_t from, size_t to) : t_(t), k_(from), to_(to) {}

    bool read(qint64* out) { return expression(out) && k_ == to_; }

private:
    static bool inInt(qint64 n) { return n >= -2147483648LL && n <= 2147483647LL; }

    bool expression(qint64* out)
    {
        if (!term(out))
            return false;
        while (k_ < to_ && (t_[k_].isOp("+") || t_[k_].isOp("-"))) {
            const bool plus = t_[k_++].isOp("+");
            qint64 r = 0;
            if (!term(&r))
                return false;
            *out = plus ? *out + r : *out - r;
            if (!inInt(*out))
                return false;
        }
        return true;
    }

    bool term(qint64* out)
    {
        if (!factor(out))
            return false;
        while (k_ < to_ && (t_[k_].isOp("*") || t_[k_].isOp("/") || t_[k_].isOp("%"))) {
            const QChar sign = t_[k_++].text[0];
            qint64 r = 0;
            if (!factor(&r) || (sign != u'*' && r == 0))
                return false;
            *out = sign == u'*' ? *out * r : sign == u'/' ? *out / r : *out % r;
            if (!inInt(*out))
                return false;
        }
        return true;
    }

    bool factor(qint64* out)
    {
        if (k_ >= to_ || ++depth_ > 64)
            return false;
        const Token& x = t_[k_];
        bool ok = false;
        if (x.isOp("-") || x.isOp("+")) {
            ++k_;
            ok = factor(out);
            if (ok && x.isOp("-"))
                *out = -*out;
        } else if (x.isOp("(")) {
            const size_t close = matchParen(t_, k_);
            if (close != npos && close < to_) {
                IntArithmetic inner(t_, k_ + 1, close);
                inner.depth_ = depth_;
                ok = inner.read(out);
                k_ = close + 1;
            }
        } else if (x.kind == Token::Number) {
            *out = x.text.toLongLong(&ok);
            ok = ok && inInt(*out);
            ++k_;
        }
        --depth_;
        return ok;
    }

    const Toks& t_;
    size_t k_;
    size_t to_;
    int depth_ = 0;
};

// Where the DEFAULT of a column definition ending at `to` stands (`at`) and its value ends; false for none.
bool defaultValue(const Toks& t, const TypeInfo& type, size_t to, size_t* at, size_t* end)
{
    *at = findTop(t, type.end, to, "DEFAULT");
    if (*at == npos || *at + 1 >= to)
        return false;
    *end = *at + 2;
    if (t[*at + 1].isOp("(")) {
        *end = matchParen(t, *at + 1);
        if (*end == npos || *end >= to)
            return false;
        ++*end;
    } else if (*at + 2 < to && (t[*at + 1].isOp("-") || t[*at + 1].isOp("+"))) {
        *end = *at + 3;
    }
    return true;
}

// A default the column would not take as written, or arithmetic of constants SQLite computes its own way (a
// zero divisor gives it NULL): put through the column's stored-value rule as a row takes it, the divisors
// checked, so that the row fails as the server's does (8152, 245, 8134). Nothing where SQLite's own default
// is the server's.
std::optional<TypedDefault> storedDefault(const Toks& t, const TypeInfo& type, size_t at, size_t end,
                                          const std::optional<Token>& value, DateOrder order)
{
    QString expression;
    if (value) {
        WrittenValue in;
        in.kind = value->kind == Token::Number ? WrittenValue::Number : WrittenValue::Text;
        in.text = value->text;
        WrittenValue out;
        SqlError error;
        if (storedValue(columnForm(type.sql), in, &out, &error, order))
            return std::nullopt;
        expression = sqlText(t, at + 1, end);
    } else {
        if (!std::all_of(t.begin() + long(at + 1), t.begin() + long(end),
                         [](const Token& x) { return x.kind == Token::Number || x.kind == Token::Op; }))
            return std::nullopt;
        for (size_t k = at + 1; k < end; ++k) {
            const bool divisor = k > at + 1 && (t[k - 1].isOp("/") || t[k - 1].isOp("%")) &&
                                 t[k].kind == Token::Number;
            if (divisor)
                expression += QStringLiteral("tsql_divisor(%1)").arg(t[k].text);
            else
                expression += t[k].text;
        }
    }
    return TypedDefault{at + 1, end,
                        QStringLiteral("(tsql_store(%1, %2))").arg(expression, quoteLiteral(type.sql))};
}

} // namespace

// (a number in a date column counts days from 1900-01-01, a text is read as a written date)
std::optional<TypedDefault> typedDefault(const Toks& t, const TypeInfo& type, size_t to, DateOrder order)
{
    size_t at = 0;
    size_t end = 0;
    if (!defaultValue(t, type, to, &at, &end))
        return std::nullopt;
    const QString declared = type.sql;
    if (const DateKind kind = dateKind(declared);
        kind == DateKind::DateTime || kind == DateKind::SmallDateTime || kind == DateKind::Date) {
        // the clock in a date column's default: read as the column keeps it
        size_t k = at + 1;
        size_t last = end;
        if (last == k + 1 && last < to && t[last].isOp("(")) // DEFAULT getdate(), without parentheses
            if (const size_t close = matchParen(t, last); close != npos && close < to)
                last = end = close + 1;
        while (last - k > 2 && t[k].isOp("(") && matchParen(t, k) == last - 1) {
            ++k;
            --last;
        }
        if (last - k == 6 && t[k].is("TSQL_NOW") && t[k + 2].kind == Token::String)
            return TypedDefault{at + 1, end,
                                QStringLiteral("(tsql_now(%1, %2))")
                                    .arg(quoteLiteral(t[k + 2].text), quoteLiteral(dateKindName(kind)))};
    }
    const std::optional<Token> value = defaultConstant(t, at + 1, end);
    if (!value)
        return storedDefault(t, type, at, end, value, order);
    bool number = false;
    const double n = value->text.toDouble(&number);
    number = number && value->kind == Token::Number;
    QString stored;
    if (isDateType(declared)) {
        if (number ? !numberAsDate(n, declared, &stored)
                   : value->kind == Token::Number || !storedDate(value->text, declared, order, &stored))
            return storedDefault(t, type, at, end, value, order);
        return TypedDefault{at + 1, end, QLatin1Char('(') + quoteLiteral(stored) + QLatin1Char(')')};
    }
    if (type.upperName == QLatin1String("UNIQUEIDENTIFIER")) {
        if (value->kind != Token::String || !guidText(value->text, &stored) || stored == value->text)
            return std::nullopt;
        return TypedDefault{at + 1, end, QLatin1Char('(') + quoteLiteral(stored) + QLatin1Char(')')};
    }
    const int scale = declaredScale(declared);
    if (scale < 0 || !number)
        return storedDefault(t, type, at, end, value, order);
    const double rounded = functions::roundToScale(n, scale);
    if (rounded == n)
        return std::nullopt;
    return TypedDefault{at + 1, end,
                        QLatin1Char('(') + QString::number(rounded, 'g', QLocale::FloatingPointShortest) +
                            QLatin1Char(')')};
}

QString unstoredDefault(const Toks& t, const TypeInfo& type, size_t to, DateOrder order)
{
    size_t at = 0;
    size_t end = 0;
    if (!defaultValue(t, type, to, &at, &end))
        return QString();
    const std::optional<Token> value = defaultConstant(t, at + 1, end);
    if (!value)
        return QString();
    WrittenValue in;
    in.kind = value->kind == Token::Number ? WrittenValue::Number : WrittenValue::Text;
    in.text = value->text;
    WrittenValue out;
    SqlError error;
    const bool kept =
        storedValue(columnForm(type.sql), in, &out, &error, order) &&
        (out.kind == in.kind ? out.text == in.text
                             : out.kind == WrittenValue::Integer && in.kind == WrittenValue::Number &&
                                   QString::number(out.integer) == in.text);
    if (kept)
        return QString();
    return sqlText(t, at + 1, end);
}

QString computedDefault(const QString& columnSql)
{
    const LexResult lr = tokenize(columnSql);
    const Toks& t = lr.tokens;
    const size_t at = findTop(t, 0, t.size(), "DEFAULT");
    if (at == npos || at + 1 >= t.size())
        return QString();
    size_t end = at + 2;
    if (t[at + 1].isOp("(")) {
        const size_t close = matchParen(t, at + 1);
        if (close == npos)
            return QString();
        end = close + 1;
    } else if ((t[at + 1].isOp("-") || t[at + 1].isOp("+")) && at + 2 < t.size()) {
        end = at + 3;
    }
    size_t k = at + 1;
    size_t last = end;
    while (k < last && t[k].isOp("(") && t[last - 1].isOp(")")) {
        ++k;
        --last;
    }
    if (k < last && (t[k].isOp("-") || t[k].isOp("+")))
        ++k;
    if (k + 1 == last && (t[k].kind == Token::Number || t[k].kind == Token::String ||
                          t[k].kind == Token::NString || t[k].is("NULL")))
        return QString();
    return sqlText(t, at + 1, end);
}

std::optional<Token> defaultConstant(const Toks& t, size_t from, size_t to)
{
    size_t k = from;
    size_t last = to;
    while (k + 1 < last && t[k].isOp("(") && matchParen(t, k) == last - 1) {
        ++k;
        --last;
    }
    const bool sign = k + 2 == last && (t[k].isOp("-") || t[k].isOp("+")) && t[k + 1].kind == Token::Number;
    if (k + 1 == last || sign) {
        Token value = t[last - 1];
        if (value.kind != Token::Number && value.kind != Token::String && value.kind != Token::NString)
            return std::nullopt;
        if (sign && t[k].isOp("-"))
            value.text.prepend(QLatin1Char('-'));
        return value;
    }
    qint64 n = 0;
    if (!IntArithmetic(t, k, last).read(&n))
        return std::nullopt;
    Token value = t[k];
    value.kind = Token::Number;
    value.text = QString::number(n);
    return value;
}

} // namespace dialect::detail
