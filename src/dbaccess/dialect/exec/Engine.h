#pragma once

// The engine: one connection's programs of steps run on SQLite, its transactions, its session and the
// errors statements leave; its members that reach later parts (compiling and running batches) are defined
// in the root's Run.cpp.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/exec/Admitted.h"
#include "dbaccess/dialect/exec/BoundValues.h"
#include "dbaccess/dialect/exec/Program.h"
#include "dbaccess/dialect/functions/HeldText.h"
#include "dbaccess/dialect/schema/Constraints.h"
#include "dbaccess/dialect/schema/GeneratedValues.h"
#include "dbaccess/dialect/schema/OwnLookup.h"
#include "dbaccess/dialect/types/ExactDecimal.h"
#include "dbaccess/dialect/types/SessionOptions.h"
#include "dbaccess/dialect/types/StoredValue.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace dialect {

class ShapeCache;
struct ChangedRows;
namespace procedural {
class State;
struct Frame;
} // namespace procedural
namespace detail {
struct Node;
struct Translator;
} // namespace detail

// Runs translated programs on one connection; the natives of the steps work through it.
class Engine {
public:
    // handle: the SQLite connection behind db when db's driver is not QSQLITE; the translated
    // statements then go through db.
    Engine(QSqlDatabase db, ServerContext context, sqlite3* handle = nullptr);
    ~Engine();

    bool install(SqlError* error);
    SqliteTsql::Result execute(const QString& tsql, const SqliteTsql::RowReader* read = nullptr,
                               const StatementValues* values = nullptr);

    // What the upgrade of a database of an earlier build (upgradeStoredForms) left as it was, one line each:
    // database, table, column, key or rowid, value and why.
    QStringList& upgradeLeftovers() { return upgradeLeftovers_; }
    // What it changed, one line each: database, table, column and how many values took their stored form.
    QStringList& upgradeChanges() { return upgradeChanges_; }
    // Whether a statement may call the function SQLite names `name`: the built-ins the layer's statements use
    // and the functions the layer defined on the connection (the database's own among them).
    bool callable(const char* name) const;

    // For natives ---------------------------------------------------------------------------
    sqlite3* handle() const { return h_; }
    // Prepares a query of one row of values (no table, no subquery) without moving its constant parts before
    // its row: SQLite would then copy each such value into the row, a long text held twice.
    int prepareOneRow(const QByteArray& utf8, sqlite3_stmt** out);
    // While it lives, the statements prepared are read as one of `bytes` bytes is (kFactoredUpTo).
    class StatementLength {
    public:
        StatementLength(Engine& e, qsizetype bytes) : e_(e), before_(e.optimizationsOff_)
        {
            e_.schemaWork_ = SchemaWork::None; // what SQLite did for the one before lends it nothing
            if (bytes > kFactoredUpTo)
                e_.turnOffOptimizations(before_ | kFactorOutConst);
        }
        ~StatementLength() { e_.turnOffOptimizations(before_); }
        StatementLength(const StatementLength&) = delete;
        StatementLength& operator=(const StatementLength&) = delete;

    private:
        Engine& e_;
        unsigned before_;
    };
    // The connection's constraints as objects (Constraints.cpp).
    ConstraintCatalogue* constraints() const { return constraints_.catalogue.get(); }
    const ServerContext& context() const { return context_; }
    SessionOptions& options() { return *options_; }
    // Runs SQLite text (one or more statements); on failure records the mapped error.
    bool exec(const QString& sql);
    bool exec(const QByteArray& utf8);
    // Runs a query with bound values and returns the first column of its first row (null
    // QVariant when there is no row; none asked: a statement run for its work); false on failure.
    bool value(const QString& sql, const QVariantList& binds, QVariant* out = nullptr);
    // Runs a query with bound values and returns every row.
    bool query(const QString& sql, const QVariantList& binds, std::vector<QVariantList>* rows);
    // The layer's own renames and drops of temporary tables (a scope's tables set aside, put back, dropped),
    // in order; false with the error of the first that fails. `whenReleased`: one a result the caller reads
    // later still reads, and those after it, are done when that is released.
    bool alterTempTables(const QStringList& statements, bool whenReleased = false);
    // Runs a nested T-SQL text (EXEC('...'), sp_executesql).
    bool runText(const QString& tsql);
    // A nested scope's run (a module, EXEC of a text): the #tables made while it runs are dropped when it
    // ends; its caller's stay and are seen inside. A #table it makes under a caller's #table's name hides
    // that one in the activation's `frame` until it ends.
    class TempTableScope {
    public:
        explicit TempTableScope(Engine& e, procedural::Frame* frame = nullptr)
            : e_(e), outer_(std::exchange(e.tempTables_, &made_)),
              outerFrame_(std::exchange(e.tempFrame_, frame))
        {
        }
        ~TempTableScope();
        TempTableScope(const TempTableScope&) = delete;
        TempTableScope& operator=(const TempTableScope&) = delete;

    private:
        Engine& e_;
        QStringList* outer_;
        procedural::Frame* outerFrame_;
        QStringList made_;
    };
    bool fail(int native, const QString& description);
    bool fail(const SqlError& e);
    const SqlError& lastError() const { return error_; }
    bool autocommit() const;
    void setRecordsAffected(qint64 n) { recordsAffected_ = n; }
    qint64 changes() const;
    // Unique savepoint names for nested natives; `seq` tells a savepoint a trigger's ROLLBACK took away.
    QString savepoint();
    int lastSavepoint() const { return savepointSeq_; }
    bool release(const QString& name, int seq, bool ok);
    // BEGIN, COMMIT, ROLLBACK and SAVE TRANSACTION (Transactions.cpp). The outermost BEGIN takes the write
    // lock at once; a nested one is a savepoint of its level, so that what a failed batch left open can be
    // given back alone. `name` is the statement's transaction or savepoint name (empty when it has none).
    bool beginTransaction(const QString& name);
    bool commitTransaction();
    bool rollbackTransaction(const QString& name);
    bool saveTransaction(const QString& name);
    // The open BEGIN TRANSACTION levels and which outermost transaction they belong to, the frame's included.
    SqliteTsql::OpenTransaction openTransaction() const;
    // The levels statements see (@@TRANCOUNT, XACT_STATE, COMMIT, ROLLBACK): those above the frame.
    int visibleLevels() const;
    // @@TRANCOUNT: the visible levels, and in a trigger of a statement that began with none the one
    // transaction the statement is.
    int tranCount() const { return visibleLevels() + (firing_.implied && !firing_.ended ? 1 : 0); }
    // The triggers of a statement fire (its savepoint `seq`, named `savepoint`), or have fired. In them
    // ROLLBACK undoes the statement with the transaction around it; the triggers go on outside it and the
    // batch ends when they are done (firedEnded()).
    void beginFiring(const QString& savepoint, int seq);
    void endFiring() { firing_ = {}; }
    bool firing() const { return !firing_.savepoint.isEmpty(); }
    bool firedEnded() const { return firing_.ended; }
    // A trigger SQLite runs itself marks its body's start and end: a statement that fails with a body begun
    // and not ended failed in its trigger.
    void nativeTriggerBody(bool begins) { nativeTriggerBodies_ += begins ? 1 : -1; }
    // Hides the levels open now from the statements that follow (a step's own transaction), or shows them
    // all again.
    void setFrame(bool on);
    // ADO's BeginTrans, CommitTrans and RollbackTrans: a level like BEGIN TRANSACTION's; its end commits or
    // rolls back that level with every level begun inside it.
    bool beginAdoTransaction();
    bool endAdoTransaction(bool commit);
    // A level around one run of a batch that may be run again, which the statements neither see nor end:
    // their BEGIN, COMMIT and ROLLBACK work on their own levels as without it. Returns its identity (0 when
    // it could not begin). Ending it keeps or undoes the run; false when it could not be undone (the batch or
    // SQLite itself ended the transaction around it) or its end failed.
    quint64 beginGuard();
    bool endGuard(quint64 id, bool keep);
    // SET XACT_ABORT: every error ends the batch and rolls back the transaction.
    void setXactAbort(bool on) { options_->xactAbort = on; }
    // The identity column of a table (empty when it has none or there is no such table), as the schema is
    // now.
    QString identityColumn(const QString& table);
    // The value of an SQLite expression, the running procedural code's variables bound (GeneratedRows.cpp).
    bool evaluate(const QString& expression, QVariant* out);
    // DBCC CHECKIDENT of a table of the main database (GeneratedRows.cpp): RESEED to `reseed`, RESEED
    // without a value (`correct`) or NORESEED (neither); its informational messages unless `quiet`.
    bool checkIdentity(const QString& table, bool correct, std::optional<qint64> reseed, bool quiet);
    // @@ERROR: the native number of the last statement's error, 0 after a statement that succeeded.
    int lastStatementError() const { return lastStatementError_; }
    void setLastStatementError(int native) { lastStatementError_ = native; }

    // FOREIGN KEY checks (ForeignKeys.cpp) a statement's rows leave for its end, when the key may hold
    // again by then (a parent deleted with the rows that reference it). Open only while runSql runs one
    // statement; outside them a row's check fails at once.
    struct KeyCheck {
        QString check;      // SQLite query with a row while the key is broken, its values ?1, ?2, ...
        QByteArray message; // the key's error, as a function gives it
        std::vector<std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>> values;
    };
    std::vector<KeyCheck>* keyChecks() const { return keyChecks_; }
    // The table the statement whose checks wait deletes from (empty unless a DELETE), and whether a key its
    // rows break is refused at once (-1: not known yet).
    const QString& checkedDelete() const { return checkedDelete_; }
    int& refusedAtOnce() { return refusedAtOnce_; }
    // A table of the database has a key the layer keeps: its statements' checks wait for their ends.
    void keysKept() { keysKept_ = true; }

    // A key move in its course (KeyMoves.cpp): while the keys of its rows are parked what they fire is not
    // noted; after it the values they held stand again for the parked ones.
    struct ParkedKeys {
        bool parking = true;
        QHash<QByteArray, QVariant> held; // by the parked value
    };
    ParkedKeys* parkedKeys() const { return parkedKeys_.get(); }
    // tsql_identity_next(increment, min, max, type): the identity of each new row of the INSERT
    // numberIdentity wrote, from identityNext_ on by the increment; 8115 outside [min, max].
    static void identityNextFunction(sqlite3_context* ctx, int, sqlite3_value** argv);
    // An identity value a trigger SQLite runs itself made: the session's @@IDENTITY after the statement that
    // fired it (GeneratedRows.cpp).
    void noteTriggerIdentity(const QVariant& value)
    {
        triggerIdentity_ = value;
        ++triggerIdentities_;
    }

    // Procedural code (procedural/) -------------------------------------------------------
    // The variables the statements run now are bound to (none outside procedural code); returns the last.
    const Bindings* setBindings(const Bindings* b)
    {
        const Bindings* was = bindings_;
        bindings_ = b;
        return was;
    }
    const Bindings* bindings() const { return bindings_; }
    // The tables standing for the running code's table variables, which no transaction holds: a rollback
    // leaves them and their rows as they are (Transactions.cpp).
    QStringList& tableVariables() { return tableVariables_; }
    // The last number each sequence handed out on this connection, which no transaction holds either: a
    // rollback that took back its record writes it again (Transactions.cpp), so no number is handed out twice.
    QHash<QString, qint64>& sequenceNumbers() { return sequenceNumbers_; }
    // The number each sequence gave the running statement's row, and the places of the statement that took
    // it (bit n: place n + 1); a place that took it already begins the next row.
    struct SequenceRow {
        qint64 number = 0;
        quint64 places = 0;
    };
    QHash<QString, SequenceRow>& sequenceRows() { return sequenceRows_; }
    // Inside TRY: every error of a statement reaches the procedural code instead of ending only it.
    int& catching() { return catching_; }
    // The function bodies running inside the statement that called them. SQLite opens no savepoint while that
    // statement writes, and a body writes only its table variables, which have no triggers and no keys.
    int& functionBodies() { return functionBodies_; }
    // The rows the running statement skipped as duplicates of a key that ignores them (message 3604 after it).
    int& duplicatesIgnored() { return duplicatesIgnored_; }
    // A statement's error as the batch takes it: kept when it ends only its statement (true: go on).
    bool statementFailed(const SqlError& error, bool raised);
    // THROW outside any TRY: its error ends the batch of every caller, whatever its number, and leaves the
    // transaction as it is (unless XACT_ABORT).
    void thrownUncaught() { thrown_ = true; }
    procedural::State& procedural();
    // The named triggers with bodies note their table's columns as they are now (after a column went).
    bool capturesFollowTables(const QStringList& triggers);
    // An informational message of the running batch (PRINT, RAISERROR of severity 10 or less).
    // A PRINT's (native 0) is cut at 8,000 characters; past a fixed amount a batch's messages are only
    // counted.
    void message(int native, const QString& text);
    void setMessageSink(SqliteTsql::MessageSink sink) { messageSink_ = std::move(sink); }
    // An uncommittable transaction (XACT_STATE() -1): an error under XACT_ABORT reached a CATCH block with a
    // transaction open. Until it is rolled back, reads only: a write or COMMIT is 3930 (Transactions.cpp).
    bool doomed() const { return doomed_; }
    void doom(bool on);
    bool attach(const QStringList& names);
    // The layer's own ATTACH and PRAGMA while a batch runs: the connection's authorizer refuses them to
    // anything else the batch sends (a script reaches no file outside its databases).
    class OwnStatements {
    public:
        explicit OwnStatements(Engine& e, bool on = true) : e_(e), on_(on) { e_.own_ += on_; }
        ~OwnStatements() { e_.own_ -= on_; }
        // One statement or look-up of the layer's own, such as one that makes an object of a name only the
        // layer writes.
        static bool exec(Engine& e, const QString& sql)
        {
            const OwnStatements own(e);
            return e.exec(sql);
        }
        static bool query(Engine& e, const QString& sql, const QVariantList& binds,
                          std::vector<QVariantList>* rows)
        {
            const OwnStatements own(e);
            return e.query(sql, binds, rows);
        }
        static bool value(Engine& e, const QString& sql, const QVariantList& binds, QVariant* out = nullptr)
        {
            const OwnStatements own(e);
            return e.value(sql, binds, out);
        }
        OwnStatements(const OwnStatements&) = delete;
        OwnStatements& operator=(const OwnStatements&) = delete;

    private:
        Engine& e_;
        int on_;
    };
    // Statements made from SQLite text a file keeps (an object remade from its saved parts at an open, an
    // ALTER or ENABLE TRIGGER): the connection's authorizer holds them as a script's, whether or not a batch
    // runs and whatever of the layer's own is open around them.
    class StoredText {
    public:
        explicit StoredText(Engine& e)
            : e_(e), own_(std::exchange(e.own_, 0)), aside_(e.h_) { ++e.storedTexts_; }
        ~StoredText()
        {
            --e_.storedTexts_;
            e_.own_ = own_;
        }
        StoredText(const StoredText&) = delete;
        StoredText& operator=(const StoredText&) = delete;

    private:
        Engine& e_;
        int own_;
        OwnLookupsAside aside_;
    };
    // The names (lower case) of the rows each catalogue view reads, written before a statement naming it: one
    // such name a statement reads no column of is no table of the database.
    void setCatalogueParts(QSet<QByteArray> names) { catalogueParts_ = std::move(names); }
    // A function of the database the layer defines on the connection after install(): statements may call it
    // by `sqlName`, SQLite's name for it; `stored` is the name it is kept under.
    void defineFunction(const char* sqlName, const QString& stored);
    // Whether `name` (any case) is one of the database's own functions the connection knows.
    bool userFunction(const QString& name) const { return userFunctions_.contains(name.toLower().toUtf8()); }
    // What the authorizer refused last on this thread, as SQL Server answers the same text; the failure that
    // follows the refusal takes it.
    static std::optional<SqlError> takeRefusal();
    // The data folder file of a database of this "server", matched without regard to case;
    // empty when there is none.
    QString databaseFile(const QString& dbName) const;
    // master, model, msdb and tempdb: the server's own, no file of it.
    static bool isServersDatabase(const QString& dbName);
    // USE: the connection's own database changes nothing; another, a file of this "server" or a system
    // database, is refused (50000: one answer wherever a switch is asked), a missing one is 911.
    bool useDatabase(const QString& dbName);

    // The server catalogue as the catalogue operations of a batch keep it open, so that operations that
    // follow one another write in one transaction. The engine ends it before any step that is not such an
    // operation and at the end of the batch.
    class HeldCatalogue {
    public:
        virtual ~HeldCatalogue() = default;
        // Makes the writes durable; false with the error when they could not be.
        virtual bool end(SqlError* error) = 0;
    };
    std::unique_ptr<HeldCatalogue>& heldCatalogue() { return heldCatalogue_; }

    // Runs what the door let through: a batch, a statement written again as it runs.
    bool run(const Admitted<Program>& admitted);
    // Steps that what the door let through holds (a routine's statements, a native step's own statements),
    // run while it runs: false with the layer's failure when nothing admitted runs, so that no program
    // translated past the door runs by this way.
    bool runHeld(const Program& steps);
    // What the door let through, running where no batch does (a routine's body, a trigger's, a function's
    // tables made as the database opens): the steps it holds run by runHeld while this is open.
    class AdmittedRun {
    public:
        template <class Made>
        AdmittedRun(Engine& e, const Admitted<Made>& admitted) : e_(e)
        {
            e_.admittedRuns_ += admitted ? 1 : 0;
            counted_ = bool(admitted);
        }
        ~AdmittedRun() { e_.admittedRuns_ -= counted_ ? 1 : 0; }
        AdmittedRun(const AdmittedRun&) = delete;
        AdmittedRun& operator=(const AdmittedRun&) = delete;

    private:
        Engine& e_;
        bool counted_;
    };
    // Runs one statement's step as a statement of its own (its triggers fire, its keys are checked, its
    // count is @@ROWCOUNT); false with its error, which the caller reports.
    bool runStatement(const Step& step);
    // Runs the statements `actions` runs (each through runStatement) as the actions of one statement, a
    // MERGE's: its triggers fire once for each action, after the last, with the rows of every one.
    bool runActions(const std::function<bool()>& actions);
    // The next statement run keeps the rows it changes in `rows`'s table there (ChangedRows.h).
    void captureNext(ChangedRows* rows) { capture_ = rows; }
    // Ends what a result the caller has not read yet keeps from being dropped.
    bool releaseRows();
    // The statement again with its values in their columns' stored forms (storedValue); empty when none
    // changes. A literal the column cannot hold fails here, or when `errorsWhenRun`, where it is run.
    // `variables`: the values the statement runs with, when it names any.
    bool typedValues(const ColumnTexts& texts, QString* sql, bool errorsWhenRun = false,
                     const Bindings* variables = nullptr);
    // SQLite finds a name in any case of its ASCII letters alone, where the server's collation holds the
    // cases of every letter one letter: a name token written in other cases of its letters past ASCII than the
    // schema keeps it takes the kept spelling before it is translated, and one the schema does not hold (an
    // alias) the spelling it has first in the text (Compiled.cpp).
    void respellNames(std::vector<Token>& tokens);
    // A function was made or dropped: the names respellNames knows are read again.
    void forgetNamesPastAscii() { namesPastAsciiSeen_.reset(); }
    // Whether a table of the database may declare a column of another collation than the layer's default: read
    // off the schema at the first compile, then set by each translation that declares one (Compiled.cpp).
    bool collatedColumns();
    void noteCollatedColumn() { collatedColumns_ = true; }
    // SQLite's name of the database's own collation, empty for the default one: read off the schema once.
    const QString& databaseCollation();
    void forgetDatabaseCollation() { databaseCollation_.reset(); }

private:
    // SQLite's optimizations the layer turns off (SQLite has no other switch for them). The Bloom filter of a
    // join through an automatic index hashes a text's bytes, so it drops rows the collation holds equal:
    // always off. Constant factoring: off for a query of one row (prepareOneRow), and for a statement longer
    // than kFactoredUpTo bytes: SQLite compares each constant it moves out with every one moved before it,
    // which grows with the square of a long CASE or chain; such a statement reads its constants at each row.
    static constexpr unsigned kBloomFilter = 0x00080000;
    static constexpr unsigned kFactorOutConst = 0x00000008;
    static constexpr qsizetype kFactoredUpTo = 16384;
    // Texts longer than this (a script's batches) come once: kept, their translations would only hold memory.
    static constexpr qsizetype kCachedTextLimit = 16 * 1024;
    unsigned optimizationsOff_ = kBloomFilter;
    void turnOffOptimizations(unsigned mask);
    // Runs translated steps (a native standing for several statements falls back to them).
    bool run(const Program& program);
    int admittedRuns_ = 0; // run(Admitted) and AdmittedRun open
    bool runSql(const Step& step);
    // A change SQLite refused because its table is a view, run through the view's query when the step can.
    bool changedThroughView(const Step& step);
    // A #table a step made inside a nested scope, kept to drop when the scope ends.
    void noteTempTable(const Step& step);
    bool runSqlOnce(const Step& step);
    // The step's text as it runs now, when that is not its own (empty: it is): its values typed, an INSERT's
    // identity rules and VALUES defaults applied (*identity: the target's identity column), a row version
    // renewed, SET ROWCOUNT's limit.
    bool textAsItRuns(const Step& step, QString* typed, QString* identity);
    // A step that returns rows, run as `typed` (empty: its own text): its result handed to the reader or kept
    // for the caller.
    bool runRows(const Step& step, const QString& typed);
    // After a statement ran: the rows it counts, the identity it made and the #table it made in a nested scope.
    bool countChanges(const Step& step, const QString& identity, bool hidden, quint64 triggerIdentities);
    // runSqlOnce with the foreign key checks its rows leave made at its end.
    bool runSqlCheckingKeys(const Step& step);
    // An UPDATE whose new key met one it had not moved yet, run again as SQL Server runs it, its unique keys
    // checked when its rows are all written (KeyMoves.cpp): its rows written apart first, the keys they move
    // parked, then the rows written; a real duplicate is 2627 or 2601 with its value. False, with the
    // statement's error kept, when the table has what its form cannot run.
    bool moveKeys(const Step& step);
    // The savepoint around such a statement (0 begins it, 1 releases it, 2 rolls back to it), its
    // statements kept prepared: every statement of a database with keys takes it.
    bool keyPoint(int step);
    // SELECT INTO: `create` is "CREATE [TEMP] TABLE target", `select` the rows it gets.
    // `types`: the SQL Server type of each computed column of the select list, where its form tells it.
    bool selectInto(const QString& create, const QString& select, const QStringList& types = {});
    // Whether text after a statement SQLite prepared holds another while a batch runs (the layer's own
    // statements aside): then it fails the batch with 102 near it, and none of the text runs.
    bool tailRefused(const char* tail, const char* end);
    // Runs SQLite text through db's driver, one statement per call.
    bool execThroughDriver(const QByteArray& utf8);
    // A column's declared type (empty when there is no such column) and what typedValues reads off it.
    struct ColumnFacts {
        QString declared;
        ColumnForm form;
        QString comparedNumber; // the number type a text beside the column converts to; empty beside no number
    };
    ColumnFacts columnFacts(const QString& table, const QString& column);
    // typedValues' steps (TypedValues.cpp).
    ColumnFacts comparedFacts(const ColumnTexts& texts, const QString& qualifier, const QString& column,
                              size_t at = size_t(-1));
    ColumnFacts slotFacts(const ColumnTexts& texts, const ColumnTexts::Slot& slot);
    bool slotEdits(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                   bool errorsWhenRun, std::vector<detail::TokenEdit>* edits);
    bool variableEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                      std::vector<detail::TokenEdit>* edits);
    bool boundEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                   std::vector<detail::TokenEdit>* edits);
    bool comparedLiteralEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                             bool text, std::vector<detail::TokenEdit>* edits);
    std::optional<bool> literalEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot,
                                    const ColumnFacts& facts, bool text, bool number, bool errorsWhenRun,
                                    std::vector<detail::TokenEdit>* edits);
    bool binaryLiteralEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                           std::vector<detail::TokenEdit>* edits);
    bool variantCompared(const ColumnTexts& texts, const ColumnTexts::Slot& slot, const ColumnFacts& facts,
                         std::vector<detail::TokenEdit>* edits);
    void variantKeyEdit(const ColumnTexts& texts, size_t from, size_t to, const QString& part,
                        std::vector<detail::TokenEdit>* edits);
    void variantValueEdit(const ColumnTexts& texts, const ColumnTexts::Slot& slot,
                          std::vector<detail::TokenEdit>* edits);
    void orderedValueEdits(const ColumnTexts& texts, bool errorsWhenRun, const Bindings* variables,
                           std::vector<detail::TokenEdit>* edits);
    // The declared type of a value a statement writes: a variable's, or its written form's; empty when neither
    // tells.
    QString writtenType(const ColumnTexts::Slot& slot, const Token& first);
    // The declared type a written value's type part (expressionTypeParts) names: a settled type, or a
    // column's; empty for any other.
    QString valueDeclaredType(const QString& part);
    // Whether the column holds no amount past a double in any of `tables` (comma-separated) that has it, and
    // one does: asked through an index on it, so false also where none serves the question.
    bool holdsNoWide(const QString& tables, const QString& column);
    // Whether an index (or the rowid) gives `from`'s rows ordered by `operand`, both as the statement writes them.
    bool orderedByIndex(const QString& from, const QString& operand);
    void extremesApart(const ColumnTexts& texts, std::vector<detail::TokenEdit>* out);
    // Whether the schema may have changed since the last call (typedValues' facts are then read afresh).
    bool schemaMoved();
    // identityColumn() right after schemaMoved() was asked.
    QString knownIdentityColumn(const QString& table);
    const IdentityFacts& knownIdentity(const QString& table);
    // An INSERT whose new rows take identity values gets them written by the layer, from the table's
    // current value by its increment and checked against the column's type; `sourceAt`: where the rows'
    // source begins in `sql`.
    bool numberIdentity(const InsertTarget& target, qsizetype sourceAt, QString* sql);
    // Identity values are in no transaction, as the server hands them out: the tables' counters a rollback
    // takes back are put forward again, and the value a failed INSERT took (`rowid`) stays taken.
    struct IdentityCounter {
        QString table;
        qint64 seq = 0;
        bool temp = false;
    };
    std::vector<IdentityCounter> identityCounters();
    void keepIdentityCounters(const std::vector<IdentityCounter>& counters);
    void keepIdentityTaken(const QString& table, qint64 rowid);
    // kSequenceQuery or kTempSequenceQuery as the table's identity needs, kept prepared.
    sqlite3_stmt* sequenceProbe(const IdentityFacts& f);
    // Around the run of an INSERT into `table` (none: no table with an identity): the row it wrote last,
    // told apart from any before, stays taken when the statement fails (failed()).
    class IdentityTaken {
    public:
        IdentityTaken(Engine& e, const QString* table);
        ~IdentityTaken();
        IdentityTaken(const IdentityTaken&) = delete;
        IdentityTaken& operator=(const IdentityTaken&) = delete;
        void failed() { failed_ = true; }

    private:
        Engine& e_;
        const QString* table_;
        qint64 before_ = 0;
        bool failed_ = false;
    };
    // The row version column of a table of the main database (empty: none). A table without one is known
    // until another connection writes or this one runs a text that makes one (rowVersionsMayAppear); one
    // with it until the schema moves (forgetRowVersions).
    QString knownRowVersion(const QString& table);
    void rowVersionsMayAppear(const QByteArray& utf8);
    void forgetRowVersions();
    // SQL Server's identity rules for an INSERT into a table whose identity column is `identity`: a value
    // for it only under SET IDENTITY_INSERT ON (544), and then only in a column list (8101, 545); a
    // statement naming no columns writes the others. `sql` is the statement, given a column list when needed.
    bool identityRules(const InsertTarget& target, const QString& identity, QString* sql);
    // Each DEFAULT of an INSERT's VALUES rows in `sql` made its column's default, NULL where the column has
    // none; the identity column `identity` takes none (339).
    bool valuesDefaults(const InsertTarget& target, const QString& identity, QString* sql);
    // Whether a statement still reads rows (a result the caller reads later).
    bool busyStatement() const;
    // Drops the catalogue views made for a step once no statement reads them any more.
    void dropCatalogViewsWhenIdle();
    // `statement`: the text SQLite was given, when a failure to read it should name its end.
    SqlError lastSqliteError(int missingNative, const QString& statement = QString()) const;
    bool identityExhausted() const;
    // A batch's text as the door let it through (or its refusal), from the caches or read now.
    Admitted<Program> compiled(const QString& tsql);
    // The main schema's names that hold a letter past ASCII (objects, indexes, columns of tables and views),
    // by their case-folded form, as its generation now keeps them.
    const QHash<QString, QStringList>& namesPastAscii();
    // The same of the session's #tables and their columns, as the main and temp schemas' generation keeps
    // them.
    const QHash<QString, QStringList>& tempNamesPastAscii();
    // A long batch run as it is read, a few hundred statements at a time, so that its tokens and steps are
    // never all held (LongBatch.cpp); `ok` as run() answers. False, with nothing done, when the batch has to
    // be read whole first (anything but plain statements, or a compile error, which runs none of it).
    bool runLongBatch(const QString& tsql, bool* ok);
    struct LongRun;
    // One statement of a long batch, translated, then run or compiled as the run stands; false when the
    // statements read after it are not taken (the batch ended or failed, or must be read whole).
    bool runLongStatement(const QString& tsql, const detail::Node& n, const platform::sql::LexPosition& place,
                          bool lastOfText, LongRun& r);
    // Whether the batch compiles from `from` to its end, as read by `reading` from there (nothing runs).
    bool longBatchCompilesOn(const QString& tsql, const platform::sql::LexPosition& from,
                             detail::Translator reading, bool first);
    // Takes back all a long batch's run did, for the batch to be read whole.
    void undoLongBatch(quint64 guard, const SessionOptions& before, int lastErrorBefore);
    // A batch's steps (Run.cpp): the state of the last one cleared; its program run (`began`: it compiled),
    // what it throws failing it; what it leaves ended (its statements, catalogue, transactions), `ok` as it
    // stands then; its messages, rows and errors handed to the caller.
    void startBatch();
    bool runBatch(const QString& tsql, bool* began, const StatementValues* values);
    bool endBatch(bool ok, bool began, const std::vector<quint64>& levelsAtStart);
    void batchResult(const QString& tsql, SqliteTsql::Result& result);
    // Ends the held catalogue; on failure records its error when `report`.
    bool endHeldCatalogue(bool report);
    // The identities of the open levels, outermost first.
    std::vector<quint64> openLevels() const;
    // After a failed batch: rolls back the transactions it began and left open (the levels not among those
    // open when it began); true when there were any.
    bool giveBackOpenTransactions(const std::vector<quint64>& levelsAtStart);
    // Forgets the levels when SQLite ended the transaction itself (a failure that rolls back).
    void dropEndedLevels();
    // Runs SQLite's ROLLBACK or ROLLBACK TO, the table variables' tables kept as they are.
    bool rollbackSqlite(const QString& sql);
    // Rolls back everything and forgets the levels and savepoints.
    bool rollbackAll();
    // Rolls back the levels from `first` (0: everything) and forgets them and the savepoints made in them.
    bool rollbackFrom(size_t first);
    // How many of the open levels are the frame's.
    size_t frameLevels() const;
    // The outermost and innermost levels statements see (tranLevels_.size() when none).
    size_t firstVisible() const;
    size_t lastVisible() const;
    // After a statement: the layer's levels must say what SQLite holds. A transaction open without a level
    // is rolled back and the statement fails; a transaction that ended without the layer drops its levels.
    bool levelsAgree();
    // One statement of a batch; false when the batch ends there. An error that ends only its statement is
    // kept and the batch goes on.
    bool runStep(const Step& step);
    // The steps [first, last] of one statement, in a savepoint: a step that fails undoes those before it
    // and none after it runs.
    bool runStatementSteps(const Step* first, const Step* last);
    // What runStep runs before a step (false ends the batch) and the step's own work (false: it failed).
    bool stepReady(const Step& step);
    bool stepWork(const Step& step);
    // Compiles a batch of more than one statement before any of it runs, as SQL Server does: every SQLite
    // statement is prepared and kept for its turn; a syntax error fails the batch (false, nothing ran), and a
    // statement that names what the batch has not made yet is prepared again at its turn.
    bool compileBatch(const Program& program);
    bool compileSteps(const Program& program);
    // Prepares SQLite text for compileBatch; `keep` holds its statement when it is one and `keep` is given.
    bool compileText(const Step& step, const QByteArray& utf8, bool keep);
    // Whether a program is one SQL statement, beside steps that do nothing: compiled at its turn.
    static bool loneSql(const Program& program);
    // Runs a statement compileBatch kept for the step (finalized after); false without one or on failure,
    // `found` telling the two apart.
    bool runKept(const Step& step, bool* found, QVariant* firstValue = nullptr);

    std::vector<SqlError> messages_;
    SqliteTsql::MessageSink messageSink_;
    size_t messageCount_ = 0; // kept or handed to the sink in this batch
    qsizetype messageChars_ = 0;
    qint64 droppedMessages_ = 0;
    // The batch's messages end: a note of those it did not keep, and the count starts again.
    void endMessages();
    QSqlDatabase db_;
    ServerContext context_;
    std::shared_ptr<SessionOptions> options_ = std::make_shared<SessionOptions>();
    sqlite3* h_ = nullptr;
    bool throughDriver_ = false;
    QHash<QString, Admitted<Program>> cache_;
    QHash<QString, QStringList> namesPastAscii_;
    std::optional<quint64> namesPastAsciiSeen_; // the schema generation namesPastAscii_ was read at
    std::optional<bool> collatedColumns_;
    std::optional<QString> databaseCollation_;
    QHash<QString, QStringList> tempNamesPastAscii_;
    std::optional<quint64> tempNamesSeen_;
    std::shared_ptr<ShapeCache> shapes_; // made at the first compile (Run.cpp)
    QSet<QString> attached_;
    SqlError error_;
    qint64 recordsAffected_ = -1;
    std::unique_ptr<QSqlQuery> rows_;
    // Long texts a query through the driver binds where they are held, lent until the batch ends.
    std::vector<Utf8Text> lentToDriver_;
    ChangedRows* capture_ = nullptr;
    const SqliteTsql::RowReader* read_ = nullptr; // the running batch's reader of result sets, if any
    std::vector<ResultColumn> rowColumns_;
    // An open BEGIN TRANSACTION level: its identity (new for every BEGIN on this connection), the SQLite
    // savepoint it made (empty for the outermost, which is SQLite's own transaction, unless it began inside
    // one begun otherwise on the connection) and its name.
    struct TranLevel {
        quint64 id = 0;
        QString savepoint;
        QString name;
        bool guard = false; // a batch guard's: statements neither count nor end it
    };
    std::vector<TranLevel> tranLevels_; // outermost first
    // SAVE TRANSACTION points, oldest first: the T-SQL name (case-sensitive, as on SQL Server), the SQLite
    // savepoint and how many levels were open when it was made.
    struct SavedPoint {
        QString name;
        QString savepoint;
        size_t levels = 0;
    };
    std::vector<SavedPoint> savedPoints_;
    quint64 tranSeq_ = 0;
    quint64 frameTop_ = 0; // the frame's innermost level (0: no frame)
    quint64 adoLevel_ = 0; // the level ADO's BeginTrans began (0: none)
    int lastStatementError_ = 0;
    // The errors of the batch's statements that ended only their statement, in order.
    std::vector<SqlError> statementErrors_;
    int savepointSeq_ = 0;
    int ownSavepoints_ = 0; // savepoints of natives open now
    // The statement whose triggers fire now and the savepoints (sequence numbers, both ends included) a
    // ROLLBACK in them took away.
    struct Firing {
        QString savepoint;
        int seq = 0;
        bool implied = false; // it began with no visible level
        bool ended = false;   // a ROLLBACK in its triggers undid it
    };
    Firing firing_;
    std::pair<int, int> cancelled_{1, 0};
    bool rollbackInTrigger();
    std::unique_ptr<HeldCatalogue> heldCatalogue_;
    // The column facts typedValues reads, as asked (names as written), until the schema changes.
    QHash<std::pair<QString, QString>, ColumnFacts> columnFacts_;
    QHash<QString, QStringList> columnOrders_;
    QHash<QString, IdentityFacts> identities_; // by lower-case table name
    QHash<QString, QString> rowVersions_;      // by lower-case table name
    qint64 rowVersionsData_ = -1;              // other connections' commits as they were last seen
    quint64 seenSchema_ = 0;                   // the schema's generation (SchemaWatch) schemaMoved last saw
    // A table's row version column, asked of SQLite's schema (kept prepared: UPDATEs ask it often).
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> rowVersionProbe_{nullptr, nullptr};
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> dataVersionProbe_{nullptr, nullptr};
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> sequenceProbe_{nullptr, nullptr}; // kSequenceQuery
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> tempSequenceProbe_{nullptr, nullptr};
    // The identity the next new row of the INSERT running now takes when the layer numbers them.
    __int128 identityNext_ = 0;
    bool catalogViewsMade_ = false;
    QStringList upgradeLeftovers_;
    QStringList upgradeChanges_;
    // The statements of the running batch compiled before it began, by step; each is finalized once run.
    using KeptStatement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    KeptStatement withParameters(const QString& sql);
    std::unordered_map<const Step*, KeptStatement> kept_;
    // holdsNoWide's question of a table's column, until the schema changes; null where no index serves it.
    std::map<std::pair<QString, QString>, KeptStatement> wideProbes_;
    QHash<std::pair<QString, QString>, bool> indexOrders_; // orderedByIndex's answers, until the schema changes
    // The error that ended the batch came up while it ran, not from its compilation or one of the layer's
    // refusals: only such an error makes XACT_ABORT roll the transaction back.
    bool failedRunning_ = false;
    // A trigger's body failed under its implied XACT_ABORT: the statement that fired it ends the batch, and the
    // batch's end rolls back the transaction around it.
    bool failedInTrigger_ = false;
    // XACT_ABORT (or a trigger's body) made the last error statementFailed saw end the batch
    bool endedBatch_ = false;
    bool thrown_ = false;
    bool abortsTransaction_ = false;
    int nativeTriggerBodies_ = 0;
    // The connection's constraint catalogue, whose kept statement goes with the engine.
    ConstraintCatalogueHolder constraints_;
    const Bindings* bindings_ = nullptr;
    QStringList tableVariables_;
    QHash<QString, qint64> sequenceNumbers_;
    QHash<QString, SequenceRow> sequenceRows_;
    void keepSequenceNumbers();
    std::vector<KeyCheck>* keyChecks_ = nullptr;
    QString checkedDelete_;
    int refusedAtOnce_ = -1;
    bool keysKept_ = false;
    std::unique_ptr<ParkedKeys> parkedKeys_;
    QVariant triggerIdentity_;
    quint64 triggerIdentities_ = 0;
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> keyPoints_[3] = {
        {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
    int catching_ = 0;
    int functionBodies_ = 0;
    int duplicatesIgnored_ = 0;
    bool doomed_ = false;
    bool denied_ = false; // a write refused in a doomed transaction
    static int doomedWrites(void* self, int action, const char* a, const char* b, const char* db,
                            const char*);
    // The connection's authorizer: the doomed transaction's refusals, and what a batch may not run itself
    // (Authorizer.cpp).
    static int authorize(void* self, int action, const char* a, const char* b, const char* db,
                         const char* inner);
    // Whether a statement derived from a script may take the action; the refusal's answer is kept when not.
    bool scriptMay(int action, const char* a, const char* b, const char* db, const char* inner);
    std::string droppedTable_; // the table a statement drops last, whose triggers go with it
    int storedTexts_ = 0;      // StoredText open
    // What SQLite's work on the schema for the statement being prepared may touch of its own tables: the rows
    // of the object it makes or drops (until a query of the statement's begins) or alters, or one's number.
    enum class SchemaWork { None, RowWritten, OfObject, Altering };
    SchemaWork schemaWork_ = SchemaWork::None;
    QSet<QByteArray> catalogueParts_;
    bool catalogueRows(const char* name) const;
    int batches_ = 0;                   // execute() running
    QStringList* tempTables_ = nullptr; // the running nested scope's #tables (none at a batch's own level)
    procedural::Frame* tempFrame_ = nullptr; // and its activation, when it has one
    QStringList tempTableEnds_;              // what alterTempTables left until a result is released
    // A #table the step makes over a caller's of that name is the scope's activation's own (*hidden), not
    // one to note; false with the error when the caller's cannot be set aside.
    bool hideCallersTempTable(const Step& step, bool* hidden);
    // Identity values made by inserts in any scope: how many statements made one, and the last.
    quint64 identitiesMade_ = 0;
    QVariant identityMade_;
    int own_ = 0; // OwnStatements open
    // The functions the layer defined on the connection (lower case): with the built-ins its statements use,
    // all a statement of a batch may call.
    QSet<QByteArray> layerFunctions_;
    QSet<QByteArray> userFunctions_; // the database's own, among them
    // The names of the functions defined on the connection now that are not SQLite's built-ins.
    QSet<QByteArray> definedFunctions() const;
    // Those of a connection as it was opened, before the layer's.
    QSet<QByteArray> functionsAtOpen() const;
    std::shared_ptr<procedural::State> procedural_;
    // A statement with bound variables: prepared once for its text and run again (loops).
    bool execBound(const QByteArray& utf8);
    // A batch's INSERT, UPDATE or DELETE: run as the statement prepared for its shape, its literals bound,
    // where it has one; else as exec runs it.
    bool execShaped(const QByteArray& utf8);
    ShapedText shaped_;
    std::unordered_map<QByteArray, KeptStatement> shapedStatements_;
    std::map<QByteArray, KeptStatement> boundStatements_;
    // A query whose rows the caller reads, its variables bound through QSQLITE, not written into its text;
    // *bound false when a value could not be given (the error is set).
    bool queryBound(QSqlQuery& query, const QString& sql, bool* bound);
    bool queryPositional(QSqlQuery& query, const QString& sql, bool* bound);
    bool queryExpanded(QSqlQuery& query, const QString& sql, bool* bound);
};

// The column names of a table or view, in order (a #table's or table variable's: of the connection).
QStringList tableColumns(Engine& e, const QString& table);
// An INSERT's text with its VALUES rows' DEFAULT words NULL, as SQLite reads it before the columns'
// defaults are put there (Engine::valuesDefaults).
QString defaultsAsNull(QString sql);

// A statement's text with its bound values written in, as a failure reads the values it names.
QString expandedText(sqlite3_stmt* st);

// A double-quoted token is a name on the connection, in every statement: SQLite's fallback that reads a
// name matching no column as a text is off, so a misspelt name is an error, as on SQL Server.
void doubleQuotesAreNames(sqlite3* h);

// A savepoint that rolls back when it goes out of scope before end().
class Savepoint {
public:
    explicit Savepoint(Engine& e) : e_(e), name_(e.savepoint()), seq_(e.lastSavepoint()) {}
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    // Keeps the work when ok, else rolls it back; false when anything failed.
    bool end(bool ok);
    const QString& name() const { return name_; }
    int seq() const { return seq_; }

private:
    Engine& e_;
    QString name_;
    int seq_ = 0;
    bool done_ = false;
};

// @@TRANCOUNT and XACT_STATE() of the engine's levels, and the marks of a trigger body SQLite runs itself
// (Transactions.cpp).
bool registerTransactionFunctions(Engine& e);
// The first and last statements of the body of a trigger SQLite runs itself: a statement that fails between
// them fails in the trigger, which ends the batch and rolls back the transaction as a trigger body of ours does.
inline constexpr const char* kNativeTriggerBegins = "SELECT tsql_trigger_begins()";
inline constexpr const char* kNativeTriggerEnds = "SELECT tsql_trigger_ends()";
// tsql_identity_made, which a trigger SQLite runs itself calls after an INSERT into a table with an identity
// (GeneratedRows.cpp).
bool registerIdentityNotes(Engine& e);
// tsql_park, which parks a key a move writes (KeyMoves.cpp).
bool registerKeyMoves(Engine& e);

} // namespace dialect
