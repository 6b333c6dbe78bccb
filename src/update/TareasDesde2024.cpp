/*
 * Defines the update tasks that write menu rows into TA_MENU, plus a few one-off data and
 * configuration fixes for an update run. Menu rows come from two static tables. menu() turns
 * filas() entries into MenuRow actions, with PROCESO built by proceso() from the Programs and Web
 * settings. kTableros feeds the dashboard rows that sqlTableros() rewrites as one block. Tasks
 * either build SQL text or take an UpdateRun, using its db() and session() and passing further
 * actions to runActions. Actions from menu() and tableros() read settings when they run, not when
 * they are built.
 */
#include "update/TareasDesde2024.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Settings.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"
#include "update/catalogues/UpdateRun.h"

#include <QHash>

#include <vector>

namespace update::tareas {

using namespace catalogues;
using dbaccess::sql::quoted;

namespace {

// Settings sections: launcher programs are looked up under Programs, web hosts under Web.
const QString kProgramas = QStringLiteral("Programs");
const QString kWeb = QStringLiteral("Web");
const QString kCrLf = QStringLiteral("\r\n");

// clang-format off
const std::vector<FilaMenu>& filas()
{
    // Built on first call and kept for the program's life, so menu() can hold references into it.
    // Each entry reads key, parent title, name, image and order, then the launcher prefix, the
    // settings role and the trailing text that proceso() joins; a final true marks a web role.
    // Keys must stay distinct, since filaMenu() returns the first match. Example: D8720 gives
    // "shell:" + programa("ControlEscaneos") + " ". A row with an empty role, such as D90, gets
    // prefix plus tail, here empty. The D8723 name holds a non-breaking space.
    static const std::vector<FilaMenu> tabla = {
        {"D8720", "D87", "Control Archivos Escaneos", "Reportes", "D8720", "shell:", "ControlEscaneos", " "},
        {"D8706", "D87", "Carga Cuarteo/Desposte", "Maestros", "D8706", "shell:", "Cuarteo", ""},
        {"D8707", "D87", "Modificacion de Cuarteo/Desposte", "Maestros", "D8707", "shell:", "Cuarteo", " @ParametroAdicional =Edita;"},
        {"D6052", "D60", "Avance Ventas", "Reportes", "D6052", "SHELL:", "AvanceVentas", ""},
        {"D8721", "D87", "Empaque Primario", "Reportes", "D8721", "shell:", "Empaque", ""},
        {"D8722", "D87", "Empaque Secundario", "Reportes", "D8722", "shell:", "Empaque", "  @ParametroAdicional=S"},
        {"D8708", "D87", "Ingreso de Menudencias ", "Maestros", "D87030", "shell:", "Menudencias", "  @ParametroAdicional =Ingreso;"},
        {"D8704", "D87", "Despacho de Menudencias ", "Maestros", "D8704", "shell:", "Menudencias", ""},
        {"D8705", "D87", "Modificacion de Despacho de Menudencias ", "Maestros", "D8705", "shell:", "Menudencias", " @ParametroAdicional =Edita;"},
        {"D604A", "D60", "Liquidacion Reparto/Vendedor", "Cobranzas", "D6003", "SHELL:", "LiquidacionReparto", ""},
        {"D6056", "D6000", "Facturación de Pedidos por Lote", "RtoLote", "D600014", "SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = NP;"},
        {"D45003", "D45", "Carga y Confirmación de Ordenes de Producción", "otrabajo", "D45003", "shell:", "OrdenesProduccion", " @ParametroAdicional = 2;"},
        {"D6057", "D6000", "Facturación de PROFORMAS por Lote", "RtoLote", "D600015", "SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = FP;"},
        {"D6058", "D6000", "Notas de Credito de FACTURAS por Lote", "RtoLote", "D600016", "SHELL:", "FacturacionLote", " @PARAMETROADICIONAL = NC;"},
        {"D8723", "D87", QStringLiteral("Reimpresión de Planilla Interna de") + QChar(0xA0) + QStringLiteral("Faena"), "Reportes", "D8723", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=R;"},
        {"D8724", "D87", "Planilla de Stock ", "Reportes", "D8724", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=Stock;"},
        {"D8725", "D87", "Planilla de Stock Cuarteo", "Reportes", "D8725", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=C;"},
        {"D8726", "D87", "Planilla de Stock Empaque Secundario", "Reportes", "D8726", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=E;"},
        {"D8727", "D87", "Trazabilidad de Tropas", "Reportes", "D8727", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=T;"},
        {"D8728", "D87", "Consulta y Trazabilidad de Etiquetas", "Reportes", "D8728", "SHELL:", "Hacienda", " @PARAMETROADICIONAL=TE;"},
        {"D6059", "D6000", "Notas de Credito de FACTURAS por Lote SIN DETALLE", "RtoLote", "D600016", "SHELL:", "VisorComprobantes", " @PARAMETROADICIONAL = NCXLOTE;"},
        {"D016030", "D0160", "Importar Pedidos", "Otrabajo", "D016026", "Shell:", "ImportaComprobantes", " @PARAMETROADICIONAL="},
        {"D6060", "D60", "Visor de Comprobantes Ingreso", "Reportes", "D6060", "SHELL:", "VisorIngresos", " "},
        {"D6A58", "D6000", "Remitos y Presupuestos ", "Factura", "D600007", "SHELL:", "Ventas", " @ParametroAdicional= RMPR"},
        {"D90", "D", "Tableros", "Logistica", "D90", "", "", ""},
        {"D9010", "D90", "Compras", "Logistica", "D9010", "", "LocalDashboard", "/compras", true},
        {"D9020", "D90", "Ventas", "Logistica", "D9020", "", "LocalDashboard", "/ventas", true},
        {"D9030", "D90", "Stock", "Logistica", "D9030", "", "LocalDashboard", "/stock", true},
        {"D9040", "D90", "Caja y Bancos", "Logistica", "D9040", "", "LocalDashboard", "/caja-bancos", true},
        {"D9050", "D90", "Contabilidad", "Logistica", "D9050", "", "LocalDashboard", "/contabilidad", true},
        {"D9060", "D90", "Posicion IVA", "Logistica", "D9060", "", "LocalDashboard", "/contabilidad/posicion-iva", true},
        {"D6038", "D6000", "Modificacion de Presupuestos", "Factura", "D600020A", "SHELL:", "Ventas", " @ParametroAdicional=ModificacionPresupuestos"},
        {"D010512", "D0105", "Carga de Catalogo de ofertas", "Articulos", "D010512", "Shell:", "CatalogoOfertas", ""},
        {"D989006", "D9890", "Recupera Precios y costos borrados", "Utilidades", "D989006", "Shell:", "RecuperaPrecios", ""},
    };
    return tabla;
}

// One dashboard menu entry: parent title, key, name, and the URL path appended to the browser
// launcher. An empty path makes a group heading with no PROCESO.
struct Tablero {
    const char* titulo;
    const char* clave;
    const char* nombre;
    const char* path;
};
// Written as one block by sqlTableros() after it deletes every KEST row under D90 and D91. Rows
// are inserted in this array order, and each row's ORDEN is its own key.
const Tablero kTableros[] = {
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

// Key and name pairs. sqlMenuObsoleto() deletes a TA_MENU row only when both match, so a row whose
// name differs is kept. The values are spliced in without quoting and must hold no single quote.
const char* const kObsoletos[][2] = {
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

MenuRow fila(const platform::Settings& settings, const FilaMenu& f, MenuRow::Form form)
{
    // Copies the fixed fields from the table entry and computes PROCESO from the current settings.
    // form picks how MenuRow writes the row.
    MenuRow row;
    row.titulo = f.titulo;
    row.clave = f.clave;
    row.nombre = f.nombre;
    row.imagen = f.imagen;
    row.proceso = proceso(settings, f);
    row.orden = f.orden;
    row.form = form;
    return row;
}

// Statements through `DB_Dll.EjecutaConsultaSQL`, each on its own, as a step sends them.
void ejecuta(UpdateRun& run, const QStringList& sqls)
{
    Actions actions;
    for (const QString& sql : sqls)
        actions.push_back(Statement{sql, false});
    run.runActions(actions);
}

} // namespace

QString programa(const platform::Settings& settings, const QString& role)
{
    // Looks up the launcher program for a role in the Programs section, passing role plus .exe as
    // the default, e.g. Cuarteo gives Cuarteo.exe.
    return settings.text(kProgramas, role, role + QStringLiteral(".exe"));
}

QString web(const platform::Settings& settings, const QString& role)
{
    // LocalDashboard defaults to a full URL with scheme and port. Any other role defaults to the
    // bare host localhost, and callers such as sqlTableros add their own scheme.
    if (role == QLatin1String("LocalDashboard"))
        return settings.text(kWeb, role, QStringLiteral("http://localhost:5055"));
    return settings.text(kWeb, role, QStringLiteral("localhost"));
}

QString proceso(const platform::Settings& settings, const FilaMenu& f)
{
    // With no role, the launcher is just the literal text, e.g. the D90 heading gets an empty
    // PROCESO.
    if (f.role.isEmpty())
        return f.prefix + f.tail;
    if (f.webRole)
        return f.prefix + web(settings, f.role) + f.tail;
    QString out = f.prefix + programa(settings, f.role) + f.tail;
    // D016030's tail ends in @PARAMETROADICIONAL=, which the ImportProfile setting completes. With
    // defaults the result is Shell:ImportaComprobantes.exe @PARAMETROADICIONAL=PEDIDOS.
    if (f.clave == QLatin1String("D016030"))
        out += settings.text(kProgramas, QStringLiteral("ImportProfile"), QStringLiteral("PEDIDOS"));
    return out;
}

const FilaMenu& filaMenu(const QString& clave)
{
    // Linear scan of the static table; the returned reference points into it and stays valid for
    // the program's life.
    for (const FilaMenu& f : filas())
        if (f.clave == clave)
            return f;
    // An unknown key throws rather than returning a default row.
    throw std::out_of_range("no menu row " + clave.toStdString());
}

Action menu(const QString& clave, bool ifMissing)
{
    const FilaMenu& f = filaMenu(clave); // an unknown key fails when the table is built, not mid-run
    // ifMissing selects GuardedByClave, otherwise WithOrder; MenuRow decides what each form
    // writes.
    const MenuRow::Form form = ifMissing ? MenuRow::Form::GuardedByClave : MenuRow::Form::WithOrder;
    // The lambda keeps a reference into the static table and reads the settings only when the
    // action runs.
    return Custom{QStringLiteral("menu row ") + clave,
                  [&f, form](UpdateRun& run) { run.runActions({fila(run.session().settings(), f, form)}); }};
}

void numeraVehiculos(UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    // Only vehicles whose id is NULL or empty are numbered; the others keep theirs.
    db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_VEHICULOS where id  is null  or id = '' "), rs);
    if (rs.State() != ado::adStateOpen)
        return; // the layer has reported it; the step goes on to its key
    while (!rs.Eof()) {
        // Read again each time: a vehicle numbered by a sibling PATENTE raises the maximum.
        const qint64 maximo = qint64(ModGlobal::ValorNumerico(
            db.BuscaMaximo(QStringLiteral("MA_VEHICULOS"), QStringLiteral("id")).toString()));
        // Example: with the highest id at 41 this plate gets 42, and the next row reads 42 and
        // gets 43.
        const qint64 numero = maximo + 1;
        // The update matches on PATENTE, so every vehicle with that plate, numbered or not, gets
        // the same number.
        db.EjecutaConsultaSQL(
            QStringLiteral("update MA_VEHICULOS set id =") + QString::number(numero) +
            QStringLiteral(" where PATENTE = ") +
            dbaccess::DB_Dll::SQLValue(rs.value(QStringLiteral("PATENTE")), QStringLiteral("'")));
        rs.MoveNext();
    }
}

void centroCostoVehiculos(UpdateRun& run)
{
    // Checks the Codigo column for V first, so a second run inserts nothing.
    if (run.db().ExisteEnTabla(QStringLiteral("TA_CCOSTO"), QStringLiteral("V"), QStringLiteral("Codigo")))
        return;
    run.runActions({sentencia(
        QStringLiteral("INSERT TA_CCOSTO (CODIGO, DESCRIPCION,TITULO ) VALUES ('V', 'VEHICULOS', 1) "))});
}

void claveCuentasVehiculos(UpdateRun& run)
{
    // The key carries gDBName, so each database keeps its own entry; 42201 is passed as the fixed
    // text.
    ModGlobal::GrabaCfg(run.session(), QStringLiteral("CUENTAS_VEHICULOS_") + run.db().gDBName, QString(),
                        QStringLiteral("42201"), false, QStringLiteral("DATOS"), true, false);
}

void anulaPivarec(UpdateRun& run)
{
    const QString valor =
        ModGlobal::Cfg(run.session(), QStringLiteral("PIVAREC"), nullptr, QStringLiteral("DATOS"));
    // Only a value whose numeric reading is above zero is reset to 0, so a second run writes
    // nothing.
    if (ModGlobal::ValorNumerico(valor) > 0)
        ModGlobal::GrabaCfg(run.session(), QStringLiteral("PIVAREC"), QStringLiteral("0"), QString(), false,
                            QStringLiteral("DATOS"), true, false);
}

void tablaTareas(UpdateRun& run)
{
    // Decided once: the script creates the table with every column, so it never also gets ORDEN added.
    if (!run.db().ExisteTablaDB(QStringLiteral("MV_TASK")))
        run.runActions({script(QStringLiteral("MV_TASK.sql"))});
    else
        run.runActions({columna(QStringLiteral("MV_TASK"), QStringLiteral("ORDEN"), QStringLiteral("int"))});
}

void codigosBarraEtiquetas(UpdateRun& run)
{
    dbaccess::DB_Dll& db = run.db();
    ado::Recordset rs;
    db.AbrirRecordset(
        QStringLiteral("SELECT e.id, a.IDARTICULO, a.IDUNIDAD, a.CODIGOBARRA  FROM V_MV_ETIQUETAS e "
                       "INNER JOIN V_MA_ARTICULOS a on a.IDARTICULO = e.IdArticulo  "),
        rs);
    // With no open recordset or no labels, nothing is sent, not even the ErrorNotice.
    if (rs.State() != ado::adStateOpen || rs.Eof())
        return;
    // NULL fields become empty text, which quoted() turns into an empty literal.
    auto texto = [&rs](const char* campo) {
        const QVariant v = rs.value(QString::fromLatin1(campo));
        return v.isNull() ? QString() : v.toString();
    };
    // Values come from the data: each is a literal with its quotes doubled, so a quote is stored intact.
    QString lote;
    while (!rs.Eof()) {
        // Example: a label with id 5, code 779 and unit UN adds UPDATE V_MV_Etiquetas SET
        // CodigoDeBarra = '779 ', IdUnidad = 'UN' WHERE ID = '5'; the barcode always gets one
        // trailing space.
        lote += QStringLiteral("UPDATE V_MV_Etiquetas SET CodigoDeBarra = ") +
                quoted(texto("CODIGOBARRA") + QLatin1Char(' ')) + QStringLiteral(", IdUnidad = ") +
                quoted(texto("IDUNIDAD")) + QStringLiteral(" WHERE ID = ") + quoted(texto("id")) +
                QLatin1Char(';') + kCrLf;
        rs.MoveNext();
    }
    // All the updates travel as a single statement, and ErrorNotice follows it in the same
    // runActions call.
    run.runActions({sentencia(lote), ErrorNotice{}});
}

void avisoErrores(UpdateRun& run)
{
    // Reports only the first error on the connection, and only when the collection is not empty;
    // nothing here clears it.
    const ado::Errors& errors = run.db().gCnn.Errors();
    if (errors.Count() > 0)
        run.session().op().notice(errors.Item(0).Description, 0, QStringLiteral("ATENCION"), 2);
}

QString sqlD6057(const platform::Settings& settings)
{
    // PROCESO comes from the D6057 table entry, but the other values are written out below and
    // must be kept in step with that entry by hand.
    const FilaMenu& f = filaMenu(QStringLiteral("D6057"));
    const QString p = proceso(settings, f);
    // Sent as one batch in which IF EXISTS picks UPDATE or INSERT, so a rerun still leaves a
    // single D6057 row.
    const QStringList lineas = {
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
    return lineas.join(kCrLf) + kCrLf;
}

void reabreEstadisticas(UpdateRun& run)
{
    ModGlobal::VerificaConexionBQ(run.session());
}

QString sqlReemplazoLanzador(const platform::Settings& settings)
{
    // The trailing space limits the match to the program name followed by its arguments. With
    // default settings, "shell:InformesPersonalizados.exe " becomes "shell:Consultas.exe ".
    const QString viejo = QStringLiteral("shell:") +
                          programa(settings, QStringLiteral("InformesPersonalizados")) + QLatin1Char(' ');
    const QString nuevo =
        QStringLiteral("shell:") + programa(settings, QStringLiteral("Consultas")) + QLatin1Char(' ');
    // The LIKE test restricts the update to D017099 rows that contain the old launcher, and
    // REPLACE swaps every occurrence within them.
    return QStringLiteral("UPDATE TA_MENU SET Proceso = REPLACE(Proceso,") + quoted(viejo) +
           QLatin1Char(',') + quoted(nuevo) +
           QStringLiteral(") WHERE Clave LIKE 'D017099%' AND Proceso LIKE ") +
           quoted(QLatin1Char('%') + viejo + QLatin1Char('%'));
}

QStringList sqlTableros(const platform::Settings& settings)
{
    // Deleting every KEST row under D90 and D91 first, whatever step wrote it, lets the inserts
    // below run again without duplicating rows.
    QStringList out = {QStringLiteral("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE like 'D90%' )"),
                       QStringLiteral("DELETE TA_MENU WHERE MENU = 'KEST' AND (CLAVE like 'D91%' )")};
    const QString app =
        QStringLiteral("msedge --app=https://") + web(settings, QStringLiteral("DashboardHost"));
    for (const Tablero& t : kTableros) {
        MenuRow row;
        row.titulo = QString::fromUtf8(t.titulo);
        row.clave = QString::fromUtf8(t.clave);
        row.nombre = QString::fromUtf8(t.nombre);
        row.imagen = QStringLiteral("Reportes");
        // An empty path, as for D90, D91 and D9101, leaves PROCESO empty.
        row.proceso = *t.path ? app + QString::fromUtf8(t.path) : QString();
        // ORDEN equals the key, and the image is Reportes for every dashboard row.
        row.orden = row.clave;
        out << row.sql();
    }
    return out;
}

QStringList sqlMenuObsoleto()
{
    QStringList out;
    for (const auto& o : kObsoletos)
        out << QStringLiteral("DELETE TA_MENU WHERE CLAVE = '") + QString::fromUtf8(o[0]) +
                   QStringLiteral("' AND NOMBRE = '") + QString::fromUtf8(o[1]) + QLatin1Char('\'');
    return out;
}

Actions menuObsoleto()
{
    Actions out;
    for (const QString& sql : sqlMenuObsoleto())
        out.push_back(sentencia(sql));
    return out;
}

Actions tableros()
{
    // Wrapped in Custom so the SQL is built from the settings of the run that executes it. ejecuta
    // sends each statement on its own, so the deletes run before the inserts.
    return {Custom{QStringLiteral("dashboard menu rows"),
                   [](UpdateRun& run) { ejecuta(run, sqlTableros(run.session().settings())); }}};
}

Actions limpiezaTareas()
{
    Actions out;
    // Each script is queued with true as its second argument. The order matters, because the
    // script named after the procedure must come before the action that calls it.
    for (const char* f :
         {"TA_TAREAS_BACKUP_DET.sql", "SP_RestaurarTareas.sql", "TA_MENU_EXCEPCIONES_LIMPIEZA.sql",
          "SP_LimpiarTareasNoUsadas.sql", "SP_LimpiarTareasNoUsadas_Todos.sql"})
        out.push_back(script(QString::fromUtf8(f), true));
    out.push_back(
        Custom{QStringLiteral("task clean-up"), [](UpdateRun& run) {
                   // The procedure comes from the scripts just before, which "Solo Campos nuevos"
                   // skips: without it the call would end the run, so it is left out and said.
                   ado::Recordset rs;
                   run.db().AbrirRecordset(QStringLiteral("SELECT COUNT(*) FROM sysobjects WHERE name = "
                                                          "'SP_LimpiarTareasNoUsadas_Todos'"),
                                           rs);
                   // If the count cannot be read, the call still goes ahead; only a count read as
                   // 0 skips it.
                   const bool leido = rs.State() == ado::adStateOpen && !rs.Eof();
                   if (leido && rs.value(0).toInt() == 0) {
                       run.appendLine(QStringLiteral(
                           "No existe SP_LimpiarTareasNoUsadas_Todos: limpieza de tareas omitida"));
                       return;
                   }
                   run.runActions({DirectStatement{
                       QStringLiteral("exec SP_LimpiarTareasNoUsadas_Todos  @Sistema = 'QELVIX',@Menu = "
                                      "'KEST',@Ejecutar = 1;")}});
               }});
    // The obsolete-menu deletions come last, after the clean-up call.
    for (Action& a : menuObsoleto())
        out.push_back(std::move(a));
    return out;
}

Action scriptSinExtension(const QString& name)
{
    return Custom{
        QStringLiteral("run script ") + name, [name](UpdateRun& run) {
            // Tries the name as given first, and adds .sql only when resolveScript finds no file,
            // e.g. SP_X becomes SP_X.sql.
            const bool tal = !run.resolveScript(run.scriptPath(name)).isEmpty();
            run.runActions({RunScript{tal ? name : name + QStringLiteral(".sql"), QString(), false, false}});
        }};
}

QString sqlPreciosSnapshot()
{
    // The whole batch sits inside IF OBJECT_ID(...) IS NULL, so a second run does nothing. The
    // index on Transmision and IdArticulo is created only together with the table, never added to
    // an existing one.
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

} // namespace update::tareas
