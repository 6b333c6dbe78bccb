// A value written into a column takes the column's stored form here, whoever writes it: a statement's
// literal is turned as the statement runs (typedValues), anything else goes through tsql_store() as
// it is written (statements, trigger bodies, INSERT ... SELECT, bound parameters of recordsets and commands),
// and the table SELECT INTO makes declares its columns as their sources. Numbers are read as decimals, never
// compared as doubles, so that a type's own limits are accepted and one unit past them is not.
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/catalog/Catalog.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dialect {

namespace {

// A literal number as written (an exponent makes it a float, read as the double it is).
bool literalDecimal(const QString& text, Decimal* out)
{
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok && exact::fromDouble(d, out);
    }
    return exact::parse(text, out);
}

// The one text form a date column stores: what a date value is when it reaches a number column.
bool isStoredDateText(const QString& s)
{
    const qsizetype n = s.size();
    return (n == 10 || n == 19 || n >= 23) && n <= 27 && s[4] == QLatin1Char('-') &&
           s[7] == QLatin1Char('-') && s[0].isDigit() && (n == 10 || s[10] == QLatin1Char('T'));
}

WrittenValue realValue(double d)
{
    WrittenValue v;
    v.kind = WrittenValue::Real;
    v.real = d;
    return v;
}

WrittenValue integerValue(qint64 n)
{
    WrittenValue v;
    v.kind = WrittenValue::Integer;
    v.integer = n;
    return v;
}

bool intoDate(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error,
              DateOrder order, const QString& language)
{
    QString stored;
    if (in.kind == WrittenValue::Text) {
        if (!storedDate(in.text, c.declared, order, &stored, language)) {
            *error = errors::dateTextNotStored(in.text, c.declared);
            return false;
        }
    } else {
        // A number is the days since 1900-01-01 (a number past a double's range reads as no number).
        bool ok = true;
        const double days = in.kind == WrittenValue::Integer ? double(in.integer)
                            : in.kind == WrittenValue::Real  ? in.real
                            : in.kind == WrittenValue::Wide
                                ? exact::toDouble(in.wide)
                                : QString(in.text).remove(QLatin1Char(' ')).toDouble(&ok);
        if (!ok || !numberAsDate(days, c.declared, &stored)) {
            *error = errors::arithmeticOverflow(dateTypeName(c.declared));
            return false;
        }
    }
    out->kind = WrittenValue::Text;
    out->text = stored;
    return true;
}

bool intoExact(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    Decimal x;
    const bool money = c.typeName.endsWith(QLatin1String("money"));
    switch (in.kind) {
    case WrittenValue::Integer:
        *out = in; // an integer is at any scale already; only the precision can refuse it
        x = {in.integer, 0};
        break;
    case WrittenValue::Real:
        if (!exact::fromDouble(in.real, &x)) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        break;
    case WrittenValue::Number:
        if (!literalDecimal(QString(in.text).remove(QLatin1Char(' ')), &x)) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        break;
    case WrittenValue::Text:
        if (isStoredDateText(in.text)) {
            *error = errors::dateNotImplicit(c.typeName);
            return false;
        }
        if (money && in.text.trimmed().isEmpty()) {
            x = {0, 0};
        } else if (!exact::parse(in.text, &x)) {
            *error = money ? errors::moneyNotConverted() : errors::numericNotConverted();
            return false;
        }
        break;
    case WrittenValue::Wide:
        x = in.wide;
        break;
    case WrittenValue::Null:
        *out = in;
        return true;
    }
    const Decimal written = x;
    if (!exact::atScale(&x, c.scale) || x.units > c.maxUnits || x.units < c.minUnits) {
        // A double cannot hold money's own limits: the one nearest a limit stands for it.
        const bool atLimit = in.kind == WrittenValue::Real &&
                             in.real <= exact::toDouble({c.maxUnits, c.scale}) &&
                             in.real >= exact::toDouble({c.minUnits, c.scale});
        if (!atLimit) {
            *error = errors::numericOverflow(overflowType(c.declared));
            return false;
        }
        x = {in.real > 0 ? c.maxUnits : c.minUnits, c.scale};
    }
    if (in.kind == WrittenValue::Integer)
        return true;
    if (!exact::heldByDouble(x)) {
        const Decimal n = exact::normalized(x);
        if (exact::needsWideForm(n)) {
            out->kind = WrittenValue::Wide;
            out->wide = n;
        } else { // whole, inside bigint's range
            *out = integerValue(qint64(n.units));
        }
        return true;
    }
    if (in.kind == WrittenValue::Number && written.scale <= c.scale) {
        *out = in; // the literal stands as written
        return true;
    }
    *out = realValue(exact::toDouble(x));
    return true;
}

bool intoInteger(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    const bool bit = c.typeName == QLatin1String("bit");
    qint64 n = 0;
    bool overflow = false;
    // Decimals lose their fraction, toward zero, as the server converts them.
    const auto truncated = [&](double d) {
        d = std::trunc(d);
        overflow = !(d >= -9223372036854775808.0 && d < 9223372036854775808.0);
        return overflow ? 0 : qint64(d);
    };
    switch (in.kind) {
    case WrittenValue::Null:
        *out = in;
        return true;
    case WrittenValue::Integer:
        n = in.integer;
        break;
    case WrittenValue::Real:
        n = truncated(in.real);
        break;
    case WrittenValue::Number: {
        const QString s = QString(in.text).remove(QLatin1Char(' '));
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok)
            n = truncated(s.toDouble(&ok));
        overflow = overflow || !ok;
        break;
    }
    case WrittenValue::Wide: {
        Decimal x = in.wide;
        overflow = !exact::atScale(&x, 0, true) || x.units < std::numeric_limits<qint64>::min() ||
                   x.units > std::numeric_limits<qint64>::max();
        n = overflow ? 0 : qint64(x.units);
        break;
    }
    case WrittenValue::Text: {
        const QString s = in.text.trimmed();
        bool ok = false;
        n = s.toLongLong(&ok);
        if (!ok && bit &&
            (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
             s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)) {
            n = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        } else if (!ok && s.isEmpty()) {
            n = 0;
        } else if (!ok) {
            *error = isStoredDateText(in.text) ? errors::dateNotImplicit(c.typeName)
                                               : errors::valueNotConverted(in.text, c.typeName);
            return false;
        }
        break;
    }
    }
    if (bit) {
        n = n != 0 ? 1 : 0;
    } else if (overflow || n < qint64(c.minUnits) || n > qint64(c.maxUnits)) {
        *error = errors::arithmeticOverflow(c.typeName);
        return false;
    }
    if (in.kind == WrittenValue::Number && !bit && !in.text.contains(QLatin1Char('.')) &&
        !in.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        *out = in;
        return true;
    }
    if (in.kind == WrittenValue::Integer && in.integer == n) {
        *out = in;
        return true;
    }
    *out = integerValue(n);
    return true;
}

bool intoApproximate(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    if (in.kind == WrittenValue::Wide) {
        *out = realValue(exact::toDouble(in.wide));
        return true;
    }
    if (in.kind != WrittenValue::Text) {
        *out = in;
        return true;
    }
    const QString s = in.text.trimmed();
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok && !s.isEmpty()) {
        *error = isStoredDateText(in.text) ? errors::dateNotImplicit(c.typeName)
                                           : errors::varcharNotConverted(c.typeName);
        return false;
    }
    *out = realValue(ok ? d : 0.0);
    return true;
}

// A sized text or binary type's length; varchar without one is varchar(1), (max) is unbounded.
void sizeOf(const QString& declared, ColumnForm* c)
{
    int length = 0;
    int scale = -1;
    const QString base = baseType(declared, &length, &scale);
    c->binary = base == QLatin1String("binary") || base == QLatin1String("varbinary");
    const bool fixed = base == QLatin1String("char") || base == QLatin1String("nchar");
    if (!c->binary && !fixed && base != QLatin1String("varchar") && base != QLatin1String("nvarchar"))
        return;
    if (declared.contains(QLatin1String("max"), Qt::CaseInsensitive))
        return;
    c->length = length == 0 ? 1 : std::max(length, 0);
    c->padded = fixed || base == QLatin1String("binary");
}

// A value into a sized text column: trailing blanks past its length are dropped, anything else past it is
// refused (ANSI_WARNINGS ON); char and nchar pad it with blanks. Binary values are measured as bytes where
// they are stored (fnStore).
bool intoSized(const ColumnForm& c, const WrittenValue& in, WrittenValue* out, SqlError* error)
{
    *out = in;
    if (c.binary || in.kind != WrittenValue::Text)
        return true;
    const qsizetype n = in.text.size();
    if (n > c.length) {
        for (qsizetype i = c.length; i < n; ++i) {
            if (in.text[i] != QLatin1Char(' ')) {
                *error = errors::dataTruncated();
                return false;
            }
        }
        out->text.truncate(c.length);
    } else if (c.padded && n < c.length) {
        out->text.resize(c.length, QLatin1Char(' '));
    }
    return true;
}

} // namespace

ColumnForm columnForm(const QString& declared)
{
    ColumnForm c;
    c.declared = declared;
    int precision = 0;
    int scale = -1;
    c.typeName = baseType(declared, &precision, &scale);
    if (isDateType(declared)) {
        c.kind = ColumnForm::Date;
    } else if (const TypeFacts f = typeFacts(declared);
               f.form == TypeFacts::Exact || f.form == TypeFacts::Integer) {
        c.kind = f.form == TypeFacts::Exact ? ColumnForm::Exact : ColumnForm::Integer;
        c.typeName = f.name;
        c.scale = f.scale;
        c.maxUnits = f.maxUnits;
        c.minUnits = f.minUnits;
    } else if (f.form == TypeFacts::Approximate) {
        c.kind = ColumnForm::Approximate;
    } else {
        sizeOf(declared, &c);
    }
    return c;
}

bool storedValue(const ColumnForm& column, const WrittenValue& in, WrittenValue* out, SqlError* error,
                 DateOrder order, const QString& language)
{
    if (column.sized() && in.kind != WrittenValue::Null)
        return intoSized(column, in, out, error);
    if (in.kind == WrittenValue::Null || column.kind == ColumnForm::Free) {
        *out = in;
        return true;
    }
    switch (column.kind) {
    case ColumnForm::Date:
        return intoDate(column, in, out, error, order, language);
    case ColumnForm::Exact:
        return intoExact(column, in, out, error);
    case ColumnForm::Integer:
        return intoInteger(column, in, out, error);
    case ColumnForm::Approximate:
        return intoApproximate(column, in, out, error);
    case ColumnForm::Free:
        break;
    }
    *out = in;
    return true;
}

QString boundValueSql(const QString& declared)
{
    const ColumnForm form = columnForm(declared);
    if (form.kind == ColumnForm::Free && !form.sized())
        return QStringLiteral("?");
    return QStringLiteral("tsql_store(?, %1)").arg(quoteLiteral(declared));
}

namespace {

// The number type a text converts to beside a column of this declared type; empty beside no number.
QString comparedNumberOf(const QString& declared)
{
    if (declared.isEmpty())
        return {};
    const TypeFacts f = typeFacts(declared);
    switch (f.form) {
    case TypeFacts::Integer:
        return f.name == QLatin1String("bigint") ? QStringLiteral("bigint") : QStringLiteral("int");
    case TypeFacts::Exact:
        return f.money ? QStringLiteral("money") : QStringLiteral("numeric");
    case TypeFacts::Approximate:
        return QStringLiteral("float");
    case TypeFacts::Other:
        break;
    }
    return {};
}

} // namespace

namespace {

// What a literal holds past a sized column's length that is not trailing blanks (which a text column drops);
// empty when it fits.
QStringView tooLongFor(const Token& value, int length, bool binary)
{
    if (value.kind == Token::Number && value.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const qsizetype bytes = (value.text.size() - 1) / 2;
        return bytes > length ? QStringView(value.text) : QStringView();
    }
    if (binary || (value.kind != Token::String && value.kind != Token::NString) ||
        value.text.size() <= length)
        return {};
    QStringView past = QStringView(value.text).mid(length);
    for (const QChar c : past)
        if (c != QLatin1Char(' '))
            return past;
    return {};
}

} // namespace

bool Engine::typedValues(const ColumnTexts& texts, QString* sql, bool errorsWhenRun)
{
    struct Edit {
        size_t from;
        size_t end;
        std::vector<Token> with;
    };
    std::vector<Edit> edits;
    schemaMoved();
    // A compared column: in the source its qualifier names, or else in the first that has it.
    const auto comparedFacts = [&](const QString& qualifier, const QString& column) {
        ColumnFacts facts;
        for (const ColumnTexts::Source& source : texts.sources) {
            if (!qualifier.isEmpty() && qualifier.compare(source.alias.isEmpty() ? source.name : source.alias,
                                                          Qt::CaseInsensitive) != 0)
                continue;
            facts = columnFacts(source.name, column);
            if (!facts.declared.isEmpty())
                break;
        }
        return facts;
    };
    for (const ColumnTexts::Slot& slot : texts.places) {
        ColumnFacts facts;
        if (slot.compared) {
            facts = comparedFacts(slot.qualifier, slot.column);
        } else {
            QString column = slot.column;
            if (column.isEmpty()) {
                const auto known = columnOrders_.constFind(texts.table);
                if (known != columnOrders_.constEnd()) {
                    column = known.value().value(slot.position);
                } else {
                    // A statement naming no columns writes all but the identity.
                    QStringList order = tableColumns(*this, texts.table);
                    const QString identity = identityColumn(texts.table);
                    order.removeIf([&](const QString& c) { return detail::sameName(c, identity); });
                    if (!order.isEmpty()) // an empty list may be a failed read
                        columnOrders_.insert(texts.table, order);
                    column = order.value(slot.position);
                }
            }
            facts = columnFacts(texts.table, column); // SQLite reports a missing table or column itself
        }
        const ColumnForm& form = facts.form;
        if (facts.declared.isEmpty() || (slot.variable && !form.sized()))
            continue;
        const Token& first = texts.tokens[slot.token];
        if (!slot.compared && form.sized() && slot.end - slot.token == 1 &&
            !tooLongFor(first, form.length, form.binary).isEmpty()) {
            // ANSI_WARNINGS ON: a longer value is refused, never cut
            if (!errorsWhenRun)
                return fail(errors::dataTruncated());
            continue;
        }
        if (slot.end - slot.token == 1 && first.kind == Token::Number &&
            first.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && isBinaryType(facts.declared)) {
            // A binary column takes a binary literal as its bytes, however short; binary(n) pads it with
            // zeros.
            QString hex = first.text;
            if (form.padded && !slot.compared) {
                hex = first.text.mid(2);
                if (hex.size() % 2)
                    hex.prepend(QLatin1Char('0'));
                hex = QLatin1String("0x") + hex.leftJustified(2 * form.length, QLatin1Char('0'));
            }
            edits.push_back({slot.token, slot.end, {detail::raw(blobLiteral(hex), first.spaceBefore)}});
            continue;
        }
        if (!slot.comparedNumber.isEmpty() || !slot.beside.isEmpty()) {
            // a text column beside a number is read as a number, or the statement fails on a value that is
            // none
            int length = 0;
            int places = -1;
            if (!isCharType(baseType(facts.declared, &length, &places)))
                continue;
            const QString number =
                slot.beside.isEmpty()
                    ? slot.comparedNumber
                    : comparedNumberOf(comparedFacts(slot.besideQualifier, slot.beside).declared);
            if (number.isEmpty())
                continue;
            std::vector<Token> wrapped{detail::raw(QStringLiteral("tsql_text_number"), first.spaceBefore),
                                       detail::op("(")};
            wrapped.insert(wrapped.end(), texts.tokens.begin() + qsizetype(slot.token),
                           texts.tokens.begin() + qsizetype(slot.end));
            wrapped[2].spaceBefore = false;
            wrapped.push_back(detail::op(","));
            wrapped.push_back(detail::str(number));
            wrapped.push_back(detail::op(")"));
            edits.push_back({slot.token, slot.end, std::move(wrapped)});
            continue;
        }
        if (form.kind == ColumnForm::Free && !form.sized())
            continue;
        const size_t length = slot.end - slot.token;
        const bool text = length == 1 && first.kind == Token::String;
        const bool signedNumber = length == 2 && (first.isOp("-") || first.isOp("+")) &&
                                  texts.tokens[slot.token + 1].kind == Token::Number;
        const bool number = (length == 1 && first.kind == Token::Number) || signedNumber;
        if (slot.compared) {
            // A number text searched for in an amount column is read to its last digit (money at its four
            // places), where SQLite would read it as a double; any other text is left to SQLite as before.
            if (Decimal x; form.kind == ColumnForm::Exact && text && exact::parse(first.text, &x) &&
                           (!form.typeName.endsWith(QLatin1String("money")) || exact::atScale(&x, 4))) {
                edits.push_back({slot.token,
                                 slot.end,
                                 {detail::raw(exact::needsWideForm(x) ? wideLiteral(x) : exact::text(x),
                                              first.spaceBefore)}});
                continue;
            }
            // A date text searched for is read as the column reads what is written into it.
            if (form.kind != ColumnForm::Date || !text)
                continue;
            Token value = first;
            if (!storedDate(first.text, form.declared, options_->dateOrder, &value.text, options_->language))
                return fail(errors::dateTextNotStored(first.text, form.declared));
            if (value.text != first.text)
                edits.push_back({slot.token, slot.end, {value}});
            continue;
        }
        if (text || number) {
            WrittenValue in;
            in.kind = text ? WrittenValue::Text : WrittenValue::Number;
            in.text = text ? first.text
                           : detail::sqlText(std::vector<Token>(texts.tokens.begin() + qsizetype(slot.token),
                                                                texts.tokens.begin() + qsizetype(slot.end)));
            if (length == 1 && number && first.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
                // a binary value into a number column: its last 8 bytes, most significant first
                in.kind = WrittenValue::Integer;
                in.integer = qint64(first.text.mid(2).right(16).toULongLong(nullptr, 16));
            }
            WrittenValue out;
            SqlError error;
            if (storedValue(form, in, &out, &error, options_->dateOrder, options_->language)) {
                if (out.kind == WrittenValue::Number ||
                    (out.kind == WrittenValue::Text && text && out.text == in.text))
                    continue;
                Token value = first;
                if (out.kind == WrittenValue::Text) {
                    value.kind = Token::String;
                    value.text = out.text;
                } else if (out.kind == WrittenValue::Wide) {
                    value = detail::raw(wideLiteral(out.wide), first.spaceBefore);
                } else {
                    value = detail::raw(out.kind == WrittenValue::Integer
                                            ? QString::number(out.integer)
                                            : QString::number(out.real, 'g', QLocale::FloatingPointShortest),
                                        first.spaceBefore);
                }
                edits.push_back({slot.token, slot.end, {value}});
                continue;
            }
            // A trigger's body is made once and fails only when it runs, as the server's does.
            if (!errorsWhenRun)
                return fail(error);
        }
        std::vector<Token> closing{detail::op(","), detail::str(form.declared), detail::op(")")};
        if (number && form.kind == ColumnForm::Exact) { // as its text, which keeps the digits a double loses
            std::vector<Token> wrapped{
                detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("("),
                detail::str(detail::sqlText(std::vector<Token>(texts.tokens.begin() + qsizetype(slot.token),
                                                               texts.tokens.begin() + qsizetype(slot.end)))
                                .remove(QLatin1Char(' ')))};
            wrapped.insert(wrapped.end(), closing.begin(), closing.end());
            edits.push_back({slot.token, slot.end, std::move(wrapped)});
            continue;
        }
        // Put around the value, so that what is changed inside it (a compared column) stays changed.
        edits.push_back({slot.token,
                         slot.token,
                         {detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("(")}});
        edits.push_back({slot.end, slot.end, std::move(closing)});
    }
    if (!texts.ordered.empty()) {
        const auto mayHoldWide = [&](const QString& type) {
            std::optional<NumberType> number;
            const auto declared = [&](const QString& tables, const QString& column) {
                for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (const ColumnFacts facts = columnFacts(table, column); !facts.declared.isEmpty())
                        return facts.declared;
                return QString();
            };
            return readNumberType(type, declared, &number) && detail::mayBeWide(number);
        };
        std::vector<detail::TokenEdit> ordered;
        detail::orderedEdits(texts, mayHoldWide, &ordered);
        for (detail::TokenEdit& e : ordered)
            edits.push_back({e.from, e.end, std::move(e.with)});
    }
    if (edits.empty())
        return true;
    // by place; where a value begins, what goes before it first
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.from != b.from ? a.from < b.from : (a.from == a.end) > (b.from == b.end);
    });
    std::vector<Token> changed;
    changed.reserve(texts.tokens.size() + 6 * edits.size());
    size_t at = 0;
    for (Edit& e : edits) {
        if (e.from < at)
            continue; // inside a value already changed
        changed.insert(changed.end(), texts.tokens.begin() + qsizetype(at),
                       texts.tokens.begin() + qsizetype(e.from));
        changed.insert(changed.end(), std::make_move_iterator(e.with.begin()),
                       std::make_move_iterator(e.with.end()));
        at = e.end;
    }
    changed.insert(changed.end(), texts.tokens.begin() + qsizetype(at), texts.tokens.end());
    *sql = texts.build(changed);
    return true;
}

bool Engine::selectInto(const QString& create, const QString& select)
{
    // The new table declares each column as its source does (type, collation, nullability), so that it
    // compares, orders and stores as the source; a computed column has no type and the database's collation.
    sqlite3_stmt* raw = nullptr;
    const QByteArray utf8 = select.toUtf8();
    if (sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK || !raw) {
        sqlite3_finalize(raw);
        error_ = lastSqliteError(0);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, &sqlite3_finalize);
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        QString column = quoteIdent(QString::fromUtf8(sqlite3_column_name(raw, i)));
        const char* table = sqlite3_column_table_name(raw, i);
        const char* origin = sqlite3_column_origin_name(raw, i);
        const char* declared = nullptr;
        const char* collation = nullptr;
        int notNull = 0;
        if (table && origin &&
            sqlite3_table_column_metadata(h_, sqlite3_column_database_name(raw, i), table, origin, &declared,
                                          &collation, &notNull, nullptr, nullptr) == SQLITE_OK &&
            declared && *declared) {
            column += QLatin1Char(' ') + QString::fromUtf8(declared);
            if (collation && qstricmp(collation, "BINARY") != 0)
                column += QLatin1String(" COLLATE ") + QString::fromUtf8(collation);
            if (notNull)
                column += QLatin1String(" NOT NULL");
        } else {
            column += QLatin1String(" COLLATE ") + QLatin1String(kCollation);
        }
        columns << column;
    }
    const QString target = create.mid(create.lastIndexOf(QLatin1String("TABLE ")) + 6);
    Savepoint sp(*this);
    const bool ok =
        exec(create + QLatin1String(" (") + columns.join(QLatin1String(", ")) + QLatin1Char(')')) &&
        exec(QLatin1String("INSERT INTO ") + target + QLatin1Char(' ') + select);
    const qint64 rows = changes();
    if (!sp.end(ok))
        return false;
    recordsAffected_ = rows;
    options_->rowCount = rows;
    return true;
}

namespace functions {

namespace {

bool isAscii(const unsigned char* text, int bytes)
{
    return std::all_of(text, text + bytes, [](unsigned char c) { return c < 0x80; });
}

void resultStored(sqlite3_context* ctx, const WrittenValue& out)
{
    switch (out.kind) {
    case WrittenValue::Integer:
        return sqlite3_result_int64(ctx, out.integer);
    case WrittenValue::Real:
        return sqlite3_result_double(ctx, out.real);
    case WrittenValue::Wide: {
        const QByteArray b = exact::wideForm(out.wide);
        return sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case WrittenValue::Null:
        return sqlite3_result_null(ctx);
    default:
        return resultText(ctx, out.text);
    }
}

// A number no double holds: a number column takes it as any number, a text column as its text.
void storeWide(sqlite3_context* ctx, const ColumnForm& form, const Decimal& wide)
{
    WrittenValue in;
    in.kind = form.kind == ColumnForm::Free ? WrittenValue::Text : WrittenValue::Wide;
    in.text = exact::text(wide);
    in.wide = wide;
    WrittenValue out;
    SqlError error;
    if (!storedValue(form, in, &out, &error, optionsOf(ctx).dateOrder, optionsOf(ctx).language))
        return resultError(ctx, error);
    resultStored(ctx, out);
}

} // namespace

// tsql_store(value, declared type): what a column of the type stores of a value written into it.
void fnStore(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_value(ctx, v[0]);
    // The declared type is a constant of the statement: its form is read once.
    auto* form = static_cast<ColumnForm*>(sqlite3_get_auxdata(ctx, 1));
    if (!form) {
        form = new ColumnForm(columnForm(argText(v[1])));
        sqlite3_set_auxdata(ctx, 1, form, [](void* p) { delete static_cast<ColumnForm*>(p); });
        form = static_cast<ColumnForm*>(sqlite3_get_auxdata(ctx, 1));
        if (!form) // SQLite could not keep it; it freed it already
            return sqlite3_result_error_nomem(ctx);
    }
    if (Decimal wide;
        type == SQLITE_BLOB && (form->kind != ColumnForm::Free || form->sized()) && isWide(v[0], &wide))
        return storeWide(ctx, *form, wide);
    if (form->sized() && (type == SQLITE_BLOB || type == SQLITE_TEXT)) {
        // Most values fit: a text of no more UTF-8 bytes than the length has no more characters either.
        const int bytes = sqlite3_value_bytes(v[0]);
        if (bytes <= form->length && !form->padded)
            return sqlite3_result_value(ctx, v[0]);
        if (bytes == form->length && (type == SQLITE_BLOB || isAscii(sqlite3_value_text(v[0]), bytes)))
            return sqlite3_result_value(ctx, v[0]); // as many characters as bytes: padded already
        if (type == SQLITE_BLOB) {
            if (!form->binary)
                return sqlite3_result_value(ctx, v[0]);
            if (bytes > form->length)
                return resultError(ctx, errors::dataTruncated());
            QByteArray padded(static_cast<const char*>(sqlite3_value_blob(v[0])), bytes);
            padded.resize(form->length, '\0');
            return sqlite3_result_blob(ctx, padded.constData(), int(padded.size()), SQLITE_TRANSIENT);
        }
    }
    if ((form->kind == ColumnForm::Free && (!form->sized() || type != SQLITE_TEXT)) ||
        (type == SQLITE_BLOB && form->kind != ColumnForm::Integer))
        return sqlite3_result_value(ctx, v[0]);
    WrittenValue in;
    if (type == SQLITE_BLOB) { // binary into an integer column: the integer the server converts it to
        in.kind = WrittenValue::Integer;
        in.integer =
            binaryAsInteger(QByteArray::fromRawData(static_cast<const char*>(sqlite3_value_blob(v[0])),
                                                    sqlite3_value_bytes(v[0])),
                            form->typeName);
    } else if (type == SQLITE_INTEGER) {
        in.kind = WrittenValue::Integer;
        in.integer = sqlite3_value_int64(v[0]);
    } else if (type == SQLITE_FLOAT) {
        in.kind = WrittenValue::Real;
        in.real = sqlite3_value_double(v[0]);
    } else {
        in.kind = WrittenValue::Text;
        in.text = argText(v[0]);
    }
    WrittenValue out;
    SqlError error;
    if (!storedValue(*form, in, &out, &error, optionsOf(ctx).dateOrder, optionsOf(ctx).language))
        return resultError(ctx, error);
    switch (out.kind) {
    case WrittenValue::Text:
        // Most values come in their stored form already: SQLite keeps the argument's own text.
        if (type == SQLITE_TEXT && out.text == in.text)
            return sqlite3_result_value(ctx, v[0]);
        return resultText(ctx, out.text);
    case WrittenValue::Integer:
    case WrittenValue::Real:
    case WrittenValue::Wide:
        return resultStored(ctx, out);
    default:
        return sqlite3_result_value(ctx, v[0]);
    }
}

} // namespace functions

} // namespace dialect
