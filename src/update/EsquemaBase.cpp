/*
 * Gives a new embedded database the starter tables that the update steps work on, each with only
 * the columns those steps use. Each entry in tablas pairs a table name with its T-SQL CREATE
 * statement. filas holds first rows keyed by the same names, and a row is inserted only for a
 * table this run created. crear does nothing unless TA_CONFIGURACION holds no non-blank
 * FECHAUPDATE value. It then creates the missing tables and their rows in one transaction and
 * returns the names it created, or an empty list if the commit fails.
 */
#include "update/EsquemaBase.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/Transaction.h"
#include "runtime/Session.h"
#include "update/UpdateDriver.h"

namespace update::esquema_base {

namespace {

// Converts a UTF-8 literal into a QString, so the lists can be written as plain string literals.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// First rows of a table just created: one user and one group of the main program, one province.
const QList<std::pair<QString, QString>>& filas()
{
    // A table can have several rows; they are inserted in list order, after all tables have been
    // created.
    static const QList<std::pair<QString, QString>> list = {
        {s("TA_USUARIOS"),
         s("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, ESGRUPO) VALUES ('SUPERVISOR', 'QELVIX', 0)")},
        {s("TA_USUARIOS"),
         s("INSERT INTO TA_USUARIOS (NOMBRE, SISTEMA, ESGRUPO) VALUES ('ADMINISTRADORES', 'QELVIX', 1)")},
        {s("TA_TAREAS"),
         s("INSERT INTO TA_TAREAS (USUARIO, SISTEMA, TAREA) VALUES ('SUPERVISOR', 'QELVIX', 'D6001')")},
        {s("TA_ESTADOS"), s("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('1', 'Capital Federal')")},
        {s("TA_ESTADOS"), s("INSERT INTO TA_ESTADOS (CODIGO, DESCRIPCION) VALUES ('2', 'Buenos Aires')")},
        {s("V_TA_UNIDADNEGOCIO"),
         s("INSERT INTO V_TA_UNIDADNEGOCIO (IDUNIDAD, DESCRIPCION, usaefc, ruta_reporte) VALUES ('   1', "
           "'CASA CENTRAL', 0, '')")},
    };
    return list;
}

} // namespace

const QList<std::pair<QString, QString>>& tablas()
{
    // Tables are created in this order, one statement each. A failed statement only leaves that
    // table out of the result and does not stop the rest.
    static const QList<std::pair<QString, QString>> list = {
        {s("TA_MENU"),
         s("CREATE TABLE TA_MENU (MENU nvarchar(10) NULL, TITULO nvarchar(20) NULL, CLAVE nvarchar(20) "
           "NULL, NOMBRE nvarchar(100) NULL, IMAGEN nvarchar(50) NULL, PROCESO nvarchar(255) NULL, "
           "HABILITADO nvarchar(1) NULL, ORDEN nvarchar(20) NULL)")},
        {s("TA_USUARIOS"),
         s("CREATE TABLE TA_USUARIOS (NOMBRE nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT NULL, "
           "ESGRUPO int NULL)")},
        {s("TA_TAREAS"),
         s("CREATE TABLE TA_TAREAS (USUARIO nvarchar(50) NOT NULL, SISTEMA nvarchar(20) NOT NULL, TAREA "
           "nvarchar(20) NOT NULL)")},
        {s("TA_ESTADOS"), s("CREATE TABLE TA_ESTADOS (CODIGO nvarchar(4) NOT NULL PRIMARY KEY, DESCRIPCION "
                            "nvarchar(50) NULL)")},
        {s("ta_codigospostales"), s("CREATE TABLE ta_codigospostales (cp nvarchar(13) NOT NULL PRIMARY KEY, "
                                    "IDPROVINCIA nvarchar(4) NULL, localidad nvarchar(100) NULL)")},
        {s("TA_LOGOS"),
         s("CREATE TABLE TA_LOGOS (IDLOGO nvarchar(20) NOT NULL PRIMARY KEY, IMAGEN image NULL)")},
        {s("MA_CUENTAS"),
         s("CREATE TABLE MA_CUENTAS (CODIGO nvarchar(20) NOT NULL PRIMARY KEY, DESCRIPCION "
           "nvarchar(100) NULL, TIPOVISTA nvarchar(10) NULL, CUENTAPRINCIPAL nvarchar(20) NULL)")},
        {s("MA_CUENTASADIC"), s("CREATE TABLE MA_CUENTASADIC (CODIGO nvarchar(20) NOT NULL PRIMARY KEY)")},
        {s("MA_CONTACTOS"),
         s("CREATE TABLE MA_CONTACTOS (ID int NOT NULL PRIMARY KEY, CODIGO nvarchar(20) NULL, NOMBRE "
           "nvarchar(100) NULL)")},
        {s("MA_VEHICULOS"), s("CREATE TABLE MA_VEHICULOS (PATENTE nvarchar(20) NOT NULL PRIMARY KEY, "
                              "DESCRIPCION nvarchar(100) NULL)")},
        {s("V_TA_UNIDADNEGOCIO"),
         s("CREATE TABLE V_TA_UNIDADNEGOCIO (IDUNIDAD nvarchar(4) NOT NULL PRIMARY KEY, "
           "DESCRIPCION nvarchar(50) NULL, usaefc bit NULL, ruta_reporte nvarchar(255) NULL)")},
        {s("TA_CCOSTO"), s("CREATE TABLE TA_CCOSTO (CODIGO nvarchar(10) NOT NULL PRIMARY KEY, DESCRIPCION "
                           "nvarchar(50) NULL, TITULO bit NULL)")},
        {s("V_MA_ARTICULOS"),
         s("CREATE TABLE V_MA_ARTICULOS (IDARTICULO nvarchar(25) NOT NULL PRIMARY KEY, "
           "DESCRIPCION nvarchar(100) NULL, IDUNIDAD nvarchar(4) NULL, CODIGOBARRA nvarchar(50) NULL)")},
        {s("V_MV_ETIQUETAS"),
         s("CREATE TABLE V_MV_ETIQUETAS (ID int NOT NULL PRIMARY KEY, IdArticulo nvarchar(25) NULL)")},
        {s("V_MV_CPTE"),
         s("CREATE TABLE V_MV_CPTE (TC nvarchar(4) NOT NULL, IDCOMPROBANTE nvarchar(13) NOT NULL, "
           "IDCOMPLEMENTO "
           "int NOT NULL DEFAULT 0, CONDICIONIVA nvarchar(4) NULL, IMPORTE money NULL, TCORIGEN nvarchar(4) "
           "NULL, COMPROBANTEORIGEN nvarchar(13) NULL, RETGAN_IMPORTE money NULL, RETGAN_BASEIMPONIBLE money "
           "NULL, RETIBR_IMPORTE money NULL, RETIBR_BASEIMPONIBLE money NULL, RETIVA_IMPORTE money NULL, "
           "RETIVA_BASEIMPONIBLE money NULL, PRIMARY KEY (TC, IDCOMPROBANTE, IDCOMPLEMENTO))")},
        {s("V_MV_CPTEINSUMOS"),
         s("CREATE TABLE V_MV_CPTEINSUMOS (ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IDCOMPROBANTE "
           "nvarchar(13) NULL, IDCOMPLEMENTO int NULL, IDARTICULO nvarchar(25) NULL, CANTIDAD float NULL, "
           "PORCDTO float NULL)")},
        {s("V_MV_STOCK"),
         s("CREATE TABLE V_MV_STOCK (ID int NOT NULL PRIMARY KEY, TC nvarchar(4) NULL, IDCOMPROBANTE "
           "nvarchar(13) NULL, IDCOMPLEMENTO int NULL, IDARTICULO nvarchar(25) NULL, CANTIDAD float NULL, "
           "PRECIOVENTA money NULL, IVARI float NULL, ArtMoneda nvarchar(4) NULL, ArtCotizacion money "
           "NULL)")},
        {s("V_TA_RUBROS"), s("CREATE TABLE V_TA_RUBROS (IDRUBRO nvarchar(4) NOT NULL PRIMARY KEY, "
                             "DESCRIPCION nvarchar(50) NULL)")},
        {s("V_MV_TROPA"), s("CREATE TABLE V_MV_TROPA (IDTROPA int NOT NULL PRIMARY KEY, FECHA datetime NULL, "
                            "CUENTA nvarchar(20) NULL)")},
    };
    return list;
}

QStringList crear(UpdateDriver& run)
{
    dbaccess::DB_Dll& db = run.db();
    // Any engine other than the embedded one returns an empty list without a query.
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
    // A key row whose value is blank does not count as a key. Only a non-blank value ends the
    // task, so a table with no FECHAUPDATE row goes ahead.
    while (rs.State() == ado::adStateOpen && !rs.Eof()) {
        if (!rs.value(0).toString().trimmed().isEmpty())
            return {};
        rs.MoveNext();
    }
    // Tables and their first rows together: a run killed in between would leave a table without its rows,
    // and the next run, seeing the table, would never add them.
    dbaccess::Transaction tx(db.gCnn);
    QStringList creadas;
    for (const auto& [tabla, sql] : tablas()) {
        // A table that already exists is skipped and left out of the result, so its first rows are
        // never inserted again.
        if (db.ExisteTablaDB(tabla))
            continue;
        // The connection's error list is cleared first, so the check after the statement sees only
        // that statement's errors.
        db.gCnn.Errors().Clear();
        db.EjecutaConsultaSQL(sql);
        if (db.gCnn.Errors().isEmpty())
            creadas << tabla;
    }
    // Seed rows go only to tables created in this run; a failed insert does not remove the table
    // from the result.
    for (const auto& [tabla, sql] : filas())
        if (creadas.contains(tabla))
            db.EjecutaConsultaSQL(sql);
    // If the commit fails the list is emptied, so no log line is written and the caller is told
    // nothing was created.
    if (tx.active() && !tx.commit().ok())
        creadas.clear();
    if (!creadas.isEmpty())
        run.appendLine(QStringLiteral("Base nueva: tablas iniciales creadas: ") +
                       creadas.join(QStringLiteral(", ")));
    return creadas;
}

} // namespace update::esquema_base
