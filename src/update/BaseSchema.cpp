#include "update/BaseSchema.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/Transaction.h"
#include "runtime/Session.h"
#include "update/UpdateDriver.h"

namespace update::base_schema {

namespace {

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// First rows of a table just created: one user and one group of the main program, one province.
const QList<std::pair<QString, QString>>& filas()
{
    static const QList<std::pair<QString, QString>> list = {
        {s("TA_USUARIOS"),
         s("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, ESGRUPO) VALUES ('SUPERVISOR', 'QELVIX', 0)")},
        {s("TA_USUARIOS"),
         s("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, ESGRUPO) VALUES ('ADMINISTRADORES', 'QELVIX', 1)")},
        {s("TA_TAREAS"),
         s("INSERT INTO TA_TAREAS (USUARIO, SISTEMA, TAREA) VALUES ('SUPERVISOR', 'QELVIX', 'D6001')")},
        {s("TA_ESTADOS"), s("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('1', 'Capital Federal')")},
        {s("TA_ESTADOS"), s("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('2', 'Buenos Aires')")},
    };
    return list;
}

} // namespace

const QList<BaseTable>& tables()
{
    static const QList<BaseTable> list = {
        {s("TA_MENU"), s("MENU nvarchar(10) NULL, TITULO nvarchar(20) NULL, CLAVE nvarchar(20) NULL, NOMBRE "
                         "nvarchar(100) NULL, IMAGEN nvarchar(50) NULL, PROCESO nvarchar(255) NULL, "
                         "HABILITADO nvarchar(1) NULL, ORDEN nvarchar(50) NULL")},
        {s("TA_USUARIOS"),
         s("NOMBRE nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT NULL, ESGRUPO bit NULL DEFAULT 0")},
        {s("TA_TAREAS"),
         s("USUARIO nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT NULL, TAREA nvarchar(20) NOT NULL")},
        {s("TA_ESTADOS"), s("CODIGO nvarchar(4) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(50) NULL")},
        {s("ta_codigospostales"), s("cp nvarchar(13) NOT NULL PRIMARY KEY, IDPROVINCIA nvarchar(4) NULL, "
                                    "localidad nvarchar(100) NULL")},
        {s("TA_LOGOS"), s("IDLOGO nvarchar(20) NOT NULL PRIMARY KEY, IMAGEN image NULL")},
        {s("MA_CUENTAS"), s("CODIGO nvarchar(20) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(100) NULL, "
                            "TIPOVISTA nvarchar(10) NULL, CUENTAPRINCIPAL nvarchar(20) NULL")},
        {s("MA_CUENTASADIC"), s("CODIGO nvarchar(20) NOT NULL PRIMARY KEY")},
        {s("MA_CONTACTOS"),
         s("ID int NOT NULL PRIMARY KEY, CODIGO nvarchar(20) NULL, NOMBRE nvarchar(100) NULL")},
        {s("MA_VEHICULOS"), s("PATENTE nvarchar(20) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(100) NULL")},
        {s("TA_CCOSTO"), s("CODIGO nvarchar(10) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(50) NULL")},
        {s("V_MA_ARTICULOS"), s("IDARTICULO nvarchar(25) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(100) "
                                "NULL, IDUNIDAD nvarchar(4) NULL, CODIGOBARRA nvarchar(50) NULL")},
        {s("V_MV_CPTE"),
         s("TC nvarchar(4) NOT NULL, IDCOMPROBANTE nvarchar(13) NOT NULL, IDCOMPLEMENTO int NOT NULL DEFAULT "
           "0, CONDICIONIVA nvarchar(4) NULL, IMPORTE money NULL, TCORIGEN nvarchar(4) NULL, "
           "COMPROBANTEORIGEN nvarchar(13) NULL, RETGAN_IMPORTE money NULL, RETGAN_BASEIMPONIBLE money NULL, "
           "RETIBR_IMPORTE money NULL, RETIBR_BASEIMPONIBLE money NULL, RETIVA_IMPORTE money NULL, "
           "RETIVA_BASEIMPONIBLE money NULL, ID int NULL, DOCUMENTONUMERO nvarchar(20) NULL, FECHA datetime "
           "NULL, FECHAFINALIZACION datetime NULL, MATRICULA nvarchar(20) NULL, PRIMARY KEY (TC, "
           "IDCOMPROBANTE, IDCOMPLEMENTO)")},
        {s("V_MV_CPTEINSUMOS"),
         s("ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IDCOMPROBANTE nvarchar(13) NULL, IDCOMPLEMENTO "
           "int NULL, IDARTICULO nvarchar(25) NULL, CANTIDAD float NULL, PORCDTO float NULL")},
        {s("V_MV_STOCK"),
         s("ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IDCOMPROBANTE nvarchar(13) NULL, IDCOMPLEMENTO "
           "int NULL, IDARTICULO nvarchar(25) NULL, CANTIDAD float NULL, PRECIOVENTA money NULL, IVARI float "
           "NULL, ArtMoneda nvarchar(4) NULL, ArtCotizacion money NULL, TC_ORIGEN nvarchar(4) NULL, FECHA "
           "datetime NULL, IDDEPOSITO nvarchar(4) NULL, CANTIDADUD float NULL")},
        {s("V_TA_RUBROS"), s("IDRUBRO nvarchar(4) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(50) NULL")},
        {s("V_MA_INSUMOSTAREAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("C_MV_CPTEINSUMOS"),
         s("ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IDCOMPROBANTE nvarchar(13) NULL, CUENTA "
           "nvarchar(20) NULL, IDARTICULO nvarchar(25) NULL, CANTIDADUD float NULL")},
        {s("V_MA_PRECIOS"), s("ID int NOT NULL PRIMARY KEY, IDARTICULO nvarchar(25) NULL, IDLISTA "
                              "nvarchar(4) NULL, TIPOLISTA nvarchar(4) NULL")},
        {s("V_TA_POLITICAPRECIOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_TRANSMISIONES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_REPARTO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_VENDEDORES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_BANCOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_MOTIVOCPRA"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_MOTIVOVTA"), s("IdMotivoVta nvarchar(4) NOT NULL PRIMARY KEY, DESCRIPCION nvarchar(50) "
                                "NULL, fechahora_grabacion datetime NULL")},
        {s("V_TA_CATEGORIA"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_Cpra_Vta"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TA_PAISES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TA_TIPODOCUMENTO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_PERCEPCION"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_AGENDAMEMO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_DEPOSITO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MA_MANTENIMIENTOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_TAREAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("mv_agenda"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_ASIENTOS"),
         s("ID int NOT NULL PRIMARY KEY, COTIZACION float NULL, TC nvarchar(4) NULL, CUENTA nvarchar(20) "
           "NULL, FECHA datetime NULL, CPTE_ORIGEN nvarchar(13) NULL, LIVA_TIPO nvarchar(10) NULL, "
           "LIVA_ImpNetoGrav money NULL, LIVA_ImpNetoNGrav money NULL, LIVA_EXENTO money NULL, LIVA_ImpIVA "
           "money NULL, LIVA_ImpIVARec money NULL, LIVA_Ret_Perc money NULL, LIVA_Ret_IBtos money NULL, "
           "LIVA_Ret_Ganancias money NULL, LIVA_TOTAL money NULL, LIVA_ImpIva2 money NULL, LIVA_ImpIVA3 "
           "money NULL, LIVA_ImpIVA4 money NULL")},
        {s("V_TA_SCRIPT"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_INPUT_VENTAS"),
         s("ID int NOT NULL PRIMARY KEY, IdMotivoVta nvarchar(20) NULL, CondIva nvarchar(20) NULL, Repuestos "
           "nvarchar(20) NULL, Servicios nvarchar(20) NULL, Otros nvarchar(20) NULL, V_DFI_CTAVTA "
           "nvarchar(20) NULL, V_DFI_IMPINT nvarchar(20) NULL, V_DFI_PERCIB nvarchar(20) NULL, V_DFI_PERCIVA "
           "nvarchar(20) NULL, V_DFI_PERCGAN nvarchar(20) NULL, V_DFI_DESCUENTO nvarchar(20) NULL, "
           "C_CFI_CTACPRA nvarchar(20) NULL, C_CFI_IMPINT nvarchar(20) NULL, C_CFI_PERCIB nvarchar(20) NULL, "
           "C_CFI_PERCIVA nvarchar(20) NULL, C_CFI_PERCGAN nvarchar(20) NULL, C_CFI_DESCUENTO nvarchar(20) "
           "NULL, PG_DESCUENTO nvarchar(20) NULL, PG_RETGAN nvarchar(20) NULL, PG_RETIB nvarchar(20) NULL, "
           "PG_RETIVA nvarchar(20) NULL, PG_ANTICIPOS nvarchar(20) NULL, CB_DESCUENTO nvarchar(20) NULL, "
           "CB_RETGAN nvarchar(20) NULL, CB_RETIB nvarchar(20) NULL, CB_RETIVA nvarchar(20) NULL, "
           "CB_ANTICIPOS nvarchar(20) NULL")},
        {s("V_TA_INPUT_COMPRAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_INTERFACES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("C_MV_CPTE"), s("TC nvarchar(4) NOT NULL, IDCOMPROBANTE nvarchar(13) NOT NULL, IDCOMPLEMENTO int "
                           "NOT NULL DEFAULT 0, PRIMARY KEY (TC, IDCOMPROBANTE, IDCOMPLEMENTO)")},
        {s("SOLICITUDCPRADET"),
         s("ID int NOT NULL PRIMARY KEY, NROSOLICITUD int NULL, ESTADO nvarchar(4) NULL")},
        {s("TA_COMPROBANTES"),
         s("CODIGO nvarchar(4) NOT NULL, DESCRIPCION nvarchar(50) NULL, SISTEMA nvarchar(50) NULL, "
           "[DEBE-HABER] nvarchar(50) NULL, ES nvarchar(50) NULL, PIDEVENCIMIENTO int NULL, "
           "ModificaNumeracion int NULL, A_ULTIMO_NRO int NULL, A_NRO_DESDE int NULL, A_NRO_HASTA int NULL, "
           "A_SUC_DEFAULT int NULL, B_ULTIMO_NRO int NULL, B_NRO_DESDE int NULL, B_NRO_HASTA int NULL, "
           "B_SUC_DEFAULT int NULL, C_ULTIMO_NRO int NULL, C_NRO_DESDE int NULL, C_NRO_HASTA int NULL, "
           "C_SUC_DEFAULT int NULL, E_ULTIMO_NRO int NULL, E_NRO_DESDE int NULL, E_NRO_HASTA int NULL, "
           "E_SUC_DEFAULT int NULL, X_ULTIMO_NRO int NULL, X_NRO_DESDE int NULL, X_NRO_HASTA int NULL, "
           "X_SUC_DEFAULT int NULL, LETRAS nvarchar(50) NULL, FechaHora_Grabacion datetime NULL, "
           "FechaHora_Modificacion datetime NULL, Signo nvarchar(1) NULL, OrdenDeCompra int NULL, Talonario "
           "int NULL, PRIMARY KEY (CODIGO)")},
        {s("v_ta_cpte"),
         s("CODIGO nvarchar(4) NOT NULL, DESCRIPCION nvarchar(50) NULL, SISTEMA nvarchar(50) NULL, DEBEHABER "
           "nvarchar(50) NULL, ES nvarchar(50) NULL, PIDEVENCIMIENTO int NULL, ModificaNumeracion int NULL, "
           "A_ULTIMO_NRO int NULL, A_NRO_DESDE int NULL, A_NRO_HASTA int NULL, A_SUC_DEFAULT int NULL, "
           "B_ULTIMO_NRO int NULL, B_NRO_DESDE int NULL, B_NRO_HASTA int NULL, B_SUC_DEFAULT int NULL, "
           "C_ULTIMO_NRO int NULL, C_NRO_DESDE int NULL, C_NRO_HASTA int NULL, C_SUC_DEFAULT int NULL, "
           "E_ULTIMO_NRO int NULL, E_NRO_DESDE int NULL, E_NRO_HASTA int NULL, E_SUC_DEFAULT int NULL, "
           "X_ULTIMO_NRO int NULL, X_NRO_DESDE int NULL, X_NRO_HASTA int NULL, X_SUC_DEFAULT int NULL, "
           "LETRAS nvarchar(50) NULL, FechaHora_Grabacion datetime NULL, FechaHora_Modificacion datetime "
           "NULL, Signo nvarchar(1) NULL, R_ULTIMO_NRO int NULL, R_NRO_DESDE int NULL, R_NRO_HASTA int NULL, "
           "R_SUC_DEFAULT int NULL, IdDeposito nvarchar(50) NULL, Talonario int NOT NULL DEFAULT 0, VenceA "
           "datetime NULL, VenceB datetime NULL, VenceC datetime NULL, VenceE datetime NULL, VenceX datetime "
           "NULL, VenceR datetime NULL, ObservacionesA nvarchar(100) NULL, ObservacionesB nvarchar(100) "
           "NULL, ObservacionesC nvarchar(100) NULL, ObservacionesE nvarchar(100) NULL, ObservacionesX "
           "nvarchar(100) NULL, ObservacionesR nvarchar(100) NULL, PRIMARY KEY (CODIGO, Talonario)")},
        {s("MV_EJERCICIOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_ASIENTOSCCOSTO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CPTEACCIONES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("mv_aplicacion"),
         s("ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, TCO_ORIGEN nvarchar(4) NULL")},
        {s("V_MV_CPTETAREAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_PRECIOSHIS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("P_MA_EMPRESAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TA_REPORTES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_CUENTASSUC"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_MOTIVOSTOCK"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_POSICIONES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TMP_POSICIONES_Asistente"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_CAJAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AUX_MAYORES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("mv_preparacion_detalles"), s("ID int NOT NULL PRIMARY KEY")},
        {s("SolicitudCpra"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CPTE_OBSERV"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_FORMTOMASTOCK"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_MODELOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AUX_MV_CPTE"), s("ID int NOT NULL PRIMARY KEY")},
        {s("Aux_Articulos"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_ESTADISTICACTA"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AUX_EstadisticaCta"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_UNIDAD"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_TIPOARTICULO"),
         s("ID int NOT NULL PRIMARY KEY, IDTIPO nvarchar(4) NULL, DESCRIPCION nvarchar(50) NULL")},
        {s("V_TA_FAMILIAS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TA_CONDIVA"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_ta_tecnicos"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MA_INSUMOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_CUENTASCCOSTO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AC_VentasDiaria"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CPTEDOC"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CPTEENCOMISION"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CPTETERCEROS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("c_mv_cpte_observ"), s("ID int NOT NULL PRIMARY KEY")},
        {s("c_mv_cpteTareas"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_DIARIOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_InventariosCab"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_TRANSMISIONESCFG"), s("ID int NOT NULL PRIMARY KEY")},
        {s("S_TA_EQUIV"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_SUBDIARIOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_CONTROL_AS_RES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("P_MA_LEGAJOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_BIENES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_BIENES_NOVEDADES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_TA_RETENCIONES"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_CPTES_MODELO_DET"), s("ID int NOT NULL PRIMARY KEY")},
        {s("SOLICITUDPNLDET"), s("ID int NOT NULL PRIMARY KEY")},
        {s("CalendarEvents"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CRONOGRAMA"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_CIERRECAJA00"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MV_APLICACIONES"), s("ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IMPORTE money NULL")},
        {s("MA_CALENDARIO"), s("ID int NOT NULL PRIMARY KEY")},
        {s("TMP_MA_CUENTASADIC"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AUX_V_MV_CPTE"), s("ID int NOT NULL PRIMARY KEY")},
        {s("MA_CUENTAS_ARCHIVOS_RELACIONADOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_TROPA_EMPAQUE_CAB"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_TROPA_EMPAQUE"), s("ID int NOT NULL PRIMARY KEY")},
        {s("V_MV_RutaDeliveryDet"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AC_CUENTASDIARIO"),
         s("ID int NOT NULL PRIMARY KEY, CUENTA nvarchar(20) NULL, FECHA datetime NULL")},
        {s("V_TA_CTRL_CHEQUERAS"), s("ID int NOT NULL PRIMARY KEY, CuentaBanco nvarchar(15) NULL, "
                                     "CuentaBancoDiferido nvarchar(15) NULL")},
        {s("AC_SALDOS"), s("ID int NOT NULL PRIMARY KEY")},
        {s("AC_SALDOSDIARIO"), s("ID int NOT NULL PRIMARY KEY")},
    };
    return list;
}

const QList<BaseTable>& statisticsTables()
{
    static const QList<BaseTable> list = {
        {s("MA_IMAGENES"), s("ID int NOT NULL PRIMARY KEY")},
    };
    return list;
}

const QList<std::pair<QString, QString>>& triggers()
{
    static const QList<std::pair<QString, QString>> list = {
        {s("TRG_ValidaFPEF"),
         s("CREATE TRIGGER TRG_ValidaFPEF ON V_MV_CPTE FOR INSERT, UPDATE AS SET NOCOUNT ON")},
    };
    return list;
}

QStringList create(UpdateDriver& run)
{
    dbaccess::DB_Dll& db = run.db();
    if (!db.gCnn.isEmbedded())
        return {};
    // Only a new database: one with an update key, or one whose key cannot be read, is left alone. Read
    // straight from the connection: a failure here is the run's to report, once.
    ado::Recordset rs;
    if (!db.gCnn
             .Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'"),
                      nullptr, &rs)
             .ok())
        return {};
    while (rs.State() == ado::adStateOpen && !rs.Eof()) {
        if (!rs.value(0).toString().trimmed().isEmpty())
            return {};
        rs.MoveNext();
    }
    // Tables and their first rows together: a run killed in between would leave a table without its rows,
    // and the next run, seeing the table, would never add them.
    dbaccess::Transaction tx(db.gCnn);
    if (!tx.active())
        throw catalogues::StopRun(
            QStringLiteral("No se pudieron crear las tablas iniciales de la base nueva: ") +
            tx.beginStatus().description().trimmed() + QStringLiteral(". La actualizacion se detiene."));
    QStringList creadas;
    for (const BaseTable& t : tables()) {
        if (db.ExisteTablaDB(t.name))
            continue;
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") + t.columns +
                              QLatin1Char(')'));
        if (db.gCnn.Errors().isEmpty())
            creadas << t.name;
    }
    for (const auto& [tabla, sql] : filas())
        if (creadas.contains(tabla))
            db.EjecutaConsultaSQL(sql);
    // With their table: a table that was there already keeps the triggers it has.
    for (const auto& [trigger, sql] : triggers())
        if (creadas.contains(QStringLiteral("V_MV_CPTE")))
            db.EjecutaConsultaSQL(sql);
    // Steps that follow would only meet missing tables: a commit that failed (disk full, I/O) stops the run.
    if (const ado::Status st = tx.commit(); !st.ok())
        throw catalogues::StopRun(
            QStringLiteral("No se pudieron grabar las tablas iniciales de la base nueva: (") +
            QString::number(st.error().NativeError) + QStringLiteral(") ") + st.description().trimmed() +
            QStringLiteral(". La actualizacion se detiene."));
    // The statistics database of a new database gets its tables too, when it answers and lacks them.
    dbaccess::DB_Dll& bq = run.session().gBaseEstadisticas();
    if (!creadas.isEmpty() && bq.gOpenFlag && bq.gCnn.isEmbedded())
        for (const BaseTable& t : statisticsTables())
            if (!bq.ExisteTablaDB(t.name)) {
                bq.gCnn.Errors().Clear();
                bq.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE ") + t.name + QStringLiteral(" (") +
                                      t.columns + QLatin1Char(')'));
                if (bq.gCnn.Errors().isEmpty())
                    creadas << t.name;
            }
    if (!creadas.isEmpty())
        run.appendLine(QStringLiteral("Base nueva: tablas iniciales creadas: ") +
                       creadas.join(QStringLiteral(", ")));
    return creadas;
}

} // namespace update::base_schema
