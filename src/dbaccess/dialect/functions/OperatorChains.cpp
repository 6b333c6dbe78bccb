// Long chains of checked operations (Operators.cpp writes them): SQLite nests `->` and `->>` as deep as a
// chain is long and refuses it past a depth of 1,000, so past a length a chain is written
// `first -> tsql_operands(...)`, the call a run of its steps or a run of such runs.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/types/NumberTypes.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace dialect::functions {

// tsql_operands(operations, operand...): a run of steps for `value -> ` to apply. `operations` holds each
// step's operation after its length and ':'; each is packed with its operand as: its length, its bytes, the
// operand's SQLite type, its length and its bytes. tsql_operands('*', run...) is the runs one after another.
void fnOperands(sqlite3_context* ctx, int argc, sqlite3_value** v)
{
    if (argc < 1)
        return resultError(ctx, notAnOperation());
    const auto* op = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
    const char* end = op ? op + sqlite3_value_bytes(v[0]) : nullptr;
    QByteArray packed;
    if (end - op == 1 && *op == '*') {
        for (int k = 1; k < argc; ++k) {
            if (sqlite3_value_type(v[k]) != SQLITE_BLOB)
                return resultError(ctx, notAnOperation());
            packed.append(static_cast<const char*>(sqlite3_value_blob(v[k])), sqlite3_value_bytes(v[k]));
        }
        return sqlite3_result_blob64(ctx, packed.constData(), sqlite3_uint64(packed.size()), SQLITE_TRANSIENT);
    }
    const auto append = [&packed](qint64 n, const void* bytes) {
        packed.append(reinterpret_cast<const char*>(&n), sizeof n);
        packed.append(static_cast<const char*>(bytes), qsizetype(n));
    };
    for (int k = 1; k < argc; ++k) {
        qint64 length = 0;
        while (op < end && *op >= '0' && *op <= '9' && length < 100000)
            length = length * 10 + (*op++ - '0');
        if (op >= end || *op != ':' || length > end - op - 1)
            return resultError(ctx, notAnOperation());
        append(length, op + 1);
        op += 1 + length;
        const int type = sqlite3_value_type(v[k]);
        packed.append(char(type));
        if (type == SQLITE_INTEGER) {
            const qint64 i = sqlite3_value_int64(v[k]);
            append(sizeof i, &i);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v[k]);
            append(sizeof d, &d);
        } else if (type == SQLITE_TEXT) {
            const unsigned char* text = sqlite3_value_text(v[k]);
            append(sqlite3_value_bytes(v[k]), text);
        } else if (type == SQLITE_BLOB) {
            const void* blob = sqlite3_value_blob(v[k]);
            append(sqlite3_value_bytes(v[k]), blob);
        } else {
            append(0, "");
        }
    }
    sqlite3_result_blob64(ctx, packed.constData(), sqlite3_uint64(packed.size()), SQLITE_TRANSIENT);
}

namespace {

// The result types of a chain whose operands' types are read as it runs (columns): its first step "=type"
// gives the value's type, and every step "[int]sign<type" its operand's; each result's type is the one
// before it combined with the operand's, so that a step's text stays as short as its operand's.
class RunningType {
public:
    explicit RunningType(sqlite3_context* ctx) : ctx_(ctx) {}

    // The operation with its result's type after '?', as the short form reads it; false when it is none.
    bool typed(QByteArray* operation)
    {
        if (operation->startsWith('='))
            return read(operation->mid(1), &type_);
        const qsizetype at = operation->startsWith("int") ? 3 : 0;
        if (operation->size() < at + 2 || operation->at(at + 1) != '<')
            return true;
        std::optional<NumberType> operand;
        if (!read(operation->mid(at + 2), &operand))
            return false;
        type_ = combinedType(type_, QLatin1Char(operation->at(at)), operand);
        operation->truncate(at + 1);
        *operation += '?' + numberTypeText(type_).toLatin1();
        return true;
    }

private:
    // a column's type is read once however often it comes
    bool read(const QByteArray& text, std::optional<NumberType>* out)
    {
        if (const auto known = read_.constFind(text); known != read_.cend()) {
            *out = *known;
            return true;
        }
        if (!readOperandTypes(ctx_, QString::fromUtf8(text), out, &refused))
            return false;
        read_.insert(text, *out);
        return true;
    }

public:
    SqlError refused = notAnOperation(); // why a step's types were not read

private:
    sqlite3_context* ctx_;
    std::optional<NumberType> type_;
    QHash<QByteArray, std::optional<NumberType>> read_;
};

} // namespace

// `value -> tsql_operands(...)`: the steps packed (fnOperands) applied to the value from the left, each one
// the short form, `value -> 'op' ->> operand`, run on the engine, so it answers and fails as that form does.
void appliedOperands(sqlite3_context* ctx, sqlite3_value* first, sqlite3_value* steps)
{
    RunningType running(ctx);
    using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    std::vector<std::pair<QByteArray, Statement>> forms; // one a distinct operation
    sqlite3* h = sqlite3_context_db_handle(ctx);
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> value(sqlite3_value_dup(first), sqlite3_value_free);
    const auto* at = static_cast<const char*>(sqlite3_value_blob(steps));
    const char* end = at ? at + sqlite3_value_bytes(steps) : nullptr;
    const auto read = [&](qint64* n) {
        if (end - at < qint64(sizeof *n))
            return false;
        std::memcpy(n, at, sizeof *n);
        at += sizeof *n;
        return *n >= 0 && *n <= end - at;
    };
    while (at && at < end) {
        if (!value)
            return sqlite3_result_error_nomem(ctx);
        qint64 length = 0;
        if (!read(&length))
            return resultError(ctx, notAnOperation());
        QByteArray operation(at, qsizetype(length));
        at += length;
        qint64 bytes = 0;
        if (at >= end)
            return resultError(ctx, notAnOperation());
        const char type = *at++;
        if (!read(&bytes))
            return resultError(ctx, notAnOperation());
        if (!running.typed(&operation))
            return resultError(ctx, running.refused);
        if (operation.startsWith('=')) {
            at += bytes;
            continue;
        }
        auto form = std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.first == operation; });
        if (form == forms.end()) {
            const QByteArray sql = "SELECT ?1 -> '" + QByteArray(operation).replace('\'', "''") + "' ->> ?2";
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK || !raw) {
                sqlite3_finalize(raw);
                return resultError(ctx, notAnOperation());
            }
            forms.emplace_back(operation, Statement(raw, sqlite3_finalize));
            form = forms.end() - 1;
        }
        sqlite3_stmt* st = form->second.get();
        sqlite3_bind_value(st, 1, value.get());
        qint64 i = 0;
        double d = 0;
        switch (type) {
        case SQLITE_INTEGER:
            std::memcpy(&i, at, std::min<size_t>(sizeof i, size_t(bytes)));
            sqlite3_bind_int64(st, 2, i);
            break;
        case SQLITE_FLOAT:
            std::memcpy(&d, at, std::min<size_t>(sizeof d, size_t(bytes)));
            sqlite3_bind_double(st, 2, d);
            break;
        case SQLITE_TEXT:
            sqlite3_bind_text64(st, 2, at, sqlite3_uint64(bytes), SQLITE_STATIC, SQLITE_UTF8);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob64(st, 2, at, sqlite3_uint64(bytes), SQLITE_STATIC);
            break;
        default:
            sqlite3_bind_null(st, 2);
        }
        at += bytes;
        if (sqlite3_step(st) != SQLITE_ROW) {
            const int code = sqlite3_errcode(h);
            const QByteArray message = sqlite3_errmsg(h);
            sqlite3_reset(st);
            sqlite3_result_error(ctx, message.constData(), int(message.size()));
            if (code != SQLITE_ERROR)
                sqlite3_result_error_code(ctx, code);
            return;
        }
        value.reset(sqlite3_value_dup(sqlite3_column_value(st, 0)));
        sqlite3_reset(st);
    }
    if (!value)
        return sqlite3_result_error_nomem(ctx);
    sqlite3_result_value(ctx, value.get());
}


} // namespace dialect::functions
