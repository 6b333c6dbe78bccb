// Triggers with bodies. One fires once per statement: SQLite row triggers hand each affected row to the
// engine (tsql_capture, TriggerCaptures.cpp), and after the statement the body runs with inserted and deleted
// holding them. The row triggers note the table's columns as they are: made again once they changed.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/procedural/ModuleSupport.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/types/TypeFacts.h"

#include <QScopeGuard>

#include <exception>

#include <sqlite3.h>

namespace dialect::procedural {

using namespace detail;

namespace {

// inserted or deleted, in brackets or not.
bool rowsTableName(const Token& t)
{
    return (t.kind == Token::Word || t.kind == Token::Quoted) &&
           (t.text.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0 ||
            t.text.compare(QLatin1String("deleted"), Qt::CaseInsensitive) == 0);
}

} // namespace

bool readTriggerHead(const Toks& t, TriggerHead* h)
{
    size_t k = 0;
    if (k < t.size() && (t[k].is("CREATE") || t[k].is("ALTER")))
        ++k;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    if (k >= t.size() || !t[k].is("TRIGGER"))
        return false;
    ++k;
    auto name = [&]() { return readStoredName(t, k); };
    h->name = name();
    if (k >= t.size() || !t[k].is("ON"))
        return false;
    ++k;
    h->table = name();
    h->timing = QStringLiteral("AFTER");
    if (k < t.size() && t[k].is("WITH")) // WITH ENCRYPTION, EXECUTE AS ...
        while (k < t.size() && !(t[k].is("FOR") || t[k].is("AFTER") || t[k].is("INSTEAD")))
            ++k;
    if (k < t.size() && t[k].is("INSTEAD")) {
        h->timing = QStringLiteral("INSTEAD OF");
        k += 2;
    } else if (k < t.size() && (t[k].is("FOR") || t[k].is("AFTER"))) {
        ++k;
    }
    while (k < t.size() && !t[k].is("AS")) {
        if (t[k].is("INSERT") || t[k].is("UPDATE") || t[k].is("DELETE"))
            h->events << t[k].upper;
        ++k;
    }
    if (k >= t.size() || h->events.isEmpty())
        return false;
    h->bodyAt = k + 1;
    return true;
}

Toks triggerRowsRead(const Toks& in, const std::function<Token(const Token&, bool inserted)>& rows)
{
    Toks out;
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        const bool table = rowsTableName(t) && k > 0 &&
                           (in[k - 1].is("FROM") || in[k - 1].is("JOIN") || in[k - 1].isOp(",")) &&
                           !(k + 1 < in.size() && in[k + 1].isOp("."));
        if (!table) {
            out.push_back(t);
            continue;
        }
        const bool ins = t.text.compare(QLatin1String("inserted"), Qt::CaseInsensitive) == 0;
        out.push_back(rows(t, ins));
        const bool aliased =
            k + 1 < in.size() &&
            (in[k + 1].is("AS") || (in[k + 1].isName() && !isKeyword(in[k + 1], EndsTableName)));
        if (!aliased)
            out.push_back(word(ins ? "inserted" : "deleted"));
    }
    return out;
}

namespace {

// The trigger's body with inserted and deleted read from the tables that hold the statement's rows.
Toks pseudoTablesOf(const Toks& in, const QString& trigger)
{
    return triggerRowsRead(in, [&](const Token& t, bool inserted) {
        Token name = t;
        name.kind = Token::Quoted;
        name.text = triggerRowsTable(trigger, inserted);
        return name;
    });
}

// Whether a statement of a trigger body does, run once for each row, what it does run once for all of them:
// it works row by row on inserted or deleted, without counting or adding them up.
bool rowByRow(const Toks& t)
{
    bool pseudo = false;
    for (size_t k = 0; k < t.size(); ++k) {
        const Token& x = t[k];
        pseudo = pseudo || rowsTableName(x);
        if (x.is("TOP") || x.is("DISTINCT") || x.is("GROUP") ||
            (x.kind == Token::Variable &&
             x.text.compare(QLatin1String("@@ROWCOUNT"), Qt::CaseInsensitive) == 0))
            return false;
        const bool call = k + 1 < t.size() && t[k + 1].isOp("(");
        if (call &&
            (x.is("COUNT") || x.is("COUNT_BIG") || x.is("SUM") || x.is("AVG") || x.is("MIN") || x.is("MAX")))
            return false;
    }
    return pseudo;
}

// Whether statements read the rows whole (*), which stands for the table's columns as they are when the
// trigger fires, not as they were when it was made.
bool readsRowsWhole(const Toks& t)
{
    for (size_t k = 1; k < t.size(); ++k)
        if (t[k].isOp("*") && (t[k - 1].is("SELECT") || t[k - 1].isOp(",") || t[k - 1].isOp(".")))
            return true;
    return false;
}

// A trigger body the row triggers of the layer run as they are: plain statements without variables, each
// working row by row on the statement's rows, none reading them whole.
bool plainTriggerBody(const Toks& t, size_t from, const QString& source)
{
    const Toks body(t.begin() + long(from), t.end());
    for (const Token& x : body)
        if ((x.kind == Token::Variable && !x.text.startsWith(QLatin1String("@@"))) || x.is("COLUMNS_UPDATED"))
            return false;
    for (const Node& n : parseBatch(body, source)) {
        if (n.kind != Node::Simple || n.toks.empty())
            return false;
        const Token& f = n.toks.front();
        if (!(f.is("INSERT") || f.is("UPDATE") || f.is("DELETE") || f.is("SELECT") || f.is("SET")))
            return false;
        // UPDATE ... FROM ... JOIN inserted: the statement's rows all at once
        if (f.is("UPDATE") && findTop(n.toks, 1, n.toks.size(), "FROM") != npos)
            return false;
        // a count, a sum, @@ROWCOUNT or a statement that does not read the rows runs once per statement
        if ((!f.is("SET") && !rowByRow(n.toks)) || readsRowsWhole(n.toks))
            return false;
    }
    return true;
}

struct Trigger {
    TriggerHead head;
    QStringList columns;
    QStringList types;
    std::shared_ptr<const Body> body;
    QString definition;
    TextReading reading; // the ANSI_NULLS and QUOTED_IDENTIFIER it was made under
};

// `options`: the reading options it was made under, as its row keeps them (readingText).
Admitted<Trigger> readTrigger(Engine& e, const QString& definition, const QString& options,
                              const QString& currentDb, SqlError* error)
{
    LexResult lex = tokenize(definition);
    const TextReading reading = readingOfText(options);
    readAsSession(lex.tokens, definition, reading);
    e.respellNames(lex.tokens);
    namesInModuleSchema(e, lex.tokens);
    const DatabaseNames known = databaseNamesOf(e);
    const DatabaseNamesScope here(&known);
    Door::Entered<Trigger> entered = Door::admit<Trigger>(Origin::Trigger, lex.tokens, [&] {
        auto tr = std::make_shared<Trigger>();
        tr->definition = definition;
        tr->reading = reading;
        if (lex.unterminated || !readTriggerHead(lex.tokens, &tr->head))
            return Door::Reading<Trigger>{nullptr, errors::syntaxNear(QStringLiteral("TRIGGER"))};
        const Toks body =
            pseudoTablesOf(Toks(lex.tokens.begin() + long(tr->head.bodyAt), lex.tokens.end()), tr->head.name);
        tr->body = parseBody(body, 0, definition, currentDb, e.options().dateOrder, {}, tr->head.name, true);
        return Door::Reading<Trigger>{tr, tr->body->compileError};
    });
    if (!entered.error)
        return entered.admitted;
    *error = *entered.error;
    return {};
}

bool ensureBodies(Engine& e)
{
    const Engine::OwnStatements own(e);
    return e.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS main.%1 (name TEXT PRIMARY KEY COLLATE NOCASE, "
                                 "parent TEXT, definition TEXT)")
                      .arg(QLatin1String(kBodies)));
}

// A trigger's reading options other than the defaults, in a column its table of an earlier build gets when
// one is first kept (its rows read whole, so that such a table reads as before).
bool keepTriggerReading(Engine& e, const QString& name, TextReading reading)
{
    const Engine::OwnStatements own(e);
    if (reading.isDefault())
        return true;
    QVariant there;
    QVariant ignored;
    return Engine::OwnStatements::value(
               e,
               QStringLiteral("SELECT 1 FROM pragma_table_info('%1', 'main') WHERE name = 'options'")
                   .arg(QLatin1String(kBodies)),
               {}, &there) &&
           (there.isValid() ||
            e.exec(
                QStringLiteral("ALTER TABLE main.%1 ADD COLUMN options TEXT").arg(QLatin1String(kBodies)))) &&
           Engine::OwnStatements::value(
               e,
               QStringLiteral("UPDATE main.%1 SET options = ?1 WHERE name = ?2").arg(QLatin1String(kBodies)),
               {readingText(reading), name}, &ignored);
}

// COLUMNS_UPDATED(): a varbinary of a bit by column ordinal, the first column the lowest bit of the leftmost
// byte.
void setColumnsUpdated(Frame& frame, const State::Capture& c, const std::vector<StoredColumn>& columns)
{
    const bool all = c.event == QLatin1String("INSERT");
    const bool none = c.event == QLatin1String("DELETE");
    QByteArray bytes((qsizetype(columns.size()) + 7) / 8, '\0');
    for (size_t i = 0; i < columns.size(); ++i)
        if (!none && (all || c.touched.contains(columns[i].name.toLower())))
            bytes[qsizetype(i / 8)] = char(quint8(bytes[qsizetype(i / 8)]) | (1u << (i % 8)));
    frame.vars.insert(QStringLiteral("@__columns_updated"),
                      {QStringLiteral("varbinary(%1)").arg(bytes.size()), bytes});
}

// The table a trigger is on: the one its record names, which follows a renamed table, else the one its text
// names.
QString triggersTable(Engine& e, const QString& parent, const QString& written)
{
    const QString table = parent.isEmpty() ? QString() : realTableName(e, parent);
    return table.isEmpty() ? realTableName(e, written) : table;
}

bool fire(Engine& e, State& s, std::vector<State::Capture> captures)
{
    for (const State::Capture& c : captures) {
        std::vector<QVariantList> rows;
        if (!Engine::OwnStatements::query(
                e, QStringLiteral("SELECT * FROM main.%1 WHERE name = ?1").arg(QLatin1String(kBodies)),
                {c.trigger}, &rows))
            return false;
        if (rows.empty())
            continue;
        SqlError error;
        const Admitted<Trigger> tr = readTrigger(e, rows[0].value(2).toString(), rows[0].value(3).toString(),
                                                 e.context().databaseName, &error);
        if (!tr)
            return e.fail(error);
        const Engine::AdmittedRun running(e, tr);
        std::vector<StoredColumn> columns;
        const QString triggerTable = triggersTable(e, rows[0].value(1).toString(), tr->head.table);
        if (!storedColumns(e, triggerTable, &columns))
            return false;
        // a trigger does not fire itself again (recursive triggers are off), and nesting ends at 32 levels
        if (!s.firingNow.isEmpty() && s.firingNow.back() == c.trigger.toLower())
            continue;
        if (s.firing + s.nesting >= 32)
            return e.fail(errors::nestingTooDeep());
        Frame frame(s);
        frame.source = tr->definition;
        // the tables of the statement's rows, with the table's columns and types; an outer firing of the
        // trigger reads its own still
        const bool outerFiring = s.firingNow.contains(c.trigger.toLower());
        for (const bool ins : {true, false}) {
            const QString table = triggerRowsTable(tr->head.name, ins);
            if (outerFiring && !takeTable(e, frame, table, true))
                return false;
            const std::vector<QVariantList>& data = ins ? c.inserted : c.deleted;
            const QString rows = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                                     .arg(quoteIdent(table),
                                          rowsTableColumns(e, QStringLiteral("main"), triggerTable, columns));
            const Engine::OwnStatements own(e);
            if (!e.exec(rows) || !e.exec(QStringLiteral("DELETE FROM temp.%1").arg(quoteIdent(table))))
                return false;
            for (const QVariantList& row : data) {
                QStringList marks;
                for (qsizetype i = 0; i < row.size(); ++i)
                    marks << QStringLiteral("?%1").arg(i + 1);
                std::vector<QVariantList> none;
                if (!e.query(QStringLiteral("INSERT INTO temp.%1 VALUES (%2)")
                                 .arg(quoteIdent(table), marks.join(QLatin1String(", "))),
                             row, &none))
                    return false;
            }
        }
        frame.nestLevel = s.firing + s.nesting + 1;
        frame.routineName = tr->head.name;
        for (const StoredColumn& col : columns)
            frame.vars.insert(QLatin1String("@__updated_") + col.name.toLower(),
                              {QString(), qlonglong(c.event == QLatin1String("INSERT") ||
                                                    c.touched.contains(col.name.toLower()))});
        setColumnsUpdated(frame, c, columns);
        s.rowcount = qint64(std::max(c.inserted.size(), c.deleted.size()));
        ++s.firing;
        s.firingNow << c.trigger.toLower();
        const Flow flow = runModuleBody(e, *tr->body, frame, tr->reading);
        s.firingNow.removeLast();
        --s.firing;
        if (flow == Flow::Error)
            return false;
    }
    return true;
}

// The columns an UPDATE's SET list names (lower case), from `k` on.
QSet<QString> setColumns(const Toks& t, size_t k)
{
    QSet<QString> out;
    const size_t set = findTop(t, k, t.size(), "SET");
    if (set == npos)
        return out;
    size_t end = t.size();
    for (const ListedWord w : WordList{"FROM", "WHERE"})
        end = std::min(end, findTop(t, set + 1, t.size(), w)); // npos: not there
    for (const auto& [a, b] : splitCommas(t, set + 1, end)) {
        size_t eq = a;
        while (eq < b && !t[eq].isOp("="))
            ++eq;
        if (eq > a && eq < b && t[eq - 1].isName())
            out.insert(t[eq - 1].text.toLower());
    }
    return out;
}

// The table a translated INSERT, UPDATE or DELETE writes, which of them it is and an UPDATE's SET columns;
// false for other statements.
bool statementTarget(const Step& step, QString* table, QString* event, QSet<QString>* touched)
{
    const LexResult lex = tokenize(step.sql);
    const Toks& t = lex.tokens;
    size_t k = 0;
    if (k < t.size() && t[k].is("WITH")) { // the catalogue views or CTEs written in front
        while (k < t.size() && !(t[k].is("INSERT") || t[k].is("UPDATE") || t[k].is("DELETE"))) {
            if (t[k].isOp("(")) {
                k = matchParen(t, k);
                if (k == npos)
                    return false;
            }
            ++k;
        }
    }
    if (k >= t.size())
        return false;
    *event = t[k].upper;
    ++k;
    if (k + 1 < t.size() && t[k].is("OR"))
        k += 2;
    if (k < t.size() && (t[k].is("INTO") || t[k].is("FROM")))
        ++k;
    table->clear();
    while (k < t.size() && t[k].isName()) {
        *table = t[k].text;
        if (k + 1 >= t.size() || !t[k + 1].isOp("."))
            break;
        k += 2;
    }
    if (step.insert)
        *table = step.insert->table;
    if (*event == QLatin1String("UPDATE"))
        *touched = setColumns(t, k);
    return !table->isEmpty() && (*event == QLatin1String("INSERT") || *event == QLatin1String("UPDATE") ||
                                 *event == QLatin1String("DELETE"));
}

// A statement that changed no row still fires its table's triggers with bodies once, as the server fires
// them.
bool noRowCaptures(Engine& e, const Step& step, std::vector<State::Capture>* out)
{
    QString table;
    QString event;
    QSet<QString> touched; // UPDATE(col) answers from the SET list when no row was changed
    if (!statementTarget(step, &table, &event, &touched))
        return true;
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT b.* FROM main.%1 b JOIN main.sqlite_master m ON "
                           "m.type = 'trigger' AND m.name = b.name WHERE b.parent = ?1 COLLATE " TSQL_NAMES)
                .arg(QLatin1String(kBodies)),
            {table}, &rows))
        return false;
    for (const QVariantList& row : rows) {
        SqlError error;
        const auto tr = readTrigger(e, row.value(2).toString(), row.value(3).toString(),
                                    e.context().databaseName, &error);
        if (tr && tr->head.events.contains(event))
            out->push_back({row[0].toString(), event, {}, {}, touched});
    }
    return true;
}

} // namespace

bool hasTriggers(const State& s)
{
    return s.triggers;
}

Noted notedSoFar(const State& s)
{
    return {s.captures.size(), s.assigned, s.assignedRow};
}

void forgetNotedAfter(State& s, const Noted& mark)
{
    if (s.captures.size() > mark.captures)
        s.captures.resize(mark.captures);
    s.assigned = mark.assigned;
    s.assignedRow = mark.assignedRow;
}

bool withTriggers(Engine& e, const Step& step, const std::function<bool()>& statement)
{
    State& s = e.procedural();
    // the captures follow their tables' columns however these changed (a script's ALTER, an update run's
    // additions, a remade table, another connection): asked once the schema moved
    if (ConstraintCatalogue* catalogue = e.constraints()) {
        if (catalogue->watch().mainGeneration(e.handle()) != s.capturesFollow) {
            if (!capturesFollowTables(e))
                return false;
            s.capturesFollow = catalogue->watch().mainGeneration(e.handle());
        }
    }
    const size_t before = s.captures.size();
    // the savepoint's statements (new names each time) are not kept with the batch's bound statements
    const Bindings* was = e.setBindings(nullptr);
    Savepoint sp(e);
    e.setBindings(was);
    const size_t outerFrom = std::exchange(s.statementFrom, before);
    bool ok = statement();
    s.statementFrom = std::min(outerFrom, s.captures.size());
    const bool outermost = !e.firing();
    const bool endedBefore = e.firedEnded();
    if (endedBefore) // what a trigger does after its ROLLBACK fires no trigger
        s.captures.resize(before);
    else if (ok && s.captures.size() == before && e.options().rowCount == 0)
        ok = noRowCaptures(e, step, &s.captures);
    if (ok && !s.heldFrom && s.captures.size() > before) {
        std::vector<State::Capture> mine(s.captures.begin() + long(before), s.captures.end());
        s.captures.resize(before);
        if (outermost)
            e.beginFiring(sp.name(), sp.seq());
        // (a layer failure thrown from the triggers leaves no firing behind)
        const auto over = qScopeGuard([&] {
            if (outermost && std::uncaught_exceptions() > 0)
                e.endFiring();
        });
        ok = fire(e, s, std::move(mine));
    }
    // ROLLBACK in a trigger undid the statement; what the triggers did after it stays
    const bool ended = e.firedEnded() && !endedBefore;
    if (outermost)
        e.endFiring();
    e.setBindings(nullptr);
    const bool kept = sp.end(ok) && ok;
    e.setBindings(was);
    if (ended)
        return e.fail(errors::transactionEndedInTrigger());
    return kept;
}

bool withTriggersOnce(Engine& e, const std::function<bool()>& actions)
{
    State& s = e.procedural();
    return withTriggers(e, Step(), [&] {
        const size_t from = s.captures.size();
        const std::optional<size_t> outer = std::exchange(s.heldFrom, from);
        const auto restore = qScopeGuard([&] { s.heldFrom = outer; });
        if (!actions())
            return false;
        // the notes of one trigger and event, whichever action made them, are one firing's
        std::vector<State::Capture> joined;
        for (size_t i = from; i < s.captures.size(); ++i) {
            State::Capture& c = s.captures[i];
            const auto same = std::find_if(joined.begin(), joined.end(), [&](const State::Capture& j) {
                return j.trigger == c.trigger && j.event == c.event;
            });
            if (same == joined.end()) {
                joined.push_back(std::move(c));
                continue;
            }
            std::move(c.inserted.begin(), c.inserted.end(), std::back_inserter(same->inserted));
            std::move(c.deleted.begin(), c.deleted.end(), std::back_inserter(same->deleted));
            same->touched.unite(c.touched);
        }
        s.captures.resize(from);
        std::move(joined.begin(), joined.end(), std::back_inserter(s.captures));
        return true;
    });
}

namespace {

// The columns a trigger's body asks UPDATE() of (lowercase), or *everyColumn when it reads
// COLUMNS_UPDATED(), which tells of each column.
void updatedColumns(const Toks& body, QSet<QString>* touched, bool* everyColumn)
{
    for (const Token& x : withInternalNames(body)) {
        if (x.kind == Token::Variable && x.text.startsWith(QLatin1String("@__updated_")))
            touched->insert(x.text.mid(11));
        *everyColumn = *everyColumn ||
                       (x.kind == Token::Variable && x.text.startsWith(QLatin1String("@__columns_updated")));
    }
}

// The trigger's table as stored and its columns (8197 when there is none), with the inserted and deleted
// tables there to read the body against.
bool tableOfTrigger(Engine& e, const TriggerHead& head, QString* table, std::vector<StoredColumn>* columns)
{
    *table = realTableName(e, head.table);
    if (table->isEmpty() || !storedColumns(e, *table, columns) || columns->empty())
        return e.fail(errors::invalidTriggerTable(head.table));
    // inserted and deleted are there to read the body against
    for (const bool ins : {true, false}) {
        const QString rows = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)")
                                 .arg(quoteIdent(triggerRowsTable(head.name, ins)),
                                      rowsTableColumns(e, QStringLiteral("main"), *table, *columns));
        if (!Engine::OwnStatements::exec(e, rows))
            return false;
    }
    return true;
}

// The SQLite triggers that note the trigger's rows for each of its events: after the statement's rows, or,
// for INSTEAD OF, SQLite's own INSTEAD OF on a view and on a table a BEFORE trigger that skips the row it
// takes; for UPDATE, one more for each column its body asks UPDATE() of.
bool captureTexts(Engine& e, const TriggerHead& head, const QString& table,
                  const std::vector<StoredColumn>& columns, bool instead, const QSet<QString>& touched,
                  bool everyColumn, QStringList* texts)
{
    QStringList olds;
    QStringList news;
    for (const StoredColumn& c : columns) {
        if (c.hidden != 0)
            continue;
        olds << QLatin1String("OLD.") + quoteIdent(c.name);
        news << QLatin1String("NEW.") + quoteIdent(c.name);
    }
    int part = 0;
    auto partName = [&]() {
        ++part;
        return part == 1 ? head.name : head.name + QLatin1Char('$') + QString::number(part);
    };
    QVariant kind;
    bool ok = Engine::OwnStatements::value(
        e, QStringLiteral("SELECT type FROM main.sqlite_master WHERE name = ?1"), {table}, &kind);
    const bool view = kind.toString() == QLatin1String("view");
    const QString timing = !instead ? QStringLiteral("AFTER")
                           : view   ? QStringLiteral("INSTEAD OF")
                                    : QStringLiteral("BEFORE");
    const QString action = instead && !view ? QStringLiteral("WHEN tsql_instead(%1, %2, %3) BEGIN SELECT "
                                                             "RAISE(IGNORE); END")
                                            : QStringLiteral("BEGIN SELECT tsql_capture(%1, %2, %3); END");
    for (const QString& event : head.events) {
        const QString values = event == QLatin1String("INSERT")   ? news.join(QLatin1String(", "))
                               : event == QLatin1String("DELETE") ? olds.join(QLatin1String(", "))
                                                                  : (olds + news).join(QLatin1String(", "));
        *texts << QStringLiteral("CREATE TRIGGER main.%1 %2 %3 ON %4 FOR EACH ROW ")
                          .arg(quoteIdent(partName()), timing, event, quoteIdent(table)) +
                      action.arg(quoteLiteral(head.name), quoteLiteral(event), values);
        if (event == QLatin1String("UPDATE"))
            for (const StoredColumn& c : columns)
                if (everyColumn || touched.contains(c.name.toLower()))
                    *texts << QStringLiteral(
                                  "CREATE TRIGGER main.%1 %6 UPDATE OF %2 ON %3 FOR EACH ROW BEGIN "
                                  "SELECT tsql_touched(%4, %5); END")
                                  .arg(quoteIdent(partName()), quoteIdent(c.name), quoteIdent(table),
                                       quoteLiteral(head.name), quoteLiteral(c.name.toLower()), timing);
    }
    return ok;
}

// A trigger's captures as its table's columns are now (`definition`, read under `options`): made again
// where the parts there are not those, and the tables its firing fills dropped, to be made at the next.
bool captureFollowsTable(Engine& e, const QString& parent, const QString& definition, const QString& options)
{
    LexResult lex = tokenize(definition);
    readAsSession(lex.tokens, definition, readingOfText(options));
    TriggerHead head;
    if (lex.unterminated || !readTriggerHead(lex.tokens, &head))
        return true;
    const QString table = triggersTable(e, parent, head.table);
    std::vector<StoredColumn> columns;
    if (table.isEmpty() || !storedColumns(e, table, &columns) || columns.empty())
        return true; // its table went: so does the trigger when it is next dropped or made
    QSet<QString> touched;
    bool everyColumn = false;
    updatedColumns(Toks(lex.tokens.begin() + long(head.bodyAt), lex.tokens.end()), &touched, &everyColumn);
    QStringList wanted;
    if (!captureTexts(e, head, table, columns, head.timing != QLatin1String("AFTER"), touched, everyColumn,
                      &wanted))
        return false;
    std::vector<QVariantList> parts;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' AND (name = ?1 "
                           "COLLATE " TSQL_NAMES
                           " OR substr(name, 1, length(?1) + 1) = ?1 || '$' COLLATE " TSQL_NAMES
                           ") ORDER BY name"),
            {head.name}, &parts))
        return false;
    // SQLite keeps the text from the trigger's name on, without its schema
    QStringList there;
    for (const QVariantList& p : parts)
        there << QStringLiteral("CREATE TRIGGER main.") + p.value(1).toString().mid(15);
    QStringList sortedWanted = wanted;
    sortedWanted.sort();
    there.sort();
    if (there == sortedWanted)
        return true;
    for (const QVariantList& p : parts)
        if (!e.exec(QLatin1String("DROP TRIGGER main.") + quoteIdent(p.value(0).toString())))
            return false;
    for (const QString& sql : wanted)
        if (!e.exec(sql))
            return false;
    return true;
}

} // namespace

bool capturesFollowTables(Engine& e, const QStringList& triggers)
{
    State& s = e.procedural();
    // a renamed table takes its triggers along (SQLite moves their parts): their records follow it
    std::vector<QVariantList> moved;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral("SELECT b.name, m.tbl_name FROM main.%1 b JOIN main.sqlite_master m ON m.type = "
                           "'trigger' AND m.name = b.name WHERE m.tbl_name IS NOT b.parent")
                .arg(QLatin1String(kBodies)),
            {}, &moved))
        return false;
    for (const QVariantList& m : moved) {
        QVariant ignored;
        if (!Engine::OwnStatements::value(
                e,
                QStringLiteral("UPDATE main.%1 SET parent = ?2 WHERE name = ?1").arg(QLatin1String(kBodies)),
                {m.value(0), m.value(1)}, &ignored))
            return false;
    }
    std::vector<QVariantList> rows;
    // (a body kept of a trigger dropped since is no trigger's that SQLite runs itself of the same name)
    const QString all =
        QStringLiteral(
            "SELECT b.* FROM main.%1 b WHERE EXISTS (SELECT 1 FROM main.sqlite_master m WHERE m.type = "
            "'trigger' AND m.name = b.name AND (instr(m.sql, 'tsql_capture(') > 0 OR instr(m.sql, "
            "'tsql_instead(') > 0))")
            .arg(QLatin1String(kBodies));
    const QString named =
        QStringLiteral("SELECT * FROM main.%1 WHERE name = ?1 COLLATE NOCASE").arg(QLatin1String(kBodies));
    if (triggers.isEmpty() && !Engine::OwnStatements::query(e, all, {}, &rows))
        return false;
    for (const QString& t : triggers) {
        std::vector<QVariantList> one;
        if (!Engine::OwnStatements::query(e, named, {t}, &one))
            return false;
        rows.insert(rows.end(), one.begin(), one.end());
    }
    for (const QVariantList& r : rows) {
        const QString name = r.value(0).toString();
        if (!captureFollowsTable(e, r.value(1).toString(), r.value(2).toString(), r.value(3).toString()))
            return false;
        // a firing of it reads its own still
        if (s.firingNow.contains(name.toLower()))
            continue;
        const Engine::OwnStatements own(e);
        for (const bool inserted : {true, false})
            if (!e.exec(QLatin1String("DROP TABLE IF EXISTS temp.") +
                        quoteIdent(triggerRowsTable(name, inserted))))
                return false;
    }
    return true;
}

void remakeWholeRowTriggers(Engine& e, const QString& database)
{
    bool texts = false;
    std::vector<QVariantList> rows;
    if (!layerTableKept(e, "_tsql_object_texts", &texts) ||
        (texts && !Engine::OwnStatements::query(
                      e,
                      QStringLiteral(
                          "SELECT t.name FROM main._tsql_object_texts t WHERE t.type = 'trigger' AND "
                          "instr(t.definition, '*') > 0 AND EXISTS (SELECT 1 FROM main.sqlite_master m WHERE "
                          "m.type = 'trigger' AND m.name = t.name AND instr(m.sql, 'tsql_capture(') = 0 AND "
                          "instr(m.sql, 'tsql_instead(') = 0)"),
                      {}, &rows))) {
        e.fail(SqlError{});
        return;
    }
    for (const QVariantList& r : rows) {
        const QString name = r.value(0).toString();
        QString written;
        if (!writtenTrigger(e, name, &written))
            break;
        const LexResult lex = tokenize(written);
        TriggerHead head;
        if (lex.unterminated || !readTriggerHead(lex.tokens, &head) ||
            !readsRowsWhole(Toks(lex.tokens.begin() + long(head.bodyAt), lex.tokens.end())))
            continue;
        // the trigger and its text change together; one that cannot be made stays as it was, tried again
        Savepoint made(e);
        const bool ok = dropTrigger(e, name) && e.runText(written);
        const SqlError why = e.lastError();
        if (!made.end(ok))
            e.upgradeLeftovers().append(
                QStringLiteral(
                    "%1: trigger %2 was not made again to read its table's columns as they are when "
                    "it fires (%3); it is tried again at the next open")
                    .arg(database, name, why.description));
    }
    e.fail(SqlError{});
}

bool defineTrigger(const Node& n, const QString& currentDb, Program& out, TextReading reading)
{
    const Toks& t = n.toks;
    TriggerHead head;
    if (!readTriggerHead(t, &head))
        return false;
    // INSTEAD OF runs here whatever its body: SQLite has no such trigger on tables
    const bool instead = head.timing != QLatin1String("AFTER");
    // SQLite's own triggers are read under the defaults
    if (!instead && reading.isDefault() && plainTriggerBody(t, head.bodyAt, n.source))
        return false;
    // the body is read now: a syntax error stores nothing
    const Toks pseudo = pseudoTablesOf(Toks(t.begin() + long(head.bodyAt), t.end()), head.name);
    const std::shared_ptr<const Body> parsed =
        parseBody(pseudo, 0, n.source, currentDb, DateOrder::Dmy, {}, head.name, true);
    if (parsed->compileError) {
        out.push_back(failStep(*parsed->compileError));
        return true;
    }
    const bool alter = t.front().is("ALTER");
    const bool orAlter = t.size() > 2 && t[1].is("OR") && t[2].is("ALTER");
    const QString source = n.source;
    QSet<QString> touched;
    bool everyColumn = false;
    updatedColumns(Toks(t.begin() + long(head.bodyAt), t.end()), &touched, &everyColumn);
    out.push_back(nativeStep([=](Engine& e) {
        QString type;
        const bool exists = objectExists(e, head.name, &type);
        QString table;
        std::vector<StoredColumn> columns;
        if (!tableOfTrigger(e, head, &table, &columns) || !bodyCompiles(e, *parsed))
            return false;
        if (alter && !orAlter && !exists)
            return e.fail(errors::invalidObject(head.name));
        if (!alter && !orAlter && exists)
            return e.fail(errors::objectAlreadyExists(head.name));
        Savepoint sp(e);
        QStringList captures;
        bool ok = ensureBodies(e) && (!exists || dropTrigger(e, head.name)) &&
                  (exists || makeWayForObject(e, head.name)) &&
                  captureTexts(e, head, table, columns, instead, touched, everyColumn, &captures);
        for (const QString& sql : captures)
            ok = ok && e.exec(sql);
        const Engine::OwnStatements own(e);
        QVariant ignored;
        ok = ok &&
             Engine::OwnStatements::value(
                 e,
                 QStringLiteral(
                     "INSERT OR REPLACE INTO main.%1 (name, parent, definition) VALUES (?1, ?2, ?3)")
                     .arg(QLatin1String(kBodies)),
                 {head.name, table, source}, &ignored) &&
             keepTriggerReading(e, head.name, reading);
        if (ok) {
            e.procedural().triggers = true;
            warnMissingProcedures(e, *parsed, head.name);
        }
        return sp.end(ok) && ok;
    }));
    return true;
}

} // namespace dialect::procedural
