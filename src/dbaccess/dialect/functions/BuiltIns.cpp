// The one table of SQLite's built-in functions the layer lets statements call, looked up in constant time:
// the authorizer asks it on every prepare.

#include "dbaccess/dialect/functions/BuiltIns.h"

#include <unordered_map>

namespace dialect::functions {

namespace {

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

const BuiltIn* usedBuiltIn(std::string_view name)
{
    const auto& map = byName();
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

const BuiltIn* usedBuiltIn(QStringView name)
{
    char lower[32];
    if (name.size() >= qsizetype(sizeof lower))
        return nullptr;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 0x80)
            return nullptr;
        lower[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return usedBuiltIn(std::string_view(lower, size_t(name.size())));
}

} // namespace dialect::functions
