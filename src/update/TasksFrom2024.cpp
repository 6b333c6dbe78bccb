#include "update/TasksFrom2024.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

#include <QHash>

#include <vector>

namespace update::driver_tasks {

using namespace catalogues;
using dbaccess::sql::quoted;

namespace {

using platform::text::kCrLf;

// clang-format off
const std::vector<MenuRow>& rows()
{
    static const std::vector<MenuRow> table = {
        {"D87", "D8720", "Control Archivos Escaneos", "Reportes", {"shell:", "ControlEscaneos", " "}, "D8720"},
        {"D87", "D8706", "Carga Cuarteo/Desposte", "Maestros", {"shell:", "Cuarteo", ""}, "D8706"},
        {"D87", "D8707", "Modificacion de Cuarteo/Desposte", "Maestros", {"shell:", "Cuarteo", " @ParametroAdicional =Edita;"}, "D8707"},
        {"D60", "D6052", "Avance Ventas", "Reportes", {"SHELL:", "AvanceVentas", ""}, "D6052"},
        {"D87", "D8721", "Empaque Primario", "Reportes", {"shell:", "Empaque", ""}, "D8721"},
        {"D87", "D8722", "Empaque Secundario", "Reportes", {"shell:", "Empaque", "  @ParametroAdicional=S"}, "D8722"},
        {"D87", "D8708", "Ingreso de Menudencias ", "Maestros", {"shell:", "Menudencias", "  @ParametroAdicional =Ingreso;"}, "D87030"},
        {"D87", "D8704", "Despacho de Menudencias ", "Maestros", {"shell:", "Menudencias", ""}, "D8704"},
        {"D87", "D8705", "Modificacion de Despacho de Menudencias ", "Maestros", {"shell:", "Menudencias", " @ParametroAdicional =Edita;"}, "D8705"},
        {"D60", "D604A", "Liquidacion Reparto/Vendedor", "Cobranzas", {"SHELL:", "LiquidacionReparto", ""}, "D6003"},
        {"D6000", "D6056", "Facturación de Pedidos por Lote", "RtoLote", {"SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = NP;"}, "D600014"},
        {"D45", "D45003", "Carga y Confirmación de Ordenes de Producción", "otrabajo", {"shell:", "OrdenesProduccion", " @ParametroAdicional = 2;"}, "D45003"},
        {"D6000", "D6057", "Facturación de PROFORMAS por Lote", "RtoLote", {"SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = FP;"}, "D600015"},
        {"D6000", "D6058", "Notas de Credito de FACTURAS por Lote", "RtoLote", {"SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = NC;"}, "D600016"},
        {"D87", "D8723", QStringLiteral("Reimpresión de Planilla Interna de") + QChar(0xA0) + QStringLiteral("Faena"), "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=R;"}, "D8723"},
        {"D87", "D8724", "Planilla de Stock ", "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=Stock;"}, "D8724"},
        {"D87", "D8725", "Planilla de Stock Cuarteo", "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=C;"}, "D8725"},
        {"D87", "D8726", "Planilla de Stock Empaque Secundario", "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=E;"}, "D8726"},
        {"D87", "D8727", "Trazabilidad de Tropas", "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=T;"}, "D8727"},
        {"D87", "D8728", "Consulta y Trazabilidad de Etiquetas", "Reportes", {"SHELL:", "Hacienda", " @PARAMETROADICIONAL=TE;"}, "D8728"},
        {"D6000", "D6059", "Notas de Credito de FACTURAS por Lote SIN DETALLE", "RtoLote", {"SHELL:", "VisorComprobantes", " @PARAMETROADICIONAL = NCXLOTE;"}, "D600016"},
        {"D0160", "D016030", "Importar Pedidos", "Otrabajo", {"Shell:", "ImportaComprobantes", " @PARAMETROADICIONAL=", false, "ImportProfile", "PEDIDOS"}, "D016026"},
        {"D60", "D6060", "Visor de Comprobantes Ingreso", "Reportes", {"SHELL:", "VisorIngresos", " "}, "D6060"},
        {"D6000", "D6A58", "Remitos y Presupuestos ", "Factura", {"SHELL:", "Ventas", " @ParametroAdicional= RMPR"}, "D600007"},
        {"D", "D90", "Tableros", "Logistica", {"", "", ""}, "D90"},
        {"D90", "D9010", "Compras", "Logistica", {"", "LocalDashboard", "/compras", true}, "D9010"},
        {"D90", "D9020", "Ventas", "Logistica", {"", "LocalDashboard", "/ventas", true}, "D9020"},
        {"D90", "D9030", "Stock", "Logistica", {"", "LocalDashboard", "/stock", true}, "D9030"},
        {"D90", "D9040", "Caja y Bancos", "Logistica", {"", "LocalDashboard", "/caja-bancos", true}, "D9040"},
        {"D90", "D9050", "Contabilidad", "Logistica", {"", "LocalDashboard", "/contabilidad", true}, "D9050"},
        {"D90", "D9060", "Posicion IVA", "Logistica", {"", "LocalDashboard", "/contabilidad/posicion-iva", true}, "D9060"},
        {"D6000", "D6038", "Modificacion de Presupuestos", "Factura", {"SHELL:", "Ventas", " @ParametroAdicional=ModificacionPresupuestos"}, "D600020A"},
        {"D0105", "D010512", "Carga de Catalogo de ofertas", "Articulos", {"Shell:", "CatalogoOfertas", ""}, "D010512"},
        {"D9890", "D989006", "Recupera Precios y costos borrados", "Utilidades", {"Shell:", "RecuperaPrecios", ""}, "D989006"},
    };
    return table;
}

struct Dashboard {
    const char* titulo;
    const char* clave;
    const char* nombre;
    const char* path;
};
const Dashboard kDashboards[] = {
    {"D", "D90", "Tableros", ""},
    {"D90", "D9010", "Tablero de Compras", "/compras?directo=1"},
    {"D90", "D9015", "Tablero de Compras / Articulos", "/compras/articulos?directo=1"},
    {"D90", "D9016", "Tablero de Compras / Actividad usuarios", "/compras/actividad?directo=1"},
    {"D90", "D9020", "Tablero de Ventas", "/ventas?directo=1"},
    {"D90", "D9030", "Tablero de Stock", "/stock?directo=1"},
    {"D90", "D9040", "Tablero de Caja y Bancos", "/caja-bancos?directo=1"},
    {"D90", "D9050", "Tablero de Contabilidad", "/contabilidad?directo=1"},
    {"D90", "D9060", "Tablero de Posicion IVA", "/contabilidad/posicion-iva?directo=1"},
    {"D", "D91", "Web", ""},
    {"D91", "D9101", "Conversaciones", ""},
    {"D9101", "D910101", "Conversaciones", "/conversaciones?directo=1"},
    {"D9101", "D910102", "Configuracion", "/configuracion?id=251?directo=1"},
    {"D9101", "D910103", "Plantillas", "/conversaciones/plantillas?id=251?directo=1"},
    {"D9101", "D910104", "Informes", "/conversaciones/informes?directo=1"},
    {"D9101", "D910105", "Estadisticas", "/conversaciones/estadisticas?directo=1"},
    {"D91", "D9103", "CRM Oportunidades", "/crm?directo=1"},
    {"D91", "D9105", "Ticket de Soporte", "/tickets?directo=1"},
    {"D91", "D9107", "Parte de horas", "/partes-horas?directo=1"},
    {"D91", "D9109", "Recepcion Documental", "/interfaces?directo=1"},
};

const char* const kObsoleteRows[][2] = {
    {"D010190", "Informes"},
    {"D010186", "Partes de horas"},
    {"D010182", "Reportes"},
    {"D010191", "Novedades"},
    {"D6005", "Punto de Venta"},
    {"D9815", "SyncMovil - Sincronizacion PALM"},
    {"D9803", "ZEL-PALM Control de Cargas"},
    {"D9802", "ZEL-PALM Toma de Pedidos"},
};
// clang-format on

// Statements through `DB_Dll.EjecutaConsultaSQL`, each on its own, as a step sends them.
void runEach(UpdateRun& run, const QStringList& sqls)
{
    Actions actions;
    for (const QString& sql : sqls)
        actions.push_back(Statement{sql, false});
    run.runActions(actions);
}

} // namespace

const MenuRow& driverMenuRow(const QString& clave)
{
    for (const MenuRow& row : rows())
        if (row.clave == clave)
            return row;
    throw std::out_of_range("no menu row " + clave.toStdString());
}

Action menuEntry(const QString& clave, bool ifMissing)
{
    MenuRow row = driverMenuRow(clave); // an unknown key fails when the table is built, not mid-run
    row.form = ifMissing ? MenuRow::Form::GuardedByClave : MenuRow::Form::WithOrder;
    return row;
}

void numberVehicles(UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_VEHICULOS where id  is null  or id = '' "), rs);
    if (rs.State() != ado::adStateOpen)
        return; // the layer has reported it; the step goes on to its key
    while (!rs.Eof()) {
        // Read again each time: a vehicle numbered by a sibling PATENTE raises the maximum.
        const qint64 maximum = qint64(ModGlobal::ValorNumerico(
            db.BuscaMaximo(QStringLiteral("MA_VEHICULOS"), QStringLiteral("id")).toString()));
        const qint64 number = maximum + 1;
        db.executeWith(QStringLiteral("update MA_VEHICULOS set id = @id where PATENTE = @patente"),
                       QStringLiteral("@id bigint, @patente nvarchar(4000)"),
                       {number, rs.value(QStringLiteral("PATENTE"))});
        rs.MoveNext();
    }
}

void vehicleCostCentre(UpdateRun& run)
{
    if (run.db().ExisteEnTabla(QStringLiteral("TA_CCOSTO"), QStringLiteral("V"), QStringLiteral("Codigo")))
        return;
    run.runActions({forms::sql(
        QStringLiteral("INSERT TA_CCOSTO (CODIGO, DESCRIPCION,TITULO ) VALUES ('V', 'VEHICULOS', 1) "))});
}

void vehicleAccountsKey(UpdateRun& run)
{
    ModGlobal::GrabaCfg(run.session(), QStringLiteral("CUENTAS_VEHICULOS_") + run.db().gDBName, QString(),
                        {.valorAux = QStringLiteral("42201")});
}

void clearPivarec(UpdateRun& run)
{
    const QString value =
        ModGlobal::Cfg(run.session(), QStringLiteral("PIVAREC"), nullptr, QStringLiteral("DATOS"));
    if (ModGlobal::ValorNumerico(value) > 0)
        ModGlobal::GrabaCfg(run.session(), QStringLiteral("PIVAREC"), QStringLiteral("0"),
                            ModGlobal::CfgWrite{});
}

void taskTable(UpdateRun& run)
{
    // Decided once: the script creates the table with every column, so it never also gets ORDEN added.
    if (!run.db().ExisteTablaDB(QStringLiteral("MV_TASK")))
        run.runActions({forms::script("MV_TASK.sql")});
    else
        run.runActions({forms::column("MV_TASK", "ORDEN", "int")});
}

void labelBarCodes(UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT e.id, a.IDARTICULO, a.IDUNIDAD, a.CODIGOBARRA  FROM V_MV_ETIQUETAS e "
                       "INNER JOIN V_MA_ARTICULOS a on a.IDARTICULO = e.IdArticulo  "),
        rs);
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return;
    auto text = [&rs](const char* column) {
        const QVariant v = rs.value(QString::fromLatin1(column));
        return v.isNull() ? QString() : v.toString();
    };
    // Values come from the data: each is a literal with its quotes doubled, so a quote is stored intact.
    QString batch;
    while (!rs.Eof()) {
        batch += QStringLiteral("UPDATE V_MV_Etiquetas SET CodigoDeBarra = ") +
                 quoted(text("CODIGOBARRA") + QLatin1Char(' ')) + QStringLiteral(", IdUnidad = ") +
                 quoted(text("IDUNIDAD")) + QStringLiteral(" WHERE ID = ") + quoted(text("id")) +
                 QLatin1Char(';') + kCrLf;
        rs.MoveNext();
    }
    run.runActions({forms::sql(batch), ErrorNotice{}});
}

void errorsNotice(UpdateRun& run)
{
    const ado::Errors& errors = run.db().gCnn.Errors();
    if (errors.Count() > 0)
        run.session().op().notice(errors.Item(0).Description, 0, QStringLiteral("ATENCION"), 2);
}

QString sqlD6057(const platform::Settings& settings)
{
    const QString p = driverMenuRow(QStringLiteral("D6057")).proceso.resolve(settings);
    const QStringList lines = {
        QStringLiteral("   IF EXISTS (SELECT 1 FROM TA_MENU WHERE CLAVE = 'D6057')"),
        QStringLiteral("   BEGIN"),
        QStringLiteral("       -- Si el registro existe, actualiza los campos"),
        QStringLiteral("       Update TA_MENU"),
        QStringLiteral("       SET"),
        QStringLiteral("   MENU = 'KEST',"),
        QStringLiteral("           TITULO = 'D6000',"),
        QStringLiteral("           NOMBRE = 'Facturación de PROFORMAS por Lote',"),
        QStringLiteral("           IMAGEN = 'RtoLote',"),
        QStringLiteral("           PROCESO = ") + quoted(p) + QLatin1Char(','),
        QStringLiteral("           HABILITADO = '1',"),
        QStringLiteral("           ORDEN = 'D600015'"),
        QStringLiteral("      WHERE CLAVE = 'D6057';"),
        QStringLiteral("   End"),
        QStringLiteral("   Else"),
        QStringLiteral("   BEGIN"),
        QStringLiteral("       -- Si no existe, inserta el registro"),
        QStringLiteral(
            "       INSERT INTO TA_MENU (MENU, TITULO, CLAVE, NOMBRE, IMAGEN, PROCESO, HABILITADO, ORDEN)"),
        QStringLiteral(
            "       VALUES ('KEST', 'D6000', 'D6057', 'Facturación de PROFORMAS por Lote', 'RtoLote', ") +
            quoted(p) + QStringLiteral(", '1', 'D600015');"),
        QStringLiteral("    END;"),
    };
    return lines.join(kCrLf) + kCrLf;
}

void reopenStatistics(UpdateRun& run)
{
    run.statisticsOpened(ModGlobal::VerificaConexionBQ(run.session()));
}

QString sqlLauncherReplacement(const platform::Settings& settings)
{
    const QString oldProgram = QStringLiteral("shell:") +
                               programOf(settings, QStringLiteral("InformesPersonalizados")) +
                               QLatin1Char(' ');
    const QString newProgram =
        QStringLiteral("shell:") + programOf(settings, QStringLiteral("Consultas")) + QLatin1Char(' ');
    return QStringLiteral("UPDATE TA_MENU SET Proceso = REPLACE(Proceso,") + quoted(oldProgram) +
           QLatin1Char(',') + quoted(newProgram) +
           QStringLiteral(") WHERE Clave LIKE 'D017099%' AND Proceso LIKE ") +
           quoted(QLatin1Char('%') + oldProgram + QLatin1Char('%'));
}

QStringList sqlDashboards(const platform::Settings& settings)
{
    QStringList out = {QStringLiteral("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE like 'D90%' )"),
                       QStringLiteral("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE like 'D91%' )")};
    const QString app =
        QStringLiteral("msedge --app=https://") + webOf(settings, QStringLiteral("DashboardHost"));
    for (const Dashboard& t : kDashboards) {
        MenuRow row;
        row.titulo = QString::fromUtf8(t.titulo);
        row.clave = QString::fromUtf8(t.clave);
        row.nombre = QString::fromUtf8(t.nombre);
        row.imagen = QStringLiteral("Reportes");
        row.orden = row.clave;
        out << row.sql(*t.path ? app + QString::fromUtf8(t.path) : QString());
    }
    return out;
}

QStringList sqlObsoleteMenu()
{
    QStringList out;
    for (const auto& o : kObsoleteRows)
        out << QStringLiteral("DELETE TA_MENU WHERE CLAVE = '") + QString::fromUtf8(o[0]) +
                   QStringLiteral("' AND NOMBRE = '") + QString::fromUtf8(o[1]) + QLatin1Char('\'');
    return out;
}

Actions obsoleteMenu()
{
    Actions out;
    for (const QString& sql : sqlObsoleteMenu())
        out.push_back(forms::sql(sql));
    return out;
}

Actions dashboards()
{
    return {Custom{QStringLiteral("dashboard menu rows"),
                   [](UpdateRun& run) { runEach(run, sqlDashboards(run.session().settings())); }}};
}

Actions taskCleanup()
{
    Actions out;
    for (const char* f :
         {"TA_TAREAS_BACKUP_DET.sql", "SP_RestaurarTareas.sql", "TA_MENU_EXCEPCIONES_LIMPIEZA.sql",
          "SP_LimpiarTareasNoUsadas.sql", "SP_LimpiarTareasNoUsadas_Todos.sql"})
        out.push_back(forms::scriptDrops(f));
    out.push_back(
        Custom{QStringLiteral("task clean-up"), [](UpdateRun& run) {
                   // The procedure comes from the scripts just before, which "Solo Campos nuevos"
                   // skips: without it the call would end the run, so it is left out and said.
                   ado::Recordset rs;
                   run.db().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = "
                                                          "'SP_LimpiarTareasNoUsadas_Todos'"),
                                           rs);
                   const bool counted = rs.State() == ado::adStateOpen && !rs.Eof();
                   if (counted && rs.value(0).toInt() == 0) {
                       run.appendLine(QStringLiteral(
                           "No existe SP_LimpiarTareasNoUsadas_Todos: limpieza de tareas omitida"));
                       return;
                   }
                   run.runActions({DirectStatement{
                       QStringLiteral("exec SP_LimpiarTareasNoUsadas_Todos  @Sistema = 'QELVIX',@Menu = "
                                      "'KEST',@Ejecutar = 1;")}});
               }});
    for (Action& a : obsoleteMenu())
        out.push_back(std::move(a));
    return out;
}

Action scriptWithoutExtension(const QString& name)
{
    return Custom{QStringLiteral("run script ") + name, [name](UpdateRun& run) {
                      const bool asNamed = !run.resolveScript(run.scriptPath(name)).isEmpty();
                      run.runActions({RunScript{asNamed ? name : name + QStringLiteral(".sql"), QString(),
                                                false, false}});
                  }};
}

QString sqlPriceSnapshot()
{
    return QStringLiteral(
        "IF OBJECT_ID('dbo.V_MV_PreciosSnapshot','U') IS NULL BEGIN "
        "CREATE TABLE dbo.V_MV_PreciosSnapshot (Id INT IDENTITY(1,1) NOT NULL CONSTRAINT "
        "PK_V_MV_PreciosSnapshot "
        "PRIMARY KEY, "
        "Transmision INT NOT NULL, FechaHora DATETIME NOT NULL CONSTRAINT DF_V_MV_PreciosSnapshot_FechaHora "
        "DEFAULT (GETDATE()), "
        "IdArticulo NVARCHAR(25) NOT NULL, IdLista NVARCHAR(4) NOT NULL, TipoLista NVARCHAR(4) NOT NULL, "
        "Costo MONEY NULL, Impuestos MONEY NULL, Precio1 MONEY NULL, Precio2 MONEY NULL, Precio3 MONEY NULL, "
        "Precio4 MONEY NULL, "
        "Precio5 MONEY NULL, Precio6 MONEY NULL, Precio7 MONEY NULL, Precio8 MONEY NULL, Utilidad FLOAT "
        "NULL, "
        "TasaIVA FLOAT NULL, "
        "FhUltimoCosto DATETIME NULL, Usuario NVARCHAR(50) NULL) "
        "CREATE INDEX IX_V_MV_PreciosSnapshot_Transmision ON dbo.V_MV_PreciosSnapshot (Transmision, "
        "IdArticulo) "
        "END");
}

} // namespace update::driver_tasks
