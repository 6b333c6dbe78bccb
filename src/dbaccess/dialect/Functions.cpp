/*
 * Registers, on one SQLite connection, a case-insensitive collation plus the scalar and aggregate
 * functions that stand in for the dialect's built-ins. Each scalar function is wrapped in
 * `guarded`, so a thrown exception becomes the statement's error. The helpers in `functions`
 * convert between SQLite values and QString, report errors, and reach the server context.
 * `registerFunctions` copies that context once into a shared FunctionData. The collation trims
 * trailing spaces and folds ASCII A–Z byte by byte. From the first non-ASCII byte on, it compares
 * base letters first and accents second.
 */
#include "dbaccess/dialect/Errors.h"
#include "dbaccess/dialect/FunctionSupport.h"

#include <memory>
#include <tuple>
#include <vector>

namespace dialect {

const char* const kCollation = "TSQLCI";

namespace functions {

// A SQL NULL gives a null QString. The byte count is read after the text call, so it measures the
// UTF-8 form that call produced, embedded NULs included.
QString argText(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : QString();
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes. Without the copy, the result would point into
    // `u`, which is destroyed when this returns.
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const SqlError& e)
{
    const QByteArray m = errors::functionMessage(e);
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

// Precondition: the function was registered with a heap `shared_ptr<FunctionData>` as its user
// data, as every entry of `defs` is. The two aggregates are registered with none.
const ServerContext& contextOf(sqlite3_context* ctx)
{
    return static_cast<std::shared_ptr<FunctionData>*>(sqlite3_user_data(ctx))->get()->context;
}

// Removes only trailing U+0020 characters, not tabs. "ab  " gives "ab", and a string of spaces
// gives an empty one.
QString trimRight(const QString& s)
{
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace functions

using namespace functions;

namespace {

// ---- collation -------------------------------------------------------------------------------

// SQL_Latin1_General_CP1_CI_AS: a letter sorts by its base letter whatever its case or accent ("Ñandú" among
// the N, "Éxito" among the E); an accent only orders words that are otherwise equal, and keeps them apart.
struct Weight {
    char32_t primary;   // the base letter, case folded
    char32_t secondary; // 0 without accent, else the accented letter, case folded
};

// The table is built once, on the first call. Each code point follows its canonical decompositions
// down to the first character. For example, Ǖ (U+01D5) decomposes to Ü plus macron, and Ü to U
// plus diaeresis, so its base is U. Ñ (U+00D1) becomes {primary 'n', secondary 'ñ'}, while a plain
// 'A' becomes {'a', 0}. Code points past the table get only their case fold, with no secondary
// weight.
Weight weightOf(char32_t c)
{
    constexpr char32_t kTable = 0x250; // Latin-1 and the Latin Extended blocks
    static const std::vector<Weight> table = [] {
        std::vector<Weight> w(kTable);
        for (char32_t u = 0; u < kTable; ++u) {
            const char32_t folded = QChar::toCaseFolded(u);
            char32_t base = u;
            for (QChar::Decomposition tag = QChar::decompositionTag(base); tag == QChar::Canonical;
                 tag = QChar::decompositionTag(base))
                base = QChar::decomposition(base).toUcs4().value(0, base);
            w[u] = base == u ? Weight{folded, 0} : Weight{QChar::toCaseFolded(base), folded};
        }
        return w;
    }();
    return c < kTable ? table[c] : Weight{QChar::toCaseFolded(c), 0};
}

// The next code point of UTF-8 text at i (a stray byte stands for itself).
char32_t nextCodePoint(const unsigned char* s, int n, int& i)
{
    // The lead byte gives the count of continuation bytes, and the mask keeps its payload bits.
    // For example, 0xC3 0x91 has extra 1 and mask 0x1F, giving (0x03 << 6) | 0x11 = 0xD1, which is
    // Ñ. A sequence that would run past `n` yields the lead byte alone and advances by one.
    const unsigned char b = s[i++];
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra > n)
        return b;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (s[i++] & 0x3F);
    return c;
}

// Base letters decide at their first difference. Only the first accent difference is remembered,
// and it counts only when all base letters match and both texts end together. For example,
// "resume" against "résumé" ties on base letters, then 0 < 'é' at the second letter gives -1. For
// "é" against "ea", the leftover 'a' decides (-1) before the accent tie is consulted.
int compareAccented(const unsigned char* a, int n1, const unsigned char* b, int n2)
{
    int i = 0;
    int j = 0;
    int tie = 0; // the first accent that differs
    while (i < n1 && j < n2) {
        const Weight wa = weightOf(nextCodePoint(a, n1, i));
        const Weight wb = weightOf(nextCodePoint(b, n2, j));
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (tie == 0 && wa.secondary != wb.secondary)
            tie = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (i < n1 || j < n2)
        return i < n1 ? 1 : -1;
    return tie;
}

// The collation callback. Both lengths are cut past their trailing spaces, so 'ab' equals 'ab   '.
int compareCi(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i];
        unsigned char cb = b[i];
        // All earlier bytes were equal ASCII, so both texts stand at a code-point boundary here.
        // The rest of both is handed to the accent-aware comparison.
        if ((ca | cb) & 0x80)
            return compareAccented(a + i, n1 - i, b + i, n2 - i);
        if (ca >= 'A' && ca <= 'Z')
            ca = ca + 32;
        if (cb >= 'A' && cb <= 'Z')
            cb = cb + 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one trimmed text is a prefix of the other, the shorter sorts first: "ab" < "abc".
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// Nothing thrown may cross SQLite's frames: it becomes the error of the statement.
template <Fn F> void guarded(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    try {
        F(ctx, argc, v);
    } catch (const std::exception& x) {
        resultError(ctx, errors::layerFailure(x.what()));
    } catch (...) {
        resultError(ctx, errors::layerFailure("unknown"));
    }
}

// The final callback has a different signature from `Fn`, so `guarded` cannot wrap it. Any
// exception is reported as an AVG layer failure.
void guardedAverageFinal(sqlite3_context* ctx)
{
    try {
        fnAverageFinal(ctx);
    } catch (...) {
        resultError(ctx, errors::layerFailure("AVG"));
    }
}

} // namespace

// Returns false at the first registration SQLite rejects. Registrations made before it stay on the
// connection.
bool registerFunctions(sqlite3* h, const ServerContext* context)
{
    if (sqlite3_create_collation_v2(h, kCollation, SQLITE_UTF8, nullptr, compareCi, nullptr) != SQLITE_OK)
        return false;
    // One FunctionData is shared by every scalar function. With a null `context`, it keeps a
    // default-constructed ServerContext.
    auto data = std::make_shared<FunctionData>();
    if (context)
        data->context = *context;
    struct Def {
        const char* name;
        int args;
        Fn fn;
        bool deterministic;
    };
    // A name listed with several argument counts becomes separate registrations, and SQLite picks
    // one by the call's argc. The deterministic flag lets SQLite treat equal calls as one value
    // and allow the function in indexes. Entries reading the clock, new ids, or session and
    // catalogue state go without it.
    static const Def defs[] = {
        {"LEN", 1, guarded<fnLen>, true},
        {"DATALENGTH", 1, guarded<fnDataLength>, true},
        {"CHARINDEX", 2, guarded<fnCharIndex>, true},
        {"CHARINDEX", 3, guarded<fnCharIndex>, true},
        {"REPLACE", 3, guarded<fnReplace>, true},
        {"tsql_left", 2, guarded<fnLeft>, true},
        {"tsql_right", 2, guarded<fnRight>, true},
        {"SPACE", 1, guarded<fnSpace>, true},
        {"REPLICATE", 2, guarded<fnReplicate>, true},
        {"STR", 1, guarded<fnStr>, true},
        {"STR", 2, guarded<fnStr>, true},
        {"STR", 3, guarded<fnStr>, true},
        {"tsql_convert", 2, guarded<fnConvert>, true},
        {"tsql_convert", 3, guarded<fnConvert>, true},
        {"tsql_round", 2, guarded<fnRoundToScale>, true},
        {"tsql_dateadd", 3, guarded<fnDateAdd>, true},
        {"tsql_datediff", 3, guarded<fnDateDiff>, true},
        {"tsql_datepart", 2, guarded<fnDatePart>, true},
        {"YEAR", 1, guarded<fnPart<Part::Year>>, true},
        {"MONTH", 1, guarded<fnPart<Part::Month>>, true},
        {"DAY", 1, guarded<fnPart<Part::Day>>, true},
        {"GETDATE", 0, guarded<fnGetDate>, false},
        {"ISDATE", 1, guarded<fnIsDate>, true},
        {"tsql_number_date", 2, guarded<fnNumberDate>, true},
        {"tsql_date", 2, guarded<fnToDate>, true},
        {"tsql_earlier_date", 2, guarded<fnEarlierDate>, true},
        {"ISNUMERIC", 1, guarded<fnIsNumeric>, true},
        {"CEILING", 1, guarded<fnCeiling>, true},
        {"FLOOR", 1, guarded<fnFloor>, true},
        {"POWER", 2, guarded<fnPower>, true},
        {"NEWID", 0, guarded<fnNewId>, false},
        {"SERVERPROPERTY", 1, guarded<fnServerProperty>, false},
        {"tsql_version", 0, guarded<fnVersion>, false},
        {"SYSTEM_USER", 0, guarded<fnSystemUser>, false},
        {"SUSER_SNAME", 0, guarded<fnSystemUser>, false},
        {"USER_NAME", 0, guarded<fnUserName>, false},
        {"DB_NAME", 0, guarded<fnDbName>, false},
        {"DB_NAME", 1, guarded<fnDbName>, false},
        {"HOST_NAME", 0, guarded<fnHostName>, false},
        {"OBJECT_ID", 1, guarded<fnObjectId>, false},
        {"OBJECT_ID", 2, guarded<fnObjectId>, false},
        {"OBJECTPROPERTY", 2, guarded<fnObjectProperty>, false},
        {"tsql_type_name", 1, guarded<fnTypeName>, true},
        {"tsql_type_length", 1, guarded<fnTypeLength>, true},
        {"tsql_type_id", 1, guarded<fnTypeId>, true},
        {"->", 2, guarded<fnOperationLeft>, true},
        {"->>", 2, guarded<fnOperationRight>, true},
        // stored view and trigger texts of an earlier build call these
        {"tsql_add", 2, guarded<fnEarlierArithmetic<'+'>>, true},
        {"tsql_add", 3, guarded<fnEarlierArithmetic<'+'>>, true},
        {"tsql_subtract", 2, guarded<fnEarlierArithmetic<'-'>>, true},
        {"tsql_subtract", 3, guarded<fnEarlierArithmetic<'-'>>, true},
        {"tsql_multiply", 2, guarded<fnEarlierArithmetic<'*'>>, true},
        {"tsql_multiply", 3, guarded<fnEarlierArithmetic<'*'>>, true},
        {"tsql_divisor", 1, guarded<fnEarlierDivisor>, true},
    };
    for (const Def& d : defs) {
        // Each registration owns its own heap copy of the shared_ptr, which the destroy callback
        // deletes. SQLite also calls that callback when `sqlite3_create_function_v2` fails, so a
        // rejected holder is not leaked.
        auto* holder = new std::shared_ptr<FunctionData>(data);
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc =
            sqlite3_create_function_v2(h, d.name, d.args, flags, holder, d.fn, nullptr, nullptr, [](void* p) {
                delete static_cast<std::shared_ptr<FunctionData>*>(p);
            });
        if (rc != SQLITE_OK)
            return false;
    }
    using Step = void (*)(sqlite3_context*, int, sqlite3_value**);
    // The aggregates get step and final callbacks, no user data, and no deterministic flag.
    for (const auto& [name, args, step] :
         {std::tuple<const char*, int, Step>{"tsql_avgint", 1, guarded<fnAverageIntegerStep>},
          {"tsql_avgcolumn", 3, guarded<fnAverageColumnStep>}}) {
        if (sqlite3_create_function_v2(h, name, args, SQLITE_UTF8, nullptr, nullptr, step,
                                       guardedAverageFinal, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace dialect
