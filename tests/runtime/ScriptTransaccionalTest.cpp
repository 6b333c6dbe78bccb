/*
 * Checks GActualizarDatoScript, which joins its non-blank statements into one batch after "BEGIN
 * TRANSACTION" and runs it on the open embedded database. It reports the failure flag, the native
 * error number, the batch text and a message. A failure rolls the batch back and writes one
 * AUX_ERR row. Also checks RegistraAccionComprobante, which adds one audit row to
 * V_MV_CPTEACCIONES.
 */
#include "runtime/ScriptTransaccional.h"
#include "RuntimeDbFixture.h"

using namespace ModGlobal;

class ScriptTest : public RuntimeDbTest {
protected:
    void SetUp() override
    {
        RuntimeDbTest::SetUp();
        // T is what the statements change. AUX_ERR has the columns the failure row is read back
        // from.
        exec(QStringLiteral("CREATE TABLE T (ID int PRIMARY KEY, N varchar(20))"));
        exec(QStringLiteral(
            "CREATE TABLE AUX_ERR (Id int IDENTITY(1,1) PRIMARY KEY, Proceso varchar(100), "
            "fecha varchar(20), Error int, Descripcion varchar(250), sql text, PC varchar(50), "
            "Usuario varchar(50))"));
        session.gNombreUsuario = QStringLiteral("ANA");
    }
};

TEST_F(ScriptTest, SuccessfulListCommitsAndWritesNoErrorRow)
{
    // Outputs start at non-default values, so the test shows that success resets them to false and
    // 0.
    bool fallo = true;
    int nativo = -1;
    QString lote, mensaje;
    GActualizarDatoScript(session,
                          {QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 'a')"), QStringLiteral("  "),
                           QStringLiteral("INSERT INTO T (ID, N) VALUES (2, 'b')")},
                          fallo, nativo, false, false, lote, mensaje, true);
    EXPECT_FALSE(fallo);
    EXPECT_EQ(nativo, 0);
    // The blank "  " entry adds nothing. Each statement kept is followed by "\r".
    EXPECT_EQ(lote, QStringLiteral(
                        "BEGIN TRANSACTION \r\r\rINSERT INTO T (ID, N) VALUES (1, 'a')\rINSERT INTO T (ID, "
                        "N) VALUES (2, 'b')\r"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM T ORDER BY ID")), (QStringList{"1", "2"}));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM AUX_ERR")).isEmpty());
}

TEST_F(ScriptTest, FailingStatementRollsBackAndLeavesOneErrorRow)
{
    // The seeded ID 1 makes the second statement of the batch collide.
    exec(QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 'old')"));
    // The operator sees a prompt containing the native number and answers OK.
    ts.op.expectMessage(QStringLiteral("2627"), platform::OK);
    bool fallo = false;
    int nativo = 0;
    QString lote, mensaje;
    GActualizarDatoScript(session,
                          {QStringLiteral("INSERT INTO T (ID, N) VALUES (5, 'new')"),
                           QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 'dup')")},
                          fallo, nativo, false, false, lote, mensaje, true);
    EXPECT_TRUE(fallo);
    EXPECT_EQ(nativo, 2627);
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("2627 : "))) << mensaje.toStdString();
    // The ID 5 row inserted earlier in the batch is gone after the rollback.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, N FROM T")), QStringList{QStringLiteral("1|old")});
    const QStringList aux = rows(QStringLiteral("SELECT Proceso, Error, sql, PC, Usuario FROM AUX_ERR"));
    ASSERT_EQ(aux.size(), 1);
    // The row holds the fixture's programName, the native number, the whole batch text, the fake
    // identity's computer name and the user.
    EXPECT_EQ(aux[0], QStringLiteral("actualizador|2627|") + lote + QLatin1Char('|') +
                          ts.identity.computerName() + QStringLiteral("|ANA"));
    EXPECT_FALSE(rows(QStringLiteral("SELECT Descripcion FROM AUX_ERR"))[0].isEmpty());
}

TEST_F(ScriptTest, IgnoredDuplicateRollsBackQuietlyWithEmptyDescription)
{
    exec(QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 'old')"));
    bool fallo = false;
    int nativo = 0;
    QString lote, mensaje;
    // The first flag is true and no prompt is set up. The failure is still reported, and its row
    // still gets written with an empty Descripcion.
    GActualizarDatoScript(session, {QStringLiteral("INSERT INTO T (ID, N) VALUES (1, 'dup')")}, fallo, nativo,
                          true, false, lote, mensaje, true);
    EXPECT_TRUE(fallo);
    EXPECT_EQ(nativo, 2627);
    EXPECT_FALSE(mensaje.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT Descripcion FROM AUX_ERR")), QStringList{QString()});
}

TEST_F(ScriptTest, BlankListSendsNothing)
{
    bool fallo = true;
    int nativo = 77;
    QString lote = QStringLiteral("keep"), mensaje = QStringLiteral("keep");
    // A list holding only a null and a blank entry sends nothing. fallo is still set to false,
    // while nativo and lote keep their values.
    GActualizarDatoScript(session, {QString(), QStringLiteral("   ")}, fallo, nativo, false, false, lote,
                          mensaje, true);
    EXPECT_FALSE(fallo);
    EXPECT_EQ(nativo, 77);
    EXPECT_EQ(lote, QStringLiteral("keep"));
}

TEST_F(ScriptTest, AuditRowKeepsOutsideTextAsValues)
{
    exec(QStringLiteral(
        "CREATE TABLE V_MV_CPTEACCIONES (TC varchar(4), IdComprobante varchar(30), IdComplemento "
        "varchar(30), Tipo_accion varchar(2), FECHAHORA varchar(30), Usuario varchar(50), PC "
        "varchar(50), SYSTEMUSER varchar(255), Proceso varchar(255), ProcesoLote varchar(25), Cuenta "
        "varchar(15))"));
    // Expected Tipo_accion per case: error gives "ER" even when the other flags are set, added
    // gives "A", modified only gives "M", and neither gives "B".
    const struct {
        bool agregado, modificado, error;
        const char* tipo;
    } cases[] = {{true, true, true, "ER"},
                 {true, true, false, "A"},
                 {false, true, false, "M"},
                 {false, false, false, "B"}};
    for (const auto& c : cases)
        RegistraAccionComprobante(session, QStringLiteral("FC"), QStringLiteral("x'); DELETE FROM T; --"),
                                  QStringLiteral("1); DELETE FROM T; --"), c.agregado, c.modificado, false,
                                  QString(300, QLatin1Char('d')), QStringLiteral("  1.1.01.001.0001.99  "),
                                  c.error);
    const QStringList got = rows(
        QStringLiteral("SELECT Tipo_accion, TC, IdComprobante, IdComplemento, LEN(SYSTEMUSER), Cuenta, "
                       "ProcesoLote FROM V_MV_CPTEACCIONES"));
    ASSERT_EQ(got.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], QString::fromLatin1(cases[i].tipo) +
                              QStringLiteral(
                                  "|  FC|x'); DELETE FROM T; --|1); DELETE FROM T; --|255|1.1.01.001.0001|"));
}
