// Texts joined over rows: STRING_AGG ... WITHIN GROUP in its order, and the text FOR XML PATH('') writes.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/Registration.h"

#include <algorithm>

namespace dialect::functions {

namespace {

using TextCompare = int (*)(void*, int, const void*, int, const void*);

// One value and the keys it is ordered by, copied out of SQLite's frames.
struct AggregatedRow {
    QByteArray value;
    std::vector<sqlite3_value*> keys;
};

struct OrderedJoin {
    QByteArray separator;
    QByteArray directions; // 'A' or 'D' a key
    std::vector<AggregatedRow> rows;
    ~OrderedJoin()
    {
        for (AggregatedRow& r : rows)
            for (sqlite3_value* k : r.keys)
                sqlite3_value_free(k);
    }
};

TextCompare textCompare = nullptr;

// The server's order of two keys: NULL first, numbers by value, texts in the collation.
int compareJoinKeys(sqlite3_value* a, sqlite3_value* b)
{
    const int ta = sqlite3_value_type(a);
    const int tb = sqlite3_value_type(b);
    if (ta == SQLITE_NULL || tb == SQLITE_NULL)
        return ta == tb ? 0 : (ta == SQLITE_NULL ? -1 : 1);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT;
    const bool nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER) {
            const qint64 x = sqlite3_value_int64(a);
            const qint64 y = sqlite3_value_int64(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const double x = sqlite3_value_double(a);
        const double y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (na != nb)
        return na ? -1 : 1;
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT && textCompare)
        return textCompare(nullptr, sqlite3_value_bytes(a), sqlite3_value_text(a), sqlite3_value_bytes(b),
                           sqlite3_value_text(b));
    const int n = std::min(sqlite3_value_bytes(a), sqlite3_value_bytes(b));
    const int c = n > 0 ? memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) : 0;
    return c != 0 ? c : sqlite3_value_bytes(a) - sqlite3_value_bytes(b);
}

// tsql_string_agg(value, separator, directions, key...): the values not NULL, joined in the keys' order.
void fnOrderedJoinStep(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 3)
        return sqlite3_result_error(ctx, "tsql_string_agg", -1);
    auto** state = static_cast<OrderedJoin**>(sqlite3_aggregate_context(ctx, sizeof(OrderedJoin*)));
    if (!state)
        return sqlite3_result_error_nomem(ctx);
    if (!*state) {
        *state = new OrderedJoin;
        (*state)->separator =
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v[1])), sqlite3_value_bytes(v[1]));
        (*state)->directions =
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v[2])), sqlite3_value_bytes(v[2]));
    }
    if (sqlite3_value_type(v[0]) == SQLITE_NULL)
        return;
    AggregatedRow row;
    row.value =
        QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0]));
    for (int i = 3; i < argc; ++i)
        row.keys.push_back(sqlite3_value_dup(v[i]));
    (*state)->rows.push_back(std::move(row));
}

void fnOrderedJoinFinal(sqlite3_context* ctx)
{
    auto** state = static_cast<OrderedJoin**>(sqlite3_aggregate_context(ctx, 0));
    if (!state || !*state || (*state)->rows.empty()) {
        if (state)
            delete *state;
        return sqlite3_result_null(ctx);
    }
    OrderedJoin& j = **state;
    std::stable_sort(j.rows.begin(), j.rows.end(), [&](const AggregatedRow& a, const AggregatedRow& b) {
        for (size_t k = 0; k < a.keys.size() && k < b.keys.size(); ++k) {
            const int c = compareJoinKeys(a.keys[k], b.keys[k]);
            if (c != 0)
                return qsizetype(k) < j.directions.size() && j.directions[qsizetype(k)] == 'D' ? c > 0
                                                                                               : c < 0;
        }
        return false;
    });
    QByteArray out;
    for (size_t i = 0; i < j.rows.size(); ++i) {
        if (i)
            out += j.separator;
        out += j.rows[i].value;
    }
    delete *state;
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// The most characters STRING_AGG joins of a value whose type is in `parts` (as expressionTypeParts writes
// them): none (0) of a max type or of a type not known, 4,000 when the value is a number or an nvarchar.
qint64 joinedLimitOf(sqlite3_context* ctx, int count, sqlite3_value** parts)
{
    bool known = false;
    bool wide = false;
    for (int i = 0; i < count; ++i) {
        const QString part = argText(parts[i]);
        QList<int> limits;
        if (part.startsWith(QLatin1Char('t'))) {
            limits << joinedTextLimit(part.mid(1));
        } else if (part.startsWith(QLatin1Char('n')) || part.startsWith(QLatin1Char('s'))) {
            // 's': a text function's result over such a type, a text of its type or else a varchar
            const bool text = part.startsWith(QLatin1Char('s'));
            std::optional<NumberType> number;
            const bool read = readNumberType(
                QStringView(part).mid(1),
                [&](const QString& tables, const QString& column) {
                    const QString declared = declaredType(ctx, tables, column);
                    if (!declared.isEmpty())
                        limits << joinedTextLimit(text ? textResultType(declared) : declared);
                    return declared;
                },
                &number);
            if (read && number)
                limits = {text ? 8000 : 4000};
        }
        for (const int limit : std::as_const(limits)) {
            if (limit == 0)
                return 0;
            known = true;
            wide = wide || limit == 4000;
        }
    }
    return !known ? 0 : wide ? 4000 : 8000;
}

// tsql_joined_limit(text, characters[, part...]): STRING_AGG's result, which its type holds up to `characters`;
// with no characters, its type is read from the parts as the statement runs.
void fnJoinedLimit(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 2)
        return resultError(ctx, errors::argumentCount(QStringLiteral("tsql_joined_limit"), 2, 2));
    const qint64 limit = argc > 2 && sqlite3_value_int64(v[1]) == 0 ? joinedLimitOf(ctx, argc - 2, v + 2)
                                                                     : sqlite3_value_int64(v[1]);
    if (limit > 0 && sqlite3_value_type(v[0]) == SQLITE_TEXT &&
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0]))
                .size() > limit)
        return resultError(ctx, errors::joinedTextTooLong());
    sqlite3_result_value(ctx, v[0]);
}

// tsql_xml_text(text): the text as FOR XML writes it, its markup characters as entities.
void fnXmlText(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const QByteArray in(reinterpret_cast<const char*>(sqlite3_value_text(v[0])), sqlite3_value_bytes(v[0]));
    QByteArray out;
    out.reserve(in.size());
    for (const char c : in) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#x0D;";
            break;
        default:
            out += c;
        }
    }
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// tsql_top_percent(percent, rows): the rows TOP percent PERCENT returns of `rows`, a part of one rounding up.
void fnTopPercent(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const double percent = sqlite3_value_double(v[0]);
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || percent < 0 || percent > 100)
        return resultError(ctx, errors::invalidPercent());
    const double rows = percent * double(sqlite3_value_int64(v[1])) / 100.0;
    const qint64 whole = qint64(rows);
    sqlite3_result_int64(ctx, double(whole) < rows ? whole + 1 : whole);
}

// tsql_top(count): TOP's count as it runs; a negative or NULL one is 1014, where LIMIT would take every row.
void fnTop(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (sqlite3_value_type(v[0]) == SQLITE_NULL || sqlite3_value_int64(v[0]) < 0)
        return resultError(ctx, errors::invalidTopCount());
    sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
}

// tsql_row_limit(count, fetch): OFFSET's (fetch 0) or FETCH's (1) count as it runs; a negative offset is 10742
// and a fetch of no rows 10744, where LIMIT and OFFSET would take them.
void fnRowLimit(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const bool fetch = sqlite3_value_int(v[1]) != 0;
    const qint64 count = sqlite3_value_int64(v[0]);
    if (fetch && (sqlite3_value_type(v[0]) == SQLITE_NULL || count <= 0))
        return resultError(ctx, errors::fetchOfNoRows());
    if (!fetch && (sqlite3_value_type(v[0]) == SQLITE_NULL || count < 0))
        return resultError(ctx, errors::negativeOffset());
    sqlite3_result_int64(ctx, count);
}

} // namespace

bool registerTextAggregates(sqlite3* h, int (*compareText)(void*, int, const void*, int, const void*))
{
    textCompare = compareText;
    return createFunction(h, "tsql_string_agg", -1, SQLITE_UTF8, nullptr, nullptr, fnOrderedJoinStep,
                          fnOrderedJoinFinal, nullptr) == SQLITE_OK &&
           createFunction(h, "tsql_joined_limit", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          fnJoinedLimit, nullptr, nullptr, nullptr) == SQLITE_OK &&
           createFunction(h, "tsql_xml_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnXmlText,
                          nullptr, nullptr, nullptr) == SQLITE_OK &&
           createFunction(h, "tsql_top_percent", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnTopPercent,
                          nullptr, nullptr, nullptr) == SQLITE_OK &&
           createFunction(h, "tsql_row_limit", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnRowLimit,
                          nullptr, nullptr, nullptr) == SQLITE_OK &&
           createFunction(h, "tsql_top", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnTop, nullptr,
                          nullptr, nullptr) == SQLITE_OK;
}

} // namespace dialect::functions
