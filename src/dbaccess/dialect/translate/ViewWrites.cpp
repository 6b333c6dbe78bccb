// INSERT, UPDATE and DELETE through a view: SQLite changes no view, so the statement is written again as one
// through a common table expression holding the view's query, and the server's rules for such changes
// (one base table, columns that are the table's own) are the ones CommonTableWrites.cpp keeps. A view WITH
// CHECK OPTION takes only rows its query still shows (550).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/ChangedRows.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// Where the table a statement changes is named in it: [first, end) past its TOP, INTO or FROM.
Range targetOf(const Toks& t)
{
    size_t k = writeTop(t).target;
    if (k < t.size() && ((t[0].is("INSERT") && t[k].is("INTO")) || (t[0].is("DELETE") && t[k].is("FROM"))))
        ++k;
    if (k >= t.size() || !t[k].isName())
        return {npos, npos};
    const size_t first = k;
    readObject(t, k, nullptr);
    return {first, k};
}

// The view's written definition: its column list and its query, and whether it ends WITH CHECK OPTION.
struct ViewQuery {
    Toks columns; // with their parentheses; empty when it has none
    Toks query;
    bool checked = false;
};

bool readDefinition(const QString& text, ViewQuery* out)
{
    const Toks t = tokenize(text).tokens;
    size_t k = 0;
    while (k < t.size() && !t[k].is("VIEW"))
        ++k;
    if (++k >= t.size())
        return false;
    readObject(t, k, nullptr);
    if (k < t.size() && t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return false;
        out->columns.assign(t.begin() + qsizetype(k), t.begin() + qsizetype(close) + 1);
        k = close + 1;
    }
    const size_t as = findTop(t, k, t.size(), "AS");
    if (as == npos)
        return false;
    size_t end = t.size();
    while (end > as + 1 && t[end - 1].isOp(";"))
        --end;
    if (end >= as + 4 && t[end - 3].is("WITH") && t[end - 2].is("CHECK") && t[end - 1].is("OPTION")) {
        out->checked = true;
        end -= 3;
    }
    out->query.assign(t.begin() + qsizetype(as) + 1, t.begin() + qsizetype(end));
    return !out->query.empty() && out->query.front().is("SELECT");
}

const char kCheckedRows[] = "#tsql_checked";

// How many of the rows in kCheckedRows the view's query keeps: its query over them in place of its table.
bool rowsKept(Engine& e, const QString& view, const Toks& query, const QString& currentDb, DateOrder order,
              QVariant* kept)
{
    const size_t from = findTop(query, 1, query.size(), "FROM");
    if (from == npos)
        return e.fail(errors::derivedFieldNotUpdatable(view));
    size_t fromEnd = query.size();
    for (const ListedWord w : WordList{"WHERE", "GROUP", "HAVING", "ORDER"})
        fromEnd = std::min(fromEnd, findTop(query, from + 1, query.size(), w));
    const std::vector<Source> sources = fromSources(query, from + 1, fromEnd);
    if (sources.size() != 1 || sources.front().derived != npos)
        return e.fail(errors::modificationOfSeveralTables(view));
    const Source& table = sources.front();
    Toks count{word("SELECT", false),
               word("COUNT"),
               op("("),
               op("*"),
               op(")"),
               word("FROM"),
               tempNameToken(QLatin1String(kCheckedRows), true),
               word("AS"),
               quotedToken(table.alias.isEmpty() ? table.name : table.alias, true)};
    count.insert(count.end(), query.begin() + qsizetype(fromEnd), query.end());
    Translator tr;
    tr.currentDb = currentDb;
    tr.dateOrder = order;
    const Admitted<Program> program = translateWrittenAgain(e, tr, std::move(count));
    if (!program)
        return false;
    if (program->size() != 1 || program->front().kind != Step::Sql)
        return e.fail(errors::viewNotUpdatable(view));
    const Step& step = program->front();
    QString typed;
    return (!step.texts || e.typedValues(*step.texts, &typed)) &&
           e.value(typed.isEmpty() ? step.sql : typed, {}, kept);
}

// The change `program` makes in `table`, kept only when every row it writes is one the view's query shows.
std::optional<bool> checkedChange(Engine& e, const Admitted<Program>& program, const QString& view,
                                  const Toks& query, const QString& currentDb, DateOrder order)
{
    const Step& step = program->front();
    if (program->size() == 1 && step.kind == Step::Fail)
        return e.run(program);
    const QString table = step.insert ? step.insert->table : step.updates;
    if (program->size() != 1 || step.kind != Step::Sql || table.isEmpty())
        return std::nullopt;
    ChangedRows rows;
    if (!watchChangedRows(e, table, &rows))
        return false;
    Savepoint whole(e);
    e.captureNext(&rows);
    const bool ran = e.runStatement(step);
    e.captureNext(nullptr);
    if (!ran) {
        const SqlError error = e.lastError();
        whole.end(false);
        return e.fail(error);
    }
    const QString drop =
        QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(quoteIdent(QLatin1String(kCheckedRows)));
    QVariant kept;
    bool read = false;
    {
        const Engine::OwnStatements own(e);
        read = e.exec(drop) && setOutChangedRows(e, rows, QLatin1String(kCheckedRows), QString(), QString());
    }
    read = read && rowsKept(e, view, query, currentDb, order, &kept);
    const SqlError error = e.lastError();
    {
        const Engine::OwnStatements own(e);
        e.exec(drop);
    }
    if (!read) {
        whole.end(false);
        return e.fail(error);
    }
    if (kept.toLongLong() != qint64(rows.changes.size())) {
        whole.end(false);
        return e.fail(errors::checkOptionFailed());
    }
    return whole.end(true);
}

} // namespace

std::optional<bool> writeThroughView(Engine& e, const Toks& statement, const QString& currentDb,
                                     DateOrder order)
{
    const auto [first, end] = targetOf(statement);
    if (first == npos)
        return std::nullopt;
    const QString view = statement[end - 1].text;
    QVariant text;
    {
        const Engine::OwnStatements own(e);
        bool there = false;
        if (!layerTableKept(e, "_tsql_object_texts", &there) || !there ||
            !Engine::OwnStatements::value(
                e,
                QStringLiteral("SELECT definition FROM main._tsql_object_texts WHERE name = ?1 AND type = "
                               "'view'"),
                {view}, &text))
            return std::nullopt;
    }
    ViewQuery definition;
    if (!text.isValid() || !readDefinition(text.toString(), &definition))
        return std::nullopt;
    // WITH view [(columns)] AS (query) statement, the statement naming the view by its name alone
    Toks through{word("WITH", false), quotedToken(view, true)};
    through.insert(through.end(), definition.columns.begin(), definition.columns.end());
    through.push_back(word("AS"));
    through.push_back(op("(", true));
    through.insert(through.end(), definition.query.begin(), definition.query.end());
    through.push_back(op(")"));
    through.insert(through.end(), statement.begin(), statement.begin() + qsizetype(first));
    through.push_back(quotedToken(view, true));
    through.insert(through.end(), statement.begin() + qsizetype(end), statement.end());
    Translator tr;
    tr.currentDb = currentDb;
    tr.dateOrder = order;
    tr.variablesBound = e.bindings() != nullptr; // procedural code's, bound as the statement's own
    const Admitted<Program> program = translateWrittenAgain(e, tr, std::move(through));
    if (!program)
        return false;
    if (!definition.checked || statement.front().is("DELETE"))
        return e.run(program);
    return checkedChange(e, program, view, definition.query, currentDb, order);
}

} // namespace dialect::detail
