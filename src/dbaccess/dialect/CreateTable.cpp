#include "dbaccess/dialect/Constraints.h"
#include "dbaccess/dialect/FunctionSupport.h"
#include "dbaccess/dialect/Translation.h"

#include <QLocale>

namespace dialect::detail {

bool startsTableConstraint(const Token& first)
{
    static const QSet<QString> kWords = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                         QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                         QStringLiteral("CHECK")};
    return first.kind == Token::Word && kWords.contains(first.upper);
}

namespace {

struct TypedDefault {
    size_t from; // the default's value, without its parentheses
    size_t end;
    QString sql;
};

// A date column's default as the column stores it (a number counts days from 1900-01-01, a text is read as
// a written date), and a money or decimal column's default number rounded to its scale.
std::optional<TypedDefault> typedDefault(const Toks& t, const TypeInfo& type, size_t to)
{
    const size_t at = findTop(t, type.end, to, "DEFAULT");
    if (at == npos)
        return std::nullopt;
    size_t k = at + 1;
    while (k < to && t[k].isOp("("))
        ++k;
    const bool sign = k + 1 < to && (t[k].isOp("-") || t[k].isOp("+")) && t[k + 1].kind == Token::Number;
    const size_t value = sign ? k + 1 : k;
    if (value >= to ||
        (t[value].kind != Token::Number && t[value].kind != Token::String && t[value].kind != Token::NString))
        return std::nullopt;
    const QString declared = type.sql;
    bool number = false;
    const double n = (sign && t[k].isOp("-") ? -1 : 1) * t[value].text.toDouble(&number);
    number = number && t[value].kind == Token::Number;
    QString stored;
    if (isDateType(declared)) {
        if (number ? !numberAsDate(n, declared, &stored)
                   : t[value].kind == Token::Number || !storedDate(t[value].text, declared, &stored))
            return std::nullopt;
        return TypedDefault{k, value + 1, quoteLiteral(stored)};
    }
    const int scale = declaredScale(declared);
    if (scale < 0 || !number)
        return std::nullopt;
    const double rounded = functions::roundToScale(n, scale);
    if (rounded == n)
        return std::nullopt;
    return TypedDefault{k, value + 1, QString::number(rounded, 'g', QLocale::FloatingPointShortest)};
}

// The default of a written column when it is no constant (a call, an expression), which SQLite's ADD COLUMN
// does not take; empty for a literal, a signed number, NULL or none.
QString computedDefault(const QString& columnSql)
{
    const LexResult lr = tokenize(columnSql);
    const Toks& t = lr.tokens;
    const size_t at = findTop(t, 0, t.size(), "DEFAULT");
    if (at == npos || at + 1 >= t.size())
        return QString();
    size_t end = at + 2;
    if (t[at + 1].isOp("(")) {
        const size_t close = matchParen(t, at + 1);
        if (close == npos)
            return QString();
        end = close + 1;
    }
    size_t k = at + 1;
    size_t last = end;
    while (k < last && t[k].isOp("(") && t[last - 1].isOp(")")) {
        ++k;
        --last;
    }
    if (k < last && (t[k].isOp("-") || t[k].isOp("+")))
        ++k;
    if (k + 1 == last && (t[k].kind == Token::Number || t[k].kind == Token::String ||
                          t[k].kind == Token::NString || t[k].is("NULL")))
        return QString();
    return sqlText(t, at + 1, end);
}

} // namespace

// One column definition of CREATE TABLE / ALTER TABLE ADD, written for SQLite.
ColumnDef Translator::columnDef(const Toks& t, size_t from, size_t to)
{
    ColumnDef c;
    if (from >= to)
        return c;
    c.name = t[from].text;
    QString out = tokenSql(t[from]);
    const TypeInfo ti = readType(t, from + 1, to);
    if (ti.sql.isEmpty()) {
        c.sql = out + QLatin1Char(' ') + sqlText(t, from + 1, to);
        return c;
    }
    QString typeSql = ti.sql;
    QString rest;
    bool collate = false;
    const std::optional<TypedDefault> typed = typedDefault(t, ti, to);
    for (size_t k = ti.end; k < to; ++k) {
        if (typed && k == typed->from) {
            rest += QLatin1Char(' ') + typed->sql;
            k = typed->end - 1;
            continue;
        }
        if (t[k].is("IDENTITY")) {
            c.identity = true;
            if (k + 1 < to && t[k + 1].isOp("(")) {
                const size_t close = matchParen(t, k + 1);
                if (close != npos)
                    k = close;
            }
            continue;
        }
        if (t[k].is("ROWGUIDCOL"))
            continue;
        if (t[k].is("NOT") && k + 2 < to && t[k + 1].is("FOR") && t[k + 2].is("REPLICATION")) {
            k += 2;
            continue;
        }
        if (t[k].is("NOT") && k + 1 < to && t[k + 1].is("NULL"))
            c.nullable = false;
        if (t[k].is("DEFAULT")) {
            c.hasDefault = true;
            // DEFAULT getdate(): SQLite takes a call only in parentheses
            if (k + 1 < to && t[k + 1].kind == Token::Word &&
                ((k + 2 < to && t[k + 2].isOp("(")) || t[k + 1].text.contains(QLatin1Char('(')))) {
                size_t end = k + 2;
                if (end < to && t[end].isOp("(")) {
                    const size_t close = matchParen(t, end);
                    end = close == npos || close >= to ? to : close + 1;
                }
                rest += QLatin1String(" DEFAULT (") + sqlText(t, k + 1, end) + QLatin1Char(')');
                k = end - 1;
                continue;
            }
        }
        // a column's CONSTRAINT x FOREIGN KEY REFERENCES t (id): SQLite's column form has REFERENCES alone
        if (t[k].is("FOREIGN") && k + 2 < to && t[k + 1].is("KEY") && t[k + 2].is("REFERENCES")) {
            ++k;
            continue;
        }
        if (t[k].is("WITH") && k + 1 < to && t[k + 1].is("VALUES")) {
            c.withValues = true;
            ++k;
            continue;
        }
        if (t[k].is("COLLATE"))
            collate = true;
        if (t[k].is("PRIMARY"))
            c.inlinePk = true;
        if (t[k].is("KEY") && c.inlinePk && c.identity) {
            rest += QLatin1String(" KEY AUTOINCREMENT");
            continue;
        }
        if (t[k].is("WITH") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close != npos) {
                k = close;
                continue;
            }
        }
        rest +=
            (t[k].spaceBefore || rest.isEmpty() ? QLatin1String(" ") : QLatin1String("")) + tokenSql(t[k]);
    }
    if (c.identity && c.inlinePk)
        typeSql = QStringLiteral("INTEGER");
    c.type = typeSql;
    out += QLatin1Char(' ') + typeSql;
    if (ti.text && !collate)
        out += QLatin1String(" COLLATE ") + QLatin1String(kCollation);
    c.sql = out + rest;
    if (c.hasDefault)
        c.computedDefault = computedDefault(c.sql);
    return c;
}

size_t afterStorageClauses(const Toks& t, size_t k, size_t to)
{
    while (k < to) {
        const Token& w = t[k];
        if (w.is("WITH") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            if (close == npos || close >= to)
                return k;
            k = close + 1;
        } else if (w.is("WITH") && k + 3 < to && t[k + 1].is("FILLFACTOR") && t[k + 2].isOp("=") &&
                   t[k + 3].kind == Token::Number) {
            k += 4;
        } else if ((w.is("ON") || w.is("TEXTIMAGE_ON") || w.is("FILESTREAM_ON")) && k + 1 < to &&
                   t[k + 1].isName()) {
            k += 2;
            if (k < to && t[k].isOp("(")) { // a partition scheme's column
                const size_t close = matchParen(t, k);
                if (close == npos || close >= to)
                    return k;
                k = close + 1;
            }
        } else {
            return k;
        }
    }
    return k;
}

void Translator::createTable(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString nameSql;
    const bool temp = k < t.size() && t[k].kind == Token::TempName;
    readObject(t, k, &nameSql);
    if (k >= t.size() || !t[k].isOp("(")) {
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    const size_t close = matchParen(t, k);
    if (close == npos) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("("))));
        return;
    }
    if (const size_t extra = afterStorageClauses(t, close + 1, t.size()); extra < t.size()) {
        out.push_back(failStep(errors::syntaxNear(t[extra].text)));
        return;
    }
    const auto items = splitCommas(t, k + 1, close);
    bool tablePk = false;
    QStringList keyColumns;
    for (const auto& it : items) {
        if (t[it.first].is("PRIMARY") ||
            (t[it.first].is("CONSTRAINT") && it.first + 2 < it.second && t[it.first + 2].is("PRIMARY"))) {
            tablePk = true;
            size_t open = it.first;
            while (open < it.second && !t[open].isOp("("))
                ++open;
            const size_t shut = open < it.second ? matchParen(t, open) : npos;
            if (shut != npos)
                for (const auto& key : splitCommas(t, open + 1, shut))
                    keyColumns << t[key.first].text;
        }
    }
    QStringList defs;
    for (const auto& it : items) {
        const Token& f = t[it.first];
        if (startsTableConstraint(f)) {
            QString c;
            for (size_t j = it.first; j < it.second; ++j) {
                if (t[j].is("NOT") && j + 2 < it.second && t[j + 1].is("FOR") && t[j + 2].is("REPLICATION")) {
                    j += 2;
                    continue;
                }
                if (t[j].is("WITH") && j + 1 < it.second) {
                    if (t[j + 1].isOp("(")) {
                        const size_t cl = matchParen(t, j + 1);
                        if (cl != npos) {
                            j = cl;
                            continue;
                        }
                    } else if (t[j + 1].is("FILLFACTOR")) {
                        j += 3;
                        continue;
                    }
                }
                if (!c.isEmpty())
                    c += QLatin1Char(' ');
                c += tokenSql(t[j]);
            }
            defs << c;
            continue;
        }
        const ColumnDef column = columnDef(t, it.first, it.second);
        QString def = column.sql;
        if (column.identity && !column.inlinePk && !tablePk) {
            // an identity column is the table's row number
            const TypeInfo ti = readType(t, it.first + 1, it.second);
            def.replace(def.indexOf(ti.sql), ti.sql.size(),
                        QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT ") + QLatin1String(kRowNumberMark));
            tablePk = true;
        }
        // A key column holds no NULL, whether its declaration says so or not.
        if (column.nullable && !column.identity &&
            (column.inlinePk || keyColumns.contains(column.name, Qt::CaseInsensitive)))
            def += QLatin1String(" NOT NULL");
        defs << def;
    }
    out.push_back(sqlStep(QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + nameSql +
                              QLatin1String(" (") + defs.join(QLatin1String(", ")) + QLatin1Char(')'),
                          ctx.attach));
}

void Translator::createIndex(const Toks& t, Ctx& ctx, Program& out)
{
    // CREATE [UNIQUE] INDEX name ON table (cols) [INCLUDE (...)] [WHERE ...] [WITH ...] [ON filegroup]
    const size_t on = findTop(t, 0, t.size(), "ON");
    size_t open = on;
    while (open < t.size() && !t[open].isOp("("))
        ++open;
    const size_t close = open < t.size() ? matchParen(t, open) : npos;
    if (close == npos) { // SQLite says what is wrong with it
        out.push_back(sqlStep(sqlText(t), ctx.attach));
        return;
    }
    size_t k = close + 1;
    if (k + 1 < t.size() && t[k].is("INCLUDE") && t[k + 1].isOp("(")) {
        const size_t included = matchParen(t, k + 1);
        k = included == npos ? t.size() : included + 1;
    }
    const size_t where = k < t.size() && t[k].is("WHERE") ? k : npos;
    if (where != npos)
        k = std::min(findTop(t, where + 1, t.size(), "WITH"), findTop(t, where + 1, t.size(), "ON"));
    if (k == npos)
        k = t.size();
    if (const size_t extra = afterStorageClauses(t, k, t.size()); extra < t.size()) {
        out.push_back(failStep(errors::syntaxNear(t[extra].text)));
        return;
    }
    QString sql = sqlText(t, 0, close + 1);
    if (where != npos)
        sql += QLatin1Char(' ') + sqlText(t, where, k);
    out.push_back(sqlStep(sql, ctx.attach));
}

} // namespace dialect::detail
