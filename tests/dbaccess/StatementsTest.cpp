#include "DbFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

using dbtest::DbTest;

namespace {

ado::Error truncation()
{
    ado::Error e;
    e.Number = ado::errnum::CommandText;
    e.Description = QStringLiteral("String or binary data would be truncated.");
    e.NativeError = 8152;
    e.SQLState = QStringLiteral("22001");
    return e;
}

} // namespace

TEST_P(DbTest, MarkerIsRemovedAndWrittenBack)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE V_TA_Cajas (IDCAJAS int, DESCRIPCION varchar(20))"));
    QString sql = QStringLiteral("INSERT INTO @admin_V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES(1, 'Caja')");
    db->EjecutaConsultaSQL(sql);
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO V_TA_Cajas (IDCAJAS,DESCRIPCION) VALUES(1, 'Caja')"));
    ado::Recordset rs;
    QString select = QStringLiteral("SELECT DESCRIPCION FROM @ADMIN_V_TA_Cajas");
    db->AbrirRecordset(select, rs, nullptr, ado::adOpenDynamic);
    EXPECT_EQ(select, QStringLiteral("SELECT DESCRIPCION FROM V_TA_Cajas"));
    EXPECT_EQ(rs.CursorLocation(), ado::adUseClient);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Caja"));
}

TEST_P(DbTest, OrdinaryErrorStaysInTheCollectionWithoutABox)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int PRIMARY KEY)"));
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    ASSERT_GT(db->gCnn.Errors().Count(), 0);
    db->gCnn.Errors().Clear();
    qint64 n = 0;
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (2)"), &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(db->gCnn.Errors().Count(), 0);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, TruncationWarningIsClearedButLogged)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    link.warnings = {truncation()};
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    EXPECT_EQ(db->gCnn.Errors().Count(), 0);
    EXPECT_TRUE(readLog().contains(QStringLiteral("Rutina: - EjecutaConsultaSQL Mensaje Ha ocurrido el "
                                                  "Siguiente Error (-2147217900) String or binary data "
                                                  "would be truncated. Respondio : \r\n")));

    link.warnings = {truncation(), truncation(), truncation()};
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES (2)"));
    EXPECT_EQ(db->gCnn.Errors().Count(), 3);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, ATruncationThatEndedItsStatementStaysForTheCaller)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a varchar(3))"));
    db->gCnn.Errors().Clear();
    db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T1 (a) VALUES ('abcd')"));
    ASSERT_EQ(db->gCnn.Errors().Count(), 2);
    EXPECT_EQ(db->gCnn.Errors().Item(0).NativeError, 8152);
    EXPECT_EQ(db->gCnn.Errors().Item(1).NativeError, 3621);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

// Under XACT_ABORT, as in a trigger's body, the truncation ends the batch and comes alone: still a failure.
TEST_P(DbTest, ATruncationThatEndedItsBatchStaysForTheCaller)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a varchar(3))"));
    db->gCnn.Errors().Clear();
    db->EjecutaConsultaSQL(QStringLiteral("SET XACT_ABORT ON\r\nINSERT INTO T1 (a) VALUES ('abcd')\r\n"
                                          "INSERT INTO T1 (a) VALUES ('x')"));
    ASSERT_EQ(db->gCnn.Errors().Count(), 1);
    EXPECT_EQ(db->gCnn.Errors().Item(0).NativeError, 8152);
    db->EjecutaConsultaSQL(QStringLiteral("SET XACT_ABORT OFF"));
}

TEST_P(DbTest, StatementPreparationRewritesOnlyDropAndCreate)
{
    open(*db);
    struct Case {
        QString in, out;
    };
    // The minimal rewrite removes the marker; the case that must not change keeps it.
    const QList<Case> cases{
        {"UPDATE @Admin_MA_CUENTAS SET a = 1", "UPDATE MA_CUENTAS SET a = 1"},
        {"DROP VIEW X CREATE VIEW X AS SELECT 1 FROM @Admin_T DELETE",
         "DROP VIEW X CREATE VIEW X AS SELECT 1 FROM T DELETE"},
        {"DROP VIEW X CREATE VIEW X AS SELECT 1 DELETE", "DROP VIEW X CREATE VIEW X AS SELECT 1 DELETE"},
    };
    for (const Case& c : cases) {
        QString sql = c.in;
        db->EjecutaConsultaSQL(sql);
        EXPECT_EQ(sql, c.out);
    }
}

TEST_P(DbTest, EjecutaConsultaRSQLReopensAClosedConnection)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE ac_ventasdiaria (ImpuestosInternos int)"));
    db->gCnn.Close();
    db->EjecutaConsultaRSQL(QStringLiteral("update ac_ventasdiaria set ImpuestosInternos = 0 "));
    EXPECT_EQ(db->gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(db->gOpenFlag);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, EjecutaConsultaRSQLWithoutConnectionSaysSo)
{
    open(*db);
    db->gCnn.Close();
    db->gConnString = QStringLiteral("Provider=Nada;"); // a refusal that is no lost link
    ts.op.expectError(QString(), platform::Abort)
        .expectMessage(QStringLiteral("No hay conexion con el servidor. Intenta de nuevo en unos segundos."),
                       platform::OK);
    db->EjecutaConsultaRSQL(QStringLiteral("update t set a = 0"));
    EXPECT_FALSE(ts.exit.ended);
}

TEST_P(DbTest, EjecutaConsultaRSQLWithServerDownEndsOnNo)
{
    open(*db);
    db->gCnn.Close();
    link.serverDown = true;
    ts.op.expectMessage(QStringLiteral("SE PERDIO LA CONEXION CON EL SERVIDOR. (sqlite)"), platform::No);
    db->EjecutaConsultaRSQL(QStringLiteral("update t set a = 0"));
    EXPECT_TRUE(ts.exit.ended);
    EXPECT_NE(ts.exit.code, 0);
}

TEST_P(DbTest, CierraRecordsetCancelsAPendingEditWithoutABox)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (id int PRIMARY KEY, a int)"));
    ado::Recordset rs;
    db->AbrirRecordset(QStringLiteral("SELECT id, a FROM T1"), rs, nullptr, ado::adOpenKeyset,
                       ado::adLockOptimistic);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    ASSERT_TRUE(rs.AddNew().ok());
    db->CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    db->CierraRecordset(rs); // already closed: nothing
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

// Whether a statement takes the Oracle route is decided by the connection's text as it is at that statement.
TEST_P(DbTest, TheOracleRouteFollowsTheConnectionText)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    const QString text = db->gCnn.ConnectionString();
    const QString script = QStringLiteral("SET NOCOUNT ON\nINSERT INTO T1 (a) VALUES (1)");
    const auto run = [&] {
        QString sql = script;
        db->EjecutaConsultaSQL(sql);
        return link.executed.isEmpty() ? QString() : link.executed.last();
    };
    EXPECT_EQ(run(), script);
    db->gCnn.setConnectionString(text + QStringLiteral(";Provider=OraOLEDB.Oracle.1"));
    EXPECT_EQ(run(), QStringLiteral("INSERT INTO T1 (a) VALUES (1)"));
    db->gCnn.setConnectionString(text);
    EXPECT_EQ(run(), script);
}

// The restricted-view rules are read again after their settings change.
TEST_P(DbTest, RestrictedViewsFollowTheirSettings)
{
    open(*db);
    db->gEsAdmin = false;
    exec(*db, QStringLiteral("CREATE TABLE V_TA_FAMILIAS (A int)"));
    exec(*db, QStringLiteral("CREATE TABLE SS_V_TA_FAMILIAS (A int)"));
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    const auto opened = [&] {
        QString sql = QStringLiteral("SELECT A FROM V_TA_FAMILIAS");
        ado::Recordset rs;
        db->AbrirRecordset(sql, rs);
        return sql;
    };
    EXPECT_EQ(opened(), QStringLiteral("SELECT A FROM SS_V_TA_FAMILIAS"));
    ts.settings.set(QStringLiteral("RestrictedViews"), QStringLiteral("FamiliasPrograms"), exe);
    EXPECT_EQ(opened(), QStringLiteral("SELECT A FROM V_TA_FAMILIAS"));
    ts.settings.set(QStringLiteral("RestrictedViews"), QStringLiteral("FamiliasPrograms"),
                    QStringLiteral("OTRO"));
    EXPECT_EQ(opened(), QStringLiteral("SELECT A FROM SS_V_TA_FAMILIAS"));
}
