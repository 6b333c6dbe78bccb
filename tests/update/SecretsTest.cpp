#include "ChainWalk.h"
#include "dbaccess/ErrorLog.h"
#include "dbaccess/dialect/text/Lexer.h"
#include "platform/Paths.h"
#include "platform/Secrets.h"
#include "runtime/DbFixture.h"
#include "runtime/ReportaError.h"
#include "sqltools/ScriptText.h"
#include "support/FolderSwap.h"
#include "support/SecretForms.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

using namespace catalogues;
using namespace catalogues::forms;
using testsupport::holdsASecret;

namespace {

const QByteArray kSecret = "Hunter2Secret";

// Each login statement form once, every one failing on the embedded engine.
const char kLoginScript[] = "EXEC sp_addlogin 'SUPERVISOR','Hunter2Secret'\r\nGO\r\n"
                            "EXEC sp_password 'Hunter2Secret', 'Hunter2Secret', 'NADIE'\r\nGO\r\n"
                            "CREATE LOGIN ANA WITH PASSWORD = 'Hunter2Secret'\r\nGO\r\n"
                            "ALTER LOGIN ANA WITH PASSWORD = 'Hunter2Secret'\r\nGO\r\n"
                            "CREATE USER ANA IDENTIFIED BY \"Hunter2Secret\"\r\nGO\r\n";

} // namespace

class SecretsInFailures : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        temp = ts.dir().path() + QStringLiteral("/temp");
        ASSERT_TRUE(QDir().mkpath(temp));
        env[QStringLiteral("TEMP")] = env[QStringLiteral("TMP")] = temp;
        storeUpdateKey(QStringLiteral("05/11/2025"));
        // The login exists already, so adding it again fails.
        exec(QStringLiteral("EXEC sp_addlogin 'SUPERVISOR', 'otra'"));
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
    }

    // A run whose step fails three ways: a script with an error, a missing script, a failing statement. The
    // key goes back to the step's, so the run can be repeated; the run's log is returned.
    QString runFailingStep()
    {
        QFile file(session.programFolder + QStringLiteral("falla.sql"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELEC 1\r\nGO\r\n");
        file.close();
        Catalogue c = update::stepsFrom2024();
        c.steps = {step("05/11/2025", "07/11/2025",
                        {script("falla.sql"), script("falta.sql"), sql("SELECT * FROM NoExisteTabla")}),
                   step("07/11/2025", "10/10/2026", {})};
        update::UpdateDriver driver(session);
        driver.driverSteps = &c;
        QStringList out;
        driver.logSink = [&out](const QString& line) { out << line; };
        EXPECT_EQ(driver.VerificaCampos(), update::kExitRunWithFailures);
        storeUpdateKey(QStringLiteral("05/11/2025"));
        return out.join(QLatin1Char('\n'));
    }

    QString temp;
};

TEST_F(SecretsInFailures, NoPasswordOfAFailingLoginStatementReachesTheLogTheErrorFilesOrTheScreen)
{
    QFile file(session.programFolder + QStringLiteral("logins.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kLoginScript);
    file.close();
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025",
                    {script("logins.sql"), runScript("logins.sql", "", false, true),
                     sql("EXEC sp_addlogin 'SUPERVISOR','Hunter2Secret'")}),
               step("07/11/2025", "10/10/2026", {})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    QStringList out; // what the automatic mode prints
    driver.logSink = [&out](const QString& line) { out << line; };
    EXPECT_EQ(driver.VerificaCampos(), update::kExitRunWithFailures);

    // The failures were reported, with their statements masked.
    const QString log = out.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("sp_addlogin '***','***'"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("IDENTIFIED BY \"***\""))) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromLatin1(kSecret))) << log.toStdString();
    EXPECT_FALSE(driver.Text1().contains(QString::fromLatin1(kSecret)));
    for (const QString& prompt : ts.op.prompts())
        EXPECT_FALSE(prompt.contains(QString::fromLatin1(kSecret))) << prompt.toStdString();

    // Every file the run wrote, the databases included; only the script itself holds the password.
    int errorFiles = 0;
    QDirIterator it(ts.dir().path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == file.fileName())
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_FALSE(f.readAll().contains(kSecret)) << path.toStdString();
        // The error log and the script error files; the list of missing scripts beside them holds no secret.
        const QString name = QFileInfo(path).fileName();
        if (QFileInfo(path).path() == temp && name != QLatin1String("ScriptsFaltantes.txt")) {
            ++errorFiles;
            EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                << path.toStdString();
        }
    }
    // BQERR.LOG and the script error file.
    EXPECT_GE(errorFiles, 2);
    EXPECT_TRUE(QFile::exists(ModGlobal::ArchivoLogErrores(session)));
}

namespace {

// Each form as a batch that fails: the form's own error, or a missing table after it.
QString failingBatch(const testsupport::SecretForm& form)
{
    const QString sql = QString::fromUtf8(form.sql);
    return dialect::tokenize(sql).unterminated ? sql
                                               : sql + QStringLiteral("\r\nSELECT * FROM NoExisteTabla");
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST_F(SecretsInFailures, EveryFormOfAPasswordIsMaskedInTheRunLogTheErrorLogAndTheScriptErrorFile)
{
    const auto& forms = testsupport::secretForms();
    QString batches;
    Actions actions;
    for (const testsupport::SecretForm& form : forms) {
        batches += failingBatch(form) + QStringLiteral("\r\nGO\r\n");
        actions.push_back(sql(failingBatch(form)));
    }
    QFile file(session.programFolder + QStringLiteral("formas.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(batches.toLatin1());
    file.close();
    actions.insert(actions.begin(), script("formas.sql"));
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025", actions), step("07/11/2025", "10/10/2026", {})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    QStringList out;
    driver.logSink = [&out](const QString& line) { out << line; };
    EXPECT_EQ(driver.VerificaCampos(), update::kExitRunWithFailures);

    // Every batch failed and was reported, as a script batch and as a statement: the form's own error, the
    // missing table after it, or both when the form's error ends only its statement.
    const int n = int(forms.size());
    const QStringList failures = out.filter(QStringLiteral("Error en el paso"));
    EXPECT_GE(failures.size(), 2 * n) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(failures.size(), 4 * n) << failures.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : out)
        EXPECT_FALSE(holdsASecret(line)) << line.toStdString();
    EXPECT_FALSE(holdsASecret(driver.Text1()));
    for (const QString& prompt : ts.op.prompts())
        EXPECT_FALSE(holdsASecret(prompt)) << prompt.toStdString();

    const QString errorLog = readText(ModGlobal::ArchivoLogErrores(session));
    EXPECT_GE(errorLog.count(QStringLiteral("Ha ocurrido el Siguiente Error")), 2 * n);
    EXPECT_FALSE(holdsASecret(errorLog)) << errorLog.toStdString();

    // The file's name is the time the batch failed at: the batches may fill more than one.
    QString scriptErrors;
    for (const QString& name : QDir(temp).entryList({QStringLiteral("Script*.TXT")}, QDir::Files))
        scriptErrors += readText(QDir(temp).filePath(name));
    // A failure is recorded once, however many passes tried its batch again (a missing table not at all).
    EXPECT_GT(scriptErrors.count(QStringLiteral("  Error ")), 0);
    EXPECT_LE(scriptErrors.count(QStringLiteral("  Error ")), 2 * n);
    EXPECT_FALSE(holdsASecret(scriptErrors)) << scriptErrors.toStdString();
}

// What a step's batch prints or raises as it runs goes to the run's log: a password a procedure passes on,
// one spelled by character codes, a parameter's default, an error's text quoting a secret key's value are
// hidden there; the rest of each message stays as written.
TEST_F(SecretsInFailures, MessagesOfAStepShowNoPasswordItsBatchOrProceduresHold)
{
    struct Case {
        const char* name;
        const char* module; // made before the run
        const char* batch;
        const char* shown;  // what the log keeps of the message
    };
    const Case cases[] = {
        {"parameter_passed_on",
         "CREATE PROCEDURE dbo.PA_ALTA1 @u sysname, @clave varchar(20) AS\r\nPRINT 'Usuario '+@u\r\n"
         "PRINT 'Clave asignada: '+@clave\r\nEXEC sp_addlogin @u, @clave",
         "EXEC dbo.PA_ALTA1 'NUEVO1', 'Zq301Kpw'", "Usuario NUEVO1\nClave asignada: ***"},
        {"own_variable_passed_on",
         "create procedure [dbo].[PA_ALTA2] as\r\ndeclare @p varchar(20)='Zq302Kpw'\r\n"
         "raiserror('Clave %s', 10, 1, @p) with nowait\r\nexec master..sp_addlogin 'NUEVO2', @p",
         "exec PA_ALTA2", "Clave ***"},
        {"parameter_default_passed_on",
         "CREATE PROC PA_ALTA3 (@p varchar(20) = 'Zq303Kpw', @u sysname = 'NUEVO3') AS\r\n"
         "PRINT N'Clave asignada: ' + @p\r\nEXEC sp_addlogin @loginame = @u, @passwd = @p",
         "EXEC PA_ALTA3", "Clave asignada: ***"},
        {"character_codes", nullptr,
         "DECLARE @p varchar(20) = CHAR(90)+CHAR(113)+CHAR(51)+CHAR(48)+CHAR(52)\r\n"
         "PRINT 'Clave asignada: ' + @p\r\nEXEC sp_addlogin 'NUEVO4', @p",
         "Clave asignada: ***"},
        {"login_spelled_for_exec",
         "CREATE PROCEDURE PA_ALTA5 @u sysname, @c sysname = N'Zq305Kpw' AS\r\nPRINT 'Clave asignada: ' + @c\r\n"
         "DECLARE @s nvarchar(400) = N'CREATE LOGIN ' + QUOTENAME(@u) + N' WITH PASSWORD = ''' + @c + "
         "N''''\r\nEXEC (@s)",
         "EXEC PA_ALTA5 'NUEVO5'", "Clave asignada: ***"},
        {"error_message_of_a_secret_key", nullptr,
         "BEGIN TRY\r\n  SELECT CAST(VALOR AS int) FROM TA_CONFIGURACION WHERE CLAVE='SMTPPASSWORD'\r\nEND TRY\r\n"
         "BEGIN CATCH\r\n  PRINT ERROR_MESSAGE()\r\nEND CATCH",
         "Conversion failed when converting the varchar value '***' to data type int."},
    };
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('SMTPPASSWORD', 'Zq306Kpw')"));
    Actions actions;
    for (const Case& c : cases) {
        if (c.module)
            exec(QString::fromUtf8(c.module));
        actions.push_back(sql(QString::fromUtf8(c.batch)));
    }
    Catalogue catalogue = update::stepsFrom2024();
    catalogue.steps = {step("05/11/2025", "07/11/2025", actions), step("07/11/2025", "10/10/2026", {})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &catalogue;
    QStringList out;
    driver.logSink = [&out](const QString& line) { out << line; };
    driver.VerificaCampos();
    const QString log = out.join(QLatin1Char('\n'));
    for (const Case& c : cases)
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.shown))) << c.name << "\n" << log.toStdString();
    // The embedded engine refuses CREATE LOGIN after the message: that failure's line is masked too.
    EXPECT_FALSE(holdsASecret(log)) << log.toStdString();
}

// A log line is cut after masking: a literal cut short would lose its closing quote, and with it the
// end of the mask.
TEST(SecretsInLogLines, NoPaddingBeforeAPasswordLetsPartOfItThroughTheCut)
{
    for (const testsupport::SecretForm& form : testsupport::secretForms())
        for (int padding = 0; padding <= 170; ++padding) {
            const QString line = catalogues::UpdateRun::shortText(
                QStringLiteral("SELECT 1 ") + QString(padding, QLatin1Char('x')) + QStringLiteral("\r\n") +
                QString::fromUtf8(form.sql));
            ASSERT_FALSE(holdsASecret(line)) << form.name << " " << padding << ": " << line.toStdString();
        }
}

// A failure's line is put together from the statement and the error's text, each masked on its own: the
// error's number and the server's words outside literals stay, and so does the statement's shape. A value
// of a password column that an error quotes is masked too.
TEST_F(SecretsInFailures, AFailedLineKeepsTheErrorNumberTheServersWordsAndTheStatementsShape)
{
    exec(QStringLiteral("CREATE TABLE T_USR (Nombre varchar(20), Password varchar(20))"));
    exec(QStringLiteral("INSERT INTO T_USR (Nombre, Password) VALUES ('ANA', 'Zq71Kpw')"));
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025",
                    {sql("EXEC sp_addlogin 'SUPERVISOR','Zq70Kpw'"),
                     sql("SELECT CAST(Password AS int) FROM T_USR")}),
               step("07/11/2025", "10/10/2026", {})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    QStringList out;
    driver.logSink = [&out](const QString& line) { out << line; };
    EXPECT_EQ(driver.VerificaCampos(), update::kExitRunWithFailures);
    const QString log = out.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "sentencia EXEC sp_addlogin '***','***': (15025) The server principal '***' already exists.")))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("sentencia SELECT CAST(Password AS int) FROM T_USR: (245) Conversion "
                                    "failed when converting the varchar value '***' to data type int.")))
        << log.toStdString();
    EXPECT_FALSE(holdsASecret(log)) << log.toStdString();
    const QString errorLog = readText(ModGlobal::ArchivoLogErrores(session));
    EXPECT_TRUE(errorLog.contains(QStringLiteral("(15025) The server principal '***' already exists.")))
        << errorLog.toStdString();
    EXPECT_TRUE(errorLog.contains(QStringLiteral("(245) Conversion failed"))) << errorLog.toStdString();
    EXPECT_FALSE(holdsASecret(errorLog)) << errorLog.toStdString();
}

// Every file a run writes in a temporary folder other users write into (a group's, here) goes to the
// user's own folder inside it: the links a group member planted under those names there are left alone,
// and nothing else is written in the shared folder. With no safe folder left, nothing is written at all,
// not in the current folder either, and the run says so and goes on.
TEST_F(SecretsInFailures, NoFileOfARunIsWrittenThroughALinkPlantedInASharedTemporaryFolder)
{
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 03770), 0);
    const QString victim = ts.dir().path() + QStringLiteral("/victima");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("intacto");
    v.close();
    // The names the run writes there: the error log, the list of missing scripts, and the script error
    // file, named after the time of the failure (every second of the next minutes).
    QStringList names = {QStringLiteral("BQERR.LOG"), QStringLiteral("ScriptsFaltantes.txt")};
    const QTime now = QTime::currentTime();
    for (int s = 0; s < 300; ++s)
        names << QFileInfo(sqltools::scriptErrorFilePath(temp, now.addSecs(s))).fileName();
    for (const QString& name : names)
        ASSERT_TRUE(QFile::link(victim, temp + QLatin1Char('/') + name)) << name.toStdString();
    const QStringList planted = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const QString log = runFailingStep();
    const QString own = temp + QStringLiteral("/actualizador-") + QString::number(qulonglong(::geteuid()));
    QStringList expected = planted + QStringList{QFileInfo(own).fileName()};
    expected.sort();
    QStringList found = QDir(temp).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    found.sort();
    EXPECT_EQ(found, expected) << log.toStdString();
    EXPECT_TRUE(readText(own + QStringLiteral("/BQERR.LOG")).contains(QStringLiteral("NoExisteTabla")));
    EXPECT_TRUE(
        readText(own + QStringLiteral("/ScriptsFaltantes.txt")).contains(QStringLiteral("falta.sql")));
    EXPECT_EQ(QDir(own).entryList({QStringLiteral("Script*.TXT")}, QDir::Files | QDir::CaseSensitive).size(),
              1);
    for (const QString& name : QDir(own).entryList(QDir::Files))
        EXPECT_EQ(QFileInfo(own + QLatin1Char('/') + name).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser)
            << name.toStdString();

    // The user's folder taken by a file: the files go to the user's own private folder in the home, the log
    // says where, and the run goes on to its end.
    ASSERT_TRUE(QDir(own).removeRecursively());
    QFile block(own);
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    const QStringList cwdBefore = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QString blocked = runFailingStep();
    const QString mine = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.actualizador");
    EXPECT_EQ(blocked.count(QStringLiteral("Los archivos de errores se escriben en ") + mine), 1)
        << blocked.toStdString();
    EXPECT_FALSE(blocked.contains(QStringLiteral("No se escribe el registro de errores")))
        << blocked.toStdString();
    EXPECT_TRUE(readText(mine + QStringLiteral("/BQERR.LOG")).contains(QStringLiteral("NoExisteTabla")));
    EXPECT_TRUE(
        readText(mine + QStringLiteral("/ScriptsFaltantes.txt")).contains(QStringLiteral("falta.sql")));
    EXPECT_GE(QDir(mine).entryList({QStringLiteral("Script*.TXT")}, QDir::Files | QDir::CaseSensitive).size(),
              1);
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), cwdBefore);
    QFile check(victim);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("intacto"));
}

TEST_F(SecretsInFailures, ARunWritesNothingIntoAFolderSwappedInAfterItsCheck)
{
    ASSERT_EQ(::chmod(QFile::encodeName(temp).constData(), 01777), 0);
    const QString swapTarget = ts.dir().path() + QStringLiteral("/elegida");
    ASSERT_TRUE(QDir().mkdir(swapTarget));
    testsupport::swapTheNextPrivateFolderFor(swapTarget);
    runFailingStep();
    platform::setPrivateFolderCheckedHook(nullptr);

    EXPECT_TRUE(QDir(swapTarget).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(swapTarget).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    // The file opened after the check went to the folder checked; a later look at the folder found the
    // link and took the user's own private folder instead.
    const QString home = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.actualizador");
    QString written;
    for (const QString& folder : {temp, home})
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            written += it.next() + QLatin1Char('\n');
    EXPECT_TRUE(written.contains(QStringLiteral(".checked/BQERR.LOG"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("/ScriptsFaltantes.txt"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QRegularExpression(QStringLiteral("/Script[^F/]*\\.TXT"))))
        << written.toStdString();
}

// TEMP named through a link another account may have planted (in a folder others write into without the
// sticky bit) that leads to a closed folder: the run writes nothing there, and all its files go to the
// user's own folder, which the log names once.
TEST_F(SecretsInFailures, ARunWritesNothingThroughALinkPlantedOnTheWayToItsTemporaryFolder)
{
    const QString parent = ts.dir().path() + QStringLiteral("/comun");
    const QString closed = ts.dir().path() + QStringLiteral("/cerrada");
    ASSERT_TRUE(QDir().mkdir(parent) && QDir().mkdir(closed));
    ASSERT_EQ(::chmod(QFile::encodeName(parent).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(closed, parent + QStringLiteral("/t")));
    env[QStringLiteral("TEMP")] = env[QStringLiteral("TMP")] = parent + QStringLiteral("/t");

    const QString log = runFailingStep();
    const QString mine = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.actualizador");
    EXPECT_TRUE(QDir(closed).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(log.count(QStringLiteral("Los archivos de errores se escriben en ") + mine), 1) << log.toStdString();
    EXPECT_TRUE(readText(mine + QStringLiteral("/BQERR.LOG")).contains(QStringLiteral("NoExisteTabla")));
    EXPECT_TRUE(
        readText(mine + QStringLiteral("/ScriptsFaltantes.txt")).contains(QStringLiteral("falta.sql")));
    EXPECT_GE(QDir(mine).entryList({QStringLiteral("Script*.TXT")}, QDir::Files | QDir::CaseSensitive).size(),
              1);
}

// A script that runs clean leaves no error file behind.
TEST_F(SecretsInFailures, ARunLeavesNoEmptyScriptErrorFile)
{
    QFile file(session.programFolder + QStringLiteral("bien.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CREATE TABLE T_BIEN (a int)\r\nGO\r\nINSERT INTO T_BIEN (a) VALUES (1)\r\nGO\r\n");
    file.close();
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "07/11/2025", {script("bien.sql"), script("bien.sql")}),
               step("07/11/2025", "10/10/2026", {})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    driver.VerificaCampos();
    const QStringList left =
        QDir(temp).entryList({QStringLiteral("Script*.TXT")}, QDir::Files | QDir::CaseSensitive);
    EXPECT_TRUE(left.isEmpty())
        << left.join(QLatin1Char(' ')).toStdString() << ": "
        << (left.isEmpty() ? QString() : readText(temp + QLatin1Char('/') + left[0])).toStdString();
}

// The run writes a missing script's line and its error-log prompt without looking them over for secrets: they
// are made of the catalogues' own file names and step keys, none of which the masker would change.
TEST(SecretsInLogLines, NoCatalogueScriptNameOrStepKeyIsTakenForASecret)
{
    std::function<void(const Actions&, const QString&)> walk = [&](const Actions& actions, const QString& key) {
        for (const Action& action : actions) {
            QString file;
            if (const auto* a = std::get_if<Script>(&action.v))
                file = a->file;
            else if (const auto* r = std::get_if<RunScript>(&action.v))
                file = r->file;
            else if (const auto* g = std::get_if<Guard>(&action.v))
                walk(g->actions, key);
            else if (const auto* q = std::get_if<Question>(&action.v)) {
                walk(q->onYes, key);
                walk(q->onNo, key);
            }
            if (file.isEmpty())
                continue;
            const QString line = QStringLiteral("No se encontró el script ") + file +
                                 (key.isEmpty() ? QString() : QStringLiteral(" (paso ") + key + QLatin1Char(')'));
            EXPECT_EQ(platform::maskSecrets(line), line);
            const QString prompt = dbaccess::errorLogPrompt(53, line);
            EXPECT_EQ(platform::maskSecrets(prompt), prompt);
        }
    };
    int steps = 0;
    for (const Catalogue* c : chainwalk::catalogues()) {
        if (c->preKey)
            walk(c->preKey->actions, QString());
        for (const Step& s : c->steps)
            for (const QString& key : s.keys) {
                walk(s.actions, key);
                ++steps;
            }
    }
    EXPECT_GT(steps, 1000);
}
