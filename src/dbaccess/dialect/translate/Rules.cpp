// Rules and defaults made apart from tables: CREATE RULE and CREATE DEFAULT, DROP RULE and DROP DEFAULT,
// sp_bindrule, sp_unbindrule, sp_bindefault and sp_unbindefault, and the check of a bound column's values on
// every INSERT and UPDATE. Each is an object of the modules' table (type R or D), its text as written; the
// alias types it is bound to are its record's `translated`. A column's rule is two triggers of the layer's on
// its table ("_tsql_rule$table$column$i$id" and "...$u$id"), which name the rule; a column's default is a
// DEFAULT clause of the column in its table's text, named after the default (kBoundDefaultPrefix). A column
// made of an alias type is kept with its table (an object text of type "column types") so that what is bound
// to the type reaches it.

#include "dbaccess/dialect/translate/Rules.h"

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/AlterTable.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace dialect::detail {

namespace {

const QLatin1String kRulePrefix("_tsql_rule$");
const char* const kColumnTypes = "column types";

// A rule (xtype R) or a default (xtype D).
struct Rule {
    qint64 id = 0;
    QString name;
    QString definition;
    QStringList types;
    bool isDefault = false;
};

const char* xtypeOf(bool isDefault)
{
    return isDefault ? "D" : "R";
}

// The condition of a rule's text (CREATE RULE name AS condition), without the statement's last ";".
Toks conditionOf(const Toks& t)
{
    size_t k = 2;
    if (k < t.size() && t[k].isName())
        readStoredName(t, k);
    if (k >= t.size() || !t[k].is("AS"))
        return {};
    size_t end = t.size();
    while (end > k + 1 && t[end - 1].isOp(";"))
        --end;
    return Toks(t.begin() + qsizetype(k + 1), t.begin() + qsizetype(end));
}

// The condition (or a default's value) with its variable standing for `value` (a name token), as SQLite reads
// a CHECK.
Toks conditionOn(const Toks& condition, const QString& value, Ctx& ctx)
{
    Toks on = condition;
    for (Token& x : on)
        if (x.kind == Token::Variable)
            x = quotedToken(value, x.spaceBefore);
    return normalize(on, 0, on.size(), ctx);
}

// A rule's condition on a column's value, or a default's value, translated in the session's terms; false with
// the engine's error when it cannot be.
bool translatedRule(Engine& e, const Rule& rule, const QString& column, Toks* out)
{
    Ctx ctx;
    ctx.currentDb = e.context().databaseName;
    ctx.dateOrder = e.options().dateOrder;
    const Toks condition = conditionOf(tokenize(rule.definition).tokens);
    *out = conditionOn(condition, column, ctx);
    return ctx.failed ? e.fail(ctx.error)
                      : (!condition.empty() && !out->empty()) || e.fail(errors::syntaxNear(rule.name));
}

QStringList typesOf(const QString& translated)
{
    QStringList types;
    for (const QJsonValue v :
         QJsonDocument::fromJson(translated.toUtf8()).object().value(QLatin1String("types")).toArray())
        types << v.toString();
    return types;
}

bool readRules(Engine& e, bool isDefault, const QString& where, const QVariantList& binds,
               std::vector<Rule>* rules)
{
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QLatin1String("SELECT id, name, definition, translated FROM main._tsql_modules WHERE xtype = '") +
                QLatin1String(xtypeOf(isDefault)) + QLatin1Char('\'') + where,
            binds, &rows))
        return false;
    for (const QVariantList& r : rows)
        rules->push_back(
            {r[0].toLongLong(), r[1].toString(), r[2].toString(), typesOf(r[3].toString()), isDefault});
    return true;
}

// The rule or default of that stored name (id 0: none).
bool readRule(Engine& e, bool isDefault, const QString& name, Rule* rule)
{
    std::vector<Rule> rules;
    if (!readRules(e, isDefault, QStringLiteral(" AND name = ?1 COLLATE " TSQL_NAMES), {name}, &rules))
        return false;
    *rule = rules.empty() ? Rule() : rules.front();
    return true;
}

// The rule or default an alias type has (id 0: none).
bool typeRule(Engine& e, bool isDefault, const QString& type, Rule* rule)
{
    std::vector<Rule> rules;
    if (!readRules(e, isDefault, QString(), {}, &rules))
        return false;
    *rule = Rule();
    rule->isDefault = isDefault;
    for (const Rule& r : rules)
        for (const QString& t : r.types)
            if (sameName(t, type))
                *rule = r;
    return true;
}

bool writeTypes(Engine& e, const Rule& rule)
{
    const Engine::OwnStatements own(e);
    QVariant ignored;
    const QJsonObject o{{QStringLiteral("types"), QJsonArray::fromStringList(rule.types)}};
    return Engine::OwnStatements::value(
        e, QStringLiteral("UPDATE main._tsql_modules SET translated = ?2 WHERE id = ?1"),
        {rule.id, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))}, &ignored);
}

QString columnPrefix(const QString& table, const QString& column)
{
    return kRulePrefix + table + QLatin1Char('$') + column + QLatin1Char('$');
}

// The triggers that check a column's rule: found by what they read, which a rename of the table or the
// column keeps up to date, where their names stay as they were made.
bool columnTriggers(Engine& e, const QString& table, const QString& column, QStringList* names)
{
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 "
                           "COLLATE " TSQL_NAMES
                           " AND substr(name, 1, ?2) = ?3 AND instr(lower(sql), lower(?4)) > 0"),
            {table, kRulePrefix.size(), QString(kRulePrefix),
             QLatin1String("NEW.") + quoteIdent(column) + QLatin1String(" AS ")},
            &rows))
        return false;
    for (const QVariantList& r : rows)
        *names << r[0].toString();
    return true;
}

// The id of the rule a column has (0: none).
bool columnRuleId(Engine& e, const QString& table, const QString& column, qint64* id)
{
    QStringList names;
    if (!columnTriggers(e, table, column, &names))
        return false;
    *id = names.isEmpty() ? 0 : names.front().section(QLatin1Char('$'), -1).toLongLong();
    return true;
}

bool unbindRuleColumn(Engine& e, const QString& table, const QString& column)
{
    QStringList names;
    if (!columnTriggers(e, table, column, &names))
        return false;
    for (const QString& n : std::as_const(names))
        if (!Engine::OwnStatements::exec(e, QLatin1String("DROP TRIGGER main.") + quoteIdent(n)))
            return false;
    return true;
}

// Binds `rule` to a column of a table (its stored name), in place of any it had: its values are checked from
// the next row written on.
bool bindRuleColumn(Engine& e, const Rule& rule, const QString& table, const StoredColumn& column)
{
    Toks on;
    if (!unbindRuleColumn(e, table, column.name) || !translatedRule(e, rule, column.name, &on))
        return false;
    Toks check{word("CHECK"), op("(")};
    check.insert(check.end(), on.begin(), on.end());
    check.push_back(op(")"));
    typedChecks(
        check, 0, check.size(),
        [&](const QString& name) { return sameName(name, column.name) ? column.type : QString(); },
        e.options().dateOrder);
    const QString expression = sqlText(check, 2, check.size() - 1);
    const QString quoted = quoteIdent(column.name);
    const QString body =
        QStringLiteral("BEGIN SELECT tsql_rule_broken(%1, %2, %3) FROM (SELECT NEW.%4 AS %4) "
                       "WHERE NOT (%5); END")
            .arg(rule.id)
            .arg(quoteLiteral(table), quoteLiteral(column.name), quoted, expression);
    const QString prefix = columnPrefix(table, column.name);
    const Engine::OwnStatements layers(e); // triggers of names only the layer writes
    return e.exec(QStringLiteral("CREATE TRIGGER main.%1 AFTER INSERT ON main.%2 %3")
                      .arg(quoteIdent(prefix + QLatin1String("i$") + QString::number(rule.id)),
                           quoteIdent(table), body)) &&
           e.exec(QStringLiteral("CREATE TRIGGER main.%1 AFTER UPDATE OF %2 ON main.%3 %4")
                      .arg(quoteIdent(prefix + QLatin1String("u$") + QString::number(rule.id)), quoted,
                           quoteIdent(table), body));
}

// A column's definition in its table's text and where its DEFAULT clause stands (npos: none), with the bound
// default's id that names it (0: a constraint's or none).
struct ColumnDefault {
    size_t at = npos;
    size_t from = npos; // its CONSTRAINT name, or its DEFAULT
    size_t end = npos;
    qint64 id = 0;
};

ColumnDefault defaultClause(const Toks& tk, Range definition)
{
    ColumnDefault d;
    d.at = findTop(tk, definition.first, definition.second, "DEFAULT");
    if (d.at == npos)
        return d;
    d.from = d.at;
    d.end = pastDefaultValue(tk, d.at + 1, definition.second);
    if (d.end == npos)
        d.end = definition.second;
    if (d.at >= definition.first + 2 && tk[d.at - 2].is("CONSTRAINT")) {
        d.from = d.at - 2;
        const QString& name = tk[d.at - 1].text;
        if (name.startsWith(QLatin1String(kBoundDefaultPrefix)))
            d.id = name.mid(qsizetype(strlen(kBoundDefaultPrefix))).toLongLong();
    }
    return d;
}

// The id of the default bound to a column (0: none; -1: the column has a DEFAULT constraint).
bool columnDefaultId(Engine& e, const QString& table, const QString& column, qint64* id)
{
    QString sql;
    if (!storedTableSql(e, table, &sql))
        return false;
    const Toks tk = tokenize(sql).tokens;
    *id = 0;
    if (const auto items = columnDefinitions(tk))
        for (const Range& it : *items)
            if (sameName(tk[it.first].text, column) && !startsTableConstraint(tk[it.first])) {
                const ColumnDefault d = defaultClause(tk, it);
                *id = d.at == npos ? 0 : d.id ? d.id : -1;
            }
    return true;
}

// The column's DEFAULT clause in its text: `clause` in place of the bound default it has (an empty clause
// unbinds it). False with 1781 when the column has a DEFAULT constraint.
bool writeColumnDefault(Engine& e, const QString& table, const QString& column, const QString& clause)
{
    bool found = false;
    bool constrained = false;
    const bool ok = editColumn(e, table, column, &found, [&](QString& sql, const Toks& tk, Range it) {
        const ColumnDefault d = defaultClause(tk, it);
        if (d.at != npos && !d.id) {
            constrained = true;
            return false;
        }
        sql.insert(tk[it.second - 1].end, clause);
        if (d.at != npos)
            sql.remove(tk[d.from].pos, tk[d.end - 1].end - tk[d.from].pos);
        return true;
    });
    if (!ok)
        return constrained ? e.fail(errors::defaultAlreadyBound()) : false;
    return true;
}

// A default's value as its DEFAULT clause holds it: its expression, translated, in parentheses.
bool bindDefaultColumn(Engine& e, const Rule& value, const QString& table, const StoredColumn& column)
{
    Toks translated;
    return translatedRule(e, value, column.name, &translated) &&
           writeColumnDefault(e, table, column.name,
                              QLatin1String(" CONSTRAINT ") +
                                  quoteIdent(QLatin1String(kBoundDefaultPrefix) + QString::number(value.id)) +
                                  QLatin1String(" DEFAULT (") + sqlText(translated) + QLatin1Char(')'));
}

// What is bound to a column: its rule's or its default's id (0: none; -1 for a default: a constraint's).
bool columnRule(Engine& e, bool isDefault, const QString& table, const QString& column, qint64* id)
{
    return isDefault ? columnDefaultId(e, table, column, id) : columnRuleId(e, table, column, id);
}

bool bindColumn(Engine& e, const Rule& rule, const QString& table, const StoredColumn& column)
{
    return rule.isDefault ? bindDefaultColumn(e, rule, table, column)
                          : bindRuleColumn(e, rule, table, column);
}

bool unbindColumn(Engine& e, bool isDefault, const QString& table, const QString& column)
{
    return isDefault ? writeColumnDefault(e, table, column, QString()) : unbindRuleColumn(e, table, column);
}

// The table (its stored name) and column a name of two or three parts names, when there are both.
bool tableColumn(Engine& e, const QStringList& parts, QString* table, StoredColumn* column)
{
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const QString written = storedName(parts.size() == 3 ? parts[0] : QString(), parts[parts.size() - 2]);
    const SqlError before = e.lastError();
    *table = realTableName(e, written);
    std::vector<StoredColumn> columns;
    if (table->isEmpty() || table->startsWith(QLatin1Char('#')) || !storedColumns(e, *table, &columns)) {
        e.fail(before);
        return false;
    }
    for (const StoredColumn& c : columns)
        if (c.hidden != 1 && sameName(c.name, parts.last())) {
            *column = c;
            return true;
        }
    return false;
}

// The alias type a name is (its name as kept), or empty.
QString aliasType(Engine& e, const QString& name)
{
    bool kept = false;
    QVariant base;
    const SqlError before = e.lastError();
    if (!layerTableKept(e, "_tsql_types", &kept) || !kept ||
        !Engine::OwnStatements::value(
            e,
            QStringLiteral("SELECT name FROM main._tsql_types WHERE name = ?1 AND base NOT LIKE 'TABLE %'"),
            {name}, &base)) {
        e.fail(before);
        return QString();
    }
    return base.toString();
}

// The columns of alias type `type`: table (stored name) and column.
bool columnsOfType(Engine& e, const QString& type, QList<std::pair<QString, StoredColumn>>* found)
{
    std::vector<QVariantList> rows;
    if (!tableTexts(e, kColumnTypes, QString(), &rows))
        return false;
    for (const QVariantList& r : rows) {
        const QJsonObject o = QJsonDocument::fromJson(r[1].toString().toUtf8()).object();
        std::vector<StoredColumn> columns;
        bool read = false;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!sameName(it.value().toString(), type))
                continue;
            if (!read && !storedColumns(e, r[0].toString(), &columns))
                return false;
            read = true;
            for (const StoredColumn& c : columns)
                if (sameName(c.name, it.key()))
                    *found << std::pair{r[0].toString(), c};
        }
    }
    return true;
}

bool createRule(Engine& e, bool isDefault, const QString& name, const QString& definition)
{
    QString type;
    if (objectExists(e, name, &type))
        return e.fail(errors::objectAlreadyExists(nameOfStored(name)));
    return makeWayForObject(e, name) &&
           recordModule(e, name, QLatin1String(xtypeOf(isDefault)), QString(), definition, QString(), false);
}

bool bindRule(Engine& e, bool isDefault, const QString& ruleName, const QString& object, bool futureOnly)
{
    Rule rule;
    if (!readRule(e, isDefault, storedNameOfText(ruleName), &rule))
        return false;
    if (!rule.id)
        return e.fail(isDefault ? errors::defaultMissing(ruleName) : errors::ruleMissing(ruleName));
    const QString what = isDefault ? QStringLiteral("Default") : QStringLiteral("Rule");
    const QStringList parts = namePartsOfText(object);
    QString table;
    StoredColumn column;
    if (tableColumn(e, parts, &table, &column)) {
        if (!bindColumn(e, rule, table, column))
            return false;
        e.message(0, what + (isDefault ? QStringLiteral(" bound to column.")
                                       : QStringLiteral(" bound to table column.")));
        return true;
    }
    const QString type = parts.size() == 1 || parts.size() == 2 ? aliasType(e, parts.last()) : QString();
    if (type.isEmpty())
        return e.fail(errors::typeOrColumnMissing(object));
    Rule was;
    if (!typeRule(e, isDefault, type, &was))
        return false;
    if (was.id && was.id != rule.id) {
        was.types.removeIf([&](const QString& t) { return sameName(t, type); });
        if (!writeTypes(e, was))
            return false;
    }
    if (was.id != rule.id) {
        rule.types << type;
        if (!writeTypes(e, rule))
            return false;
    }
    e.message(0, what + QStringLiteral(" bound to data type."));
    if (futureOnly)
        return true;
    // the columns of the type that have none, or the type's, take the new one
    QList<std::pair<QString, StoredColumn>> columns;
    if (!columnsOfType(e, type, &columns))
        return false;
    bool bound = false;
    for (const auto& [t, c] : std::as_const(columns)) {
        qint64 id = 0;
        if (!columnRule(e, isDefault, t, c.name, &id))
            return false;
        if (id != 0 && id != was.id)
            continue;
        if (!bindColumn(e, rule, t, c))
            return false;
        bound = true;
    }
    if (bound)
        e.message(0, QStringLiteral("The new %1 has been bound to column(s) of the specified user data type.")
                         .arg(what.toLower()));
    return true;
}

bool unbindRule(Engine& e, bool isDefault, const QString& object, bool futureOnly)
{
    const QString what = isDefault ? QStringLiteral("Default") : QStringLiteral("Rule");
    const QStringList parts = namePartsOfText(object);
    QString table;
    StoredColumn column;
    if (tableColumn(e, parts, &table, &column)) {
        qint64 id = 0;
        if (!columnRule(e, isDefault, table, column.name, &id))
            return false;
        if (id <= 0)
            return true; // nothing bound: nothing to undo
        if (!unbindColumn(e, isDefault, table, column.name))
            return false;
        e.message(0, what + QStringLiteral(" unbound from table column."));
        return true;
    }
    const QString type = parts.size() == 1 || parts.size() == 2 ? aliasType(e, parts.last()) : QString();
    if (type.isEmpty())
        return e.fail(errors::typeOrColumnMissing(object));
    Rule rule;
    if (!typeRule(e, isDefault, type, &rule))
        return false;
    if (!rule.id)
        return true;
    rule.types.removeIf([&](const QString& t) { return sameName(t, type); });
    if (!writeTypes(e, rule))
        return false;
    e.message(0, what + QStringLiteral(" unbound from data type."));
    if (futureOnly)
        return true;
    QList<std::pair<QString, StoredColumn>> columns;
    if (!columnsOfType(e, type, &columns))
        return false;
    for (const auto& [t, c] : std::as_const(columns)) {
        qint64 id = 0;
        if (!columnRule(e, isDefault, t, c.name, &id) ||
            (id == rule.id && !unbindColumn(e, isDefault, t, c.name)))
            return false;
    }
    return true;
}

void ruleBroken(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* e = static_cast<Engine*>(sqlite3_user_data(ctx));
    const auto text = [&](int i) {
        return i < argc && sqlite3_value_type(argv[i]) == SQLITE_TEXT
                   ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[i])),
                                       sqlite3_value_bytes(argv[i]))
                   : QString();
    };
    const QString table = text(1);
    const QByteArray m = errors::functionMessage(errors::ruleConflict(
        e->context().databaseName, schemaOfStored(table) + QLatin1Char('.') + nameOfStored(table), text(2)));
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

} // namespace

void createRuleForm(const Toks& t, const QString& source, Program& out)
{
    const bool isDefault = t.size() > 1 && t[1].is("DEFAULT");
    size_t k = 2;
    const QString name = k < t.size() && t[k].isName() ? readStoredName(t, k) : QString();
    const Toks condition = conditionOf(t);
    // a rule's condition reads its value as a variable; a default is a value
    const bool variable = std::any_of(condition.begin(), condition.end(),
                                      [](const Token& x) { return x.kind == Token::Variable; });
    if (name.isEmpty() || condition.empty() || variable == isDefault) {
        const size_t at = std::min(name.isEmpty() ? size_t(1) : k, t.size() - 1);
        out.push_back(failStep(errors::syntaxNear(t[at].text)));
        return;
    }
    // it is its batch's one statement: what follows its condition or value is no part of it
    if (const auto end = std::find_if(condition.begin(), condition.end(), [](const Token& x) { return x.isOp(";"); });
        end != condition.end()) {
        out.push_back(failStep(errors::syntaxNear(end + 1 != condition.end() ? (end + 1)->text : end->text)));
        return;
    }
    // a rule or default reads no object: its value is an expression of constants and its condition one of the
    // value alone
    if (std::any_of(condition.begin(), condition.end(), [](const Token& x) { return x.is("SELECT"); })) {
        out.push_back(
            failStep(errors::error(1046, QStringLiteral("Subqueries are not allowed in this context. "
                                                        "Only scalar expressions are allowed."))));
        return;
    }
    // read as a query's item, where a name called is a built-in's
    Toks item{word("SELECT")};
    item.insert(item.end(), condition.begin(), condition.end());
    if (std::optional<SqlError> refused = engineSurfaceIn(item, 0, item.size())) {
        out.push_back(failStep(*refused));
        return;
    }
    // read with the batch: a rule as a condition on a value of any type, a default as a value
    Ctx ctx;
    const Toks on = conditionOn(condition, QStringLiteral("tsql_rule_value"), ctx);
    if (ctx.failed) {
        out.push_back(failStep(ctx.error));
        return;
    }
    // nor does it call a function of the database's, which is an object too
    if (std::any_of(on.begin(), on.end(), [](const Token& x) { return isSchemaFunction(x); })) {
        out.push_back(
            failStep(errors::error(4105, QStringLiteral("User-defined functions, partition functions, "
                                                        "and column references are not allowed in "
                                                        "expressions in this context."))));
        return;
    }
    out.push_back(
        nativeStep([isDefault, name, source](Engine& e) { return createRule(e, isDefault, name, source); }));
    out.back().syntaxCheck = (QLatin1String(isDefault ? "CREATE TEMP VIEW tsql_syntax AS SELECT "
                                                      : "CREATE TEMP VIEW tsql_syntax AS SELECT 1 WHERE ") +
                              sqlText(on))
                                 .toUtf8();
}

bool dropRule(Engine& e, const QString& name, bool ifExists, bool isDefault)
{
    Rule rule;
    if (!readRule(e, isDefault, name, &rule))
        return false;
    const QString kind = isDefault ? QStringLiteral("default") : QStringLiteral("rule");
    if (!rule.id)
        return ifExists || e.fail(errors::cannotDrop(kind, name));
    // a rule's columns are its triggers; a default's the table texts that name it
    QVariant bound;
    if (!(isDefault
              ? Engine::OwnStatements::value(
                    e, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND "
                                       "instr(sql, ?1) > 0 LIMIT 1"),
                        {quoteIdent(QLatin1String(kBoundDefaultPrefix) + QString::number(rule.id))}, &bound)
              : Engine::OwnStatements::value(
                    e, QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'trigger' AND "
                                       "substr(name, 1, ?1) = ?2 AND substr(name, -length(?3)) = ?3 LIMIT 1"),
                        {kRulePrefix.size(), QString(kRulePrefix), QStringLiteral("$%1").arg(rule.id)},
                        &bound)))
        return false;
    const auto stillBound = [&](const QString& to) {
        return e.fail(isDefault ? errors::defaultBound(nameOfStored(name), to)
                                : errors::ruleBound(nameOfStored(name), to));
    };
    if (bound.isValid())
        return stillBound(QStringLiteral("column"));
    if (!rule.types.isEmpty())
        return stillBound(QStringLiteral("type"));
    return dropModule(e, name, QLatin1String(xtypeOf(isDefault)), kind);
}

bool ruleOfColumn(Engine& e, const QString& table, const QString& column, QString* rule)
{
    qint64 id = 0;
    std::vector<Rule> rules;
    if (!columnRuleId(e, table, column, &id) ||
        (id && !readRules(e, false, QStringLiteral(" AND id = ?1"), {id}, &rules)))
        return false;
    *rule = rules.empty() ? QString() : nameOfStored(rules.front().name);
    return true;
}

bool runRuleProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled)
{
    const auto is = [&](const char* procedure) {
        return name.compare(QLatin1String(procedure), Qt::CaseInsensitive) == 0;
    };
    const bool isDefault = is("sp_bindefault") || is("sp_unbindefault");
    const bool bind = is("sp_bindrule") || is("sp_bindefault");
    *handled = isDefault || bind || is("sp_unbindrule");
    if (!*handled)
        return false;
    const QString flag = args.get(bind ? 2 : 1, "@futureonly").toString().trimmed();
    const bool futureOnly = flag.compare(QLatin1String("futureonly"), Qt::CaseInsensitive) == 0;
    Savepoint sp(e);
    return sp.end(bind ? bindRule(e, isDefault, args.get(0, isDefault ? "@defname" : "@rulename").toString(),
                                  args.get(1, "@objname").toString(), futureOnly)
                       : unbindRule(e, isDefault, args.get(0, "@objname").toString(), futureOnly));
}

bool columnsOfAliasTypes(Engine& e, const QString& table, const QList<std::pair<QString, QString>>& columns)
{
    if (columns.isEmpty() || table.startsWith(QLatin1Char('#')))
        return true;
    QJsonObject o;
    for (const auto& [column, type] : columns)
        o.insert(column, type);
    if (!recordObjectText(e, table, kColumnTypes,
                          QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))))
        return false;
    std::vector<StoredColumn> stored;
    if (!storedColumns(e, table, &stored))
        return false;
    for (const auto& [column, type] : columns)
        for (const bool isDefault : {false, true}) {
            Rule rule;
            if (!typeRule(e, isDefault, type, &rule))
                return false;
            if (!rule.id)
                continue;
            for (const StoredColumn& c : stored)
                if (sameName(c.name, column) && !bindColumn(e, rule, table, c))
                    return false;
        }
    return true;
}

bool forgetColumnsOfAliasTypes(Engine& e, const QString& table)
{
    return forgetObjectText(e, table, kColumnTypes);
}

bool registerRules(Engine& e)
{
    if (createFunction(e.handle(), "tsql_rule_broken", 3, SQLITE_UTF8, &e, ruleBroken, nullptr, nullptr,
                       nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("rules"));
}

} // namespace dialect::detail
