// The collation of an expression by SQL Server's precedence: a COLLATE clause's, else its columns' (a function
// of a column, a concatenation, ISNULL or a CASE over it compares as the column does), else the database's;
// two columns of different collations compared give 468. CHARINDEX, REPLACE and PATINDEX search in the
// collation of their operands.

#include "dbaccess/dialect/translate/ImplicitCollation.h"

namespace dialect::detail {

QString databaseCollation()
{
    const DatabaseNames* known = databaseNames();
    return known && !known->defaultCollation.isEmpty() ? known->defaultCollation : QLatin1String(kCollation);
}

QString collationOfClause(const QString& name)
{
    if (name.compare(QLatin1String("DATABASE_DEFAULT"), Qt::CaseInsensitive) == 0)
        return databaseCollation();
    return engineCollationName(name);
}

ImplicitCollations::ImplicitCollations(const Toks& t) : t_(t)
{
    const DatabaseNames* known = databaseNames();
    if (known && known->columnCollation)
        known_ = known;
}

QString ImplicitCollations::columnCollation(const QString& qualifier, const QString& column)
{
    const QString key = qualifier.toLower() + QLatin1Char('.') + column.toLower();
    const auto it = seen_.constFind(key);
    if (it != seen_.constEnd())
        return *it;
    if (!tables_)
        tables_.emplace(t_);
    const QString tables = tables_->candidates(qualifier);
    known_->boundToCollations = true;
    const QString found = tables.isEmpty() ? QString() : known_->columnCollation(tables, column);
    seen_.insert(key, found);
    return found;
}

ExpressionCollation ImplicitCollations::of(size_t from, size_t to)
{
    ExpressionCollation c;
    if (!known_)
        return c;
    const auto note = [&c](const QString& name) {
        if (name.isEmpty() || name.compare(c.name, Qt::CaseInsensitive) == 0)
            return;
        if (c.name.isEmpty())
            c.name = name;
        else if (c.other.isEmpty())
            c.other = name;
    };
    for (size_t k = from; k < to; ++k) {
        const Token& x = t_[k];
        if (x.isOp("(") && k + 1 < to && t_[k + 1].is("SELECT")) {
            const size_t close = matchParen(t_, k);
            if (close == npos)
                break;
            // a query's one value is of its item's collation
            const Range list = selectListRange(t_, k + 1, close);
            if (const auto items = splitCommas(t_, list.first, list.second);
                items.size() == 1 && !(k > from && t_[k - 1].is("EXISTS"))) {
                Range item = items.front();
                selectItemName(t_, &item);
                const ExpressionCollation inner = of(item.first, item.second);
                note(inner.name);
                note(inner.other);
            }
            k = close;
            continue;
        }
        if (x.is("WHEN")) { // a CASE's condition is no part of its value
            for (int depth = 0; k + 1 < to; ++k) {
                const Token& y = t_[k + 1];
                depth += y.isOp("(") || y.is("CASE") ? 1 : y.isOp(")") || y.is("END") ? -1 : 0;
                if (depth == 0 && y.is("THEN"))
                    break;
            }
            continue;
        }
        if (x.is("COLLATE") && k + 1 < to) {
            c = ExpressionCollation{true, t_[k + 1].text, QString()};
            return c;
        }
        if (!x.isName() || isKeyword(x, EndsOperand) || x.is("NULL") || (k + 1 < to && t_[k + 1].isOp("(")) ||
            (k > from && (t_[k - 1].is("AS") || t_[k - 1].isOp("."))))
            continue;
        if (k + 2 < to && t_[k + 1].isOp(".") && t_[k + 2].isName()) {
            while (k + 4 < to && t_[k + 3].isOp(".") && t_[k + 4].isName())
                k += 2; // schema.table.column
            note(columnCollation(x.text, t_[k + 2].text));
            k += 2;
            continue;
        }
        note(columnCollation(QString(), x.text));
    }
    return c;
}

std::optional<SqlError> ImplicitCollations::conflict(const ExpressionCollation& l, const ExpressionCollation& r,
                                                     const Token& op)
{
    if (l.named || r.named)
        return std::nullopt;
    QString left = l.name;
    QString right = !l.other.isEmpty() ? l.other : r.name;
    if (!r.other.isEmpty() && left.isEmpty()) {
        left = r.name;
        right = r.other;
    }
    if (left.isEmpty() || right.isEmpty() || left.compare(right, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QString operation = op.isOp("=") || op.is("IN")        ? QStringLiteral("equal to")
                              : op.isOp("<>") || op.isOp("!=")   ? QStringLiteral("not equal to")
                              : op.isOp("<")                     ? QStringLiteral("less than")
                              : op.isOp(">")                     ? QStringLiteral("greater than")
                              : op.isOp("<=")                    ? QStringLiteral("less than or equal to")
                              : op.is("LIKE")                    ? QStringLiteral("like")
                                                                 : QStringLiteral("greater than or equal to");
    return errors::collationConflict(serverCollationName(left), serverCollationName(right), operation);
}

Toks collatedTextSearches(Toks t)
{
    bool named = false;
    std::vector<size_t> calls;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        const Token& x = t[k];
        if (x.kind != Token::Word)
            continue;
        named = named || x.is("COLLATE");
        if ((x.is("CHARINDEX") || x.is("REPLACE") || x.is("PATINDEX")) && t[k + 1].isOp("(") &&
            !(k > 0 && t[k - 1].isOp(".")))
            calls.push_back(k);
    }
    if (calls.empty())
        return t;
    ImplicitCollations collations(t);
    if (!named && !collations.active())
        return t;
    // from the last, so that the places of the earlier ones hold
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        const size_t k = *it;
        const size_t close = matchParen(t, k + 1);
        if (close == npos)
            continue;
        const auto args = splitCommas(t, k + 2, close);
        if (args.size() < 2)
            continue;
        // the text searched and the text searched for decide, by precedence
        ExpressionCollation c = collations.of(args[0].first, args[0].second);
        const ExpressionCollation second = collations.of(args[1].first, args[1].second);
        if (second.named || (!c.named && c.name.isEmpty()))
            c = second;
        if (const CollationRules r = collationRules(c.name); !r.accentless && !r.caseSensitive)
            continue;
        const char* f = t[k].is("CHARINDEX") ? "tsql_collated_charindex"
                        : t[k].is("REPLACE") ? "tsql_collated_replace"
                                             : "tsql_collated_patindex";
        t[k].text = QLatin1String(f);
        t[k].setUpper(QString::fromLatin1(f).toUpper());
        t.insert(t.begin() + qsizetype(k) + 2, {str(c.name), op(",")});
    }
    return t;
}

} // namespace dialect::detail
