// The types of a database as the functions answer them: the system types of the one type-id table, and the
// alias and table types CREATE TYPE made, kept in main._tsql_types with ids past 256 (TYPE_ID, TYPE_NAME,
// sys.types' rows).

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/text/ObjectNames.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dialect::functions {

namespace {

// SQL Server's type ids: the system type a column of the type is stored as, and the type's own id (an alias
// such as sysname has its own; a synonym written in a definition has none).
struct TypeIds {
    int system;
    int user;
};

const QHash<QString, TypeIds>& typeIds()
{
    static const QHash<QString, TypeIds> ids = {{QStringLiteral("image"), {34, 34}},
                                                {QStringLiteral("text"), {35, 35}},
                                                {QStringLiteral("uniqueidentifier"), {36, 36}},
                                                {QStringLiteral("date"), {40, 40}},
                                                {QStringLiteral("time"), {41, 41}},
                                                {QStringLiteral("datetime2"), {42, 42}},
                                                {QStringLiteral("datetimeoffset"), {43, 43}},
                                                {QStringLiteral("tinyint"), {48, 48}},
                                                {QStringLiteral("smallint"), {52, 52}},
                                                {QStringLiteral("int"), {56, 56}},
                                                {QStringLiteral("integer"), {56, 0}},
                                                {QStringLiteral("smalldatetime"), {58, 58}},
                                                {QStringLiteral("real"), {59, 59}},
                                                {QStringLiteral("money"), {60, 60}},
                                                {QStringLiteral("datetime"), {61, 61}},
                                                {QStringLiteral("float"), {62, 62}},
                                                {QStringLiteral("sql_variant"), {98, 98}},
                                                {QStringLiteral("ntext"), {99, 99}},
                                                {QStringLiteral("bit"), {104, 104}},
                                                {QStringLiteral("decimal"), {106, 106}},
                                                {QStringLiteral("numeric"), {108, 108}},
                                                {QStringLiteral("smallmoney"), {122, 122}},
                                                {QStringLiteral("bigint"), {127, 127}},
                                                {QStringLiteral("varbinary"), {165, 165}},
                                                {QStringLiteral("varchar"), {167, 167}},
                                                {QStringLiteral("binary"), {173, 173}},
                                                {QStringLiteral("char"), {175, 175}},
                                                {QStringLiteral("timestamp"), {189, 189}},
                                                {QStringLiteral("rowversion"), {189, 0}},
                                                {QStringLiteral("nvarchar"), {231, 231}},
                                                {QStringLiteral("nchar"), {239, 239}},
                                                {QStringLiteral("xml"), {241, 241}},
                                                {QStringLiteral("sysname"), {231, 256}}};
    return ids;
}

// A table type's base in main._tsql_types: its columns' text after this word.
bool isTableTypeBase(const QString& base)
{
    return base.startsWith(QLatin1String("TABLE"), Qt::CaseInsensitive);
}

QString columnText(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// sys.types' row of a type: its ids, bytes, precision, scale, nullability and whether it is a table type.
QJsonArray typeRow(const QString& name, const TypeIds& ids, int bytes, bool nullable, bool userDefined)
{
    struct Digits {
        int precision;
        int scale;
    };
    static const QHash<QString, Digits> digits = {
        {QStringLiteral("date"), {10, 0}},      {QStringLiteral("time"), {16, 7}},
        {QStringLiteral("datetime2"), {27, 7}}, {QStringLiteral("datetimeoffset"), {34, 7}},
        {QStringLiteral("tinyint"), {3, 0}},    {QStringLiteral("smallint"), {5, 0}},
        {QStringLiteral("int"), {10, 0}},       {QStringLiteral("smalldatetime"), {16, 0}},
        {QStringLiteral("real"), {24, 0}},      {QStringLiteral("money"), {19, 4}},
        {QStringLiteral("datetime"), {23, 3}},  {QStringLiteral("float"), {53, 0}},
        {QStringLiteral("bit"), {1, 0}},        {QStringLiteral("decimal"), {38, 38}},
        {QStringLiteral("numeric"), {38, 38}},  {QStringLiteral("smallmoney"), {10, 4}},
        {QStringLiteral("bigint"), {19, 0}}};
    const Digits d = digits.value(name, {0, 0});
    return QJsonArray{name,    ids.system,       ids.user,          bytes, d.precision,
                      d.scale, nullable ? 1 : 0, userDefined ? 1 : 0, 0};
}

// The row of the database's type of that name or id (by name when `id` is 0): its id and name.
bool databaseType(sqlite3* h, const QString& name, qint64 id, qint64* foundId, QString* foundName)
{
    sqlite3_stmt* st = nullptr;
    const char* sql = id != 0 ? "SELECT rowid, name FROM main._tsql_types WHERE rowid = ?1 - 256"
                              : "SELECT rowid, name FROM main._tsql_types WHERE name = ?1 COLLATE NOCASE";
    bool found = false;
    // no type made yet: no table of them either
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray text = name.toUtf8();
        if (id != 0)
            sqlite3_bind_int64(st, 1, id);
        else
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            found = true;
            *foundId = 256 + sqlite3_column_int64(st, 0);
            *foundName = columnText(st, 1);
        }
    }
    sqlite3_finalize(st);
    return found;
}

} // namespace

void fnTypeId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    int length, scale;
    const auto it = typeIds().constFind(baseType(argText(v[0]), &length, &scale));
    sqlite3_result_int(ctx, it == typeIds().constEnd() ? 0 : it->system);
}

void fnTypeIdOfName(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const QString name = detail::nameOfStored(detail::storedNameOfText(argText(v[0])));
    const auto it = typeIds().constFind(name.toLower());
    if (it != typeIds().constEnd() && it->user != 0)
        return sqlite3_result_int(ctx, it->user);
    qint64 id = 0;
    QString found;
    if (!databaseType(sqlite3_context_db_handle(ctx), name, 0, &id, &found))
        return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, id);
}

void fnTypeNameOfId(sqlite3_context* ctx, int, sqlite3_value** v)
{
    if (isNull(v[0]))
        return sqlite3_result_null(ctx);
    const int id = sqlite3_value_int(v[0]);
    for (auto it = typeIds().constBegin(); it != typeIds().constEnd(); ++it)
        if (it->user == id)
            return resultText(ctx, it.key());
    qint64 found = 0;
    QString name;
    if (id <= 256 || !databaseType(sqlite3_context_db_handle(ctx), QString(), id, &found, &name))
        return sqlite3_result_null(ctx);
    resultText(ctx, name);
}

// tsql_types(): sys.types' rows as a JSON array, the system types of the one type-id table and then the
// database's alias and table types (their ids past 256, in the order they were made).
void fnTypes(sqlite3_context* ctx, int, sqlite3_value**)
{
    QJsonArray rows;
    for (auto it = typeIds().constBegin(); it != typeIds().constEnd(); ++it) {
        if (it->user == 0)
            continue; // a synonym is no type of its own
        int length = 0, scale = -1;
        const QString base = baseType(it.key(), &length, &scale);
        const bool sized = base == QLatin1String("varchar") || base == QLatin1String("char") ||
                           base == QLatin1String("nvarchar") || base == QLatin1String("nchar") ||
                           base == QLatin1String("varbinary") || base == QLatin1String("binary");
        const int bytes = sized ? 8000
                          : base == QLatin1String("decimal") || base == QLatin1String("numeric")
                              ? 17
                              : typeBytes(it.key());
        rows.append(typeRow(it.key(), *it, bytes,
                            it.key() != QLatin1String("timestamp") && it.key() != QLatin1String("sysname"),
                            false));
    }
    sqlite3* h = sqlite3_context_db_handle(ctx);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT rowid, name, base, nullable FROM main._tsql_types ORDER BY rowid", -1,
                           &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString base = columnText(st, 2);
            const int user = int(256 + sqlite3_column_int64(st, 0));
            if (isTableTypeBase(base)) {
                QJsonArray row = typeRow(columnText(st, 1), {243, user}, -1, false, true);
                row[8] = 1;
                rows.append(row);
                continue;
            }
            int length = 0, scale = -1;
            const auto system = typeIds().constFind(baseType(base, &length, &scale));
            if (system == typeIds().constEnd())
                continue;
            QJsonArray row = typeRow(columnText(st, 1), {system->system, user}, typeBytes(base),
                                     sqlite3_column_int(st, 3) != 0, true);
            const TypeFacts f = typeFacts(base);
            if (f.form == TypeFacts::Exact && !f.money) {
                row[4] = f.precision;
                row[5] = f.scale;
            }
            rows.append(row);
        }
    }
    sqlite3_finalize(st);
    resultText(ctx, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
}

namespace {

// The type a value of a sql_variant holds, told by its stored form: an integer is an int (a bigint past its
// range), a double a float, an exact number a numeric of its digits, a text in the one stored form of dates
// the date type of that form, any other text a varchar (an nvarchar when the code page cannot hold it).
QString heldType(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_value_int64(v);
        return n >= -2147483648LL && n <= 2147483647LL ? QStringLiteral("int") : QStringLiteral("bigint");
    }
    case SQLITE_FLOAT:
        return QStringLiteral("float");
    case SQLITE_BLOB: {
        if (Decimal d; isWide(v, &d))
            return QStringLiteral("numeric(%1,%2)")
                .arg(std::max(exact::digitsOf(d.units), d.scale))
                .arg(d.scale);
        return QStringLiteral("varbinary(%1)").arg(std::max(1, sqlite3_value_bytes(v)));
    }
    default:
        break;
    }
    const QString text = argText(v);
    const qsizetype n = text.size();
    if (n >= 10 && n <= 27 && text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-') &&
        text[0].isDigit() && (n == 10 || text[10] == QLatin1Char('T')))
        return n == 10   ? QStringLiteral("date")
               : n == 23 ? QStringLiteral("datetime")
                         : QStringLiteral("datetime2");
    const QByteArray bytes = codePageBytes(text);
    const bool national = bytes.count('?') != text.count(QLatin1Char('?'));
    return QStringLiteral("%1(%2)")
        .arg(national ? QLatin1String("nvarchar") : QLatin1String("varchar"))
        .arg(std::max<qsizetype>(1, national ? n : bytes.size()));
}

// The digits of a type's values and those after the point, as SQL_VARIANT_PROPERTY gives them.
std::pair<int, int> variantDigits(const QString& base, int length, int scale)
{
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric"))
        return {length > 0 ? length : 18, std::max(scale, 0)};
    const int fraction = scale >= 0 ? scale : length > 0 ? length : 7; // datetime2(n) and time(n)
    if (base == QLatin1String("datetime2"))
        return {fraction == 0 ? 19 : fraction + 20, fraction};
    if (base == QLatin1String("time"))
        return {fraction == 0 ? 8 : fraction + 9, fraction};
    if (base == QLatin1String("datetimeoffset"))
        return {fraction == 0 ? 26 : fraction + 27, fraction};
    static const QHash<QString, std::pair<int, int>> fixed = {{QStringLiteral("date"), {10, 0}},
                                                              {QStringLiteral("datetime"), {23, 3}},
                                                              {QStringLiteral("smalldatetime"), {16, 0}},
                                                              {QStringLiteral("float"), {53, 0}},
                                                              {QStringLiteral("real"), {24, 0}},
                                                              {QStringLiteral("money"), {19, 4}},
                                                              {QStringLiteral("smallmoney"), {10, 4}},
                                                              {QStringLiteral("bigint"), {19, 0}},
                                                              {QStringLiteral("int"), {10, 0}},
                                                              {QStringLiteral("integer"), {10, 0}},
                                                              {QStringLiteral("smallint"), {5, 0}},
                                                              {QStringLiteral("tinyint"), {3, 0}},
                                                              {QStringLiteral("bit"), {1, 0}}};
    return fixed.value(base, {0, 0});
}

} // namespace

// SQL_VARIANT_PROPERTY(value, property), and tsql_variant_property(value, property, type) or (value,
// property, tables, column) where the statement tells the value's type: its base type and that type's facts.
// A value of a sql_variant column or variable is of the type its stored form tells (heldType). NULL for a
// NULL value or a property of no such name.
void fnVariantProperty(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (isNull(v[0]) || isNull(v[1]))
        return sqlite3_result_null(ctx);
    const QString property = argText(v[1]).trimmed().toLower();
    QString declared = argc == 3 ? argText(v[2]) : argc == 4 ? columnTypeArgument(ctx, v, 2) : QString();
    int length = 0, scale = -1;
    QString base = baseType(declared, &length, &scale);
    if (base.isEmpty() || base == QLatin1String("sql_variant")) {
        declared = heldType(v[0]);
        base = baseType(declared, &length, &scale);
    }
    if (base == QLatin1String("integer"))
        base = QStringLiteral("int");
    const bool text = isCharType(base);
    if (property == QLatin1String("basetype"))
        return resultText(ctx, base == QLatin1String("sysname") ? QStringLiteral("nvarchar") : base);
    if (property == QLatin1String("precision") || property == QLatin1String("scale")) {
        const auto [precision, digits] = variantDigits(base, length, scale);
        return sqlite3_result_int(ctx, property == QLatin1String("scale") ? digits : precision);
    }
    if (property == QLatin1String("maxlength"))
        return sqlite3_result_int(ctx, typeBytes(declared));
    if (property == QLatin1String("collation"))
        return text ? resultText(ctx, QStringLiteral("SQL_Latin1_General_CP1_CI_AS"))
                    : sqlite3_result_null(ctx);
    if (property == QLatin1String("totalbytes")) {
        // the value's bytes and what the variant keeps of its type: 2 bytes, 4 with a precision and scale,
        // 8 with a length and collation
        if (text) {
            const QString held = argText(v[0]);
            const bool national = base.startsWith(QLatin1Char('n')) || base == QLatin1String("sysname");
            return sqlite3_result_int64(ctx, 8 + (national ? 2 * held.size() : codePageBytes(held).size()));
        }
        if (base == QLatin1String("varbinary") || base == QLatin1String("binary"))
            return sqlite3_result_int(ctx, 4 + sqlite3_value_bytes(v[0]));
        const bool exactType = base == QLatin1String("decimal") || base == QLatin1String("numeric");
        return sqlite3_result_int(ctx, typeBytes(declared) + (exactType ? 4 : 2));
    }
    sqlite3_result_null(ctx);
}

} // namespace dialect::functions
