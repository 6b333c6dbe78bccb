// Constraints read off a stored CREATE TABLE text (tableConstraints), the kind of key an added unique index
// stands for (indexConstraintType) and an identity's seed and increment (readIdentityMark): the texts alone,
// no connection.

#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/text/Tokens.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace dialect {

namespace {

using detail::Range;
using detail::Toks;

// A deterministic stand-in for the random part of the names SQL Server gives unnamed constraints.
QString nameHash(const QString& text, int digits)
{
    quint64 h = 1469598103934665603ULL;
    for (QChar c : text) {
        h ^= c.toUpper().unicode();
        h *= 1099511628211ULL;
    }
    return QStringLiteral("%1").arg(h, 16, 16, QLatin1Char('0')).right(digits).toUpper();
}

} // namespace

QString systemConstraintName(const QString& xtype, const QString& storedTable, const QString& column,
                             const QString& seed)
{
    // the table's name within its schema
    const QString table = detail::nameOfStored(storedTable);
    if (xtype == QLatin1String("PK") || xtype == QLatin1String("UQ"))
        return QStringLiteral("%1__%2__%3").arg(xtype, table.left(8), nameHash(seed, 16));
    // the table's and the column's names share 14 characters, 9 and 5 (a foreign key's 13, 8 and 5), a
    // shorter one leaving the rest to the other
    const int tableShare = xtype == QLatin1String("F") ? 8 : 9;
    const QString tablePart = table.left(tableShare + std::max(0, 5 - int(column.size())));
    const QString columnPart = column.left(5 + std::max(0, tableShare - int(table.size())));
    const QString kind = xtype == QLatin1String("D")   ? QStringLiteral("DF")
                         : xtype == QLatin1String("C") ? QStringLiteral("CK")
                                                       : QStringLiteral("FK");
    return columnPart.isEmpty()
               ? QStringLiteral("%1__%2__%3").arg(kind, tablePart, nameHash(seed, 8))
               : QStringLiteral("%1__%2__%3__%4").arg(kind, tablePart, columnPart, nameHash(seed, 8));
}

namespace {

// A default's or check's expression as SQL Server shows it: in parentheses, names in brackets, each constant
// in parentheses of its own, operators without spaces.
QString shownDefinition(QString expr)
{
    const auto unwrapped = [&expr]() {
        expr = expr.trimmed();
        while (expr.startsWith(QLatin1Char('(')) && expr.endsWith(QLatin1Char(')'))) {
            const LexResult lr = tokenize(expr);
            if (lr.tokens.empty() || detail::matchParen(lr.tokens, 0) != lr.tokens.size() - 1)
                break;
            expr = expr.mid(1, expr.size() - 2).trimmed();
        }
    };
    unwrapped();
    // a default the layer puts through its column's rule, as it was written
    if (expr.startsWith(QLatin1String("tsql_store(")) && expr.endsWith(QLatin1Char(')'))) {
        if (const qsizetype type = expr.lastIndexOf(QLatin1String(", '")); type > 0) {
            expr = expr.mid(11, type - 11);
            unwrapped();
        }
    }
    static const QRegularExpression kDivisor(QStringLiteral("tsql_divisor\\(([^()]*)\\)"));
    expr.replace(kDivisor, QStringLiteral("\\1"));
    // the calls the layer wrote for the clock, as they were written
    expr.replace(QLatin1String("strftime('%Y-%m-%dT%H:%M:%f','now','localtime')"),
                 QLatin1String("getdate()"));
    expr.replace(QLatin1String("strftime('%Y-%m-%dT%H:%M:%f','now')"), QLatin1String("getutcdate()"));
    static const QRegularExpression kClock(
        QStringLiteral("tsql_now\\s*\\(\\s*'(\\w+)'\\s*,\\s*'[^']*'\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    expr.replace(kClock, QStringLiteral("\\1()"));
    expr.replace(QLatin1String("tsql_check_now(0)"), QLatin1String("getdate()"));
    expr.replace(QLatin1String("tsql_check_now(1)"), QLatin1String("getutcdate()"));
    static const QSet<QString> kWords = {
        QStringLiteral("AND"),  QStringLiteral("OR"),    QStringLiteral("NOT"),  QStringLiteral("IS"),
        QStringLiteral("NULL"), QStringLiteral("LIKE"),  QStringLiteral("IN"),   QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"), QStringLiteral("WHEN"),  QStringLiteral("THEN"), QStringLiteral("ELSE"),
        QStringLiteral("END"),  QStringLiteral("ESCAPE")};
    const LexResult lr = tokenize(expr);
    const Toks& t = lr.tokens;
    QString out;
    const auto word = [&](const QString& w) {
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char('(')))
            out += QLatin1Char(' ');
        out += w + QLatin1Char(' ');
    };
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& w = t[k];
        const bool unaryMinus = w.isOp("-") && k + 1 < t.size() && t[k + 1].kind == Token::Number &&
                                (k == 0 || t[k - 1].kind == Token::Op || t[k - 1].kind == Token::Word);
        if (w.isOp("(") && k + 2 < t.size() && t[k + 1].kind == Token::Number && t[k + 2].isOp(")")) {
            out += QLatin1Char('(') + t[k + 1].text + QLatin1Char(')');
            k += 2;
        } else if (unaryMinus) {
            out += QLatin1String("(-") + t[k + 1].text + QLatin1Char(')');
            ++k;
        } else if (w.kind == Token::Number) {
            out += QLatin1Char('(') + w.text + QLatin1Char(')');
        } else if (w.kind == Token::String) {
            out += quoteLiteral(w.text);
        } else if (w.kind == Token::NString) {
            out += QLatin1Char('N') + quoteLiteral(w.text);
        } else if (w.kind == Token::Word && kWords.contains(w.upper)) {
            word(w.upper);
        } else if ((w.kind == Token::Word || w.kind == Token::Quoted) &&
                   !(k + 1 < t.size() && t[k + 1].isOp("("))) {
            out += QLatin1Char('[') + w.text + QLatin1Char(']');
        } else {
            if (w.isOp(")") && out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            out += w.text;
        }
    }
    return QLatin1Char('(') + out.trimmed() + QLatin1Char(')');
}

// The end of the term a column's DEFAULT takes: a literal, a signed number, a word or a parenthesis.
size_t defaultEnd(const Toks& t, size_t k, size_t to)
{
    if (k >= to)
        return to;
    if (t[k].isOp("(")) {
        const size_t close = detail::matchParen(t, k);
        return close == detail::npos ? to : close + 1;
    }
    if ((t[k].isOp("-") || t[k].isOp("+")) && k + 1 < to)
        return k + 2;
    if (t[k].kind == Token::Word && k + 1 < to && t[k + 1].isOp("(")) {
        const size_t close = detail::matchParen(t, k + 1);
        return close == detail::npos ? to : close + 1;
    }
    return k + 1;
}

} // namespace

QString lateDefault(const QString& columnSql)
{
    const LexResult lr = tokenize(columnSql);
    const Toks& t = lr.tokens;
    const size_t at = detail::findTop(t, 0, t.size(), "DEFAULT");
    if (at == detail::npos || at + 1 >= t.size())
        return columnSql;
    const size_t end = defaultEnd(t, at + 1, t.size());
    QString sql = columnSql;
    sql.insert(t[end - 1].end, QLatin1String(" COLLATE BINARY)"));
    sql.insert(t[at + 1].pos, QLatin1Char('(') + QLatin1String(kLateDefaultMark));
    return sql;
}

QString withComputedTypeMark(QString columnSql, qsizetype nameEnd, const QString& type)
{
    return columnSql.insert(nameEnd, QLatin1Char(' ') + QLatin1String(kComputedTypeMarkStart) + type +
                                         QLatin1String("*/"));
}

QString computedTypeMark(const QString& tableSql, const QString& column)
{
    const QLatin1String start(kComputedTypeMarkStart);
    for (qsizetype at = tableSql.indexOf(start); at >= 0; at = tableSql.indexOf(start, at + 1)) {
        const qsizetype end = tableSql.indexOf(QLatin1String("*/"), at);
        // the name the mark follows, as the table text writes it
        qsizetype nameEnd = at;
        while (nameEnd > 0 && tableSql[nameEnd - 1].isSpace())
            --nameEnd;
        const QChar close = nameEnd > 0 ? tableSql[nameEnd - 1] : QChar();
        const QChar open = close == u'"' ? u'"' : close == u']' ? u'[' : close == u'`' ? u'`' : QChar();
        qsizetype nameStart = nameEnd - (open.isNull() ? 0 : 1);
        while (nameStart > 0 && (open.isNull() ? (tableSql[nameStart - 1].isLetterOrNumber() ||
                                                  tableSql[nameStart - 1] == u'_' || tableSql[nameStart - 1] == u'@' ||
                                                  tableSql[nameStart - 1] == u'#' || tableSql[nameStart - 1] == u'$')
                                               : tableSql[nameStart - 1] != open))
            --nameStart;
        const QString name = open.isNull() ? tableSql.mid(nameStart, nameEnd - nameStart)
                                           : tableSql.mid(nameStart, nameEnd - 1 - nameStart);
        if (end > at && detail::sameName(name, column))
            return tableSql.mid(at + start.size(), end - at - start.size());
    }
    return {};
}

namespace {

bool constraintWord(const Token& w)
{
    for (const ListedWord word : WordList{"CONSTRAINT", "PRIMARY", "UNIQUE", "DEFAULT", "CHECK", "REFERENCES", "NOT",
                             "NULL", "COLLATE", "GENERATED", "AS", "FOREIGN"})
        if (w.is(word))
            return true;
    return false;
}

// Where a constraint's clause ends inside its item: at the next clause at depth 0.
size_t clauseEnd(const Toks& t, size_t k, size_t to)
{
    for (; k < to; ++k) {
        if (t[k].isOp("(")) {
            const size_t close = detail::matchParen(t, k);
            if (close == detail::npos)
                return to;
            k = close;
            continue;
        }
        if (constraintWord(t[k]))
            return k;
    }
    return to;
}

bool hasMark(const QString& sql, int from, int to, const char* mark)
{
    return QStringView(sql).mid(from, to - from).contains(QLatin1String(mark));
}

void readMarks(const QString& sql, StoredConstraint& c)
{
    c.disabled = hasMark(sql, c.from, c.to, kNoCheckMark);
    c.notTrusted = c.disabled || hasMark(sql, c.from, c.to, kNotTrustedMark);
}

// Past REFERENCES' table, its columns and its ON DELETE / ON UPDATE actions (read into `actions`), whose
// words would otherwise read as clauses of their own (SET NULL, SET DEFAULT).
size_t referencesEnd(const Toks& t, size_t k, size_t to, int actions[2])
{
    while (k < to && (t[k].isOp(".") || (k > 0 && t[k - 1].isOp("."))))
        ++k;
    if (k < to && t[k].isOp("(")) {
        const size_t close = detail::matchParen(t, k);
        k = close == detail::npos ? to : close + 1;
    }
    while (k + 2 < to && t[k].is("ON") && (t[k + 1].is("DELETE") || t[k + 1].is("UPDATE"))) {
        int& action = actions[t[k + 1].is("DELETE") ? 0 : 1];
        k += 2;
        if (t[k].is("CASCADE")) {
            action = 1;
            k += 1;
        } else if (k + 1 < to && t[k].is("SET")) {
            action = t[k + 1].is("NULL") ? 2 : 3;
            k += 2;
        } else {
            action = 0;
            k += (k + 1 < to && t[k].is("NO")) ? 2 : 1;
        }
    }
    return std::min(k, to);
}

// The constraints of one table's text, read in order.
struct ConstraintReader {
    const QString& table;
    const QString& sql;
    const Toks& t;
    std::vector<StoredConstraint>& out;
    // An unnamed constraint's name comes from what it is, never from its place: dropping another leaves it.
    QStringList seeds;
    int ordinal = 0;

    // The name of an unnamed constraint of kind `xtype` over [from, to).
    QString systemName(const QString& xtype, const QString& column, size_t from, size_t to,
                       const QString& definition)
    {
        QString seed = table + QLatin1Char('.') + column + QLatin1Char('.') + xtype;
        if (xtype == QLatin1String("C"))
            seed += QLatin1Char('.') + definition;
        else if (xtype != QLatin1String("D") && xtype != QLatin1String("PK"))
            for (size_t k = from; k < to; ++k)
                seed += QLatin1Char(' ') + t[k].text;
        const auto again = seeds.count(seed);
        seeds << seed;
        // a table's foreign key is named after its first column
        const QString named = column.isEmpty() && xtype == QLatin1String("F") && t[from].is("FOREIGN") &&
                                      from + 3 < to && t[from + 2].isOp("(")
                                  ? t[from + 3].text
                                  : column;
        return systemConstraintName(xtype, table, named, seed + QString::number(again));
    }

    // One constraint over the tokens [from, to).
    void add(const QString& name, const char* xtype, const QString& column, int colId, size_t from, size_t to,
             QString definition, QString referenced)
    {
        StoredConstraint c;
        c.systemNamed = name.isEmpty();
        c.xtype = QLatin1String(xtype);
        c.name = c.systemNamed ? systemName(c.xtype, column, from, to, definition) : name;
        c.column = column;
        c.columnId = colId;
        c.definition = std::move(definition);
        c.referenced = std::move(referenced);
        c.from = t[from].pos;
        c.to = t[to - 1].end;
        c.ordinal = ordinal++;
        c.key = c.name.toLower();
        out.push_back(std::move(c));
    }

    // The constraint clause whose word is at `k` (from `from`, named `pending` when not empty) of a column
    // (`column`, `columnId`) or of the table; its end, npos when the word begins none.
    size_t clause(Range item, size_t k, size_t from, const QString& pending, const QString& column, int columnId,
                  bool tableLevel)
    {
        const Token& w = t[k];
        if (w.is("PRIMARY") || w.is("UNIQUE")) {
            const size_t end = clauseEnd(t, k + (w.is("PRIMARY") ? 2 : 1), item.second);
            const int textEnd = end < t.size() ? t[end].pos : int(sql.size());
            if (!(w.is("PRIMARY") && pending.isEmpty() &&
                  sql.mid(w.pos, textEnd - w.pos).contains(QLatin1String(kRowNumberMark))))
                add(pending, w.is("PRIMARY") ? "PK" : "UQ", QString(), 0, from, end, QString(), QString());
            return end;
        }
        if (w.is("DEFAULT") && !tableLevel) {
            const size_t end = defaultEnd(t, k + 1, item.second);
            if (pending.startsWith(QLatin1String(kBoundDefaultPrefix)))
                return end;
            // a late default shows as it was written
            const bool late = end >= k + 5 && hasMark(sql, t[k + 1].pos, t[k + 2].pos, kLateDefaultMark);
            add(pending, "D", column, columnId, from, end,
                shownDefinition(late ? detail::sqlText(t, k + 2, end - 3) : detail::sqlText(t, k + 1, end)),
                QString());
            return end;
        }
        if (w.is("CHECK") && k + 1 < item.second && t[k + 1].isOp("(")) {
            const size_t close = detail::matchParen(t, k + 1);
            const size_t end = close == detail::npos ? item.second : close + 1;
            const bool off = hasMark(sql, t[from].pos, t[end - 1].end, kNoCheckMark);
            // a disabled check keeps its expression behind "1 OR"
            const bool wrapped = off && k + 4 < end && t[k + 2].text == QLatin1String("1") && t[k + 3].is("OR") &&
                                 t[k + 4].isOp("(");
            add(pending, "C", tableLevel ? QString() : column, tableLevel ? 0 : columnId, from, end,
                shownDefinition(wrapped ? detail::sqlText(t, k + 4, end - 1) : detail::sqlText(t, k + 1, end)),
                QString());
            readMarks(sql, out.back());
            return end;
        }
        if (w.is("FOREIGN") || w.is("REFERENCES")) {
            size_t r = k;
            while (r < item.second && !t[r].is("REFERENCES"))
                ++r;
            const QString referenced = r + 1 < item.second ? t[r + 1].text : QString();
            int actions[2] = {0, 0};
            const size_t end = clauseEnd(t, referencesEnd(t, r + 2, item.second, actions), item.second);
            add(pending, "F", tableLevel ? QString() : column, tableLevel ? 0 : columnId, from, end, QString(),
                referenced);
            out.back().deleteAction = actions[0];
            out.back().updateAction = actions[1];
            readMarks(sql, out.back());
            return end;
        }
        return detail::npos;
    }

    // The constraints of one item of the table's list: a column's, or a table constraint.
    void item(Range item, int& columnId)
    {
        const bool tableLevel = detail::startsTableConstraint(t[item.first]);
        QString column;
        if (!tableLevel) {
            ++columnId;
            column = t[item.first].text;
        }
        QString pending;
        size_t clauseStart = item.first;
        for (size_t k = tableLevel ? item.first : item.first + 1; k < item.second; ++k) {
            const Token& w = t[k];
            if (w.isOp("(")) {
                const size_t close = detail::matchParen(t, k);
                if (close == detail::npos)
                    break;
                k = close;
                continue;
            }
            if (w.is("CONSTRAINT") && k + 1 < item.second) {
                pending = t[k + 1].text;
                clauseStart = k;
                ++k;
                continue;
            }
            const size_t end =
                clause(item, k, pending.isEmpty() ? k : clauseStart, pending, column, columnId, tableLevel);
            if (end == detail::npos)
                continue;
            k = end - 1;
            pending.clear();
        }
    }
};

} // namespace

std::vector<StoredConstraint> tableConstraints(const QString& table, const QString& sql)
{
    std::vector<StoredConstraint> out;
    const LexResult lr = tokenize(sql);
    const Toks& t = lr.tokens;
    const auto items = detail::columnDefinitions(t);
    if (!items)
        return out;
    ConstraintReader reader{table, sql, t, out, {}, 0};
    int columnId = 0;
    for (const Range& item : *items)
        if (item.first < item.second)
            reader.item(item, columnId);
    return out;
}

QString indexConstraintType(const QString& indexName, const QString& indexSql)
{
    if (indexSql.endsWith(QLatin1String(kPrimaryKeyMark)))
        return QStringLiteral("PK");
    if (indexSql.endsWith(QLatin1String(kUniqueKeyMark)))
        return QStringLiteral("UQ");
    // An earlier build made both kinds without a mark: its primary keys are known by their usual names.
    if (indexSql.startsWith(QLatin1String("CREATE UNIQUE INDEX"), Qt::CaseInsensitive) &&
        indexName.startsWith(QLatin1String("PK"), Qt::CaseInsensitive) &&
        !indexSql.contains(QLatin1String("/*")))
        return QStringLiteral("PK");
    return QString();
}

bool readIdentityMark(const QString& tableSql, qint64* seed, qint64* increment)
{
    *seed = 1;
    *increment = 1;
    const qsizetype at = tableSql.indexOf(QLatin1String(kIdentityMarkStart));
    if (at < 0)
        return false;
    const qsizetype from = at + qsizetype(qstrlen(kIdentityMarkStart));
    const qsizetype end = tableSql.indexOf(QLatin1String("*/"), from);
    const QStringList parts = tableSql.mid(from, end - from).split(QLatin1Char(','));
    if (parts.size() != 2)
        return false;
    *seed = parts[0].toLongLong();
    *increment = parts[1].toLongLong();
    return true;
}

} // namespace dialect
