#include "dbaccess/dialect/Lexer.h"
#include "runtime/DbFixture.h"
#include "runtime/ReportaError.h"
#include "support/SecretForms.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"

#include <QDirIterator>
#include <QFile>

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

    // Every batch failed and was reported: once as a script batch and once as a statement.
    const int n = int(forms.size());
    const QStringList failures = out.filter(QStringLiteral("Error en el paso"));
    EXPECT_EQ(failures.size(), 2 * n) << failures.join(QLatin1Char('\n')).toStdString();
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
    // A failing batch is tried again in later passes: each try has its record.
    EXPECT_GE(scriptErrors.count(QStringLiteral("  Error ")), n);
    EXPECT_FALSE(holdsASecret(scriptErrors)) << scriptErrors.toStdString();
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
