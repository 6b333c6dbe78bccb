/*
 * Opens the connection class's database link and builds the texts it needs. Login fields become a
 * connection text: the Oracle form when the server name holds '#', otherwise the SQL Server
 * provider with a default five-second timeout. The operator may be asked through the connection
 * dialog. Every call goes through the replaceable link, whose default methods pass straight to the
 * ado connection or recordset. One failure handler serves both opening and setting the default
 * database: it can close and retry once, show the error dialog and reopen the access dialog, or
 * give up with gOpenFlag false. After opening, gEsAdmin is decided from the users table.
 */
#include "dbaccess/DB_Dll.h"
#include "dbaccess/DB_DllShared.h"
#include "dbaccess/dialect/SqliteTsql.h"

#include "dbaccess/frmReconectar.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace dbaccess {

namespace {

const QString kCr = QStringLiteral("\r");

// The leading number of a text, 0 when it has none.
double leadingNumber(const QString& text)
{
    // Optional sign, digits, optional point, at least one digit. For example, "  1 admin" gives 1,
    // "-.5x" gives -0.5 and "abc" gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?\\d*\\.?\\d+)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

} // namespace

// Each default link method forwards its arguments to the matching ado call unchanged and returns
// its status.
ado::Status ConnectionLink::open(ado::Connection& cnn, const QString& text)
{
    return cnn.Open(text);
}

ado::Status ConnectionLink::execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                                    ado::Recordset* result)
{
    return cnn.Execute(sql, recordsAffected, result);
}

ado::Status ConnectionLink::executeWith(ado::Connection& cnn, const QString& sql, const QString& parameters,
                                        const QVariantList& values, qint64* recordsAffected)
{
    return cnn.ExecuteWith(sql, parameters, values, recordsAffected);
}

ado::Status ConnectionLink::openRecordset(ado::Recordset& rs, const QString& sql, ado::Connection& cnn,
                                          int cursorType, int lockType, int options)
{
    return rs.Open(sql, cnn, cursorType, lockType, options);
}

ado::Status ConnectionLink::openSchema(ado::Connection& cnn, int schema, const QVariantList& restrictions,
                                       ado::Recordset* result)
{
    return cnn.OpenSchema(schema, restrictions, result);
}

std::optional<bool> ConnectionLink::tableListed(ado::Connection& cnn, const QString& catalog, const QString& name)
{
    return cnn.tableListed(catalog, name);
}

std::optional<QStringList> ConnectionLink::columnNames(ado::Connection& cnn, const QString& catalog,
                                                       const QString& table)
{
    return cnn.columnNames(catalog, table);
}

// gCnn is declared before services_ and so is built first, which is why it reads the constructor's
// parameter and not the member. The default window factory builds frmReconectar over the model.
DB_Dll::DB_Dll(platform::Services& services)
    : gCnn(environmentFrom(services.settings)), services_(services),
      windowFactory_([](ReconnectModel& model) { return std::make_unique<frmReconectar>(model); })
{
}

DB_Dll::~DB_Dll() = default;

ado::Environment DB_Dll::environmentFrom(const platform::Settings& settings)
{
    // Each key is read under [Database] with the environment's own default as fallback, so an
    // absent key keeps the ado default.
    ado::Environment env;
    const QString section = QStringLiteral("Database");
    env.dataFolder = settings.dataFolder();
    env.sqlServerDriver = settings.text(section, QStringLiteral("SqlServerDriver"), env.sqlServerDriver);
    env.oracleDriver = settings.text(section, QStringLiteral("OracleDriver"), env.oracleDriver);
    env.sqlServerPort = settings.integer(section, QStringLiteral("SqlServerPort"), env.sqlServerPort);
    env.tdsVersion = settings.text(section, QStringLiteral("TdsVersion"), env.tdsVersion);
    env.embeddedThroughOdbc =
        settings.flag(section, QStringLiteral("EmbeddedThroughOdbc"), env.embeddedThroughOdbc);
    env.sqliteOdbcDriver = settings.text(section, QStringLiteral("SqliteOdbcDriver"), env.sqliteOdbcDriver);
    env.filesSharedWithGroup = settings.filesSharedWithGroup();
    return env;
}

QString DB_Dll::buildConnectionText() const
{
    // The '#' in the server name selects Oracle; runAccessDialog appends it when Oracle is chosen.
    // The Oracle text gets no timeout and no gExtended.
    if (gServidor.contains(QLatin1Char('#')))
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + gDBName +
               QStringLiteral(";User Id=") + gUsuario + QStringLiteral(";Password=") + gUserPassWord +
               QStringLiteral(";");
    QString text = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") +
                   QStringLiteral("Server=") + gServidor + QStringLiteral(";") +
                   QStringLiteral("Database =") + gDBName + QStringLiteral(";") + QStringLiteral("UId=") +
                   gUsuario + QStringLiteral(";") + QStringLiteral("Pwd=") + gUserPassWord +
                   QStringLiteral(";");
    // This check sees only the fields built above; gExtended is appended after it.
    if (!text.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
        text += QStringLiteral("Connect Timeout=5;");
    return text + gExtended;
}

QString DB_Dll::embeddedFile() const
{
    // An open connection reports its own file. Otherwise the file is worked out from the text the
    // login fields would give now, before any open creates it.
    if (gCnn.State() == ado::adStateOpen)
        return gCnn.embeddedFile();
    return gCnn.embeddedFileOf(buildConnectionText());
}

bool DB_Dll::runAccessDialog()
{
    // The dialog starts from the current login, with the platform preset to SQL Server (0).
    AccessRequest req;
    req.TxtDbName = gDBName;
    req.TxtServidor = gServidor;
    req.TxtUserId = user_->gNombreUsuario;
    req.TxtUserPassword = user_->gPasswordUsuario;
    req.CboPlataformaDB = 0;
    // The request is accepted only when a dialog is set, returns true and leaves Aceptar set; no
    // dialog counts as a cancel.
    req.Aceptar = dialog_ ? dialog_(req) && req.Aceptar : false;
    if (req.Aceptar) {
        gOpenFlag = true;
        gDBName = req.TxtDbName;
        gServidor = req.TxtServidor;
        // The typed user and password are the application user's; the login is the database name.
        gUsuario = req.TxtDbName;
        gUserPassWord = req.TxtDbName;
        user_->gNombreUsuario = req.TxtUserId;
        user_->gPasswordUsuario = req.TxtUserPassword;
        // For Oracle, the provider is set and the '#' marker is added once, so buildConnectionText
        // picks the Oracle form.
        if (req.CboPlataformaDB != 0) {
            gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
            if (!gServidor.contains(QLatin1Char('#')))
                gServidor += QLatin1Char('#');
        } else {
            // The SQL Server provider is taken from the main instance.
            gProveedor = mainInstance().pSQLOLEDB();
        }
    } else {
        gOpenFlag = false;
    }
    return gOpenFlag;
}

QString DB_Dll::connectionErrorText() const
{
    // Only the first error in the collection is reported.
    const ado::Error& e = gCnn.Errors().Item(0);
    const DB_Dll& main = mainInstance();
    const QString process = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    // The advice depends on the native code: dialect::kDatabaseNotUpgradedNative gives the
    // file-in-use advice, and any other code gives the login checks built from the main instance's
    // server and user.
    return QStringLiteral(" Estado de Sql: ") + e.SQLState + kCr + QStringLiteral("Numero de Error: ") +
           QString::number(e.Number) + kCr + QStringLiteral("Descripcion: ") + e.Description + kCr +
           QStringLiteral("Codigo Nativo: ") + QString::number(e.NativeError) + kCr + kCrLf +
           QStringLiteral("Nombre de Proceso: ") + process + kCr + kCrLf + kCrLf +
           (e.NativeError == dialect::kDatabaseNotUpgradedNative ? notUpgradedAdvice() : loginAdvice(main)) +
           QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
}

QString DB_Dll::loginAdvice(const DB_Dll& main)
{
    return QStringLiteral("1. Verifique el Usuario, contrasena y base de datos") + kCrLf +
           QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la "
                          "instancia, por ejemplo : ") +
           main.gServidor + QStringLiteral("\\KESTRIX") + kCrLf +
           QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + main.gUsuario +
           QStringLiteral(" existe") + kCrLf + kCrLf + kCrLf;
}

QString DB_Dll::notUpgradedAdvice()
{
    // The login was accepted: the file itself could not be brought up to date now.
    return QStringLiteral("La base de datos no pudo ponerse al dia ahora: otro programa la tiene en uso o el "
                          "archivo no admite escritura.") +
           kCrLf +
           QStringLiteral(
               "Cierre los programas que usan la base de datos, o permita escribir en el archivo, y "
               "vuelva a intentarlo.") +
           kCrLf + kCrLf + kCrLf;
}

bool DB_Dll::isStatisticsDatabaseName(const QString& name) const
{
    static const QString fixed = QStringLiteral("BQ_ESTADISTICAS");
    const QString n = name.trimmed();
    // The trimmed name is compared without letter case to the fixed name and to the trimmed
    // [Statistics] Database setting. For example, " bq_estadisticas " matches, and an empty name
    // never does.
    return !n.isEmpty() &&
           (n.compare(fixed, Qt::CaseInsensitive) == 0 ||
            n.compare(services_.settings.text(QStringLiteral("Statistics"), QStringLiteral("Database"), fixed)
                          .trimmed(),
                      Qt::CaseInsensitive) == 0);
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, int lCursor, const QString& ConnString, bool ValidaAdmin,
                             bool MuestraError)
{
    // The flag is set up front; each failure path below, and a cancelled dialog, sets it back to
    // false.
    gOpenFlag = true;
    bool closedAndRetried = false;
    if (gProveedor.isEmpty())
        gProveedor = pSQLOLEDB();
    // A blank ConnString means the text is built from the login fields; an accepted dialog
    // rebuilds it.
    gConnString = ConnString.trimmed().isEmpty() ? buildConnectionText() : ConnString;
    if (PideParametrosSQL) {
        if (!runAccessDialog())
            return;
        gConnString = buildConnectionText();
    }
    gCnn.setConnectionTimeout(3);
    gCnn.setCursorLocation(lCursor);
    // A run there would write the business tables into the statistics database and wait on its own lock.
    if (main_ == nullptr && isStatisticsDatabaseName(gDBName)) {
        const QString why = QStringLiteral("'%1' es la base de estadisticas: no se abre como base de datos "
                                           "de la empresa (@DbName).")
                                .arg(gDBName.trimmed());
        if (MuestraError)
            services_.op.message(why, platform::style::OkOnly | platform::style::Critical,
                                 QStringLiteral(" Error de Conexion a Base de Datos"), platform::OK);
        gOpenFlag = false;
        return;
    }

    enum class Next { Retry, Leave };
    // closedAndRetried is shared by both loops, so across the whole call at most one ObjectOpen
    // error is answered by closing and opening again. That happens only when errors are silent or
    // the error collection is empty.
    const auto onFailure = [&](const ado::Status& st) {
        auto& op = services_.op;
        if (st.number() == ado::errnum::ObjectOpen && !closedAndRetried &&
            (!MuestraError || gCnn.Errors().isEmpty())) {
            closedAndRetried = true;
            gCnn.Close();
            return Next::Retry;
        }
        if (!MuestraError) {
            gOpenFlag = false;
            return Next::Leave;
        }
        if (gCnn.Errors().Count() > 0) {
            const int answer =
                op.message(connectionErrorText(), platform::style::YesNo | platform::style::Critical,
                           QStringLiteral(" Error de Conexion a Base de Datos"), platform::No);
            // No, or any answer but Yes, leaves. Yes clears the errors and reopens the access
            // dialog; a cancel there leaves, with gOpenFlag already false from runAccessDialog.
            if (answer != platform::Yes) {
                gOpenFlag = false;
                return Next::Leave;
            }
            gCnn.Errors().Clear();
            if (!runAccessDialog())
                return Next::Leave;
            gConnString = buildConnectionText();
            return Next::Retry;
        }
        // When there are no error entries, the status's own description is shown.
        op.message(st.description(), platform::style::OkOnly, QString(), platform::OK);
        // The open failed: the flag must not keep saying it is open.
        gOpenFlag = false;
        return Next::Leave;
    };

    // The loop ends on success or when the handler says Leave. Repeats come only from the single
    // close-and-retry or from the operator choosing to try again.
    for (;;) {
        const ado::Status st = link_->open(gCnn, gConnString);
        if (st.ok())
            break;
        if (onFailure(st) == Next::Leave)
            return;
    }

    // Without validation, every user counts as administrator.
    if (!ValidaAdmin) {
        gEsAdmin = true;
        return;
    }
    // Without a database name, no default database is set and gEsAdmin keeps its value.
    if (gDBName.trimmed().isEmpty())
        return;
    for (;;) {
        const ado::Status st = gCnn.setDefaultDatabase(gDBName);
        if (st.ok())
            break;
        if (onFailure(st) == Next::Leave)
            return;
    }
    // The users table is looked up on the main instance; without it, gEsAdmin keeps its value.
    if (!mainInstance().ExisteTablaDB(QStringLiteral("TA_USUARIOS")))
        return;
    // A silent open grants administrator without reading the users table.
    if (!MuestraError) {
        gEsAdmin = true;
        return;
    }
    const QString admin =
        DatosTabla(QStringLiteral("ta_usuarios"), user_->gNombreUsuario, QStringLiteral("Administrador"),
                   QStringLiteral("nombre"), 8, QString(), true, false);
    // The leading number of the user's Administrador value must be exactly 1. For example, "1" and
    // " 1.0" give administrator, while "0", "" and "Si" do not.
    gEsAdmin = leadingNumber(admin) == 1.0;
}

void DB_Dll::endProgram()
{
    // The object is marked ended before the platform is asked to end with kExitConnectionLost.
    programEnded_ = true;
    services_.exit.end(kExitConnectionLost);
}

int errorDialog(platform::Operator& op, const ado::Status& error, const QString& routine)
{
    platform::ErrorRequest req;
    req.number = error.number();
    req.description = error.description();
    req.source = error.error().Source;
    req.routine = routine;
    // When no operator answers, the dialog takes Abort.
    req.automaticAnswer = platform::Abort;
    return op.errorDialog(req);
}

int DB_Dll::libraryErrorDialog(const ado::Status& error, const QString& routine)
{
    return errorDialog(services_.op, error, routine);
}

} // namespace dbaccess
