#include "mainwindow/MaintenanceCommands.h"

#include "mainwindow/Sorvalt.h"
#include "platform/Text.h"
#include "runtime/ModuleGlobals.h"
#include "runtime/Session.h"
#include "sqltools/ScriptRunner.h"
#include "sqltools/ScriptText.h"

namespace mainwindow {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A name from the catalogue as a bracketed identifier, so no name can change the statement.
QString identificador(const QString& nombre)
{
    QString n = nombre;
    return QLatin1Char('[') + n.replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

} // namespace

MaintenanceCommands::MaintenanceCommands(runtime::Session& session, runtime::ModuleGlobals& globals,
                                         QString lineaComando)
    : session_(session), globals_(globals), lineaComando_(std::move(lineaComando))
{
}

bool MaintenanceCommands::esTablaDeMovimientos(const QString& nombre, const QString& tipo)
{
    if (tipo.compare(QLatin1String("TABLE"), Qt::CaseInsensitive) != 0)
        return false;
    return nombre.startsWith(QLatin1String("V_MV"), Qt::CaseInsensitive) ||
           nombre.startsWith(QLatin1String("MV_"), Qt::CaseInsensitive) ||
           nombre.startsWith(QLatin1String("C_MV"), Qt::CaseInsensitive);
}

const QStringList& MaintenanceCommands::tablasFijas()
{
    static const QStringList t = {
        QStringLiteral("Control_Acceso"),   QStringLiteral("Control_Mv_Calculo"),
        QStringLiteral("Em_C15"),           QStringLiteral("Em_LibroRojo"),
        QStringLiteral("aux_mayores"),      QStringLiteral("aux_mv_cpte"),
        QStringLiteral("AC_CuentasDiario"), QStringLiteral("AC_CuentasDiario_CCosto"),
        QStringLiteral("AC_Saldos"),        QStringLiteral("AC_SaldosDiario"),
        QStringLiteral("AC_SaldosLayout")};
    return t;
}

void MaintenanceCommands::VaciarMovimientos()
{
    platform::Operator& op = session_.op();
    platform::InputRequest clave;
    clave.prompt = QStringLiteral("Este proceso borrara movimientos de la base de Datos...") + kCrLf +
                   QStringLiteral("Requiere el ingreso de la clave Supervisor Brisco:");
    clave.title = QStringLiteral("Atencion!");
    clave.secret = true;
    const platform::InputAnswer a = op.input(clave);
    if (a.cancelled || !sqltools::isSupervisorCode(a.text, sqltools::supervisorCode(session_.settings()))) {
        session_.services.exit.end(0);
        return;
    }
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    const int estilo = platform::style::YesNo | platform::style::Critical | platform::style::DefaultButton2;
    const QString base = QStringLiteral("VACIAR TODOS LOS MOVIMIENTOS DE LA BASE DE DATOS..") + db.gDBName +
                         kCrLf + QStringLiteral("-CONFIRMA?");
    if (op.message(base, estilo, QStringLiteral("ATENCION!"), platform::No) != platform::Yes)
        return;
    if (op.message(QStringLiteral("VUELVA A CONFIRMAR") + kCrLf + base, estilo, QStringLiteral("ATENCION!"),
                   platform::No) != platform::Yes)
        return;

    op.showWait(QStringLiteral("Borrando movimientos"), true);
    QStringList nombres;
    {
        ado::Recordset rs;
        if (db.gCnn.OpenSchema(ado::adSchemaTables, {}, &rs).ok()) {
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString nombre = platform::text::nullSafe(rs.value(QStringLiteral("TABLE_NAME")));
                nombres << (esTablaDeMovimientos(
                                nombre, platform::text::nullSafe(rs.value(QStringLiteral("TABLE_TYPE"))))
                                ? nombre
                                : QString());
            }
            rs.Close();
        }
    }
    const int total = int(nombres.size());
    QString ultima;
    for (int i = 0; i < total; ++i) {
        if (!nombres[i].isEmpty()) {
            if (!vaciarTabla(nombres[i], i + 1, total))
                return;
            ultima = nombres[i];
        }
        session_.services.pump.processEvents();
        session_.services.pump.processEvents();
        op.setWaitLines(ultima, QString::number(i + 1) + QStringLiteral(" de ") + QString::number(total),
                        QString());
    }
    for (const QString& t : tablasFijas())
        if (!vaciarTabla(t, total, total))
            return;
    op.setWaitLines(QStringLiteral("finalizado"), QString(), QString());
    op.hideWait();
}

bool MaintenanceCommands::vaciarTabla(const QString& nombre, int posicion, int total)
{
    platform::Operator& op = session_.op();
    session_.services.pump.processEvents();
    if (op.setWaitLines(nombre, QString::number(posicion) + QStringLiteral(" de ") + QString::number(total),
                        QString())) {
        op.hideWait();
        return false;
    }
    session_.services.pump.processEvents();
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Errors& errores = db.gCnn.Errors();
    // A successful statement leaves the collection as it was: start each test from an empty one.
    errores.Clear();
    db.EjecutaConsultaSQL(QStringLiteral("TRUNCATE TABLE ") + identificador(nombre));
    if (!errores.isEmpty()) {
        errores.Clear();
        db.EjecutaConsultaSQL(QStringLiteral("DELETE ") + identificador(nombre));
    }
    if (!errores.isEmpty())
        op.message(errores.Item(0).Description, platform::style::OkOnly, QString(), platform::OK);
    return true;
}

void MaintenanceCommands::CargarDatosPorDefecto()
{
    platform::Operator& op = session_.op();
    const int r = op.message(QStringLiteral("Este proceso esta preparado para instalaciones nuevas...") +
                                 kCrLf + QStringLiteral(" - Seguro que desea continuar....?"),
                             platform::style::YesNo | platform::style::Question, QStringLiteral("Atención"),
                             platform::No);
    if (r != platform::Yes)
        return;
    if (datosPorDefault)
        datosPorDefault();
    op.message(QStringLiteral("Proceso Finalizado!"), platform::style::Question,
               QStringLiteral("Aviso al operador!!!"), platform::OK);
}

void MaintenanceCommands::Reconectar()
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    db.gCnn.Close();
    db.gOpenFlag = false;
    if (!Sorvalt::InicializaConexion(session_, lineaComando_, &globals_))
        return;
    if (verSSPanel)
        verSSPanel();
}

void MaintenanceCommands::CerrarConexion()
{
    session_.gBaseDatos().gCnn.Close();
}

} // namespace mainwindow
