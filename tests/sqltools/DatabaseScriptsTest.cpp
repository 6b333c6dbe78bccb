#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/DatabaseScripts.h"

#include <QDir>
#include <QSqlQuery>

using platform::InputAnswer;

class DatabaseScriptsTest : public SqlTest {
protected:
    void exec(const QString& sql)
    {
        db().gCnn.Errors().Clear();
        db().EjecutaConsultaSQL(sql);
        ASSERT_TRUE(db().gCnn.Errors().isEmpty()) << db().gCnn.Errors().Item(0).Description.toStdString();
    }
    // read past the layer: to a script SQLite's schema is no table
    qint64 indexCount()
    {
        QSqlQuery q(db().gCnn.database());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")));
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    void expectIndexMessages()
    {
        ts.op.expectMessage(QStringLiteral("Se crearan Indices adicionales"), platform::OK);
        ts.op.expectMessage(QStringLiteral("CREACION DE INDICES FINALIZADO"), platform::OK);
    }
};

TEST_F(DatabaseScriptsTest, IndexStatementsAreSentInOrderEvenWhenEachFails)
{
    RecordingServer server;
    server.failWhen(QStringLiteral("INDEX"), 1913);
    db().setLink(&server);
    expectIndexMessages();
    LBM_Common::CreaIndices(session);
    db().setLink(nullptr);
    EXPECT_EQ(server.statements, LBM_Common::indicesAdicionales());
    ASSERT_EQ(server.statements.size(), 18);
    EXPECT_EQ(server.statements[2],
              QStringLiteral(" CREATE  INDEX [v_mv_cpte0] ON [dbo].[V_MV_Cpte]([IdReparto], "
                             "[TC], [FECHAESTINICIO]) ON [PRIMARY]"));
}

TEST_F(DatabaseScriptsTest, IndexesOfPresentTablesAreMadeOnceAndMissingTablesArePassedOver)
{
    exec(QStringLiteral("CREATE TABLE TA_COTIZACION (FECHA_HORA datetime)"));
    exec(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (Descripcion nvarchar(60))"));
    exec(QStringLiteral("CREATE TABLE V_MV_PreciosHis (IdArticulo nvarchar(25), FechaHora datetime)"));
    expectIndexMessages();
    LBM_Common::CreaIndices(session);
    EXPECT_EQ(indexCount(), 4);
    expectIndexMessages();
    LBM_Common::CreaIndices(session);
    EXPECT_EQ(indexCount(), 4);
}

TEST_F(DatabaseScriptsTest, DefaultDataScriptIsLookedForInTheCurrentFolder)
{
    exec(QStringLiteral("CREATE TABLE T (a int)"));
    script(QStringLiteral("DEFAULT.SQL"), "INSERT INTO T (a) VALUES (7)\r\nGO\r\n");
    const QString before = QDir::currentPath();
    QDir::setCurrent(ts.dir().path());
    ts.op.expectInput(QStringLiteral("Nombre del Script con los datos por Default"),
                      InputAnswer::value(QStringLiteral("DEFAULT.SQL")));
    LBM_Common::DatosPorDefault(session);
    QDir::setCurrent(before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT a FROM T")).toInt(), 7);
}

TEST_F(DatabaseScriptsTest, DefaultDataAnswers)
{
    ts.op.expectInput(QStringLiteral("Datos por Default"), InputAnswer::cancel());
    LBM_Common::DatosPorDefault(session);
    ts.op.expectInput(QStringLiteral("Datos por Default"), InputAnswer::value(QStringLiteral("   ")));
    LBM_Common::DatosPorDefault(session);
    ts.op.expectInput(QStringLiteral("Datos por Default"), InputAnswer::value(QStringLiteral("NOHAY.SQL")));
    ts.op.expectMessage(QStringLiteral("EL ARCHIVO INFORMADO NO EXISTE"), platform::OK);
    LBM_Common::DatosPorDefault(session);
    EXPECT_TRUE(ts.op.allAnswered());
}

TEST_F(DatabaseScriptsTest, PerceptionTableIsCreatedWithDefaultsAndKeyOnlyWhenMissing)
{
    const ado::Status st = Sorvalt::CreaTablaPercepcion(session);
    ASSERT_TRUE(st.ok()) << st.description().toStdString();
    exec(QStringLiteral(
        "INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion) VALUES ('P1', 'IB', 3)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT IVA FROM V_TA_Percepcion")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MinimoNoImponible FROM V_TA_Percepcion")).toInt(), 0);
    db().gCnn.Errors().Clear();
    db().EjecutaConsultaSQL(QStringLiteral(
        "INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion) VALUES ('P1', 'x', 1)"));
    ASSERT_FALSE(db().gCnn.Errors().isEmpty());
    EXPECT_EQ(db().gCnn.Errors().Item(0).NativeError, 2627);

    // present: nothing runs, whatever its columns
    exec(QStringLiteral("DROP TABLE V_TA_Percepcion"));
    exec(QStringLiteral("CREATE TABLE V_TA_Percepcion (otra int)"));
    EXPECT_TRUE(Sorvalt::CreaTablaPercepcion(session).ok());
    EXPECT_TRUE(db().ExisteCampoDB(QStringLiteral("V_TA_Percepcion"), QStringLiteral("otra")));
}
