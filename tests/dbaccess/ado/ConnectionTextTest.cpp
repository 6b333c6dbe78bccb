/*
 * Checks how ADO-style connection texts become driver targets: the kind of server, the Qt driver,
 * and either an ODBC connection string or a database file under the data folder for the embedded
 * engine. Further tests cover a file name matched in another case, the refusal of system
 * databases, unknown providers and path-like names, and the bracing and masking of passwords. A
 * last test opens a loopback port that nothing listens on; it must fail as a connection failure
 * with the password kept out of errors, status and log.
 */
#include "dbaccess/ado/ConnectionText.h"
#include "dbaccess/ado/Connection.h"
#include "platform/Secrets.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One row of the table: the text given and the kind, Qt driver and database name it must resolve
// to. The database name is an ODBC string or a file path.
struct TextCase {
    const char* text;
    ado::DriverTarget::Kind kind;
    const char* driver;
    const char* databaseName;
};

class ConnectionTextTable : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConnectionTextTable, MapsToDriverString)
{
    ado::Environment env;
    // The data folder and the Oracle driver name show up in the expected strings, as
    // /data/Gestion.sqlite and DRIVER={OracleODBC}.
    env.dataFolder = QStringLiteral("/data");
    env.oracleDriver = QStringLiteral("OracleODBC");
    ado::DriverTarget t;
    ASSERT_TRUE(ado::resolveConnectionText(QString::fromUtf8(GetParam().text), env, &t).ok());
    EXPECT_EQ(t.kind, GetParam().kind);
    EXPECT_EQ(t.qtDriver, QString::fromUtf8(GetParam().driver));
    EXPECT_EQ(t.databaseName, QString::fromUtf8(GetParam().databaseName));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConnectionTextTable,
    ::testing::Values(
        // The text the connection class builds from its fields ("Database =" with its blank).
        TextCase{
            "PROVIDER=SQLOLEDB;Server=srv01;Database =GESTION;UId=GESTION;Pwd=GESTION;Connect Timeout=5;",
            ado::DriverTarget::SqlServer, "QODBC",
            "DRIVER={FreeTDS};SERVER=srv01;PORT=1433;DATABASE=GESTION;UID=GESTION;PWD=GESTION;TDS_Version=7."
            "4;"
            "ClientCharset=UTF-8;"},
        TextCase{"Provider=SQLOLEDB;Data Source=10.0.0.5,1500;Initial Catalog=Stats;User ID=sa;Password=a;b;",
                 ado::DriverTarget::SqlServer, "QODBC",
                 "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1500;DATABASE=Stats;UID=sa;PWD=a;TDS_Version=7.4;"
                 "ClientCharset=UTF-8;"},
        TextCase{"Provider=SQLOLEDB;Server=HOST\\KESTRIX;Database=X;UId=u;Pwd=p w;",
                 ado::DriverTarget::SqlServer, "QODBC",
                 "DRIVER={FreeTDS};SERVER=HOST\\KESTRIX;DATABASE=X;UID=u;PWD=p "
                 "w;TDS_Version=7.4;ClientCharset=UTF-8;"},
        TextCase{"Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=scott;Password=tiger;",
                 ado::DriverTarget::Oracle, "QODBC", "DRIVER={OracleODBC};DBQ=ORCL;UID=scott;PWD=tiger;"},
        TextCase{
            "PROVIDER=SQLOLEDB;Server=SQLite;Database =Gestion;UId=Gestion;Pwd=Gestion;Connect Timeout=5;",
            ado::DriverTarget::Embedded, "QSQLITE", "/data/Gestion.sqlite"}));

TEST(ConnectionText, EmbeddedDatabaseNamedInAnotherCaseIsTheExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file exists only in upper case, and asking for empresa must resolve to it.
    QFile f(dir.filePath(QStringLiteral("EMPRESA.sqlite")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ado::Environment env;
    env.dataFolder = dir.path();
    ado::DriverTarget t;
    ASSERT_TRUE(ado::resolveConnectionText(
                    QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=empresa;"), env, &t)
                    .ok());
    EXPECT_EQ(t.file, dir.filePath(QStringLiteral("EMPRESA.sqlite")));
    ASSERT_TRUE(
        ado::resolveConnectionText(QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=Nueva;"), env, &t)
            .ok());
    // When no file matches, the name is used as given.
    EXPECT_EQ(t.file, dir.filePath(QStringLiteral("Nueva.sqlite")));
}

TEST(ConnectionText, SystemDatabasesAreRefusedOnTheEmbeddedEngine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ado::Environment env;
    env.dataFolder = dir.path();
    // Case and surrounding blanks do not matter: " tempDB " is refused like tempdb.
    for (const char* name : {"master", "MASTER", "Model", "msdb", " tempDB "}) {
        ado::DriverTarget t;
        const ado::Status st = ado::resolveConnectionText(
            QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=%1;").arg(QLatin1String(name)), env, &t);
        EXPECT_FALSE(st.ok()) << name;
        EXPECT_TRUE(st.description().contains(QStringLiteral("is a system database"))) << name;
    }
    // A refused name must leave no file behind in the data folder.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(ConnectionText, PasswordWithSeparatorIsBracedForOdbc)
{
    ado::DriverTarget t;
    ASSERT_TRUE(
        ado::resolveConnectionText("Provider=SQLOLEDB;Server=s;Database=d;UId=u;Pwd=\"a;b\";", {}, &t).ok());
    // An ODBC value that holds ; is wrapped in braces so it stays one value.
    EXPECT_TRUE(t.databaseName.contains("PWD={a;b};")) << t.databaseName.toStdString();
}

TEST(ConnectionText, UnknownProviderAndPathLikeDatabaseAreRefused)
{
    ado::DriverTarget t;
    EXPECT_EQ(
        ado::resolveConnectionText("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb", {}, &t).number(),
        3706);
    EXPECT_FALSE(
        ado::resolveConnectionText("Provider=SQLOLEDB;Server=sqlite;Database=../etc/x;", {}, &t).ok());
    EXPECT_FALSE(ado::resolveConnectionText("Provider=OraOLEDB.Oracle.1;Data Source=X;", {}, &t).ok());
}

TEST(ConnectionText, MaskHidesEveryPasswordForm)
{
    EXPECT_EQ(platform::maskSecrets("Server=s;Pwd=GESTION;Connect Timeout=5;"),
              "Server=s;Pwd=***;Connect Timeout=5;");
    EXPECT_EQ(platform::maskSecrets("User Id=a;Password=tiger;"), "User Id=a;Password=***;");
    // Inside braces, }} stands for one }, so {x;y}};z} is one value and is masked whole.
    EXPECT_EQ(platform::maskSecrets("UID=u;PWD={x;y}};z};TDS_Version=7.4;"),
              "UID=u;PWD=***;TDS_Version=7.4;");
    ado::Connection c;
    c.setConnectionString("Provider=SQLOLEDB;Server=s;Database =d;UId=u;Pwd=secret;");
    EXPECT_FALSE(c.maskedConnectionString().contains("secret"));
    EXPECT_TRUE(c.ConnectionString().contains("secret")); // kept as given
}

// A loopback port that nothing listens on.
int closedPort()
{
    // Binding to port 0 lets the system pick a free loopback port, and closing the socket leaves
    // that port with no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A Qt message handler is a plain function with no context argument, so it reaches the log through
// this pointer, which is set only while the test opens.
QStringList* gLog = nullptr;
void collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (gLog)
        gLog->append(message);
}

TEST(SqlServerConnection, ClosedPortFailsAsConnectionFailureWithoutPassword)
{
    QStringList log;
    gLog = &log;
    // The handler is installed before Open and restored right after, so every message logged
    // during the attempt is captured.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    ado::Connection c;
    c.setConnectionTimeout(3);
    const QString text = QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =GESTION;UId=sa;"
                                        "Pwd=TopSecret42;Connect Timeout=5;")
                             .arg(closedPort());
    const ado::Status s = c.Open(text);
    qInstallMessageHandler(previous);
    gLog = nullptr;

    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.number(), -2147467259);
    EXPECT_EQ(c.State(), ado::adStateClosed);
    ASSERT_GE(c.Errors().Count(), 1);
    EXPECT_TRUE(c.Errors().Item(0).connectionFailure());
    EXPECT_TRUE(c.Errors().connectionLost());
    for (const ado::Error& e : c.Errors())
        EXPECT_FALSE(e.Description.contains("TopSecret42"));
    EXPECT_FALSE(s.description().contains("TopSecret42"));
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("TopSecret42")) << line.toStdString();
    // The string read back is the one given, password included, while the checks above kept it out
    // of errors, status and log.
    EXPECT_EQ(c.ConnectionString(), text);
}

} // namespace
