#pragma once

// Short forms for the step tables. One line per form:
//
//   step("06/09/2004", "07/09/2004", {...})             a step with one key
//   step({"12/01/2020", "13/01/2020"}, "15/01/2020")     a step with several keys
//   stepMuestra("06/09/2004", "07/09/2004", {...})      the progress line first (keys as in `step`)
//   serverTransaction(step(...))                         one transaction on SQL Server too (Atomicity)
//   standsAlone(step(...))                               never wrapped in a transaction (Atomicity::Never)
//   column("V_MA_PRECIOS", "IdUnidad", "NVARCHAR(4)")   add column, nullable, no default
//   column("MV_ASIENTOS", "Conciliado", "bit", 0)       with a default (0, 1, "0", "   1": placed unquoted)
//   columnNotNull("T", "C", "int", 0)                   PermiteNulos False
//   statsColumn("T", "C", "int")                        on the statistics database
//   script("BG20040907.sql")                            `VerVistasX`, no filter, drops not allowed
//   scriptDrops("ID_TA_USUARIOS.SQL")                   the same with drops allowed
//   scriptFiltered("COMPLETO.SQL", "FMT_V_MV_CPTE")     with a filter (third argument: drops allowed)
//   statsScript("BQ_X.sql") / statsScriptDrops(...)     `VerVistasXBq` on the statistics database
//   runScript("V_TA_UNIDADNEGOCIO.SQL")                 the runner straight (runs under "Solo Campos nuevos")
//   sql("UPDATE V_MA_ARTICULOS SET ...")                `DB_Dll.EjecutaConsultaSQL`; errors stay in Errors
//   statsSql("...")                                     the same on the statistics database
//   direct("update v_mv_stock set ...")                 `gCnn.Execute`; an error stops the run
//   message("Actualizacion ... Finalizada...")          OK box; message(text, 64, "Atencion")
//   notice("text", "ATENCION", style, seconds)          the operator notice with its time-out
//   errorNotice()                                       first error of the statement before, if any
//   setting("UsaPreFactura", "SI")                      `ModGlobal.GrabaCfg` in DATOS (third argument: group)
//   menuRow(Plain, "D6080", "D608050", "Reporte ...", "Utilidades", byRole("shell:", "Clientes", " @P=E"))
//   menuRow(WithOrder, titulo, clave, nombre, imagen, "shell:x.exe", "D9010")    ORDEN last; also
//       WithOrderNumber (HABILITADO 1), GuardedByClave, GuardedByTitulo
//   menuUpdate("UPDATE TA_MENU SET PROCESO = ", byRole("Shell:", "Bancos", " @P=CTA"), " WHERE NOMBRE = 'X'")
//   task("AutorizarUsuarios", {"D6080"})                an update task of the window by name
//   when(errorsEmpty(), {...})                          guard; conditions: soloClear(), notAutomatic(),
//       tableMissing(t), tableExists(t), columnMissing(t, c), errorsEmpty(), settingEmpty(k),
//       settingEquals(k, v), statisticsOpen(); `!cond` negates
//   onStatistics({statsSql(...)})                       statistics reopened first; missing or unreadable:
//   left
//                                                       out, logged; held by another program: the run stops
//   question("text", {yes...}, {no...})                 Yes/No box, automatic answer No (title, style after)
//   stoppingQuestion("text", {yes...}, {no...})         No ends the catalogue and the run (`NoActualizar`)
//   logLine({"Actualizando...", kKey})                  a log line; kKey is the key of the pass
//   writeKeyNow()                                       the next key written now; the rest runs after it
//   custom("name", fn)                                  fn(UpdateRun&): an irregular row beside the table
//   triggersOff("MV_ASIENTOS", {sql(...)})              triggers off, the body, triggers on again always
//   colourWalk()                                        V_TA_RUBROS colours without 0 or repeats
//   joined({list1, list2})                              several action lists one after the other

#include "update/catalogues/Step.h"

#include <initializer_list>

namespace catalogues::forms {

// A text of a table: a UTF-8 literal or a QString.
struct Text {
    QString s;
    Text(const char* text) : s(QString::fromUtf8(text)) {}
    Text(const QString& text) : s(text) {}
    operator const QString&() const { return s; }
};

// One key or several.
struct Keys {
    QStringList list;
    Keys(const char* key) : list{QString::fromUtf8(key)} {}
    Keys(const QString& key) : list{key} {}
    Keys(std::initializer_list<const char*> keys)
    {
        for (const char* k : keys)
            list << QString::fromUtf8(k);
    }
};

// A column default: a whole number, or a text placed unquoted.
struct Default {
    QVariant v;
    Default() = default;
    Default(int n) : v(n) {}
    Default(const char* text) : v(QString::fromUtf8(text)) {}
    Default(const QString& text) : v(text) {}
};

// PROCESO: a literal text, or `byRole(...)`.
struct ProcesoText {
    Proceso p;
    ProcesoText(const char* text) { p.prefix = QString::fromUtf8(text); }
    ProcesoText(const QString& text) { p.prefix = text; }
    ProcesoText(Proceso proceso) : p(std::move(proceso)) {}
};

inline const char* const kKey = "{key}";

using MenuForm = MenuRow::Form;
inline constexpr MenuForm Plain = MenuForm::Plain;
inline constexpr MenuForm WithOrder = MenuForm::WithOrder;
inline constexpr MenuForm WithOrderNumber = MenuForm::WithOrderNumber;
inline constexpr MenuForm GuardedByClave = MenuForm::GuardedByClave;
inline constexpr MenuForm GuardedByTitulo = MenuForm::GuardedByTitulo;

inline Step step(Keys keys, Text next, Actions actions = {})
{
    return Step{std::move(keys.list), next.s, std::move(actions), false, {}};
}
inline Step stepMuestra(Keys keys, Text next, Actions actions = {})
{
    return Step{std::move(keys.list), next.s, std::move(actions), true, {}};
}

// The step's statements may all run inside one transaction on SQL Server as well: no script, no statement a
// transaction refuses.
inline Step serverTransaction(Step s)
{
    s.atomicity = Atomicity::Everywhere;
    return s;
}

// Never wrapped in a transaction: the step ends transactions of its own, or stores its key early so that
// what it did before a failure stays done.
inline Step standsAlone(Step s)
{
    s.atomicity = Atomicity::Never;
    return s;
}

inline Action column(Text table, Text column, Text type, Default def = {})
{
    return AddColumn{table.s, column.s, type.s, true, def.v, false};
}
inline Action columnNotNull(Text table, Text column, Text type, Default def = {})
{
    return AddColumn{table.s, column.s, type.s, false, def.v, false};
}
inline Action statsColumn(Text table, Text column, Text type, Default def = {})
{
    return AddColumn{table.s, column.s, type.s, true, def.v, true};
}

inline Action script(Text file)
{
    return Script{file.s, false, QString(), false};
}
inline Action scriptDrops(Text file)
{
    return Script{file.s, true, QString(), false};
}
inline Action scriptFiltered(Text file, Text filter, bool dropsAllowed = false)
{
    return Script{file.s, dropsAllowed, filter.s, false};
}
inline Action statsScript(Text file)
{
    return Script{file.s, false, QString(), true};
}
inline Action statsScriptDrops(Text file)
{
    return Script{file.s, true, QString(), true};
}
inline Action runScript(Text file, Text filter = "", bool dropsAllowed = false, bool byLine = false)
{
    return RunScript{file.s, filter.s, dropsAllowed, byLine};
}

inline Action sql(Text text)
{
    return Statement{text.s, false};
}
inline Action statsSql(Text text)
{
    return Statement{text.s, true};
}
inline Action direct(Text text)
{
    return DirectStatement{text.s};
}

inline Action message(Text text, int style = platform::style::OkOnly, Text title = "")
{
    return Message{text.s, style, title.s};
}
inline Action notice(Text text, Text title = "", int style = platform::style::Information,
                     int timeoutSeconds = 0)
{
    return Notice{text.s, title.s, style, timeoutSeconds};
}
inline Action errorNotice()
{
    return ErrorNotice{};
}
inline Action setting(Text key, Text value, Text group = "DATOS")
{
    return Setting{key.s, value.s, group.s};
}

inline Proceso byRole(Text prefix, Text role, Text suffix = "")
{
    Proceso p;
    p.prefix = prefix.s;
    p.role = role.s;
    p.suffix = suffix.s;
    return p;
}
inline Action menuRow(MenuForm form, Text titulo, Text clave, Text nombre, Text imagen, ProcesoText proceso,
                      Text orden = "")
{
    return MenuRow{titulo.s, clave.s, nombre.s, imagen.s, std::move(proceso.p), orden.s, form};
}
inline Action menuUpdate(Text head, Proceso proceso, Text tail)
{
    return MenuUpdate{head.s, std::move(proceso), tail.s};
}

inline Action task(Text name, std::initializer_list<const char*> args = {})
{
    QStringList list;
    for (const char* a : args)
        list << QString::fromUtf8(a);
    return Task{name.s, list};
}

inline Condition soloClear()
{
    return {.kind = Condition::Kind::SoloCamposNuevosClear};
}
inline Condition notAutomatic()
{
    return {.kind = Condition::Kind::NotAutomatic};
}
inline Condition tableMissing(Text table)
{
    return {.kind = Condition::Kind::TableMissing, .table = table.s};
}
inline Condition tableExists(Text table)
{
    return {.kind = Condition::Kind::TableExists, .table = table.s};
}
inline Condition columnMissing(Text table, Text column)
{
    return {.kind = Condition::Kind::ColumnMissing, .table = table.s, .column = column.s};
}
inline Condition errorsEmpty()
{
    return {.kind = Condition::Kind::ErrorsEmpty};
}
inline Condition settingEmpty(Text key)
{
    return {.kind = Condition::Kind::SettingEmpty, .key = key.s};
}
inline Condition settingEquals(Text key, Text value)
{
    return {.kind = Condition::Kind::SettingEquals, .key = key.s, .value = value.s};
}
inline Condition statisticsOpen()
{
    return {.kind = Condition::Kind::StatisticsOpen};
}
inline Action when(Condition condition, Actions actions)
{
    return Guard{std::move(condition), std::move(actions)};
}

inline Action question(Text text, Actions onYes, Actions onNo = {}, Text title = "",
                       int style = platform::style::YesNo | platform::style::Question)
{
    return Question{text.s, style, title.s, platform::No, std::move(onYes), std::move(onNo), false};
}
inline Action stoppingQuestion(Text text, Actions onYes, Actions onNo = {}, Text title = "",
                               int style = platform::style::YesNo | platform::style::Question)
{
    return Question{text.s, style, title.s, platform::No, std::move(onYes), std::move(onNo), true};
}

inline Action logLine(std::initializer_list<Text> pieces)
{
    QStringList list;
    for (const Text& p : pieces)
        list << p.s;
    return LogLine{list};
}
inline Action writeKeyNow()
{
    return WriteKeyNow{};
}
inline Action custom(Text name, std::function<void(UpdateRun&)> run)
{
    return Custom{name.s, std::move(run)};
}

// Disables every trigger of `table`, runs `body` as a step does, and enables them again on every path.
Action triggersOff(const QString& table, Actions body);
// The same with the disable sent straight on the connection: when it fails the run stops before `body`,
// which must not run with the triggers firing.
Action triggersOffOrStop(const QString& table, Actions body);
// V_TA_RUBROS rows whose COLOR is 0 or NULL get a drawn colour no row has yet, each update followed by an
// error notice; a row still without a free colour after a bound of draws is left as it is, with a log line.
Action colourWalk();

// Opens the statistics database again (`ModGlobal.VerificaConexionBQ`) and runs `body` when it is open. One
// that is missing or cannot be read leaves the body out with a log line saying which and why, instead of each
// action failing on a closed connection; one another program holds stops the run as a lock conflict.
Actions onStatistics(Actions body);

// Several action lists, one after the other.
inline Actions joined(std::initializer_list<Actions> lists)
{
    Actions out;
    for (const Actions& l : lists)
        out.insert(out.end(), l.begin(), l.end());
    return out;
}

} // namespace catalogues::forms
