/*
 * Gives catalogue tests a fixture that runs whole catalogues, or single rows, on a fresh embedded
 * database and then inspects the result. RecordingLink sits between the session's database layer
 * and the connection, so every statement and every write of the update key is seen before it runs.
 * CatalogueTest installs that link in SetUp and builds an UpdateRun whose script runner only
 * records file names and drop flags. It also offers queries on the stored key, on columns and on
 * the log. Tally counts what a stretch of table rows asks for, and slice cuts such a stretch out
 * so runRowOf can run it alone.
 */
#pragma once

#include "runtime/DbFixture.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"
#include "update/catalogues/UpdateRun.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace catalogue_tests {

using namespace catalogues;

// Prefix of each progress line in the run's log; progress() keeps the lines that start with it.
inline const QString L = QStringLiteral("Actualizando...");
// Text of the closing line, for comparing against the log's lines.
inline const QString FIN = QStringLiteral("ACTUALIZACION FINALIZADA..");

// Reads a UTF-8 literal, so expected texts with non-ASCII letters compare equal to QString values.
inline QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// What a stretch of a table does, counted from the table itself. Work inside named functions is not seen.
struct Tally {
    int rows = 0;
    int keys = 0;
    int empty = 0;
    // Rows whose muestra flag is false.
    int withoutMuestra = 0;
    int columns = 0;
    QSet<QString> distinctColumns; // "table.column", lower case
    QSet<QString> tables;
    int scripts = 0;
    QSet<QString> scriptFiles; // lower case
    int droppingScripts = 0;
    int filteredScripts = 0;
    int runs = 0;
    QSet<QString> runFiles; // lower case
    int statements = 0;     // statements and menu rows
    int direct = 0;
    int errorNotices = 0;
    int messages = 0; // message boxes and questions
    int questions = 0;
    int settings = 0;
    int settingReads = 0;
    int tasks = 0;
    // Names of named rows, in the order met, with repeats kept.
    QStringList customs;

    // Counts each action by its kind and descends into guard and question branches, so nested
    // actions are counted too; a kind not named in the chain adds nothing.
    void add(const Actions& actions)
    {
        for (const Action& a : actions) {
            if (const auto* c = std::get_if<AddColumn>(&a.v)) {
                ++columns;
                // A column asked for twice raises columns by two but distinctColumns by one; table
                // and column are joined before lowering, so case alone never makes two entries.
                distinctColumns << (c->table + QLatin1Char('.') + c->column).toLower();
                tables << c->table.toLower();
            } else if (const auto* s = std::get_if<Script>(&a.v)) {
                ++scripts;
                scriptFiles << s->file.toLower();
                // droppingScripts counts scripts that allow drops, filteredScripts those whose
                // filter is not empty; one script can raise both.
                droppingScripts += s->dropAllowed ? 1 : 0;
                filteredScripts += s->filter.isEmpty() ? 0 : 1;
            } else if (const auto* r = std::get_if<RunScript>(&a.v)) {
                ++runs;
                runFiles << r->file.toLower();
            } else if (std::holds_alternative<Statement>(a.v) || std::holds_alternative<MenuRow>(a.v)) {
                ++statements;
            } else if (std::holds_alternative<DirectStatement>(a.v)) {
                ++direct;
            } else if (std::holds_alternative<ErrorNotice>(a.v)) {
                ++errorNotices;
            } else if (std::holds_alternative<Message>(a.v)) {
                ++messages;
            } else if (std::holds_alternative<Setting>(a.v)) {
                ++settings;
            } else if (std::holds_alternative<Task>(a.v)) {
                ++tasks;
            } else if (const auto* g = std::get_if<Guard>(&a.v)) {
                // Only guards that read a setting count as reads; the guard's own actions are
                // counted whatever its condition.
                if (g->condition.kind == Condition::Kind::SettingEquals ||
                    g->condition.kind == Condition::Kind::SettingEmpty)
                    ++settingReads;
                add(g->actions);
            } else if (const auto* q = std::get_if<Question>(&a.v)) {
                // A question counts both as a message and as a question, and then both branches
                // are counted, since the tally does not pick the answer.
                ++messages;
                ++questions;
                add(q->onYes);
                add(q->onNo);
            } else if (const auto* f = std::get_if<Custom>(&a.v)) {
                customs << f->name;
            }
        }
    }

    // Every count on one line, so a stretch is checked against its totals in one comparison.
    QString summary() const
    {
        // n takes qsizetype, so int counters and QSet sizes both go through it.
        const auto n = [](qsizetype v) { return QString::number(v); };
        // Pairs such as "columns 3/2" give requests, then distinct entries: three column requests
        // that name two table.column pairs.
        return QStringLiteral("rows ") + n(rows) + QStringLiteral(" keys ") + n(keys) +
               QStringLiteral(" empty ") + n(empty) + QStringLiteral(" withoutMuestra ") + n(withoutMuestra) +
               QStringLiteral(" columns ") + n(columns) + QLatin1Char('/') + n(distinctColumns.size()) +
               QStringLiteral(" tables ") + n(tables.size()) + QStringLiteral(" scripts ") + n(scripts) +
               QLatin1Char('/') + n(scriptFiles.size()) + QStringLiteral(" drops ") + n(droppingScripts) +
               QStringLiteral(" filtered ") + n(filteredScripts) + QStringLiteral(" runs ") + n(runs) +
               QStringLiteral(" statements ") + n(statements) + QStringLiteral(" direct ") + n(direct) +
               QStringLiteral(" notices ") + n(errorNotices) + QStringLiteral(" messages ") + n(messages) +
               QStringLiteral(" questions ") + n(questions) + QStringLiteral(" settings ") + n(settings) +
               QStringLiteral(" reads ") + n(settingReads) + QStringLiteral(" tasks ") + n(tasks) +
               QStringLiteral(" customs [") + customs.join(QStringLiteral(", ")) + QLatin1Char(']');
    }

    // The rows from the one keyed `first` to the one keyed `last`, in table order.
    static Tally of(const std::vector<Step>& steps, const QString& first, const QString& last)
    {
        Tally t;
        // Rows are chosen by table position, not by date: inside turns true at the first row whose
        // first key equals `first` and stays true. If `first` is never met, every count stays
        // zero; if `last` is never met, counting runs to the table's end.
        bool inside = false;
        for (const Step& s : steps) {
            inside = inside || s.keys.first() == first;
            if (!inside)
                continue;
            ++t.rows;
            t.keys += int(s.keys.size());
            t.empty += s.actions.empty() ? 1 : 0;
            t.withoutMuestra += s.muestra ? 0 : 1;
            t.add(s.actions);
            // Break only after the `last` row is counted, so it is included; first equal to last
            // gives one row.
            if (s.keys.first() == last)
                break;
        }
        return t;
    }
};

// Records what reaches the database through the layer: key writes and every statement text.
class RecordingLink : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        // Every statement text is kept, in order, before it runs.
        statements << sql;
        // A key write is an UPDATE or INSERT on TA_CONFIGURACION that names FECHAUPDATE; the
        // prefix test is case-sensitive and allows no leading blanks.
        if (sql.contains(QLatin1String("FECHAUPDATE")) &&
            (sql.startsWith(QLatin1String("UPDATE TA_CONFIGURACION SET VALOR")) ||
             sql.startsWith(QLatin1String("INSERT INTO TA_CONFIGURACION"))))
            ++keyWrites;
        // After it is recorded, the statement still runs on the real connection.
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    int keyWrites = 0;
    QStringList statements;
};

// A session on a new embedded database, a run whose scripts are only recorded, and an operator that gives
// every prompt its automatic answer unless a test expects it.
class CatalogueTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the session and its database exist before the link is
        // attached.
        DbRuntimeTest::SetUp();
        session.gBaseDatos().setLink(&link);
        // Not strict: prompts that a test does not expect get their automatic answers instead of
        // failing.
        ts.op.setStrict(false);
        newRun();
    }
    // Detaches the member link, so the database layer holds no pointer to it once the fixture is
    // gone.
    void TearDown() override { session.gBaseDatos().setLink(nullptr); }

    void newRun()
    {
        // Each call replaces the previous run and its log; the ran and drops lists keep their
        // entries.
        run = std::make_unique<UpdateRun>(session);
        run->scriptRunner = [this](const QString& path, const ScriptRun& how, bool& drop) {
            // Records only the file name, with "|filter" appended when the run has a filter; a
            // path ending in a.sql with filter F gives "a.sql|F". No script is executed.
            ran << QFileInfo(path).fileName() +
                       (how.filter.isEmpty() ? QString() : QLatin1Char('|') + how.filter);
            drops << drop;
        };
    }
    // Script files for every name, so the wrapper hands them to the runner.
    void stubScripts(const QStringList& names) { writeScriptStubs(names); }
    void setKey(const QString& value)
    {
        storeUpdateKey(value);
        // The counters are zeroed after the key is stored, so the counts cover only the calls that
        // follow.
        link.keyWrites = 0;
        link.statements.clear();
    }
    QString one(const QString& sql)
    {
        ado::Recordset rs;
        if (!rs.Open(sql, session.gBaseDatos().gCnn).ok())
            return QStringLiteral("<error>");
        if (rs.Eof())
            return QStringLiteral("<none>");
        return rs.value(0).isNull() ? QStringLiteral("<null>") : rs.value(0).toString();
    }
    QString key()
    {
        return one(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"));
    }
    // The run's log split on CRLF; empty pieces, such as the one after a trailing line break, are
    // dropped.
    QStringList lines() const { return run->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
    QStringList progress() const
    {
        return lines().filter(QRegularExpression(QStringLiteral("^Actualizando\\.\\.\\.")));
    }
    bool hasColumn(const char* table, const char* column)
    {
        return session.gBaseDatos().ExisteCampoDB(QString::fromLatin1(table), QString::fromLatin1(column));
    }
    void raw(const QString& sql)
    {
        // Runs SQL directly on the Qt connection, not through the layer, so it is neither recorded
        // nor counted; a failure stops the test and shows the text.
        QSqlQuery q(session.gBaseDatos().gCnn.database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // The same ultima, pregunta and noActualizar members go to every call within a test.
    void call(const Catalogue& c) { run->runCatalogue(c, ultima, pregunta, noActualizar); }
    // The row of `key` alone, from that key.
    void runRowOf(const Catalogue& full, const char* key);

    RecordingLink link;
    std::unique_ptr<UpdateRun> run;
    QStringList ran;
    QList<bool> drops;
    QString ultima;
    bool pregunta = false;
    bool noActualizar = false;
};

} // namespace catalogue_tests

namespace catalogue_tests {

// The rows from `first` to `last` of a catalogue alone: no predecessor, no pre-key row, no closing line; the
// loop ends at the next key of `last`.
inline Catalogue slice(const Catalogue& full, const QString& first, const QString& last)
{
    // Starts from a copy, so every field not reset here stays as in `full`.
    Catalogue c = full;
    c.predecessor = {};
    c.preKey.reset();
    c.closingLine = false;
    c.steps.clear();
    bool inside = false;
    for (const Step& s : full.steps) {
        inside = inside || s.keys.first() == first;
        if (!inside)
            continue;
        c.steps.push_back(s);
        if (s.keys.first() == last) {
            c.endKey = s.next;
            // The loop's bound is one day before the next key of `last`. If `last` is never
            // reached, endKey and fillBound stay as in `full`.
            c.fillBound = StepKey::parse(s.next)->addDays(-1);
            break;
        }
    }
    return c;
}

inline void CatalogueTest::runRowOf(const Catalogue& full, const char* key)
{
    // The stored key is the row's own key, so the run starts at that row.
    setKey(QString::fromLatin1(key));
    call(slice(full, QString::fromLatin1(key), QString::fromLatin1(key)));
}

} // namespace catalogue_tests
