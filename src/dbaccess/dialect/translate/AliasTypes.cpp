// Alias and table types (CREATE TYPE name FROM base | AS TABLE (...)): kept in the database, and a CREATE
// TABLE whose columns name an alias type.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

// A name counts as a system type when data type precedence ranks it above zero or it is one of the
// listed unranked names; the match is exact, so callers pass upper-case text such as the upperName
// readType gives.
bool isSystemType(const QString& upperName)
{
    // beside the types data type precedence ranks: synonyms, and types no conversion here reaches
    static const QSet<QString> kUnranked = {QStringLiteral("DEC"),
                                            QStringLiteral("DOUBLE PRECISION"),
                                            QStringLiteral("TIMESTAMP"),
                                            QStringLiteral("ROWVERSION"),
                                            QStringLiteral("CHARACTER"),
                                            QStringLiteral("CHAR VARYING"),
                                            QStringLiteral("CHARACTER VARYING"),
                                            QStringLiteral("NATIONAL CHAR"),
                                            QStringLiteral("NATIONAL CHARACTER"),
                                            QStringLiteral("NATIONAL CHAR VARYING"),
                                            QStringLiteral("NATIONAL CHARACTER VARYING"),
                                            QStringLiteral("NATIONAL TEXT"),
                                            QStringLiteral("BINARY VARYING"),
                                            QStringLiteral("XML"),
                                            QStringLiteral("HIERARCHYID"),
                                            QStringLiteral("GEOGRAPHY"),
                                            QStringLiteral("GEOMETRY"),
                                            QStringLiteral("AS")}; // AS: a computed column
    return kUnranked.contains(upperName) || dataTypePrecedence(upperName) > 0;
}

namespace {

// Whether the database has a type of that name (*taken), its table of types made when it has none.
bool typeTaken(Engine& e, const QString& name, QVariant* taken)
{
    const Engine::OwnStatements own(e);
    // The table is made before the lookup, so the SELECT never meets a missing table; the name
    // column's NOCASE key makes names that differ only in case one type, and a row found sets
    // *taken.
    return e.exec(
               QStringLiteral("CREATE TABLE IF NOT EXISTS main._tsql_types (name TEXT NOT NULL PRIMARY KEY "
                              "COLLATE NOCASE, base TEXT NOT NULL, nullable INTEGER NOT NULL)")) &&
           Engine::OwnStatements::value(e, QStringLiteral("SELECT 1 FROM main._tsql_types WHERE name = ?1"),
                                        {name}, taken);
}

// Records a type under a name no type has yet: an alias's base type, or a table type's "TABLE (columns)".
bool recordType(Engine& e, const QString& name, const QString& base, bool nullable)
{
    const Engine::OwnStatements own(e);
    QVariant taken;
    // A false from typeTaken means the engine has already failed, so it is passed on unchanged.
    if (!typeTaken(e, name, &taken))
        return false;
    // A name a system type already has is refused as an existing type too, for example "dec",
    // which upper-cases to DEC in the unranked set.
    if (taken.isValid() || isSystemType(name.toUpper()))
        return e.fail(errors::typeExists(name));
    QVariant ignored;
    // Nullability is stored as 1 or 0; aliasTypes reads it back with toInt() != 0.
    return Engine::OwnStatements::value(
        e, QStringLiteral("INSERT INTO main._tsql_types (name, base, nullable) VALUES (?1, ?2, ?3)"),
        {name, base, nullable ? 1 : 0}, &ignored);
}

} // namespace

} // namespace dialect::detail

namespace dialect {

using namespace detail;

bool addAliasType(Engine& e, const QString& name, const QString& base, bool nullable)
{
    // An empty name is reported near TYPE, an empty base near the name.
    if (name.isEmpty() || base.isEmpty())
        return e.fail(errors::syntaxNear(name.isEmpty() ? QStringLiteral("TYPE") : name));
    const LexResult lr = tokenize(base);
    const TypeInfo ti = readType(lr.tokens, 0, lr.tokens.size());
    // Refused when the base is no readable type, is itself an alias, or is AS, which isSystemType
    // admits only for a computed column.
    if (ti.sql.isEmpty() || !isSystemType(ti.upperName) || ti.upperName == QLatin1String("AS"))
        return e.fail(errors::unknownType(1, base));
    // Only the tokens readType consumed are stored, so whatever follows the type in `base` is left
    // out.
    return recordType(e, name, sqlText(lr.tokens, 0, ti.end), nullable);
}

bool addTableType(Engine& e, const QString& name, const QString& columns)
{
    if (name.isEmpty())
        return e.fail(errors::syntaxNear(QStringLiteral("TYPE")));
    // A table type is always recorded nullable, and its "TABLE " prefix is what withAliasTypes
    // looks for to refuse a column of that type.
    return recordType(e, name, QLatin1String("TABLE ") + columns, true);
}

bool dropAliasType(Engine& e, const QString& name)
{
    const Engine::OwnStatements own(e);
    QVariant taken;
    if (!typeTaken(e, name, &taken))
        return false;
    if (!taken.isValid())
        return e.fail(errors::typeMissing(name));
    // The DELETE compares by the column's NOCASE collation, so it removes the row typeTaken found
    // whatever its case.
    return e.exec(QStringLiteral("DELETE FROM main._tsql_types WHERE name = %1").arg(quoteLiteral(name)));
}

} // namespace dialect

namespace dialect::detail {

namespace {

// The database's alias types by upper-case name: base type and nullability.
bool aliasTypes(Engine& e, QHash<QString, std::pair<QString, bool>>* aliases)
{
    bool kept = false;
    // When the layer has no _tsql_types table nothing is queried and the map stays empty, which is
    // still success.
    if (!layerTableKept(e, "_tsql_types", &kept))
        return false;
    std::vector<QVariantList> rows;
    if (kept && !Engine::OwnStatements::query(
                    e, QStringLiteral("SELECT name, base, nullable FROM main._tsql_types"), {}, &rows))
        return false;
    for (const QVariantList& r : rows)
        aliases->insert(r[0].toString().toUpper(), {r[1].toString(), r[2].toInt() != 0});
    return true;
}

// The tokens `t` with the column items of `items` that name an alias type written with its base type (and NOT
// NULL where the alias says so and the column says nothing); 2715 for a type the database does not have.
bool withAliasTypes(Engine& e, const Toks& t, const std::vector<Range>& items, Toks* out,
                    QList<std::pair<QString, QString>>* ofAliases = nullptr)
{
    QHash<QString, std::pair<QString, bool>> aliases;
    if (!aliasTypes(e, &aliases))
        return false;
    // `at` is the first token of `t` not yet copied to *out; `column` counts column items from 1
    // for the 2715 message.
    size_t at = 0;
    int column = 0;
    for (const Range& it : items) {
        // Empty items, table constraints and items starting with DEFAULT are neither rewritten nor
        // counted; their tokens reach *out through the later copies from `at`.
        if (it.first >= it.second || startsTableConstraint(t[it.first]) || t[it.first].is("DEFAULT"))
            continue;
        ++column;
        const TypeInfo ti = readType(t, it.first + 1, it.second);
        if (ti.sql.isEmpty() || isSystemType(ti.upperName))
            continue;
        const auto alias = aliases.constFind(ti.upperName);
        if (alias == aliases.constEnd())
            return e.fail(errors::unknownType(column, t[it.first + 1].text));
        if (alias->first.startsWith(QLatin1String("TABLE ")))
            return e.fail(errors::columnOfTableType(t[it.first].text));
        if (ofAliases)
            *ofAliases << std::pair{t[it.first].text, ti.upperName};
        out->insert(out->end(), t.begin() + qsizetype(at), t.begin() + qsizetype(it.first + 1));
        Toks base = tokenize(alias->first).tokens;
        // The base's first token gets a blank before it so that appendSql keeps it apart from the
        // column name.
        if (!base.empty())
            base.front().spaceBefore = true;
        out->insert(out->end(), base.begin(), base.end());
        at = ti.end;
        // the alias's nullability where the column says none
        bool said = false;
        // Either NULL or NOT NULL after the type counts as the column saying its nullability.
        for (size_t k = ti.end; k < it.second; ++k)
            said = said || t[k].is("NULL");
        // For a NOT NULL alias the rest of the item is copied before NOT NULL is appended: with
        // myType an alias of int NOT NULL, "c myType DEFAULT 0" becomes "c int DEFAULT 0 NOT
        // NULL".
        if (!alias->second && !said) {
            out->insert(out->end(), t.begin() + qsizetype(at), t.begin() + qsizetype(it.second));
            out->push_back(word("NOT"));
            out->push_back(word("NULL"));
            at = it.second;
        }
    }
    out->insert(out->end(), t.begin() + qsizetype(at), t.end());
    return true;
}

} // namespace

// Needs no database: unlike withAliasTypes it skips items of one token and computed columns (AS),
// and answers true at the first readable type that is not a system type.
bool namesAliasType(const Toks& t, const std::vector<Range>& items)
{
    for (const Range& it : items) {
        if (it.first + 1 >= it.second || startsTableConstraint(t[it.first]) || t[it.first].is("DEFAULT") ||
            t[it.first + 1].is("AS"))
            continue;
        const TypeInfo ti = readType(t, it.first + 1, it.second);
        if (!ti.sql.isEmpty() && !isSystemType(ti.upperName))
            return true;
    }
    return false;
}

// A system type needs no lookup; any other name reads the whole alias table on each call.
bool typeKnown(Engine& e, const QString& type)
{
    const QString upper = type.toUpper();
    if (isSystemType(upper))
        return true;
    QHash<QString, std::pair<QString, bool>> aliases;
    return aliasTypes(e, &aliases) && aliases.contains(upper);
}

bool tableOfAliases(Engine& e, Translator& tr, const Toks& t, const std::vector<Range>& items, Ctx ctx)
{
    // CREATE TABLE collects the columns of alias types for the catalog; ALTER TABLE is only
    // rewritten and run.
    const bool create = t[0].is("CREATE");
    Toks out;
    QList<std::pair<QString, QString>> ofAliases; // column, type
    if (!withAliasTypes(e, t, items, &out, create ? &ofAliases : nullptr))
        return false;
    // The rewritten tokens, now naming base types, go through the translator again as the matching
    // statement form.
    const Admitted<Program> program = admittedAgain(e, out, tr, [&](Program& written) {
        return create ? tr.createTable(out, ctx, written) : tr.alterTableForms(out, ctx, written);
    });
    if (!program || !e.run(program))
        return false;
    // Index 2 is the table name after CREATE TABLE; readObject moves k past it.
    size_t k = 2;
    return !create || columnsOfAliasTypes(e, readObject(t, k, nullptr), ofAliases);
}

} // namespace dialect::detail
