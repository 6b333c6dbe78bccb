// The operators of SQL Server's arithmetic that SQLite computes otherwise (Operators.cpp writes them): a
// text beside a number is converted to the number's type, zero divisors and integers beyond their type
// raise the server's errors.
//
// A checked operation is written `left -> 'op' ->> right`: SQLite calls the functions registered for its
// -> and ->> operators, the first carrying the left value and the operation to the second. The two
// operators bind tighter than any other and from the left, so an expression nests in SQLite's parser as
// deep as its plain form would; nested function calls would run out of parser stack long before.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/IntRange.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/types/StoredVariant.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace dialect::functions {

namespace {

constexpr int kMaxScale = exact::kMaxDigits;

QByteArray quotedName(const QByteArray& name)
{
    return '"' + QByteArray(name).replace('"', "\"\"") + '"';
}

// The type marked after a column's name in the text SQLite keeps of the object `name` of `kind` (a computed
// column's in its table's, a union's column in its view's); empty when none is.
QString markedType(sqlite3* h, const char* kind, const QByteArray& name, const QString& column)
{
    static const char* const kText =
        "SELECT sql FROM main.sqlite_master WHERE type = ?1 AND name = ?2 COLLATE " TSQL_NAMES;
    const auto row = ownRow(h, kText, {QLatin1String(kind), QString::fromUtf8(name)});
    return row ? computedTypeMark(row->at(0).toString(), column) : QString();
}

// A view's column: the declared type of the column it reads as it is, through the views and derived tables it
// reads, or the one its text marks (a union's whose branches differ in date type); empty for a computed one,
// or when `name` is no view.
QString viewColumnType(sqlite3* h, const QByteArray& name, const QByteArray& column)
{
    if (sqlite3_table_column_metadata(h, nullptr, name.constData(), nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) == SQLITE_OK)
        return {}; // a table: it has no such column
    const QByteArray sql = "SELECT " + quotedName(column) + " FROM " + quotedName(name) + " LIMIT 0";
    sqlite3_stmt* st = nullptr;
    QString type;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st)
        if (const char* declared = sqlite3_column_decltype(st, 0))
            type = QString::fromUtf8(declared);
    const bool view = st != nullptr;
    sqlite3_finalize(st);
    return type.isEmpty() && view ? markedType(h, "view", name, QString::fromUtf8(column)) : type;
}

} // namespace

// The column's declared type, in the first of the tables that has it.
QString columnType(sqlite3* h, const QString& tables, const QString& column)
{
    const QByteArray col = column.toUtf8();
    for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QByteArray name = table.toUtf8();
        const char* declared = nullptr;
        if (sqlite3_table_column_metadata(h, nullptr, name.constData(), col.constData(), &declared, nullptr,
                                          nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (const QString viewed = viewColumnType(h, name, col); !viewed.isEmpty())
                return viewed;
            continue;
        }
        if (declared && *declared)
            return QString::fromUtf8(declared);
        // a computed column: SQLite declares none, its table's text keeps the type of its expression
        return markedType(h, "table", name, column);
    }
    return QString();
}

QString declaredType(sqlite3_context* ctx, const QString& tables, const QString& column)
{
    return tables.isEmpty() ? constraintsOf(ctx).functionType(column)
                            : columnType(sqlite3_context_db_handle(ctx), tables, column);
}

QString columnTypeArgument(sqlite3_context* ctx, sqlite3_value** v, int tables)
{
    return statementConstant<QString>(
        ctx, tables + 1, [&] { return declaredType(ctx, argText(v[tables]), argText(v[tables + 1])); });
}

bool readTypeText(sqlite3_context* ctx, QStringView text, std::optional<NumberType>* out)
{
    return readNumberType(
        text,
        [ctx](const QString& tables, const QString& column) { return declaredType(ctx, tables, column); },
        out);
}

namespace {

// l sign r in binary arithmetic.
double realResult(char sign, double l, double r)
{
    return sign == '+'   ? l + r
           : sign == '-' ? l - r
           : sign == '*' ? l * r
           : sign == '/' ? l / r
                         : std::fmod(l, r);
}

// The server's decimal result read back as a double: 0.10 + 0.20 is 0.30, not 0.30000000000000004.
double decimalResult(char sign, double a, double b)
{
    Decimal x;
    Decimal y;
    Decimal z;
    if (exact::fromDouble(a, &x) && exact::fromDouble(b, &y) && exact::apply(sign, x, y, &z))
        return exact::toDouble(z);
    return realResult(sign, a, b);
}

// A double's integer part, held to bigint's range as SQLite holds it.
qint64 toInteger(double d)
{
    if (!(d > -9.2e18))
        return d < 0 ? std::numeric_limits<qint64>::min() : 0;
    return d < 9.2e18 ? qint64(d) : std::numeric_limits<qint64>::max();
}

// A wide value (types/ExactDecimal.h) as an operand: a number of its own kind, never a text or binary.
constexpr int kWideType = 6;

// An operand as SQLite holds it; a text points into the argument it came from.
struct Value {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    const char* text = "";
    int bytes = 0;
    Decimal wide; // of a wide value

    bool isWide() const { return type == kWideType; }

    bool isNull() const { return type == SQLITE_NULL; }
    bool isText() const { return type == SQLITE_TEXT || type == SQLITE_BLOB; }
    QString string() const { return QString::fromUtf8(text, bytes); }
};

// A blob holding a wide value becomes that number; other bytes stay as they are.
void readWide(Value* x)
{
    if (exact::fromWideForm(x->text, x->bytes, &x->wide)) {
        x->type = kWideType;
        x->d = exact::toDouble(x->wide);
    }
}

Value valueOf(sqlite3_value* v)
{
    Value x;
    x.type = sqlite3_value_type(v);
    switch (x.type) {
    case SQLITE_INTEGER:
        x.i = sqlite3_value_int64(v);
        x.d = double(x.i);
        break;
    case SQLITE_FLOAT:
        x.d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        if (const unsigned char* p = sqlite3_value_text(v))
            x.text = reinterpret_cast<const char*>(p);
        x.bytes = sqlite3_value_bytes(v);
        if (x.type == SQLITE_BLOB)
            readWide(&x);
        break;
    default:
        break;
    }
    return x;
}

// A text as the integer SQL Server reads from it: blanks around an optional sign and digits.
// A blank text is 0 to an integer, as the server converts it.
bool textInteger(const QString& text, qint64* out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    if (text.trimmed().isEmpty())
        return (*out = 0, true);
    bool ok = false;
    *out = text.trimmed().toLongLong(&ok);
    return ok;
}

bool textNumber(const QString& text, double* out)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.trimmed().toDouble(&ok);
    return ok;
}

// A stored date (ISO text) beside a number: the number counts days, as datetime + int does on the server; a
// date's value (yyyy-mm-dd) takes none (206).
bool addDays(sqlite3_context* ctx, const QString& text, const Value& days, int sign)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]|$)"));
    if (!iso.match(text).hasMatch())
        return false;
    if (text.size() == 10) { // a date's value, to which the server adds no number
        resultError(ctx, errors::operandTypeClash(QStringLiteral("date"), days.type == SQLITE_INTEGER
                                                                              ? QStringLiteral("int")
                                                                              : QStringLiteral("numeric")));
        return true;
    }
    // an ISO text: no order or language applies
    const QDateTime dt = readDateText(text, DateKind::DateTime2, DateOrder::Ymd, dateNames(u"us_english"));
    if (!dt.isValid())
        return false;
    resultText(ctx, formatIso(toDatetimeTick(dt.addMSecs(toInteger(sign * days.d * 86400000.0)))));
    return true;
}

// Checked integer arithmetic (+ - * /): `intRange` when both operands are int on the server, whose result
// must then be an int as well. A quotient goes toward zero, as both engines divide; the smallest bigint over
// -1 has none.
void integerResult(sqlite3_context* ctx, char sign, qint64 a, qint64 b, bool intRange)
{
    qint64 r = 0;
    const bool over = sign == '+'   ? __builtin_add_overflow(a, b, &r)
                      : sign == '-' ? __builtin_sub_overflow(a, b, &r)
                      : sign == '*' ? __builtin_mul_overflow(a, b, &r)
                                    : a == std::numeric_limits<qint64>::min() && b == -1;
    if (over)
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
    if (sign == '/')
        r = a / b;
    if (intRange && inIntRange(a) && inIntRange(b) && !inIntRange(r))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("int")));
    sqlite3_result_int64(ctx, r);
}

// A text operand converted to the type of the number beside it; false after raising the error.
bool converted(sqlite3_context* ctx, const Value& text, const Value& number, qint64* i, double* d)
{
    const QString s = text.string();
    if (number.type == SQLITE_INTEGER) {
        if (textInteger(s, i))
            return true;
        resultError(ctx, errors::valueNotConverted(s, QStringLiteral("int")));
        return false;
    }
    if (textNumber(s, d))
        return true;
    resultError(ctx, errors::numericNotConverted());
    return false;
}

// The two operands as numbers, both integers or both doubles; `isInt` says which came as integers,
// `exact` which came with their decimal digits (a wide value, a text), kept in `digits`.
struct Operands {
    qint64 i[2] = {0, 0};
    double d[2] = {0, 0};
    bool integer = true;
    bool isInt[2] = {false, false};
    bool anyWide = false;
    bool exact[2] = {false, false};
    Decimal digits[2];

    // The operand's decimal; false for a double no decimal of 38 digits holds.
    bool decimal(int k, Decimal* out) const
    {
        if (exact[k])
            return (*out = digits[k], true);
        if (isInt[k])
            return (*out = Decimal{i[k], 0}, true);
        return exact::fromDouble(d[k], out);
    }
};

// False after giving the result: NULL beside a NULL, or the error of a text that is no number.
bool numbers(sqlite3_context* ctx, const Value& l, const Value& r, Operands* n)
{
    if (l.isNull() || r.isNull()) {
        sqlite3_result_null(ctx);
        return false;
    }
    const Value* v[2] = {&l, &r};
    for (int k = 0; k < 2; ++k) {
        const Value& x = *v[k];
        const Value& other = *v[1 - k];
        if (x.isText()) {
            if (!converted(ctx, x, other, &n->i[k], &n->d[k]))
                return false;
            n->isInt[k] = other.type == SQLITE_INTEGER;
            n->integer = n->integer && n->isInt[k];
            n->d[k] = n->isInt[k] ? double(n->i[k]) : n->d[k];
            n->exact[k] = !n->isInt[k] && exact::parse(x.string(), &n->digits[k]);
        } else if (x.type == SQLITE_INTEGER) {
            n->i[k] = x.i;
            n->d[k] = x.d;
            n->isInt[k] = true;
        } else if (x.isWide()) {
            n->integer = false;
            n->d[k] = x.d;
            n->anyWide = true;
            n->exact[k] = true;
            n->digits[k] = x.wide;
        } else {
            n->integer = false;
            n->d[k] = x.d;
        }
    }
    return true;
}

// The type a value of no known type has beside a wide one: a constant's, by its own digits.
NumberType digitsType(const Decimal& d)
{
    return NumberType{std::max(exact::digitsOf(d.units), d.scale), d.scale};
}

// An operation of no known result type over a wide value: exact, as over decimals (a quotient at the scale
// their digits' types give it); 8115 past 38 digits.
void wideResult(sqlite3_context* ctx, char sign, const Operands& n)
{
    Decimal a;
    Decimal b;
    Decimal z;
    if (!n.decimal(0, &a) || !n.decimal(1, &b))
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("numeric")));
    if ((sign == '/' || sign == '%') && b.units == 0)
        return resultError(ctx, errors::divideByZero());
    bool fits = false;
    if (sign == '/') {
        const std::optional<NumberType> type = combinedType(digitsType(a), QLatin1Char('/'), digitsType(b));
        fits = exact::quotient(a, b, type ? type->scale : 6, &z);
    } else {
        fits = exact::apply(sign, a, b, &z);
    }
    if (!fits)
        return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("numeric")));
    resultDecimal(ctx, z);
}

// + - * of numbers.
void arithmetic(sqlite3_context* ctx, char sign, bool intRange, const Value& l, const Value& r)
{
    Operands n;
    if (!numbers(ctx, l, r, &n))
        return;
    if (n.integer)
        return integerResult(ctx, sign, n.i[0], n.i[1], intRange);
    if (n.anyWide)
        return wideResult(ctx, sign, n);
    sqlite3_result_double(ctx, decimalResult(sign, n.d[0], n.d[1]));
}

void add(sqlite3_context* ctx, bool intRange, const Value& l, const Value& r)
{
    if (l.isNull() || r.isNull())
        return sqlite3_result_null(ctx);
    if (l.isText() && r.isText()) {
        const QByteArray joined = QByteArray(l.text, l.bytes) + QByteArray(r.text, r.bytes);
        if (l.type == SQLITE_BLOB && r.type == SQLITE_BLOB) // binary + binary joins the bytes
            return sqlite3_result_blob(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
        return sqlite3_result_text(ctx, joined.constData(), int(joined.size()), SQLITE_TRANSIENT);
    }
    if ((l.type == SQLITE_BLOB && r.type == SQLITE_INTEGER) ||
        (l.type == SQLITE_INTEGER && r.type == SQLITE_BLOB)) {
        // binary beside an integer is the integer the server converts it to
        const Value& bytes = l.type == SQLITE_BLOB ? l : r;
        const Value& other = l.type == SQLITE_BLOB ? r : l;
        Value n;
        n.type = SQLITE_INTEGER;
        n.i = binaryAsInteger(QByteArray::fromRawData(bytes.text, bytes.bytes),
                              other.i == qint64(qint32(other.i)) ? QStringLiteral("int")
                                                                 : QStringLiteral("bigint"));
        n.d = double(n.i);
        return arithmetic(ctx, '+', intRange, other, n);
    }
    if (l.isText() != r.isText() && addDays(ctx, (l.isText() ? l : r).string(), l.isText() ? r : l, 1))
        return;
    arithmetic(ctx, '+', intRange, l, r);
}

void subtract(sqlite3_context* ctx, bool intRange, const Value& l, const Value& r)
{
    if (l.isText() && !r.isNull() && !r.isText() && addDays(ctx, l.string(), r, -1))
        return;
    arithmetic(ctx, '-', intRange, l, r);
}

// A NULL on either side gives NULL before the divisor is looked at: NULL / 0 is NULL on the server.
void divide(sqlite3_context* ctx, bool intRange, const Value& l, const Value& r, bool remainder)
{
    Operands n;
    if (!numbers(ctx, l, r, &n))
        return;
    if (n.integer ? n.i[1] == 0 : n.d[1] == 0.0)
        return resultError(ctx, errors::divideByZero());
    if (n.anyWide)
        return wideResult(ctx, remainder ? '%' : '/', n);
    if (n.integer && remainder)
        return sqlite3_result_int64(ctx, n.i[1] == -1 ? 0 : n.i[0] % n.i[1]);
    if (n.integer)
        return integerResult(ctx, '/', n.i[0], n.i[1], intRange);
    // `%` of decimals keeps their fractions
    sqlite3_result_double(ctx, remainder ? decimalResult('%', n.d[0], n.d[1]) : n.d[0] / n.d[1]);
}

// The result of an exact type (decimal at `scale`, or money) as the server computes it: exactly, a decimal
// quotient cut to its scale, a money result rounded to four places, whatever form SQLite holds the operands
// in; 8115 past 38 digits.
void exactResult(sqlite3_context* ctx, char sign, const Value& l, const Value& r, int scale, bool money)
{
    Operands n;
    if (!numbers(ctx, l, r, &n))
        return;
    if ((sign == '/' || sign == '%') && (n.isInt[1] ? n.i[1] == 0 : n.d[1] == 0.0))
        return resultError(ctx, errors::divideByZero());
    const int places = money ? 4 : scale;
    Decimal a;
    Decimal b;
    Decimal z;
    bool fits = n.decimal(0, &a) && n.decimal(1, &b);
    if (fits)
        fits = sign == '/' ? exact::quotient(a, b, money ? places + 1 : places, &z)
                           : exact::apply(sign, a, b, &z);
    if (fits && (money || z.scale > places))
        exact::atScale(&z, places);
    if (fits && money) {
        static const TypeFacts moneyFacts = typeFacts(QStringLiteral("money"));
        Decimal atFour = z;
        if (!exact::atScale(&atFour, 4) || atFour.units > moneyFacts.maxUnits ||
            atFour.units < moneyFacts.minUnits)
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("money")));
    }
    if (!fits) // past 38 digits
        return resultError(ctx, errors::arithmeticOverflow(QLatin1String(money ? "money" : "numeric")));
    resultDecimal(ctx, z);
}

// A float result: binary arithmetic, whatever form SQLite holds the operands in.
void approximateResult(sqlite3_context* ctx, char sign, const Value& l, const Value& r)
{
    Operands n;
    if (!numbers(ctx, l, r, &n))
        return;
    if ((sign == '/' || sign == '%') && n.d[1] == 0.0)
        return resultError(ctx, errors::divideByZero());
    sqlite3_result_double(ctx, realResult(sign, n.d[0], n.d[1]));
}

// l sign r where no result type rules it: as the plain operator computes it.
void operate(sqlite3_context* ctx, char sign, bool intRange, const Value& l, const Value& r)
{
    switch (sign) {
    case '+':
        return add(ctx, intRange, l, r);
    case '-':
        return subtract(ctx, intRange, l, r);
    case '*':
        return arithmetic(ctx, '*', intRange, l, r);
    default:
        return divide(ctx, intRange, l, r, sign == '%');
    }
}

// The value `->` hands to `->>`: operation, int range (0 for none, else the integer's bytes: 4, or 2 and 1 for
// a smallint's and a tinyint's), result rule, SQLite type, then the value's bytes.
constexpr int kHeader = 4;
constexpr char kMoneyRule = 'm'; // else 0, or a decimal result's scale plus one
constexpr char kFloatRule = 'f';
constexpr char kIntRule = 'i'; // handed on as the int range, as the two below
constexpr char kSmallintRule = 's';
constexpr char kTinyintRule = 'y';
constexpr char kTypeTextRule = 't'; // read from the type text after '?'; never handed on

// "[int]sign[rule]": rule "$" makes a money result, digits a decimal result of that scale (a quotient is cut
// to it), "f" a float result; "?" and a type text (NumberTypes.h) give the result's type over columns, read
// when the statement runs.
bool readOperation(const char* op, int bytes, char* sign, bool* intRange, char* rule)
{
    *intRange = bytes >= 4 && std::memcmp(op, "int", 3) == 0;
    const int at = *intRange ? 3 : 0;
    if (bytes <= at)
        return false;
    *sign = op[at];
    if (std::strchr("+-*/%", *sign) == nullptr || *sign == 0)
        return false;
    *rule = 0;
    if (bytes == at + 1)
        return true;
    if (bytes == at + 2 && (op[at + 1] == '$' || op[at + 1] == kFloatRule)) {
        *rule = op[at + 1] == '$' ? kMoneyRule : kFloatRule;
        return true;
    }
    if (op[at + 1] == '?') {
        *rule = kTypeTextRule;
        return true;
    }
    int scale = 0;
    for (int k = at + 1; k < bytes; ++k) {
        if (op[k] < '0' || op[k] > '9' || k > at + 2)
            return false;
        scale = scale * 10 + (op[k] - '0');
    }
    if (scale > kMaxScale)
        return false;
    *rule = char(scale + 1);
    return true;
}

// The rule of a result of this type.
char ruleOf(const std::optional<NumberType>& type)
{
    const ResultRule r = resultRule(type);
    switch (r.kind) {
    case ResultRule::Int:
        return type->precision == 3 ? kTinyintRule : type->precision == 5 ? kSmallintRule : kIntRule;
    case ResultRule::Money:
        return kMoneyRule;
    case ResultRule::Float:
        return kFloatRule;
    case ResultRule::Exact:
        return char(r.scale + 1);
    case ResultRule::Plain:
        break;
    }
    return 0;
}

// The rule a type text gives, read once per statement run (the operation is a constant argument); false
// when the text is no type text.
bool typeTextRule(sqlite3_context* ctx, const char* text, int bytes, char* rule, SqlError* refused)
{
    if (const auto* known = static_cast<const char*>(sqlite3_get_auxdata(ctx, 1))) {
        *rule = *known;
        return true;
    }
    std::optional<NumberType> type;
    if (!readOperandTypes(ctx, QString::fromUtf8(text, bytes), &type, refused))
        return false;
    *rule = ruleOf(type);
    // SQLite keeps it while the operation stays the same constant (it may free it at once)
    sqlite3_set_auxdata(ctx, 1, new char(*rule), [](void* p) { delete static_cast<char*>(p); });
    return true;
}

} // namespace

SqlError notAnOperation()
{
    return errors::notOnEmbeddedEngine(QStringLiteral("The -> operator"));
}

void fnOperationLeft(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const Value op = valueOf(v[1]);
    char sign = 0;
    bool intRange = false;
    char intBytes = 0;
    char rule = 0;
    if (op.type != SQLITE_TEXT || !readOperation(op.text, op.bytes, &sign, &intRange, &rule))
        return op.type == SQLITE_BLOB ? appliedOperands(ctx, v[0], v[1]) : resultError(ctx, notAnOperation());
    if (rule == kTypeTextRule) {
        const int at = (intRange ? 3 : 0) + 2;
        SqlError refused = notAnOperation();
        if (!typeTextRule(ctx, op.text + at, op.bytes - at, &rule, &refused))
            return resultError(ctx, refused);
        if (rule == kIntRule || rule == kSmallintRule || rule == kTinyintRule) {
            intBytes = rule == kIntRule ? 4 : rule == kSmallintRule ? 2 : 1;
            rule = 0;
        }
    }
    const Value left = valueOf(v[0]);
    QByteArray packed;
    packed.reserve(kHeader + 8);
    packed += sign;
    packed += intBytes ? intBytes : char(intRange ? 4 : 0);
    packed += rule;
    packed += char(left.type);
    if (left.type == SQLITE_INTEGER)
        packed.append(reinterpret_cast<const char*>(&left.i), sizeof left.i);
    else if (left.type == SQLITE_FLOAT)
        packed.append(reinterpret_cast<const char*>(&left.d), sizeof left.d);
    else if (left.isText() || left.isWide())
        packed.append(left.text, left.bytes);
    sqlite3_result_blob(ctx, packed.constData(), int(packed.size()), SQLITE_TRANSIENT);
}

void fnOperationRight(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int bytes = sqlite3_value_type(v[0]) == SQLITE_BLOB ? sqlite3_value_bytes(v[0]) : 0;
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v[0]));
    if (bytes < kHeader || !p || !std::strchr("+-*/%", p[0]) || p[0] == 0)
        return resultError(ctx, notAnOperation());
    Value l;
    l.type = p[3];
    const int size = bytes - kHeader;
    switch (l.type) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (size != 8)
            return resultError(ctx, notAnOperation());
        if (l.type == SQLITE_INTEGER) {
            std::memcpy(&l.i, p + kHeader, sizeof l.i);
            l.d = double(l.i);
        } else {
            std::memcpy(&l.d, p + kHeader, sizeof l.d);
        }
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        l.text = p + kHeader;
        l.bytes = size;
        break;
    case kWideType:
        l.type = SQLITE_BLOB;
        l.text = p + kHeader;
        l.bytes = size;
        readWide(&l);
        if (!l.isWide())
            return resultError(ctx, notAnOperation());
        break;
    case SQLITE_NULL:
        break;
    default:
        return resultError(ctx, notAnOperation());
    }
    const bool intRange = p[1] != 0;
    const char rule = p[2];
    if (rule < 0 || (rule > kMaxScale + 1 && rule != kMoneyRule && rule != kFloatRule))
        return resultError(ctx, notAnOperation());
    const char sign = p[0];
    if (const bool leftVariant = l.type == SQLITE_BLOB && isVariantForm(l.text, l.bytes);
        leftVariant || variantArg(v[1]))
        return resultError(ctx, variantOperand(QLatin1Char(sign), leftVariant ? nullptr : v[1], v[1]));
    const Value r = valueOf(v[1]);
    if (rule == kFloatRule)
        return approximateResult(ctx, sign, l, r);
    // a text beside a smallint or a tinyint converts to that type, which its error names
    if (const Value& text = l.type == SQLITE_TEXT ? l : r;
        (p[1] == 1 || p[1] == 2) && text.type == SQLITE_TEXT)
        if (qint64 i = 0; !(l.isNull() || r.isNull()) && !textInteger(text.string(), &i))
            return resultError(ctx, errors::valueNotConverted(
                                        text.string(), QLatin1String(p[1] == 1 ? "tinyint" : "smallint")));
    // a text beside a text is no arithmetic of the type
    if (rule != 0 && !(l.isText() && r.isText()) && !(sign == '+' && (l.isText() || r.isText())))
        return exactResult(ctx, sign, l, r, rule == kMoneyRule ? 4 : rule - 1, rule == kMoneyRule);
    operate(ctx, sign, intRange, l, r);
}

void fnNegative(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    // the operand's written form is a text's: no number to negate, whatever it reads as
    if (argc == 2)
        return resultError(ctx, errors::invalidMinusOperand(argText(v[1])));
    if (variantArg(v[0]))
        return resultError(ctx, errors::invalidMinusOperand(QStringLiteral("sql_variant")));
    if (sqlite3_value_type(v[0]) == SQLITE_TEXT) {
        // a date as the engine stores it; a text that reads as no number (one that does may be a decimal
        // variable's value as its text keeps it)
        const auto* s = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
        const int n = sqlite3_value_bytes(v[0]);
        const bool date = (n == 10 || (n >= 19 && n <= 27 && s[10] == 'T')) && s[4] == '-' && s[7] == '-' &&
                          s[0] >= '0' && s[0] <= '9';
        if (date)
            return resultError(ctx,
                               errors::invalidMinusOperand(QLatin1String(n == 10 ? "date" : "datetime")));
        if (sqlite3_value_numeric_type(v[0]) == SQLITE_TEXT)
            return resultError(ctx, errors::invalidMinusOperand(QStringLiteral("varchar")));
    }
    if (Decimal wide; isWide(v[0], &wide)) {
        wide.units = -wide.units;
        return resultDecimal(ctx, wide);
    }
    switch (sqlite3_value_numeric_type(v[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
        if (sqlite3_value_int64(v[0]) == std::numeric_limits<qint64>::min())
            return resultError(ctx, errors::arithmeticOverflow(QStringLiteral("bigint")));
        return sqlite3_result_int64(ctx, -sqlite3_value_int64(v[0]));
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, -sqlite3_value_double(v[0]));
    default: // as SQLite negates bytes that are no number
        return sqlite3_result_int(ctx, 0);
    }
}

void fnOneRow(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_int64(v[0]) > 1)
        return resultError(ctx, errors::subqueryReturnedMany());
    sqlite3_result_int(ctx, 1);
}

// tsql_text_number(value, 'int' | 'bigint' | 'numeric' | 'money' | 'float'): a text column's value compared
// with a number, converted as the server converts it (blanks around it allowed, '' is 0 but to a decimal);
// 245, 8114 or 235 when it is no such number. Binary bytes beside an integer are the integer they make.
void fnTextNumber(sqlite3_context* ctx, int, sqlite3_value** v)
{
    QString type = argText(v[1]);
    if (type.startsWith(QLatin1Char('?'))) {
        if (sqlite3_value_type(v[0]) != SQLITE_TEXT)
            return sqlite3_result_value(ctx, v[0]);
        // the number's type depends on columns: an integer, bigint or exact type converts the text; a
        // float, or a type not known, leaves it as it is
        type = statementConstant<QString>(ctx, 1, [&] {
            std::optional<NumberType> number;
            const bool read = readTypeText(ctx, QStringView(type).mid(1), &number);
            return !read || !number  ? QString()
                   : number->integer ? QLatin1String(number->precision > 10 ? "bigint" : "int")
                   : number->money   ? QStringLiteral("money")
                                     : QStringLiteral("numeric");
        });
        if (type.isEmpty())
            return sqlite3_result_value(ctx, v[0]);
    }
    textAsNumber(ctx, v[0], type);
}

void textAsNumber(sqlite3_context* ctx, sqlite3_value* value, const QString& type)
{
    if (sqlite3_value_type(value) == SQLITE_BLOB && !isWide(value)) {
        const int n = sqlite3_value_bytes(value);
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        if (!isVariantForm(bytes, n) && (type == QLatin1String("int") || type == QLatin1String("bigint")))
            return sqlite3_result_int64(ctx, binaryAsInteger(QByteArray::fromRawData(bytes, n), type));
    }
    const Value x = valueOf(value);
    if (!x.isText())
        return sqlite3_result_value(ctx, value);
    const QString s = x.string();
    const bool integer = type == QLatin1String("int");
    const bool big = type == QLatin1String("bigint");
    const bool approximate = type == QLatin1String("float");
    const bool money = type == QLatin1String("money");
    qint64 i = 0;
    double d = 0;
    // a blank text is 0 to money or a float too, and no decimal
    if ((approximate || money) && s.trimmed().isEmpty())
        return sqlite3_result_int(ctx, 0);
    if ((integer || big) && textInteger(s, &i) && (big || inIntRange(i)))
        return sqlite3_result_int64(ctx, i);
    if (integer)
        return resultError(ctx, errors::valueNotConverted(s, QStringLiteral("int")));
    if (big)
        return resultError(ctx, errors::varcharNotConverted(QStringLiteral("bigint")));
    // to its last digit, as money at its four places
    if (Decimal exactly; !approximate && (money ? exact::parseMoney(s, &exactly) : exact::parse(s, &exactly)) &&
                         (!money || exact::atScale(&exactly, 4)))
        return resultDecimal(ctx, exactly);
    // only a float reads an exponent
    if ((approximate || !s.contains(QLatin1Char('e'), Qt::CaseInsensitive)) && textNumber(s, &d))
        return sqlite3_result_double(ctx, d);
    resultError(ctx, approximate ? errors::varcharNotConverted(QStringLiteral("float"))
                     : money     ? errors::moneyNotConverted()
                                 : errors::numericNotConverted());
}

// Earlier stored texts ---------------------------------------------------------------------------

template <char Sign> void fnEarlierArithmetic(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    operate(ctx, Sign, argc > 2 && sqlite3_value_int(v[2]) != 0, valueOf(v[0]), valueOf(v[1]));
}

template void fnEarlierArithmetic<'+'>(sqlite3_context*, int, sqlite3_value**);
template void fnEarlierArithmetic<'-'>(sqlite3_context*, int, sqlite3_value**);
template void fnEarlierArithmetic<'*'>(sqlite3_context*, int, sqlite3_value**);

// The divisor of SQLite's own `/`, checked as the server checks it.
void fnEarlierDivisor(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const Value x = valueOf(v[0]);
    if (x.isText()) {
        double d = 0;
        if (!textNumber(x.string(), &d))
            return resultError(ctx, errors::valueNotConverted(x.string(), QStringLiteral("int")));
        if (d == 0.0)
            return resultError(ctx, errors::divideByZero());
    } else if ((x.type == SQLITE_INTEGER && x.i == 0) || (x.type == SQLITE_FLOAT && x.d == 0.0)) {
        return resultError(ctx, errors::divideByZero());
    }
    sqlite3_result_value(ctx, v[0]);
}

} // namespace dialect::functions
