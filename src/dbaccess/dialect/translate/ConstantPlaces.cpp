// Names where only a constant may stand: a column's DEFAULT in CREATE or ALTER TABLE, CREATE DEFAULT's value
// and CREATE RULE's condition. The server compiles these before any row exists, so a column named there is
// 128.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

bool upperIsOneOf(const Token& x, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) {
        return x.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    });
}

// A word of the expression's own grammar or a function the server calls without parentheses.
bool expressionWord(const Token& x)
{
    return x.kind == Token::Word &&
           (x.isOneOf({"NULL", "CASE", "WHEN", "THEN", "ELSE", "END", "AND", "OR", "NOT", "IS", "IN"}) ||
            x.isOneOf({"LIKE", "BETWEEN", "ESCAPE", "AS", "COLLATE", "USER", "SYSTEM_USER"}) ||
            x.isOneOf({"SESSION_USER", "CURRENT_USER", "CURRENT_TIMESTAMP"}));
}

// The first name of [from, to) that reads a column, or npos: names of calls, types, dateparts, collations and
// sequences are none.
size_t columnName(const Toks& t, size_t from, size_t to)
{
    for (size_t j = from; j < to; ++j) {
        const Token& x = t[j];
        if (x.is("SELECT"))
            return npos; // a subquery is refused for itself
        if (upperIsOneOf(x, {"NEXT"}) && j + 2 < to && upperIsOneOf(t[j + 1], {"VALUE"}) &&
            t[j + 2].is("FOR")) {
            j += 3;
            while (j + 1 < to && t[j + 1].isOp("."))
                j += 2;
            continue;
        }
        if (!(x.kind == Token::Word || x.kind == Token::Quoted) || expressionWord(x))
            continue;
        if (j + 1 < to && (t[j + 1].isOp("(") || t[j + 1].isOp(".")))
            continue;
        const Token* before = j > from ? &t[j - 1] : nullptr;
        if (before && (before->is("AS") || before->is("COLLATE") || before->isOp(".")))
            continue;
        if (before && before->isOp("(") && j >= from + 2 &&
            upperIsOneOf(t[j - 2], {"CONVERT", "TRY_CONVERT", "DATEADD", "DATEDIFF", "DATEDIFF_BIG",
                                    "DATEPART", "DATENAME", "DATETRUNC", "DATE_BUCKET"}))
            continue;
        // a type's size, varchar(max), and an ODBC escape's {fn ...}
        if (before && ((before->isOp("(") && upperIsOneOf(x, {"MAX"})) ||
                       (before->isOp("{") && upperIsOneOf(x, {"FN"}))))
            continue;
        return j;
    }
    return npos;
}

} // namespace

std::optional<SqlError> columnInConstantPlace(const Toks& t, size_t from, size_t to, size_t k)
{
    size_t first = npos;
    size_t end = to;
    if (k == from + 1 && t[from].is("CREATE")) {
        // CREATE RULE | DEFAULT name AS ...: all that follows AS
        const size_t as = findTop(t, k + 1, to, "AS");
        if (as == npos)
            return std::nullopt;
        first = as + 1;
    } else if (t[k].is("DEFAULT") && from + 1 < to && (t[from].is("CREATE") || t[from].is("ALTER")) &&
               t[from + 1].is("TABLE") && !t[k - 1].is("SET")) { // a foreign key's ON DELETE SET DEFAULT
        first = k + 1;
        end = pastDefaultValue(t, first, to);
        if (end == npos)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const size_t name = columnName(t, first, end);
    if (name == npos)
        return std::nullopt;
    return errors::columnNotPermitted(t[name].text);
}

} // namespace dialect::detail
