#pragma once

#include "platform/Operator.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace catalogues {

class UpdateRun;
struct Action;
using Actions = std::vector<Action>;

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

// Through `DB_Dll.EjecutaConsultaSQL`: an error stays in the Errors collection.
struct Statement {
    QString sql;
    bool statistics = false;
};

// Straight on the connection: a failure stops the run.
struct DirectStatement {
    QString sql;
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

// One TA_MENU row (MENU 'KEST') in one of the forms the catalogues write.
struct MenuRow {
    enum class Form {
        Plain,           // seven columns, HABILITADO 1, no ORDEN
        WithOrder,       // eight columns, HABILITADO '1'
        GuardedByClave,  // inserted only when no row has the CLAVE
        GuardedByTitulo, // inserted only when no row has the TITULO and CLAVE
    };
    QString titulo;
    QString clave;
    QString nombre;
    QString imagen;
    QString proceso;
    QString orden;
    Form form = Form::WithOrder;

    QString sql() const;
};

// An update task of the window (AutorizarUsuarios, CorrigeUsuarios, ...), by name.
struct Task {
    QString name;
    QStringList args;
};

// Actions run only when a condition holds.
struct Guard {
    enum class Condition { SoloCamposNuevosClear, NotAutomatic, TableMissing, TableExists, ColumnMissing };
    Condition condition = Condition::SoloCamposNuevosClear;
    QString table;
    QString column;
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
                     Setting, MenuRow, Task, Guard, Question, LogLine, WriteKeyNow, Custom>;
    template <typename T> Action(T value) : v(std::move(value)) {}
    Variant v;
};

// Short forms for the tables.
inline Action columna(const QString& table, const QString& column, const QString& type,
                      const QVariant& defaultValue = {}, bool nullable = true)
{
    return AddColumn{table, column, type, nullable, defaultValue, false};
}
inline Action script(const QString& file, bool dropAllowed = false)
{
    return Script{file, dropAllowed, QString(), false};
}
inline Action sentencia(const QString& sql)
{
    return Statement{sql, false};
}

struct Step {
    QStringList keys;
    QString next;
    Actions actions;
    bool muestra = false; // the progress line before the actions (and `Pregunta`)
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
    const struct Catalogue& (*catalogue)() = nullptr;
};

// A catalogue: its steps and the frame rules in which the catalogues differ.
struct Catalogue {
    QString name;
    const Catalogue& (*predecessor)() = nullptr;
    bool resetsPregunta = true;           // every catalogue but the first
    std::optional<QString> endKey;        // reached as text: the loop ends
    QDate fillBound;                      // a key matching no step moves a day while on or before it
    bool leaveAfterLastStep = false;      // the last step ends the loop in its own pass
    bool grabaFechaLogs = true;           // GrabaFecha appends "Actualizando..." + key
    bool closingLine = true;              // "ACTUALIZACION FINALIZADA.." on return
    std::optional<PreKeyRow> preKey;      // the row of the empty key
    std::optional<ColumnRule> columnRule; // the driver's integrity rule on the key
    std::vector<const Catalogue& (*)()> soloCamposRestart; // replayed for their columns, once a run
    std::vector<Step> steps;

    const Step* find(const QString& key) const;
};

} // namespace catalogues
