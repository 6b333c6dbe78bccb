// One-part names inside a module of a schema other than dbo: the server looks them up in the module's schema
// first, then in dbo.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/text/Keywords.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QHash>
#include <QSet>

namespace dialect {

namespace {

using namespace detail;

// The schema of the module a definition's tokens make, other than dbo (a trigger's is its table's); empty
// when they make none or one of dbo.
QString schemaOfDefinition(const Toks& t)
{
    size_t k = 0;
    if (t.size() < 4 || !(t[0].is("CREATE") || t[0].is("ALTER")))
        return QString();
    k = 1;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    if (k >= t.size() || !t[k].isOneOf({"PROCEDURE", "PROC", "FUNCTION", "VIEW", "TRIGGER"}))
        return QString();
    const bool trigger = t[k].is("TRIGGER");
    ++k;
    QString stored = readStoredName(t, k);
    if (trigger) {
        while (k < t.size() && !t[k].is("ON") && !t[k].is("AS"))
            ++k;
        if (k + 1 >= t.size() || !t[k].is("ON") || !t[k + 1].isName())
            return QString();
        ++k;
        stored = readStoredName(t, k);
    }
    if (!stored.contains(QLatin1Char('.')))
        return QString();
    return schemaOfStored(stored);
}

// Whether the name at k stands where a table, view or table-valued function is named (FROM, JOIN, APPLY,
// USING, INSERT [INTO], MERGE [INTO], UPDATE, DELETE, TRUNCATE TABLE, an item of a FROM list).
bool namesASource(const Toks& t, size_t k)
{
    if (k == 0)
        return false;
    const Token& before = t[k - 1];
    if (before.isOneOf({"FROM", "JOIN", "APPLY", "USING", "UPDATE", "DELETE"}))
        return !(before.is("UPDATE") && k >= 2 && t[k - 2].is("FOR"));
    if (before.is("INTO"))
        return k >= 2 && t[k - 2].isOneOf({"INSERT", "MERGE"});
    if (before.is("INSERT") || before.is("MERGE"))
        return true;
    if (before.is("TABLE"))
        return k >= 2 && t[k - 2].is("TRUNCATE");
    if (!before.isOp(","))
        return false;
    // an item of a FROM list: FROM a [AS x], b
    int depth = 0;
    int read = 0;
    for (size_t i = k - 1; i-- > 0;) {
        const Token& w = t[i];
        if (w.isOp(")")) {
            ++depth;
            continue;
        }
        if (w.isOp("(") && --depth < 0)
            return false;
        if (depth > 0)
            continue;
        if (++read > 8)
            return false;
        if (w.is("FROM") || w.is("JOIN"))
            return true;
        if (w.kind == Token::Word && !w.is("AS") && isKeyword(w, Keyword(~0u)))
            return false;
    }
    return false;
}

// The names a WITH clause gives its common table expressions: `name [(columns)] AS (`.
QSet<QString> commonTableNames(const Toks& t)
{
    QSet<QString> names;
    for (size_t k = 1; k + 2 < t.size(); ++k) {
        if (!t[k].isName() || !(t[k - 1].is("WITH") || t[k - 1].isOp(",")))
            continue;
        size_t j = k + 1;
        if (t[j].isOp("(")) {
            while (j < t.size() && !t[j].isOp(")"))
                ++j;
            ++j;
        }
        if (j + 1 < t.size() && t[j].is("AS") && t[j + 1].isOp("("))
            names.insert(t[k].text.toCaseFolded());
    }
    return names;
}

// Whether the schema holds an object a statement can name as a source: a table, a view or a module.
bool heldBySchema(Engine& e, const QString& stored)
{
    const SqlError before = e.lastError();
    const Engine::OwnStatements own(e);
    static const QString sql =
        QStringLiteral(
            "SELECT 1 FROM main.sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE ") +
        QLatin1String(kCollation) +
        QStringLiteral(
            " UNION ALL SELECT 1 FROM main._tsql_modules WHERE xtype IN ('P', 'FN', 'IF', 'TF', 'V') "
            "AND name = ?1 COLLATE ") +
        QLatin1String(kCollation);
    QVariant v;
    const bool held = e.value(sql, {stored}, &v) && v.isValid();
    e.fail(before);
    return held;
}

} // namespace

bool namesInModuleSchema(Engine& e, std::vector<Token>& tokens)
{
    const QString schema = schemaOfDefinition(tokens);
    if (schema.isEmpty() || sameName(schema, QStringLiteral("dbo")))
        return false;
    const QSet<QString> common = commonTableNames(tokens);
    QHash<QString, bool> held; // by the name's folded form
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token& x = tokens[k];
        if (!x.isName() || (k > 0 && tokens[k - 1].isOp(".")) ||
            (k + 1 < tokens.size() && tokens[k + 1].isOp(".")) || !namesASource(tokens, k))
            continue;
        const QString folded = x.text.toCaseFolded();
        if (common.contains(folded))
            continue;
        auto known = held.constFind(folded);
        if (known == held.constEnd())
            known = held.insert(folded, heldBySchema(e, storedName(schema, x.text)));
        if (!*known)
            continue;
        Token part = quotedToken(schema, x.spaceBefore);
        tokens[k].spaceBefore = false;
        tokens.insert(tokens.begin() + long(k), {part, op(".")});
        k += 2;
    }
    return true;
}

} // namespace dialect
