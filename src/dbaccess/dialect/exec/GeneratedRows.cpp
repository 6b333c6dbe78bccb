// The values the engine gives rows itself: identities numbered by the layer and their rules, row versions.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/FunctionSupport.h"
#include "dbaccess/dialect/functions/Registration.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/text/Tokens.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <sqlite3.h>

#include <limits>

namespace dialect {

namespace {

// `slot` prepared on `h` once (again after the connection changed); null when SQLite refuses the text.
sqlite3_stmt* keptStatement(sqlite3* h, std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>& slot,
                            const char* sql)
{
    // A kept statement prepared on another connection is dropped and prepared again on `h`. After
    // a refused prepare the slot stays empty, so the next call tries the text again.
    if (slot && sqlite3_db_handle(slot.get()) != h)
        slot.reset();
    if (!slot) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &raw, nullptr) != SQLITE_OK) {
            sqlite3_finalize(raw);
            return nullptr;
        }
        slot = {raw, &sqlite3_finalize};
    }
    return slot.get();
}

} // namespace

// Facts are cached under the lowercased name, so names that differ only in case share one lookup.
// The cache also holds tables that turn out to have no identity column.
const IdentityFacts& Engine::knownIdentity(const QString& table)
{
    const QString key = table.toLower();
    const auto known = identities_.constFind(key);
    if (known != identities_.constEnd())
        return known.value();
    // A table made through the layer keeps its identity as its row number: the one INTEGER PRIMARY KEY
    // AUTOINCREMENT column. A #table or table variable (a name starting with #) is temp's, any other main's.
    const SqlError keep = error_;
    QString column;
    QString sql;
    const bool temp = table.startsWith(QLatin1Char('#'));
    std::vector<QVariantList> rows;
    const OwnStatements own(*this);
    // a main table's text from the catalogue's list when it is read for the schema as it is, else by a scan
    ConstraintCatalogue* catalogue = temp ? nullptr : constraints();
    const std::vector<TableList::Row>* listed =
        catalogue ? catalogue->tables().rowsIfRead(h_, catalogue->watch()) : nullptr;
    // When the catalogue has its list read, the text comes from its cached texts or from one row
    // read by rowid. A view or an unknown name leaves the text empty.
    if (listed) {
        TableList& list = catalogue->tables();
        const TableList::Row* row = list.tableOrView(table.toUtf8());
        QByteArray text;
        bool isNull = false;
        if (row && row->kind == TableList::Kind::Table) {
            if (const QHash<qint64, QByteArray>* texts = list.tableTexts())
                text = texts->value(row->rowid);
            else
                list.sqlOf(h_, row->rowid, &text, &isNull);
        }
        sql = QString::fromUtf8(text);
    } else if (OwnStatements::query(
                   *this,
                   QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 "
                                  "COLLATE " TSQL_NAMES)
                       .arg(QLatin1String(temp ? "temp" : "main")),
                   {table}, &rows) &&
               !rows.empty()) {
        // The first column of the first row is the CREATE TABLE text.
        sql = rows.front().front().toString();
    }
    // A column is taken only when the text names AUTOINCREMENT and exactly one column is in the
    // primary key. A composite key leaves the column empty, which checkIdentity reports as a table
    // without an identity.
    if (sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) &&
        query(QStringLiteral("SELECT name FROM pragma_table_info(?1, ?2) WHERE pk > 0"),
              {table, QLatin1String(temp ? "temp" : "main")}, &rows) &&
        rows.size() == 1)
        column = rows.front().front().toString();
    error_ = keep;
    // The facts are stored even when the column is empty, so later calls for the same table skip
    // the queries.
    IdentityFacts f = identityFacts(sql, column);
    f.temp = temp;
    return identities_.insert(key, f).value();
}

sqlite3_stmt* Engine::sequenceProbe(const IdentityFacts& f)
{
    const OwnLookup lookup(h_);
    // Temp and main tables each keep their own prepared probe, because the sequence table lives in
    // a different schema.
    return f.temp ? keptStatement(h_, tempSequenceProbe_, kTempSequenceQuery)
                  : keptStatement(h_, sequenceProbe_, kSequenceQuery);
}

// Rewrites an INSERT so that the identity column takes its values from tsql_identity_next.
// `sourceAt` is where the VALUES, SELECT or DEFAULT VALUES part begins. Every path returns true.
bool Engine::numberIdentity(const InsertTarget& target, qsizetype sourceAt, QString* sql)
{
    // explicit values: the rules made sure the statement names the column; another database's table is
    // not the main one whose facts are known here
    if (detail::sameName(options_->identityInsert, target.table) || target.otherDatabase ||
        sourceAt > sql->size())
        return true;
    const IdentityFacts f = knownIdentity(target.table);
    // SQLite's own numbering is a bigint's by 1
    if (f.increment == 1 && f.typeKept && f.type == QLatin1String("bigint"))
        return true;
    const std::optional<qint64> current = identityCurrentOf(h_, target.table, f, sequenceProbe(f));
    qint64 min = 0;
    qint64 max = 0;
    const QString type = identityRange(f, current, &min, &max);
    // The sum is taken in 128 bits so that it cannot wrap. For example, a current value at the
    // qint64 maximum plus 1 gives 2^63, which lies past any max and so is caught below.
    const __int128 next = current ? __int128(*current) + f.increment : __int128(f.seed);
    // With min 1 and max 0 the range is empty, so the following line sets the counter to 0.
    // tsql_identity_next then finds 0 below 1 and fails on its first call with the overflow error.
    if (next < min || next > max) { // no row fits: the first one fails
        min = 1;
        max = 0;
    }
    // the first value stays out of the text, which a statement run with variables is kept prepared by; the
    // statement's rows take it and the ones after it from one counter, however many places its source calls
    // for one (each arm of a UNION does)
    identityNext_ = next < min || next > max ? 0 : next;
    // The increment and bounds become literals in the call; the quoted type name is passed only
    // for the overflow message.
    const QString call = QStringLiteral("tsql_identity_next(%1, %2, %3, %4)")
                             .arg(f.increment)
                             .arg(min)
                             .arg(max)
                             .arg(quoteLiteral(type));
    QString prefix = sql->left(sourceAt);
    QString source = sql->mid(sourceAt).trimmed();
    // Trailing semicolons are cut off because the source is wrapped in parentheses below, where a
    // ';' would end the statement early.
    while (source.endsWith(QLatin1Char(';')))
        source.chop(1);
    qsizetype end = prefix.size();
    while (end > 0 && prefix[end - 1].isSpace())
        --end;
    prefix.truncate(end);
    const QString column = quoteIdent(f.column);
    // An existing column list gets the identity column added just before its ')'. For example,
    // "INSERT INTO t (a)" becomes "INSERT INTO t (a, <id>)". Without a list, a list of only the
    // identity column is added.
    if (end > 0 && prefix[end - 1] == QLatin1Char(')'))
        prefix.insert(end - 1, QLatin1String(", ") + column);
    else
        prefix += QLatin1String(" (") + column + QLatin1Char(')');
    // DEFAULT VALUES becomes a single-row VALUES that holds just the call.
    if (source.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        *sql = prefix + QLatin1String(" VALUES (") + call + QLatin1Char(')');
    else
        *sql = prefix + QLatin1String(" SELECT *, ") + call + QLatin1String(" FROM (") + source +
               QLatin1Char(')');
    return true;
}

namespace {

// Where each DEFAULT word of `sql` stands outside its quoted texts and names.
std::vector<qsizetype> defaultWords(const QString& sql)
{
    static const QLatin1String word("DEFAULT");
    // A character that can continue a name before or after the match keeps names such as DEFAULTS
    // or MYDEFAULT from counting as the word.
    const auto partOfName = [&](qsizetype at) {
        return at >= 0 && at < sql.size() &&
               (sql[at].isLetterOrNumber() || sql[at] == u'_' || sql[at] == u'$');
    };
    std::vector<qsizetype> at;
    QChar closing;
    for (qsizetype k = 0; k < sql.size(); ++k) {
        const QChar c = sql[k];
        // Inside a quoted text or name, characters are skipped until the matching closer. A
        // doubled quote closes and reopens the text, so in 'it''s' the state ends outside the text
        // after the last quote.
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`')
            closing = c;
        else if (c == u'[')
            closing = u']';
        else if ((c == u'D' || c == u'd') && !partOfName(k - 1) &&
                 QStringView(sql).mid(k, word.size()).compare(word, Qt::CaseInsensitive) == 0 &&
                 !partOfName(k + word.size()))
            at.push_back(k);
    }
    return at;
}

} // namespace

// Replaces each DEFAULT in a VALUES list with the column's declared default in parentheses, or
// with NULL when there is none. target.defaults holds, for each DEFAULT in order, the position of
// its column in the list.
bool Engine::valuesDefaults(const InsertTarget& target, const QString& identity, QString* sql)
{
    const std::vector<qsizetype> at = defaultWords(*sql);
    // words that are not the rows' own: SQLite refuses the statement
    if (at.size() != target.defaults.size() || target.otherDatabase)
        return true;
    // each column's name and default, in the table's order
    std::vector<QVariantList> declared;
    {
        const SqlError keep = error_;
        const OwnStatements own(*this);
        if (!query(QStringLiteral("SELECT name, dflt_value FROM pragma_table_info(?1) ORDER BY cid"),
                   {target.table}, &declared))
            return false;
        error_ = keep;
    }
    // Without a column list, VALUES fills the table's columns in order except the identity column.
    // The list is therefore rebuilt from the declared columns without it.
    QStringList columns = target.columns;
    if (columns.isEmpty())
        for (const QVariantList& c : declared)
            if (!detail::sameName(c.value(0).toString(), identity))
                columns << c.value(0).toString();
    // Replacing from the last word to the first keeps the offsets of the earlier words valid. For
    // example, for "VALUES (1, DEFAULT)" with a declared default 0, the text becomes "VALUES (1,
    // (0))".
    for (size_t i = at.size(); i-- > 0;) {
        const int place = target.defaults[i];
        // A position past the column list leaves that DEFAULT as it is.
        if (place >= columns.size())
            continue;
        if (!identity.isEmpty() && detail::sameName(columns[place], identity))
            return fail(errors::identityDefault());
        const auto column = std::find_if(declared.begin(), declared.end(), [&](const QVariantList& c) {
            return detail::sameName(c.value(0).toString(), columns[place]);
        });
        // A column that is not found, or one with no declared default, gets NULL.
        const QVariant value = column != declared.end() ? column->value(1) : QVariant();
        sql->replace(at[i], qsizetype(qstrlen("DEFAULT")),
                     value.isNull() ? QStringLiteral("NULL")
                                    : QLatin1Char('(') + value.toString() + QLatin1Char(')'));
    }
    return true;
}

// Every DEFAULT word outside quoted texts and names becomes NULL, replaced from last to first so
// that offsets stay valid.
QString defaultsAsNull(QString sql)
{
    const std::vector<qsizetype> at = defaultWords(sql);
    for (size_t i = at.size(); i-- > 0;)
        sql.replace(at[i], qsizetype(qstrlen("DEFAULT")), QStringLiteral("NULL"));
    return sql;
}

// Takes a snapshot of SQLite's AUTOINCREMENT counters in main and then temp. The saved error is
// restored at the end, so a missing sqlite_sequence causes no error.
std::vector<Engine::IdentityCounter> Engine::identityCounters()
{
    const SqlError keep = error_;
    const OwnStatements own(*this);
    std::vector<IdentityCounter> counters;
    for (const bool temp : {false, true}) {
        std::vector<QVariantList> rows;
        // no table of an identity was ever made there: SQLite has no counters yet
        if (OwnStatements::query(*this,
                                 QStringLiteral("SELECT name, seq FROM %1.sqlite_sequence")
                                     .arg(QLatin1String(temp ? "temp" : "main")),
                                 {}, &rows))
            for (const QVariantList& row : rows)
                counters.push_back({row.value(0).toString(), row.value(1).toLongLong(), temp});
    }
    error_ = keep;
    return counters;
}

// Puts back counters saved earlier wherever the current counter is lower or gone. For example, a
// saved 10 against a current 7 is raised to 10. A missing row is written again only while its
// table still exists.
void Engine::keepIdentityCounters(const std::vector<IdentityCounter>& counters)
{
    if (counters.empty())
        return;
    // Current counters are keyed by the exact name and its schema, the same way the saved ones
    // were read.
    QHash<std::pair<QString, bool>, qint64> now;
    for (const IdentityCounter& c : identityCounters())
        now.insert({c.table, c.temp}, c.seq);
    const SqlError keep = error_;
    const OwnStatements own(*this);
    for (const IdentityCounter& c : counters) {
        if (const auto at = now.constFind({c.table, c.temp}); at != now.constEnd() && at.value() >= c.seq)
            continue;
        const QLatin1String schema(c.temp ? "temp" : "main");
        // only ever raised; a table the rollback took away keeps no counter
        OwnStatements::value(
            *this,
            QStringLiteral("UPDATE %1.sqlite_sequence SET seq = ?2 WHERE name = ?1 AND seq < ?2").arg(schema),
            {c.table, c.seq});
        OwnStatements::value(
            *this,
            QStringLiteral("INSERT INTO %1.sqlite_sequence (name, seq) SELECT ?1, ?2 WHERE EXISTS (SELECT 1 "
                           "FROM %1.sqlite_master WHERE type = 'table' AND name = ?1) AND NOT EXISTS "
                           "(SELECT 1 FROM %1.sqlite_sequence WHERE name = ?1)")
                .arg(schema),
            {c.table, c.seq});
    }
    error_ = keep;
}

// Raises the table's counter to `rowid` so that identity values a failed statement used are not
// handed out again.
void Engine::keepIdentityTaken(const QString& table, qint64 rowid)
{
    const IdentityFacts& f = knownIdentity(table);
    if (f.increment < 0) // counted from the lowest row, which no failed row leaves
        return;
    const SqlError keep = error_;
    const OwnStatements own(*this);
    const QLatin1String schema(f.temp ? "temp" : "main");
    OwnStatements::value(
        *this,
        QStringLiteral("UPDATE %1.sqlite_sequence SET seq = ?2 WHERE name = ?1 COLLATE " TSQL_NAMES
                       " AND seq < ?2")
            .arg(schema),
        {table, rowid});
    // The inserted row takes its name from sqlite_master, so the counter is stored under the
    // catalogue's spelling even when `table` differs in case.
    OwnStatements::value(
        *this,
        QStringLiteral("INSERT INTO %1.sqlite_sequence (name, seq) SELECT name, ?2 FROM %1.sqlite_master "
                       "WHERE type = 'table' AND name = ?1 COLLATE " TSQL_NAMES
                       " AND NOT EXISTS (SELECT 1 FROM "
                       "%1.sqlite_sequence WHERE name = ?1 COLLATE " TSQL_NAMES ")")
            .arg(schema),
        {table, rowid});
    error_ = keep;
}

namespace {

// Set as the last insert rowid while a guard is active; seeing it afterwards means no row was
// written since then.
constexpr qint64 kNoRowYet = std::numeric_limits<qint64>::min();

} // namespace

// With a null table the guard does nothing. Otherwise it saves the connection's last insert rowid
// and puts the marker in its place.
Engine::IdentityTaken::IdentityTaken(Engine& e, const QString* table) : e_(e), table_(table)
{
    if (!table_)
        return;
    before_ = sqlite3_last_insert_rowid(e_.h_);
    sqlite3_set_last_insert_rowid(e_.h_, kNoRowYet);
}

Engine::IdentityTaken::~IdentityTaken()
{
    if (!table_)
        return;
    const qint64 last = sqlite3_last_insert_rowid(e_.h_);
    // When no row was written, the earlier value is restored, so the statement leaves the last
    // insert rowid as it found it.
    if (last == kNoRowYet)
        sqlite3_set_last_insert_rowid(e_.h_, before_);
    if (!failed_)
        return;
    // When some row was written before the failure, the counter is raised to the last rowid
    // written.
    if (last != kNoRowYet) {
        e_.keepIdentityTaken(*table_, last);
        return;
    }
    // its first row failed before SQLite wrote it: the value it was given is taken all the same, unless it was
    // past the column's type
    if (e_.error_.native == 8115)
        return;
    const IdentityFacts f = e_.knownIdentity(*table_);
    const std::optional<qint64> current = identityCurrentOf(e_.h_, *table_, f, e_.sequenceProbe(f));
    // The value the failed first row was given is the current value plus the increment, or the
    // seed when there is none yet. For example, current 5 with increment 1 gives 6.
    e_.keepIdentityTaken(*table_, current ? *current + f.increment : f.seed);
}

// Without bindings, the plain value query runs. With bindings, the statement is prepared here so
// that the variables can be bound. Only the first row's first column is read, and a statement with
// no rows leaves `out` null and returns true.
bool Engine::evaluate(const QString& expression, QVariant* out)
{
    if (!bindings_)
        return value(QLatin1String("SELECT ") + expression, {}, out);
    *out = QVariant();
    const QByteArray utf8 = (QLatin1String("SELECT ") + expression).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(h_, utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        error_ = lastSqliteError(0, QString::fromUtf8(utf8));
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, &sqlite3_finalize);
    if (!bindings_->bind(raw, &error_))
        return false;
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(raw, 0)) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            *out = qlonglong(sqlite3_column_int64(raw, 0));
            break;
        case SQLITE_FLOAT:
            *out = sqlite3_column_double(raw, 0);
            break;
        // Texts and any other storage class are read as UTF-8 text.
        default:
            *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                                     sqlite3_column_bytes(raw, 0));
        }
        return true;
    }
    if (rc != SQLITE_DONE) {
        error_ = lastSqliteError(0);
        return false;
    }
    return true;
}

bool Engine::checkIdentity(const QString& table, bool correct, std::optional<qint64> reseed, bool quiet)
{
    QVariant name;
    // The name comparison uses the dialect's collation, so `real` is the table's name as the
    // catalogue spells it.
    if (!OwnStatements::value(
            *this,
            QStringLiteral(
                "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE " TSQL_NAMES),
            {table}, &name))
        return false;
    if (!name.isValid())
        return fail(errors::tableOrObjectMissing(table));
    const QString real = name.toString();
    schemaMoved();
    const IdentityFacts f = knownIdentity(real);
    if (f.column.isEmpty())
        return fail(errors::notIdentityTable(table));
    // SQLite keeps a descending identity's last value as the lowest row, which a new seed cannot move
    if (f.increment < 0 && (correct || reseed))
        return fail(
            errors::notOnEmbeddedEngine(QStringLiteral("DBCC CHECKIDENT RESEED of a descending identity")));
    const std::optional<qint64> current = identityCurrentOf(h_, real, f);
    QVariant highest;
    // The column's highest value, or its lowest for a descending identity, which is the value
    // printed as the current column value.
    if (!value(
            QStringLiteral("SELECT %1(%2) FROM main.%3")
                .arg(QLatin1String(f.increment < 0 ? "MIN" : "MAX"), quoteIdent(f.column), quoteIdent(real)),
            {}, &highest))
        return false;
    const std::optional<qint64> column =
        highest.isNull() ? std::nullopt : std::optional<qint64>(highest.toLongLong());
    const auto shown = [](std::optional<qint64> v) {
        return v ? QString::number(*v) : QStringLiteral("NULL");
    };
    if (const std::optional<qint64> seq =
            correct || reseed ? reseededSequence(f, current, column, reseed) : std::nullopt) {
        // The old counter row is removed and the new one written inside a savepoint, so either
        // both steps take effect or neither does.
        Savepoint sp(*this);
        const OwnStatements own(*this);
        const bool ok =
            exec(
                QStringLiteral("DELETE FROM main.sqlite_sequence WHERE name = %1").arg(quoteLiteral(real))) &&
            exec(QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (%1, %2)")
                     .arg(quoteLiteral(real))
                     .arg(*seq));
        if (!sp.end(ok))
            return false;
    }
    if (quiet)
        return true;
    // After RESEED, the message shows only the current identity value; otherwise it also shows the
    // column's value.
    message(7998, reseed
                      ? QStringLiteral("Checking identity information: current identity value '%1'.")
                            .arg(shown(current))
                      : QStringLiteral("Checking identity information: current identity value '%1', current "
                                       "column value '%2'.")
                            .arg(shown(current), shown(column)));
    message(2528,
            QStringLiteral("DBCC execution completed. If DBCC printed error messages, contact your system "
                           "administrator."));
    return true;
}

void Engine::rowVersionsMayAppear(const QByteArray& utf8)
{
    // only CREATE TABLE and ALTER TABLE write the default that makes a column a row version
    if (!rowVersions_.isEmpty() && !utf8.isEmpty() && (utf8[0] == 'C' || utf8[0] == 'A') &&
        utf8.contains("tsql_rowversion(1)"))
        rowVersions_.clear();
}

void Engine::forgetRowVersions()
{
    // Only entries for tables found to have no row version remain. These are the ones a commit
    // from another connection could make wrong.
    rowVersions_.removeIf([](const auto& entry) { return !entry.value().isEmpty(); });
    if (rowVersions_.isEmpty())
        return;
    // another connection's commits may have made one
    sqlite3_stmt* probe = keptStatement(h_, dataVersionProbe_, "PRAGMA main.data_version");
    if (!probe) {
        rowVersions_.clear();
        return;
    }
    // A failed step gives -1, which clears the cache. Otherwise a change in data_version since the
    // last call clears it; for example, 3 last time and 4 now.
    const qint64 version = sqlite3_step(probe) == SQLITE_ROW ? sqlite3_column_int64(probe, 0) : -1;
    sqlite3_reset(probe);
    if (version < 0 || version != rowVersionsData_)
        rowVersions_.clear();
    rowVersionsData_ = version;
}

// Gives the table's row-version column, or an empty string when it has none. Both answers are
// cached under the lowercased name.
QString Engine::knownRowVersion(const QString& table)
{
    const QString key = table.toLower();
    const auto known = rowVersions_.constFind(key);
    if (known != rowVersions_.constEnd())
        return known.value();
    // a row version is a column of that type; the table's columns come from SQLite's schema in memory
    sqlite3_stmt* probe = keptStatement(h_, rowVersionProbe_,
                                        "SELECT name FROM pragma_table_info(?1, 'main') WHERE lower(type) IN "
                                        "('rowversion', 'timestamp')");
    if (!probe)
        return rowVersions_.insert(key, QString()).value();
    const QByteArray name = table.toUtf8();
    // SQLITE_STATIC is enough because `name` outlives the step, and the bindings are cleared
    // before it goes away.
    sqlite3_bind_text(probe, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    QString column;
    // Only the first matching column is taken.
    if (sqlite3_step(probe) == SQLITE_ROW)
        column = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(probe, 0)));
    sqlite3_reset(probe);
    sqlite3_clear_bindings(probe);
    return rowVersions_.insert(key, column).value();
}

namespace {

// tsql_identity_made(rowid): in a trigger SQLite runs itself, after an INSERT into a table with an identity;
// notes the value when the INSERT added a row.
void identityMadeFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A row id is noted only when the INSERT changed at least one row.
    if (sqlite3_changes64(sqlite3_context_db_handle(ctx)) > 0)
        static_cast<Engine*>(sqlite3_user_data(ctx))
            ->noteTriggerIdentity(QVariant(qlonglong(sqlite3_value_int64(argv[0]))));
    sqlite3_result_null(ctx);
}

} // namespace

// The arguments are the increment, min, max and type name. The counter is checked before it is
// used and advanced after. For example, a counter of 3 with increment 2 and bounds 1..5 returns 3,
// then 5, then fails.
void Engine::identityNextFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    __int128& next = static_cast<Engine*>(sqlite3_user_data(ctx))->identityNext_;
    if (next < sqlite3_value_int64(argv[1]) || next > sqlite3_value_int64(argv[2]))
        return functions::resultError(ctx, identityOverflow(functions::argText(argv[3])));
    const __int128 value = next;
    next += sqlite3_value_int64(argv[0]);
    sqlite3_result_int64(ctx, qint64(value));
}

bool registerIdentityNotes(Engine& e)
{
    // Both functions get the engine as their user data. If either registration is refused, the
    // engine fails with a layer error.
    if (createFunction(e.handle(), "tsql_identity_made", 1, SQLITE_UTF8, &e, identityMadeFunction, nullptr,
                       nullptr, nullptr) == SQLITE_OK &&
        createFunction(e.handle(), "tsql_identity_next", 4, SQLITE_UTF8, &e, &Engine::identityNextFunction,
                       nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    return e.fail(errors::layerFailure("identity notes"));
}

} // namespace dialect
