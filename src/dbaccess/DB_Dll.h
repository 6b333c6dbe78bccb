#pragma once

#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {
class Operator;
struct Services;
class Settings;
} // namespace platform

namespace dbaccess {

struct RestrictedViewRules;
class ReconnectModel;

// The shared error dialog (Abort, Retry, Ignore; automatic answer Abort) for a failed call, titled with the
// routine's name. Gives the answer.
int errorDialog(platform::Operator& op, const ado::Status& error, const QString& routine);

// Exit status of a run that ended because the database connection was lost and not recovered.
constexpr int kExitConnectionLost = 3;

// Every call the connection class makes on its connection and recordsets. The default passes them
// straight through; tests put a link in between that drops the connection or keeps the server down.
class ConnectionLink {
public:
    virtual ~ConnectionLink() = default;
    virtual ado::Status open(ado::Connection& cnn, const QString& text);
    virtual ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                                ado::Recordset* result);
    virtual ado::Status executeWith(ado::Connection& cnn, const QString& sql, const QString& parameters,
                                    const QVariantList& values, qint64* recordsAffected);
    virtual ado::Status openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn,
                                      int cursorType, int lockType, int options);
    virtual ado::Status openSchema(ado::Connection& cnn, int schema, const QVariantList& restrictions,
                                   ado::Recordset* result);
    virtual std::optional<bool> tableListed(ado::Connection& cnn, const QString& catalog, const QString& name);
    virtual std::optional<QStringList> columnNames(ado::Connection& cnn, const QString& catalog,
                                                   const QString& table);
};

// The application user typed into the connection dialog (kept by the shared module above this layer,
// which points every instance at its own copy).
struct ApplicationUser {
    QString gNombreUsuario;
    QString gPasswordUsuario;
};

// What the connection dialog shows and gives back.
struct AccessRequest {
    QString TxtDbName;
    QString TxtServidor;
    QString TxtUserId;
    QString TxtUserPassword;
    int CboPlataformaDB = 0; // 0 "SQL Server", anything else Oracle
    bool Aceptar = false;
};

// The connection class: one connection with the login data it was opened with, and the database
// services the rest of the program uses.
class DB_Dll {
public:
    explicit DB_Dll(platform::Services& services);
    ~DB_Dll();
    DB_Dll(const DB_Dll&) = delete;
    DB_Dll& operator=(const DB_Dll&) = delete;

    // The ado environment an installation's settings give (data folder, ODBC driver names).
    static ado::Environment environmentFrom(const platform::Settings& settings);

    // Public fields.
    bool gOpenFlag = false;
    bool SinMensajes = false;
    QVariant gIgnoraPassWord;
    ado::Connection gCnn;
    std::unique_ptr<ado::Recordset> glrcs;
    QVariant gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;
    QString gDBName;
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;
    QString gExtended;
    QString gLogErr;
    bool ParametrosSQL = false;

    // Opening (connection texts for SQL Server, Oracle and the embedded engine).
    void OpenServerADODB(bool PideParametrosSQL = false, int lCursor = 3, const QString& ConnString = {},
                         bool ValidaAdmin = true, bool MuestraError = true);
    QString pSQLOLEDB() const { return QStringLiteral("SQLOLEDB"); }
    // The embedded engine's database file this object has open, or would open with its login data now (so
    // that it can be locked before opening creates it); empty for a server.
    QString embeddedFile() const;

    // Statements and recordsets. The text is in-out: the marker removal is written back.
    void EjecutaConsultaSQL(QString& SentenciaSQL, qint64* RecordsAffected = nullptr,
                            ado::Recordset* LRCS = nullptr);
    void EjecutaConsultaSQL(const QString& SentenciaSQL, qint64* RecordsAffected = nullptr,
                            ado::Recordset* LRCS = nullptr);
    // One statement with its parameters' values bound (ado::Connection::ExecuteWith), for work that runs the
    // same statement for many rows: read once, whatever values each row gives. A lost link is recovered as
    // EjecutaConsultaSQL recovers it.
    void executeWith(const QString& sql, const QString& parameters, const QVariantList& values,
                     qint64* recordsAffected = nullptr);
    void EjecutaConsultaRSQL(QString& SentenciaSQL, qint64* RecordsAffected = nullptr,
                             ado::Recordset* LRCS = nullptr);
    void EjecutaConsultaRSQL(const QString& SentenciaSQL, qint64* RecordsAffected = nullptr,
                             ado::Recordset* LRCS = nullptr);
    void AbrirRecordset(QString& SentenciaSQL, ado::Recordset& LRCS,
                        ado::Connection* Conexionactiva = nullptr, int CursorType = 0, int LockType = 1,
                        int Options = -1, bool ConvOracle = true);
    void AbrirRecordset(const QString& SentenciaSQL, ado::Recordset& LRCS,
                        ado::Connection* Conexionactiva = nullptr, int CursorType = 0, int LockType = 1,
                        int Options = -1, bool ConvOracle = true);
    void CierraRecordset(ado::Recordset& LrcsTemp);
    // The operator's answer to the error dialog of the last AbrirRecordset (0 when it showed none): a caller
    // tells an aborted read from one passed over.
    int recordsetDialogAnswer() const { return recordsetDialogAnswer_; }

    // Schema tests and the column adder. An invalid ValorDefault means "no default".
    bool ExisteTablaDB(const QString& Tabla);
    bool ExisteCampoDB(const QString& Tabla, const QString& Campo);
    void AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                  const QVariant& ValorDefault = QVariant());
    bool VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                    bool PermiteNulos, const QVariant& ValorDefault = QVariant());
    // Columns of several tables in one batch, one ALTER TABLE a table (the embedded engine then changes its
    // schema once for them all). False, with the error collection empty, when any could not be added: a
    // table's columns go in all or none, but the tables before the failing one keep theirs, so the caller
    // checks each column again and adds the missing ones with AddField, which reports each.
    struct NewField {
        QString Campo;
        QString Tipo;
        bool PermiteNulos = true;
        QVariant ValorDefault;
    };
    struct NewFields {
        QString Tabla;
        QList<NewField> Campos;
    };
    bool AddFields(const QList<NewFields>& Tablas);

    // The layer's error dialog and its log.
    int TratamientoErrores(const ado::Error& CodErr, std::optional<int> Botones = std::nullopt,
                           std::optional<QString> Rutina = std::nullopt);
    QVariant ArchivoErrores() const { return QVariant(gLogErr); }
    // A null value has no text form: refused with error 94, as the platform raises it.
    ado::Status setArchivoErrores(const QVariant& vNewValue);

    // Reconnection.
    bool AsegurarConexion();
    bool ReintentaConectar();
    // The lost-connection question. True on Yes; No ends the program and gives false, and the caller
    // must then return at once.
    bool PreguntaConexionPerdida();
    // Grows each time the reconnect logic closes or opens the connection: a transaction begun before a
    // change died with the old link, and what ran after it ran without one.
    int linkGeneration() const { return linkGeneration_; }

    // Members of the second half of the class; minimal forms live in DB_DllRestricted.cpp.
    QString SS_TSinonimos(const QString& SentenciaSQL);
    QString ORACLE_Dicc(const QString& SentenciaSQL);
    // Removes every "@Admin_" marker, in any letter case.
    static QString removeAdminMarker(const QString& SentenciaSQL);
    QString DatosTabla(const QString& Tabla, const QString& Valor, const QString& Campo, const QString& Clave,
                       int Tipo = 8, const QString& Condicion = {}, bool Trimear = true,
                       bool IgnoraErrores = false);

    // Infrastructure for the layers above and for tests.
    platform::Services& services() const { return services_; }
    // The main instance ("gBaseDatos") that texts, the error dialog and the Oracle test address.
    DB_Dll& mainInstance() const { return main_ ? *main_ : const_cast<DB_Dll&>(*this); }
    // The statistics database's name (BQ_ESTADISTICAS, or the [Statistics] Database setting): never the
    // main database, as the system databases are not.
    bool isStatisticsDatabaseName(const QString& name) const;
    void setMainInstance(DB_Dll* main) { main_ = main; }
    void setApplicationUser(ApplicationUser* user) { user_ = user ? user : &ownUser_; }
    ApplicationUser& applicationUser() const { return *user_; }
    // The connection dialog; false (or no dialog set) is a cancel.
    void setConnectionDialog(std::function<bool(AccessRequest&)> dialog) { dialog_ = std::move(dialog); }
    // Applies the configured colour theme to the reconnect window (the shared windows layer sets it).
    void setWindowStyler(std::function<void(QWidget*)> styler) { styler_ = std::move(styler); }
    // Builds the reconnect window over its model; a factory returning nullptr keeps only the model.
    using ReconnectWindowFactory = std::function<std::unique_ptr<QWidget>(ReconnectModel&)>;
    void setReconnectWindowFactory(ReconnectWindowFactory factory) { windowFactory_ = std::move(factory); }
    // The model of the reconnect window while one is showing (the event pump of a test presses its buttons).
    ReconnectModel* reconnectModel() const { return reconnectModel_; }
    void setLink(ConnectionLink* link) { link_ = link ? link : &ownLink_; }
    ConnectionLink& link() const { return *link_; }
    // The BQERR.LOG that TratamientoErrores writes to.
    QString errorLogPath() const;
    // What bringing the embedded database of an earlier build up to date left as it was, written to the error
    // log (one line each: table, column, key or rowid, value) so that the operator can mend it in the
    // console.
    QStringList reportUpgradeLeftovers();
    // What it changed, counted per column, written to the error log the same way.
    QStringList reportUpgradeChanges();

private:
    friend struct DbDllProbe;

    // Answers 0 (ordinary error), 1 (connection back: run the step again), 2 (give up: end the program).
    int EvaluaErrorConexion(int NumeroError, int& Reintentos, const QString& Rutina);
    bool MuestraReconexion(int Intentos, const QString& Rutina);
    void EjecutaScriptOracle(QString& SentenciaSQL, qint64* RecordsAffected);

    QString buildConnectionText() const;
    bool runAccessDialog();
    QString connectionErrorText() const;
    // What the operator is told to do after the connection's error: the login checks, or, for a database file
    // that could not be brought up to date (946), what frees it.
    static QString loginAdvice(const DB_Dll& main);
    static QString notUpgradedAdvice();
    QString prepareStatement(const QString& sentencia);
    void executeStatement(QString& SentenciaSQL, qint64* RecordsAffected, ado::Recordset* LRCS);
    void endProgram();
    // After a network error: true to run the failed statement again.
    bool recoverLink(int& counter);
    // A truncation the chain goes past still leaves its trace in the error log.
    void logTruncation(const ado::Error& error);
    int libraryErrorDialog(const ado::Status& error, const QString& routine);

    platform::Services& services_;
    DB_Dll* main_ = nullptr;
    ApplicationUser ownUser_;
    ApplicationUser* user_ = &ownUser_;
    ConnectionLink ownLink_;
    ConnectionLink* link_ = &ownLink_;
    std::function<bool(AccessRequest&)> dialog_;
    std::function<void(QWidget*)> styler_;
    ReconnectWindowFactory windowFactory_;
    ReconnectModel* reconnectModel_ = nullptr;

    int reintentosRecordset_ = 0;
    int reintentosAsegurar_ = 0;
    bool questionOnScreen_ = false;
    bool programEnded_ = false;
    int recordsetDialogAnswer_ = 0;
    int linkGeneration_ = 0;

    // Row lookups, literals, classifiers, name helpers, restricted views and the local database file.
public:
    // The aggregates raise nothing: a failure gives an empty value and, when asked, its error.
    // Condicion is in-out: the article rule of V_MA_ARTICULOS writes its extended condition back.
    QVariant BuscaMaximo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = {},
                         QString* Condicion = nullptr, ado::Status* error = nullptr);
    QVariant BuscaMinimo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo = {},
                         const std::optional<QString>& Condicion = std::nullopt,
                         ado::Status* error = nullptr);
    QVariant BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, const QVariant& Tipo,
                               const QString& Condicion, ado::Status* error = nullptr);
    // LRCS, when given, is left open on the row found.
    bool ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                       ado::Recordset* LRCS = nullptr, int Tipodato = 8, const QString& Condicion = {},
                       bool SoloLectura = true);
    bool ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                         ado::Recordset* LRCS = nullptr, int Tipodato = 8, const QString& Condicion = {},
                         bool SoloLectura = true);
    static QString SQLValue(const QVariant& Valor, const QString& Tipo);
    static QString SQLValue2(const QVariant& Valor, const QString& Tipo);

    static bool adodate(const QVariant& Qtype, ado::Status* error = nullptr);
    static QString ADOComilla(const QVariant& Qtype, ado::Status* error = nullptr);
    static bool ADOText(const QVariant& Qtype, ado::Status* error = nullptr);
    static bool ADONumeric(const QVariant& Qtype, ado::Status* error = nullptr);
    static bool ADOCurrency(const QVariant& Qtype, ado::Status* error = nullptr);
    static bool ADOBoolean(const QVariant& Qtype, ado::Status* error = nullptr);
    void QConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
                   const QVariant&)
    {
    }
    void QGridConsulta(const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&) {}
    static QString stSTF(QString& rsName, qint16 rnPart);
    static QString AddBrackets(const QString& rObjName);
    static QString StripConnect(const QString& rsTblName, ado::Status* error = nullptr);
    static QString StripBrackets(const QString& rsObjName, ado::Status* error = nullptr);
    static QString StripOwner(QString& rsTblName);
    static QString StripFileName(const QString& rsFileName);

    // A local database file: the embedded engine's file stands in for the desktop database formats.
    void OpenLocalADODB(const QString& ConnString = {}, const QString& CadenaID = QStringLiteral("User Id"),
                        const QString& CadenaPWD = QStringLiteral("Password"));
    QString pJETOLEDB40() const { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    QString pJETOLEDB35() const { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }

    // The shared module's confidentiality setting ("SS_CONFIDENCIALIDAD"), read by SS_TSinonimos.
    void setConfidencialidad(const bool* flag) { confidencialidad_ = flag; }
    // Empty when the statement holds "SET NOCOUNT" or "IF NOT EXIST".
    static QString OmiteSentenciaNoOracle(QString& TextoSentencia);
    // The `SqlDialect` of this connection (its date literals), as an int.
    int dialectOf() const;

private:
    enum class LookupNext { Retry, Ignore, Leave };
    // The trap of the row lookups; counter lives for one call.
    LookupNext lookupTrap(const ado::Status& error, int& counter, bool datosTabla);
    bool existe(bool st, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                ado::Recordset* LRCS, int Tipodato, const QString& Condicion, bool SoloLectura);
    QVariant aggregate(const QString& sql, const QString& column, bool dateResult, QString* raw,
                       ado::Status* error);

    const bool* confidencialidad_ = nullptr;
    // SS_TSinonimos' program name and exemption lists, read once and again only when the settings change.
    std::shared_ptr<const RestrictedViewRules> viewRules_;
    quint64 viewRulesRevision_ = 0;
    // Where the connection text names ORACLE, asked for every statement: kept with the text it was found in,
    // and found again whenever the connection holds another text.
    qsizetype oracleAt();
    QString oracleText_;
    qsizetype oracleAt_ = -1;
    bool oracleKnown_ = false;
};

} // namespace dbaccess
