/*
 * Tests two things: how the users table's digit form of a password is read back, and how that
 * table's rows become server logins. stored() builds the digit form, so the Decodifica tests can
 * check both fixed cases and round trips. Each ConversionTest creates TA_USUARIOS, inserts rows
 * with addUser and runs ConvertirUsuariosSis_a_UsuariosSQL with a sink that keeps every log line.
 * The tests then read the logins straight from the embedded server's master.sqlite and check their
 * passwords through verifyLogin. Most tests first create the statistics database, because the
 * conversion also gives BQ_ESTADISTICAS a login; the last test leaves it out to cover the path
 * where that database is missing.
 */
#include "SqlFixture.h"

#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/TextCodec.h"
#include "sqltools/UserLogins.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

using sqltools::Decodifica;

namespace {

// The users table's digit form of a password, as the family's programs store it.
QString stored(const QString& plain)
{
    const QByteArray bytes = platform::toWindows1252(plain);
    QString out;
    // Walks the bytes from last to first, adding the byte count to each byte and writing the sum
    // as three zero-padded digits. For "abc" (97, 98, 99, length 3), this gives 102, 101, 100,
    // which is "102101100".
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        out += QStringLiteral("%1").arg(int(quint8(*it)) + int(bytes.size()), 3, 10, QLatin1Char('0'));
    return out;
}

struct DecodeCase {
    const char* stored;
    QString plain;
};

} // namespace

TEST(Decodifica, ReadsTheStoredDigitForm)
{
    // Each row pairs a stored text with the exact text Decodifica must return. The rows cover
    // empty, short, non-digit and out-of-range input.
    const DecodeCase cases[] = {
        {"102101100", QStringLiteral("abc")}, // last group is the first character
        {"", QString()},                      // empty or Null field
        {"12", QString()},                    // shorter than one group
        {"9068", QStringLiteral("C")},        // 4 digits: one whole group, the leading "9" unread
        {"x99066", QStringLiteral("@")},      // a group without leading digits reads 0, below range
        {"1a9066", QStringLiteral("@")},      // "1a9" reads 1, minus 2 is below range
        {"999", QString()},                   // 998 is no character code
        {"242", QString(QChar(0xF1))},        // an ANSI character above 127
        {"257001", QString(QChar(0xFF))},     // -1 skipped, 255 kept
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(Decodifica(QString::fromLatin1(c.stored)), c.plain) << c.stored;
}

// Round trip: for each password, encoding it with stored() and then decoding must give it back.
// The cases include a non-ASCII character and a one-character password.
TEST(Decodifica, InvertsTheStoredFormOfAnyPassword)
{
    for (const QString& p : {QStringLiteral("secreto"), QStringLiteral("Año 2024!"), QStringLiteral("a")})
        EXPECT_EQ(Decodifica(stored(p)), p) << p.toStdString();
}

class ConversionTest : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        // Every test starts from an empty TA_USUARIOS holding only the columns the conversion
        // reads.
        exec(QStringLiteral("CREATE TABLE TA_USUARIOS (Nombre nvarchar(20), Password nvarchar(60), "
                            "SISTEMA nvarchar(10), ESGRUPO bit)"));
    }

    void exec(const QString& sql)
    {
        // Clears the connection's error list first, so the assertion only sees errors from this
        // statement.
        db().gCnn.Errors().Clear();
        db().EjecutaConsultaSQL(sql);
        ASSERT_TRUE(db().gCnn.Errors().isEmpty()) << db().gCnn.Errors().Item(0).Description.toStdString();
    }

    void addUser(const QString& nombre, const QString& passwordForm, bool grupo = false)
    {
        // A null passwordForm becomes SQL NULL rather than an empty quoted string. This lets a
        // test tell a Null field apart from an empty one.
        exec(QStringLiteral("INSERT INTO TA_USUARIOS (Nombre, Password, SISTEMA, ESGRUPO) VALUES ('%1', %2, "
                            "'VENTAS', %3)")
                 .arg(nombre, passwordForm.isNull() ? QStringLiteral("NULL") : "'" + passwordForm + "'",
                      grupo ? QStringLiteral("1") : QStringLiteral("0")));
    }

    // The logins the embedded server's catalogue holds.
    QStringList principals()
    {
        // Gives each call a connection name that no other connection uses, so repeated calls do
        // not collide.
        const QString name = QUuid::createUuid().toString();
        QStringList out;
        {
            QSqlDatabase cat = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            cat.setDatabaseName(ts.settings.dataFolder() + QStringLiteral("master.sqlite"));
            EXPECT_TRUE(cat.open());
            QSqlQuery q(QStringLiteral("SELECT name FROM logins ORDER BY name"), cat);
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(name);
        return out;
    }

    bool passwordIs(const QString& login, const QString& password)
    {
        return dialect::verifyLogin({ts.settings.dataFolder(), QStringLiteral("EMPRESA"), QString()}, login,
                                    password);
    }

    // Creates the statistics database, then closes its connection and clears gOpenFlag. The
    // conversion therefore finds the database in place but has to open its own connection.
    void createStatisticsDatabase()
    {
        SqlTest::openDatabase(session.gBaseEstadisticas(), QStringLiteral("BQ_ESTADISTICAS"));
        session.gBaseEstadisticas().gCnn.Close();
        session.gBaseEstadisticas().gOpenFlag = false;
    }

    QStringList log;
    // Appends every line the conversion logs, so the tests can check both the number of lines and
    // their text.
    platform::LogSink sink = [this](const QString& l) { log << l; };
};

TEST_F(ConversionTest, EveryUserWithAPasswordGetsOneLoginAndASecondRunAddsNone)
{
    createStatisticsDatabase();
    addUser(QStringLiteral("ANA"), stored(QStringLiteral("clave")));
    addUser(QStringLiteral("LUIS"), QString());                        // Null password
    addUser(QStringLiteral("VENDEDORES"), QStringLiteral("12"), true); // a group row, too short to decode

    QStringList refused;
    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink, &refused));
    // Users without a password would get a sysadmin login anybody could use: they get none.
    EXPECT_EQ(principals(), (QStringList{"ANA", "BQ_ESTADISTICAS"}));
    EXPECT_EQ(refused, (QStringList{"LUIS", "VENDEDORES"}));
    EXPECT_TRUE(passwordIs(QStringLiteral("ANA"), QStringLiteral("clave")));
    EXPECT_TRUE(passwordIs(QStringLiteral("BQ_ESTADISTICAS"), QStringLiteral("QX_PLANTIGRADOS")));
    // Four lines on the first run: one for ANA, one for each refused user, and one for the
    // statistics login.
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Usuario SQL ANA: roles de servidor sysadmin,")))
        << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("Usuario LUIS sin contraseña: no se crea su login"));
    EXPECT_EQ(log[2], QStringLiteral("Usuario VENDEDORES sin contraseña: no se crea su login"));
    // The plain password must not appear anywhere in the log.
    EXPECT_FALSE(log.join(QString()).contains(QStringLiteral("clave")));

    // The second run starts from an empty log and an empty refused list, so its output is checked
    // on its own.
    log.clear();
    refused.clear();
    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink, &refused));
    EXPECT_EQ(principals(), (QStringList{"ANA", "BQ_ESTADISTICAS"}));
    EXPECT_EQ(refused, (QStringList{"LUIS", "VENDEDORES"}));
    ASSERT_EQ(log.size(), 4);
    // Logins that are complete already get nothing and report no error; the users without a password are
    // refused again.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Usuario SQL ANA"))) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("Usuario LUIS sin contraseña: no se crea su login"));
    EXPECT_EQ(log[2], QStringLiteral("Usuario VENDEDORES sin contraseña: no se crea su login"));
    EXPECT_TRUE(log[3].contains(QStringLiteral("BQ_ESTADISTICAS"))) << log[3].toStdString();
    for (const QString& line : {log[0], log[3]}) {
        EXPECT_TRUE(line.contains(QStringLiteral("ya existia"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("error"))) << line.toStdString();
    }
}

TEST_F(ConversionTest, APasswordOfBlanksOrControlCharactersCountsAsNone)
{
    createStatisticsDatabase();
    addUser(QStringLiteral("UNO"), stored(QStringLiteral(" ")));
    addUser(QStringLiteral("TRES"), stored(QStringLiteral("   ")));
    addUser(QStringLiteral("TAB"), stored(QStringLiteral("\t")));
    addUser(QStringLiteral("NUL"), stored(QString(QChar(0))));
    addUser(QStringLiteral("MEZCLA"), stored(QStringLiteral(" \r\n\x1f ")));
    // " a " keeps a visible character, so ANA is the only row here that gets a login.
    addUser(QStringLiteral("ANA"), stored(QStringLiteral(" a ")));

    QStringList refused;
    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink, &refused));
    EXPECT_EQ(principals(), (QStringList{"ANA", "BQ_ESTADISTICAS"}));
    EXPECT_EQ(refused, (QStringList{"UNO", "TRES", "TAB", "NUL", "MEZCLA"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Usuario TAB sin contraseña: no se crea su login")));
}

TEST_F(ConversionTest, EmptyTableCreatesOnlyTheStatisticsLogin)
{
    createStatisticsDatabase();
    // With no user rows, the statistics login is the only one made. The refused-list argument is
    // left out here.
    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink));
    EXPECT_EQ(principals(), QStringList{QStringLiteral("BQ_ESTADISTICAS")});
}

TEST_F(ConversionTest, StatisticsLoginUsesTheSettingsPassword)
{
    createStatisticsDatabase();
    // The password comes from the Statistics/Password setting, not from the default that the first
    // test checks.
    session.settings().set(QStringLiteral("Statistics"), QStringLiteral("Password"), QStringLiteral("otra"));
    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink));
    EXPECT_TRUE(passwordIs(QStringLiteral("BQ_ESTADISTICAS"), QStringLiteral("otra")));
}

TEST_F(ConversionTest, MissingStatisticsDatabasePreparesItsScriptAndReopensTheStatisticsConnection)
{
    addUser(QStringLiteral("ANA"), stored(QStringLiteral("x")));
    // Writes an empty completobqe.sql, so the script file exists when the conversion goes looking
    // for it.
    QFile full(ts.dir().file(QStringLiteral("completobqe.sql")));
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.close();

    EXPECT_TRUE(sqltools::ConvertirUsuariosSis_a_UsuariosSQL(session, sink));
    // The statistics database is missing, so only the user's login is made. The conversion instead
    // writes CDB7.SQL to TEMP and points the statistics connection at BQ_ESTADISTICAS.
    EXPECT_EQ(principals(), QStringList{QStringLiteral("ANA")});
    EXPECT_TRUE(QFileInfo::exists(env[QStringLiteral("TEMP")] + QStringLiteral("/CDB7.SQL")));
    const dbaccess::DB_Dll& bq = session.gBaseEstadisticas();
    EXPECT_EQ(bq.gUsuario, QStringLiteral("BQ_ESTADISTICAS"));
    EXPECT_EQ(bq.gDBName, QStringLiteral("BQ_ESTADISTICAS"));
}
