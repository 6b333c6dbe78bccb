// rowid, oid and _rowid_ as a script writes them: column names like any other, bound to the tables of the
// statement's scope. SQLite would read any of them as its hidden row number where no table declares it, so a
// name that reads a column no table in its scope declares gets SQL Server's 207 before SQLite sees it.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/translate/Translation.h"

#include "platform/SqlKeywords.h"

namespace dialect::detail {

namespace {

using platform::sql::isKeyword;
using platform::sql::Keyword;

// A table source of a query block, as written.
struct RowSource {
    enum Kind { Table, Variable, Derived, Function };
    Kind kind = Table;
    QString name; // the table's last part, a variable's name
    QString alias;
    size_t open = npos;    // a derived table's "("
    size_t columns = npos; // the "(" of the column list after its alias

    // what the statement's names call it by
    const QString& reference() const { return alias.isEmpty() ? name : alias; }
};

// Whether the word at k ends a clause of a query block, or begins another statement.
bool endsBlockClause(const Token& x)
{
    if (x.isOp(";") || x.isOp(")"))
        return true;
    return x.kind == Token::Word &&
           (isKeyword(x, Keyword::StartsStatement) ||
            x.isOneOf({"WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "OPTION", "FOR",
                       "OUTPUT", "WHEN", "ELSE", "END", "GO", "MERGE", "USING"}));
}

bool isAlias(const Token& x)
{
    return x.isName() &&
           !(x.kind == Token::Word && (isKeyword(x, Keyword::EndsTableName) || endsBlockClause(x) ||
                                       x.isOneOf({"APPLY", "PIVOT", "UNPIVOT"})));
}

// Reads one table source at k into `out` (`target`: a statement's target, whose column list follows it);
// returns where reading goes on.
size_t readRowSource(const Toks& t, size_t k, size_t to, std::vector<RowSource>* out, bool target = false);

// The table sources of a FROM list (or a join in parentheses) from k up to the end of its clause.
size_t readRowSources(const Toks& t, size_t k, size_t to, std::vector<RowSource>* out)
{
    bool expect = true;
    while (k < to && !endsBlockClause(t[k])) {
        if (t[k].isOp(",") || t[k].is("JOIN") || t[k].is("APPLY")) {
            expect = true;
            ++k;
        } else if (expect) {
            k = readRowSource(t, k, to, out);
            expect = false;
        } else if (t[k].isOp("(")) {
            const size_t close = matchParen(t, k);
            k = close == npos ? to : close + 1;
        } else {
            ++k; // a join's ON and its condition
        }
    }
    return k;
}

size_t readRowSource(const Toks& t, size_t k, size_t to, std::vector<RowSource>* out, bool target)
{
    RowSource s;
    if (t[k].isOp("(")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return to;
        if (k + 1 < close && t[k + 1].isOneOf({"SELECT", "WITH", "VALUES"})) {
            s.kind = RowSource::Derived;
            s.open = k;
        } else {
            readRowSources(t, k + 1, close, out); // joins in parentheses
            return close + 1;
        }
        k = close + 1;
    } else if (t[k].kind == Token::Variable) {
        s.kind = RowSource::Variable;
        s.name = t[k++].text;
    } else if (t[k].isName() || t[k].kind == Token::TempName) {
        s.name = t[k++].text;
        while (k + 1 < to && t[k].isOp(".")) {
            ++k;
            if (t[k].isOp("."))
                continue; // db..name
            s.name = t[k++].text;
        }
        if (target) {
            out->push_back(std::move(s));
            return k;
        }
        if (k < to && t[k].isOp("(")) {
            s.kind = RowSource::Function;
            const size_t close = matchParen(t, k);
            k = close == npos ? to : close + 1;
        }
    } else {
        return k + 1;
    }
    if (k < to && t[k].is("AS"))
        ++k;
    if (k < to && isAlias(t[k]))
        s.alias = t[k++].text;
    if (k < to && t[k].isOp("(") && !s.alias.isEmpty()) {
        s.columns = k;
        const size_t close = matchParen(t, k);
        k = close == npos ? to : close + 1;
    }
    out->push_back(std::move(s));
    return k;
}

// Whether the SET at k is an UPDATE's: only the target (its name, TOP, hints) stands between them.
bool setOfUpdate(const Toks& t, size_t from, size_t k)
{
    for (size_t j = k; j-- > from;) {
        const Token& x = t[j];
        if (x.is("UPDATE"))
            return true;
        if (x.isOp(")")) {
            const size_t open = matchParenBack(t, j);
            j = open == npos || open < from ? from : open;
            continue;
        }
        if (!(x.isName() || x.kind == Token::TempName || x.kind == Token::Variable || x.isOp(".") ||
              x.isOp("(") || x.is("WITH") || x.is("TOP") || x.is("PERCENT")) ||
            (x.kind == Token::Word && isKeyword(x, Keyword::StartsStatement)))
            return false;
    }
    return false;
}

// The query blocks that hold k, innermost first: each one's head (SELECT, UPDATE, DELETE, INSERT, MERGE), or
// npos for a statement of no table (a variable's SET, IF, PRINT, a definition's list). `exec`: k is an
// argument of a procedure's call, a text rather than a name.
std::vector<size_t> enclosingHeads(const Toks& t, size_t from, size_t k, bool* exec)
{
    std::vector<size_t> heads;
    const auto decides = [](const Token& x) {
        return x.isOp(";") ||
               (x.kind == Token::Word && (isKeyword(x, Keyword::StartsStatement) ||
                                          x.isOneOf({"SELECT", "UPDATE", "DELETE", "INSERT", "MERGE", "SET",
                                                     "GO", "CREATE", "ALTER"})));
    };
    for (size_t j = levelStopBack(t, from, k, decides); j != npos; j = levelStopBack(t, from, j, decides)) {
        const Token& x = t[j];
        if (x.isOp("(")) // this level's block not found: look on in the level around it
            continue;
        if (x.isOp(";"))
            break;
        if (x.isOneOf({"SELECT", "UPDATE", "DELETE", "INSERT", "MERGE"})) {
            // a MERGE's action reads the MERGE's sources
            if (!x.is("SELECT") && !x.is("MERGE") && j > from && t[j - 1].is("THEN"))
                continue;
            heads.push_back(j);
            // look on in the level around this block
            if ((j = openingParen(t, from, j)) == npos)
                break;
        } else if (!(x.is("SET") && setOfUpdate(t, from, j)) &&
                   (isKeyword(x, Keyword::StartsStatement) || x.is("GO") || x.is("CREATE") ||
                    x.is("ALTER"))) {
            *exec = heads.empty() && (x.is("EXEC") || x.is("EXECUTE"));
            // a table's CHECK and computed columns read its columns
            const bool table = (x.is("CREATE") || x.is("ALTER")) && j + 1 < k && t[j + 1].is("TABLE");
            heads.push_back(table ? j : npos);
            break;
        }
    }
    return heads;
}

// Where a block's sources are read: a SELECT's FROM, an UPDATE's, DELETE's, INSERT's or MERGE's target
// and its FROM or USING.
std::vector<RowSource> blockSources(const Toks& t, size_t head, size_t to)
{
    std::vector<RowSource> sources;
    if (head == npos)
        return sources;
    size_t k = head + 1;
    if (t[head].is("CREATE") || t[head].is("ALTER"))
        ++k; // TABLE
    if (!t[head].is("SELECT")) {
        if (k < to && t[k].is("TOP") && k + 1 < to && t[k + 1].isOp("(")) {
            const size_t close = matchParen(t, k + 1);
            k = close == npos ? to : close + 1;
        }
        if (k < to && (t[k].is("FROM") || t[k].is("INTO")))
            ++k;
        if (k < to && (t[k].isName() || t[k].kind == Token::TempName || t[k].kind == Token::Variable) &&
            !(t[k].kind == Token::Word && isKeyword(t[k], Keyword::EndsOperand)))
            k = readRowSource(t, k, to, &sources, !t[head].is("MERGE"));
        if (t[head].isOneOf({"INSERT", "CREATE", "ALTER"}))
            return sources;
    }
    // the block's FROM (or MERGE's USING), at its depth
    k = levelStop(t, k, to, [&](const Token& x) {
        return x.isOneOf({"FROM", "USING", "UNION", "EXCEPT", "INTERSECT"}) ||
               (x.kind == Token::Word && isKeyword(x, Keyword::StartsStatement) &&
                !(x.is("SET") && t[head].is("UPDATE")) && !(x.is("SELECT") && t[head].is("INSERT")));
    });
    if (k >= to || !(t[k].is("FROM") || t[k].is("USING")))
        return sources;
    readRowSources(t, k + 1, to, &sources);
    // UPDATE alias SET ... FROM table alias: the target is the source of that alias
    if (!t[head].is("SELECT") && !t[head].is("MERGE") && sources.size() > 1 &&
        sources.front().alias.isEmpty())
        for (size_t i = 1; i < sources.size(); ++i)
            if (sameName(sources[i].reference(), sources.front().name)) {
                sources.erase(sources.begin());
                break;
            }
    return sources;
}

// Whether a list of names in parentheses at `open` holds `name`.
bool listHolds(const Toks& t, size_t open, const QString& name)
{
    const size_t close = matchParen(t, open);
    for (size_t j = open + 1; j < close && close != npos; ++j) {
        if (t[j].isOp("(")) {
            j = matchParen(t, j); // a column's type, CHECK or DEFAULT
            if (j == npos)
                return false;
        } else if (t[j].isName() && sameName(t[j].text, name) && (t[j - 1].isOp("(") || t[j - 1].isOp(","))) {
            return true;
        }
    }
    return false;
}

// Whether the batch defines `table` with a column `name`: its list (CREATE TABLE, DECLARE @t TABLE) or an
// ALTER TABLE's ADD.
bool definedInBatch(const Toks& t, size_t from, size_t to, const QString& table, const QString& name)
{
    for (size_t j = from; j + 2 < to; ++j) {
        if (!(t[j].isName() || t[j].kind == Token::TempName || t[j].kind == Token::Variable) ||
            !sameName(t[j].text, table))
            continue;
        size_t k = j + 1;
        if (t[k].is("AS"))
            ++k;
        if (k + 1 < to && t[k].is("TABLE") && t[k + 1].isOp("(") && listHolds(t, k + 1, name))
            return true;
        if (t[j - 1].is("TABLE") && t[k].isOp("(") && listHolds(t, k, name))
            return true;
        if (j >= from + 2 && t[j - 1].is("TABLE") && t[j - 2].is("ALTER") && t[k].is("ADD"))
            for (size_t a = k + 1; a < to && !endsBlockClause(t[a]); ++a)
                if (t[a].isName() && sameName(t[a].text, name) && (t[a - 1].is("ADD") || t[a - 1].isOp(",")))
                    return true;
    }
    return false;
}

struct Binding {
    const Toks& t;
    size_t from;
    size_t to;
    QString name;
    int depth = 0;

    bool declares(const RowSource& s, size_t at);
    bool derivedDeclares(size_t open);
    bool selectDeclares(size_t select, size_t close);
    bool selectedInto(const QString& table);
    bool tableDeclares(const QString& written, size_t at);
};

QString triggerTable(const Toks& t, size_t from, size_t k);

// The query of a common table expression the statement around `at` names `table`: its "(" (and its column
// list's, when it has one).
size_t commonTable(const Toks& t, size_t from, size_t at, const QString& table, size_t* columns)
{
    for (size_t j = at; j-- > from + 1;) {
        if (!(t[j].isName() && sameName(t[j].text, table) && (t[j - 1].is("WITH") || t[j - 1].isOp(","))))
            continue;
        size_t k = j + 1;
        *columns = npos;
        if (k < t.size() && t[k].isOp("(")) {
            *columns = k;
            k = matchParen(t, k);
            if (k == npos)
                return npos;
            ++k;
        }
        if (k + 1 < t.size() && t[k].is("AS") && t[k + 1].isOp("("))
            return k + 1;
    }
    return npos;
}

bool Binding::tableDeclares(const QString& written, size_t at)
{
    // a trigger's rows are its table's
    QString table = written;
    if (table.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
        table.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0)
        if (const QString on = triggerTable(t, from, at); !on.isEmpty())
            table = on;
    size_t columns = npos;
    if (const size_t open = commonTable(t, from, at, table, &columns); open != npos)
        return columns != npos ? listHolds(t, columns, name) : derivedDeclares(open);
    if (definedInBatch(t, from, to, table, name) || selectedInto(table))
        return true;
    const DatabaseNames* known = databaseNames();
    if (!known || !known->tableColumn)
        return false;
    known->boundToSchema = true;
    return known->tableColumn(table, name);
}

bool Binding::declares(const RowSource& s, size_t at)
{
    if (s.columns != npos)
        return listHolds(t, s.columns, name);
    switch (s.kind) {
    case RowSource::Derived:
        return derivedDeclares(s.open);
    case RowSource::Function:
        return false;
    case RowSource::Variable:
        return definedInBatch(t, from, to, s.name, name);
    case RowSource::Table:
        break;
    }
    return tableDeclares(s.name, at);
}

// Whether the query at `open` (a derived table's or a common table expression's) has a column `name`.
bool Binding::derivedDeclares(size_t open)
{
    const size_t close = matchParen(t, open);
    return close != npos && open + 1 < close && t[open + 1].is("SELECT") && selectDeclares(open + 1, close);
}

// Whether the SELECT at `select` (ending by `close`) has a column `name`: an item of its list named so, or a
// `*` over a source that declares it.
bool Binding::selectDeclares(size_t select, size_t close)
{
    if (++depth > 8)
        return false;
    const size_t k = selectListStart(t, select + 1, close);
    size_t end = k;
    while (end < close && !t[end].is("FROM") && !t[end].is("INTO") && !endsBlockClause(t[end]))
        end = t[end].isOp("(") ? matchParen(t, end) + 1 : end + 1;
    size_t fromAt = end;
    if (fromAt < close && t[fromAt].is("INTO")) {
        ++fromAt;
        readObject(t, fromAt, nullptr);
    }
    std::vector<RowSource> inner;
    if (fromAt < close && t[fromAt].is("FROM"))
        readRowSources(t, fromAt + 1, close, &inner);
    for (const Range& item : splitCommas(t, k, end)) {
        const auto [a, b] = item;
        if (a >= b)
            continue;
        const bool named = (t[b - 1].isName() && sameName(t[b - 1].text, name)) ||
                           (b - a >= 2 && t[a + 1].isOp("=") && sameName(t[a].text, name));
        if (named)
            return true;
        if (t[b - 1].isOp("*")) {
            const QString qualifier = b - a >= 3 ? t[b - 3].text : QString();
            for (const RowSource& s : inner)
                if ((qualifier.isEmpty() || sameName(s.reference(), qualifier)) && declares(s, select))
                    return true;
        }
    }
    return false;
}

// Whether the batch makes `table` by a SELECT ... INTO whose list has a column `name`.
bool Binding::selectedInto(const QString& table)
{
    for (size_t j = from; j + 1 < to; ++j) {
        if (!t[j].is("INTO") || !(t[j + 1].isName() || t[j + 1].kind == Token::TempName))
            continue;
        size_t k = j + 1;
        if (!sameName(readObject(t, k, nullptr), table))
            continue;
        bool exec = false;
        const std::vector<size_t> heads = enclosingHeads(t, from, j, &exec);
        if (heads.empty() || heads.front() == npos || !t[heads.front()].is("SELECT"))
            continue;
        const size_t open = openingParen(t, from, heads.front());
        const size_t close = open == npos ? to : matchParen(t, open);
        if (close != npos && selectDeclares(heads.front(), close))
            return true;
    }
    return false;
}

// The table a trigger before k is made on.
QString triggerTable(const Toks& t, size_t from, size_t k)
{
    for (size_t j = k; j-- > from;) {
        if (!t[j].is("TRIGGER"))
            continue;
        size_t on = j + 1;
        while (on < k && !t[on].is("ON"))
            ++on;
        size_t n = on + 1;
        return n < k ? readObject(t, n, nullptr) : QString();
    }
    return QString();
}

// Whether the name at k defines a column or a name of its own rather than reading one: a table's or a table
// variable's column list, an ALTER TABLE's ADD or DROP, an alias, a list of names of a key, an index, a
// common table expression or a derived table.
bool definesAName(const Toks& t, size_t from, size_t to, size_t k)
{
    const Token& before = t[k - 1];
    if (before.isOneOf({"AS", "ADD", "COLUMN", "FOR", "FROM", "JOIN", "INTO", "UPDATE", "TABLE", "VIEW",
                        "INDEX", "APPLY", "PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "TYPE", "CONSTRAINT"}))
        return true;
    if (before.kind != Token::Op)
        return before.kind != Token::Word || !isKeyword(before, Keyword::EndsOperand); // expr alias
    if (before.isOp(")"))
        return true;
    if (before.isOp(",") || before.isOp("(")) {
        // a select list's "alias = value"
        if (k + 1 < to && t[k + 1].isOp("=") && !(k + 2 < to && t[k + 2].isOp("="))) {
            bool exec = false;
            const std::vector<size_t> heads = enclosingHeads(t, from, k, &exec);
            if (!heads.empty() && heads.front() != npos && t[heads.front()].is("SELECT")) {
                const size_t open = openingParen(t, from, k);
                if (open == npos || open < heads.front())
                    return true;
            }
        }
        const size_t open = openingParen(t, from, k);
        if (open == npos) {
            // ALTER TABLE ... ADD a int, b int and DROP COLUMN a, b
            for (size_t j = k; j-- > from && !t[j].isOp("(");)
                if (t[j].isOneOf({"ADD", "DROP", "SELECT", "UPDATE", "DELETE", "INSERT", "WHERE", "SET"}))
                    return t[j].is("ADD") || t[j].is("DROP");
            return false;
        }
        if (open == from)
            return false;
        const Token& opener = t[open - 1];
        if (opener.isOneOf({"KEY", "UNIQUE", "INCLUDE", "TABLE", "CLUSTERED", "NONCLUSTERED"}))
            return true;
        if (opener.isName() || opener.kind == Token::TempName) {
            size_t at = open - 1;
            while (at >= from + 2 && t[at - 1].isOp(".") && (t[at - 2].isName() || t[at - 2].isOp(".")))
                at -= 2;
            const Token* head = at > from ? &t[at - 1] : nullptr;
            if (head && head->isOneOf({"TABLE", "REFERENCES", "ON", "WITH"}))
                return true; // columns defined, referenced or indexed; a common table expression's
            const size_t close = matchParen(t, open);
            if (close != npos && close + 1 < to && t[close + 1].is("AS"))
                return true;                                    // a common table expression's list
            return head && (head->isOp(")") || head->is("AS")); // a derived table's
        }
    }
    return false;
}

// Whether the name at k stands where no column may: a rule's condition, or a default's value (a column's DEFAULT,
// CREATE DEFAULT) or a VALUES row's, read back over its operators, parentheses, calls and constants.
bool standsInConstant(const Toks& t, size_t from, size_t k)
{
    if (k >= from + 2 && t[from].is("CREATE") && (t[from + 1].is("RULE") || t[from + 1].is("DEFAULT")))
        return true;
    for (size_t j = k; j-- > from;) {
        const Token& x = t[j];
        if (x.is("DEFAULT"))
            return true;
        // a MERGE's INSERT reads its source's columns
        if (x.is("VALUES"))
            return std::none_of(t.begin() + qsizetype(from), t.begin() + qsizetype(j),
                                [](const Token& w) { return w.is("MERGE"); });
        if (x.isOp(")")) {
            const size_t open = matchParenBack(t, j);
            j = open == npos || open < from ? from : open;
            continue;
        }
        const bool call = x.isName() && t[j + 1].isOp("(");
        if (!(call || (x.kind == Token::Op && !x.isOp(";") && !x.isOp(".")) || x.kind == Token::Number ||
              x.kind == Token::String || x.kind == Token::NString))
            return false;
    }
    return false;
}

// Whether the name at k reads a column: not a table's, a call's, a qualifier's or a definition's.
bool readsAColumn(const Toks& t, size_t from, size_t to, size_t k)
{
    if (k == from || (k + 1 < to && (t[k + 1].isOp("(") || t[k + 1].isOp("."))))
        return false;
    return t[k - 1].isOp(".") || !definesAName(t, from, to, k);
}

} // namespace

bool rowNumberName(const Token& x)
{
    if (x.kind == Token::Word)
        return x.is("ROWID") || x.is("OID") || x.is("_ROWID_");
    return x.kind == Token::Quoted && (x.text.size() == 3 || x.text.size() == 5 || x.text.size() == 7) &&
           (x.text.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 ||
            x.text.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0 ||
            x.text.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0);
}

QString rowNumberOf(const QString& table)
{
    const DatabaseNames* known = databaseNames();
    if (!known || table.isEmpty())
        return QStringLiteral("rowid");
    const QString key = table.toLower();
    if (const auto kept = known->rowNumbers.constFind(key); kept != known->rowNumbers.constEnd())
        return *kept;
    if (!known->tableColumn)
        return QStringLiteral("rowid");
    known->boundToSchema = true;
    QString name = QStringLiteral("rowid");
    for (const char* free : {"rowid", "_rowid_", "oid"})
        if (!known->tableColumn(table, QLatin1String(free))) {
            name = QLatin1String(free);
            break;
        }
    known->rowNumbers.insert(key, name);
    return name;
}

QString rowNumberOfSource(const Toks& t, size_t at)
{
    std::vector<RowSource> read;
    if (at < t.size())
        readRowSource(t, at, t.size(), &read);
    if (read.size() != 1)
        return QStringLiteral("rowid");
    const RowSource& s = read.front();
    if (s.kind == RowSource::Table && s.columns == npos)
        return rowNumberOf(s.name);
    for (const char* free : {"rowid", "_rowid_", "oid"}) {
        Binding b{t, 0, t.size(), QLatin1String(free)};
        if (!b.declares(s, at))
            return QLatin1String(free);
    }
    return QStringLiteral("rowid");
}

namespace {

// The table or alias that qualifies the name at k, empty when none does.
QString qualifierOf(const Toks& t, size_t from, size_t k)
{
    const bool qualified =
        k >= from + 2 && t[k - 1].isOp(".") && (t[k - 2].isName() || t[k - 2].kind == Token::TempName);
    return qualified ? t[k - 2].text : QString();
}

// The name at k bound to the sources of the blocks around it, innermost first: bound (`*bound`: to a source of
// a block outside one that has sources of its own, the source's reference in `*outer`), or SQL Server's
// 207 where a qualifier names a source that does not declare it; neither (nothing bound) when no block's source
// declares it or the name is no column's.
std::optional<SqlError> bindRowNumberName(const Toks& t, size_t from, size_t to, size_t k, bool* bound,
                                          QString* outer)
{
    *bound = true;
    if (!readsAColumn(t, from, to, k))
        return std::nullopt;
    Binding b{t, from, to, t[k].text};
    const QString qualifier = qualifierOf(t, from, k);
    bool exec = false;
    const std::vector<size_t> heads = enclosingHeads(t, from, k, &exec);
    if (exec)
        return std::nullopt;
    bool inner = false; // a block inside had sources: SQLite would read the name as its row number
    for (const size_t head : heads) {
        const std::vector<RowSource> sources = blockSources(t, head, to);
        for (const RowSource& s : sources) {
            if (qualifier.isEmpty() ? b.declares(s, k) : sameName(s.reference(), qualifier)) {
                if (qualifier.isEmpty() && inner && outer)
                    *outer = s.reference();
                return qualifier.isEmpty() || b.declares(s, k)
                           ? std::nullopt
                           : std::optional(errors::invalidColumnName(b.name));
            }
        }
        inner = inner || !sources.empty();
    }
    *bound = false;
    return std::nullopt;
}

} // namespace

QString outerRowNumberSource(const Toks& t, size_t from, size_t to, size_t k)
{
    bool bound = false;
    QString outer;
    bindRowNumberName(t, from, to, k, &bound, &outer);
    return outer;
}

std::optional<SqlError> unboundRowNumberName(const Toks& t, size_t from, size_t to, size_t k)
{
    if (readsAColumn(t, from, to, k) && standsInConstant(t, from, k))
        return errors::columnNotPermitted(t[k].text);
    bool bound = false;
    if (std::optional<SqlError> error = bindRowNumberName(t, from, to, k, &bound, nullptr); error || bound)
        return error;
    Binding b{t, from, to, t[k].text};
    const QString qualifier = qualifierOf(t, from, k);
    bool exec = false;
    const std::vector<size_t> heads = enclosingHeads(t, from, k, &exec);
    // a trigger's or an OUTPUT clause's rows are its table's
    if (qualifier.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
        qualifier.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0) {
        QString table = qualifier;
        if (triggerTable(t, from, k).isEmpty() && !heads.empty() && heads.front() != npos) {
            const std::vector<RowSource> target = blockSources(t, heads.front(), to);
            if (!target.empty())
                table = target.front().name;
        }
        if (!table.isEmpty() && b.tableDeclares(table, k))
            return std::nullopt;
    }
    return errors::invalidColumnName(b.name);
}

} // namespace dialect::detail
