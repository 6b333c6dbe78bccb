/*
 * Tests drive an AccesoModel, directly or through an frmAcceso window, against a fake connection
 * and testsupport services, checking the BASES.TXT file it writes in a scratch directory. Each
 * test seeds or omits BASES.TXT, calls Load, fills the boxes, then calls Registrar, Conectar or
 * CrearAccesoDirecto and checks file lines, the fake's recorded calls, started processes and
 * answered messages. The model takes ts and connection in its initializer, so both are declared
 * before it.
 */
#include "dbaccess/frmAcceso.h"

#include "support/Fakes.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

// Answers the connection tests as told and records them.
class FakeConnection : public AccessConnection {
public:
    // Records every connection text and answers testResult, so tests can read back the exact
    // string Registrar built.
    bool testOpen(const QString& text) override
    {
        tested << text;
        return testResult;
    }
    // Records only the server; loginResult defaults to false, so a failed testOpen is not rescued
    // by the typed login.
    bool openTypedLogin(const QString& server, const QString&, const QString&, const QString&) override
    {
        logins << server;
        return loginResult;
    }
    void closeMain() override { ++closes; }

    bool testResult = true;
    bool loginResult = false;
    QStringList tested;
    QStringList logins;
    int closes = 0;
};

class AccesoTest : public ::testing::Test {
protected:
    // Raw bytes let a test choose CRLF endings and blank entries; the ASSERT returns only from
    // this helper.
    void writeBases(const QByteArray& bytes)
    {
        QFile f(ts.dir().file(QStringLiteral("BASES.TXT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Counts entries as readRegisteredConnections reads them, so the ",,,," line counts here
    // although the window does not list it.
    int lineCount()
    {
        QList<RegisteredConnection> lines;
        readRegisteredConnections(ts.dir().file(QStringLiteral("BASES.TXT")), &lines);
        return int(lines.size());
    }

    testsupport::TestServices ts;
    FakeConnection connection;
    AccesoModel model{ts.services(), connection, ts.dir().path(), ts.dir().file(QStringLiteral("desktop"))};
};

TEST_F(AccesoTest, TheWindowListsChoosesAndRegisters)
{
    // Three lines: two listed (count 2) plus the empty ",,,," entry, which lineCount still counts.
    writeBases(
        "SRV1 / VENTAS,VENTAS,VENTAS,x,srv1\r\nHOST / STOCK,STOCK,STOCK,x,host\\inst:1500\r\n,,,,\r\n");
    model.Load();
    frmAcceso window(model);
    window.show();
    ASSERT_EQ(window.lstBases->count(), 2);
    // Showing the window selects the first row, filling the server from the fifth field.
    EXPECT_EQ(window.TxtServidor->text(), QStringLiteral("srv1"));

    // Choosing an entry fills the boxes.
    window.lstBases->setCurrentRow(1);
    // "host\inst:1500" splits at the colon into the upper-cased server and port 1500, and the user
    // box empties.
    EXPECT_EQ(window.TxtServidor->text(), QStringLiteral("HOST\\INST"));
    EXPECT_EQ(window.TxtDbName->text(), QStringLiteral("STOCK"));
    EXPECT_EQ(window.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(window.TxtUserId->text(), QString());

    // "Registrar" with a new connection appends one line.
    window.TxtServidor->setText(QStringLiteral("nuevo:1600"));
    window.TxtDbName->setText(QStringLiteral("base"));
    window.CmdRegistrar->click();
    EXPECT_EQ(lineCount(), 4);
    // Database, UId and Pwd take the upper-cased name "BASE", while the server keeps the typed
    // "nuevo:1600".
    EXPECT_EQ(connection.tested.value(0),
              QStringLiteral("PROVIDER=SQLOLEDB;Server=nuevo:1600;Database =BASE;UId=BASE;Pwd=BASE;"));
    EXPECT_EQ(window.lstBases->count(), 3);
    // The listed key drops the port and upper-cases: "NUEVO / BASE".
    EXPECT_EQ(window.lstBases->item(2)->text(), QStringLiteral("NUEVO / BASE"));

    // The same connection again: told it exists, nothing appended.
    ts.op.expectMessage(QStringLiteral("ya existe"), platform::OK);
    window.TxtServidor->setText(QStringLiteral("NUEVO"));
    window.TxtDbName->setText(QStringLiteral("BASE"));
    window.CmdRegistrar->click();
    EXPECT_EQ(lineCount(), 4);
    EXPECT_TRUE(ts.op.allAnswered());
}

TEST_F(AccesoTest, KeysAreUpperCaseAndCaseSensitive)
{
    writeBases("srv / base,base,base,x,srv\r\n");
    model.Load();
    model.TxtServidor = QStringLiteral("srv:1500");
    model.TxtDbName = QStringLiteral("base");
    // "srv:1500" and "base" give "SRV / BASE", yet the lowercase line "srv / base" does not match,
    // so Registrar appends a second line.
    EXPECT_EQ(model.connectionKey(), QStringLiteral("SRV / BASE"));
    model.Registrar();
    EXPECT_EQ(lineCount(), 2);
}

TEST_F(AccesoTest, AFailedTestAndLoginRegistersNothing)
{
    connection.testResult = false;
    model.Load();
    // Padding is trimmed: both the message and the recorded login use "srv".
    model.TxtServidor = QStringLiteral(" srv ");
    model.TxtDbName = QStringLiteral("base");
    ts.op.expectMessage(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR srv VERIFIQUE"), platform::OK);
    model.Registrar();
    EXPECT_FALSE(QFile::exists(ts.dir().file(QStringLiteral("BASES.TXT"))));
    EXPECT_EQ(connection.logins, QStringList{QStringLiteral("srv")});
}

TEST_F(AccesoTest, ConectarRegistersTheFirstConnectionAndStartsTheOdbcHelper)
{
    // An empty ODBC.exe in the directory is enough for Conectar to start it.
    QFile helper(ts.dir().file(QStringLiteral("ODBC.exe")));
    ASSERT_TRUE(helper.open(QIODevice::WriteOnly));
    helper.close();
    model.Load();
    EXPECT_TRUE(model.lstBases.isEmpty());
    // With no file, the user box holds its prompt text.
    EXPECT_EQ(model.TxtUserId, AccesoModel::prompt(AccesoModel::UserId));
    model.TxtServidor = QStringLiteral("srv");
    model.TxtDbName = QStringLiteral("base");
    model.Conectar();
    EXPECT_TRUE(model.Aceptar);
    EXPECT_EQ(lineCount(), 1);
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_EQ(ts.launcher.started[0].arguments, QStringList{QStringLiteral("Server=srv;DB=base;")});
}

// The registration Conectar makes selects the new row of the list, which empties the user boxes: the
// connection still signs in as the user typed (the status bar names it).
TEST_F(AccesoTest, ConectarKeepsTheTypedUserWhenItRegistersTheFirstConnection)
{
    model.Load();
    model.TxtUserId = QStringLiteral("sa");
    model.TxtUserPassword = QStringLiteral("clave");
    model.TxtServidor = QStringLiteral("sqlite");
    model.TxtDbName = QStringLiteral("DEMO");
    model.Conectar();
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(model.TxtUserId, QStringLiteral("sa"));
    EXPECT_EQ(model.TxtUserPassword, QStringLiteral("clave"));
    EXPECT_EQ(model.TxtDbName, QStringLiteral("DEMO"));
}

TEST_F(AccesoTest, PromptsComeBackWhenABoxIsEmptied)
{
    model.Load();
    frmAcceso window(model);
    window.TxtDbName->setText(QStringLiteral("x"));
    window.TxtDbName->setText(QString());
    EXPECT_EQ(window.TxtDbName->text(), AccesoModel::prompt(AccesoModel::DbName));
    EXPECT_TRUE(window.TxtDbName->hasSelectedText());
}

TEST_F(AccesoTest, DesktopShortcutCarriesTheParameterStringOnce)
{
    QDir().mkpath(ts.dir().file(QStringLiteral("desktop")));
    // The quote and dollar are written with two backslashes before each in the entry checked
    // below.
    model.TxtServidor = QStringLiteral("srv\"$x");
    model.TxtDbName = QStringLiteral("base");
    model.TxtUserId = QStringLiteral("ana");
    ts.op.expectMessage(QStringLiteral("creado correctamente"), platform::OK);
    model.CrearAccesoDirecto();
    QFile f(model.shortcutPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(
        entry.contains(QStringLiteral("@server=srv\\\\\"\\\\$x; @dbname=base; @usuario=ana; @Password=;")))
        << entry.toStdString();
    // A second call on the same shortcut path answers "ya existe".
    ts.op.expectMessage(QStringLiteral("ya existe"), platform::OK);
    model.CrearAccesoDirecto();
    EXPECT_TRUE(ts.op.allAnswered());
}

} // namespace
