// The functions that answer for the server and its session (SERVERPROPERTY, @@VERSION, user and host names,
// identities, @@ROWCOUNT), objects by name (OBJECT_ID, OBJECTPROPERTY), columns, identities and the bytes of a
// type.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QDateTime>
#include <QSysInfo>

#include <atomic>

namespace dialect::functions {

void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QString p = argText(v[0]).trimmed().toLower();
    if (p == QLatin1String("productversion"))
        return resultText(ctx, QString::fromUtf8(sqlite3_libversion()));
    if (p == QLatin1String("edition"))
        return resultText(ctx, QStringLiteral("SQLite embedded"));
    if (p == QLatin1String("machinename") || p == QLatin1String("servername"))
        return resultText(ctx, QSysInfo::machineHostName());
    if (p == QLatin1String("productlevel"))
        return resultText(ctx, QStringLiteral("RTM"));
    // the server's, whatever a database's own is
    if (p == QLatin1String("collation"))
        return resultText(ctx, QLatin1String(kDefaultCollationName));
    sqlite3_result_null(ctx);
}

void fnVersion(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx,
               QStringLiteral("SQLite %1 (embedded engine)").arg(QString::fromUtf8(sqlite3_libversion())));
}

void fnSystemUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    const ServerContext& c = contextOf(ctx);
    resultText(ctx, c.loginName.isEmpty() ? QStringLiteral("sa") : c.loginName);
}

void fnLanguage(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, optionsOf(ctx).language);
}

template <auto Kept> void fnSessionValue(sqlite3_context* ctx, int, sqlite3_value**)
{
    const QVariant v(optionsOf(ctx).*Kept);
    if (v.isNull())
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, v.toLongLong());
}

template void fnSessionValue<&SessionOptions::lastIdentity>(sqlite3_context*, int, sqlite3_value**);
template void fnSessionValue<&SessionOptions::scopeIdentity>(sqlite3_context*, int, sqlite3_value**);
template void fnSessionValue<&SessionOptions::rowCount>(sqlite3_context*, int, sqlite3_value**);
template void fnSessionValue<&SessionOptions::lockTimeout>(sqlite3_context*, int, sqlite3_value**);

void fnOptions(sqlite3_context* ctx, int, sqlite3_value**)
{
    const SessionOptions& o = optionsOf(ctx);
    // ANSI_NULL_DFLT_ON (1024) and CONCAT_NULL_YIELDS_NULL (4096) on, ARITHABORT (64) off, as an ODBC session
    // begins; the layer keeps no other value of them.
    qint64 mask = 1024 | 4096;
    mask |= o.ansiWarnings ? 8 : 0;
    mask |= o.ansiPadding ? 16 : 0;
    mask |= o.reading.ansiNulls ? 32 : 0;
    mask |= o.reading.quotedIdentifier ? 256 : 0;
    mask |= o.noCount ? 512 : 0;
    mask |= o.xactAbort ? 16384 : 0;
    sqlite3_result_int64(ctx, mask);
}

void fnUserName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QStringLiteral("dbo"));
}

void fnDbName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, contextOf(ctx).databaseName);
}

void fnHostName(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QSysInfo::machineHostName());
}

namespace {

const char* kTempByName =
    "SELECT rowid + 1500000000, CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' "
    "END FROM temp.sqlite_master WHERE type IN ('table','view','trigger') AND name = ?1 "
    "COLLATE " TSQL_NAMES;

struct ObjectIdAnswer {
    bool found = false;
    qint64 id = 0;
    QString type;
};

void objectIdResult(sqlite3_context* ctx, const ObjectIdAnswer& a, const QString& wanted)
{
    if (!a.found || (!wanted.isEmpty() && a.type.trimmed().toUpper() != wanted))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, a.id);
}

} // namespace

void fnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString wanted = argc > 1 && !isNull(v[1]) ? argText(v[1]).trimmed().toUpper() : QString();
    // "WHERE id = OBJECT_ID(N'...')" over sysobjects calls this once per catalogue row, and each lookup
    // scans the catalogue: the answer for a constant name is kept for the rest of the statement, during
    // which the schema cannot change. It is kept only for a name of this database, so the rows after
    // the first need not read the name again.
    if (const auto* known = static_cast<const ObjectIdAnswer*>(sqlite3_get_auxdata(ctx, 0)))
        return objectIdResult(ctx, *known, wanted);
    // [db].[dbo].[name], dbo.name, schema.name, tempdb..#name
    QString db;
    const QString name = detail::storedNameOfText(argText(v[0]), &db);
    if (!db.isEmpty() && db.compare(contextOf(ctx).databaseName, Qt::CaseInsensitive) != 0 &&
        db.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) != 0)
        return sqlite3_result_null(ctx);
    sqlite3* h = sqlite3_context_db_handle(ctx);
    ObjectIdAnswer answer;
    const bool temp = name.startsWith(QLatin1Char('#'));
    if (name.isEmpty())
        return sqlite3_result_null(ctx);
    ConstraintCatalogue& catalogue = constraintsOf(ctx);
    if (temp) {
        if (const auto row = ownRow(h, kTempByName, {name}))
            answer = {true, row->at(0).toLongLong(), row->at(1).toString()};
    } else if (const auto* o = catalogue.objectByName(h, name)) {
        answer = {true, o->id, QLatin1String(o->xtype)};
    } else if (catalogue.moduleByName(h, name, &answer.id, &answer.type)) {
        answer.found = true;
    } else if (const auto* c = catalogue.byName(h, name)) {
        answer = {true, c->id, c->xtype};
    }
    objectIdResult(ctx, answer, wanted);
    sqlite3_set_auxdata(ctx, 0, new ObjectIdAnswer(std::move(answer)),
                        [](void* p) { delete static_cast<ObjectIdAnswer*>(p); });
}

namespace {

// OBJECTPROPERTY(table, 'TableHas...'): 1 or 0, -1 for a property not answered.
int tableHas(sqlite3_context* ctx, sqlite3* h, qint64 table, const QString& what)
{
    static const std::pair<const char*, const char*> kConstraints[] = {
        {"primarykey", "PK"}, {"clustindex", "PK"}, {"uniquecnst", "UQ"},
        {"checkcnst", "C"},   {"defaultcnst", "D"}, {"foreignkey", "F"}};
    for (const auto& [name, xtype] : kConstraints)
        if (what == QLatin1String(name)) {
            const auto of = constraintsOf(ctx).ofTable(h, table);
            return std::any_of(of.begin(), of.end(),
                               [&](const auto* c) { return c->xtype == QLatin1String(xtype); });
        }
    if (what == QLatin1String("foreignref"))
        return ownRow(h,
                      "SELECT 'F' FROM main.sqlite_master m, main.sqlite_master t, "
                      "pragma_foreign_key_list(m.name) f "
                      "WHERE t.rowid = ?1 AND m.type = 'table' AND f.\"table\" = t.name COLLATE " TSQL_NAMES,
                      {table})
            .has_value();
    if (what == QLatin1String("identity"))
        return ownRow(h, "SELECT 'I' FROM main.sqlite_master WHERE rowid = ?1 AND sql LIKE '%AUTOINCREMENT%'",
                      {table})
            .has_value();
    if (what == QLatin1String("index") || what == QLatin1String("nonclustindex"))
        return ownRow(h,
                      "SELECT 'X' FROM main.sqlite_master t, main.sqlite_master i WHERE t.rowid = ?1 AND "
                      "i.type = 'index' AND i.tbl_name = t.name AND i.name NOT LIKE '!_tsql!_%' ESCAPE "
                      "'!'",
                      {table})
            .has_value();
    if (what == QLatin1String("timestamp"))
        return ownRow(
                   h,
                   "SELECT 'T' FROM main.sqlite_master m, pragma_table_info(m.name) c WHERE m.rowid = ?1 AND "
                   "lower(c.type) IN ('timestamp', 'rowversion')",
                   {table})
            .has_value();
    if (what == QLatin1String("rowguidcol") || what == QLatin1String("textimage"))
        return 0;
    if (what.endsWith(QLatin1String("trigger")))
        return ownRow(h,
                      "SELECT 'R' FROM main.sqlite_master t, main.sqlite_master r WHERE t.rowid = ?1 AND "
                      "r.type = 'trigger' AND r.tbl_name = t.name AND substr(r.name, 1, 6) <> '_tsql_'",
                      {table})
            .has_value();
    return -1;
}

} // namespace

void fnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const qint64 id = sqlite3_value_int64(v[0]);
    const QString prop = argText(v[1]).trimmed().toLower();
    sqlite3* h = sqlite3_context_db_handle(ctx);
    QString type;
    QString reason;
    auto row = ownRow(h,
                      "SELECT CASE type WHEN 'table' THEN 'U' WHEN 'view' THEN 'V' ELSE 'TR' END FROM "
                      "main.sqlite_master WHERE rowid = ?1 AND type IN ('table','view','trigger') AND "
                      "name NOT LIKE '!_tsql!_%' ESCAPE '!' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                      {id});
    bool module = false;
    if (!row) {
        row = ownRow(h, "SELECT xtype, reason FROM main._tsql_modules WHERE id = ?1", {id});
        module = row.has_value();
    }
    bool found = row.has_value();
    if (found) {
        type = row->at(0).toString();
        reason = row->value(1).toString();
    }
    const ConstraintCatalogue::Constraint* constraint = nullptr;
    if (!found && (constraint = constraintsOf(ctx).byId(h, id)) != nullptr) {
        found = true;
        type = constraint->xtype;
    }
    if (!found)
        return sqlite3_result_null(ctx);
    type = type.trimmed().toUpper();
    // the properties that ask whether the object is of one of these types
    static const std::pair<const char*, const char*> kTypes[] = {
        {"isusertable", "U"},         {"istable", "U"},           {"isview", "V"},
        {"istrigger", "TR"},          {"isprocedure", "P"},       {"isscalarfunction", "FN"},
        {"istablefunction", "TF IF"}, {"isinlinefunction", "IF"}, {"isprimarykey", "PK"},
        {"isuniquecnst", "UQ"},       {"isforeignkey", "F"},      {"isdefaultcnst", "D"},
        {"ischeckcnst", "C"}};
    for (const auto& [name, types] : kTypes)
        if (prop == QLatin1String(name))
            return sqlite3_result_int(ctx, QString::fromLatin1(types).split(u' ').contains(type));
    int r = 0;
    if (prop == QLatin1String("execisansinullson") || prop == QLatin1String("execisquotedidenton")) {
        // a module's: what it was made under (a view or trigger SQLite holds was made under the defaults)
        if (type == QLatin1String("U") || constraint)
            return sqlite3_result_null(ctx);
        const auto options = module
                                 ? ownRow(h, "SELECT translated FROM main._tsql_modules WHERE id = ?1", {id})
                                 : std::nullopt;
        const TextReading reading = readingOfText(options ? options->at(0).toString() : QString());
        r = prop == QLatin1String("execisansinullson") ? reading.ansiNulls : reading.quotedIdentifier;
    } else if (prop == QLatin1String("execistriggerdisabled"))
        r = type == QLatin1String("TR") && reason == QLatin1String("disabled");
    else if (prop == QLatin1String("isconstraint"))
        r = constraint != nullptr;
    else if (prop == QLatin1String("cnstisdisabled"))
        r = constraint != nullptr && constraint->disabled;
    else if (prop == QLatin1String("cnstisnottrusted"))
        r = constraint != nullptr && constraint->notTrusted;
    else if (prop == QLatin1String("cnstisnotrepl") || prop == QLatin1String("isdefault") ||
             prop == QLatin1String("isrule") || prop == QLatin1String("ismsshipped") ||
             prop == QLatin1String("issystemtable"))
        r = 0;
    else if (prop == QLatin1String("cnstiscolumn"))
        r = constraint && constraint->columnId > 0;
    else if (prop == QLatin1String("ownerid") || prop == QLatin1String("schemaid"))
        r = 1;
    else if (prop.startsWith(QLatin1String("tablehas")) && type == QLatin1String("U"))
        r = tableHas(ctx, h, id, prop.mid(8));
    else
        return sqlite3_result_null(ctx);
    if (r < 0)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, r);
}

// Declared type helpers for the catalogue views.
void fnTypeName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    QString t = baseType(argText(v[0]), &length, &scale);
    const int space = int(t.indexOf(QLatin1Char(' ')));
    if (t.isEmpty())
        t = QStringLiteral("sql_variant");
    else if (t == QLatin1String("integer")) // the identity's row number, declared int
        t = QStringLiteral("int");
    resultText(ctx, space > 0 && !t.startsWith(QLatin1String("double")) ? t.left(space) : t);
}

void fnFunctionType(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QString type = isNull(v[0]) ? QString() : constraintsOf(ctx).functionType(argText(v[0]));
    if (type.isEmpty())
        return sqlite3_result_null(ctx);
    resultText(ctx, type);
}

void fnTypeLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const QString t = baseType(argText(v[0]), &length, &scale);
    if (!isCharType(t))
        return sqlite3_result_null(ctx);
    if (t == QLatin1String("text") || t == QLatin1String("ntext"))
        return sqlite3_result_int(ctx, t == QLatin1String("text") ? 2147483647 : 1073741823);
    sqlite3_result_int(ctx, length == 0 ? 1 : length);
}

int typeBytes(const QString& declared)
{
    int length, scale;
    const QString t = baseType(declared, &length, &scale);
    // a number's by its digits: an integer's or money's, a float's mantissa's, a decimal's precision
    const TypeFacts f = typeFacts(declared);
    if (f.form == TypeFacts::Exact && !f.money)
        return f.precision <= 9 ? 5 : f.precision <= 19 ? 9 : f.precision <= 28 ? 13 : 17;
    if (f.form == TypeFacts::Approximate)
        return f.precision <= 24 ? 4 : 8;
    if (f.form != TypeFacts::Other)
        return f.precision <= 3 ? 1 : f.precision <= 5 ? 2 : f.precision <= 10 ? 4 : 8;
    static const QHash<QString, int> fixed = {{QStringLiteral("datetime"), 8},
                                              {QStringLiteral("smalldatetime"), 4},
                                              {QStringLiteral("date"), 3},
                                              {QStringLiteral("uniqueidentifier"), 16},
                                              {QStringLiteral("text"), 16},
                                              {QStringLiteral("ntext"), 16},
                                              {QStringLiteral("image"), 16},
                                              {QStringLiteral("xml"), -1},
                                              {QStringLiteral("timestamp"), 8},
                                              {QStringLiteral("rowversion"), 8},
                                              {QStringLiteral("sql_variant"), 8016},
                                              {QStringLiteral("sysname"), 256}};
    if (const auto it = fixed.constFind(t); it != fixed.constEnd())
        return *it;
    // the fraction of a second takes a byte more from 3 digits and another from 5 (7 when not written)
    if (t == QLatin1String("time") || t == QLatin1String("datetime2") ||
        t == QLatin1String("datetimeoffset")) {
        const int digits = declared.contains(QLatin1Char('(')) ? length : 7;
        const int whole = t == QLatin1String("time") ? 3 : t == QLatin1String("datetime2") ? 6 : 8;
        return whole + (digits >= 3) + (digits >= 5);
    }
    if (t.startsWith(QLatin1String("double")))
        return 8;
    const bool national = t == QLatin1String("nchar") || t == QLatin1String("nvarchar");
    if (national || t == QLatin1String("char") || t == QLatin1String("varchar") ||
        t == QLatin1String("binary") || t == QLatin1String("varbinary")) {
        if (length < 0)
            return -1;
        return (length == 0 ? 1 : length) * (national ? 2 : 1);
    }
    return 0;
}

namespace {

struct ColumnAnswer {
    bool found = false;
    QString type;
    bool notNull = false;
    int id = 0;
    bool identity = false;
    bool computed = false;
};

// One column of a table of this database (by name or by the table's id), from the table text SQLite reads.
ColumnAnswer columnOf(sqlite3* h, const QString& table, qint64 tableId, const QString& column)
{
    ColumnAnswer a;
    // the names compared as the server compares them, in the collation's case of every letter
    static const QByteArray columns = "SELECT c.type, c.\"notnull\", c.cid + 1, c.hidden, m.sql, c.pk FROM "
                                      "main.sqlite_master m JOIN pragma_table_xinfo(m.name, 'main') c WHERE ";
    static const QByteArray ofTable = QByteArray(" AND m.type IN ('table','view') AND c.name = ?2 COLLATE ") +
                                      kCollation +
                                      " AND m.name NOT LIKE '!_tsql!_%' ESCAPE '!' AND m.name NOT LIKE "
                                      "'sqlite!_%' ESCAPE '!'";
    static const QByteArray byId = columns + "m.rowid = ?1" + ofTable;
    static const QByteArray byName = columns + "m.name = ?1 COLLATE " + kCollation + ofTable;
    const QString c = column.trimmed();
    const auto row = ownRow(h, tableId ? byId.constData() : byName.constData(),
                            {tableId ? QVariant(tableId) : QVariant(table), c});
    if (row) {
        a.found = true;
        a.type = row->at(0).toString();
        a.notNull = row->at(1).toInt() != 0;
        a.id = row->at(2).toInt();
        a.computed = row->at(3).toInt() >= 2;
        // the row's own number: an identity column (INTEGER PRIMARY KEY AUTOINCREMENT)
        const QString tableSql = row->at(4).toString();
        a.identity = row->at(5).toInt() > 0 &&
                     tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) &&
                     a.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        a.notNull = a.notNull || a.identity; // a row's number is never NULL, whatever an earlier text said
        if (a.computed && a.type.isEmpty())
            a.type = computedTypeMark(tableSql, c); // SQLite declares none
        if (a.identity) {
            // the row number's own type is INTEGER; the identity's declared one is kept in the text
            const IdentityFacts f = identityFacts(tableSql, QStringLiteral("rowid"));
            if (f.typeKept)
                a.type = f.type;
        }
    }
    return a;
}

} // namespace

namespace {

// A table's identity as IDENT_SEED, IDENT_INCR and IDENT_CURRENT read it; false when it has none.
struct IdentityAnswer {
    qint64 seed = 1;
    qint64 increment = 1;
    std::optional<qint64> last; // the last value given, none before the first
};

bool identityOf(sqlite3* h, const QString& table, IdentityAnswer* a)
{
    const QString name = detail::storedNameOfText(table);
    const bool temp = name.startsWith(QLatin1Char('#')); // a #table is temp's, whatever database is named
    const auto row = ownRow(h,
                            temp ? "SELECT sql FROM temp.sqlite_master WHERE type = 'table' AND name = ?1 "
                                   "COLLATE " TSQL_NAMES
                                 : "SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1 "
                                   "COLLATE " TSQL_NAMES,
                            {name});
    const QString sql = row ? row->at(0).toString() : QString();
    if (!sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        return false;
    IdentityFacts f = identityFacts(sql, QStringLiteral("rowid"));
    f.temp = temp;
    a->seed = f.seed;
    a->increment = f.increment;
    a->last = identityCurrentOf(h, name, f);
    return true;
}

} // namespace

template <char Part> void fnIdentPart(sqlite3_context* ctx, int, sqlite3_value** v)
{
    IdentityAnswer a;
    if (isNull(v[0]) || !identityOf(sqlite3_context_db_handle(ctx), argText(v[0]), &a))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, Part == 's'   ? a.seed
                              : Part == 'i' ? a.increment
                                            : a.last.value_or(a.seed)); // before any row, the seed
}

template void fnIdentPart<'s'>(sqlite3_context*, int, sqlite3_value**);
template void fnIdentPart<'i'>(sqlite3_context*, int, sqlite3_value**);
template void fnIdentPart<'c'>(sqlite3_context*, int, sqlite3_value**);

void fnColLength(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString table = detail::storedNameOfText(argText(v[0]));
    if (table.startsWith(QLatin1Char('#')))
        return sqlite3_result_null(ctx);
    const ColumnAnswer c = columnOf(sqlite3_context_db_handle(ctx), table, 0, argText(v[1]));
    if (!c.found)
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, typeBytes(c.type));
}

void fnColumnProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const ColumnAnswer c =
        columnOf(sqlite3_context_db_handle(ctx), QString(), sqlite3_value_int64(v[0]), argText(v[1]));
    if (!c.found)
        return sqlite3_result_null(ctx);
    const QString prop = argText(v[2]).trimmed().toLower();
    int length, scale;
    const QString t = baseType(c.type, &length, &scale);
    if (prop == QLatin1String("allowsnull"))
        return sqlite3_result_int(ctx, c.notNull ? 0 : 1);
    if (prop == QLatin1String("columnid"))
        return sqlite3_result_int(ctx, c.id);
    if (prop == QLatin1String("isidentity"))
        return sqlite3_result_int(ctx, c.identity ? 1 : 0);
    if (prop == QLatin1String("iscomputed"))
        return sqlite3_result_int(ctx, c.computed ? 1 : 0);
    if (prop == QLatin1String("isrowguidcol") || prop == QLatin1String("isfulltextindexed") ||
        prop == QLatin1String("issparse") || prop == QLatin1String("iscolumnset"))
        return sqlite3_result_int(ctx, 0);
    // a text's or binary's length: its characters or bytes, -1 for (max)
    if ((prop == QLatin1String("charmaxlen") || prop == QLatin1String("precision")) &&
        (isCharType(t) || t.contains(QLatin1String("binary")))) {
        const int bytes = typeBytes(c.type);
        return sqlite3_result_int(ctx, bytes < 0 ? -1 : t.startsWith(QLatin1Char('n')) ? bytes / 2 : bytes);
    }
    if (prop == QLatin1String("precision")) {
        if (const TypeFacts f = typeFacts(c.type); f.form != TypeFacts::Other)
            return sqlite3_result_int(ctx, f.precision);
        static const QHash<QString, int> precisions = {{QStringLiteral("datetime"), 23},
                                                       {QStringLiteral("smalldatetime"), 16},
                                                       {QStringLiteral("date"), 10}};
        const auto it = precisions.constFind(t);
        return it == precisions.constEnd() ? sqlite3_result_null(ctx) : sqlite3_result_int(ctx, *it);
    }
    if (prop == QLatin1String("scale")) {
        if (const TypeFacts f = typeFacts(c.type); f.form == TypeFacts::Exact || f.form == TypeFacts::Integer)
            return sqlite3_result_int(ctx, f.scale);
        if (t == QLatin1String("datetime"))
            return sqlite3_result_int(ctx, 3);
        return sqlite3_result_null(ctx);
    }
    sqlite3_result_null(ctx);
}

void fnRowVersion(sqlite3_context* ctx, int, sqlite3_value** v)
{
    // Increasing for every database the program writes, and past every value given before it started: the
    // clock's microseconds, or one more than the last when the clock gives no more.
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
    qint64 value = last.load();
    if (sqlite3_value_int(v[0]) != 0) {
        qint64 next;
        do {
            next = std::max(value + 1, now);
        } while (!last.compare_exchange_weak(value, next));
        value = next;
    } else if (value == 0) {
        value = now;
    }
    unsigned char bytes[8];
    for (int i = 7; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<unsigned char>(value & 0xff);
    sqlite3_result_blob(ctx, bytes, 8, SQLITE_TRANSIENT);
}

void fnDefaultId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_result_int64(ctx, constraintsOf(ctx).defaultOf(sqlite3_context_db_handle(ctx),
                                                           sqlite3_value_int64(v[0]), argText(v[1])));
}

void fnTypeBytes(sqlite3_context* ctx, int, sqlite3_value** v)
{
    sqlite3_result_int(ctx, typeBytes(argText(v[0])));
}

} // namespace dialect::functions
