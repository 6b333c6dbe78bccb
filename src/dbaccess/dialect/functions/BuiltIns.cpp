// The one table of the functions a statement may reach: SQL Server's built-ins and the SQLite built-ins the
// layer lets statements call, looked up in constant time: the authorizer asks it on every prepare.

#include "dbaccess/dialect/functions/BuiltIns.h"

#include <QSet>

#include <sqlite3.h>

#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace dialect::functions {

namespace {

// byName indexes these entries by name, so each name must be lower-case ASCII to be found through
// lowerKey. The second field is true for every entry in the first three groups, which SQL Server
// also has, and false for every entry in the last two, which are SQLite's own.
const BuiltIn kBuiltIns[] = {
    // the server's names the translations leave to SQLite
    {"abs", true},
    {"avg", true},
    {"char", true},
    {"coalesce", true},
    {"count", true},
    {"iif", true},
    {"like", true}, // LIKE is an operator to the server: a script's like( is the translator's syntax error
    {"lower", true},
    {"ltrim", true},
    {"max", true},
    {"min", true},
    {"nullif", true},
    {"replace", true},
    {"round", true},
    {"rtrim", true},
    {"sum", true},
    {"trim", true},
    {"unicode", true},
    {"upper", true},
    // their math functions, where SQLite has them
    {"acos", true},
    {"asin", true},
    {"atan", true},
    {"ceiling", true},
    {"cos", true},
    {"degrees", true},
    {"exp", true},
    {"floor", true},
    {"log", true},
    {"log10", true},
    {"pi", true},
    {"power", true},
    {"radians", true},
    {"sign", true},
    {"sin", true},
    {"sqrt", true},
    {"tan", true},
    // window functions
    {"cume_dist", true},
    {"dense_rank", true},
    {"first_value", true},
    {"lag", true},
    {"last_value", true},
    {"lead", true},
    {"ntile", true},
    {"percent_rank", true},
    {"rank", true},
    {"row_number", true},
    // SQLite's own, which the translations and the layer's statements write
    {"group_concat", false},
    {"ifnull", false},
    {"instr", false},
    {"json_array", false},
    {"json_extract", false},
    {"json_group_array", false},
    {"json_object", false},
    {"json_type", false},
    {"last_insert_rowid", false},
    {"length", false},
    {"strftime", false},
    {"substr", false},
    {"typeof", false},
    // the statements SQLite runs itself behind ALTER TABLE
    {"printf", false},
    {"sqlite_drop_column", false},
    {"sqlite_rename_column", false},
    {"sqlite_rename_quotefix", false},
    {"sqlite_rename_table", false},
    {"sqlite_rename_test", false},
};

// SQL Server's built-in functions, and the expression words it reads as calls
const char* const kServerFunctions[] = {
    "abs",
    "acos",
    "applock_mode",
    "applock_test",
    "approx_count_distinct",
    "app_name",
    "ascii",
    "asin",
    "atan",
    "atn2",
    "avg",
    "binary_checksum",
    "cast",
    "ceiling",
    "certencoded",
    "certproperty",
    "char",
    "charindex",
    "checksum",
    "checksum_agg",
    "choose",
    "coalesce",
    "collationproperty",
    "columnproperty",
    "col_length",
    "col_name",
    "compress",
    "concat",
    "concat_ws",
    "connectionproperty",
    "context_info",
    "convert",
    "cos",
    "cot",
    "count",
    "count_big",
    "cume_dist",
    "current_request_id",
    "current_transaction_id",
    "cursor_status",
    "databasepropertyex",
    "database_principal_id",
    "datalength",
    "dateadd",
    "datediff",
    "datediff_big",
    "datefromparts",
    "datename",
    "datepart",
    "datetime2fromparts",
    "datetimefromparts",
    "datetimeoffsetfromparts",
    "datetrunc",
    "date_bucket",
    "day",
    "db_id",
    "db_name",
    "decompress",
    "decryptbyasymkey",
    "decryptbycert",
    "decryptbykey",
    "decryptbypassphrase",
    "degrees",
    "dense_rank",
    "difference",
    "encryptbyasymkey",
    "encryptbycert",
    "encryptbykey",
    "encryptbypassphrase",
    "eomonth",
    "error_line",
    "error_message",
    "error_number",
    "error_procedure",
    "error_severity",
    "error_state",
    "eventdata",
    "exp",
    "filegroupproperty",
    "filegroup_id",
    "filegroup_name",
    "fileproperty",
    "file_id",
    "file_idex",
    "file_name",
    "first_value",
    "floor",
    "format",
    "formatmessage",
    "fulltextcatalogproperty",
    "fulltextserviceproperty",
    "getansinull",
    "getdate",
    "getutcdate",
    "greatest",
    "grouping",
    "grouping_id",
    "hashbytes",
    "has_dbaccess",
    "has_perms_by_name",
    "host_id",
    "host_name",
    "ident_current",
    "ident_incr",
    "ident_seed",
    "iif",
    "indexkey_property",
    "indexproperty",
    "index_col",
    "isdate",
    "isjson",
    "isnull",
    "isnumeric",
    "is_member",
    "is_rolemember",
    "is_srvrolemember",
    "json_array",
    "json_modify",
    "json_object",
    "json_query",
    "json_value",
    "lag",
    "last_value",
    "lead",
    "least",
    "left",
    "len",
    "log",
    "log10",
    "lower",
    "ltrim",
    "max",
    "min",
    "min_active_rowversion",
    "month",
    "nchar",
    "newid",
    "newsequentialid",
    "ntile",
    "nullif",
    "objectproperty",
    "objectpropertyex",
    "object_definition",
    "object_id",
    "object_name",
    "object_schema_name",
    "original_db_name",
    "original_login",
    "parse",
    "parsename",
    "patindex",
    "percentile_cont",
    "percentile_disc",
    "percent_rank",
    "permissions",
    "pi",
    "power",
    "pwdcompare",
    "pwdencrypt",
    "quotename",
    "radians",
    "rand",
    "rank",
    "replace",
    "replicate",
    "reverse",
    "right",
    "round",
    "rowcount_big",
    "row_number",
    "rtrim",
    "schema_id",
    "schema_name",
    "scope_identity",
    "serverproperty",
    "sessionproperty",
    "session_context",
    "session_user",
    "sign",
    "sin",
    "smalldatetimefromparts",
    "soundex",
    "space",
    "sql_variant_property",
    "sqrt",
    "square",
    "stats_date",
    "stdev",
    "stdevp",
    "str",
    "string_agg",
    "string_escape",
    "stuff",
    "substring",
    "sum",
    "suser_id",
    "suser_name",
    "suser_sid",
    "suser_sname",
    "switchoffset",
    "sysdatetime",
    "sysdatetimeoffset",
    "sysutcdatetime",
    "tan",
    "tertiary_weights",
    "textptr",
    "textvalid",
    "timefromparts",
    "todatetimeoffset",
    "translate",
    "trigger_nestlevel",
    "trim",
    "try_cast",
    "try_convert",
    "try_parse",
    "typeproperty",
    "type_id",
    "type_name",
    "unicode",
    "upper",
    "user_id",
    "user_name",
    "var",
    "varp",
    "xact_state",
    "year",
};

// A name as a lookup key: lower case ASCII, or empty when it is too long or not ASCII to be any of them.
std::string lowerKey(QStringView name)
{
    // An empty key means "no match" to every caller: usedBuiltIn and serverFunction return before
    // looking up, and so does engineFunction.
    std::string key;
    // A name longer than 64 units is rejected before anything is copied.
    if (name.size() > 64)
        return key;
    // The key is sized to the UTF-16 length, and each ASCII unit fills exactly one byte. A
    // non-ASCII unit abandons the key part-way, so a half-filled key is never returned.
    key.resize(size_t(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return std::string();
        // Only A–Z are folded, and every other ASCII unit is kept as it is, so "Log10" gives
        // "log10" and "JSON_Extract" gives "json_extract".
        key[size_t(i)] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return key;
}

// SQLite's own functions, as the library this program runs with names them.
const std::unordered_set<std::string>& sqliteFunctions()
{
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> n;
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, "SELECT name FROM pragma_function_list", -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    n.insert(lowerKey(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))));
            // Finalizing and closing run even after a failed prepare or open. SQLite accepts a
            // null statement here, and it needs the close to free a handle that a failed open
            // still allocates.
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
        return n;
    }();
    return names;
}

// The keys are string_views into kBuiltIns' string literals, which live for the whole program, so
// they never dangle. If a name were listed twice, emplace would keep the first entry.
const std::unordered_map<std::string_view, const BuiltIn*>& byName()
{
    static const std::unordered_map<std::string_view, const BuiltIn*> map = [] {
        std::unordered_map<std::string_view, const BuiltIn*> m;
        for (const BuiltIn& b : kBuiltIns)
            m.emplace(b.name, &b);
        return m;
    }();
    return map;
}

} // namespace

// The match is exact and case-sensitive, so the caller must already pass the lower-case key. The
// result points into kBuiltIns, or is null when the name is not listed.
const BuiltIn* usedBuiltIn(std::string_view name)
{
    const auto& map = byName();
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

// This is true for "printf", "typeof" and any name beginning "sqlite_", such as
// "sqlite_rename_table". On a shorter name, substr returns the whole name, so "sqlite" itself is
// false.
bool ownStatementsOnly(std::string_view name)
{
    return name == "printf" || name == "typeof" || name.substr(0, 7) == "sqlite_";
}

// The name is folded first, so "SUM" finds the "sum" entry. An over-long or non-ASCII name returns
// null without a lookup.
const BuiltIn* usedBuiltIn(QStringView name)
{
    const std::string key = lowerKey(name);
    return key.empty() ? nullptr : usedBuiltIn(std::string_view(key));
}

// The set is built once from kServerFunctions and is independent of kBuiltIns. For example, "len"
// is a server function, yet usedBuiltIn returns null for it.
bool serverFunction(QStringView name)
{
    static const std::unordered_set<std::string_view> names(std::begin(kServerFunctions),
                                                            std::end(kServerFunctions));
    const std::string key = lowerKey(name);
    // The std::string key converts to a string_view to match the set's key type, and the set holds
    // views into kServerFunctions' literals.
    return !key.empty() && names.contains(key);
}

// This is true in four cases, tested in order: a "tsql_" prefix in any case (the key is already
// folded, so "TSQL_X" counts), "like", a kBuiltIns entry, or a name the linked SQLite reports. The
// short-circuit means the in-memory database behind sqliteFunctions is opened only when a call
// reaches that last test.
bool engineFunction(QStringView name)
{
    const std::string key = lowerKey(name);
    if (key.empty())
        return false;
    return key.starts_with("tsql_") || key == "like" || usedBuiltIn(std::string_view(key)) ||
           sqliteFunctions().contains(key);
}

} // namespace dialect::functions
