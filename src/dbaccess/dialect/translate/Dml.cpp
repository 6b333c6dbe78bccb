#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// The value of a written item [from, to) that its column's type may change: a text or number literal
// (a date column reads it as a date; a money or decimal column rounds the number), or a computed value
// (rounded by such a column), or a plain column (a date column reads its value as a date), or a variable (the
// column's rule stores it, as any value). A select item's alias is not part of its value. Nothing for NULL,
// DEFAULT or a parameter. Its type is read in `typing`, the statement with the common tables before it, where
// [from, to) of `t` starts `offset` tokens on.
std::optional<ColumnTexts::Slot> writtenValue(const Toks& t, size_t from, size_t to, bool selectItem,
                                              const Toks& typing, size_t offset)
{
    if (from >= to)
        return std::nullopt;
    if (selectItem) {
        const size_t as = findTop(t, from, to, "AS");
        if (as != npos)
            to = as;
        else if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") &&
                 t[to - 2].kind != Token::Op && !t[to - 2].is("COLLATE"))
            --to; // an alias written without AS
    }
    ColumnTexts::Slot slot;
    slot.token = from;
    slot.end = to;
    const bool signedNumber =
        to - from == 2 && (t[from].isOp("-") || t[from].isOp("+")) && t[from + 1].kind == Token::Number;
    if ((to - from == 1 && (t[from].kind == Token::String || t[from].kind == Token::Number)) || signedNumber)
        return slot;
    if (to - from == 1 && t[from].kind == Token::Variable && !t[from].text.startsWith(QLatin1String("@@"))) {
        slot.variable = true;
        return slot;
    }
    slot.plain = (to - from == 1 && t[from].isName()) ||
                 (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName());
    if ((to - from == 1 && !slot.plain) || t[from].is("NULL") || t[from].is("DEFAULT"))
        return std::nullopt;
    if (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && !slot.plain)
        return std::nullopt;
    QString type = numberTypeTextOf(t, from, to);
    // a subquery's value is of its one item's type
    if (type == QLatin1String("?") && to - from > 3 && t[from].isOp("(") && t[from + 1].is("SELECT") &&
        matchParen(t, from) == to - 1) {
        const auto [list, end] = selectListRange(t, from + 1, to - 1);
        const auto items = splitCommas(t, list, end);
        if (items.size() == 1 && items[0].second > items[0].first)
            if (const auto item = writtenValue(t, items[0].first, items[0].second, true, typing, offset))
                type = item->numberType.isEmpty() ? type : item->numberType;
    }
    if (type != QLatin1String("?") && !type.startsWith(QLatin1Char('i')))
        slot.numberType = type;
    // a value its number type settles is no date, and of an integer type only where that is written
    if (const QStringList parts = type == QLatin1String("?") || type.startsWith(QLatin1Char('c')) ||
                                          type.startsWith(QLatin1Char('i'))
                                      ? expressionTypeParts(typing, from + offset, to + offset)
                                      : QStringList();
        parts.size() == 1 && (parts[0].startsWith(QLatin1String("nc")) ||
                              (parts[0].startsWith(QLatin1Char('t')) &&
                               (dateKind(QStringView(parts[0]).mid(1)) != DateKind::None ||
                                typeFacts(parts[0].mid(1)).form == TypeFacts::Integer))))
        slot.valueType = parts[0];
    return slot;
}

// The statement `t` after its common tables, for typing its values; empty when it has none.
Toks withCommonTables(const Toks& commonTables, const Toks& t)
{
    if (commonTables.empty())
        return {};
    Toks typing = commonTables;
    typing.insert(typing.end(), t.begin(), t.end());
    return typing;
}

} // namespace

// The values of an INSERT's VALUES rows or of the select list that feeds it.
std::shared_ptr<ColumnTexts> insertTexts(const Toks& t, const Toks& commonTables)
{
    const Toks typing = withCommonTables(commonTables, t);
    auto texts = std::make_shared<ColumnTexts>();
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    texts->table = readObject(t, k, nullptr);
    QStringList columns;
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return nullptr;
        for (const auto& part : splitCommas(t, k + 1, close))
            columns << t[part.first].text;
        k = close + 1;
    }
    auto add = [&](const std::vector<std::pair<size_t, size_t>>& items, bool selectItems) {
        for (size_t i = 0; i < items.size(); ++i) {
            std::optional<ColumnTexts::Slot> slot =
                writtenValue(t, items[i].first, items[i].second, selectItems, typing.empty() ? t : typing,
                             commonTables.size());
            if (!slot)
                continue;
            if (columns.isEmpty())
                slot->position = int(i);
            else
                slot->column = columns.value(int(i));
            if (!columns.isEmpty() && slot->column.isEmpty())
                continue;
            texts->places.push_back(*slot);
        }
    };
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT"))
        ++k;
    if (k < t.size() && t[k].is("WITH")) // common tables before its query
        k += afterCommonTables(Toks(t.begin() + qsizetype(k), t.end()));
    if (k < t.size() && t[k].is("VALUES")) {
        // a subquery among the values compares as a query does
        if (std::any_of(t.begin() + qsizetype(k), t.end(), [](const Token& x) { return x.is("SELECT"); }))
            comparedDates(t, *texts);
        for (++k; k < t.size() && t[k].isOp("(");) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                break;
            add(splitCommas(t, k + 1, close), false);
            k = close + 1;
            if (k < t.size() && t[k].isOp(","))
                ++k;
        }
    } else if (k < t.size() && t[k].is("SELECT")) {
        const auto [list, end] = selectListRange(t, k, t.size());
        add(splitCommas(t, list, end), true);
        comparedDates(t, *texts);
    }
    return texts;
}

// An alias names its reference; a table name names the table's reference without an alias, or else its one
// reference (UPDATE t ... FROM t AS a writes a's rows).
int targetReference(const std::vector<Source>& sources, const QString& target)
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (!sources[i].alias.isEmpty() && sameName(sources[i].alias, target))
            return int(i);
    int only = kTargetNotInFrom;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sameName(sources[i].name, target))
            continue;
        if (sources[i].alias.isEmpty())
            return int(i);
        only = only == kTargetNotInFrom ? int(i) : kTargetAmbiguous;
    }
    return only;
}

WriteTop writeTop(const Toks& t, size_t verb)
{
    WriteTop top;
    top.target = verb + 1;
    if (t.size() < verb + 3 || !t[verb + 1].is("TOP"))
        return top;
    if (!t[verb + 2].isOp("(")) {
        top.unenclosed = true;
        top.target = verb + 3;
        return top;
    }
    const size_t close = matchParen(t, verb + 2);
    if (close == npos)
        return top;
    top.count = {verb + 3, close};
    top.target = close + 1;
    if (top.target < t.size() && t[top.target].is("PERCENT")) {
        top.percent = true;
        ++top.target;
    }
    return top;
}

namespace {

// The LIMIT that keeps an UPDATE's or DELETE's rows to its TOP; a percent counts the rows of `rows` (the
// statement's sources and condition, as a FROM clause reads them). Empty without TOP; ctx.failed when the
// count cannot be one.
QString writeLimit(const Toks& t, const WriteTop& top, const QString& rows, Ctx& ctx)
{
    if (top.unenclosed) {
        ctx.fail(errors::syntaxNear(t[top.target - 1].text));
        return QString();
    }
    const auto [first, end] = top.count;
    if (first >= end)
        return QString();
    const QString count = sqlText(t, first, end);
    if (top.percent)
        return QLatin1String(" LIMIT (SELECT tsql_top_percent(") + count +
               QLatin1String(", COUNT(*)) FROM ") + rows + QLatin1Char(')');
    if (end - first == 2 && t[first].isOp("-") && t[first + 1].kind == Token::Number) {
        ctx.fail(errors::negativeTop());
        return QString();
    }
    // a count known as it runs: LIMIT would read a negative one as no limit
    return end - first == 1 && t[first].kind == Token::Number
               ? QLatin1String(" LIMIT ") + count
               : QLatin1String(" LIMIT tsql_top(") + count + QLatin1Char(')');
}

} // namespace

QString updatedTable(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return QString();
    size_t k = writeTop(t).target;
    QString table = readObject(t, k, nullptr);
    const size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    if (from != npos) {
        const auto sources = fromSources(t, from + 1, where != npos ? where : t.size());
        if (const int at = targetReference(sources, table); at >= 0)
            return sources[size_t(at)].name;
    }
    return table;
}

QString deletedTable(const Toks& t)
{
    size_t k = writeTop(t).target;
    if (k < t.size() && t[k].is("FROM"))
        ++k;
    const QString target = readObject(t, k, nullptr);
    if (k < t.size() && t[k].is("FROM")) {
        const size_t where = findTop(t, k + 1, t.size(), "WHERE");
        const auto sources = fromSources(t, k + 1, where != npos ? where : t.size());
        if (const int at = targetReference(sources, target); at >= 0)
            return sources[size_t(at)].name;
    }
    return target;
}

// The values of an UPDATE's SET list, and the table they go to.
std::shared_ptr<ColumnTexts> updateTexts(const Toks& t, const Toks& commonTables)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return nullptr;
    const Toks typing = withCommonTables(commonTables, t);
    auto texts = std::make_shared<ColumnTexts>();
    texts->table = updatedTable(t);
    const size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    for (const auto& item : splitCommas(t, set + 1, setEnd)) {
        size_t eq = item.first;
        while (eq < item.second && !t[eq].isOp("="))
            ++eq;
        if (eq == item.first || eq + 1 >= item.second)
            continue;
        std::optional<ColumnTexts::Slot> slot =
            writtenValue(t, eq + 1, item.second, false, typing.empty() ? t : typing, commonTables.size());
        if (!slot)
            continue;
        slot->column = t[eq - 1].text;
        texts->places.push_back(*slot);
    }
    comparedDates(t, *texts);
    return texts;
}

// The date texts a SELECT or DELETE compares with columns.
std::shared_ptr<ColumnTexts> comparedTexts(const Toks& t)
{
    ColumnTexts texts;
    comparedDates(t, texts);
    return texts.places.empty() ? nullptr : std::make_shared<ColumnTexts>(std::move(texts));
}

namespace {

// An UPDATE's SET list with each column as written without its qualifier (SET a.col = ... -> SET col = ...):
// empty with ctx.failed when a column is set twice.
Toks assignsOf(const Toks& t, size_t set, size_t setEnd, Ctx& ctx)
{
    Toks assigns;
    for (size_t k = set + 1; k < setEnd; ++k) {
        const bool itemStart = k == set + 1 || (t[k - 1].isOp(",") && assigns.size() && true);
        if (itemStart && k + 3 < setEnd && t[k].isName() && t[k + 1].isOp(".") && t[k + 2].isName() &&
            t[k + 3].isOp("=")) {
            Token c = t[k + 2];
            c.spaceBefore = true;
            assigns.push_back(c);
            k += 2;
            continue;
        }
        assigns.push_back(t[k]);
    }
    QStringList assigned;
    for (const auto& item : splitCommas(assigns, 0, assigns.size())) {
        if (item.first + 1 >= item.second || !assigns[item.first + 1].isOp("="))
            continue;
        const QString& column = assigns[item.first].text;
        if (assigned.contains(column, Qt::CaseInsensitive)) {
            ctx.fail(errors::columnSetTwice(column));
            return {};
        }
        assigned << column;
    }
    return assigns;
}

// An UPDATE whose FROM clause [from + 1, fromEnd) holds its target `hit`, in the parts KeyMove names: the
// joined rows are computed apart and matched to the target by rowid.
bool updateInParts(const Toks& t, const Toks& assigns, const Source& hit, size_t from, size_t fromEnd,
                   size_t where, KeyMove* out, Ctx& ctx)
{
    const QString ref = quoteIdent(hit.alias.isEmpty() ? hit.name : hit.alias);
    QStringList sets;
    QStringList values;
    int n = 0;
    for (const auto& item : splitCommas(assigns, 0, assigns.size())) {
        size_t eq = item.first;
        while (eq < item.second && !assigns[eq].isOp("="))
            ++eq;
        if (eq >= item.second) {
            return ctx.fail(errors::syntaxNear(QStringLiteral("SET")));
        }
        const QString v = QStringLiteral("\"tsql_v%1\"").arg(++n);
        sets << sqlText(assigns, item.first, eq) + QLatin1String(" = \"tsql_src\".") + v;
        values << sqlText(assigns, eq + 1, item.second) + QLatin1String(" AS ") + v;
        out->columns << assigns[item.first].text;
    }
    out->head = QLatin1String("UPDATE ") + hit.table + QLatin1String(" AS \"tsql_target\" SET ") +
                sets.join(QLatin1String(", "));
    out->rowNumber = rowNumberOf(hit.name);
    out->rows.sql = QLatin1String("SELECT ") + ref + QLatin1Char('.') + out->rowNumber +
                    QLatin1String(" AS \"tsql_rowid\", ") + values.join(QLatin1String(", ")) +
                    QLatin1String(" FROM ") + sqlText(t, from + 1, fromEnd);
    if (where != npos)
        out->rows.sql += QLatin1Char(' ') + sqlText(t, where);
    out->rows.sql += writeLimit(t, writeTop(t), sqlText(t, from + 1), ctx);
    out->table = hit.name;
    return !ctx.failed;
}

} // namespace

QString Translator::update(const Toks& t, Ctx& ctx)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return sqlText(t);
    size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    const Toks assigns = assignsOf(t, set, setEnd, ctx);
    if (ctx.failed)
        return QString();
    const WriteTop top = writeTop(t);
    size_t k = top.target;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    QString out = QLatin1String("UPDATE ");
    if (from == npos) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns);
        const QString condition = where != npos ? QLatin1Char(' ') + sqlText(t, where) : QString();
        return out + condition + writeLimit(t, top, targetSql + condition, ctx);
    }
    const size_t fromEnd = where != npos ? where : t.size();
    const auto sources = fromSources(t, from + 1, fromEnd);
    const int at = targetReference(sources, target);
    if (at == kTargetAmbiguous) {
        ctx.fail(errors::ambiguousTable(target));
        return QString();
    }
    if (at < 0) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns) + QLatin1Char(' ') + sqlText(t, from);
        return out + writeLimit(t, top, targetSql + QLatin1String(", ") + sqlText(t, from + 1), ctx);
    }
    KeyMove parts;
    if (!updateInParts(t, assigns, sources[size_t(at)], from, fromEnd, where, &parts, ctx))
        return QString();
    return parts.head + QLatin1String(" FROM (") + parts.rows.sql +
           QLatin1String(") AS \"tsql_src\" WHERE \"tsql_target\".") + parts.rowNumber +
           QLatin1String(" = \"tsql_src\".\"tsql_rowid\"");
}

// The UPDATE [t] in parts, its target joined to its rows by a FROM clause that holds it (added when it holds
// none); the rows' query typed as any statement's.
std::optional<KeyMove> keyMoveOf(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return std::nullopt;
    const size_t first = writeTop(t).target;
    size_t k = first;
    const QString target = readObject(t, k, nullptr);
    if (k > set)
        return std::nullopt;
    const Toks targetTokens(t.begin() + long(first), t.begin() + long(k));
    size_t from = findTop(t, set + 1, t.size(), "FROM");
    Toks joined = t;
    if (from == npos) {
        const size_t where = findTop(t, set + 1, t.size(), "WHERE");
        const size_t at = where == npos ? t.size() : where;
        Toks add{word("FROM")};
        add.insert(add.end(), targetTokens.begin(), targetTokens.end());
        joined.insert(joined.begin() + long(at), add.begin(), add.end());
    } else {
        const size_t where = findTop(t, from + 1, t.size(), "WHERE");
        if (targetReference(fromSources(t, from + 1, where != npos ? where : t.size()), target) ==
            kTargetNotInFrom) {
            Toks add = targetTokens;
            add.push_back(op(","));
            joined.insert(joined.begin() + long(from + 1), add.begin(), add.end());
        }
    }
    const auto parts = [](const Toks& u) -> std::optional<KeyMove> {
        Ctx ctx;
        const size_t set = findTop(u, 1, u.size(), "SET");
        const size_t from = findTop(u, set + 1, u.size(), "FROM");
        const size_t where = findTop(u, from + 1, u.size(), "WHERE");
        const size_t fromEnd = where != npos ? where : u.size();
        const Toks assigns = assignsOf(u, set, from, ctx);
        size_t k = writeTop(u).target;
        const auto sources = fromSources(u, from + 1, fromEnd);
        const int at = targetReference(sources, readObject(u, k, nullptr));
        KeyMove move;
        if (ctx.failed || at < 0 ||
            !updateInParts(u, assigns, sources[size_t(at)], from, fromEnd, where, &move, ctx))
            return std::nullopt;
        return move;
    };
    std::optional<KeyMove> move = parts(joined);
    if (!move)
        return std::nullopt;
    move->rows.missingNative = 0;
    std::shared_ptr<ColumnTexts> texts = withOrderedOperands(joined, updateTexts(joined));
    if (texts && !(texts->places.empty() && texts->ordered.empty())) {
        texts->tokens = joined;
        texts->build = [parts](const Toks& changed) {
            const std::optional<KeyMove> m = parts(changed);
            return m ? m->rows.sql : QString();
        };
        move->rows.texts = std::move(texts);
    }
    return move;
}

QString Translator::del(const Toks& t, Ctx& ctx)
{
    const WriteTop top = writeTop(t);
    size_t k = top.target;
    if (k < t.size() && t[k].is("FROM"))
        ++k;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    if (k < t.size() && t[k].is("FROM")) {
        const size_t from = k;
        const size_t where = findTop(t, from + 1, t.size(), "WHERE");
        const size_t fromEnd = where != npos ? where : t.size();
        const auto sources = fromSources(t, from + 1, fromEnd);
        const int at = targetReference(sources, target);
        if (at == kTargetAmbiguous) {
            ctx.fail(errors::ambiguousTable(target));
            return QString();
        }
        // a table the clause does not hold is joined to it as itself: its rows the clause matches
        const Source* hit = at >= 0 ? &sources[size_t(at)] : nullptr;
        const QString ref = quoteIdent(hit ? (hit->alias.isEmpty() ? hit->name : hit->alias) : target);
        const QString row = rowNumberOf(hit ? hit->name : target);
        QString out = QLatin1String("DELETE FROM ") + (hit ? hit->table : targetSql) +
                      QLatin1String(" WHERE ") + row + QLatin1String(" IN (SELECT ") + ref +
                      QLatin1Char('.') + row + QLatin1String(" FROM ") + sqlText(t, from + 1, fromEnd);
        if (where != npos)
            out += QLatin1Char(' ') + sqlText(t, where);
        return out + writeLimit(t, top, sqlText(t, from + 1), ctx) + QLatin1Char(')');
    }
    const QString rest = k < t.size() ? QLatin1Char(' ') + sqlText(t, k) : QString();
    return QLatin1String("DELETE FROM ") + targetSql + rest + writeLimit(t, top, targetSql + rest, ctx);
}

QString Translator::insert(const Toks& t, Ctx& ctx)
{
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    QString targetSql;
    readObject(t, k, &targetSql);
    QString out = QLatin1String("INSERT INTO ") + targetSql;
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && !t[k + 1].is("SELECT") &&
        !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return sqlText(t);
        out += QLatin1Char(' ') + sqlText(t, k, close + 1);
        k = close + 1;
    }
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT")) {
        const size_t close = matchParen(t, k);
        if (close != npos) {
            out += QLatin1Char(' ') + sqlText(t, k + 1, close);
            k = close + 1;
        }
    }
    if (k < t.size() && (t[k].is("EXEC") || t[k].is("EXECUTE"))) {
        ctx.fail(errors::notOnEmbeddedEngine(QStringLiteral("INSERT ... EXEC")));
        return QString();
    }
    if (k < t.size())
        out += QLatin1Char(' ') + sqlText(t, k);
    return out;
}

QString Translator::select(const Toks& t, Ctx& ctx)
{
    const size_t into = findTop(t, 1, t.size(), "INTO");
    if (into == npos || into + 1 >= t.size()) // INTO without a table: SQLite reports the syntax
        return sqlText(t);
    size_t k = into + 1;
    QString targetSql;
    readObject(t, k, &targetSql);
    const bool temp = t[into + 1].kind == Token::TempName;
    ctx.selectInto = QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + targetSql;
    return ctx.selectInto + QLatin1String(" AS ") + sqlText(t, 0, into) + QLatin1Char(' ') + sqlText(t, k);
}

void Translator::truncate(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString tableSql;
    const QString table = readObject(t, k, &tableSql);
    const QStringList attach = ctx.attach;
    out.push_back(nativeStep([table, tableSql, attach](Engine& e) {
        // TRUNCATE fires no triggers and restarts the identity
        Savepoint sp(e);
        std::vector<SavedTrigger> saved;
        bool ok = suspendTriggers(e, table, &saved) && e.exec(QLatin1String("DELETE FROM ") + tableSql) &&
                  restoreTriggers(e, saved);
        if (ok) {
            // the counter of the table's database (a #table's: the connection's), named
            const QString schema = table.startsWith(QLatin1Char('#')) ? QStringLiteral("temp.")
                                   : tableSql.contains(QLatin1Char('.'))
                                       ? tableSql.section(QLatin1Char('.'), 0, -2) + QLatin1Char('.')
                                       : QStringLiteral("main.");
            QVariant seq;
            if (Engine::OwnStatements::value(
                    e,
                    QStringLiteral("SELECT 1 FROM %1sqlite_master WHERE name = 'sqlite_sequence'")
                        .arg(schema),
                    {}, &seq) &&
                seq.isValid())
                ok = Engine::OwnStatements::exec(
                    e, QStringLiteral("DELETE FROM %1sqlite_sequence WHERE name = %2")
                           .arg(schema, quoteLiteral(table)));
        }
        return sp.end(ok);
    }));
}

} // namespace dialect::detail
