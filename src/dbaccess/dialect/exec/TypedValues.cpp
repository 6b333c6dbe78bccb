// A statement's values put in their columns' stored forms before SQLite runs it, and SELECT INTO.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "dbaccess/dialect/types/NumberTypes.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QLocale>

#include <sqlite3.h>

namespace dialect {

namespace {

// Whether two declared types are written alike (case and blanks aside).
bool sameDeclaredType(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return false;
    qsizetype i = 0;
    qsizetype j = 0;
    for (;; ++i, ++j) {
        while (i < a.size() && a[i] == QLatin1Char(' '))
            ++i;
        while (j < b.size() && b[j] == QLatin1Char(' '))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        if (a[i].toLower() != b[j].toLower())
            return false;
    }
}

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

namespace detail {

ConversionAround conversionAround(const QString& type, const QString& from, bool spaceBefore)
{
    if (const QString number = numberConversionOf(type); !number.isEmpty())
        return {{raw(QStringLiteral("tsql_text_number"), spaceBefore), op("(")}, {op(","), str(number), op(")")}};
    Token named = str(type);
    named.spaceBefore = false;
    ConversionAround around{{raw(QStringLiteral("tsql_convert"), spaceBefore), op("("), named, op(",")}, {op(")")}};
    if (const DateKind kind = dateKind(from); kind != DateKind::None)
        around.close = {op(","), raw(QStringLiteral("NULL")), op(","),
                        raw(QString::number(functions::kDateValue - int(kind))), op(")")};
    return around;
}

} // namespace detail

QString Engine::valueDeclaredType(const QString& part)
{
    return partsDeclaredType(part, [&](const QString& tables, const QString& column) {
        QString declared;
        for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (declared = columnFacts(table, column).declared; !declared.isEmpty())
                break;
        return declared;
    });
}

QString Engine::writtenType(const ColumnTexts::Slot& slot, const Token& first)
{
    return slot.variable ? detail::declaredTypeOf(first) : valueDeclaredType(slot.valueType);
}

// A compared column at `at`: in the source its qualifier names, or else in the first that has it, the
// sources of the innermost query around it first, then those of the queries around that (no place: in the
// order the statement names them).
Engine::ColumnFacts Engine::comparedFacts(const ColumnTexts& texts, const QString& qualifier, const QString& column,
                                          size_t at)
{
    ColumnFacts facts;
    const auto found = [&](const ColumnTexts::Source& source) {
        if (!qualifier.isEmpty() && qualifier.compare(source.alias.isEmpty() ? source.name : source.alias,
                                                      Qt::CaseInsensitive) != 0)
            return false;
        facts = columnFacts(source.name, column);
        return !facts.declared.isEmpty();
    };
    // each pass the narrowest query around `at` not yet read, until none is left
    for (size_t below = 0;;) {
        std::optional<size_t> width;
        for (const ColumnTexts::Source& source : texts.sources)
            if (const size_t w = source.to - source.from; source.from <= at && at < source.to && w > below)
                width = std::min(width.value_or(w), w);
        if (!width)
            break;
        for (const ColumnTexts::Source& source : texts.sources)
            if (source.from <= at && at < source.to && source.to - source.from == *width && found(source))
                return facts;
        below = *width;
    }
    for (const ColumnTexts::Source& source : texts.sources)
        if (!(source.from <= at && at < source.to) && found(source))
            break;
    return facts;
}

// The facts of the column a slot's value goes into or is compared with (none declared: no such column).
Engine::ColumnFacts Engine::slotFacts(const ColumnTexts& texts, const ColumnTexts::Slot& slot)
{
    ColumnFacts facts;
    if (slot.compared) {
        facts = comparedFacts(texts, slot.qualifier, slot.column, slot.token);
        // beside a value that no table of the statement has as a column: read as its type
        if (const QString declared = facts.declared.isEmpty() && !slot.valueType.isEmpty()
                                         ? valueDeclaredType(slot.valueType)
                                         : QString();
            !declared.isEmpty()) {
            facts.declared = declared;
            facts.form = columnForm(declared);
            facts.comparedNumber = numberConversionOf(declared);
        }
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
    return facts;
}

// A variable's value: searched for in a uniqueidentifier column, or of a date or amount type into a text
// column; false when the rules after these decide.
bool Engine::variableEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                          std::vector<detail::TokenEdit>* edits)
{
    const ColumnForm& form = facts.form;
    const Token& first = texts.tokens[slot.token];
    // a variable of the column's own type holds the column's form already
    if (slot.variable && sameDeclaredType(detail::declaredTypeOf(first), facts.declared))
        return true;
    // a date or an amount goes into a text column as its text ('Ene  1 2020 12:00AM', '10.00')
    if (slot.variable && form.kind == ColumnForm::Free && isCharType(form.typeName)) {
        const QString& type = detail::declaredTypeOf(first);
        const TypeFacts number = typeFacts(type);
        if (isDateType(type) || number.form == TypeFacts::Exact) {
            const int places = number.form != TypeFacts::Exact ? -1
                               : number.money                  ? functions::kMoneyValue
                                                               : number.scale;
            edits->push_back(
                {slot.token,
                 slot.end,
                 {detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("("),
                  detail::raw(QStringLiteral("tsql_convert"), false), detail::op("("),
                  detail::str(QStringLiteral("varchar(max)")), detail::op(","), first, detail::op(","),
                  detail::raw(QStringLiteral("NULL")), detail::op(","),
                  detail::raw(QString::number(places)), detail::op(")"), detail::op(","),
                  detail::str(form.declared), detail::op(")")}});
            return true;
        }
    }
    return false;
}

// An operand of a bound predicate (translate/Binder.h) beside a value of the type `facts` gives: a literal
// read as that type reads what is written into it, anything else converted to it when it ranks above the
// operand's own type.
bool Engine::boundEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                       std::vector<detail::TokenEdit>* edits)
{
    const Token& first = texts.tokens[slot.token];
    if (slot.end == slot.token + 1 && first.kind == Token::String)
        return comparedLiteralEdit(texts, slot, facts, /*text=*/true, edits);
    const QString own = valueDeclaredType(slot.ownType);
    const QString target = comparedConversion(own, facts.declared);
    // (a uniqueidentifier column an earlier build left as it was compares as it did until it is mended: only
    // a variable's or a column's text is read as one beside it)
    if (target.isEmpty() || (facts.form.kind == ColumnForm::Guid && first.kind != Token::Variable &&
                             !slot.ownType.startsWith(QLatin1String("nc"))))
        return true;
    detail::ConversionAround around = detail::conversionAround(target, own, first.spaceBefore);
    edits->push_back({slot.token, slot.token, std::move(around.open), 1});
    edits->push_back({slot.end, slot.end, std::move(around.close), -1});
    return true;
}

// A literal searched for in an amount, uniqueidentifier or date column, read as the column reads what is
// written into it; false when it cannot be.
bool Engine::comparedLiteralEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                                 bool text, std::vector<detail::TokenEdit>* edits)
{
    const ColumnForm& form = facts.form;
    const Token& first = texts.tokens[slot.token];
    // A number text searched for in an amount column is read to its last digit (money at its four
    // places), where SQLite would read it as a double; any other text is left to SQLite as before.
    if (Decimal x; form.kind == ColumnForm::Exact && text && exact::parse(first.text, &x) &&
                   (!form.typeName.endsWith(QLatin1String("money")) || exact::atScale(&x, 4))) {
        edits->push_back({slot.token,
                         slot.end,
                         {detail::raw(exact::needsWideForm(x) ? wideLiteral(x) : exact::text(x),
                                      first.spaceBefore)}});
        return true;
    }
    // A text searched for in a uniqueidentifier column is read as one (8169 when it is none).
    if (form.kind == ColumnForm::Guid && text) {
        Token value = first;
        if (!guidText(first.text, &value.text))
            return fail(errors::guidNotConverted());
        if (value.text != first.text)
            edits->push_back({slot.token, slot.end, {value}});
        return true;
    }
    // Beside a number column a text is converted to its number, or the statement fails (245, 8114,
    // 235) on one that is none.
    if (const QString converted =
            form.typeName == QLatin1String("bit") ? QString() : facts.comparedNumber;
        text && !converted.isEmpty()) {
        edits->push_back(
            {slot.token,
             slot.end,
             {detail::raw(QStringLiteral("tsql_text_number"), first.spaceBefore), detail::op("("),
              first, detail::op(","), detail::str(converted), detail::op(")")}});
        edits->back().with[2].spaceBefore = false;
        return true;
    }
    // A date text searched for is read as the column reads what is written into it.
    if (form.kind != ColumnForm::Date || !text)
        return true;
    Token value = first;
    if (!storedDate(first.text, form.declared, options_->dateOrder, &value.text, options_->language))
        return fail(errors::dateTextNotStored(first.text, form.declared));
    if (value.text != first.text)
        edits->push_back({slot.token, slot.end, {value}});
    return true;
}

// A text or number literal written into the column, in the column's stored form; nothing when tsql_store
// stores it as the statement runs, false when the column cannot hold it.
std::optional<bool> Engine::literalEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot,
                                        const ColumnFacts& facts, bool text, bool number, bool errorsWhenRun,
                                        std::vector<detail::TokenEdit>* edits)
{
    const ColumnForm& form = facts.form;
    const Token& first = texts.tokens[slot.token];
    const size_t length = slot.end - slot.token;
    WrittenValue in;
    in.kind = text ? WrittenValue::Text : WrittenValue::Number;
    in.text = text ? first.text
                   : detail::sqlText(std::vector<Token>(texts.tokens.begin() + qsizetype(slot.token),
                                                        texts.tokens.begin() + qsizetype(slot.end)));
    // an integer into a binary column: its bytes as CONVERT gives them
    bool whole = false;
    const qint64 integer = length == 1 && number && form.binary ? first.text.toLongLong(&whole) : 0;
    if (whole) {
        const QByteArray bytes = functions::integerIntoBinary(integer, form.length, form.padded);
        edits->push_back({slot.token, slot.end,
                          {detail::raw(QLatin1String("X'") + QString::fromLatin1(bytes.toHex()) + QLatin1Char('\''),
                                       first.spaceBefore)}});
        return true;
    }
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
            return true;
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
        edits->push_back({slot.token, slot.end, {value}});
        return true;
    }
    // A trigger's body is made once and fails only when it runs, as the server's does.
    if (!errorsWhenRun) {
        fail(error);
        return false;
    }
    return std::nullopt;
}

// A value written into a sql_variant column keeps the base type its written form gives it, where that is told.
void Engine::variantValueEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot,
                              std::vector<detail::TokenEdit>* edits)
{
    const Token& first = texts.tokens[slot.token];
    const Token& last = texts.tokens[slot.end - 1];
    QString part;
    const bool converted = slot.end - slot.token > 4 && first.text.compare(QLatin1String("tsql_convert"),
                                                                           Qt::CaseInsensitive) == 0 &&
                           texts.tokens[slot.token + 2].kind == Token::String &&
                           texts.tokens[slot.token + 3].isOp(",") && texts.tokens[slot.end - 1].isOp(")");
    if (slot.variable)
        part = QLatin1Char('t') + detail::declaredTypeOf(first);
    else if (converted) // CAST and CONVERT name the type
        part = QLatin1Char('t') + texts.tokens[slot.token + 2].text;
    else if (!slot.valueType.isEmpty())
        part = slot.valueType;
    else if (!slot.numberType.isEmpty())
        part = QLatin1Char('n') + slot.numberType;
    else if (slot.end - slot.token == 1 && first.kind == Token::String && first.upper == QLatin1String("N"))
        part = QStringLiteral("tnvarchar(%1)").arg(std::max<qsizetype>(1, first.text.size()));
    else if (last.kind == Token::Number && literalNumberType(last.text))
        part = QLatin1Char('n') + numberTypeText(literalNumberType(last.text));
    if (part.isEmpty())
        return;
    edits->push_back({slot.token,
                      slot.token,
                      {detail::raw(QStringLiteral("tsql_variant"), first.spaceBefore), detail::op("(")}});
    edits->push_back({slot.end, slot.end, {detail::op(","), detail::str(part), detail::op(")")}});
}

// [from, to) compared in sql_variant's order (functions/VariantFunctions.cpp): by its order key, as the
// sql_variant its typing part `part` makes of it (none: it is one).
void Engine::variantKeyEdit(const ColumnTexts& texts, size_t from, size_t to, const QString& part,
                            std::vector<detail::TokenEdit>* edits)
{
    edits->push_back({from,
                      from,
                      {detail::raw(QStringLiteral("tsql_variant_key"), texts.tokens[from].spaceBefore),
                       detail::op("(")}});
    edits->push_back({to, to, {detail::op(","), detail::str(part), detail::op(")")}});
}

// A comparison with a sql_variant column or variable: SQLite would compare the kept forms' bytes, so both
// sides compare by their order keys, the server's order of families and of base values in each. The column
// itself's slot writes its side and the values compared with it; a text's, its own and its column's. False
// when no side is a sql_variant.
bool Engine::variantCompared(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                             std::vector<detail::TokenEdit>* edits)
{
    const auto variant = [](const QString& type) {
        return type.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0;
    };
    const bool column = variant(facts.declared);
    if (!slot.itself) {
        if (!column || slot.assigned || slot.variable) // a variable beside it: the column's own slot writes it
            return column && !slot.assigned;
        const Token& value = texts.tokens[slot.token];
        if (slot.columnTo > slot.columnFrom)
            variantKeyEdit(texts, slot.columnFrom, slot.columnTo, QString(), edits);
        variantKeyEdit(texts, slot.token, slot.end,
                       QLatin1String(value.kind == Token::Number                    ? "tvarbinary"
                                     : value.upper == QLatin1String("N") ? "tnvarchar"
                                                                         : "tvarchar"),
                       edits);
        return true;
    }
    // a column beside it writes its own side when it is a sql_variant, and this one's too
    if (!column && std::none_of(slot.operands.begin(), slot.operands.end(), [&](const ColumnTexts::Slot::Operand& o) {
            return o.type.startsWith(QLatin1Char('t')) && variant(o.type.mid(1));
        }))
        return false;
    variantKeyEdit(texts, slot.token, slot.end, column ? QString() : QLatin1Char('t') + facts.declared, edits);
    // each value beside it by its type (a part as expressionTypeParts writes it), a column by its declaration,
    // a value of a type not told as its stored form tells it
    for (const ColumnTexts::Slot::Operand& o : slot.operands) {
        QString type = o.type;
        if (type.isEmpty() && !slot.beside.isEmpty()) {
            const QString declared = comparedFacts(texts, slot.besideQualifier, slot.beside, slot.token).declared;
            if (variant(declared) || declared.isEmpty())
                continue;
            type = QLatin1Char('t') + declared;
        }
        variantKeyEdit(texts, o.from, o.to, type, edits);
    }
    return true;
}

// A binary literal beside a text column or into a binary one; false when it is none, or the column is of
// another type.
bool Engine::binaryLiteralEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                               std::vector<detail::TokenEdit>* edits)
{
    const ColumnForm& form = facts.form;
    const Token& first = texts.tokens[slot.token];
    if (!(slot.end - slot.token == 1 && first.kind == Token::Number &&
          first.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)))
        return false;
    int length = 0;
    int scale = -1;
    if (const QString text = slot.compared ? baseType(facts.declared, &length, &scale) : QString();
        isCharType(text)) {
        // beside a text column it converts to the column's type, as the server's precedence says
        edits->push_back({slot.token,
                          slot.end,
                          {detail::raw(QStringLiteral("tsql_convert"), first.spaceBefore), detail::op("("),
                           detail::str(text.startsWith(QLatin1Char('n')) ? QStringLiteral("nvarchar(max)")
                                                                         : QStringLiteral("varchar(max)")),
                           detail::op(","), detail::raw(blobLiteral(first.text)), detail::op(")")}});
        return true;
    }
    if (!isBinaryType(facts.declared))
        return false;
    // A binary column takes a binary literal as its bytes, however short; binary(n) pads it with zeros.
    QString hex = first.text;
    if (form.padded && !slot.compared) {
        hex = first.text.mid(2);
        if (hex.size() % 2)
            hex.prepend(QLatin1Char('0'));
        hex = QLatin1String("0x") + hex.leftJustified(2 * form.length, QLatin1Char('0'));
    }
    edits->push_back({slot.token, slot.end, {detail::raw(blobLiteral(hex), first.spaceBefore)}});
    return true;
}

// The edits that put one slot's value in its column's stored form; false when a literal cannot be held.
bool Engine::slotEdits(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                       bool errorsWhenRun, std::vector<detail::TokenEdit>* edits)
{
    const ColumnForm& form = facts.form;
    const Token& first = texts.tokens[slot.token];
    // a bound operand that is no literal: beside a sql_variant column, that column's own place writes both
    if (slot.bound && !(slot.end == slot.token + 1 && first.kind == Token::String))
        return facts.declared.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0 ||
               boundEdit(texts, slot, facts, edits);
    if ((slot.compared || slot.itself) && variantCompared(texts, slot, facts, edits))
        return true;
    if (slot.variable && variableEdit(texts, slot, facts, edits))
        return true;
    if (!slot.compared && form.sized() && slot.end - slot.token == 1 &&
        !tooLongFor(first, form.length, form.binary).isEmpty()) {
        // ANSI_WARNINGS ON: a longer value is refused, never cut
        if (!errorsWhenRun)
            return fail(errors::dataTruncated());
        return true;
    }
    if (binaryLiteralEdit(texts, slot, facts, edits))
        return true;
    if (slot.itself)
        return true;
    if (slot.bound)
        return boundEdit(texts, slot, facts, edits);
    if (!slot.numberType.isEmpty() && !slot.compared && isCharType(form.typeName)) {
        // a number into a text column is its text, as CAST writes it
        std::vector<Token> open{detail::raw(QStringLiteral("tsql_number_text"), first.spaceBefore),
                                detail::op("(")};
        std::vector<Token> close{detail::op(","), detail::str(slot.numberType), detail::op(")")};
        if (form.sized()) {
            open.insert(open.begin(),
                        {detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("(")});
            close.insert(close.end(), {detail::op(","), detail::str(form.declared), detail::op(")")});
        }
        edits->push_back({slot.token, slot.token, std::move(open)});
        edits->push_back({slot.end, slot.end, std::move(close)});
        return true;
    }
    if (!slot.compared && facts.declared.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0) {
        variantValueEdit(texts, slot, edits);
        return true;
    }
    if (form.kind == ColumnForm::Free && !form.sized())
        return true;
    const size_t length = slot.end - slot.token;
    const bool text = length == 1 && first.kind == Token::String;
    const bool signedNumber = length == 2 && (first.isOp("-") || first.isOp("+")) &&
                              texts.tokens[slot.token + 1].kind == Token::Number;
    const bool number = (length == 1 && first.kind == Token::Number) || signedNumber;
    if (slot.compared)
        return comparedLiteralEdit(texts, slot, facts, text, edits);
    if (text || number)
        if (const std::optional<bool> done = literalEdit(texts, slot, facts, text, number, errorsWhenRun, edits))
            return *done;
    std::vector<Token> closing{detail::op(","), detail::str(form.declared), detail::op(")")};
    if (number && form.kind == ColumnForm::Exact) { // as its text, which keeps the digits a double loses
        std::vector<Token> wrapped{
            detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("("),
            detail::str(detail::sqlText(std::vector<Token>(texts.tokens.begin() + qsizetype(slot.token),
                                                           texts.tokens.begin() + qsizetype(slot.end)))
                            .remove(QLatin1Char(' ')))};
        wrapped.insert(wrapped.end(), closing.begin(), closing.end());
        edits->push_back({slot.token, slot.end, std::move(wrapped)});
        return true;
    }
    // a value of a date type goes into a date column by its parts: its text is its stored form; an integer
    // into a binary column is as many bytes as its type holds
    const QString held = form.kind == ColumnForm::Date || form.binary ? writtenType(slot, first) : QString();
    if (form.kind == ColumnForm::Date && dateKind(held) != DateKind::None)
        closing.insert(closing.end() - 1, {detail::op(","), detail::raw(QStringLiteral("1"))});
    else if (form.binary && typeFacts(held).form == TypeFacts::Integer)
        closing.insert(closing.end() - 1, {detail::op(","), detail::str(held)});
    // Put around the value, so that what is changed inside it (a compared column) stays changed.
    edits->push_back({slot.token,
                     slot.token,
                     {detail::raw(QStringLiteral("tsql_store"), first.spaceBefore), detail::op("(")}});
    edits->push_back({slot.end, slot.end, std::move(closing)});
    return true;
}

// Comparisons, orderings and extremes whose operands may hold amounts past a double, in the layer's exact
// order.
void Engine::orderedValueEdits(const ColumnTexts& texts, bool errorsWhenRun, const Bindings* variables,
                               std::vector<detail::TokenEdit>* edits)
{
    const auto declaredIn = [&](const QString& tables, const QString& column) {
        for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (const ColumnFacts facts = columnFacts(table, column); !facts.declared.isEmpty())
                return facts.declared;
        return QString();
    };
    std::vector<QString> variants; // the type texts of sql_variant columns read
    const auto mayHoldWide = [&](const QString& type) {
        std::optional<NumberType> number;
        QString columnTables;
        QString columnName;
        const auto declared = [&](const QString& tables, const QString& column) {
            columnTables = tables;
            columnName = column;
            QString d = declaredIn(tables, column);
            if (d.compare(QLatin1String("sql_variant"), Qt::CaseInsensitive) == 0 && type.startsWith(u'c'))
                variants.push_back(type);
            return d;
        };
        if (!readNumberType(type, declared, &number) || !mayBeWide(number))
            return false;
        // A column that holds none now keeps SQLite's order, which its index serves; not in a view's or
        // trigger's text, which stays as made while the column changes.
        return errorsWhenRun || !type.startsWith(QLatin1Char('c')) ||
               !holdsNoWide(columnTables + QLatin1Char(',') + texts.orderedTables, columnName);
    };
    const detail::VariableValues values{variables, [&](const QString& type) {
                                            std::optional<NumberType> number;
                                            return readNumberType(type, declaredIn, &number) &&
                                                   number.has_value();
                                        }};
    std::vector<detail::TokenEdit> ordered;
    // what a view's or trigger's text keeps is made once, for every value its variables take
    detail::orderedEdits(texts, mayHoldWide, &ordered, errorsWhenRun ? nullptr : &values,
                         [&](const QString& type) {
                             return std::find(variants.begin(), variants.end(), type) != variants.end();
                         });
    if (ordered.empty() && texts.extremesFrom > 0 && !errorsWhenRun)
        extremesApart(texts, &ordered);
    for (detail::TokenEdit& e : ordered)
        edits->push_back(std::move(e));
}

bool Engine::typedValues(const ColumnTexts& texts, QString* sql, bool errorsWhenRun,
                         const Bindings* variables)
{
    std::vector<detail::TokenEdit> edits;
    schemaMoved();
    for (const ColumnTexts::Slot& slot : texts.places) {
        if (slot.itself && slot.variable) { // a sql_variant value that is no column's, compared
            variantKeyEdit(texts, slot.token, slot.end, QString(), &edits);
            for (const ColumnTexts::Slot::Operand& o : slot.operands)
                variantKeyEdit(texts, o.from, o.to, o.type, &edits);
            continue;
        }
        const ColumnFacts facts = slotFacts(texts, slot);
        if (!facts.declared.isEmpty() && !slotEdits(texts, slot, facts, errorsWhenRun, &edits))
            return false;
    }
    if (!texts.ordered.empty())
        orderedValueEdits(texts, errorsWhenRun, variables, &edits);
    if (edits.empty())
        return true;
    // by place; where a value begins, what goes before it first
    std::stable_sort(edits.begin(), edits.end(), [](const detail::TokenEdit& a, const detail::TokenEdit& b) {
        if (a.from != b.from)
            return a.from < b.from;
        if ((a.from == a.end) != (b.from == b.end))
            return a.from == a.end;
        return a.order < b.order;
    });
    std::vector<Token> changed;
    changed.reserve(texts.tokens.size() + 6 * edits.size());
    size_t at = 0;
    for (detail::TokenEdit& e : edits) {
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

// SQLite reads a lone MIN or MAX off the end of an index that orders its argument, but several together by a
// scan: where an index orders each, each is asked of the table on its own.
void Engine::extremesApart(const ColumnTexts& texts, std::vector<detail::TokenEdit>* out)
{
    const detail::Toks& t = texts.tokens;
    const size_t from = texts.extremesFrom;
    size_t end = t.size();
    while (end > from && t[end - 1].isOp(";"))
        --end;
    const QString table = detail::sqlText(t, from + 1, end);
    for (const ColumnTexts::Ordered& o : texts.ordered)
        if (!orderedByIndex(table, detail::sqlText(t, o.b, o.c)))
            return;
    detail::Toks source(t.begin() + qsizetype(from), t.begin() + qsizetype(end));
    source.front().spaceBefore = true;
    source.push_back(detail::op(")"));
    for (const ColumnTexts::Ordered& o : texts.ordered) {
        out->push_back({o.a, o.a, detail::Toks{detail::op("(", t[o.a].spaceBefore), detail::word("SELECT", false)}});
        out->push_back({o.d, o.d, source});
    }
    out->push_back({from, end, detail::Toks{}});
}

bool Engine::selectInto(const QString& create, const QString& select, const QStringList& types)
{
    // The new table declares each column as its source does (type, collation, nullability), so that it
    // compares, orders and stores as the source; a computed amount is of its type (a decimal quotient at its
    // scale), one whose type the statement's text or tables tell of that type, any other computed column has
    // no type and the database's collation.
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
        } else if (const QString type = types.value(i); !type.isEmpty()) {
            column += QLatin1Char(' ') + type;
            int length = 0;
            int scale = -1;
            if (isCharType(baseType(type, &length, &scale)))
                column += QLatin1String(" COLLATE ") + QLatin1String(kCollation);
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

} // namespace dialect
