#include "dbaccess/dialect/types/NumberTypes.h"

#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>

namespace dialect {

namespace {

constexpr NumberType kIntType{10, 0, true, false};
constexpr NumberType kBigintType{19, 0, true, false};
constexpr NumberType kMoneyType{19, 4, false, true};
constexpr NumberType kFloatType{15, 0, false, false, true}; // the digits a float shows

// Beyond 38 digits the server keeps the integer part and gives up decimals, down to six.
NumberType bounded(NumberType d)
{
    if (d.precision > 38) {
        const int integral = d.precision - d.scale;
        d.scale = integral <= 32 ? std::min(d.scale, 38 - integral) : std::min(d.scale, 6);
        d.precision = 38;
    }
    return d;
}

// Written by the layer, but a stored or typed text may hold anything: nesting is bounded.
constexpr int kMaxDepth = 64;

class TypeTextReader {
public:
    TypeTextReader(QStringView text, const DeclaredColumnType& declared, bool* variant)
        : s_(text), declared_(declared), variant_(variant)
    {
    }

    bool read(std::optional<NumberType>* out) { return type(out, 0) && k_ == s_.size(); }

private:
    bool number(int* out)
    {
        const qsizetype from = k_;
        qint64 n = 0;
        while (k_ < s_.size() && s_[k_].isDigit() && n <= 100000)
            n = n * 10 + s_[k_++].digitValue();
        *out = int(n);
        return k_ > from && n <= 100000;
    }

    bool expect(QChar c)
    {
        if (k_ >= s_.size() || s_[k_] != c)
            return false;
        ++k_;
        return true;
    }

    bool part(QString* out)
    {
        int size = 0;
        if (!number(&size) || !expect(u':') || size > s_.size() - k_)
            return false;
        *out = s_.mid(k_, size).toString();
        k_ += size;
        return true;
    }

    bool type(std::optional<NumberType>* out, int depth)
    {
        if (k_ >= s_.size() || depth > kMaxDepth)
            return false;
        text_ = false;
        const QChar c = s_[k_++];
        if (c == u'?') {
            out->reset();
            return true;
        }
        if (c == u'i' || c == u'm' || c == u'd' || c == u'f') {
            NumberType t;
            if (!number(&t.precision) || !expect(u'.') || !number(&t.scale) || t.precision < 1 ||
                t.precision > 38 || t.scale > t.precision)
                return false;
            t.integer = c == u'i';
            t.money = c == u'm';
            t.approximate = c == u'f';
            *out = t;
            return true;
        }
        if (c == u'c' || c == u't') {
            QString tables;
            QString column;
            if ((c == u'c' && !part(&tables)) || !part(&column))
                return false;
            const QString type = c == u'c' ? declared_(tables, column) : column;
            if (variant_ && type.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0)
                *variant_ = true;
            int length = 0;
            int scale = -1;
            text_ = isCharType(baseType(type, &length, &scale));
            *out = declaredNumberType(type);
            return true;
        }
        if (c == u'S' || c == u'A' || c == u'C') {
            std::optional<NumberType> inner;
            if (!expect(u'(') || !type(&inner, depth + 1) || !expect(u')'))
                return false;
            *out = appliedType(c, inner);
            return true;
        }
        if (c == u'(') {
            // "(a+b*c)" is ((a+b)*c)
            std::optional<NumberType> l;
            if (!type(&l, depth + 1))
                return false;
            bool text = text_;
            int operators = 0;
            for (; k_ < s_.size() && QStringView(u"+-*/%|").contains(s_[k_]); ++operators) {
                const QChar sign = s_[k_++];
                std::optional<NumberType> r;
                if (!type(&r, depth + 1))
                    return false;
                // a text beside an integer converts to the integer's type
                l = text && r && r->integer ? r : text_ && l && l->integer ? l : combinedType(l, sign, r);
                text = text && text_;
            }
            if (operators == 0 || !expect(u')'))
                return false;
            text_ = text;
            *out = l;
            return true;
        }
        return false;
    }

    QStringView s_;
    const DeclaredColumnType& declared_;
    bool* variant_;
    qsizetype k_ = 0;
    bool text_ = false; // the operand read last is a text
};

} // namespace

std::optional<NumberType> combinedType(const std::optional<NumberType>& l, QChar sign,
                                       const std::optional<NumberType>& r)
{
    if (!l || !r)
        return std::nullopt;
    if (l->approximate || r->approximate)
        return kFloatType;
    if (l->integer && r->integer) // an int, whatever digits its constants have; bigint beside a bigint
        return l->precision > 10 || r->precision > 10 ? kBigintType : kIntType;
    if (l->money || r->money) {
        const NumberType& other = l->money ? *r : *l;
        if (other.money || other.integer)
            return sign == u'%' ? std::nullopt : std::optional<NumberType>(kMoneyType);
        // a decimal beside money: money counts as decimal(19,4)
    }
    // an integer beside a decimal counts as the decimal of its digits
    const auto exactOf = [](const NumberType& t) {
        return t.integer ? NumberType{t.precision, 0, false, false}
                         : NumberType{t.precision, t.scale, false, false};
    };
    const NumberType a = exactOf(*l);
    const NumberType b = exactOf(*r);
    const int scale = std::max(a.scale, b.scale);
    const int integral = std::max(a.precision - a.scale, b.precision - b.scale);
    if (sign == u'+' || sign == u'-')
        return bounded({integral + scale + 1, scale, false, false});
    if (sign == u'|')
        return bounded({integral + scale, scale, false, false});
    if (sign == u'%')
        return bounded({std::min(a.precision - a.scale, b.precision - b.scale) + scale, scale, false, false});
    if (sign == u'*')
        return bounded({a.precision + b.precision + 1, a.scale + b.scale, false, false});
    const int quotient = std::max(6, a.scale + b.precision + 1);
    return bounded({a.precision - a.scale + b.scale + quotient, quotient, false, false});
}

bool wholeInIntRange(QStringView text)
{
    if (text.isEmpty() || text.size() > 40)
        return false;
    qint64 n = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
        n = n * 10 + c.digitValue();
        if (n > 2147483647)
            return false;
    }
    return true;
}

std::optional<NumberType> literalNumberType(QStringView text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return std::nullopt;
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) // 1.5e0 is a float
        return kFloatType;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const qsizetype whole = dot < 0 ? text.size() : dot;
    int digits = int(whole); // leading zeros not counted
    for (qsizetype z = 0; z < whole && text[z] == u'0'; ++z)
        --digits;
    if (dot < 0) // past int SQL Server reads a decimal of its digits
        return NumberType{std::clamp(digits, 1, 38), 0, wholeInIntRange(text), false};
    const int scale = int(text.size() - dot - 1);
    if (digits + scale > 38)
        return std::nullopt;
    return NumberType{std::max(digits + scale, 1), scale, false, false};
}

std::optional<NumberType> declaredNumberType(const QString& typeText)
{
    const TypeFacts f = typeFacts(typeText);
    switch (f.form) {
    case TypeFacts::Exact:
        return f.money ? kMoneyType : NumberType{f.precision, f.scale, false, false};
    case TypeFacts::Integer:
        return NumberType{std::max(f.precision, 3), 0, true, false}; // bit counts as an integer type
    case TypeFacts::Approximate:
        return kFloatType;
    case TypeFacts::Other:
        break;
    }
    return std::nullopt;
}

QString declaredNumberName(const NumberType& n)
{
    if (n.approximate)
        return QStringLiteral("float");
    if (n.money)
        return QStringLiteral("money");
    if (n.integer)
        return QLatin1String(n.precision >= 19 ? "bigint" : "int");
    return QStringLiteral("decimal(%1,%2)").arg(n.precision).arg(n.scale);
}

std::optional<NumberType> appliedType(QChar what, const std::optional<NumberType>& argument)
{
    if (!argument || argument->integer || argument->money || argument->approximate)
        return argument;
    const NumberType& t = *argument;
    if (what == u'S')
        return NumberType{38, t.scale, false, false};
    if (what == u'A')
        return NumberType{38, std::max(t.scale, 6), false, false};
    if (what == u'C')
        return NumberType{std::max(t.precision - t.scale + 1, 1), 0, false, false};
    return argument;
}

QString numberTypeText(const std::optional<NumberType>& type)
{
    if (!type)
        return QStringLiteral("?");
    return QChar(type->integer       ? u'i'
                 : type->money       ? u'm'
                 : type->approximate ? u'f'
                                     : u'd') +
           QString::number(type->precision) + QLatin1Char('.') + QString::number(type->scale);
}

ResultRule resultRule(const std::optional<NumberType>& type)
{
    if (!type)
        return {};
    if (type->approximate)
        return {ResultRule::Float, 0};
    if (type->integer)
        return {type->precision > 10 ? ResultRule::Plain : ResultRule::Int, 0};
    if (type->money)
        return {ResultRule::Money, 4};
    return {ResultRule::Exact, type->scale};
}

QString columnTypeText(const QString& tables, const QString& column)
{
    return QLatin1Char('c') + QString::number(tables.size()) + QLatin1Char(':') + tables +
           QString::number(column.size()) + QLatin1Char(':') + column;
}

QString namedTypeText(const QString& type)
{
    return QLatin1Char('t') + QString::number(type.size()) + QLatin1Char(':') + type;
}

bool readNumberType(QStringView text, const DeclaredColumnType& declared, std::optional<NumberType>* out,
                    bool* variant)
{
    return TypeTextReader(text, declared, variant).read(out);
}

bool mayBeWide(const std::optional<NumberType>& type)
{
    return type && !type->integer && !type->approximate && type->precision > 15;
}

QString partsDeclaredType(QStringView parts, const DeclaredColumnType& declared)
{
    if (parts.contains(u'\n')) {
        QString highest;
        for (const QStringView part : parts.split(u'\n'))
            if (const QString type = partsDeclaredType(part, declared);
                highest.isEmpty() || dataTypePrecedence(type) > dataTypePrecedence(highest))
                highest = type;
        return highest;
    }
    if (parts.startsWith(u't'))
        return parts.mid(1).toString();
    if (parts.startsWith(u's'))
        return QStringLiteral("varchar");
    // "?" before a chain of operations: + joins texts when one of its operands is a text
    const bool mayJoinTexts = parts.startsWith(u"n?(");
    QString column;
    std::optional<NumberType> number;
    const auto read = [&](const QString& tables, const QString& name) { return column = declared(tables, name); };
    if (!parts.startsWith(u'n') || !readNumberType(parts.mid(mayJoinTexts ? 2 : 1), read, &number))
        return {};
    if (mayJoinTexts && !number)
        return QStringLiteral("varchar");
    // a column alone keeps its declared type; anything computed is of its number type
    return parts.startsWith(u"nc") && !column.isEmpty() ? column
           : number                                     ? declaredNumberName(*number)
                                                        : column;
}

} // namespace dialect
