#pragma once

#include "platform/Operator.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {
class Settings;
}

namespace catalogues {

class UpdateRun;
struct Action;
struct Catalogue;
using Actions = std::vector<Action>;
// A catalogue reached through a call (the tables are built on first use).
using CatalogueSource = std::function<const Catalogue&()>;

// `DB_Dll.VerCampoDB` with Agregar True. An invalid default means "no default".
struct AddColumn {
    QString table;
    QString column;
    QString type;
    bool nullable = true;
    QVariant defaultValue;
    bool statistics = false; // on the statistics database
};

// A script beside the program through the window's wrapper (skipped under "Solo Campos nuevos").
struct Script {
    QString file;
    bool dropAllowed = false;
    QString filter;
    bool statistics = false;
};

// A script run straight through the runner: runs under "Solo Campos nuevos" too, automatic mode or not.
struct RunScript {
    QString file;
    QString filter;
    bool dropAllowed = false;
    bool porLinea = false;
};

// The values of a statement's parameters, declared as sp_executesql declares them: a task that writes the same
// statement for each of many rows has it read once, each row's values bound (DB_Dll::executeWith).
struct BoundValues {
    QString parameters;
    QVariantList values;
};

// Through `DB_Dll.EjecutaConsultaSQL`: an error stays in the Errors collection.
struct Statement {
    QString sql;
    bool statistics = false;
    std::optional<BoundValues> bound = std::nullopt;
};

// Straight on the connection: a failure stops the run.
struct DirectStatement {
    QString sql;
    std::optional<BoundValues> bound = std::nullopt;
};

// A message box; the answer matters only in a Question.
struct Message {
    QString text;
    int style = platform::style::OkOnly;
    QString title;
};

// The operator notice with its time-out.
struct Notice {
    QString text;
    QString title;
    int style = platform::style::Information;
    int timeoutSeconds = 0;
};

// The first error of the statement just executed, if any, in a message box.
struct ErrorNotice {};

// `ModGlobal.GrabaCfg`.
struct Setting {
    QString key;
    QString value;
    QString group = QStringLiteral("DATOS");
};

// The PROCESO of a menu row: `prefix` + the program of `role` + `suffix`, resolved when the row is written
// (an installation names its programs in [Programs], default "<role>.exe"). Without a role, `prefix` +
// `suffix`.
struct Proceso {
    QString prefix{};
    QString role{};
    QString suffix{};
    bool webRole = false;    // `role` is a key in [Web]
    QString suffixSetting{}; // a [Programs] value appended after `suffix` (an import profile), if named
    QString suffixDefault{};

    QString resolve(const platform::Settings& settings) const;
};

// The program file of a family role, and the host or address of a web role.
QString programOf(const platform::Settings& settings, const QString& role);
QString webOf(const platform::Settings& settings, const QString& role);

// One TA_MENU row (MENU 'KEST') in one of the forms the catalogues write. An unguarded row is skipped when a
// row equal in MENU, CLAVE, TITULO, NOMBRE and PROCESO is there already, so repeated steps add no copies.
struct MenuRow {
    enum class Form {
        Plain,           // seven columns, HABILITADO 1, no ORDEN
        WithOrder,       // eight columns, HABILITADO '1'
        WithOrderNumber, // eight columns, HABILITADO 1
        GuardedByClave,  // inserted only when no row has the CLAVE
        GuardedByTitulo, // inserted only when no row has the TITULO and CLAVE
    };
    QString titulo;
    QString clave;
    QString nombre;
    QString imagen;
    Proceso proceso;
    QString orden;
    Form form = Form::WithOrder;

    // The statement, with PROCESO as resolved.
    QString sql(const QString& resolvedProceso) const;
    bool guarded() const { return form == Form::GuardedByClave || form == Form::GuardedByTitulo; }
};

// A statement with one role-resolved PROCESO value between two literal pieces, e.g. an UPDATE of TA_MENU
// that sets PROCESO (and NOMBRE) by role: `head` + 'PROCESO' + `tail`.
struct MenuUpdate {
    QString head;
    Proceso proceso;
    QString tail;
};

// An update task of the window (AutorizarUsuarios, CorrigeUsuarios, ...), by name.
struct Task {
    QString name;
    QStringList args;
};

// What a Guard tests; `negate` turns the answer round.
struct Condition {
    enum class Kind {
        SoloCamposNuevosClear, // the box "Solo Campos nuevos" is clear
        NotAutomatic,          // the program does not run in the automatic mode
        TableMissing,
        TableExists,
        ColumnMissing,
        ErrorsEmpty,    // the main connection's Errors hold nothing
        SettingEmpty,   // `ModGlobal.Cfg`(key, group DATOS), trimmed, is empty
        SettingEquals,  // the same, trimmed, equals `value` ignoring case
        StatisticsOpen, // the statistics database's connection is open
    };
    Kind kind = Kind::SoloCamposNuevosClear;
    QString table{};
    QString column{};
    QString key{};
    QString value{};
    bool negate = false;

    Condition operator!() const
    {
        Condition c = *this;
        c.negate = !negate;
        return c;
    }
};

// Actions run only when a condition holds.
struct Guard {
    Condition condition;
    Actions actions;
};

// A question with branches. When `noEndsCatalogue`, No leaves the catalogue at once, writes no key and
// stops the run (`NoActualizar`).
struct Question {
    QString text;
    int style = platform::style::YesNo | platform::style::Question;
    QString title;
    int automaticAnswer = platform::No;
    Actions onYes;
    Actions onNo;
    bool noEndsCatalogue = false;
};

// A log line of pieces; the piece "{key}" stands for the key of the pass.
struct LogLine {
    QStringList pieces;
};

// Writes the next key now; the actions after it run with the key already stored.
struct WriteKeyNow {};

// An irregular row, as a named function beside the table.
struct Custom {
    QString name;
    std::function<void(UpdateRun&)> run;
};

struct Action {
    using Variant =
        std::variant<AddColumn, Script, RunScript, Statement, DirectStatement, Message, Notice, ErrorNotice,
                     Setting, MenuRow, MenuUpdate, Task, Guard, Question, LogLine, WriteKeyNow, Custom>;
    template <typename T> Action(T value) : v(std::move(value)) {}
    Variant v;
};

// Whether a step's actions and its key write commit together, in one transaction. A step without one that
// is broken off between its actions and its key write runs again from its first action, so every row it
// inserts must be safe to repeat (insert only where the row is missing: menu rows, task grants, settings).
enum class Atomicity {
    Everywhere,   // one transaction on every engine: the statements all run inside one on SQL Server too
    EmbeddedOnly, // one transaction on the embedded engine; on SQL Server each statement stands alone
                  // (scripts may hold statements a transaction refuses, ALTER DATABASE above all)
    Never,        // each statement stands alone on every engine
};

struct Step {
    QStringList keys;
    QString next;
    Actions actions;
    bool muestra = false;               // the progress line before the actions (and `Pregunta`)
    std::optional<Atomicity> atomicity; // unset: the catalogue's
};

// The row that runs on a database without a key; it ends by storing the first key.
struct PreKeyRow {
    Actions actions;
    QString firstKey;
};

// Stands in the driver's pass: when the column is missing and the key is later than the step's key, the
// step of that key in `catalogue` runs once more (once a run, FECHAUPDATE untouched).
struct ColumnRule {
    QString table;
    QString column;
    QString stepKey;
    CatalogueSource catalogue;
};

// A catalogue: its steps and the frame rules in which the catalogues differ.
struct Catalogue {
    QString name;
    CatalogueSource predecessor;          // called first, with the same run variables
    bool resetsFlagsOnEntry = true;       // Pregunta cleared on entry: every catalogue but the first
    std::optional<QString> endKey;        // reached as text: the loop ends
    QDate fillBound;                      // a key matching no step moves a day while on or before it
    bool leaveAfterLastStep = false;      // the last step ends the loop in its own pass
    bool keyWriteLogs = true;             // GrabaFecha appends "Actualizando..." + key
    bool closingLine = true;              // "ACTUALIZACION FINALIZADA.." on return
    std::optional<PreKeyRow> preKey;      // the row of the empty key
    std::optional<ColumnRule> columnRule; // the driver's integrity rule on the key
    std::vector<CatalogueSource> soloCamposRestart; // replayed for their columns, once a run
    Atomicity atomicity = Atomicity::EmbeddedOnly;  // its steps', unless a step says otherwise
    std::vector<Step> steps;

    const Step* find(const QString& key) const;

    // Every pass looks its key up: the steps by their keys, trimmed and case-folded, first step first; made
    // again when the steps are not those it was made from.
    struct KeyIndex {
        const Step* steps = nullptr;
        size_t count = 0;
        QHash<QString, size_t> byKey;
    };
    mutable std::shared_ptr<const KeyIndex> keyIndex;

    // What a pass of the loop does with the key it read.
    struct Pass {
        enum class Kind {
            PreKey,  // the empty key: the row of the empty key runs and stores the first key
            Step,    // the step of the key runs and stores its next key
            FillDay, // no step: the key moves one day, to `next`
            Leave,   // the end key, or a date past the fill-in bound: the loop ends
            Invalid, // no date: the run stops
        };
        Kind kind = Kind::Leave;
        const Step* step = nullptr;
        QString next;
    };
    Pass passFor(const QString& key) const;
};

} // namespace catalogues
