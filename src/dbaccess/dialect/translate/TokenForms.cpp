// Names of several parts, @@ variables and table hints as the token rewriter writes them.

#include "dbaccess/dialect/translate/TokenForms.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Binder.h"

#include <algorithm>

namespace dialect::detail {

// @@ variables the engine answers, as SQLite expressions
QString systemVariable(const QString& name)
{
    static const std::pair<const char*, const char*> table[] = {
        {"@@ROWCOUNT", "tsql_rowcount()"},
        {"@@IDENTITY", "tsql_identity()"},
        {"@@ERROR", "tsql_error()"},
        {"@@NESTLEVEL", "0"},
        {"@@VERSION", "tsql_version()"},
        {"@@SERVERNAME", "SERVERPROPERTY('MachineName')"},
        {"@@SPID", "1"},
        {"@@TRANCOUNT", "tsql_trancount()"},
        {"@@LANGUAGE", "tsql_language()"},
        {"@@DATEFIRST", "tsql_datefirst()"},
        {"@@DBTS", "tsql_rowversion(0)"},
        {"@@LOCK_TIMEOUT", "tsql_lock_timeout()"},
        {"@@OPTIONS", "tsql_options()"},
    };
    for (const auto& [variable, expression] : table)
        if (name.compare(QLatin1String(variable), Qt::CaseInsensitive) == 0)
            return QLatin1String(expression);
    return QString();
}

// Locking and index hints of WITH (...): SQLite has no use for them
bool isTableHint(const Token& t)
{
    static constexpr ListedWord hints[] = {"NOLOCK",
                                           "READUNCOMMITTED",
                                           "ROWLOCK",
                                           "UPDLOCK",
                                           "HOLDLOCK",
                                           "NOWAIT",
                                           "TABLOCK",
                                           "TABLOCKX",
                                           "PAGLOCK",
                                           "READPAST",
                                           "XLOCK",
                                           "INDEX",
                                           "FORCESEEK",
                                           "FORCESCAN",
                                           "NOEXPAND",
                                           "READCOMMITTED",
                                           "READCOMMITTEDLOCK",
                                           "REPEATABLEREAD",
                                           "SERIALIZABLE",
                                           "SNAPSHOT",
                                           "KEEPIDENTITY",
                                           "KEEPDEFAULTS",
                                           "IGNORE_CONSTRAINTS",
                                           "IGNORE_TRIGGERS",
                                           "SPATIAL_WINDOW_MAX_CELLS"};
    for (const ListedWord h : hints)
        if (t.is(h))
            return true;
    return false;
}

std::optional<SqlError> hintedIndexMissing(const Toks& t, size_t from, size_t with, size_t close)
{
    const DatabaseNames* known = databaseNames();
    if (!known || !known->tableIndex || with < from + 1)
        return std::nullopt;
    // the table before its alias
    size_t last = with - 1;
    if (last >= from + 2 && t[last].isName() && t[last - 1].is("AS"))
        last -= 2;
    else if (last >= from + 1 && t[last].isName() && t[last - 1].isName() && !isKeyword(t[last - 1], Keyword(~0u)))
        last -= 1;
    if (!(t[last].isName() || t[last].kind == Token::TempName))
        return std::nullopt;
    size_t first = last;
    while (first >= from + 2 && t[first - 1].isOp(".") && (t[first - 2].isName() || t[first - 2].isOp(".")))
        first -= t[first - 2].isOp(".") ? 1 : 2;
    size_t k = first;
    const QString table = readStoredName(t, k);
    if (k != last + 1 || table.isEmpty())
        return std::nullopt;
    const auto missing = [&](const Token& index) -> std::optional<SqlError> {
        if (!index.isName())
            return std::nullopt; // an index's number
        known->boundToSchema = true;
        if (known->tableIndex(table, index.text))
            return std::nullopt;
        QString written;
        for (size_t j = first; j <= last; ++j)
            written += t[j].text;
        return errors::hintedIndexMissing(index.text, written);
    };
    for (size_t j = with + 2; j + 1 < close; ++j) {
        if (t[j].is("INDEX") && t[j + 1].isOp("=")) {
            if (auto error = missing(t[j + 2]))
                return error;
        } else if ((t[j].is("INDEX") || t[j].is("FORCESEEK")) && t[j + 1].isOp("(")) {
            const size_t end = matchParen(t, j + 1);
            for (size_t i = j + 2; i < end && end != npos; ++i) {
                if (t[i].isOp("("))
                    i = matchParen(t, i); // FORCESEEK's columns
                else if (t[i].isName() && (t[i - 1].isOp("(") || t[i - 1].isOp(",")))
                    if (auto error = missing(t[i]))
                        return error;
                if (i == npos)
                    break;
            }
        }
    }
    return std::nullopt;
}

namespace {

// What the name about to be written after `out` names: an object (a table, view or module) after a word that
// takes one, a table source in a FROM list (a table, or a table function's call), or neither (a column).
enum class NamePlace { Column, Object, Source };

NamePlace placeOfName(const Toks& out)
{
    static constexpr ListedWord kObject[] = {"INTO", "UPDATE",    "TABLE", "REFERENCES", "VIEW",
                                          "FUNCTION", "PROCEDURE", "PROC",  "TRIGGER",    "SEQUENCE"};
    int depth = 0;
    int read = 0; // tokens read at the name's level: a list's item is a few of them
    for (size_t i = out.size(); i-- > 0;) {
        const Token& w = out[i];
        const bool last = i + 1 == out.size();
        if (depth == 0 && ++read > 8)
            return NamePlace::Column;
        if (w.isOp(")")) {
            ++depth;
            continue;
        }
        if (w.isOp("(") && --depth < 0)
            return NamePlace::Column;
        if (depth > 0)
            continue;
        if (last && (w.is("INSERT") || w.is("DELETE") || w.is("MERGE")))
            return NamePlace::Object;
        // CREATE [UNIQUE] INDEX name ON table
        if (last && w.is("ON"))
            return out.size() > 2 && (out.front().is("CREATE") || out.front().is("DROP")) &&
                           std::any_of(out.begin(), out.end(), [](const Token& x) { return x.is("INDEX"); })
                       ? NamePlace::Object
                       : NamePlace::Column;
        if (w.kind == Token::Word && !w.is("AS")) {
            if (w.is("FROM") || w.is("USING") || (last && w.is("JOIN")))
                return NamePlace::Source;
            // an OUTPUT clause's items, not the INTO before them
            if (w.is("OUTPUT"))
                return NamePlace::Column;
            for (const ListedWord before : kObject)
                if (w.is(before))
                    return NamePlace::Object;
            if (isKeyword(w, Keyword(~0u)))
                return NamePlace::Column;
        }
        if (last && !w.isOp(","))
            return NamePlace::Column;
    }
    return NamePlace::Column;
}

// Whether a table source written at the end of `out` takes the name its object has in its schema as its alias,
// so that a column qualified by that name (or by schema.table) finds it: a FROM or JOIN item with no alias.
bool takesAlias(const Toks& out, const Toks& in, size_t next, size_t to)
{
    if (next < to && (in[next].is("AS") || (in[next].isName() && !isKeyword(in[next], EndsTableName))))
        return false;
    if (out.empty())
        return false;
    const Token& before = out.back();
    if (before.is("JOIN") || before.isOp(","))
        return true;
    return before.is("FROM") && !(out.size() > 1 && out[out.size() - 2].is("DELETE"));
}

bool isDboPart(const Token* p)
{
    return p == nullptr || sameName(p->text, QStringLiteral("dbo"));
}

bool isCatalogPart(const Token* p)
{
    return p && (sameName(p->text, QStringLiteral("sys")) || sameName(p->text, QStringLiteral("INFORMATION_SCHEMA")));
}

// Whether the name of one part at k, where a statement reads or writes a table, spells a catalogue view's
// two-part name (sys.x, INFORMATION_SCHEMA.x).
bool ownTableOfCatalogueName(const Toks& in, size_t k, size_t to, const Toks& out)
{
    const QString& name = in[k].text;
    if (in[k].kind != Token::Quoted || name.size() < 5 || (k > 0 && in[k - 1].isOp(".")) ||
        (k + 1 < to && in[k + 1].isOp("(")) ||
        !(name.startsWith(QLatin1String("sys."), Qt::CaseInsensitive) ||
          name.startsWith(QLatin1String("INFORMATION_SCHEMA."), Qt::CaseInsensitive)))
        return false;
    const NamePlace place = placeOfName(out);
    return place == NamePlace::Source ||
           (place == NamePlace::Object && !out.empty() && (out.back().is("INTO") || out.back().is("UPDATE")));
}

// The parts of the name at k (null for an empty one, as in db..table), *end past them.
std::vector<const Token*> nameParts(const Toks& in, size_t k, size_t to, size_t* end)
{
    std::vector<const Token*> parts;
    size_t j = k;
    parts.push_back(&in[j]);
    ++j;
    while (j < to && in[j].isOp(".")) {
        if (j + 1 < to && (in[j + 1].isName() || in[j + 1].kind == Token::TempName || in[j + 1].isOp("*"))) {
            parts.push_back(&in[j + 1]);
            j += 2;
        } else if (j + 1 < to && in[j + 1].isOp(".")) {
            parts.push_back(nullptr); // db..table
            j += 1;
        } else {
            break;
        }
    }
    *end = j;
    return parts;
}

// A name of a schema's object (schema.x, db.schema.x) written as the object's stored name (ObjectNames.h)
// where it names a function called, an object or a source; false, with nothing written, elsewhere.
bool schemaObjectWritten(const Toks& in, const std::vector<const Token*>& parts, size_t j, size_t to,
                         NamePlace place, bool space, Ctx& ctx, Toks& out)
{
    // schema.f( and db.schema.f( of this database call a function of the schema by its stored name
    if (place != NamePlace::Object && j < to && in[j].isOp("(") &&
        (parts.size() == 2 || sameName(parts[0]->text, ctx.currentDb))) {
        Token call = quotedToken(storedName(parts[parts.size() - 2]->text, parts.back()->text), space);
        markSchemaFunction(call);
        out.push_back(call);
        return true;
    }
    if (place != NamePlace::Object && (place != NamePlace::Source || (j < to && in[j].isOp("("))))
        return false;
    const QString db = parts.size() == 3 ? parts[0]->text : QString();
    const bool prefixed = !db.isEmpty() && !sameName(db, ctx.currentDb) && !sameName(db, QStringLiteral("tempdb"));
    if (prefixed) {
        if (!ctx.attach.contains(db, Qt::CaseInsensitive))
            ctx.attach << db;
        Token d = *parts[0];
        d.spaceBefore = space;
        out.push_back(d);
        out.push_back(op("."));
    }
    const bool alias = takesAlias(out, in, j, to);
    out.push_back(
        quotedToken(storedName(parts[parts.size() - 2]->text, parts.back()->text), prefixed ? false : space));
    if (alias) {
        out.push_back(word("AS"));
        out.push_back(quotedToken(parts.back()->text, true));
    }
    return true;
}

// A catalogue view's name (sys.x, INFORMATION_SCHEMA.x) as the layer's view is named, and a column named by
// its two-part name after it (sys.indexes.name).
void catalogNameWritten(const std::vector<const Token*>& parts, bool space, Toks& out)
{
    out.push_back(quotedToken(parts[0]->text.toUpper() == QLatin1String("SYS")
                                  ? QLatin1String("sys.") + parts[1]->text.toLower()
                                  : QLatin1String("INFORMATION_SCHEMA.") + parts[1]->text.toUpper(),
                              space));
    if (parts.size() == 3) {
        out.push_back(op("."));
        Token c = *parts[2];
        c.spaceBefore = false;
        out.push_back(c);
    }
}

// The parts of the name kept, as written. dbo.f( calls a function of the schema: written quoted where it is
// an expression's, so that SQLite's "no such function" of it is told from a built-in's (4121).
void keptPartsWritten(const Toks& in, const std::vector<const Token*>& keep, size_t partCount, size_t j,
                      size_t to, bool space, Toks& out)
{
    const bool schemaCall = keep.size() == 1 && keep[0] && keep.size() < partCount && j < to && in[j].isOp("(");
    const bool quotedCall = schemaCall && placeOfName(out) == NamePlace::Column;
    bool first = true;
    for (const Token* p : keep) {
        if (!first)
            out.push_back(op("."));
        if (p) {
            Token c = *p;
            c.spaceBefore = first ? space : false;
            if (quotedCall) {
                c.kind = Token::Quoted;
                markFunctionCall(c);
            } else if (schemaCall) {
                markSchemaFunction(c);
            }
            out.push_back(c);
        }
        first = false;
    }
}

} // namespace

// A possibly multi-part name starting at k (name . name . name, parts may be empty as in db..t).
bool rewriteName(const Toks& in, size_t& k, size_t to, Toks& out, Ctx& ctx)
{
    if (!(in[k].isName() || in[k].kind == Token::TempName))
        return false;
    if (!(k + 1 < to && in[k + 1].isOp("."))) {
        // a table of one part named as a catalogue view is ([sys.objects]) is the database's own, which the
        // view of that name stands for nowhere
        if (!ownTableOfCatalogueName(in, k, to, out))
            return false;
        Token c = in[k];
        c.spaceBefore = false;
        out.push_back(word("main", in[k].spaceBefore));
        out.push_back(op("."));
        out.push_back(c);
        ++k;
        return true;
    }
    if (k > 0 && in[k - 1].isOp("."))
        return false;
    size_t j = k;
    std::vector<const Token*> parts = nameParts(in, k, to, &j);
    const bool space = in[k].spaceBefore;
    std::vector<const Token*> keep;
    if (parts.size() == 4)
        parts.erase(parts.begin()); // server.db.schema.object
    // the list of databases is the server's: master's, read from any database
    const bool serverList = parts.size() == 3 && parts[0] && parts[2] &&
                            sameName(parts[0]->text, QStringLiteral("master")) &&
                            (isDboPart(parts[1]) ? sameName(parts[2]->text, QStringLiteral("sysdatabases"))
                                                 : sameName(parts[1]->text, QStringLiteral("sys")) &&
                                                       sameName(parts[2]->text, QStringLiteral("databases")));
    if (serverList && !isDboPart(parts[1])) {
        out.push_back(quotedToken(QStringLiteral("sys.databases"), space));
        k = j;
        return true;
    }
    const bool ofSchema = parts.size() >= 2 && parts[parts.size() - 2] && parts.back() &&
                          !isDboPart(parts[parts.size() - 2]) && !parts.back()->isOp("*") &&
                          (parts.size() == 2 || parts[0]);
    const NamePlace place = ofSchema ? placeOfName(out) : NamePlace::Column;
    if (ofSchema && !isCatalogPart(parts[parts.size() - 2]) &&
        schemaObjectWritten(in, parts, j, to, place, space, ctx, out)) {
        k = j;
        return true;
    }
    if (parts.size() == 3 && parts[0] && parts[1] && parts[2] && !isDboPart(parts[0]) && out.size() >= 2 &&
        out[0].is("DROP") && out[1].is("INDEX")) {
        // DROP INDEX schema.table.index, the older form: the table by its stored name, then the index
        out.insert(out.end(), {quotedToken(storedName(parts[0]->text, parts[1]->text), space), op(".")});
        Token index = *parts[2];
        index.spaceBefore = false;
        out.push_back(index);
        k = j;
        return true;
    }
    if (parts.size() == 3 && place == NamePlace::Column && parts[0] && !isDboPart(parts[0]) &&
        !isDboPart(parts[1]) && !isCatalogPart(parts[0])) {
        // schema.table.column: the table is known by its name in its schema (takesAlias)
        parts.erase(parts.begin());
    }
    if (parts.size() == 3 && parts[0] && isDboPart(parts[1])) {
        const QString db = parts[0]->text;
        if (serverList || sameName(db, ctx.currentDb) || sameName(db, QStringLiteral("tempdb"))) {
            keep = {parts[2]};
        } else {
            keep = {parts[0], parts[2]};
            if (!ctx.attach.contains(db, Qt::CaseInsensitive))
                ctx.attach << db;
        }
    } else if (parts.size() >= 2 && parts[0] && sameName(parts[0]->text, QStringLiteral("dbo"))) {
        keep.assign(parts.begin() + 1, parts.end());
    } else if ((parts.size() == 2 || parts.size() == 3) && parts[0] && parts[1] && parts.back() &&
               (sameName(parts[0]->text, QStringLiteral("INFORMATION_SCHEMA")) ||
                sameName(parts[0]->text, QStringLiteral("sys")))) {
        catalogNameWritten(parts, space, out);
        k = j;
        return true;
    } else {
        keep = parts;
    }
    keptPartsWritten(in, keep, parts.size(), j, to, space, out);
    k = j;
    return true;
}

// The most characters REPLICATE of the text written in [from, to) gives: 4,000 for N'...' or a conversion to
// nchar or nvarchar, none (0) for a conversion to a max type, the 8,000 of varchar otherwise.
int replicateCap(const Toks& in, size_t from, size_t to)
{
    constexpr int kVarchar = 8000;
    if (to == from + 1 && in[from].kind == Token::NString)
        return 4000;
    if (to < from + 4 || !(in[from].is("CAST") || in[from].is("CONVERT")) || !in[from + 1].isOp("(") ||
        matchParen(in, from + 1) != to - 1)
        return kVarchar;
    TypeInfo type;
    if (in[from].is("CAST")) {
        const size_t as = findTop(in, from + 2, to - 1, "AS");
        if (as == npos)
            return kVarchar;
        type = readType(in, as + 1, to - 1);
    } else {
        type = readType(in, from + 2, to - 1);
    }
    if (!type.text)
        return kVarchar;
    if (type.sql.endsWith(QLatin1String("(-1)")))
        return 0;
    return type.upperName.startsWith(QLatin1Char('N')) ? 4000 : kVarchar;
}

// Whether a written list item is a select list's: the nearest clause word before it, out of any parens
// closed since, is SELECT. Asked only at a binary literal after a comma.
static bool inSelectList(const Toks& out)
{
    int depth = 0;
    for (size_t i = out.size(); i-- > 0;) {
        const Token& w = out[i];
        if (w.isOp(")"))
            ++depth;
        else if (w.isOp("("))
            if (--depth < 0)
                return false;
        if (depth > 0)
            continue;
        if (w.is("SELECT"))
            return true;
        if (w.is("FROM") || w.is("WHERE") || w.is("SET") || w.is("VALUES") || w.is("BY") || w.is("ON") ||
            w.is("INTO") || w.is("HAVING") || w.is("INSERT") || w.is("UPDATE") || w.is("DELETE"))
            return false;
    }
    return false;
}

namespace {

bool binaryVariable(const Token& t)
{
    return t.kind == Token::Variable && isBinaryType(declaredTypeOf(t));
}

// An operator that would take the literal or the variable into a larger operand.
bool joinsOperand(const Token& t)
{
    return t.kind == Token::Op && (t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%") ||
                                   t.isOp("&") || t.isOp("|") || t.isOp("^") || t.isOp("."));
}

// Whether the WHEN that out ends with is a simple CASE's over a binary variable: the nearest open CASE at
// its level, or the literal written as bytes last when it stands at that level first (a WHEN of the same
// CASE).
bool whenOfBinaryCase(const Toks& out, size_t lastBytes)
{
    int depth = 0;
    int closed = 0;
    for (size_t i = out.size() - 1; i-- > 0;) {
        const Token& w = out[i];
        if (w.isOp(")"))
            ++depth;
        else if (w.isOp("(") && --depth < 0)
            return false;
        if (depth > 0)
            continue;
        if (w.is("END"))
            ++closed;
        else if (w.is("CASE") && closed-- == 0)
            return i + 2 < out.size() && binaryVariable(out[i + 1]) && out[i + 2].is("WHEN");
        else if (i == lastBytes && closed == 0)
            return i > 0 && out[i - 1].is("WHEN");
    }
    return false;
}

// The parameters of the server's functions that take a binary value as its bytes: the argument of this place
// of a call of this function. Elsewhere a function reads a number, into which a binary converts.
struct BinaryParameter {
    const char* function;
    int argument;
};
constexpr BinaryParameter kBinaryParameters[] = {{"SUBSTRING", 0}, {"DATALENGTH", 0}};

// Whether what `out` ends with is a whole argument of a call to one of kBinaryParameters at its place.
bool binaryParameter(const Toks& out)
{
    int argument = 0;
    for (size_t k = out.size(); k-- > 1;) {
        const Token& x = out[k];
        if (x.isOp(")")) {
            k = matchParenBack(out, k);
            if (k == npos || k == 0)
                return false;
        } else if (x.isOp(",")) {
            ++argument;
        } else if (x.isOp("(")) {
            const Token& f = out[k - 1];
            return f.kind == Token::Word && !(k >= 2 && out[k - 2].isOp(".")) &&
                   std::any_of(std::begin(kBinaryParameters), std::end(kBinaryParameters),
                               [&](const BinaryParameter& p) {
                                   return p.argument == argument && f.upper == QLatin1String(p.function);
                               });
        } else if (x.kind == Token::Word && isKeyword(x, EndsName)) {
            return false;
        }
    }
    return false;
}

} // namespace

bool binaryLiteralAsBytes(const Toks& in, size_t k, size_t to, const Toks& out, size_t lastBytes)
{
    const Token* next = k + 1 < to ? &in[k + 1] : nullptr;
    const Token* before = out.empty() ? nullptr : &out.back();
    const size_t n = out.size();
    // joined with + (beside an integer, + would read it as one), or selected as it is (any item of the list)
    if ((next && next->isOp("+")) || (before && before->isOp("+")))
        return true;
    if (before && (before->is("SELECT") || (before->isOp(",") && inSelectList(out))) &&
        (!next || next->isOp(",") || next->isOp(";") || next->isName()))
        return true;
    if (next && (next->isOp(",") || next->isOp(")")) && binaryParameter(out))
        return true;
    if ((next && joinsOperand(*next)) || !before)
        return false;
    // @b = 0x.., 0x.. = @b
    if (comparisonOperator(*before) && n >= 2 && binaryVariable(out[n - 2]) &&
        !(n >= 3 && joinsOperand(out[n - 3])))
        return true;
    if (next && comparisonOperator(*next) && k + 2 < to && binaryVariable(in[k + 2]) &&
        !(k + 3 < to && joinsOperand(in[k + 3])) && !joinsOperand(*before))
        return true;
    // @b [NOT] IN (0x.., 0x..), @b BETWEEN 0x.. AND 0x..: the list's or the range's first, then the one after
    // a literal written as bytes
    if (before->isOp("(") && n >= 3 && out[n - 2].is("IN") &&
        (binaryVariable(out[n - 3]) || (n >= 4 && out[n - 3].is("NOT") && binaryVariable(out[n - 4]))))
        return true;
    if (before->is("BETWEEN") && n >= 2 && binaryVariable(out[n - 2]))
        return true;
    if (lastBytes != npos && lastBytes > 0 && lastBytes + 2 == n &&
        ((before->isOp(",") && (out[lastBytes - 1].isOp("(") || out[lastBytes - 1].isOp(","))) ||
         (before->is("AND") && out[lastBytes - 1].is("BETWEEN"))))
        return true;
    // CASE @b WHEN 0x..
    return before->is("WHEN") && whenOfBinaryCase(out, lastBytes);
}

bool orderedWithoutTop(const Toks& t, size_t from, size_t to, bool query)
{
    struct Level {
        bool query;
        bool limited; // TOP, OFFSET or FOR XML
        bool ordered;
    };
    std::vector<Level> levels{{query, false, false}};
    for (size_t k = from; k < to; ++k) {
        const Token& w = t[k];
        if (w.isOp("(")) {
            levels.push_back({k + 1 < to && t[k + 1].is("SELECT"), false, false});
        } else if (w.isOp(")")) {
            const Level done = levels.back();
            if (levels.size() > 1)
                levels.pop_back();
            if (done.query && done.ordered && !done.limited)
                return true;
        } else if (levels.back().query) {
            Level& l = levels.back();
            if (w.is("TOP") || w.is("OFFSET") ||
                (w.is("FOR") && k + 1 < to && (t[k + 1].is("XML") || t[k + 1].is("JSON"))))
                l.limited = true;
            else if (w.is("ORDER") && k + 1 < to && t[k + 1].is("BY"))
                l.ordered = true;
        }
    }
    return query && levels.size() == 1 && levels.front().ordered && !levels.front().limited;
}

} // namespace dialect::detail
