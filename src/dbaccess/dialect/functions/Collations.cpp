// The server's collations over UTF-8 texts (SQL_Latin1_General_CP1_CI_AS, Modern_Spanish, their
// accent-insensitive forms, uniqueidentifier's order) and LIKE's matching in them.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace dialect {

const char* const kCollation = TSQL_NAMES;
const char* const kGuidCollation = "TSQLGUID";
const char* const kSpanishCollation = "TSQLES";
const char* const kAccentlessCollation = "TSQLAI";
const char* const kSpanishAccentlessCollation = "TSQLESAI";

using namespace functions;

namespace {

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

// A text's length without its trailing blanks, which every collation of the server ignores.
inline int unpadded(const unsigned char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ')
        --n;
    return n;
}

// Texts in a collation of the server's: by their letters' base letters first; then, but under an
// accent-insensitive one (`Accents` false: á, Á, a and A one letter, ñ and n too but in Modern_Spanish), by
// the first accent that differs; then, under a case-sensitive one (`Cased`), by the first case that differs,
// a small letter before its capital (a < A < b).
template <bool Spanish, bool Accents, bool Cased>
int compareTexts(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    n1 = unpadded(a, n1);
    n2 = unpadded(b, n2);
    // the bytes both begin with weigh the same: read on from the letter where they part
    const int n = std::min(n1, n2);
    int i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    while (i > 0 && i < n && (a[i] & 0xC0) == 0x80)
        --i;
    int j = i;
    int accent = 0; // the first accent that differs
    int cased = 0;  // the first case that differs
    while (i < n1 && j < n2) {
        const unsigned char ca = a[i];
        const unsigned char cb = b[j];
        if (!((ca | cb) & 0x80)) {
            ++i;
            ++j;
            const unsigned char fa = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
            const unsigned char fb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
            if (fa != fb)
                return fa < fb ? -1 : 1;
            if (Cased && cased == 0 && ca != cb)
                cased = fa == ca ? -1 : 1;
            continue;
        }
        const char32_t x = nextCodePoint(a, n1, i);
        const char32_t y = nextCodePoint(b, n2, j);
        Weight wa = weightOf(x);
        Weight wb = weightOf(y);
        if constexpr (Spanish) {
            wa = spanishWeight(wa);
            wb = spanishWeight(wb);
        }
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (Accents && accent == 0 && wa.secondary != wb.secondary)
            accent = wa.secondary < wb.secondary ? -1 : 1;
        if (const bool upper = QChar::isUpper(x); Cased && cased == 0 && upper != QChar::isUpper(y))
            cased = upper ? 1 : -1;
    }
    if (i < n1 || j < n2)
        return i < n1 ? 1 : -1;
    return accent != 0 ? accent : cased;
}

int compareCi(void* none, int n1, const void* p1, int n2, const void* p2)
{
    return compareTexts<false, true, false>(none, n1, p1, n2, p2);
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

// How LIKE matches beside its operands, marked on the pattern by a first byte of these bits, which no text of
// the engine begins with: beside a Unicode operand the value's trailing blanks count; an accent-insensitive
// collation's letters match whatever their accents; Modern_Spanish's ñ is a letter of its own; a
// case-sensitive collation's capitals are letters of their own.
enum LikeRule : unsigned char {
    kBlanksCount = 0x01,
    kAccentless = 0x02,
    kSpanishLetters = 0x04,
    kCaseSensitive = 0x08,
    kAnyRule = 0x0F
};

// The rule of the collation SQLite names `name`.
unsigned char collationRule(const char* name)
{
    if (!name)
        return 0;
    const CollationRules r = collationRules(QString::fromUtf8(name));
    const unsigned char cased = r.caseSensitive ? kCaseSensitive : 0;
    if (!r.accentless)
        return cased;
    return cased | (r.spanish ? kAccentless | kSpanishLetters : kAccentless);
}

// Two letters the collation holds equal: case ignored but under kCaseSensitive (a lower case letter before
// its capital), accents kept apart but under kAccentless.
int compareLetters(char32_t a, char32_t b, unsigned rule)
{
    const bool upper = QChar::isUpper(a);
    const int cased = !(rule & kCaseSensitive) || upper == QChar::isUpper(b) ? 0 : upper ? 1 : -1;
    if ((a | b) < 0x80) {
        a = a >= 'A' && a <= 'Z' ? a + 32 : a;
        b = b >= 'A' && b <= 'Z' ? b + 32 : b;
        return a == b ? cased : a < b ? -1 : 1;
    }
    Weight wa = weightOf(a);
    Weight wb = weightOf(b);
    if (rule & kSpanishLetters) {
        wa = spanishWeight(wa);
        wb = spanishWeight(wb);
    }
    if (wa.primary != wb.primary)
        return wa.primary < wb.primary ? -1 : 1;
    if (!(rule & kAccentless) && wa.secondary != wb.secondary)
        return wa.secondary < wb.secondary ? -1 : 1;
    return cased;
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

bool inSet(const LikeItem& set, char32_t c, unsigned rule)
{
    bool in = false;
    for (const auto& [lo, hi] : set.ranges)
        if (lo == hi ? compareLetters(c, lo, rule) == 0
                     : compareLetters(lo, c, rule) <= 0 && compareLetters(c, hi, rule) <= 0) {
            in = true;
            break;
        }
    return in != set.negated;
}

bool itemMatches(const LikeItem& item, char32_t c, unsigned rule)
{
    switch (item.kind) {
    case LikeItem::Letter:
        return compareLetters(item.letter, c, rule) == 0;
    case LikeItem::One:
        return true;
    case LikeItem::Set:
        return inSet(item, c, rule);
    case LikeItem::Any:
        break;
    }
    return false;
}

// The value's trailing blanks are ignored, the pattern's count: 'abc  ' LIKE 'abc', not 'abc' LIKE 'abc '.
// With a Unicode operand (kBlanksCount) the value's count too.
bool likeMatches(const std::vector<LikeItem>& items, const std::vector<char32_t>& value, unsigned rule = 0)
{
    const bool blanksCount = rule & kBlanksCount;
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
        if (p < items.size() && v < value.size() && itemMatches(items[p], value[v], rule)) {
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

// The pattern marked with `rule` besides the rule it already has.
void resultMarked(sqlite3_context* ctx, sqlite3_value* pattern, unsigned char rule)
{
    if (isNull(pattern))
        return sqlite3_result_null(ctx);
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(pattern));
    int n = sqlite3_value_bytes(pattern);
    if (n > 0 && p[0] >= 1 && p[0] <= kAnyRule) {
        rule |= p[0];
        ++p;
        --n;
    }
    if (rule == 0)
        return sqlite3_result_value(ctx, pattern);
    QByteArray marked(1, char(rule));
    marked.append(p, n);
    sqlite3_result_text(ctx, marked.constData(), int(marked.size()), SQLITE_TRANSIENT);
}

} // namespace

// tsql_unicode_pattern(pattern): the pattern beside a Unicode operand.
void functions::fnUnicodePattern(sqlite3_context* ctx, int, sqlite3_value** v)
{
    resultMarked(ctx, v[0], kBlanksCount);
}

// tsql_collated_pattern(pattern, collation): the pattern beside an operand of the collation SQLite names so.
void functions::fnCollatedPattern(sqlite3_context* ctx, int, sqlite3_value** v)
{
    resultMarked(ctx, v[0], collationRule(reinterpret_cast<const char*>(sqlite3_value_text(v[1]))));
}

// tsql_column_pattern(pattern, tables, column [, collation]): the pattern beside the column, by its type
// (nvarchar, nchar and ntext are Unicode) and its collation, or the one a COLLATE clause names.
void functions::fnColumnPattern(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const auto* known = static_cast<const unsigned char*>(sqlite3_get_auxdata(ctx, 2));
    unsigned char rule = known ? *known : 0;
    if (!known) {
        sqlite3* h = sqlite3_context_db_handle(ctx);
        const QString tables = argText(v[1]);
        const QString column = argText(v[2]);
        const QString declared = columnType(h, tables, column).trimmed().toLower();
        if (declared.startsWith(QLatin1String("nvarchar")) || declared.startsWith(QLatin1String("nchar")) ||
            declared.startsWith(QLatin1String("ntext")))
            rule |= kBlanksCount;
        const QByteArray name = column.toUtf8();
        const QStringList in = argc > 3 ? QStringList() : tables.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (argc > 3)
            rule |= collationRule(reinterpret_cast<const char*>(sqlite3_value_text(v[3])));
        for (const QString& table : in) {
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(h, nullptr, table.toUtf8().constData(), name.constData(),
                                              nullptr, &collation, nullptr, nullptr, nullptr) == SQLITE_OK) {
                rule |= collationRule(collation);
                break;
            }
        }
        // SQLite keeps it while the column name stays the same constant (it may free it at once)
        sqlite3_set_auxdata(ctx, 2, new unsigned char(rule),
                            [](void* p) { delete static_cast<unsigned char*>(p); });
    }
    resultMarked(ctx, v[0], rule);
}

// like(pattern, value [, escape]): SQLite's LIKE operator, as the database's collation matches.
void functions::fnLike(sqlite3_context* ctx, int argc, sqlite3_value** v)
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
    unsigned rule = 0;
    if (pn > 0 && p[0] >= 1 && p[0] <= kAnyRule) {
        rule = p[0];
        ++p;
        --pn;
    }
    thread_local std::vector<char32_t> value;
    decode(sqlite3_value_text(v[1]), sqlite3_value_bytes(v[1]), &value);
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (pattern && pattern->escape == escape && pattern->hasEscape == (argc > 2) &&
        pattern->source == QByteArrayView(reinterpret_cast<const char*>(p), pn))
        return sqlite3_result_int(ctx, likeMatches(pattern->items, value, rule) ? 1 : 0);
    // SQLite keeps the compiled pattern for the next row only when the pattern is a constant; it may free it
    // at once, so it is used before it is handed over.
    pattern = compileLike(p, pn, argc > 2, escape);
    sqlite3_result_int(ctx, likeMatches(pattern->items, value, rule) ? 1 : 0);
    sqlite3_set_auxdata(ctx, 0, pattern, [](void* x) { delete static_cast<LikePattern*>(x); });
}

namespace {

// PATINDEX('%pattern%', text): where the first match of a LIKE pattern begins, 0 when none does. A pattern
// that does not begin with % only matches from the first character.
void patIndex(sqlite3_context* ctx, sqlite3_value* patternText, sqlite3_value* text, unsigned rule)
{
    if (isNull(patternText) || isNull(text))
        return sqlite3_result_null(ctx);
    const std::unique_ptr<LikePattern> pattern(
        compileLike(sqlite3_value_text(patternText), sqlite3_value_bytes(patternText), false, 0));
    std::vector<char32_t> value;
    decode(sqlite3_value_text(text), sqlite3_value_bytes(text), &value);
    const auto& items = pattern->items;
    if (items.empty() || items.front().kind != LikeItem::Any)
        return sqlite3_result_int(ctx, likeMatches(items, value, rule) ? 1 : 0);
    const std::vector<LikeItem> rest(items.begin() + 1, items.end());
    std::vector<char32_t> tail;
    for (size_t at = 0; at < value.size(); ++at) {
        tail.assign(value.begin() + qsizetype(at), value.end());
        if (likeMatches(rest, tail, rule))
            return sqlite3_result_int64(ctx, qint64(at) + 1);
    }
    sqlite3_result_int(ctx, 0);
}

// The text as an accent-insensitive collation reads it, one unit for each: every letter its base letter, in
// one case but under a case-sensitive collation, ñ still ñ in Modern_Spanish.
QString withoutAccents(const QString& s, const CollationRules& r)
{
    QString out(s.size(), Qt::Uninitialized);
    QChar* o = out.data();
    for (const QChar c : s) {
        const char32_t u = c.unicode();
        const Weight w = weightOf(u);
        char32_t base = r.spanish && w.secondary == 0xF1 ? u'ñ' : w.primary > 0xFFFF ? u : w.primary;
        if (r.caseSensitive && c.isUpper())
            base = QChar::toUpper(base);
        *o++ = QChar(char16_t(base));
    }
    return out;
}

// The rules of the collation a translated call names (its first argument).
CollationRules rulesIn(sqlite3_value* collation)
{
    return collationRules(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(collation))));
}

// A text as the collation searches it: without accents under an accent-insensitive one, else as it is
// (searched with its case by a case-sensitive one).
QString searched(const QString& s, const CollationRules& r)
{
    return r.accentless ? withoutAccents(s, r) : s;
}

} // namespace

void functions::fnPatIndex(sqlite3_context* ctx, int, sqlite3_value** v)
{
    patIndex(ctx, v[0], v[1], 0);
}

// tsql_collated_patindex(collation, pattern, text): PATINDEX in the collation of its operands.
void functions::fnCollatedPatIndex(sqlite3_context* ctx, int, sqlite3_value** v)
{
    patIndex(ctx, v[1], v[2], collationRule(reinterpret_cast<const char*>(sqlite3_value_text(v[0]))));
}

// tsql_collated_charindex(collation, find, text [, start]): CHARINDEX in the collation of its operands.
void functions::fnCollatedCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const CollationRules r = rulesIn(v[0]);
    if (!r.accentless && !r.caseSensitive)
        return fnCharIndex(ctx, argc - 1, v + 1);
    if (isNull(v[1]) || isNull(v[2]))
        return sqlite3_result_null(ctx);
    const QString find = searched(argText(v[1]), r);
    const QString in = searched(argText(v[2]), r);
    const int start = argc > 3 && !isNull(v[3]) ? std::max(1, sqlite3_value_int(v[3])) : 1;
    if (find.isEmpty())
        return sqlite3_result_int(ctx, 0);
    const qsizetype at = in.indexOf(find, start - 1);
    sqlite3_result_int64(ctx, at < 0 ? 0 : at + 1);
}

// tsql_collated_replace(collation, text, find, with): REPLACE in the collation of its operands.
void functions::fnCollatedReplace(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    const CollationRules r = rulesIn(v[0]);
    if (!r.accentless && !r.caseSensitive)
        return fnReplace(ctx, argc - 1, v + 1);
    if (isNull(v[1]) || isNull(v[2]) || isNull(v[3]))
        return sqlite3_result_null(ctx);
    const QString in = argText(v[1]);
    const QString find = searched(argText(v[2]), r);
    const QString folded = searched(in, r);
    qsizetype at = find.isEmpty() ? -1 : folded.indexOf(find);
    if (at < 0)
        return resultText(ctx, in);
    const QString with = argText(v[3]);
    QString out;
    qsizetype copied = 0;
    for (; at >= 0; at = folded.indexOf(find, copied)) {
        out += QStringView(in).mid(copied, at - copied);
        out += with;
        copied = at + find.size();
    }
    out += QStringView(in).mid(copied);
    resultText(ctx, out);
}

QString declaredCollation(sqlite3* h, const QString& tables, const QString& column)
{
    const QByteArray name = column.toUtf8();
    for (const QString& table : tables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const char* type = nullptr;
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(h, nullptr, table.toUtf8().constData(), name.constData(), &type,
                                          &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        int length = 0;
        int scale = 0;
        // SQLite's BINARY: a column of no text type, or an earlier build's of a case-sensitive collation
        if (!collation || !type || qstricmp(collation, "BINARY") == 0 ||
            !isCharType(baseType(QString::fromUtf8(type), &length, &scale)))
            return {};
        return QString::fromUtf8(collation);
    }
    return {};
}

bool registerServerCollations(sqlite3* h)
{
    return functions::registerCollations(h);
}

QString databaseCollationOf(sqlite3* h)
{
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(h, "main", kDatabaseCollationTable, "collation", nullptr, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK ||
        !collation || defaultCollation(QString::fromUtf8(collation)))
        return {};
    return QString::fromUtf8(collation);
}

// DATABASEPROPERTYEX(database, property): the current database's Collation; NULL for any other property or
// database, as for one the server does not have.
void functions::fnDatabasePropertyEx(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]) ||
        argText(v[1]).trimmed().compare(QLatin1String("Collation"), Qt::CaseInsensitive) != 0 ||
        argText(v[0]).compare(contextOf(ctx).databaseName, Qt::CaseInsensitive) != 0)
        return sqlite3_result_null(ctx);
    resultText(ctx, serverCollationName(databaseCollationOf(sqlite3_context_db_handle(ctx))));
}

namespace {

// What COLLATIONPROPERTY tells of the server's collation `server`: its code page, locale and comparison
// style, and the version its name carries; NULL for a name of no collation the layer compares in, or another
// property.
QVariant collationProperty(const QString& server, const QString& property)
{
    const CollationRules r = collationRules(server);
    const auto starts = [&](const char* family) {
        return server.startsWith(QLatin1String(family), Qt::CaseInsensitive);
    };
    if (!r.text ||
        !(starts("SQL_Latin1_General_CP1_") || starts("Latin1_General_") || starts("Modern_Spanish_")))
        return {};
    const auto is = [&](const char* p) {
        return property.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    };
    if (is("CodePage"))
        return 1252;
    if (is("LCID"))
        return starts("Modern_Spanish_") ? 3082 : 1033;
    if (is("Version"))
        return server.contains(QLatin1String("_140_"))   ? 3
               : server.contains(QLatin1String("_100_")) ? 2
               : server.contains(QLatin1String("_90_"))  ? 1
                                                         : 0;
    if (!is("ComparisonStyle"))
        return {};
    // Windows' flags: case, accents (non-spacing marks), kana and width ignored; a binary order ignores none
    const auto has = [&](const char* part) {
        return server.contains(QLatin1String(part), Qt::CaseInsensitive);
    };
    if (has("_BIN"))
        return 0;
    return (r.caseSensitive ? 0 : 1) | (r.accentless ? 2 : 0) | (has("_KS") ? 0 : 0x10000) |
           (has("_WS") ? 0 : 0x20000);
}

} // namespace

// COLLATIONPROPERTY(collation_name, property)
void functions::fnCollationProperty(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QVariant p = collationProperty(argText(v[0]).trimmed(), argText(v[1]).trimmed());
    if (!p.isValid())
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, p.toInt());
}

// tsql_collation_name(table, column): the server's name of the collation the column is declared in.
void functions::fnCollationName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    resultText(ctx, serverCollationName(declaredCollation(sqlite3_context_db_handle(ctx), argText(v[0]), argText(v[1]))));
}

void functions::appendCollationOrder(const unsigned char* s, int n, const CollationRules& rules, QByteArray* key)
{
    n = unpadded(s, n);
    if (rules.binary) { // the bytes, a NUL among them doubled, then a NUL pair
        for (int i = 0; i < n; ++i) {
            key->append(char(s[i]));
            if (s[i] == 0)
                key->append('\x01');
        }
        key->append(2, '\0');
        return;
    }
    // the letters' primary weights, a NUL, then their accents: the first accent that differs breaks a tie;
    // under a case-sensitive collation a NUL and their cases after them (a small letter first)
    const auto weight = [&](char32_t w) {
        w += 0x10000; // no weight's first byte is the NUL after them
        key->append(char(w >> 16)).append(char((w >> 8) & 0xff)).append(char(w & 0xff));
    };
    std::vector<char32_t> accents;
    QByteArray cases;
    for (int i = 0; i < n;) {
        const char32_t c = nextCodePoint(s, n, i);
        Weight w = weightOf(c);
        if (rules.spanish)
            w = spanishWeight(w);
        weight(w.primary);
        if (!rules.accentless)
            accents.push_back(w.secondary);
        if (rules.caseSensitive)
            cases.append(QChar::isUpper(c) ? '\x02' : '\x01');
    }
    key->append('\0');
    for (const char32_t a : accents)
        weight(a);
    key->append('\0');
    if (rules.caseSensitive)
        key->append(cases).append('\0');
}

void functions::appendGuidOrder(const unsigned char* s, int n, QByteArray* key)
{
    if (!guidForm(s, n)) {
        appendCollationOrder(s, n, CollationRules{true, false, false, false}, key);
        return;
    }
    for (const int at : kGuidOrder)
        key->append(char(guidHexDigit(s[at]) * 16 + guidHexDigit(s[at + 1])));
}

int functions::compareCollated(void* none, int n1, const void* p1, int n2, const void* p2)
{
    return compareCi(none, n1, p1, n2, p2);
}

namespace {

// A binary collation (_BIN, SQLite's BINARY) a column or a COLLATE clause keeps: the texts' bytes, their
// trailing blanks ignored as every collation of the server ignores them.
int compareBytes(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    n1 = unpadded(a, n1);
    n2 = unpadded(b, n2);
    const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
    return c != 0 ? c : n1 - n2;
}

using Compare = int (*)(void*, int, const void*, int, const void*);

template <bool Spanish> Compare textOrder(bool accents, bool cased)
{
    return accents ? (cased ? compareTexts<Spanish, true, true> : compareTexts<Spanish, true, false>)
                   : (cased ? compareTexts<Spanish, false, true> : compareTexts<Spanish, false, false>);
}

// The order of texts under the collation of these rules.
Compare textOrder(const CollationRules& r)
{
    if (r.binary)
        return compareBytes;
    return r.spanish ? textOrder<true>(!r.accentless, r.caseSensitive)
                     : textOrder<false>(!r.accentless, r.caseSensitive);
}

// A server's collation named in a statement or a column is registered when SQLite first needs it, by the
// rules its name tells; a name that tells none stays unknown (448).
void collationNeeded(void*, sqlite3* h, int, const char* name)
{
    if (const CollationRules r = collationRules(QString::fromUtf8(name)); r.text)
        sqlite3_create_collation_v2(h, name, SQLITE_UTF8, nullptr, textOrder(r), nullptr);
}

} // namespace

bool functions::registerCollations(sqlite3* h)
{
    if (sqlite3_collation_needed(h, nullptr, collationNeeded) != SQLITE_OK)
        return false;
    for (const char* name : {kCollation, kSpanishCollation, kAccentlessCollation, kSpanishAccentlessCollation,
                             kGuidCollation}) {
        const Compare order =
            name == kGuidCollation ? compareGuids : textOrder(collationRules(QString::fromUtf8(name)));
        if (sqlite3_create_collation_v2(h, name, SQLITE_UTF8, nullptr, order, nullptr) != SQLITE_OK)
            return false;
    }
    return true;
}

} // namespace dialect
