#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/functions/Registration.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace dialect {

const char* const kCollation = "TSQLCI";
const char* const kGuidCollation = "TSQLGUID";
const char* const kSpanishCollation = "TSQLES";

namespace functions {

QString argText(sqlite3_value* v)
{
    if (Decimal wide; isWide(v, &wide))
        return exact::text(wide);
    const unsigned char* p = sqlite3_value_text(v);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : QString();
}

bool isWide(sqlite3_value* v, Decimal* out)
{
    if (sqlite3_value_type(v) != SQLITE_BLOB)
        return false;
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    const int n = sqlite3_value_bytes(v);
    Decimal d;
    if (!exact::fromWideForm(p, n, &d))
        return false;
    if (out)
        *out = d;
    return true;
}

bool numberDecimal(sqlite3_value* v, Decimal* out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = Decimal{sqlite3_value_int64(v), 0};
        return true;
    case SQLITE_FLOAT:
        return exact::fromDouble(sqlite3_value_double(v), out);
    case SQLITE_BLOB:
        return isWide(v, out);
    default:
        return false;
    }
}

void resultDecimal(sqlite3_context* ctx, const Decimal& d)
{
    if (exact::heldByDouble(d))
        return sqlite3_result_double(ctx, exact::toDouble(d));
    if (!exact::needsWideForm(d))
        return sqlite3_result_int64(ctx, qint64(exact::normalized(d).units));
    const QByteArray b = exact::wideForm(d);
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

namespace {
thread_local Attempt* attempt = nullptr;
}

Attempt::Attempt() : outer(std::exchange(attempt, this)) {}

Attempt::~Attempt()
{
    attempt = outer;
}

void resultError(sqlite3_context* ctx, const SqlError& e)
{
    if (attempt) {
        attempt->failed = true;
        return sqlite3_result_null(ctx);
    }
    const QByteArray m = errors::functionMessage(e);
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

bool cultureOf(sqlite3_context* ctx, const std::optional<QString>& given, QString* culture, QLocale* locale)
{
    *culture = given ? *given : QString::fromUtf8(dateNames(optionsOf(ctx).language).culture);
    *locale = QLocale(QString(*culture).replace(u'-', u'_'));
    if (locale->language() != QLocale::C)
        return true;
    resultError(ctx, errors::error(9818, QStringLiteral("The culture parameter '%1' provided in the function call "
                                                        "is not supported.")
                                             .arg(*culture)));
    return false;
}

const ServerContext& contextOf(sqlite3_context* ctx)
{
    return static_cast<std::shared_ptr<FunctionData>*>(sqlite3_user_data(ctx))->get()->context;
}

const SessionOptions& optionsOf(sqlite3_context* ctx)
{
    return *static_cast<std::shared_ptr<FunctionData>*>(sqlite3_user_data(ctx))->get()->options;
}

ConstraintCatalogue& constraintsOf(sqlite3_context* ctx)
{
    return *static_cast<std::shared_ptr<FunctionData>*>(sqlite3_user_data(ctx))->get()->constraints;
}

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
    const unsigned char b = s[i++];
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra > n)
        return b;
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k)
        c = (c << 6) | (s[i++] & 0x3F);
    return c;
}

// Modern_Spanish_CI_AS: ñ is a letter of its own between n and o, where the default collation sorts it as an
// accented n. Primaries are doubled so that it has a place between them.
Weight spanishWeight(Weight w)
{
    constexpr char32_t kEnye = 0xF1; // ñ, case folded
    if (w.secondary == kEnye)
        return Weight{char32_t(u'n') * 2 + 1, 0};
    return Weight{w.primary * 2, w.secondary};
}

template <bool Spanish> int compareAccented(const unsigned char* a, int n1, const unsigned char* b, int n2)
{
    int i = 0;
    int j = 0;
    int tie = 0; // the first accent that differs
    while (i < n1 && j < n2) {
        Weight wa = weightOf(nextCodePoint(a, n1, i));
        Weight wb = weightOf(nextCodePoint(b, n2, j));
        if constexpr (Spanish) {
            wa = spanishWeight(wa);
            wb = spanishWeight(wb);
        }
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (tie == 0 && wa.secondary != wb.secondary)
            tie = wa.secondary < wb.secondary ? -1 : 1;
    }
    if (i < n1 || j < n2)
        return i < n1 ? 1 : -1;
    return tie;
}

// Texts equal but for case up to `at`: read by characters from their first byte past ASCII, as if no byte
// before had been passed over (the same bytes weigh the same); by their lengths when there is none.
template <bool Spanish>
int compareFromAccent(const unsigned char* a, int n1, const unsigned char* b, int n2, int at)
{
    int from = 0;
    while (from < at && !(a[from] & 0x80))
        ++from;
    if (from == n1 || from == n2)
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    return compareAccented<Spanish>(a + from, n1 - from, b + from, n2 - from);
}

template <bool Spanish> int compareCiAs(void*, int n1, const void* p1, int n2, const void* p2)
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
        if (ca == cb)
            continue;
        if ((ca | cb) & 0x80)
            return compareFromAccent<Spanish>(a, n1, b, n2, i);
        if (ca >= 'A' && ca <= 'Z')
            ca = ca + 32;
        if (cb >= 'A' && cb <= 'Z')
            cb = cb + 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return n1 == n2 ? 0 : compareFromAccent<Spanish>(a, n1, b, n2, n);
}

int compareCi(void* none, int n1, const void* p1, int n2, const void* p2)
{
    return compareCiAs<false>(none, n1, p1, n2, p2);
}

// A uniqueidentifier's 36 characters, in SQL Server's order of significance: the last group's six bytes
// first, then the fourth group's two, then the third, second and first groups, each read from its last byte
// (the order in which the value keeps their bytes). Each entry is the place of a byte's two hex digits.
constexpr int kGuidOrder[16] = {24, 26, 28, 30, 32, 34, 19, 21, 16, 14, 11, 9, 6, 4, 2, 0};

int guidHexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c |= 0x20;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Whether the text is a uniqueidentifier's form: 8-4-4-4-12 hex digits.
bool guidForm(const unsigned char* s, int n)
{
    if (n != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : guidHexDigit(s[i]) < 0)
            return false;
    }
    return true;
}

// uniqueidentifier's collation: SQL Server's order of its byte groups; a text of another form (a value an
// earlier build left) compares as a text.
int compareGuids(void* none, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    if (!guidForm(a, n1) || !guidForm(b, n2))
        return compareCi(none, n1, p1, n2, p2);
    for (const int at : kGuidOrder) {
        const int x = guidHexDigit(a[at]) * 16 + guidHexDigit(a[at + 1]);
        const int y = guidHexDigit(b[at]) * 16 + guidHexDigit(b[at + 1]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ---- LIKE ------------------------------------------------------------------------------------

// Two letters the collation holds equal: case ignored, accents kept apart.
int compareLetters(char32_t a, char32_t b)
{
    if ((a | b) < 0x80) {
        a = a >= 'A' && a <= 'Z' ? a + 32 : a;
        b = b >= 'A' && b <= 'Z' ? b + 32 : b;
        return a == b ? 0 : a < b ? -1 : 1;
    }
    const Weight wa = weightOf(a);
    const Weight wb = weightOf(b);
    if (wa.primary != wb.primary)
        return wa.primary < wb.primary ? -1 : 1;
    return wa.secondary == wb.secondary ? 0 : wa.secondary < wb.secondary ? -1 : 1;
}

// A pattern read once per statement: literal letters, _ , % and [ ] classes.
struct LikeItem {
    enum Kind : unsigned char { Letter, One, Any, Set } kind = Letter;
    bool negated = false;
    char32_t letter = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges; // a single letter is a range of one
};

struct LikePattern {
    QByteArray source;
    char32_t escape = 0;
    bool hasEscape = false;
    std::vector<LikeItem> items;
};

void decode(const unsigned char* s, int n, std::vector<char32_t>* out)
{
    out->clear();
    for (int i = 0; i < n;)
        out->push_back(nextCodePoint(s, n, i));
}

LikePattern* compileLike(const unsigned char* p, int n, bool hasEscape, char32_t escape)
{
    auto* pattern = new LikePattern;
    pattern->source = QByteArray(reinterpret_cast<const char*>(p), n);
    pattern->escape = escape;
    pattern->hasEscape = hasEscape;
    std::vector<char32_t> c;
    decode(p, n, &c);
    for (size_t k = 0; k < c.size(); ++k) {
        LikeItem item;
        if (hasEscape && c[k] == escape && k + 1 < c.size()) {
            item.letter = c[++k];
        } else if (c[k] == '%') {
            if (!pattern->items.empty() && pattern->items.back().kind == LikeItem::Any)
                continue;
            item.kind = LikeItem::Any;
        } else if (c[k] == '_') {
            item.kind = LikeItem::One;
        } else if (c[k] == '[' && std::find(c.begin() + qsizetype(k) + 1, c.end(), U']') != c.end()) {
            size_t j = k + 1;
            item.kind = LikeItem::Set;
            if (j < c.size() && c[j] == '^') {
                item.negated = true;
                ++j;
            }
            for (; c[j] != ']'; ++j) {
                if (hasEscape && c[j] == escape && c[j + 1] != ']')
                    ++j;
                if (c[j + 1] == '-' && c[j + 2] != ']') {
                    item.ranges.emplace_back(c[j], c[j + 2]);
                    j += 2;
                } else {
                    item.ranges.emplace_back(c[j], c[j]);
                }
            }
            k = j;
        } else {
            item.letter = c[k];
        }
        pattern->items.push_back(std::move(item));
    }
    return pattern;
}

bool inSet(const LikeItem& set, char32_t c)
{
    bool in = false;
    for (const auto& [lo, hi] : set.ranges)
        if (lo == hi ? compareLetters(c, lo) == 0
                     : compareLetters(lo, c) <= 0 && compareLetters(c, hi) <= 0) {
            in = true;
            break;
        }
    return in != set.negated;
}

bool itemMatches(const LikeItem& item, char32_t c)
{
    switch (item.kind) {
    case LikeItem::Letter:
        return compareLetters(item.letter, c) == 0;
    case LikeItem::One:
        return true;
    case LikeItem::Set:
        return inSet(item, c);
    case LikeItem::Any:
        break;
    }
    return false;
}

// The value's trailing blanks are ignored, the pattern's count: 'abc  ' LIKE 'abc', not 'abc' LIKE 'abc '.
// With a Unicode operand (`blanksCount`) the value's count too.
bool likeMatches(const std::vector<LikeItem>& items, const std::vector<char32_t>& value,
                 bool blanksCount = false)
{
    size_t p = 0;
    size_t v = 0;
    size_t star = std::string::npos; // the last % met, and where the value stood after it
    size_t resume = 0;
    while (true) {
        if (p < items.size() && items[p].kind == LikeItem::Any) {
            star = ++p;
            resume = v;
            continue;
        }
        if (p < items.size() && v < value.size() && itemMatches(items[p], value[v])) {
            ++p;
            ++v;
            continue;
        }
        if (p == items.size() && (blanksCount ? v == value.size()
                                              : std::all_of(value.begin() + qsizetype(v), value.end(),
                                                            [](char32_t c) { return c == ' '; })))
            return true;
        if (star == std::string::npos || resume >= value.size())
            return false;
        p = star;
        v = ++resume;
    }
}

// A LIKE pattern beside a Unicode operand comes marked with this byte (tsql_unicode_pattern), which no text
// of the engine holds.
constexpr unsigned char kUnicodePattern = 0x01;

void fnUnicodePattern(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    QByteArray marked(1, char(kUnicodePattern));
    marked.append(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0]));
    sqlite3_result_text(ctx, marked.constData(), int(marked.size()), SQLITE_TRANSIENT);
}

// tsql_column_pattern(pattern, tables, column): the pattern, marked as beside a Unicode operand when the
// column is nvarchar or nchar.
void fnColumnPattern(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const auto* known = static_cast<const bool*>(sqlite3_get_auxdata(ctx, 2));
    bool unicode = known && *known;
    if (!known) {
        const QString declared =
            columnType(sqlite3_context_db_handle(ctx), argText(v[1]), argText(v[2])).trimmed().toLower();
        unicode = declared.startsWith(QLatin1String("nvarchar")) ||
                  declared.startsWith(QLatin1String("nchar")) || declared.startsWith(QLatin1String("ntext"));
        // SQLite keeps it while the column name stays the same constant (it may free it at once)
        sqlite3_set_auxdata(ctx, 2, new bool(unicode), [](void* p) { delete static_cast<bool*>(p); });
    }
    if (!unicode || isNull(v[0]) ||
        (sqlite3_value_bytes(v[0]) > 0 && sqlite3_value_text(v[0])[0] == kUnicodePattern))
        return sqlite3_result_value(ctx, v[0]);
    fnUnicodePattern(ctx, 1, v);
}

// like(pattern, value [, escape]): SQLite's LIKE operator, as the database's collation matches.
void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) || (argc > 2 && isNull(v[2])))
        return sqlite3_result_null(ctx);
    char32_t escape = 0;
    if (argc > 2) {
        const auto* e = sqlite3_value_text(v[2]);
        const int n = sqlite3_value_bytes(v[2]);
        int i = 0;
        if (n > 0)
            escape = nextCodePoint(e, n, i);
        if (n == 0 || i != n)
            return resultError(ctx, errors::invalidEscape(argText(v[2])));
    }
    const auto* p = sqlite3_value_text(v[0]);
    int pn = sqlite3_value_bytes(v[0]);
    const bool unicode = pn > 0 && p[0] == kUnicodePattern;
    if (unicode) {
        ++p;
        --pn;
    }
    thread_local std::vector<char32_t> value;
    decode(sqlite3_value_text(v[1]), sqlite3_value_bytes(v[1]), &value);
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (pattern && pattern->escape == escape && pattern->hasEscape == (argc > 2) &&
        pattern->source == QByteArrayView(reinterpret_cast<const char*>(p), pn))
        return sqlite3_result_int(ctx, likeMatches(pattern->items, value, unicode) ? 1 : 0);
    // SQLite keeps the compiled pattern for the next row only when the pattern is a constant; it may free it
    // at once, so it is used before it is handed over.
    pattern = compileLike(p, pn, argc > 2, escape);
    sqlite3_result_int(ctx, likeMatches(pattern->items, value, unicode) ? 1 : 0);
    sqlite3_set_auxdata(ctx, 0, pattern, [](void* x) { delete static_cast<LikePattern*>(x); });
}

// PATINDEX('%pattern%', text): where the first match of a LIKE pattern begins, 0 when none does. A pattern
// that does not begin with % only matches from the first character.
void fnPatIndex(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const std::unique_ptr<LikePattern> pattern(
        compileLike(sqlite3_value_text(v[0]), sqlite3_value_bytes(v[0]), false, 0));
    std::vector<char32_t> value;
    decode(sqlite3_value_text(v[1]), sqlite3_value_bytes(v[1]), &value);
    const auto& items = pattern->items;
    if (items.empty() || items.front().kind != LikeItem::Any)
        return sqlite3_result_int(ctx, likeMatches(items, value) ? 1 : 0);
    const std::vector<LikeItem> rest(items.begin() + 1, items.end());
    std::vector<char32_t> tail;
    for (size_t at = 0; at < value.size(); ++at) {
        tail.assign(value.begin() + qsizetype(at), value.end());
        if (likeMatches(rest, tail))
            return sqlite3_result_int64(ctx, qint64(at) + 1);
    }
    sqlite3_result_int(ctx, 0);
}

// DEFAULT as a function's argument: the callee takes its parameter's default.
void fnDefaultArgument(sqlite3_context* ctx, int, sqlite3_value**)
{
    static char marker;
    sqlite3_result_pointer(ctx, &marker, kDefaultArgument, nullptr);
}

// A binary or float value carried through JSON (the rows of an APPLY), which holds neither exactly: the
// hexadecimal digits of its bytes, put back by fnUncarried from {"blob": digits} or {"real": digits}.
void fnCarried(sqlite3_context* ctx, int, sqlite3_value** v)
{
    QByteArray bytes;
    if (sqlite3_value_type(v[0]) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v[0]);
        bytes = QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
    } else {
        bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v[0])), sqlite3_value_bytes(v[0]));
    }
    const QByteArray hex = bytes.toHex();
    sqlite3_result_text(ctx, hex.constData(), int(hex.size()), SQLITE_TRANSIENT);
}

void fnUncarried(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const QByteArray object(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0]));
    const QList<QByteArray> parts = object.split('"'); // {, kind, :, digits, }
    const QByteArray bytes = parts.size() >= 4 ? QByteArray::fromHex(parts[3]) : QByteArray();
    if (parts.size() >= 4 && parts[1] == "real" && bytes.size() == sizeof(double)) {
        double d = 0;
        memcpy(&d, bytes.constData(), sizeof d);
        return sqlite3_result_double(ctx, d);
    }
    if (bytes.isEmpty())
        return sqlite3_result_zeroblob(ctx, 0);
    sqlite3_result_blob(ctx, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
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

using Final = void (*)(sqlite3_context*);

template <Final F> void guardedFinal(sqlite3_context* ctx)
{
    try {
        F(ctx);
    } catch (...) {
        resultError(ctx, errors::layerFailure("aggregate"));
    }
}

} // namespace

int functions::compareCollated(void* none, int n1, const void* p1, int n2, const void* p2)
{
    return compareCi(none, n1, p1, n2, p2);
}

bool registerFunctions(sqlite3* h, const ServerContext* context,
                       std::shared_ptr<const SessionOptions> options,
                       std::shared_ptr<ConstraintCatalogue>* constraints)
{
    if (sqlite3_create_collation_v2(h, kCollation, SQLITE_UTF8, nullptr, compareCi, nullptr) != SQLITE_OK ||
        sqlite3_create_collation_v2(h, kSpanishCollation, SQLITE_UTF8, nullptr, compareCiAs<true>, nullptr) !=
            SQLITE_OK ||
        sqlite3_create_collation_v2(h, kGuidCollation, SQLITE_UTF8, nullptr, compareGuids, nullptr) !=
            SQLITE_OK ||
        !functions::registerTextAggregates(h, compareCi))
        return false;
    auto data = std::make_shared<FunctionData>();
    if (context)
        data->context = *context;
    data->options = options ? std::move(options) : std::make_shared<const SessionOptions>();
    if (!registerConstraintList(h, data->constraints))
        return false;
    if (constraints)
        *constraints = data->constraints;
    struct Def {
        const char* name;
        int args;
        Fn fn;
        bool deterministic;
    };
    static const Def defs[] = {
        {"LEN", 1, guarded<fnLen>, true},
        {"DATALENGTH", 1, guarded<fnDataLength>, true},
        {"upper", 1, guarded<fnUpper>, true},
        {"lower", 1, guarded<fnLower>, true},
        {"tsql_bytes_as_text", 1, guarded<fnBytesAsText>, true},
        {"tsql_datalength", 2, guarded<fnDataLengthTyped>, true},
        {"tsql_datalength", 3, guarded<fnDataLengthTyped>, true},
        {"CHARINDEX", 2, guarded<fnCharIndex>, true},
        {"CHARINDEX", 3, guarded<fnCharIndex>, true},
        {"REPLACE", 3, guarded<fnReplace>, true},
        {"tsql_left", 2, guarded<fnLeft>, true},
        {"tsql_right", 2, guarded<fnRight>, true},
        {"SPACE", 1, guarded<fnSpace>, true},
        {"REPLICATE", 2, guarded<fnReplicate>, true},
        {"tsql_replicate", 3, guarded<fnReplicateTyped>, true},
        {"tsql_replicate_column", 4, guarded<fnReplicateColumn>, true},
        {"STR", 1, guarded<fnStr>, true},
        {"STR", 2, guarded<fnStr>, true},
        {"STR", 3, guarded<fnStr>, true},
        {"SUBSTRING", 3, guarded<fnSubstring>, true},
        {"STUFF", 4, guarded<fnStuff>, true},
        {"ASCII", 1, guarded<fnAscii>, true},
        {"QUOTENAME", 1, guarded<fnQuoteName>, true},
        {"QUOTENAME", 2, guarded<fnQuoteName>, true},
        {"CONCAT", -1, guarded<fnConcat>, true},
        {"CONCAT_WS", -1, guarded<fnConcatWithSeparator>, true},
        {"REVERSE", -1, guarded<fnReverse>, true},
        {"tsql_hashbytes", -1, guarded<fnHashBytes>, true},
        {"tsql_text_bytes", -1, guarded<fnTextBytes>, true},
        {"tsql_string_split", -1, guarded<fnStringSplit>, true},
        {"tsql_parse", -1, guarded<fnParse>, false},
        {"PATINDEX", 2, guarded<fnPatIndex>, true},
        {"EOMONTH", 1, guarded<fnEndOfMonth>, true},
        {"EOMONTH", 2, guarded<fnEndOfMonth>, true},
        {"tsql_datefirst", 0, guarded<fnDateFirst>, false},
        {"tsql_default", 0, guarded<fnDefaultArgument>, false},
        {"tsql_carried", 1, guarded<fnCarried>, true},
        {"tsql_uncarried", 1, guarded<fnUncarried>, true},
        {"tsql_convert", 2, guarded<fnConvert>, true},
        {"tsql_convert", 3, guarded<fnConvert>, true},
        {"tsql_convert", 4, guarded<fnConvert>, true},
        {"tsql_convertible", 2, guarded<fnConvertible>, true},
        {"tsql_convertible", 3, guarded<fnConvertible>, true},
        {"tsql_convertible", 4, guarded<fnConvertible>, true},
        {"DATEFROMPARTS", 3, guarded<fnDateFromParts>, true},
        {"PARSENAME", 2, guarded<fnParseName>, true},
        {"CHOOSE", -1, guarded<fnChoose>, true},
        {"tsql_convert", 7, guarded<fnConvert>, true},
        {"tsql_number_text", 2, guarded<fnNumberText>, true},
        {"tsql_round", 2, guarded<fnRoundToScale>, true},
        {"tsql_round", 4, guarded<fnRoundToScale>, true},
        {"ROUND", 2, guarded<fnRound>, true},
        {"ROUND", 3, guarded<fnRound>, true},
        {"ROUND", 4, guarded<fnRound>, true},
        {"tsql_dateadd", 3, guarded<fnDateAdd>, true},
        {"tsql_dateadd", 4, guarded<fnDateAdd>, true},
        {"tsql_dateadd", 5, guarded<fnDateAdd>, true},
        {"tsql_datediff", 3, guarded<fnDateDiff>, true},
        {"tsql_datepart", 2, guarded<fnDatePart>, true},
        {"tsql_datename", 2, guarded<fnDateName>, true},
        {"FORMAT", 2, guarded<fnFormat>, false},
        {"FORMAT", 3, guarded<fnFormat>, false},
        {"YEAR", 1, guarded<fnPart<Part::Year>>, true},
        {"MONTH", 1, guarded<fnPart<Part::Month>>, true},
        {"DAY", 1, guarded<fnPart<Part::Day>>, true},
        {"GETDATE", 0, guarded<fnGetDate>, false},
        {"tsql_check_now", 1, guarded<fnCheckNow>, true},
        {"tsql_now", 2, guarded<fnNow>, true},
        {"ISDATE", 1, guarded<fnIsDate>, true},
        {"tsql_number_date", 2, guarded<fnNumberDate>, true},
        {"tsql_date", 2, guarded<fnToDate>, true},
        {"tsql_store", 2, guarded<fnStore>, true},
        {"tsql_store", 3, guarded<fnStore>, true},
        {"tsql_amount_off", 4, guarded<fnAmountOff>, true},
        {"tsql_earlier_date", 2, guarded<fnEarlierDate>, true},
        {"tsql_earlier_date", 3, guarded<fnEarlierDate>, true},
        {"ISNUMERIC", 1, guarded<fnIsNumeric>, true},
        {"CEILING", 1, guarded<fnCeiling>, true},
        {"ABS", 1, guarded<fnAbs>, true},
        {"SIGN", 1, guarded<fnSign>, true},
        {"FLOOR", 1, guarded<fnFloor>, true},
        {"POWER", 2, guarded<fnPower>, true},
        {"POWER", 3, guarded<fnPower>, true},
        {"NEWID", 0, guarded<fnNewId>, false},
        {"SERVERPROPERTY", 1, guarded<fnServerProperty>, false},
        {"tsql_version", 0, guarded<fnVersion>, false},
        {"SYSTEM_USER", 0, guarded<fnSystemUser>, false},
        {"SUSER_SNAME", 0, guarded<fnSystemUser>, false},
        {"USER_NAME", 0, guarded<fnUserName>, false},
        {"tsql_language", 0, guarded<fnLanguage>, false},
        {"tsql_identity", 0, guarded<fnIdentity>, false},
        {"tsql_identity_next", 4, guarded<fnIdentityNext>, false},
        {"tsql_identity_type", 1, guarded<fnIdentityType>, true},
        {"tsql_computed_type", 2, guarded<fnComputedType>, true},
        {"tsql_scope_identity", 0, guarded<fnScopeIdentity>, false},
        {"tsql_rowcount", 0, guarded<fnRowCount>, false},
        {"tsql_lock_timeout", 0, guarded<fnLockTimeout>, false},
        {"tsql_options", 0, guarded<fnOptions>, false},
        {"DB_NAME", 0, guarded<fnDbName>, false},
        {"DB_NAME", 1, guarded<fnDbName>, false},
        {"HOST_NAME", 0, guarded<fnHostName>, false},
        {"OBJECT_NAME", 1, guarded<fnObjectName>, false},
        {"OBJECT_NAME", 2, guarded<fnObjectName>, false},
        {"DB_ID", 0, guarded<fnDbId>, false},
        {"DB_ID", 1, guarded<fnDbId>, false},
        {"OBJECT_ID", 1, guarded<fnObjectId>, true},
        {"OBJECT_ID", 2, guarded<fnObjectId>, true},
        {"OBJECTPROPERTY", 2, guarded<fnObjectProperty>, false},
        {"COL_LENGTH", 2, guarded<fnColLength>, false},
        {"COLUMNPROPERTY", 3, guarded<fnColumnProperty>, false},
        {"TYPE_ID", 1, guarded<fnTypeIdOfName>, false},
        {"TYPE_NAME", 1, guarded<fnTypeNameOfId>, false},
        {"tsql_rowversion", 1, guarded<fnRowVersion>, false},
        {"IDENT_SEED", 1, guarded<fnIdentSeed>, false},
        {"IDENT_INCR", 1, guarded<fnIdentIncr>, false},
        {"IDENT_CURRENT", 1, guarded<fnIdentCurrent>, false},
        {"tsql_default_id", 2, guarded<fnDefaultId>, false},
        {"tsql_type_bytes", 1, guarded<fnTypeBytes>, true},
        {"tsql_types", 0, guarded<fnTypes>, false},
        {"tsql_schemas", 0, guarded<fnSchemas>, false},
        {"SCHEMA_ID", 0, guarded<fnSchemaId>, false},
        {"SCHEMA_ID", 1, guarded<fnSchemaId>, false},
        {"SCHEMA_NAME", 0, guarded<fnSchemaName>, false},
        {"SCHEMA_NAME", 1, guarded<fnSchemaName>, false},
        {"OBJECT_SCHEMA_NAME", 1, guarded<fnObjectSchemaName>, false},
        {"tsql_databases", 0, guarded<fnDatabases>, false},
        {"tsql_view_reads", 1, guarded<fnViewReads>, false},
        {"OBJECT_DEFINITION", 1, guarded<fnObjectDefinition>, false},
        {"COL_NAME", 2, guarded<fnColName>, false},
        {"tsql_type_name", 1, guarded<fnTypeName>, true},
        {"tsql_type_length", 1, guarded<fnTypeLength>, true},
        {"tsql_type_id", 1, guarded<fnTypeId>, true},
        {"tsql_function_type", 1, guarded<fnFunctionType>, false},
        {"like", 2, guarded<fnLike>, true},
        {"tsql_unicode_pattern", 1, guarded<fnUnicodePattern>, true},
        {"tsql_column_pattern", 3, guarded<fnColumnPattern>, true},
        {"tsql_typed_as_column", 3, guarded<fnTypedAsColumn>, true},
        {"tsql_typed_as_column", 4, guarded<fnTypedAsColumn>, true},
        {"like", 3, guarded<fnLike>, true},
        {"->", 2, guarded<fnOperationLeft>, true},
        {"tsql_text_number", 2, guarded<fnTextNumber>, true},
        {"tsql_negative", 1, guarded<fnNegative>, true},
        {"tsql_negative", 2, guarded<fnNegative>, true},
        {"tsql_one_row", 1, guarded<fnOneRow>, true},
        {"->>", 2, guarded<fnOperationRight>, true},
        {"tsql_operands", -1, guarded<fnOperands>, true},
        {"tsql_exact_compare", 2, guarded<fnExactCompare>, true},
        {"tsql_exact_between", 3, guarded<fnExactBetween>, true},
        {"tsql_sort_key", 1, guarded<fnSortKey>, true},
        {"tsql_sorted_value", 1, guarded<fnFromSortKey>, true},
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
        auto* holder = new std::shared_ptr<FunctionData>(data);
        const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = createFunction(h, d.name, d.args, flags, holder, d.fn, nullptr, nullptr,
                                      [](void* p) { delete static_cast<std::shared_ptr<FunctionData>*>(p); });
        if (rc != SQLITE_OK)
            return false;
    }
    using Step = void (*)(sqlite3_context*, int, sqlite3_value**);
    for (const auto& [name, args, step] :
         {std::tuple<const char*, int, Step>{"tsql_avgint", 1, guarded<fnAverageIntegerStep>},
          {"tsql_avgcolumn", 3, guarded<fnAverageColumnStep>},
          {"tsql_avgtyped", 2, guarded<fnAverageTypedStep>}}) {
        // a type text may name a user function's result, which the connection's catalogue knows
        auto* holder = new std::shared_ptr<FunctionData>(data);
        if (createFunction(h, name, args, SQLITE_UTF8, holder, nullptr, step, guardedFinal<fnAverageFinal>,
                           [](void* p) { delete static_cast<std::shared_ptr<FunctionData>*>(p); }) !=
            SQLITE_OK)
            return false;
    }
    for (const auto& [name, args, step] :
         {std::tuple<const char*, int, Step>{"tsql_sumint", 1, guarded<fnSumIntegerStep>},
          {"tsql_sumcolumn", 3, guarded<fnSumColumnStep>},
          {"tsql_sumtyped", 2, guarded<fnSumTypedStep>}}) {
        // a type text may name a user function's result, which the connection's catalogue knows
        auto* holder = new std::shared_ptr<FunctionData>(data);
        if (createFunction(h, name, args, SQLITE_UTF8, holder, nullptr, step, guardedFinal<fnSumFinal>,
                           [](void* p) { delete static_cast<std::shared_ptr<FunctionData>*>(p); }) !=
            SQLITE_OK)
            return false;
    }
    return createWindowFunction(h, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, guarded<fnSumStep>,
                                guardedFinal<fnSumFinal>, guardedFinal<fnSumValue>, guarded<fnSumInverse>,
                                nullptr) == SQLITE_OK &&
           createWindowFunction(h, "avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, guarded<fnSumStep>,
                                guardedFinal<fnAverageOfSum>, guardedFinal<fnAverageOfSum>,
                                guarded<fnSumInverse>, nullptr) == SQLITE_OK;
}

} // namespace dialect
