// A CHECK's or foreign key's state in its table's text: enabled, disabled (NOCHECK) or not trusted, marked in
// the clause itself so the stored text keeps it.

#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>

namespace dialect {

namespace {

using detail::Toks;

// The keyword token of a CHECK or FOREIGN KEY clause (CHECK, FOREIGN or REFERENCES); t.size() when none.
size_t keyword(const Toks& t)
{
    size_t k = 0;
    while (k < t.size() && !t[k].is("CHECK") && !t[k].is("FOREIGN") && !t[k].is("REFERENCES"))
        ++k;
    return k;
}

// A CHECK clause's expression as SQLite reads it, a disabled one's own (behind "1 OR"); empty when none.
QString checkExpression(const QString& clause)
{
    const LexResult lr = tokenize(clause);
    const Toks& t = lr.tokens;
    const size_t k = keyword(t);
    if (k + 1 >= t.size() || !t[k].is("CHECK") || !t[k + 1].isOp("("))
        return QString();
    const size_t close = detail::matchParen(t, k + 1);
    if (close == detail::npos)
        return QString();
    if (clause.contains(QLatin1String(kNoCheckMark)) && close > k + 5 &&
        t[k + 2].text == QLatin1String("1") && t[k + 3].is("OR") && t[k + 4].isOp("(") &&
        detail::matchParen(t, k + 4) == close - 1)
        return clause.mid(t[k + 4].pos, t[close - 1].end - t[k + 4].pos);
    return clause.mid(t[k + 1].pos, t[close].end - t[k + 1].pos);
}

// The table's stored text made `edited`, where that changes it.
bool writeText(Engine& e, const QString& stored, const QString& sql, const QString& edited)
{
    const auto write = [&](QString& text, const LexResult&) {
        text = edited;
        return true;
    };
    return edited == sql || patchTable(e, stored, write, TableRows::AsTheyAre);
}

} // namespace

QString clauseInState(QString clause, bool disabled, bool notTrusted)
{
    const QString expression = checkExpression(clause);
    for (const char* mark : {kNoCheckMark, kNotTrustedMark}) {
        clause.remove(QLatin1Char(' ') + QLatin1String(mark));
        clause.remove(QLatin1String(mark));
    }
    const LexResult lr = tokenize(clause);
    const Toks& t = lr.tokens;
    const size_t k = keyword(t);
    if (k >= t.size())
        return clause;
    if (!expression.isEmpty()) {
        const size_t close = detail::matchParen(t, k + 1);
        clause.replace(t[k + 1].pos, t[close].end - t[k + 1].pos,
                       disabled ? QLatin1String("(1 OR ") + expression + QLatin1Char(')') : expression);
    }
    if (disabled || notTrusted)
        clause.insert(t[k].end, QLatin1Char(' ') + QLatin1String(disabled ? kNoCheckMark : kNotTrustedMark));
    return clause;
}

bool setConstraintState(Engine& e, const QString& table, const QString& name, bool disabled, bool notTrusted)
{
    QString sql;
    QString stored;
    if (!storedTableSql(e, table, &sql, &stored))
        return false;
    for (const StoredConstraint& c : tableConstraints(stored, sql)) {
        if (!detail::sameName(c.name, name) ||
            (c.xtype != QLatin1String("C") && c.xtype != QLatin1String("F")))
            continue;
        return writeText(e, stored, sql,
                         sql.left(c.from) +
                             clauseInState(sql.mid(c.from, c.to - c.from), disabled, notTrusted) +
                             sql.mid(c.to));
    }
    return e.fail(errors::constraintMissing(name));
}

bool switchConstraints(Engine& e, const QString& table, const QStringList& names, bool enable, bool withCheck)
{
    QString sql;
    QString stored;
    if (!storedTableSql(e, table, &sql, &stored))
        return false;
    const std::vector<StoredConstraint> all = tableConstraints(stored, sql);
    const auto switchable = [](const StoredConstraint& c) {
        return c.xtype == QLatin1String("C") || c.xtype == QLatin1String("F");
    };
    std::vector<StoredConstraint> chosen;
    for (const StoredConstraint& c : all)
        if (names.isEmpty() && switchable(c))
            chosen.push_back(c);
    for (const QString& n : names) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const StoredConstraint& c) {
            return switchable(c) && detail::sameName(c.name, n);
        });
        if (it == all.end())
            return e.fail(errors::constraintMissing(n));
        chosen.push_back(*it);
    }
    const std::vector<ForeignKey> keys = foreignKeysOf(stored, sql);
    const auto keyOf = [&](const StoredConstraint& c) {
        return std::find_if(keys.begin(), keys.end(), [&](const ForeignKey& k) { return k.name == c.name; });
    };
    // the rows first: nothing changes when one breaks a constraint
    for (const StoredConstraint& c : chosen) {
        if (!enable || !withCheck)
            break;
        QVariant bad;
        if (c.xtype == QLatin1String("F")) {
            const auto k = keyOf(c);
            if (k != keys.end() && !rowsKeepKey(e, *k))
                return false;
        } else {
            const QString expression = checkExpression(sql.mid(c.from, c.to - c.from));
            if (!expression.isEmpty() && !e.value(QStringLiteral("SELECT 1 FROM main.%1 WHERE NOT %2 LIMIT 1")
                                                      .arg(quoteIdent(stored), expression),
                                                  {}, &bad))
                return false;
            if (bad.isValid())
                return e.fail(errors::keyConflict("ALTER TABLE", "CHECK", c.name, e.context().databaseName,
                                                  stored, c.column));
        }
    }
    std::sort(chosen.begin(), chosen.end(),
              [](const StoredConstraint& a, const StoredConstraint& b) { return a.from > b.from; });
    QString edited = sql;
    for (const StoredConstraint& c : chosen) {
        const bool notTrusted = !enable || (!withCheck && c.notTrusted);
        edited.replace(c.from, c.to - c.from,
                       clauseInState(sql.mid(c.from, c.to - c.from), !enable, notTrusted));
    }
    Savepoint sp(e);
    bool ok = writeText(e, stored, sql, edited);
    for (const StoredConstraint& c : chosen) {
        const auto k = keyOf(c);
        if (!ok || k == keys.end())
            continue;
        ForeignKey now = *k;
        now.disabled = !enable;
        ok = makeForeignKeyTriggers(e, now);
    }
    return sp.end(ok);
}

} // namespace dialect
