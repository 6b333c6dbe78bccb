// The interpreter of procedural T-SQL: statements of a tree run in a frame of variables; plain statements go
// to the engine as any batch's do, bound to the frame.

#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/catalog/Principals.h"

#include <sqlite3.h>

namespace dialect {
namespace detail {
QString systemVariable(const QString& name);
}

namespace procedural {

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
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    }
}

void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
    case QMetaType::UInt:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = v.toString().toUtf8();
        sqlite3_bind_text(st, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
}

namespace {

// CURSOR_STATUS('local' | 'global' | 'variable', name), written as @__cursor_status_{n|v}_<name>.
int cursorStatus(const Frame& f, const QString& name)
{
    const bool variable = name.at(17) == QLatin1Char('v');
    QString key = name.mid(19);
    if (variable) {
        const auto it = f.vars.constFind(QLatin1Char('@') + key);
        if (it == f.vars.constEnd())
            return -3;
        key = it->second.toString();
        if (key.isEmpty())
            return -2;
    }
    const auto c = f.state.cursors.constFind(key);
    if (c == f.state.cursors.constEnd())
        return variable ? -2 : -3;
    if (!c->open)
        return -1;
    return c->rows.empty() && c->kind != QLatin1String("DYNAMIC") ? 0 : 1;
}

// WHERE CURRENT OF, written as @__current_of_{n|v}_<name>: the rowid of the row the cursor stands on.
bool currentRow(const Frame& f, const QString& name, QVariant* rowid, SqlError* error)
{
    const bool variable = name.at(14) == QLatin1Char('v');
    QString key = name.mid(16);
    if (variable) {
        key = f.vars.value(QLatin1Char('@') + key).second.toString();
        if (key.isEmpty()) {
            *error =
                errors::error(16950, QStringLiteral("The variable '@%1' does not currently have a cursor "
                                                    "allocated to it.")
                                         .arg(name.mid(16)));
            return false;
        }
    }
    const auto c = f.state.cursors.constFind(key);
    if (c == f.state.cursors.constEnd()) {
        *error = errors::error(16916, QStringLiteral("A cursor with the name '%1' does not exist.").arg(key));
        return false;
    }
    if (!c->open) {
        *error = errors::error(16917, QStringLiteral("Cursor is not open."));
        return false;
    }
    if (!c->keyed && c->kind == QLatin1String("READ_ONLY")) {
        *error = errors::error(16929, QStringLiteral("The cursor is READ ONLY."));
        return false;
    }
    if (!c->keyed) {
        *error = errors::notOnEmbeddedEngine(
            QStringLiteral("WHERE CURRENT OF a cursor over a view, a join or a grouped query"));
        return false;
    }
    if (c->position < 0 || c->position >= qsizetype(c->rows.size())) {
        *error = errors::error(16930, QStringLiteral("The requested row is not in the fetch buffer."));
        return false;
    }
    *rowid = c->rows[size_t(c->position)].value(0);
    return true;
}

} // namespace

bool Frame::bind(sqlite3_stmt* st, SqlError* error) const
{
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        if (!raw)
            continue;
        const QString name = QString::fromUtf8(raw).toLower();
        const auto found = vars.constFind(name);
        if (found != vars.constEnd()) {
            bindValue(st, i, found->second);
            continue;
        }
        if (name == QLatin1String("@__fetch_status"))
            bindValue(st, i, state.fetchStatus);
        else if (name == QLatin1String("@__nestlevel"))
            bindValue(st, i, nestLevel);
        else if (name == QLatin1String("@__rowcount"))
            bindValue(st, i, state.rowcount);
        else if (name == QLatin1String("@__cursor_key"))
            bindValue(st, i, state.cursorKey);
        else if (name.startsWith(QLatin1String("@__cursor_status_")))
            bindValue(st, i, cursorStatus(*this, name));
        else if (name.startsWith(QLatin1String("@__current_of_"))) {
            QVariant rowid;
            if (!currentRow(*this, name, &rowid, error))
                return false;
            bindValue(st, i, rowid);
        } else if (name.startsWith(QLatin1String("@__")))
            bindValue(st, i, QVariant());
        else {
            *error = errors::error(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name));
            return false;
        }
    }
    return true;
}

namespace {

// SQLite's error on the connection as the server reports it (a user function's own error as it raised it).
SqlError sqliteError(Engine& e, const QString& statement = QString())
{
    sqlite3* h = e.handle();
    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    SqlError error;
    if (functionError(e.procedural(), message, &error))
        return error;
    return mapSqliteError(sqlite3_extended_errcode(h), message, statement);
}

bool isCharacterType(const QString& base)
{
    return base == QLatin1String("varchar") || base == QLatin1String("nvarchar") ||
           base == QLatin1String("char") || base == QLatin1String("nchar") ||
           base == QLatin1String("sysname");
}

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

bool convertValue(Engine& e, const QString& type, const QVariant& in, QVariant* out)
{
    *out = in;
    if (type.isEmpty() || !in.isValid() || in.isNull())
        return true;
    if (in.typeId() == QMetaType::QByteArray && !wideValue(in)) {
        // a binary value (a binary literal selected) into an integer: the integer the server converts it to
        if (const TypeFacts f = typeFacts(type); f.form == TypeFacts::Integer) {
            *out = qlonglong(functions::binaryAsInteger(in.toByteArray(), f.name));
            return true;
        }
    }
    int length = 0;
    int places = -1;
    const QString base = functions::baseType(type, &length, &places);
    if (base == QLatin1String("bit")) {
        if (in.typeId() == QMetaType::QString) {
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
    if (isCharacterType(base) || base == QLatin1String("text") || base == QLatin1String("ntext")) {
        QString text;
        Decimal wide;
        if (in.typeId() == QMetaType::Double)
            text = QString::number(in.toDouble(), 'g', 15);
        else if (wideValue(in, &wide))
            text = exact::text(wide);
        else
            text = in.toString();
        // varchar without a length is varchar(1) in a declaration; -1 is MAX
        const int limit = base == QLatin1String("sysname")  ? 128
                          : type.contains(QLatin1Char('(')) ? length
                                                            : 1;
        if (isCharacterType(base) && limit > 0 && text.size() > limit)
            text.truncate(limit);
        if ((base == QLatin1String("char") || base == QLatin1String("nchar")) && limit > 0 &&
            text.size() < limit)
            text = text.leftJustified(limit, QLatin1Char(' '));
        *out = text;
        return true;
    }
    const ColumnForm form = columnForm(type);
    if (form.kind == ColumnForm::Free)
        return true;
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
    // an integer's text is read as the number it writes
    if (w.kind == WrittenValue::Text && form.kind != ColumnForm::Date) {
        bool isNumber = false;
        const QString trimmed = w.text.trimmed();
        trimmed.toDouble(&isNumber);
        if (!isNumber)
            return e.fail(errors::valueNotConverted(w.text, base));
        w.kind = WrittenValue::Number;
        w.text = trimmed;
    }
    WrittenValue stored;
    SqlError error;
    if (!storedValue(form, w, &stored, &error, e.options().dateOrder))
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
    case WrittenValue::Number:
        if (form.kind == ColumnForm::Integer)
            *out = qlonglong(stored.text.toDouble());
        else if (form.kind == ColumnForm::Approximate)
            *out = stored.text.toDouble();
        else
            *out = stored.text;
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

QString formatMessage(const QString& format, const QVariantList& values, int first)
{
    QString out;
    int next = first;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < format.size() &&
               (format[j].isDigit() || QStringLiteral("-+ #.*lhI64").contains(format[j])))
            ++j;
        if (j >= format.size()) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j];
        const QVariant v = next < values.size() ? values[next++] : QVariant();
        if (type == QLatin1Char('d') || type == QLatin1Char('i') || type == QLatin1Char('u'))
            out += v.isNull() ? QStringLiteral("(null)") : QString::number(v.toLongLong());
        else if (type == QLatin1Char('x') || type == QLatin1Char('X'))
            out += QString::number(v.toLongLong(), 16);
        else
            out += v.isNull() ? QStringLiteral("(null)") : v.toString();
        i = j;
    }
    return out;
}

class Interpreter {
public:
    Interpreter(Engine& e, Frame& f) : e_(e), f_(f), s_(f.state) {}

    // `entering`: a GOTO goes on at a label inside this list.
    Flow list(const std::vector<Stmt>& statements, bool entering = false)
    {
        for (size_t i = 0; i < statements.size(); ++i) {
            Flow flow = entering ? Flow::Goto : run(statements[i]);
            entering = false;
            while (flow == Flow::Goto) {
                const std::optional<size_t> at = labelAt(statements);
                if (!at)
                    return flow;
                i = *at;
                flow = statements[i].kind == Stmt::Label ? Flow::Next : list(statements[i].kids, true);
            }
            if (flow != Flow::Next)
                return flow;
        }
        return Flow::Next;
    }

    bool allRows(const Query& q, std::vector<QVariantList>* out)
    {
        return rows(q, [&](sqlite3_stmt* st) {
            QVariantList row;
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c)
                row.push_back(columnValue(st, c));
            out->push_back(std::move(row));
            return true;
        });
    }

private:
    // The label a GOTO goes to: in the list, or in a BEGIN ... END of it (the reader allows no other place).
    std::optional<size_t> labelAt(const std::vector<Stmt>& statements) const
    {
        for (size_t i = 0; i < statements.size(); ++i) {
            const Stmt& s = statements[i];
            if ((s.kind == Stmt::Label && s.name == jumpTo_) || (s.kind == Stmt::Block && labelAt(s.kids)))
                return i;
        }
        return std::nullopt;
    }

    Flow failed(const SqlError& error, bool raised = false)
    {
        return e_.statementFailed(error, raised) ? Flow::Next : Flow::Error;
    }
    Flow lastFailed() { return failed(e_.lastError()); }

    // Runs a query bound to the frame; `row` takes each row (false: stop reading).
    bool rows(const Query& q, const std::function<bool(sqlite3_stmt*)>& row)
    {
        const Step& step = q.step;
        if (!step.attach.isEmpty() && !e_.attach(step.attach))
            return false;
        QString typed;
        if (step.texts && !e_.typedValues(*step.texts, &typed))
            return false;
        const QByteArray utf8 =
            typed.isEmpty() ? (step.utf8.isEmpty() ? step.sql.toUtf8() : step.utf8) : typed.toUtf8();
        sqlite3* h = e_.handle();
        auto found = s_.statements.find(utf8);
        State::Kept fresh(nullptr, &sqlite3_finalize);
        sqlite3_stmt* st = nullptr;
        // a statement still being read (a function calling itself) is prepared again for the inner use
        if (found != s_.statements.end() && !sqlite3_stmt_busy(found->second.get())) {
            st = found->second.get();
        } else {
            sqlite3_stmt* raw = nullptr;
            if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
                sqlite3_finalize(raw);
                return e_.fail(sqliteError(e_, QString::fromUtf8(utf8)));
            }
            if (found == s_.statements.end()) {
                st = raw;
                s_.statements.emplace(utf8, State::Kept(raw, &sqlite3_finalize));
            } else {
                fresh.reset(raw);
                st = raw;
            }
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        SqlError error;
        if (!f_.bind(st, &error))
            return e_.fail(error);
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

    // The values of the query's last row; *any false (values untouched) when it has none.
    bool lastRow(const Query& q, QVariantList* values, bool* any = nullptr)
    {
        bool seen = false;
        const bool ok = rows(q, [&](sqlite3_stmt* st) {
            seen = true;
            values->clear();
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c)
                values->push_back(columnValue(st, c));
            return true;
        });
        if (any)
            *any = seen;
        else if (!seen)
            values->clear();
        return ok;
    }

    bool truth(const Query& q, bool* value)
    {
        QVariantList v;
        if (!lastRow(q, &v))
            return false;
        *value = !v.isEmpty() && v[0].toLongLong() != 0;
        return true;
    }

    Flow run(const Stmt& s)
    {
        s_.line = s.line;
        switch (s.kind) {
        case Stmt::Plain: {
            if (!e_.run(s.program))
                return Flow::Error;
            if (!s.program.empty() && s.program.back().kind == Step::Sql &&
                s.program.back().missingNative < 0)
                s_.rowcount = e_.changes();
            return Flow::Next;
        }
        case Stmt::Declare: {
            for (const Declared& d : s.targets) {
                auto& slot = f_.vars[d.name];
                slot.first = d.type;
            }
            if (!s.query.valid())
                return Flow::Next;
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            for (size_t i = 0; i < s.targets.size(); ++i)
                if (s.columns[i] >= 0 &&
                    !assignVariable(e_, f_, s.targets[i].name, values.value(s.columns[i])))
                    return lastFailed();
            return Flow::Next;
        }
        case Stmt::Assign: {
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            if (!assignVariable(e_, f_, s.targets[0].name, values.value(0)))
                return lastFailed();
            s_.rowcount = 1;
            e_.setLastStatementError(0);
            return Flow::Next;
        }
        case Stmt::SelectAssign: {
            qint64 count = 0;
            bool assigned = true;
            const bool ok = rows(s.query, [&](sqlite3_stmt* st) {
                ++count;
                for (size_t i = 0; i < s.targets.size() && assigned; ++i)
                    assigned = assignVariable(e_, f_, s.targets[i].name, columnValue(st, int(i)));
                return assigned;
            });
            if (!ok || !assigned)
                return lastFailed();
            s_.rowcount = count;
            e_.setLastStatementError(0);
            return Flow::Next;
        }
        case Stmt::If: {
            bool value = false;
            if (!truth(s.query, &value))
                return lastFailed();
            if (value)
                return run(s.kids[0]);
            return s.kids.size() > 1 ? run(s.kids[1]) : Flow::Next;
        }
        case Stmt::While:
            for (;;) {
                bool value = false;
                if (!truth(s.query, &value))
                    return lastFailed();
                if (!value)
                    return Flow::Next;
                const Flow flow = run(s.kids[0]);
                if (flow == Flow::Break)
                    return Flow::Next;
                if (flow == Flow::Return || flow == Flow::Error || flow == Flow::Goto)
                    return flow;
            }
        case Stmt::Block:
            return list(s.kids);
        case Stmt::Break:
            return Flow::Break;
        case Stmt::Continue:
            return Flow::Continue;
        case Stmt::Return: {
            if (s.hasQuery) {
                QVariantList values;
                if (!lastRow(s.query, &values))
                    return lastFailed();
                f_.returned = values.value(0);
            }
            return Flow::Return;
        }
        case Stmt::Print: {
            QVariantList values;
            if (s.hasQuery && !lastRow(s.query, &values))
                return lastFailed();
            e_.message(0, values.value(0).toString());
            s_.rowcount = 0;
            return Flow::Next;
        }
        case Stmt::Raise:
            return raise(s);
        case Stmt::Throw:
            return throwError(s);
        case Stmt::Try:
            return tryCatch(s);
        case Stmt::Exec:
            return exec(s);
        case Stmt::ExecText: {
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            const Bindings* was = e_.setBindings(nullptr);
            const bool ok = e_.runText(values.value(0).toString());
            e_.setBindings(was);
            return ok ? Flow::Next : Flow::Error;
        }
        case Stmt::ExecuteSql:
            return executeSql(s);
        case Stmt::DeclareCursor:
            return declareCursor(s);
        case Stmt::Open:
        case Stmt::Fetch:
        case Stmt::Close:
        case Stmt::Deallocate:
            return cursor(s);
        case Stmt::Refused:
            return failed(s.error);
        case Stmt::InsertExec:
            return insertExec(s);
        case Stmt::Label:
            return Flow::Next;
        case Stmt::Goto:
            jumpTo_ = s.name;
            return Flow::Goto;
        case Stmt::TriggerRollback:
            s_.rolledBackInTrigger = true;
            e_.fail(
                errors::error(3609, QStringLiteral("The transaction ended in the trigger. The batch has been "
                                                   "aborted.")));
            return Flow::Error;
        }
        return Flow::Next;
    }

    Flow insertExec(const Stmt& s)
    {
        std::vector<QVariantList> taken;
        std::vector<QVariantList>* before = s_.collecting;
        s_.collecting = &taken;
        const Flow flow = run(s.kids[0]);
        s_.collecting = before;
        if (flow == Flow::Error)
            return flow;
        if (taken.empty()) {
            s_.rowcount = 0;
            return Flow::Next;
        }
        const Bindings* was = e_.setBindings(nullptr);
        QStringList columns;
        QStringList marks;
        for (qsizetype c = 0; c < taken.front().size(); ++c) {
            columns << QStringLiteral("c%1").arg(c + 1);
            marks << QStringLiteral("?%1").arg(c + 1);
        }
        bool ok = e_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"#__insert_exec\"")) &&
                  e_.exec(QStringLiteral("CREATE TEMP TABLE \"#__insert_exec\" (%1)")
                              .arg(columns.join(QLatin1String(", "))));
        const QString insert = QStringLiteral("INSERT INTO temp.\"#__insert_exec\" VALUES (%1)")
                                   .arg(marks.join(QLatin1String(", ")));
        for (size_t r = 0; ok && r < taken.size(); ++r) {
            std::vector<QVariantList> none;
            ok = e_.query(insert, taken[r], &none);
        }
        e_.setBindings(was);
        if (!ok)
            return lastFailed();
        const bool ran = e_.run(s.program);
        if (ran)
            s_.rowcount = e_.changes();
        const SqlError keep = e_.lastError();
        e_.setBindings(nullptr);
        e_.exec(QStringLiteral("DROP TABLE IF EXISTS temp.\"#__insert_exec\""));
        e_.setBindings(was);
        e_.fail(keep);
        return ran ? Flow::Next : Flow::Error;
    }

    Flow declareCursor(const Stmt& s)
    {
        State::Cursor c;
        c.plain = s.query;
        c.keyed = !s.kids.empty();
        c.query = c.keyed ? s.kids[0].query : s.query;
        if (c.keyed)
            c.reread = s.kids[1].query;
        c.kind = s.direction;
        if (s.variable.isEmpty()) {
            if (s_.cursors.contains(s.name))
                return failed(errors::error(
                    16915, QStringLiteral("A cursor with the name '%1' already exists.").arg(s.name)));
            s_.cursors.insert(s.name, c);
            return Flow::Next;
        }
        // SET @c = CURSOR ...: a cursor of the variable's own, the one it held before released
        auto& slot = f_.vars[s.variable];
        s_.cursors.remove(slot.second.toString());
        const QString key = QStringLiteral("%1#%2").arg(s.variable).arg(++s_.cursorSerial);
        s_.cursors.insert(key, c);
        slot.second = key;
        return Flow::Next;
    }

    // The cursor a statement names, or the one its variable holds.
    bool cursorKey(const Stmt& s, QString* key)
    {
        *key = s.name;
        if (s.variable.isEmpty())
            return true;
        *key = f_.vars.value(s.variable).second.toString();
        if (!key->isEmpty())
            return true;
        e_.fail(errors::error(
            16950, QStringLiteral("The variable '%1' does not currently have a cursor allocated to it.")
                       .arg(s.variable)));
        return false;
    }

    // A cursor's rows at OPEN; a keyed read SQLite refuses (no rowid: a view) is read as written.
    bool readCursor(const QString& key, std::vector<QVariantList>* out)
    {
        const State::Cursor c = s_.cursors.value(key);
        const auto take = [&](sqlite3_stmt* st) {
            QVariantList row;
            const int n = sqlite3_column_count(st);
            for (int k = 0; k < n; ++k)
                row.push_back(columnValue(st, k));
            out->push_back(std::move(row));
            return true;
        };
        if (rows(c.query, take))
            return true;
        if (!c.keyed)
            return false;
        out->clear();
        if (!rows(c.plain, take))
            return false;
        e_.fail(SqlError{});
        State::Cursor& again = s_.cursors[key];
        again.keyed = false;
        again.query = again.plain;
        return true;
    }

    Flow cursor(const Stmt& s)
    {
        QString key;
        if (!cursorKey(s, &key))
            return lastFailed();
        auto it = s_.cursors.find(key);
        if (it == s_.cursors.end())
            return failed(errors::error(
                16916, QStringLiteral("A cursor with the name '%1' does not exist.").arg(s.name)));
        State::Cursor& c = *it;
        switch (s.kind) {
        case Stmt::Open: {
            if (c.open)
                return failed(errors::error(16905, QStringLiteral("The cursor is already open.")));
            std::vector<QVariantList> read;
            if (!readCursor(key, &read))
                return lastFailed();
            State::Cursor& again = s_.cursors[key];
            again.rows = std::move(read);
            again.position = -1;
            again.open = true;
            s_.rowcount = qint64(again.rows.size());
            return Flow::Next;
        }
        case Stmt::Close:
            if (!c.open)
                return failed(errors::error(16917, QStringLiteral("Cursor is not open.")));
            c.open = false;
            c.rows.clear();
            return Flow::Next;
        case Stmt::Deallocate:
            s_.cursors.erase(it);
            if (!s.variable.isEmpty())
                f_.vars[s.variable].second = QVariant();
            return Flow::Next;
        default:
            break;
        }
        if (!c.open)
            return failed(errors::error(16917, QStringLiteral("Cursor is not open.")));
        const qsizetype count = qsizetype(c.rows.size());
        qsizetype at = c.position;
        if (s.direction == QLatin1String("NEXT"))
            at = at < count ? at + 1 : count;
        else if (s.direction == QLatin1String("PRIOR"))
            at = at >= 0 ? at - 1 : -1;
        else if (s.direction == QLatin1String("FIRST"))
            at = 0;
        else if (s.direction == QLatin1String("LAST"))
            at = count - 1;
        else {
            QVariantList values;
            if (!lastRow(s.query, &values))
                return lastFailed();
            const qsizetype n = qsizetype(values.value(0).toLongLong());
            State::Cursor& again = s_.cursors[key];
            if (s.direction == QLatin1String("ABSOLUTE"))
                at = n > 0 ? n - 1 : n < 0 ? count + n : -1;
            else
                at = again.position + n;
        }
        // a DYNAMIC cursor passes over rows deleted since OPEN, a KEYSET one stops on them (-2)
        const int step =
            s.direction == QLatin1String("PRIOR") || s.direction == QLatin1String("LAST") ? -1 : 1;
        for (;;) {
            State::Cursor& cur = s_.cursors[key];
            const bool inside = at >= 0 && at < count;
            cur.position = at < -1 ? -1 : at > count ? count : at;
            s_.fetchStatus = inside ? 0 : -1;
            if (!inside)
                return Flow::Next;
            QVariantList row = cur.rows[size_t(at)];
            const int skip = cur.keyed ? 1 : 0;
            if (cur.keyed && !cur.kind.isEmpty()) {
                const Query reread = cur.reread;
                const bool dynamic = cur.kind == QLatin1String("DYNAMIC");
                s_.cursorKey = row[0];
                QVariantList fresh;
                bool any = false;
                if (!lastRow(reread, &fresh, &any))
                    return lastFailed();
                if (!any) {
                    if (dynamic) {
                        at += step;
                        continue;
                    }
                    s_.fetchStatus = -2;
                    return Flow::Next;
                }
                fresh.prepend(row[0]);
                row = std::move(fresh);
            }
            if (!s.targets.empty() && s.targets.size() != size_t(row.size() - skip))
                return failed(
                    errors::error(16924, QStringLiteral("Cursorfetch: The number of variables declared in "
                                                        "the INTO list must match that of selected "
                                                        "columns.")));
            for (size_t i = 0; i < s.targets.size(); ++i)
                if (!assignVariable(e_, f_, s.targets[i].name, row[qsizetype(i) + skip]))
                    return lastFailed();
            s_.rowcount = 1;
            return Flow::Next;
        }
    }

    Flow raise(const Stmt& s)
    {
        QVariantList v;
        if (!lastRow(s.query, &v))
            return lastFailed();
        const int severity = v.value(1).toInt();
        const int state = v.value(2).toInt();
        SqlError error;
        if (v.value(0).typeId() == QMetaType::LongLong || v.value(0).typeId() == QMetaType::Int)
            error = errors::messageNotFound(v.value(0).toString(), severity, QString::number(state));
        else
            error = errors::raised(formatMessage(v.value(0).toString(), v, 3));
        if (severity <= 10) {
            e_.message(error.native, error.description);
            return Flow::Next;
        }
        s_.severity = severity;
        s_.errorState = state;
        return failed(error, severity < 20);
    }

    Flow throwError(const Stmt& s)
    {
        SqlError error;
        if (s.hasQuery) {
            QVariantList v;
            if (!lastRow(s.query, &v))
                return lastFailed();
            const int number = v.value(0).toInt();
            if (number < 50000)
                return failed(errors::error(35100, QStringLiteral("Error number %1 in the THROW statement is "
                                                                  "outside the valid range. Specify an error "
                                                                  "number in the valid range of 50000 to "
                                                                  "2147483647.")
                                                       .arg(number)));
            error = errors::error(number, v.value(1).toString());
            s_.severity = 16;
            s_.errorState = v.value(2).toInt();
        } else if (f_.handling) {
            error = *f_.handling;
        } else {
            return failed(
                errors::error(10704, QStringLiteral("To rethrow an error, a THROW statement must be used "
                                                    "inside a CATCH block.")));
        }
        // THROW ends the batch unless a CATCH block takes it.
        e_.fail(error);
        if (e_.catching() > 0)
            return Flow::Error;
        return Flow::Error;
    }

    Flow tryCatch(const Stmt& s)
    {
        ++e_.catching();
        const int severityBefore = s_.severity;
        s_.severity = 16;
        s_.errorState = 1;
        s_.failedIn.reset();
        Flow flow = run(s.kids[0]);
        --e_.catching();
        if (flow != Flow::Error) {
            s_.severity = severityBefore;
            return flow;
        }
        const SqlError caught = e_.lastError();
        const int caughtLine = s_.line;
        e_.fail(SqlError{});
        e_.setLastStatementError(caught.native);
        const auto saved = f_.vars;
        const std::optional<SqlError> handlingBefore = f_.handling;
        f_.handling = caught;
        auto set = [&](const char* name, const QVariant& v) {
            f_.vars[QLatin1String(name)] = {QString(), v};
        };
        set("@__error_number", caught.native);
        set("@__error_message", caught.description);
        set("@__error_severity", s_.severity);
        set("@__error_state", s_.errorState);
        set("@__error_line", caughtLine);
        const QString procedure = s_.failedIn.value_or(f_.routineName);
        s_.failedIn.reset();
        set("@__error_procedure", procedure.isEmpty() ? QVariant() : QVariant(procedure));
        flow = run(s.kids[1]);
        for (const char* name : {"@__error_number", "@__error_message", "@__error_severity", "@__error_state",
                                 "@__error_line", "@__error_procedure"}) {
            const QString key = QLatin1String(name);
            if (saved.contains(key))
                f_.vars[key] = saved[key];
            else
                f_.vars.remove(key);
        }
        f_.handling = handlingBefore;
        return flow;
    }

    Flow exec(const Stmt& s)
    {
        QVariantList values;
        if (s.hasQuery && !lastRow(s.query, &values))
            return lastFailed();
        QString name = s.name;
        if (!s.variable.isEmpty()) {
            name = f_.vars.value(s.variable).second.toString();
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                name = name.mid(dot + 1);
            name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        }
        ExecArgs args;
        for (const Argument& a : s.args) {
            args.names << a.name;
            args.values << (a.column >= 0 ? values.value(a.column) : QVariant());
        }
        QVariant returned = qlonglong(0);
        bool found = false;
        const auto routine = storedRoutine(e_, name, &found);
        if (found && !routine)
            return lastFailed();
        Flow flow = Flow::Next;
        if (routine) {
            flow = callRoutine(e_, *routine, s.args, values, &f_, &returned);
        } else if (std::optional<Step> answered = answeredProcedure(name, args)) {
            flow = e_.run(Program{*answered}) ? Flow::Next : Flow::Error;
        } else {
            bool handled = false;
            const Bindings* was = e_.setBindings(nullptr);
            const bool ok = runSystemProcedure(e_, name, args, &handled);
            e_.setBindings(was);
            if (!handled)
                return failed(errors::procedureNotFound(name));
            if (!ok)
                return lastFailed();
        }
        if (flow == Flow::Next && !s.rcVariable.isEmpty() && !assignVariable(e_, f_, s.rcVariable, returned))
            return lastFailed();
        return flow == Flow::Error ? Flow::Error : Flow::Next;
    }

    Flow executeSql(const Stmt& s)
    {
        QVariantList values;
        if (s.hasQuery && !lastRow(s.query, &values))
            return lastFailed();
        // @stmt and @params by position or name; the rest are the statement's parameters
        QString text;
        QString definitions;
        std::vector<Argument> rest;
        int position = 0;
        for (const Argument& a : s.args) {
            const QVariant v = a.column >= 0 ? values.value(a.column) : QVariant();
            if (a.name == QLatin1String("@stmt") || (a.name.isEmpty() && position == 0)) {
                text = v.toString();
                ++position;
            } else if (a.name == QLatin1String("@params") || (a.name.isEmpty() && position == 1)) {
                definitions = v.toString();
                ++position;
            } else {
                rest.push_back(a);
            }
        }
        const QString key = definitions + QChar(u'\x1') + text;
        std::shared_ptr<const Routine> routine = s_.dynamicTexts.value(key);
        if (!routine) {
            auto r = std::make_shared<Routine>();
            r->name = QStringLiteral("sp_executesql");
            r->xtype = QStringLiteral("P");
            const LexResult defs = tokenize(definitions);
            size_t k = 0;
            QString near;
            if (!parseParameters(defs.tokens, k, &r->parameters, &near) || k < defs.tokens.size())
                return failed(errors::syntaxNear(near.isEmpty() ? definitions : near));
            const LexResult lex = tokenize(text);
            if (lex.unterminated)
                return failed(errors::unclosedQuote(text.right(40)));
            r->body = parseBody(lex.tokens, 0, text, e_.context().databaseName, e_.options().dateOrder,
                                r->parameters);
            if (r->body->compileError)
                return failed(*r->body->compileError);
            routine = r;
            s_.dynamicTexts.insert(key, routine);
        }
        QVariant returned;
        return callRoutine(e_, *routine, rest, values, &f_, &returned);
    }

    Engine& e_;
    Frame& f_;
    State& s_;
    QString jumpTo_;
};

} // namespace

bool queryRows(Engine& e, Frame& f, const Query& q, std::vector<QVariantList>* out)
{
    Interpreter run(e, f);
    return run.allRows(q, out);
}

bool assignVariable(Engine& e, Frame& f, const QString& name, const QVariant& value)
{
    auto it = f.vars.find(name);
    if (it == f.vars.end())
        return e.fail(
            errors::error(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name)));
    QVariant converted;
    if (!convertValue(e, it->first, value, &converted))
        return false;
    f.vars[name].second = converted;
    return true;
}

Flow runBody(Engine& e, const Body& body, Frame& frame)
{
    const Bindings* was = e.setBindings(&frame);
    Interpreter run(e, frame);
    const Flow flow = run.list(body.statements);
    e.setBindings(nullptr);
    if (body.cursorVariables)
        for (const auto& [type, value] : std::as_const(frame.vars))
            if (type == QLatin1String("cursor") && value.isValid())
                frame.state.cursors.remove(value.toString());
    if (!body.tableVariables.isEmpty()) {
        const SqlError keep = e.lastError();
        for (const QString& table : body.tableVariables)
            e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") + quoteIdent(table));
        e.fail(keep);
    }
    e.setBindings(was);
    return flow;
}

Flow callRoutine(Engine& e, const Routine& r, const std::vector<Argument>& args, const QVariantList& values,
                 Frame* caller, QVariant* returned)
{
    State& s = e.procedural();
    auto failed = [&](const SqlError& error) {
        return e.statementFailed(error, false) ? Flow::Next : Flow::Error;
    };
    Frame callee(s);
    // procedures, functions and triggers count alike, however they were reached
    callee.nestLevel = std::max(caller ? caller->nestLevel : 0, s.nesting + s.firing) + 1;
    callee.routineName = r.name;
    if (callee.nestLevel > 32)
        return failed(
            errors::error(217, QStringLiteral("Maximum stored procedure, function, trigger, or view "
                                              "nesting level exceeded (limit 32).")));
    for (const Parameter& p : r.parameters)
        callee.vars.insert(p.name, {p.type, QVariant()});
    std::vector<bool> given(r.parameters.size(), false);
    // the parameter each argument goes to
    std::vector<int> target(args.size(), -1);
    size_t position = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const Argument& a = args[i];
        int index = -1;
        if (a.name.isEmpty()) {
            if (position >= r.parameters.size())
                return failed(
                    errors::error(8144, QStringLiteral("Procedure or function %1 has too many arguments "
                                                       "specified.")
                                            .arg(r.name)));
            index = int(position++);
        } else {
            for (size_t p = 0; p < r.parameters.size(); ++p)
                if (r.parameters[p].name == a.name)
                    index = int(p);
            if (index < 0)
                return failed(errors::error(
                    8145, QStringLiteral("%1 is not a parameter for procedure %2.").arg(a.name, r.name)));
        }
        target[i] = index;
        const Parameter& p = r.parameters[size_t(index)];
        if (a.column < 0) {
            if (p.hasDefault && !assignVariable(e, callee, p.name, p.defaultValue))
                return failed(e.lastError());
        } else if (!assignVariable(e, callee, p.name, values.value(a.column))) {
            return failed(e.lastError());
        }
        given[size_t(index)] = true;
    }
    for (size_t p = 0; p < r.parameters.size(); ++p) {
        if (given[p])
            continue;
        if (!r.parameters[p].hasDefault)
            return failed(
                errors::error(201, QStringLiteral("Procedure or function '%1' expects parameter '%2', "
                                                  "which was not supplied.")
                                       .arg(r.name, r.parameters[p].name)));
        if (!assignVariable(e, callee, r.parameters[p].name, r.parameters[p].defaultValue))
            return failed(e.lastError());
    }
    ++s.nesting;
    Flow flow = Flow::Next;
    {
        const IdentityScope scope(e);
        flow = runBody(e, *r.body, callee);
    }
    --s.nesting;
    if (flow == Flow::Error) {
        if (!s.failedIn)
            s.failedIn = r.name;
        return Flow::Error;
    }
    if (returned)
        *returned = callee.returned.isValid() ? callee.returned : QVariant(qlonglong(0));
    if (caller) {
        for (size_t i = 0; i < args.size(); ++i) {
            const Argument& a = args[i];
            if (a.outputVariable.isEmpty() || target[i] < 0 || !r.parameters[size_t(target[i])].output)
                continue;
            if (!assignVariable(e, *caller, a.outputVariable,
                                callee.vars.value(r.parameters[size_t(target[i])].name).second))
                return failed(e.lastError());
        }
    }
    return Flow::Next;
}

IdentityScope::IdentityScope(Engine& e) : e_(e), kept_(e.options().scopeIdentity)
{
    e.options().scopeIdentity = QVariant();
}

IdentityScope::~IdentityScope()
{
    e_.options().scopeIdentity = kept_;
}

std::shared_ptr<State> makeState(qint64& rowCount)
{
    return std::make_shared<State>(rowCount);
}

void batchEnded(State& s)
{
    s.statements.clear();
    s.captures.clear();
    s.nesting = 0;
}

bool isProcedural(const std::vector<Node>& nodes)
{
    static const char* const words[] = {"DECLARE", "WHILE", "RETURN",     "BREAK", "CONTINUE", "THROW",
                                        "OPEN",    "FETCH", "DEALLOCATE", "GOTO",  "CLOSE"};
    std::function<bool(const Node&)> scan = [&](const Node& n) {
        if (n.kind == Node::Module)
            return false;
        if (!n.toks.empty()) {
            const Token& f = n.toks.front();
            if (n.kind == Node::Simple) {
                for (const char* w : words)
                    if (f.is(w))
                        return true;
                if (f.is("INSERT") && (findTop(n.toks, 1, n.toks.size(), "EXEC") != npos ||
                                       findTop(n.toks, 1, n.toks.size(), "EXECUTE") != npos))
                    return true;
                if ((f.is("EXEC") || f.is("EXECUTE")) &&
                    std::any_of(n.toks.begin(), n.toks.end(),
                                [](const Token& t) { return t.is("SP_EXECUTESQL"); }))
                    return true;
                // a message to compute or format
                if (f.is("PRINT") && !(n.toks.size() == 2 &&
                                       (n.toks[1].kind == Token::String || n.toks[1].kind == Token::NString ||
                                        n.toks[1].kind == Token::Number)))
                    return true;
                if (f.is("RAISERROR") && n.toks.size() > 4 && n.toks[4].kind == Token::Number &&
                    n.toks[4].text.toInt() <= 10)
                    return true;
                if ((f.is("BEGIN") || f.is("END")) && n.toks.size() > 1 &&
                    (n.toks[1].is("TRY") || n.toks[1].is("CATCH")))
                    return true;
            }
            for (const Token& t : n.toks)
                if ((t.kind == Token::Word && t.is("CURSOR_STATUS")) ||
                    (t.kind == Token::Variable &&
                     (!t.text.startsWith(QLatin1String("@@")) || systemVariable(t.text).isEmpty() ||
                      t.text.compare(QLatin1String("@@NESTLEVEL"), Qt::CaseInsensitive) == 0)))
                    return true;
        }
        for (const Node& k : n.kids)
            if (scan(k))
                return true;
        return false;
    };
    for (const Node& n : nodes)
        if (scan(n))
            return true;
    return false;
}

namespace {

bool compiles(Engine& e, const QByteArray& utf8)
{
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
    sqlite3_finalize(raw);
    if (rc == SQLITE_OK)
        return true;
    const SqlError error = mapSqliteError(sqlite3_extended_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                                          QString::fromUtf8(utf8));
    // names may be missing: they are resolved when the statement runs
    return errors::reachOf(error.native) != errors::Reach::Compile || e.fail(error);
}

bool stepsCompile(Engine& e, const Program& p)
{
    for (const Step& s : p) {
        if (s.kind == Step::Sql && !compiles(e, s.utf8.isEmpty() ? s.sql.toUtf8() : s.utf8))
            return false;
        if (s.kind == Step::Native && !s.syntaxCheck.isEmpty() && !compiles(e, s.syntaxCheck))
            return false;
    }
    return true;
}

bool statementsCompile(Engine& e, const std::vector<Stmt>& list)
{
    for (const Stmt& s : list)
        if (!stepsCompile(e, s.program) || (s.query.valid() && !compiles(e, s.query.step.sql.toUtf8())) ||
            !statementsCompile(e, s.kids))
            return false;
    return true;
}

} // namespace

bool bodyCompiles(Engine& e, const Body& body)
{
    return statementsCompile(e, body.statements);
}

Program translateBatch(const LexResult& lex, const QString& tsql, const QString& currentDb, DateOrder order)
{
    const std::shared_ptr<const Body> body = parseBody(lex.tokens, 0, tsql, currentDb, order);
    if (body->compileError)
        return Program{failStep(*body->compileError)};
    return Program{nativeStep([body](Engine& e) {
        if (!bodyCompiles(e, *body))
            return false;
        Frame frame(e.procedural());
        return runBody(e, *body, frame) != Flow::Error;
    })};
}

bool firstInBatch(const Toks& all, const Node& module)
{
    if (module.toks.empty())
        return true;
    const int pos = module.toks.front().pos;
    size_t k = 0;
    while (k < all.size() && all[k].pos < pos)
        ++k;
    while (k > 0) {
        --k;
        if (all[k].isOp(";"))
            continue;
        if (isGoAt(all, k))
            return true;
        return all[k].kind == Token::Number && k > 0 && isGoAt(all, k - 1) && all[k - 1].line == all[k].line;
    }
    return true;
}

SqlError notFirstInBatch(const Node& module)
{
    const Toks& t = module.toks;
    size_t k = 1;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    QString kind = k < t.size() ? t[k].upper : QString();
    if (kind == QLatin1String("PROC"))
        kind = QStringLiteral("PROCEDURE");
    return errors::error(
        111,
        QStringLiteral("'%1 %2' must be the first statement in a query batch.").arg(t.front().upper, kind));
}

bool collecting(const State& s)
{
    return s.collecting != nullptr;
}

bool collectRows(Engine& e, const QString& sql)
{
    State& s = e.procedural();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3* h = e.handle();
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &raw, nullptr);
    const State::Kept st(raw, &sqlite3_finalize);
    if (prepared != SQLITE_OK || !raw)
        return e.fail(sqliteError(e, sql));
    int rc;
    const int n = sqlite3_column_count(raw);
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < n; ++c)
            row.push_back(columnValue(raw, c));
        s.collecting->push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return e.fail(sqliteError(e));
    return true;
}

bool expandVariables(Engine& e, const Bindings& b, QString* sql)
{
    const QByteArray utf8 = sql->toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(e.handle(), utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK ||
        !raw) {
        sqlite3_finalize(raw);
        return true; // the run reports it
    }
    const State::Kept st(raw, &sqlite3_finalize);
    if (sqlite3_bind_parameter_count(raw) == 0)
        return true;
    SqlError error;
    if (!b.bind(raw, &error))
        return e.fail(error);
    char* expanded = sqlite3_expanded_sql(raw);
    if (!expanded)
        return e.fail(errors::layerFailure("expanded statement"));
    *sql = QString::fromUtf8(expanded);
    sqlite3_free(expanded);
    return true;
}

} // namespace procedural
} // namespace dialect
