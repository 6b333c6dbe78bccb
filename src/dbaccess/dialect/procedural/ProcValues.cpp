// The interpreter's values: SQLite's columns and parameters, variables bound to statements and converted to
// their declared types, and the rows of queries run in a frame.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/procedural/Interpreter.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include <sqlite3.h>

namespace dialect::procedural {

using namespace detail;

QVariant columnValue(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, c);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        const int bytes = sqlite3_column_bytes(st, c);
        if (bytes > kHeldAsUtf8)
            return heldText(QByteArray(text, bytes));
        return QString::fromUtf8(text, bytes);
    }
    }
}

QVariantList rowValues(sqlite3_stmt* st)
{
    QVariantList row;
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c)
        row.push_back(columnValue(st, c));
    return row;
}

namespace {

// A value as SQLite takes it: an integer, a double, bytes, a text, a text held as UTF-8 or null.
enum class Bound { Null, Integer, Double, Bytes, Text, Held };

Bound boundAs(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Bound::Null;
    if (isHeldText(v))
        return Bound::Held;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::UInt:
        return Bound::Integer;
    case QMetaType::Double:
        return Bound::Double;
    case QMetaType::QByteArray:
        return Bound::Bytes;
    default:
        return Bound::Text;
    }
}

// The bytes of the text in UTF-8 (a lone surrogate is written as U+FFFD, three bytes).
qsizetype utf8Size(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate())
            n += 4, ++k;
        else
            n += 3;
    }
    return n;
}

// The long text in column `c` of the statement's row, where SQLite holds it: a value lent's own bytes, or
// the row's, which `owner` (the statement, not reset while the value lives) keeps.
QVariant textWhereItIs(sqlite3_stmt* st, int c, const std::function<std::shared_ptr<const void>()>& owner)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    const int bytes = sqlite3_column_bytes(st, c);
    if (Utf8Text shared; lentValue(text, &shared)) {
        if (shared.bytes.size() != bytes) // a part of it, which the value lent keeps
            shared = Utf8Text{QByteArray::fromRawData(text, bytes), std::make_shared<const Utf8Text>(shared)};
        return heldText(std::move(shared));
    }
    return heldText(Utf8Text{QByteArray::fromRawData(text, bytes), owner()});
}

} // namespace

bool bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    switch (boundAs(v)) {
    case Bound::Null:
        return sqlite3_bind_null(st, i) != SQLITE_NOMEM;
    case Bound::Integer:
        return sqlite3_bind_int64(st, i, v.toLongLong()) != SQLITE_NOMEM;
    case Bound::Double:
        return sqlite3_bind_double(st, i, v.toDouble()) != SQLITE_NOMEM;
    case Bound::Bytes: {
        const QByteArray b = v.toByteArray();
        if (b.size() > kHeldAsUtf8) // where a row's text made of it is found
            return bindLent(st, i, Utf8Text{b, nullptr}, true);
        return sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT) !=
               SQLITE_NOMEM;
    }
    case Bound::Held:
        return bindLent(st, i, v.value<Utf8Text>());
    case Bound::Text:
        break;
    }
    // encoded once, into memory SQLite then owns: a long text is not held twice over while it is bound
    const QString text = v.toString();
    QStringEncoder utf8(QStringEncoder::Utf8);
    // a short text is given the most it may take, a long one what it takes
    constexpr qsizetype kCounted = 1 << 16;
    const qsizetype room = text.size() > kCounted ? utf8Size(text) : utf8.requiredSpace(text.size());
    if (room > kHeldAsUtf8)
        return bindLent(st, i, Utf8Text{text.toUtf8(), nullptr});
    auto* out = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(room) + 1));
    if (!out)
        return false;
    const char* end = utf8.appendToBuffer(out, text);
    return sqlite3_bind_text64(st, i, out, sqlite3_uint64(end - out), sqlite3_free, SQLITE_UTF8) != SQLITE_NOMEM;
}

bool Frame::parameter(const char* raw, QVariant* out, SqlError* error) const
{
    *out = QVariant();
    if (!raw)
        return true;
    const QString name = QString::fromUtf8(raw).toLower();
    if (const auto found = vars.constFind(name); found != vars.constEnd())
        *out = found->second;
    else if (name == QLatin1String("@__fetch_status"))
        *out = state.fetchStatus;
    else if (name == QLatin1String("@__nestlevel"))
        *out = nestLevel;
    else if (name == QLatin1String("@__rowcount"))
        *out = state.rowcount;
    else if (name == QLatin1String("@__cursor_key"))
        *out = state.cursorKey;
    else if (name.startsWith(QLatin1String("@__cursor_status_")))
        *out = cursorStatus(*this, name);
    else if (name.startsWith(QLatin1String("@__current_of_")))
        return currentRow(*this, name, out, error);
    else if (!name.startsWith(QLatin1String("@__"))) {
        *error = errors::undeclaredVariable(name);
        return false;
    }
    return true;
}

bool Frame::bind(sqlite3_stmt* st, SqlError* error) const
{
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        if (!name)
            continue;
        QVariant v;
        if (!parameter(name, &v, error))
            return false;
        if (!bindValue(st, i, v)) {
            *error = mapSqliteError(SQLITE_NOMEM, QString());
            return false;
        }
    }
    return true;
}

bool Frame::values(sqlite3_stmt* st, QVariantList* out, SqlError* error) const
{
    const int n = sqlite3_bind_parameter_count(st);
    out->clear();
    out->reserve(n);
    for (int i = 1; i <= n; ++i) {
        QVariant v;
        if (!parameter(sqlite3_bind_parameter_name(st, i), &v, error))
            return false;
        // a text is handed over as it is held, not copied
        switch (boundAs(v)) {
        case Bound::Null:
            out->push_back(QVariant(QMetaType(QMetaType::QString)));
            break;
        case Bound::Integer:
            out->push_back(v.toLongLong());
            break;
        case Bound::Double:
        case Bound::Bytes:
        case Bound::Held:
            out->push_back(v);
            break;
        case Bound::Text:
            out->push_back(v.typeId() == QMetaType::QString ? v : QVariant(v.toString()));
        }
    }
    return true;
}

bool Frame::narrow(const QString& name) const
{
    const auto found = vars.constFind(name);
    if (found == vars.constEnd())
        return false;
    const QVariant& v = found->second;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return true;
    default:
        return v.isNull();
    }
}

SqlError sqliteError(Engine& e, const QString& statement)
{
    sqlite3* h = e.handle();
    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    SqlError error;
    if (functionError(e.procedural(), message, &error))
        return error;
    return mapSqliteError(sqlite3_extended_errcode(h), message, statement);
}

namespace {

// Whether a value is a number no double holds (a wide value), and which.
bool wideValue(const QVariant& v, Decimal* out = nullptr)
{
    Decimal d;
    if (v.typeId() != QMetaType::QByteArray || !exact::fromWideForm(v.toByteArray(), &d))
        return false;
    if (out)
        *out = d;
    return true;
}

// A value given a bit: a text true or false, or a number's 1 unless it is 0 (245 for another text).
bool bitValue(Engine& e, const QVariant& in, QVariant* out)
{
    if (in.typeId() == QMetaType::QString || isHeldText(in)) {
        const QString t = in.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            *out = qlonglong(1);
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            *out = qlonglong(0);
        else {
            bool ok = false;
            const double d = t.toDouble(&ok);
            if (!ok)
                return e.fail(errors::valueNotConverted(t, QStringLiteral("bit")));
            *out = qlonglong(d != 0);
        }
        return true;
    }
    *out = qlonglong(wideValue(in) || in.toDouble() != 0); // a wide number is never zero
    return true;
}

// A value given a character type (`base`, its declared `length`): its text, cut to the length, a char's
// padded to it.
void characterValue(const QString& type, const QString& base, int length, const QVariant& in, QVariant* out)
{
    // a long text stays as it is held where the type takes it whole
    if (isHeldText(in) && (base == QLatin1String("text") || base == QLatin1String("ntext") ||
                           ((base == QLatin1String("varchar") || base == QLatin1String("nvarchar")) &&
                            type.contains(QLatin1Char('(')) && length < 0)))
        return;
    QString text;
    Decimal wide;
    if (in.typeId() == QMetaType::Double)
        numberText(in.toDouble(), NumberForm::Untyped, 0, 0, &text);
    else if (wideValue(in, &wide))
        numberText(wide, NumberForm::Untyped, 0, 0, &text);
    else if (in.typeId() == QMetaType::QByteArray && !isHeldText(in)) // a binary value keeps its bytes
        text = functions::textOfBytes(in.toByteArray(),
                                      base.startsWith(QLatin1Char('n')) || base == QLatin1String("sysname"));
    else
        text = in.toString();
    // varchar without a length is varchar(1) in a declaration; -1 is MAX; text and ntext hold any length
    const int limit = base == QLatin1String("sysname")       ? 128
                      : type.contains(QLatin1Char('('))      ? length
                      : base.endsWith(QLatin1String("text")) ? 0
                                                             : 1;
    if (limit > 0 && text.size() > limit)
        text.truncate(limit);
    if ((base == QLatin1String("char") || base == QLatin1String("nchar")) && limit > 0 && text.size() < limit)
        text = text.leftJustified(limit, QLatin1Char(' '));
    *out = text;
}

// A value stored by the one rule a column stores a value by: a text is read as the type reads it (245, 235,
// 8114, 241), a date text in `order`.
bool columnRuleValue(Engine& e, const ColumnForm& form, const QVariant& in, DateOrder order, QVariant* out)
{
    WrittenValue w;
    switch (in.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        w.kind = WrittenValue::Integer;
        w.integer = in.toLongLong();
        break;
    case QMetaType::Double:
        w.kind = WrittenValue::Real;
        w.real = in.toDouble();
        break;
    case QMetaType::QByteArray:
        if (wideValue(in, &w.wide)) {
            w.kind = WrittenValue::Wide;
            break;
        }
        [[fallthrough]];
    default:
        w.kind = WrittenValue::Text;
        w.text = in.toString();
    }
    WrittenValue stored;
    SqlError error;
    if (!storedValue(form, w, &stored, &error, order, e.options().language))
        return e.fail(error);
    switch (stored.kind) {
    case WrittenValue::Null:
        *out = QVariant();
        break;
    case WrittenValue::Integer:
        *out = qlonglong(stored.integer);
        break;
    case WrittenValue::Real:
        *out = stored.real;
        break;
    case WrittenValue::Number: // not given, so never given back
        break;
    case WrittenValue::Text:
        *out = stored.text;
        break;
    case WrittenValue::Wide:
        *out = exact::wideForm(stored.wide);
        break;
    }
    return true;
}

// A value of a date type as CAST writes it as text (a datetime 'Dic 25 2024 10:30AM', a date '2024-12-25'):
// read from its stored form, year first.
QString dateAsText(Engine& e, DateKind kind, const QString& stored)
{
    const DateNames& names = dateNames(e.options().language);
    const QDateTime moment = readDateText(stored, kind, DateOrder::Ymd, names);
    if (!moment.isValid())
        return stored;
    return dateText(moment, kind, -1, names).value_or(stored);
}

} // namespace

bool typedValue(Engine& e, const QString& type, const QVariant& in, const QString& from, QVariant* out)
{
    *out = in;
    if (type.isEmpty() || !in.isValid() || in.isNull())
        return true;
    // A date type's value is held in its one stored form, year first: it converts by its parts, never read
    // again as a text in the session's date order.
    const DateKind source =
        from.isEmpty() || in.typeId() != QMetaType::QString ? DateKind::None : dateKind(from);
    const DateOrder order = source != DateKind::None ? DateOrder::Ymd : e.options().dateOrder;
    if (in.typeId() == QMetaType::QByteArray && !wideValue(in)) {
        // a binary value (a binary literal selected) into an integer: the integer the server converts it to
        if (const TypeFacts f = typeFacts(type); f.form == TypeFacts::Integer) {
            *out = qlonglong(functions::binaryAsInteger(in.toByteArray(), f.name));
            return true;
        }
    }
    int length = 0;
    int places = -1;
    const QString base = baseType(type, &length, &places);
    if (base == QLatin1String("bit"))
        return bitValue(e, in, out);
    if (isCharType(base)) {
        characterValue(type, base, length,
                       source == DateKind::None ? in : dateAsText(e, source, in.toString()), out);
        return true;
    }
    const bool integer = in.typeId() == QMetaType::Int || in.typeId() == QMetaType::LongLong;
    if ((base == QLatin1String("binary") || base == QLatin1String("varbinary")) &&
        ((in.typeId() == QMetaType::QByteArray && !wideValue(in)) || integer)) {
        // cut to the declared length; binary(n) pads with zeros (a length not written is 1); an integer is its
        // bytes as CONVERT gives them, its last ones kept and padded on the left
        const int limit = type.contains(QLatin1Char('(')) ? length : 1;
        const bool fixed = base == QLatin1String("binary");
        if (integer) {
            *out = functions::integerIntoBinary(in.toLongLong(), limit, fixed, from);
            return true;
        }
        QByteArray bytes = in.toByteArray();
        if (limit > 0 && bytes.size() > limit)
            bytes.truncate(limit);
        if (fixed && bytes.size() < limit)
            bytes = bytes.leftJustified(limit, '\0');
        *out = bytes;
        return true;
    }
    const ColumnForm form = columnForm(type);
    if (form.kind == ColumnForm::Free)
        return true;
    return columnRuleValue(e, form, in, order, out);
}

bool Interpreter::allRows(const Query& q, std::vector<QVariantList>* out)
{
    return rows(q, [&](sqlite3_stmt* st) {
        out->push_back(rowValues(st));
        return true;
    });
}

// The query prepared and bound to the frame, kept for the batch (or in `fresh` while the kept one is being
// read, by a function calling itself); `text` its key among the kept. Null when it failed.
sqlite3_stmt* Interpreter::statement(const Query& q, State::Kept* fresh, QByteArray* text)
{
    if (q.refused())
        return e_.fail(q.step.error), nullptr;
    Admitted<Program> admitted;
    if (q.namedWhenRun() && !(admitted = q.step.translatedWhenRun(e_)))
        return nullptr;
    static const Program none;
    const Program& named = admitted ? *admitted : none;
    if (admitted) {
        // what the columns named leave refused is refused as the statement runs
        const auto refusal =
            std::find_if(named.begin(), named.end(), [](const Step& s) { return s.kind == Step::Fail; });
        if (refusal != named.end())
            return e_.fail(refusal->error), nullptr;
        if (named.size() != 1 || named[0].kind != Step::Sql) {
            e_.fail(errors::notOnEmbeddedEngine(QStringLiteral("This query of a variable or cursor")));
            return nullptr;
        }
    }
    const Step& step = named.empty() ? q.step : named[0];
    if (!step.attach.isEmpty() && !e_.attach(step.attach))
        return nullptr;
    QString typed;
    // each value a variable now holds chooses its text (both kept prepared), so that a column's index serves
    // the comparisons with one while the values are amounts a double holds
    if (step.texts && !e_.typedValues(*step.texts, &typed, false, &f_))
        return nullptr;
    const QByteArray utf8 =
        typed.isEmpty() ? (step.utf8.isEmpty() ? step.sql.toUtf8() : step.utf8) : typed.toUtf8();
    *text = utf8;
    auto found = s_.statements.find(utf8);
    sqlite3_stmt* st = nullptr;
    if (found != s_.statements.end() && !sqlite3_stmt_busy(found->second.get())) {
        st = found->second.get();
    } else {
        sqlite3_stmt* raw = nullptr;
        const int rc =
            q.oneRow ? e_.prepareOneRow(utf8, &raw)
                     : sqlite3_prepare_v2(e_.handle(), utf8.constData(), int(utf8.size()), &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            return e_.fail(sqliteError(e_, QString::fromUtf8(utf8))), nullptr;
        }
        st = raw;
        if (found == s_.statements.end())
            s_.statements.emplace(utf8, State::Kept(raw, &sqlite3_finalize));
        else
            fresh->reset(raw);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    SqlError error;
    if (!f_.bind(st, &error))
        return e_.fail(error), nullptr;
    return st;
}

// Runs a query bound to the frame; `row` takes each row (false: stop reading).
bool Interpreter::rows(const Query& q, const std::function<bool(sqlite3_stmt*)>& row)
{
    State::Kept fresh(nullptr, &sqlite3_finalize);
    QByteArray text;
    sqlite3_stmt* st = statement(q, &fresh, &text);
    if (!st)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!row(st)) {
            rc = SQLITE_DONE;
            break;
        }
    }
    if (rc != SQLITE_DONE) {
        const SqlError e = sqliteError(e_);
        sqlite3_reset(st);
        return e_.fail(e);
    }
    sqlite3_reset(st);
    return true;
}

// The values of the query's one row. A long text stays where SQLite made it: the statement, taken from those
// kept and not reset, goes with the value, whose bytes it holds, and no longer holds the values it was bound
// to.
bool Interpreter::oneRow(const Query& q, QVariantList* values)
{
    State::Kept fresh(nullptr, &sqlite3_finalize);
    QByteArray text;
    sqlite3_stmt* st = statement(q, &fresh, &text);
    if (!st)
        return false;
    values->clear();
    if (const int rc = sqlite3_step(st); rc != SQLITE_ROW) {
        const SqlError e = rc != SQLITE_DONE ? sqliteError(e_) : SqlError();
        sqlite3_reset(st);
        return rc == SQLITE_DONE || e_.fail(e);
    }
    std::shared_ptr<const void> owner;
    const auto own = [&]() {
        if (!owner) {
            if (fresh)
                fresh.release();
            else
                s_.statements.find(text)->second.release(), s_.statements.erase(text);
            owner = std::shared_ptr<sqlite3_stmt>(st, &sqlite3_finalize);
        }
        return owner;
    };
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c)
        values->push_back(sqlite3_column_type(st, c) == SQLITE_TEXT &&
                                  sqlite3_column_bytes(st, c) > kHeldAsUtf8
                              ? textWhereItIs(st, c, own)
                              : columnValue(st, c));
    if (owner)
        sqlite3_clear_bindings(st);
    else
        sqlite3_reset(st);
    return true;
}

// The values of the query's last row; *any false (values untouched) when it has none.
bool Interpreter::lastRow(const Query& q, QVariantList* values, bool* any)
{
    if (q.oneRow && !any)
        return oneRow(q, values);
    bool seen = false;
    const bool ok = rows(q, [&](sqlite3_stmt* st) {
        seen = true;
        *values = rowValues(st);
        return true;
    });
    if (any)
        *any = seen;
    else if (!seen)
        values->clear();
    return ok;
}

bool Interpreter::truth(const Query& q, bool* value)
{
    QVariantList v;
    if (!lastRow(q, &v))
        return false;
    *value = !v.isEmpty() && v[0].toLongLong() != 0;
    return true;
}

QVariant variantValue(Engine& e, const QVariant& v, const QStringList& parts)
{
    const QString part = parts.size() == 1 ? parts.front() : QString();
    if (part.isEmpty() || v.isNull())
        return v;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(e.handle(), "SELECT tsql_variant(?1, ?2)", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return v;
    }
    const QByteArray text = part.toUtf8();
    QVariant kept = v;
    if (bindValue(st, 1, v) &&
        sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        kept = columnValue(st, 0);
    sqlite3_finalize(st);
    return kept;
}

bool queryRows(Engine& e, Frame& f, const Query& q, std::vector<QVariantList>* out)
{
    Interpreter run(e, f);
    return run.allRows(q, out);
}

QString valueType(Engine& e, const QStringList& parts)
{
    // only a date type's value converts otherwise than its held form says, and an integer's into binary (as
    // many bytes as its type holds): nothing is read for the others
    const bool telling = std::any_of(parts.begin(), parts.end(), [](const QString& part) {
        const QString type = part.mid(1);
        return part.startsWith(QLatin1String("nc")) ||
               (part.startsWith(QLatin1Char('t')) &&
                (dateKind(type) != DateKind::None || typeFacts(type).form == TypeFacts::Integer));
    });
    return telling ? partsDeclaredType(parts.join(QLatin1Char('\n')), detail::storedTypes(e.handle(), e.constraints()))
                   : QString();
}

bool assignVariable(Engine& e, Frame& f, const QString& name, const QVariant& value, const QString& from)
{
    auto it = f.vars.find(name);
    if (it == f.vars.end())
        return e.fail(errors::undeclaredVariable(name));
    QVariant converted;
    if (!typedValue(e, it->first, value, from, &converted))
        return false;
    f.vars[name].second = converted;
    return true;
}

} // namespace dialect::procedural
