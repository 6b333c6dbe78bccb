// What may follow a column's type in CREATE TABLE and ALTER TABLE: the clauses the server reads there. A word
// that starts none of them does not compile, where SQLite would take it as one more word of the type's name.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

bool upperIs(const Token& w, const char* text)
{
    return w.kind == Token::Word && w.upper == QLatin1String(text);
}

// Past a parenthesized group at k; npos when k holds none or it does not close before `to`.
size_t pastGroup(const Toks& t, size_t k, size_t to)
{
    if (k >= to || !t[k].isOp("("))
        return npos;
    const size_t close = matchParen(t, k);
    return close == npos || close >= to ? npos : close + 1;
}

// Past one operand of a default's expression at k (a literal, a signed operand, a group, a call, a name, CASE
// ... END, NEXT VALUE FOR name); npos when none starts there.
size_t pastOperand(const Toks& t, size_t k, size_t to, int depth)
{
    if (k >= to || depth > 64)
        return npos;
    const Token& x = t[k];
    if (x.isOp("-") || x.isOp("+") || x.isOp("~"))
        return pastOperand(t, k + 1, to, depth + 1);
    if (x.isOp("("))
        return pastGroup(t, k, to);
    if (x.kind == Token::Number || x.kind == Token::String || x.kind == Token::NString ||
        x.kind == Token::Variable)
        return k + 1;
    if (x.is("CASE")) {
        for (int open = 0; k < to; ++k) {
            open += t[k].is("CASE") ? 1 : t[k].is("END") ? -1 : 0;
            if (open == 0)
                return k + 1;
        }
        return npos;
    }
    if (x.is("NEXT") && k + 3 < to && t[k + 1].is("VALUE") && t[k + 2].is("FOR")) {
        k += 3;
        QString ignored;
        readObject(t, k, &ignored);
        return k <= to ? k : npos;
    }
    if (!x.isName() && x.kind != Token::TempName)
        return npos;
    // a name of one or more parts, called or not
    ++k;
    while (k + 1 < to && t[k].isOp(".") && t[k + 1].isName())
        k += 2;
    if (k < to && t[k].isOp("("))
        return pastGroup(t, k, to);
    return k;
}

bool binaryOperator(const Token& x)
{
    static constexpr platform::sql::OpText kOperators[] = {"+", "-", "*", "/", "%", "&", "|", "^"};
    for (const platform::sql::OpText o : kOperators)
        if (x.isOp(o))
            return true;
    return false;
}

// Past a default's expression at k: operands joined by arithmetic and bit operators.
size_t pastExpression(const Toks& t, size_t k, size_t to)
{
    k = pastOperand(t, k, to, 0);
    while (k != npos && k + 1 < to && binaryOperator(t[k]))
        k = pastOperand(t, k + 1, to, 0);
    return k;
}

// Past WITH FILLFACTOR = n, WITH (options) and ON filegroup after a key; k when none is there.
size_t pastKeyOptions(const Toks& t, size_t k, size_t to)
{
    for (;;) {
        if (k + 3 < to && t[k].is("WITH") && t[k + 1].is("FILLFACTOR") && t[k + 2].isOp("=")) {
            k += 4;
        } else if (k + 1 < to && t[k].is("WITH") && t[k + 1].isOp("(")) {
            const size_t past = pastGroup(t, k + 1, to);
            if (past == npos)
                return k;
            k = past;
        } else if (k + 1 < to && t[k].is("ON") && t[k + 1].isName() && !t[k + 1].is("DELETE") &&
                   !t[k + 1].is("UPDATE")) {
            k += 2;
            if (const size_t past = pastGroup(t, k, to); past != npos)
                k = past;
        } else {
            return k;
        }
    }
}

// Past one clause at k; npos when no clause starts there.
size_t pastClause(const Toks& t, size_t k, size_t to)
{
    const Token& w = t[k];
    const auto next = [&](size_t j, const char* word) {
        return j < to && t[j].kind == Token::Word && t[j].upper == QLatin1String(word);
    };
    if (w.is("NULL") || w.is("ROWGUIDCOL") || w.is("PERSISTED") || upperIs(w, "SPARSE") ||
        upperIs(w, "FILESTREAM") || upperIs(w, "HIDDEN"))
        return k + 1;
    if (w.is("NOT") && next(k + 1, "NULL"))
        return k + 2;
    if (w.is("NOT") && next(k + 1, "FOR") && next(k + 2, "REPLICATION"))
        return k + 3;
    if (w.is("COLLATE") && k + 1 < to && t[k + 1].isName())
        return k + 2;
    if (w.is("CONSTRAINT") && k + 1 < to && t[k + 1].isName())
        return k + 2;
    if (w.is("DEFAULT")) {
        const size_t past = pastExpression(t, k + 1, to);
        if (past != npos && next(past, "WITH") && next(past + 1, "VALUES"))
            return past + 2;
        return past;
    }
    if (w.is("IDENTITY")) {
        const size_t past = pastGroup(t, k + 1, to);
        return past == npos ? k + 1 : past;
    }
    // a key, or INDEX name [CLUSTERED | NONCLUSTERED] [(columns)]
    if (w.is("PRIMARY") || w.is("UNIQUE") || (w.is("INDEX") && k + 1 < to && t[k + 1].isName())) {
        k += w.is("INDEX") ? 2 : 1;
        if (w.is("PRIMARY")) {
            if (!next(k, "KEY"))
                return npos;
            ++k;
        }
        if (next(k, "CLUSTERED") || next(k, "NONCLUSTERED"))
            ++k;
        if (const size_t past = pastGroup(t, k, to); past != npos)
            k = past;
        return pastKeyOptions(t, k, to);
    }
    if (w.is("CHECK")) {
        if (next(k + 1, "NOT") && next(k + 2, "FOR") && next(k + 3, "REPLICATION"))
            k += 3;
        return pastGroup(t, k + 1, to);
    }
    if (w.is("FOREIGN") && next(k + 1, "KEY"))
        return k + 2;
    if (w.is("REFERENCES")) {
        ++k;
        if (k >= to || !t[k].isName())
            return npos;
        QString ignored;
        readObject(t, k, &ignored);
        if (const size_t past = pastGroup(t, k, to); past != npos)
            k = past;
        while (next(k, "ON") && (next(k + 1, "DELETE") || next(k + 1, "UPDATE"))) {
            k += 2;
            if (next(k, "NO") && next(k + 1, "ACTION"))
                k += 2;
            else if (next(k, "CASCADE"))
                k += 1;
            else if (next(k, "SET") && (next(k + 1, "NULL") || next(k + 1, "DEFAULT")))
                k += 2;
            else
                return npos;
        }
        return k;
    }
    if (w.is("WITH") || w.is("ON")) {
        const size_t past = pastKeyOptions(t, k, to);
        return past == k ? npos : past;
    }
    // MASKED WITH (FUNCTION = '...'), ENCRYPTED WITH (...)
    if ((upperIs(w, "MASKED") || upperIs(w, "ENCRYPTED")) && next(k + 1, "WITH"))
        return pastGroup(t, k + 2, to);
    // GENERATED ALWAYS AS ROW START | END
    if (w.is("GENERATED") && next(k + 1, "ALWAYS") && next(k + 2, "AS") && next(k + 3, "ROW") &&
        (next(k + 4, "START") || next(k + 4, "END")))
        return k + 5;
    return npos;
}

} // namespace

std::vector<QStringList> keysIgnoringDuplicates(const Toks& t, Range item, bool column)
{
    std::vector<QStringList> keys;
    const size_t to = item.second;
    for (size_t k = item.first; k < to; ++k) {
        if (t[k].isOp("(")) { // a default's or check's expression
            if (const size_t close = matchParen(t, k); close != npos && close < to)
                k = close;
            continue;
        }
        const bool primary = t[k].is("PRIMARY") && k + 1 < to && t[k + 1].is("KEY");
        if (!primary && !t[k].is("UNIQUE"))
            continue;
        size_t j = k + (primary ? 2 : 1);
        if (j < to && (t[j].is("CLUSTERED") || t[j].is("NONCLUSTERED")))
            ++j;
        QStringList columns;
        if (j < to && t[j].isOp("(")) {
            const size_t close = matchParen(t, j);
            if (close == npos || close >= to)
                break;
            for (const Range& part : splitCommas(t, j + 1, close))
                if (part.first < part.second)
                    columns << t[part.first].text;
            j = close + 1;
        } else if (column) {
            columns << t[item.first].text;
        }
        const size_t past = pastKeyOptions(t, j, to);
        for (size_t o = j; o + 2 < past; ++o)
            if (upperIs(t[o], "IGNORE_DUP_KEY") && t[o + 1].isOp("=") && t[o + 2].is("ON") && !columns.isEmpty())
                keys.push_back(columns);
        k = past > j ? past - 1 : j - 1;
    }
    return keys;
}

size_t pastDefaultValue(const Toks& t, size_t k, size_t to)
{
    return pastExpression(t, k, to);
}

// The first token in [from, to), the tokens after a column's type, that starts none of the clauses the server
// reads there (NULL, DEFAULT, IDENTITY, keys, CHECK, REFERENCES, COLLATE ...); npos when every one does.
size_t strayColumnToken(const Toks& t, size_t from, size_t to)
{
    for (size_t k = from; k < to;) {
        const size_t past = pastClause(t, k, to);
        if (past == npos || past <= k)
            return k;
        k = past;
    }
    return npos;
}

std::optional<SqlError> strayInColumns(const Toks& t, const std::vector<Range>& items)
{
    for (const Range& it : items) {
        // ADD COLUMN is SQLite's spelling, which the surface's gate answers
        if (it.first + 1 >= it.second || startsTableConstraint(t[it.first]) || t[it.first].is("DEFAULT") ||
            t[it.first].is("COLUMN") || t[it.first + 1].is("AS"))
            continue;
        const TypeInfo type = readType(t, it.first + 1, it.second);
        // a type named with its schema is read no further here
        if (type.sql.isEmpty() || (type.end < it.second && t[type.end].isOp(".")))
            continue;
        if (const size_t stray = strayColumnToken(t, type.end, it.second); stray != npos)
            return errors::syntaxNear(t[stray].text);
    }
    return std::nullopt;
}

} // namespace dialect::detail
