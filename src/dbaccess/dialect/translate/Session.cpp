// The connection's SET options that change how values are read: SET LANGUAGE, SET DATEFORMAT and SET
// DATEFIRST. They live in the engine's SessionOptions, which the translator reads for the literals it reads
// itself and the registered functions read for the values they convert; the program cache keys its
// translations by the date order (Run.cpp).

#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

namespace {

// The languages of the server's catalogue scripts name most: the installation's own and English.
const Language kLanguages[] = {
    {"us_english", "English", DateOrder::Mdy, 7},      {"Español", "Spanish", DateOrder::Dmy, 1},
    {"British", "British English", DateOrder::Dmy, 1}, {"Deutsch", "German", DateOrder::Dmy, 1},
    {"Français", "French", DateOrder::Dmy, 1},         {"Italiano", "Italian", DateOrder::Dmy, 1},
    {"Português", "Portuguese", DateOrder::Dmy, 7},    {"Brasileiro", "Brazilian", DateOrder::Dmy, 7},
};

const std::pair<const char*, DateOrder> kDateOrders[] = {
    {"mdy", DateOrder::Mdy}, {"dmy", DateOrder::Dmy}, {"ymd", DateOrder::Ymd},
    {"ydm", DateOrder::Ydm}, {"myd", DateOrder::Myd}, {"dym", DateOrder::Dym},
};

} // namespace

const Language* findLanguage(const QString& nameOrAlias)
{
    const QString wanted = nameOrAlias.trimmed();
    for (const Language& l : kLanguages)
        if (wanted.compare(QString::fromUtf8(l.name), Qt::CaseInsensitive) == 0 ||
            wanted.compare(QString::fromUtf8(l.alias), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

std::optional<DateOrder> dateOrderNamed(const QString& name)
{
    for (const auto& [text, order] : kDateOrders)
        if (name.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return order;
    return std::nullopt;
}

namespace detail {

// SET IDENTITY_INSERT [db.][schema.]table ON | OFF: one table of the session at a time.
std::optional<Step> identityInsert(const Toks& in)
{
    const Token& last = in.back();
    size_t k = 2;
    const QString table = readStoredName(in, k);
    if (!(last.is("ON") || last.is("OFF")) || !in[in.size() - 2].isName() || k + 1 != in.size())
        return failStep(errors::syntaxNear(last.text));
    const bool on = last.is("ON");
    return nativeStep([table, on](Engine& e) {
        SessionOptions& s = e.options();
        if (e.identityColumn(table).isEmpty()) {
            if (tableColumns(e, table).isEmpty())
                return e.fail(errors::cannotFindObject(errors::native::ObjectNotFound, table));
            return e.fail(errors::noIdentityColumn(table));
        }
        if (!on) {
            if (sameName(s.identityInsert, table))
                s.identityInsert.clear();
            return true;
        }
        if (!s.identityInsert.isEmpty() && !sameName(s.identityInsert, table))
            return e.fail(errors::identityInsertElsewhere(s.identityInsert, table));
        s.identityInsert = realTableName(e, table);
        return true;
    });
}

std::optional<Step> sessionOption(const Toks& in)
{
    if (in.size() >= 4 && in[1].is("IDENTITY_INSERT"))
        return identityInsert(in);
    if (in.size() < 3 || in[2].kind == Token::Variable)
        return std::nullopt;
    // The argument is a word, a bracketed name or a text: SET LANGUAGE [Español], SET DATEFORMAT 'mdy'.
    const QString value = in[2].text;
    if (in.size() == 3 && in[1].is("DATEFORMAT")) {
        const std::optional<DateOrder> order = dateOrderNamed(value);
        if (!order)
            return failStep(errors::invalidDateOrder(value));
        return nativeStep([order = *order](Engine& e) {
            e.options().dateOrder = order;
            return true;
        });
    }
    if (in.size() == 3 && in[1].is("LANGUAGE")) {
        const Language* language = findLanguage(value);
        if (!language)
            return failStep(errors::unknownLanguage(value));
        return nativeStep([language](Engine& e) {
            SessionOptions& s = e.options();
            s.language = QString::fromUtf8(language->name);
            s.dateOrder = language->dateOrder;
            s.dateFirst = language->dateFirst;
            return true;
        });
    }
    return std::nullopt;
}

std::optional<DateOrder> dateOrderSetBy(const Toks& in)
{
    if (in.size() != 3 || in[2].kind == Token::Variable)
        return std::nullopt;
    if (in[1].is("DATEFORMAT"))
        return dateOrderNamed(in[2].text);
    if (in[1].is("LANGUAGE"))
        if (const Language* language = findLanguage(in[2].text))
            return language->dateOrder;
    return std::nullopt;
}

namespace {

// The options a SET of the reading options at k leaves (SET ANSI_NULLS, QUOTED_IDENTIFIER OFF); k moves past
// it. False, with k unmoved, for any other statement.
bool readingSetAt(const Toks& t, size_t& k, TextReading* reading)
{
    size_t j = k + 1;
    bool nulls = false;
    bool quoted = false;
    while (j + 1 < t.size() && t[j].kind == Token::Word) {
        if (t[j].is("ANSI_NULLS"))
            nulls = true;
        else if (t[j].is("QUOTED_IDENTIFIER"))
            quoted = true;
        if (!t[j + 1].isOp(","))
            break;
        j += 2;
    }
    if (j + 1 >= t.size() || !(nulls || quoted) || !(t[j + 1].is("ON") || t[j + 1].is("OFF")))
        return false;
    const bool on = t[j + 1].is("ON");
    if (nulls)
        reading->ansiNulls = on;
    if (quoted)
        reading->quotedIdentifier = on;
    k = j + 2;
    return true;
}

bool nullOrVariable(const Token& t)
{
    return t.is("NULL") || (t.kind == Token::Variable && !t.text.startsWith(QLatin1String("@@")));
}

bool continuesOperand(const Token& t)
{
    static constexpr platform::sql::OpText ops[] = {".", "(", "+", "-", "*", "/", "%", "&", "|", "^"};
    return (t.kind == Token::Op &&
            std::any_of(std::begin(ops), std::end(ops), [&](platform::sql::OpText o) { return t.isOp(o); })) ||
           t.is("COLLATE");
}

// Whether the operand that ends before `op` (a = or <>) stands where a condition is read, not where a
// column, alias, variable or parameter is given its value (SET a = NULL, SELECT @v = x, EXEC p @a = NULL).
bool comparedAt(const Toks& t, size_t op)
{
    size_t j = op;
    while (j > 0) {
        size_t start = j - 1;
        if (t[start].isOp(")")) {
            start = matchParenBack(t, start);
            if (start == npos)
                return false;
            if (start > 0 && t[start - 1].kind == Token::Word)
                --start; // a function's name
        }
        while (start >= 2 && t[start - 1].isOp("."))
            start -= 2;
        if (start == 0)
            return false;
        const Token& before = t[start - 1];
        if (before.kind == Token::Op && continuesOperand(before) && !before.isOp("(") && !before.isOp(".")) {
            j = start - 1;
            continue;
        }
        return before.isOp("(") ||
               before.isOneOf({"WHERE", "AND", "OR", "NOT", "IF", "WHILE", "WHEN", "ON", "HAVING"});
    }
    return false;
}

} // namespace

bool readAsSession(Toks& t, const QString& source, TextReading reading)
{
    bool differs = !reading.isDefault();
    Toks out;
    bool rewrote = false;
    bool spaced = false; // the token after a word put in place of an operator is written apart from it
    for (size_t k = 0; k < t.size(); ++k) {
        if (std::exchange(spaced, false))
            t[k].spaceBefore = true;
        const Token& x = t[k];
        if (x.is("SET") && k + 1 < t.size() && t[k + 1].kind == Token::Word) {
            size_t j = k;
            if (readingSetAt(t, j, &reading)) {
                differs = true;
                if (rewrote)
                    out.insert(out.end(), t.begin() + long(k), t.begin() + long(j));
                k = j - 1;
                continue;
            }
        }
        if (reading.isDefault()) {
            if (rewrote)
                out.push_back(x);
            continue;
        }
        std::optional<Toks> with;
        if (!reading.quotedIdentifier && x.kind == Token::Quoted && x.pos < source.size() &&
            source[x.pos] == QLatin1Char('"')) {
            Token s = x;
            s.kind = Token::String;
            with = Toks{s};
        } else if (!reading.ansiNulls && (x.isOp("=") || x.isOp("<>") || x.isOp("!=")) && k > 0 &&
                   k + 1 < t.size()) {
            // SQL Server: only an operand that is NULL or a variable alone, beside a comparison
            const bool left =
                nullOrVariable(t[k - 1]) && !(k > 1 && continuesOperand(t[k - 2]) && !t[k - 2].isOp("("));
            const bool right = nullOrVariable(t[k + 1]) && !(k + 2 < t.size() && continuesOperand(t[k + 2]));
            if ((left || right) && comparedAt(t, k)) {
                // written where the operator stood
                with = x.isOp("=") ? Toks{word("IS")} : Toks{word("IS"), word("NOT")};
                for (Token& w : *with) {
                    w.pos = x.pos;
                    w.end = x.end;
                    w.line = x.line;
                }
                with->back().spaceBefore = true;
                with->front().spaceBefore = true;
            }
        }
        if (with && !rewrote) {
            out.assign(t.begin(), t.begin() + long(k));
            rewrote = true;
        }
        if (with) {
            out.insert(out.end(), with->begin(), with->end());
            spaced = x.kind == Token::Op;
        } else if (rewrote) {
            out.push_back(x);
        }
    }
    if (rewrote)
        t = std::move(out);
    return differs;
}

} // namespace detail

} // namespace dialect
