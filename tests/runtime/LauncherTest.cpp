/*
 * Checks MenuExes, which the fixture's run() calls with a command and an extra text and which
 * reports 1 for success or 0 for failure. Commands containing "shell" start a program from the
 * program folder or from an absolute path, and pass the session's connection parameters as one
 * argument. Addresses on localhost are sent to the database host instead. A start that fails asks
 * the operator whether to retry or ignore. Values that would break the parameter string stop the
 * start, and msedge commands start Edge with their arguments split.
 */
#include "runtime/Launcher.h"
#include "RuntimeFixture.h"

using namespace ModGlobal;

namespace {
// The exact argument a started program receives from the session the constructor sets up, compared
// byte for byte, so spacing and order matter. The default extra text "A B C" appears here as
// "@ParametroAdicional=B C".
const char* kCadena = " ; @server=SRV01\\INST; @dbname=EMPRESA; @usuario=ANA; @Password=p=1; "
                      "@ParametroAdicional=B C; druv@ ; @UsuarioLogeado = ANA; @Caja=;";
}

class LauncherTest : public RuntimeTest {
protected:
    // These four values are the ones kCadena expects, so changing any of them changes every
    // expected argument.
    LauncherTest()
    {
        session.gBaseDatos().gServidor = QStringLiteral("SRV01\\INST");
        session.gBaseDatos().gDBName = QStringLiteral("EMPRESA");
        session.gNombreUsuario = QStringLiteral("ANA");
        session.gPasswordUsuario = QStringLiteral("p=1");
    }
    // MenuExes takes the command, the extra text and the result by reference. lastCommand keeps
    // the command as MenuExes left it.
    int run(const QString& command, const QString& extra = QStringLiteral("A B C"))
    {
        QString c = command;
        QString p = extra;
        int r = 0;
        MenuExes(session, c, p, r);
        lastCommand = c;
        return r;
    }
    QString lastCommand;
};

TEST_F(LauncherTest, ProgramCommandsGetTheParameterStringAsOneArgument)
{
    const QString folder = session.programFolder;
    // Relative names are joined to programFolder, which ends in "/". Windows and POSIX absolute
    // paths are used as given.
    const QList<std::pair<const char*, QString>> table = {
        {"shell:X.exe", folder + QStringLiteral("X.exe")},
        {"SHELL:X", folder + QStringLiteral("X")},
        {"abcSHELLX", folder + QStringLiteral("LLX")}, // "SHELL" anywhere drops the first six characters
        {"shell:C:\\Tools\\X.exe", QStringLiteral("C:\\Tools\\X.exe")},
        {"shell:/opt/tools/x", QStringLiteral("/opt/tools/x")},
    };
    for (const auto& [command, program] : table) {
        // Cleared on each row so that the assertions see only that row's start.
        ts.launcher.started.clear();
        EXPECT_EQ(run(QString::fromLatin1(command)), 1) << command;
        ASSERT_EQ(ts.launcher.started.size(), 1) << command;
        EXPECT_EQ(ts.launcher.started[0].program, program) << command;
        EXPECT_EQ(ts.launcher.started[0].arguments, QStringList{QString::fromLatin1(kCadena)}) << command;
    }
}

TEST_F(LauncherTest, LoopbackAddressGoesToTheDatabaseHost)
{
    EXPECT_EQ(run(QStringLiteral("shell:http://localhost:5055/informes?x=1")), 1);
    // gServidor "SRV01\INST" gives the host "SRV01". The port, path and query are kept.
    EXPECT_EQ(ts.launcher.opened, QStringList{QStringLiteral("http://SRV01:5055/informes?x=1")});
    session.gBaseDatos().gServidor = QStringLiteral("tcp/10.0.0.5:1433");
    ts.launcher.opened.clear();
    // This command has no "shell:" prefix and is still rewritten.
    run(QStringLiteral("http://localhost:5055/a"));
    EXPECT_EQ(ts.launcher.opened, QStringList{QStringLiteral("http://tcp:5055/a")});
}

TEST_F(LauncherTest, FailedStartIsReportedThenNotImplemented)
{
    // The fake launcher uses queued results in order, so only the next start fails.
    ts.launcher.results.push_back({false, 0, QStringLiteral("cannot start")});
    // The operator ignores the error, then acknowledges "Opcion no Implementada!", and run returns
    // 0.
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (53)"), platform::Ignore);
    ts.op.expectMessage(QStringLiteral("Opcion no Implementada!"), platform::OK);
    EXPECT_EQ(run(QStringLiteral("shell:NOEXISTE.exe")), 0);
    // Error 53 reads as everywhere else in the program.
    ASSERT_FALSE(ts.op.prompts().isEmpty());
    EXPECT_TRUE(ts.op.prompts().first().contains(QStringLiteral("No se encontró el archivo: ")))
        << ts.op.prompts().first().toStdString();

    ts.launcher.results.push_back({false, 0, QStringLiteral("cannot start")});
    // Retry starts the program again. Nothing is queued for the second attempt, so it succeeds and
    // run returns 1.
    ts.op.expectMessage(QStringLiteral("Ha ocurrido el Siguiente Error (53)"), platform::Retry);
    EXPECT_EQ(run(QStringLiteral("shell:X.exe")), 1); // the second start works
}

TEST_F(LauncherTest, ValuesThatBreakTheStringAreRefused)
{
    // The value carries ";@Server=", which would add a key to the string. The refusal message
    // names @Password and nothing is started.
    session.gPasswordUsuario = QStringLiteral("a;@Server=otro");
    ts.op.expectMessage(QStringLiteral("@Password"), platform::OK);
    EXPECT_EQ(run(QStringLiteral("shell:X.exe")), 0);
    EXPECT_TRUE(ts.launcher.started.isEmpty());
    // Commands without the parameter string are not checked.
    EXPECT_EQ(run(QStringLiteral("shell:http://localhost:5055/a")), 1);
    // Neither the URL nor msedge carries the parameter string, so both go ahead despite the bad
    // password. The one start counted is Edge.
    EXPECT_EQ(run(QStringLiteral("shell:msedge --app=https://h/x")), 1);
    EXPECT_EQ(ts.launcher.opened.size(), 1);
    EXPECT_EQ(ts.launcher.started.size(), 1);
}

TEST_F(LauncherTest, AnAtSignInAValueStartsTheProgram)
{
    // A lone "@" is not refused: LeeParametros parses the argument back into the original values.
    session.gPasswordUsuario = QStringLiteral("p@ss1");
    session.gNombreUsuario = QStringLiteral("ana@empresa");
    EXPECT_EQ(run(QStringLiteral("shell:X.exe")), 1);
    ASSERT_EQ(ts.launcher.started.size(), 1);
    const ParametrosInicio p = LeeParametros(ts.launcher.started[0].arguments.value(0));
    EXPECT_EQ(p.password, QStringLiteral("p@ss1"));
    EXPECT_EQ(p.usuario, QStringLiteral("ana@empresa"));
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_F(LauncherTest, EdgeCommandsWithoutAModuleOpenEdge)
{
    // The quotes around the --app value are removed and its inner space is kept.
    EXPECT_EQ(run(QStringLiteral("shell:msedge --app=\"https://h/x y\" --new-window")), 1);
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_EQ(ts.launcher.started[0].program, QStringLiteral("microsoft-edge"));
    EXPECT_EQ(ts.launcher.started[0].arguments,
              QStringList({QStringLiteral("--app=https://h/x y"), QStringLiteral("--new-window")}));

    // The failure has an empty description, and the message shows the command text "msedge".
    ts.launcher.results.push_back({false, 0, {}});
    ts.op.expectMessage(QStringLiteral("No se pudo abrir Microsoft Edge.\r\nmsedge"), platform::OK);
    EXPECT_EQ(run(QStringLiteral("msedge")), 0);
}
