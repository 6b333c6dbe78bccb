#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/functions/Registration.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

namespace dialect {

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
    *culture = given ? *given : dateNames(optionsOf(ctx).language).culture;
    *locale = QLocale(QString(*culture).replace(u'-', u'_'));
    if (locale->language() != QLocale::C)
        return true;
    resultError(ctx, errors::cultureNotSupported(*culture));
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

} // namespace functions

using namespace functions;

namespace {

// DEFAULT as a function's argument: the callee takes its parameter's default.
void fnDefaultArgument(sqlite3_context* ctx, int, sqlite3_value**)
{
    static char marker;
    sqlite3_result_pointer(ctx, &marker, kDefaultArgument, nullptr);
}

void fnArgumentTypes(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    auto* parts = new QStringList;
    parts->reserve(argc);
    for (int i = 0; i < argc; ++i)
        *parts << argText(v[i]);
    sqlite3_result_pointer(ctx, parts, kArgumentTypes, [](void* p) { delete static_cast<QStringList*>(p); });
}

// A value carried through JSON (the rows of an APPLY): a binary or float value, which JSON holds neither
// exactly, as an object of its bytes' hexadecimal digits, {"blob": digits} or {"real": digits}, that
// fnUncarried puts back; any other as it is.
void fnCarried(sqlite3_context* ctx, int, sqlite3_value** v)
{
    const int type = sqlite3_value_type(v[0]);
    if (type != SQLITE_FLOAT && type != SQLITE_BLOB)
        return sqlite3_result_value(ctx, v[0]);
    QByteArray bytes;
    if (type == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v[0]);
        bytes = QByteArray(reinterpret_cast<const char*>(&d), sizeof d);
    } else {
        bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v[0])), sqlite3_value_bytes(v[0]));
    }
    const QByteArray object =
        QByteArray(type == SQLITE_FLOAT ? "{\"real\":\"" : "{\"blob\":\"") + bytes.toHex() + "\"}";
    sqlite3_result_text(ctx, object.constData(), int(object.size()), SQLITE_TRANSIENT);
    // JSON's own subtype: json_array takes the text as the object it is
    sqlite3_result_subtype(ctx, 'J');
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
    } catch (const std::bad_alloc&) {
        resultError(ctx, errors::outOfMemory());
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
    } catch (const std::bad_alloc&) {
        resultError(ctx, errors::outOfMemory());
    } catch (...) {
        resultError(ctx, errors::layerFailure("aggregate"));
    }
}

void releaseData(void* p)
{
    delete static_cast<std::shared_ptr<FunctionData>*>(p);
}

} // namespace

bool registerFunctions(sqlite3* h, const ServerContext* context,
                       std::shared_ptr<const SessionOptions> options,
                       std::shared_ptr<ConstraintCatalogue>* constraints)
{
    if (!functions::registerCollations(h) || !functions::registerTextAggregates(h, compareCollated))
        return false;
    auto data = std::make_shared<FunctionData>();
    if (context)
        data->context = *context;
    data->options = options ? std::move(options) : std::make_shared<const SessionOptions>();
    if (!registerConstraintList(h, data->constraints))
        return false;
    if (constraints)
        *constraints = data->constraints;
    // a function of `fewest` to `most` arguments; -1 for any count
    struct Def {
        const char* name;
        int fewest;
        int most;
        Fn fn;
        bool deterministic;
    };
    static const Def defs[] = {
        {"LEN", 1, 1, guarded<fnLen>, true},
        {"DATALENGTH", 1, 1, guarded<fnDataLength>, true},
        {"upper", 1, 1, guarded<fnUpper>, true},
        {"lower", 1, 1, guarded<fnLower>, true},
        {"tsql_bytes_as_text", 1, 1, guarded<fnBytesAsText>, true},
        {"tsql_datalength", -1, -1, guarded<fnDataLengthTyped>, true},
        {"CHARINDEX", 2, 3, guarded<fnCharIndex>, true},
        {"REPLACE", 3, 3, guarded<fnReplace>, true},
        {"tsql_left", 2, 2, guarded<fnEnd<true>>, true},
        {"tsql_right", 2, 2, guarded<fnEnd<false>>, true},
        {"SPACE", 1, 1, guarded<fnSpace>, true},
        {"REPLICATE", 2, 2, guarded<fnReplicate>, true},
        {"tsql_replicate", 3, 3, guarded<fnReplicateTyped>, true},
        {"tsql_replicate_column", 4, 4, guarded<fnReplicateColumn>, true},
        {"STR", 1, 3, guarded<fnStr>, true},
        {"SUBSTRING", 3, 3, guarded<fnSubstring>, true},
        {"STUFF", 4, 4, guarded<fnStuff>, true},
        {"ASCII", 1, 1, guarded<fnAscii>, true},
        {"NCHAR", 1, 1, guarded<fnNChar>, true},
        {"SQL_VARIANT_PROPERTY", 2, 2, guarded<fnVariantProperty>, true},
        {"tsql_variant_property", 3, 4, guarded<fnVariantProperty>, true},
        {"tsql_variant", 2, 2, guarded<fnToVariant>, true},
        {"tsql_variant_value", 1, 1, guarded<fnVariantValue>, true},
        {"tsql_variant_key", 2, 3, guarded<fnVariantKey>, true},
        {"tsql_variant_keyed", 1, 1, guarded<fnVariantKeyed>, true},
        {"QUOTENAME", 1, 2, guarded<fnQuoteName>, true},
        {"CONCAT", -1, -1, guarded<fnConcat>, true},
        {"CONCAT_WS", -1, -1, guarded<fnConcatWithSeparator>, true},
        {"REVERSE", -1, -1, guarded<fnReverse>, true},
        {"tsql_hashbytes", -1, -1, guarded<fnHashBytes>, true},
        {"tsql_text_bytes", -1, -1, guarded<fnTextBytes>, true},
        {"tsql_string_split", -1, -1, guarded<fnStringSplit>, true},
        {"tsql_parse", -1, -1, guarded<fnParse>, false},
        {"PATINDEX", 2, 2, guarded<fnPatIndex>, true},
        {"EOMONTH", 1, 2, guarded<fnEndOfMonth>, true},
        {"tsql_datefirst", 0, 0, guarded<fnDateFirst>, false},
        {"tsql_default", 0, 0, guarded<fnDefaultArgument>, false},
        {"tsql_argument_types", -1, -1, guarded<fnArgumentTypes>, true},
        {"tsql_carried", 1, 1, guarded<fnCarried>, true},
        {"tsql_uncarried", 1, 1, guarded<fnUncarried>, true},
        {"tsql_convert", 2, 4, guarded<fnConvert>, true},
        {"tsql_convert", 7, 7, guarded<fnConvert>, true},
        {"tsql_convertible", 2, 4, guarded<fnConvertible>, true},
        {"DATEFROMPARTS", 3, 3, guarded<fnDateFromParts>, true},
        {"PARSENAME", 2, 2, guarded<fnParseName>, true},
        {"CHOOSE", -1, -1, guarded<fnChoose>, true},
        {"tsql_branch_value", -1, -1, guarded<fnBranchValue>, true},
        {"tsql_bits", 1, 1, guarded<fnBitsOperand>, true},
        {"tsql_xor", 2, 2, guarded<fnExclusiveOr>, true},
        {"tsql_binary_text", 3, 3, guarded<fnBinaryText>, true},
        {"tsql_number_text", 2, 3, guarded<fnNumberText>, true},
        {"tsql_round", 2, 2, guarded<fnRoundToScale>, true},
        {"tsql_round", 4, 4, guarded<fnRoundToScale>, true},
        {"ROUND", 2, 4, guarded<fnRound>, true},
        {"tsql_dateadd", 3, 5, guarded<fnDateAdd>, true},
        {"tsql_datediff", 3, 3, guarded<fnDateDiff>, true},
        {"tsql_datepart", 2, 2, guarded<fnDatePart>, true},
        {"tsql_datename", 2, 2, guarded<fnDateName>, true},
        {"FORMAT", 2, 3, guarded<fnFormat>, false},
        {"YEAR", 1, 1, guarded<fnPart<Part::Year>>, true},
        {"MONTH", 1, 1, guarded<fnPart<Part::Month>>, true},
        {"DAY", 1, 1, guarded<fnPart<Part::Day>>, true},
        {"GETDATE", 0, 0, guarded<fnGetDate>, false},
        {"tsql_check_now", 1, 1, guarded<fnCheckNow>, true},
        {"tsql_now", 2, 2, guarded<fnNow>, true},
        {"ISDATE", 1, 1, guarded<fnIsDate>, true},
        {"tsql_date", 2, 2, guarded<fnToDate>, true},
        {"tsql_store", 2, 3, guarded<fnStore>, true},
        {"tsql_average", 3, 3, guarded<fnAverage>, true},
        {"tsql_amount_off", 4, 4, guarded<fnAmountOff>, true},
        {"tsql_earlier_date", 2, 3, guarded<fnEarlierDate>, true},
        {"ISNUMERIC", 1, 1, guarded<fnIsNumeric>, true},
        {"CEILING", 1, 1, guarded<fnWhole<true>>, true},
        {"ABS", 1, 1, guarded<fnAbs>, true},
        {"SIGN", 1, 1, guarded<fnSign>, true},
        {"FLOOR", 1, 1, guarded<fnWhole<false>>, true},
        {"POWER", 2, 3, guarded<fnPower>, true},
        {"NEWID", 0, 0, guarded<fnNewId>, false},
        {"SERVERPROPERTY", 1, 1, guarded<fnServerProperty>, false},
        {"tsql_version", 0, 0, guarded<fnVersion>, false},
        {"SYSTEM_USER", 0, 0, guarded<fnSystemUser>, false},
        {"SUSER_SNAME", 0, 0, guarded<fnSystemUser>, false},
        {"USER_NAME", 0, 0, guarded<fnUserName>, false},
        {"tsql_language", 0, 0, guarded<fnLanguage>, false},
        {"tsql_identity", 0, 0, guarded<fnSessionValue<&SessionOptions::lastIdentity>>, false},
        {"tsql_identity_type", 1, 1, guarded<fnIdentityType>, true},
        {"tsql_computed_type", 2, 2, guarded<fnComputedType>, true},
        {"tsql_scope_identity", 0, 0, guarded<fnSessionValue<&SessionOptions::scopeIdentity>>, false},
        {"tsql_rowcount", 0, 0, guarded<fnSessionValue<&SessionOptions::rowCount>>, false},
        {"tsql_lock_timeout", 0, 0, guarded<fnSessionValue<&SessionOptions::lockTimeout>>, false},
        {"tsql_options", 0, 0, guarded<fnOptions>, false},
        {"DB_NAME", 0, 1, guarded<fnDbName>, false},
        {"HOST_NAME", 0, 0, guarded<fnHostName>, false},
        {"OBJECT_NAME", 1, 2, guarded<fnObjectName>, false},
        {"DB_ID", 0, 1, guarded<fnDbId>, false},
        {"OBJECT_ID", 1, 2, guarded<fnObjectId>, true},
        {"OBJECTPROPERTY", 2, 2, guarded<fnObjectProperty>, false},
        {"COL_LENGTH", 2, 2, guarded<fnColLength>, false},
        {"COLUMNPROPERTY", 3, 3, guarded<fnColumnProperty>, false},
        {"TYPE_ID", 1, 1, guarded<fnTypeIdOfName>, false},
        {"TYPE_NAME", 1, 1, guarded<fnTypeNameOfId>, false},
        {"tsql_rowversion", 1, 1, guarded<fnRowVersion>, false},
        {"IDENT_SEED", 1, 1, guarded<fnIdentPart<'s'>>, false},
        {"IDENT_INCR", 1, 1, guarded<fnIdentPart<'i'>>, false},
        {"IDENT_CURRENT", 1, 1, guarded<fnIdentPart<'c'>>, false},
        {"tsql_default_id", 2, 2, guarded<fnDefaultId>, false},
        {"tsql_type_bytes", 1, 1, guarded<fnTypeBytes>, true},
        {"tsql_types", 0, 0, guarded<fnTypes>, false},
        {"tsql_schemas", 0, 0, guarded<fnSchemas>, false},
        {"SCHEMA_ID", 0, 1, guarded<fnSchemaId>, false},
        {"SCHEMA_NAME", 0, 1, guarded<fnSchemaName>, false},
        {"OBJECT_SCHEMA_NAME", 1, 1, guarded<fnObjectSchemaName>, false},
        {"tsql_schema_of", 1, 1, guarded<fnSchemaOf>, false},
        {"tsql_name_in_schema", 1, 1, guarded<fnNameInSchema>, false},
        {"tsql_databases", 0, 0, guarded<fnDatabases>, false},
        {"tsql_view_reads", 1, 1, guarded<fnViewReads>, false},
        {"OBJECT_DEFINITION", 1, 1, guarded<fnObjectDefinition>, false},
        {"COL_NAME", 2, 2, guarded<fnColName>, false},
        {"tsql_type_name", 1, 1, guarded<fnTypeName>, true},
        {"tsql_type_length", 1, 1, guarded<fnTypeLength>, true},
        {"tsql_type_id", 1, 1, guarded<fnTypeId>, true},
        {"tsql_function_type", 1, 1, guarded<fnFunctionType>, false},
        {"like", 2, 3, guarded<fnLike>, true},
        {"tsql_unicode_pattern", 1, 1, guarded<fnUnicodePattern>, true},
        {"tsql_column_pattern", 3, 4, guarded<fnColumnPattern>, true},
        {"tsql_collated_pattern", 2, 2, guarded<fnCollatedPattern>, true},
        {"tsql_collated_charindex", 3, 4, guarded<fnCollatedCharIndex>, true},
        {"tsql_collated_replace", 4, 4, guarded<fnCollatedReplace>, true},
        {"tsql_collated_patindex", 3, 3, guarded<fnCollatedPatIndex>, true},
        {"tsql_collation_name", 2, 2, guarded<fnCollationName>, false},
        {"DATABASEPROPERTYEX", 2, 2, guarded<fnDatabasePropertyEx>, false},
        {"COLLATIONPROPERTY", 2, 2, guarded<fnCollationProperty>, true},
        {"tsql_typed_as_column", 3, 4, guarded<fnTypedAsColumn>, true},
        {"->", 2, 2, guarded<fnOperationLeft>, true},
        {"tsql_text_number", 2, 2, guarded<fnTextNumber>, true},
        {"tsql_negative", 1, 2, guarded<fnNegative>, true},
        {"tsql_one_row", 1, 1, guarded<fnOneRow>, true},
        {"->>", 2, 2, guarded<fnOperationRight>, true},
        {"tsql_operands", -1, -1, guarded<fnOperands>, true},
        {"tsql_exact_compare", 2, 2, guarded<fnExactCompare>, true},
        {"tsql_exact_between", 3, 3, guarded<fnExactBetween>, true},
        {"tsql_sort_key", 1, 1, guarded<fnSortKey>, true},
        {"tsql_sorted_value", 1, 1, guarded<fnFromSortKey>, true},
        // stored view and trigger texts of an earlier build call these
        {"tsql_add", 2, 3, guarded<fnEarlierArithmetic<'+'>>, true},
        {"tsql_subtract", 2, 3, guarded<fnEarlierArithmetic<'-'>>, true},
        {"tsql_multiply", 2, 3, guarded<fnEarlierArithmetic<'*'>>, true},
        {"tsql_divisor", 1, 1, guarded<fnEarlierDivisor>, true},
    };
    for (const Def& d : defs)
        for (int args = d.fewest; args <= d.most; ++args) {
            auto* holder = new std::shared_ptr<FunctionData>(data);
            const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
            if (createFunction(h, d.name, args, flags, holder, d.fn, nullptr, nullptr, releaseData) !=
                SQLITE_OK)
                return false;
        }
    for (const auto& [name, args, step, final] :
         {std::tuple<const char*, int, Fn, Final>{"tsql_avgint", 1, guarded<fnAverageTypedStep>,
                                                  guardedFinal<fnAverageFinal>},
          {"tsql_avgcolumn", 3, guarded<fnAverageTypedStep>, guardedFinal<fnAverageFinal>},
          {"tsql_avgtyped", 2, guarded<fnAverageTypedStep>, guardedFinal<fnAverageFinal>},
          {"tsql_sumint", 1, guarded<fnSumTypedStep>, guardedFinal<fnSumFinal>},
          {"tsql_sumcolumn", 3, guarded<fnSumTypedStep>, guardedFinal<fnSumFinal>},
          {"tsql_sumtyped", 2, guarded<fnSumTypedStep>, guardedFinal<fnSumFinal>}}) {
        // a type text may name a user function's result, which the connection's catalogue knows
        auto* holder = new std::shared_ptr<FunctionData>(data);
        if (createFunction(h, name, args, SQLITE_UTF8, holder, nullptr, step, final, releaseData) !=
            SQLITE_OK)
            return false;
    }
    return createWindowFunction(h, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, guarded<fnSumStep>,
                                guardedFinal<fnSumFinal>, guardedFinal<fnSumFinal>, guarded<fnSumInverse>,
                                nullptr) == SQLITE_OK &&
           createWindowFunction(h, "avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, guarded<fnSumStep>,
                                guardedFinal<fnAverageOfSum>, guardedFinal<fnAverageOfSum>,
                                guarded<fnSumInverse>, nullptr) == SQLITE_OK;
}

} // namespace dialect
