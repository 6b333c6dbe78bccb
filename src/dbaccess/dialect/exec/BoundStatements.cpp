// Statements kept prepared and run with values bound: a routine's variables by name, and a batch's
// INSERT, UPDATE and DELETE of one shape with their literals.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"

#include <QSqlResult>

#include <sqlite3.h>

#include <functional>
#include <limits>
#include <string>

namespace dialect {

namespace {

constexpr size_t kShapedStatements = 128;
// More literals than this keep their statement's text as it is.
constexpr size_t kShapedLiterals = 200;

static_assert(std::numeric_limits<long double>::digits == 64,
              "a decimal literal is read in the 80-bit arithmetic SQLite reads it in");

bool wordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool wordChar(unsigned char c)
{
    return wordStart(c) || (c >= '0' && c <= '9') || c == '$';
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

bool sameWord(const char* at, qsizetype n, const char* word)
{
    return n == qsizetype(std::char_traits<char>::length(word)) && qstrnicmp(at, word, n) == 0;
}

// Where a text literal opened at `i` closes (n when it does not); `doubled` tells whether it holds a quote
// written twice.
qsizetype shapedTextEnd(const char* s, qsizetype n, qsizetype i, bool* doubled)
{
    qsizetype end = i + 1;
    for (;;) {
        while (end < n && s[end] != '\'')
            ++end;
        if (end + 1 < n && s[end + 1] == '\'') {
            *doubled = true;
            end += 2;
            continue;
        }
        return end;
    }
}

// Past a quoted name opened at `i`, a doubled closing quote read as one; -1 when it does not close.
qsizetype shapedNameEnd(const char* s, qsizetype n, qsizetype i)
{
    const char close = s[i] == '[' ? ']' : s[i];
    qsizetype end = i + 1;
    for (;;) {
        while (end < n && s[end] != close)
            ++end;
        if (close != ']' && end + 1 < n && s[end + 1] == close) {
            end += 2;
            continue;
        }
        break;
    }
    return end >= n ? -1 : end + 1;
}

// Past the word at `i` (and the binary literal it opens); -1 where the text cannot be shaped.
qsizetype shapedWordEnd(const QByteArray& utf8, qsizetype i)
{
    const char* const s = utf8.constData();
    const qsizetype n = utf8.size();
    const char c = s[i];
    const qsizetype from = i;
    while (i < n && wordChar(static_cast<unsigned char>(s[i])))
        ++i;
    // SQLite reads a number there as a column's place, and a position by its value
    if (i - from == 5 && (sameWord(s + from, 5, "ORDER") || sameWord(s + from, 5, "GROUP")))
        return -1;
    if (i - from == 1 && (c == 'x' || c == 'X') && i < n && s[i] == '\'') {
        // the bytes of a binary literal stay in the text
        const qsizetype end = utf8.indexOf('\'', i + 1);
        if (end < 0)
            return -1;
        i = end + 1;
    }
    return i;
}

// Reads the number at `*i` and moves past it; true when it is taken out as `number`, false when it stays in
// the text.
bool shapedNumber(const char* s, qsizetype n, qsizetype* at, ShapedText::Literal* number)
{
    qsizetype i = *at;
    const qsizetype from = i;
    const char c = s[i];
    if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        while (i < n && wordChar(static_cast<unsigned char>(s[i])))
            ++i;
        *at = i;
        return false;
    }
    quint64 integer = 0; // read past 18 digits only to be left in the text
    while (i < n && digit(s[i]))
        integer = integer * 10 + quint64(s[i++] - '0');
    const qsizetype point = i < n && s[i] == '.' ? i : -1;
    if (point >= 0) {
        ++i;
        while (i < n && digit(s[i]))
            ++i;
    }
    const bool plain = !(i < n && (wordChar(static_cast<unsigned char>(s[i])) || s[i] == '.'));
    bool taken = false;
    if (plain && point < 0 && i - from <= 18) {
        number->kind = ShapedText::Literal::Integer;
        number->integer = qint64(integer);
        taken = true;
    } else if (plain && point > from && point + 1 < i &&
               ShapedText::readDecimal(s + from, s + i, &number->real)) {
        number->kind = ShapedText::Literal::Real;
        taken = true;
    } else {
        // an exponent, a hexadecimal or a long number stays in the text as SQLite reads it
        while (i < n && (wordChar(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                         ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
            ++i;
    }
    *at = i;
    return taken;
}

} // namespace

bool ShapedText::read(const QByteArray& utf8)
{
    const char* const s = utf8.constData();
    const qsizetype n = utf8.size();
    key.clear();
    key.reserve(n + 16);
    literals.clear();
    qsizetype i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r'))
        ++i;
    const qsizetype first = i;
    while (i < n && wordChar(static_cast<unsigned char>(s[i])))
        ++i;
    if (!sameWord(s + first, i - first, "UPDATE") && !sameWord(s + first, i - first, "INSERT") &&
        !sameWord(s + first, i - first, "DELETE"))
        return false;
    // The text is copied in runs between its literals.
    qsizetype copied = 0;
    const auto parameter = [&](qsizetype from, qsizetype end, const Literal& literal) {
        key.append(s + copied, from - copied);
        copied = end;
        literals.push_back(literal);
        char digits[24];
        char* d = digits + sizeof digits;
        for (size_t k = literals.size(); k > 0; k /= 10)
            *--d = char('0' + k % 10);
        *--d = '?';
        key.append(d, digits + sizeof digits - d);
    };
    while (i < n) {
        const char c = s[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\'') {
            // a text: its value is what stands between the quotes, a doubled quote read as one
            bool doubled = false;
            const qsizetype end = shapedTextEnd(s, n, i, &doubled);
            if (end >= n)
                return false;
            Literal text;
            text.kind = Literal::Text;
            text.at = i + 1;
            text.length = end - i - 1;
            text.doubled = doubled;
            parameter(i, end + 1, text);
            i = end + 1;
        } else if (c == '"' || c == '[' || c == '`') {
            i = shapedNameEnd(s, n, i);
            if (i < 0)
                return false;
        } else if (wordStart(u)) {
            i = shapedWordEnd(utf8, i);
            if (i < 0)
                return false;
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(s[i + 1]))) {
            const qsizetype from = i;
            Literal number;
            if (shapedNumber(s, n, &i, &number))
                parameter(from, i, number);
        } else if (c == '?' || c == ':' || c == '@' || c == '$' || c == '#') {
            return false; // the text names parameters of its own
        } else if ((c == '-' && i + 1 < n && s[i + 1] == '-') || (c == '/' && i + 1 < n && s[i + 1] == '*')) {
            return false; // comments are the translator's to drop
        } else {
            ++i;
        }
        if (literals.size() > kShapedLiterals)
            return false;
    }
    key.append(s + copied, n - copied);
    sqlSize = key.size();
    key.append('\0');
    for (const Literal& l : literals)
        key.append(char(l.kind));
    return true;
}

// As SQLite reads a decimal literal of at most 15 significant digits: its digits as an integer, divided by
// the power of ten of its places in long double arithmetic, the quotient rounded to a double.
bool ShapedText::readDecimal(const char* from, const char* end, double* out)
{
    qint64 units = 0;
    int significant = 0;
    int places = 0;
    bool point = false;
    for (const char* p = from; p < end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (units > 0 || *p != '0')
            ++significant;
        units = units * 10 + (*p - '0');
        if (point)
            ++places;
        if (significant > 15)
            return false;
    }
    if (places > 22)
        return false;
    long double scale = 1.0L;
    for (int k = 0; k < places; ++k)
        scale *= 10.0L;
    *out = units == 0 ? 0.0 : places == 0 ? double(units) : double(static_cast<long double>(units) / scale);
    return true;
}

bool Engine::execShaped(const QByteArray& utf8)
{
    // Only a batch's own statements, where the authorizer and the settings they are prepared under are the
    // same each time; a routine's run with its variables bound.
    if (bindings_ || own_ > 0 || batches_ == 0 || doomed_ || functionBodies_ > 0 || !shaped_.read(utf8))
        return exec(utf8);
    QByteArray& key = shaped_.key;
    key.append(reinterpret_cast<const char*>(&optimizationsOff_), sizeof optimizationsOff_);
    auto found = shapedStatements_.find(key);
    if (found != shapedStatements_.end() && found->second && sqlite3_db_handle(found->second.get()) != h_) {
        shapedStatements_.erase(found);
        found = shapedStatements_.end();
    }
    if (found == shapedStatements_.end()) {
        if (shapedStatements_.size() >= kShapedStatements)
            shapedStatements_.clear();
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, key.constData(), int(shaped_.sqlSize), &raw, &tail);
        KeptStatement st(raw, &sqlite3_finalize);
        // one statement, each literal a parameter, or the text runs as it is from now on
        if (prepared != SQLITE_OK || !st || tail != key.constData() + shaped_.sqlSize ||
            sqlite3_bind_parameter_count(raw) != int(shaped_.literals.size()))
            st.reset();
        found = shapedStatements_.emplace(key, std::move(st)).first;
    }
    sqlite3_stmt* st = found->second.get();
    // (one a statement still running reached again, through the functions it calls, runs as it is)
    if (!st || sqlite3_stmt_busy(st))
        return exec(utf8);
    rowVersionsMayAppear(utf8);
    std::string unquoted;
    for (size_t k = 0; k < shaped_.literals.size(); ++k) {
        const ShapedText::Literal& l = shaped_.literals[k];
        const int at = int(k) + 1;
        if (l.kind == ShapedText::Literal::Integer) {
            sqlite3_bind_int64(st, at, l.integer);
        } else if (l.kind == ShapedText::Literal::Real) {
            sqlite3_bind_double(st, at, l.real);
        } else if (!l.doubled) {
            sqlite3_bind_text(st, at, utf8.constData() + l.at, int(l.length), SQLITE_STATIC);
        } else {
            unquoted.assign(utf8.constData() + l.at, size_t(l.length));
            for (size_t q = unquoted.find('\''); q != std::string::npos; q = unquoted.find('\'', q + 1))
                unquoted.erase(q, 1);
            sqlite3_bind_text(st, at, unquoted.data(), int(unquoted.size()), SQLITE_TRANSIENT);
        }
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // the failure names the text as it was given, as when it runs prepared from it
    if (rc != SQLITE_DONE)
        error_ = lastSqliteError(0, QString::fromUtf8(utf8));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

bool Engine::execBound(const QByteArray& utf8)
{
    auto found = boundStatements_.find(utf8);
    if (found == boundStatements_.end()) {
        const char* tail = nullptr;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, &tail);
        KeptStatement st(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            error_ = lastSqliteError(0, QString::fromUtf8(utf8));
            return false;
        }
        // Texts of several statements (the layer's own) run as they are, prepared each time.
        if (!st || (tail && tail < utf8.constData() + utf8.size() && QByteArray(tail).trimmed().size() > 0)) {
            st.reset();
            const Bindings* keep = bindings_;
            bindings_ = nullptr;
            const bool ok = exec(utf8);
            bindings_ = keep;
            return ok;
        }
        found = boundStatements_.emplace(utf8, std::move(st)).first;
    }
    sqlite3_stmt* st = found->second.get();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!bindings_->bind(st, &error_))
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    // the failure reads the values it names (a duplicate key's)
    const QString failed = rc != SQLITE_DONE ? expandedText(st) : QString();
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0, failed);
        return false;
    }
    return true;
}

namespace {

bool parameterNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
}

// The text with each named parameter (@name) as `write` writes it (given the name); false when the text holds
// a positional one (?) already.
bool rewriteParameters(const QString& sql, QString* out, const std::function<void(QStringView name)>& write)
{
    const qsizetype n = sql.size();
    out->reserve(n);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') || c == QLatin1Char('`')) {
            // a doubled quote inside reads as two quoted runs back to back
            const qsizetype close = sql.indexOf(c == QLatin1Char('[') ? QLatin1Char(']') : c, i + 1);
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype close = sql.indexOf(QLatin1Char('\n'), i);
            i = close < 0 ? n : close + 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('?')) {
            return false;
        } else if (c == QLatin1Char('@') && i + 1 < n && parameterNameChar(sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < n && parameterNameChar(sql[end]))
                ++end;
            out->append(QStringView(sql).mid(copied, i - copied));
            write(QStringView(sql).mid(i, end - i));
            copied = i = end;
        } else {
            ++i;
        }
    }
    out->append(QStringView(sql).mid(copied));
    return true;
}

// The text with each named parameter (@name) written as a positional one (?), and the names in their
// order, a name used twice twice; false when the text holds a positional one already.
bool positionalText(const QString& sql, QString* out, std::vector<QByteArray>* names)
{
    return rewriteParameters(sql, out, [&](QStringView name) {
        out->append(QLatin1Char('?'));
        names->push_back(name.toUtf8());
    });
}

} // namespace

bool Engine::queryBound(QSqlQuery& query, const QString& sql, bool* bound)
{
    *bound = true;
    if (throughDriver_)
        return queryPositional(query, sql, bound);
    if (!query.prepare(sql))
        return false;
    const QVariant handle = query.result()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return queryExpanded(query, sql, bound);
    QVariantList values;
    auto* st = *static_cast<sqlite3_stmt* const*>(handle.constData());
    if (st && !bindings_->values(st, &values, &error_)) {
        *bound = false;
        return false;
    }
    // A long text is handed over as the bytes it is held in, which QSQLITE binds where they are, lent so that
    // the statement reads them as the text where they are: no copy, of two bytes a character or any other.
    // Bytes a statement's row holds are copied: the driver's binding, which may outlive the batch, keeps
    // them.
    QSet<QString> held;
    for (int i = 0; i < values.size(); ++i) {
        if (!isHeldText(values[i]))
            continue;
        held.insert(QString::fromUtf8(sqlite3_bind_parameter_name(st, i + 1)));
        if (Utf8Text t = values[i].value<Utf8Text>(); t.owner)
            values[i] = heldText(QByteArray(t.bytes.constData(), t.bytes.size()));
        lentToDriver_.push_back(values[i].value<Utf8Text>());
        lend(lentToDriver_.back());
    }
    if (!held.isEmpty()) {
        QString text;
        if (!rewriteParameters(sql, &text, [&](QStringView name) {
                const bool bytes = held.contains(name.toString());
                if (bytes)
                    text.append(QLatin1String("tsql_bytes_as_text("));
                text.append(name);
                if (bytes)
                    text.append(QLatin1Char(')'));
            }) ||
            !query.prepare(text))
            return false;
    }
    // QSQLITE hands a text over as two bytes a character: one past SQLite's length that way is written in
    const qint64 longest = sqlite3_limit(h_, SQLITE_LIMIT_LENGTH, -1) / 2;
    for (const QVariant& v : std::as_const(values)) {
        if (v.typeId() == QMetaType::QString && v.toString().size() > longest) {
            query.clear();
            return queryExpanded(query, sql, bound);
        }
        query.addBindValue(isHeldText(v) ? QVariant(v.value<Utf8Text>().bytes) : v);
    }
    return query.exec();
}

// `sql` prepared where it names parameters; null where it does not, or cannot be prepared.
Engine::KeptStatement Engine::withParameters(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK || !raw ||
        sqlite3_bind_parameter_count(raw) == 0) {
        sqlite3_finalize(raw);
        return KeptStatement(nullptr, &sqlite3_finalize);
    }
    return KeptStatement(raw, &sqlite3_finalize);
}

// The SQLite ODBC driver takes no named parameters: each becomes a positional one, bound through the driver
// with its value as the frame holds it.
bool Engine::queryPositional(QSqlQuery& query, const QString& sql, bool* bound)
{
    const KeptStatement st = withParameters(sql);
    if (!st)
        return query.exec(sql); // the run reports a failure
    sqlite3_stmt* raw = st.get();
    QString text;
    std::vector<QByteArray> names;
    if (!positionalText(sql, &text, &names))
        return queryExpanded(query, sql, bound);
    QVariantList values;
    if (!bindings_->values(raw, &values, &error_)) {
        *bound = false;
        return false;
    }
    if (!query.prepare(text))
        return false;
    for (const QByteArray& name : names) {
        const int at = sqlite3_bind_parameter_index(raw, name.constData());
        if (at <= 0 || at > values.size()) {
            query.clear();
            return queryExpanded(query, sql, bound);
        }
        const QVariant& v = values[at - 1];
        query.addBindValue(isHeldText(v) ? QVariant(v.toString()) : v);
    }
    return query.exec();
}

// Texts QSQLITE cannot hand over are written into the statement's text.
bool Engine::queryExpanded(QSqlQuery& query, const QString& sql, bool* bound)
{
    const KeptStatement st = withParameters(sql);
    if (!st)
        return query.exec(sql); // the run reports a failure
    sqlite3_stmt* raw = st.get();
    *bound = bindings_->bind(raw, &error_);
    if (!*bound)
        return false;
    char* expanded = sqlite3_expanded_sql(raw);
    // the values written into the text make it longer than the engine takes a text (or than memory holds)
    if (!expanded) {
        *bound = false;
        return fail(mapSqliteError(SQLITE_TOOBIG, QString()));
    }
    const QString text = QString::fromUtf8(expanded);
    sqlite3_free(expanded);
    return query.exec(text);
}


} // namespace dialect
