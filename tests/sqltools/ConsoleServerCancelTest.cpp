#include "ConsoleCancel.h"
#include "SqlFixture.h"

#include "sqltools/Torvask.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using sqltools::Torvask;

namespace {

// The console on a server's connection: the SQLite ODBC driver named as the server's driver takes the batches
// as written, as a server would, and its cancel is the driver's own.
class ConsoleServerCancelTest : public SqlTest {
protected:
    void SetUp() override
    {
        file_ = ts.dir().file(QStringLiteral("servidor.db"));
        ado::Environment env = db().gCnn.environment();
        env.sqlServerDriver = QStringLiteral("SQLite3");
        db().gCnn.setEnvironment(env);
        const auto st = db().gCnn.Open(QStringLiteral("Provider=SQLOLEDB;Data Source=localhost;Initial Catalog=") +
                                       file_ + QStringLiteral(";User ID=sa;Password=x;"));
        ASSERT_TRUE(st.ok()) << st.description().toStdString();
        ASSERT_FALSE(db().gCnn.isEmbedded());
        db().gServidor = QStringLiteral("localhost");
        db().gDBName = file_;
        db().gOpenFlag = true;
        db().gEsAdmin = true;
    }

    // Tables of the file, read past the connection under test.
    QStringList tables()
    {
        QStringList names;
        {
            QSqlDatabase direct = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mirar"));
            direct.setDatabaseName(file_);
            EXPECT_TRUE(direct.open());
            names = direct.tables();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mirar"));
        return names;
    }

    QString file_;
};

} // namespace

// An endless batch on a server: the window takes its events while it runs, Cancelar and Escape reach the
// driver's cancel, the batch ends as the server's cancel ends it, and neither the next batch nor anything
// clicked meanwhile runs afterwards.
TEST_F(ConsoleServerCancelTest, AnEndlessBatchIsCancelledThroughTheDriver)
{
    for (const auto& [how, cancel] : consolecancel::kCancels) {
        Torvask console(ts.services(), db());
        console.show();
        const QString script = "WITH c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<100000000)\n"
                               "SELECT COUNT(*) /* sin fin */ FROM c\nGO\ncreate table [despues] (a int)";
        console.TxtSql->setPlainText(script);
        const auto run = consolecancel::runUntilCancelled(
            console,
            [&] {
                QTest::mouseClick(console.CmdEjecutar, Qt::LeftButton);
                QTest::mouseClick(console.CmdLimpiar, Qt::LeftButton);
            },
            cancel);

        EXPECT_EQ(run.turns, 2) << how;
        EXPECT_TRUE(run.stateWhileRunning.startsWith("Ejecutando Exec. 0 00:00:"))
            << run.stateWhileRunning.toStdString();
        const auto& rows = console.model().rows();
        ASSERT_EQ(rows.size(), 3) << how;
        EXPECT_EQ(rows[2].outcome, "Consulta cancelada por el usuario.") << how;
        EXPECT_EQ(console.model().messages(), QStringList{"Consulta cancelada por el usuario."}) << how;
        EXPECT_TRUE(console.LblEstado->text().startsWith("Consulta cancelada por el usuario.")) << how;
        EXPECT_EQ(console.TxtSql->toPlainText(), script) << how;
        EXPECT_FALSE(tables().contains("despues")) << how;
        EXPECT_TRUE(ts.op.prompts().isEmpty()) << how;
    }
    // the connection runs the next batch whole
    Torvask console(ts.services(), db());
    console.TxtSql->setPlainText("create table [despues] (a int)");
    ts.op.expectMessage("Consulta Ejecutada", platform::OK);
    console.CmdEjecutar_Click();
    EXPECT_TRUE(tables().contains("despues"));
}
