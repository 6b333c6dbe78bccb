// Menu rows by role and the named steps that more than one table uses.

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace catalogues {

using dbaccess::sql::quoted;

namespace {
const QString kPrograms = QStringLiteral("Programs");
const QString kWeb = QStringLiteral("Web");
// Draws for one category before it is left without a colour.
constexpr int kColourDraws = 1000;
} // namespace

QString programOf(const platform::Settings& settings, const QString& role)
{
    return settings.text(kPrograms, role, role + QStringLiteral(".exe"));
}

QString webOf(const platform::Settings& settings, const QString& role)
{
    if (role == QLatin1String("LocalDashboard"))
        return settings.text(kWeb, role, QStringLiteral("http://localhost:5055"));
    return settings.text(kWeb, role, QStringLiteral("localhost"));
}

QString Proceso::resolve(const platform::Settings& settings) const
{
    QString out = prefix;
    if (!role.isEmpty())
        out += webRole ? webOf(settings, role) : programOf(settings, role);
    out += suffix;
    if (!suffixSetting.isEmpty())
        out += settings.text(kPrograms, suffixSetting, suffixDefault);
    return out;
}

QString MenuRow::sql(const QString& resolvedProceso) const
{
    const QString values = QStringLiteral("'KEST',") + quoted(titulo) + QLatin1Char(',') + quoted(clave) +
                           QLatin1Char(',') + quoted(nombre) + QLatin1Char(',') + quoted(imagen) +
                           QLatin1Char(',') + quoted(resolvedProceso);
    const QString eight = QStringLiteral(
        "INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO,ORDEN) VALUES(");
    switch (form) {
    case Form::Plain:
        return QStringLiteral(
                   "INSERT INTO TA_MENU (MENU,TITULO,CLAVE,NOMBRE,IMAGEN,PROCESO,HABILITADO) VALUES(") +
               values + QStringLiteral(",1)");
    case Form::WithOrder:
        return eight + values + QStringLiteral(",'1',") + quoted(orden) + QLatin1Char(')');
    case Form::WithOrderNumber:
        return eight + values + QStringLiteral(",1,") + quoted(orden) + QLatin1Char(')');
    case Form::GuardedByClave:
        return QStringLiteral("IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE = ") + quoted(clave) +
               QStringLiteral(
                   ")  INSERT INTO TA_MENU (Menu,Titulo,Clave,Nombre,Imagen,Proceso,Habilitado,ORDEN) "
                   " VALUES(") +
               values + QStringLiteral(",1,") + quoted(orden) + QLatin1Char(')');
    case Form::GuardedByTitulo:
        return QStringLiteral("IF NOT EXISTS( SELECT * FROM TA_MENU WHERE Titulo=") + quoted(titulo) +
               QStringLiteral(" AND Clave=") + quoted(clave) + QStringLiteral(") ") + eight + values +
               QStringLiteral(",1,") + quoted(orden) + QLatin1Char(')');
    }
    return {};
}

namespace forms {

namespace {

Action withTriggersOff(const QString& table, Actions body, bool stopWhenDisableFails)
{
    // Separate statements, not one batch: a failing statement inside a batch would leave the triggers off.
    return Custom{QStringLiteral("triggers off on ") + table,
                  [table, body, stopWhenDisableFails](UpdateRun& run) {
                      struct Enable {
                          UpdateRun& run;
                          const QString& table;
                          ~Enable()
                          {
                              try {
                                  run.runActions({Statement{QStringLiteral("ALTER TABLE ") + table +
                                                            QStringLiteral(" ENABLE TRIGGER ALL")}});
                              } catch (...) {
                                  // The failure that brought us here is the one to report.
                              }
                          }
                      };
                      const QString disable =
                          QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DISABLE TRIGGER ALL");
                      if (stopWhenDisableFails)
                          run.runActions({DirectStatement{disable}});
                      else
                          run.runActions({Statement{disable}});
                      const Enable enable{run, table};
                      run.runActions(body);
                  }};
}

} // namespace

Action triggersOff(const QString& table, Actions body)
{
    return withTriggersOff(table, std::move(body), /*stopWhenDisableFails=*/false);
}

Action triggersOffOrStop(const QString& table, Actions body)
{
    return withTriggersOff(table, std::move(body), /*stopWhenDisableFails=*/true);
}

Action colourWalk()
{
    return Custom{
        QStringLiteral("category colours"), [](UpdateRun& run) {
            dbaccess::DB_Dll& db = run.db();
            const QString table = QStringLiteral("V_TA_RUBROS");
            const QString field = QStringLiteral("COLOR");
            ado::Recordset rs;
            db.AbrirRecordset(QStringLiteral("SELECT * FROM V_TA_RUBROS WHERE COLOR =0 OR COLOR IS NULL"),
                              rs);
            if (rs.State() != ado::adStateOpen)
                return;
            for (; !rs.Eof(); rs.MoveNext()) {
                const QVariant id = rs.value(QStringLiteral("idRubro"));
                const QString code = platform::text::padCode(id.isNull() ? QString() : id.toString(), 4);
                // 0 is what marks a category without colour, so it is drawn again like a used one.
                QString colour;
                for (int draw = 0; draw < kColourDraws && colour.isEmpty(); ++draw) {
                    const QString drawn = QString::number(run.colourSource());
                    if (drawn != QLatin1String("0") && !db.ExisteEnTabla(table, drawn, field))
                        colour = drawn;
                }
                if (colour.isEmpty()) {
                    run.appendLine(QStringLiteral("Sin color libre para el rubro ") + code +
                                   QStringLiteral(" tras ") + QString::number(kColourDraws) +
                                   QStringLiteral(" intentos: queda sin color"));
                    continue;
                }
                run.runActions({Statement{QStringLiteral("UPDATE V_TA_RUBROS SET COLOR =") + colour +
                                          QStringLiteral(" WHERE IDRUBRO=") + quoted(code)},
                                ErrorNotice{}});
            }
        }};
}

Actions onStatistics(Actions body)
{
    return {
        Custom{QStringLiteral("VerificaConexionBQ"),
               [](UpdateRun& run) { run.statisticsOpened(ModGlobal::VerificaConexionBQ(run.session())); }},
        Guard{statisticsOpen(), std::move(body)}};
}

} // namespace forms

} // namespace catalogues
