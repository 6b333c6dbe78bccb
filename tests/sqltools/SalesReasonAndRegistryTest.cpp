#include "RecordingServer.h"
#include "SqlFixture.h"

#include "dbaccess/RegisteredConnections.h"
#include "sqltools/RegistraBase.h"
#include "sqltools/SalesReasonCopy.h"

class SalesReasonCopyTest : public SqlTest {
protected:
    void exec(const QString& sql)
    {
        db().gCnn.Errors().Clear();
        db().EjecutaConsultaSQL(sql);
        ASSERT_TRUE(db().gCnn.Errors().isEmpty()) << db().gCnn.Errors().Item(0).Description.toStdString();
    }

    // The table with every copied column, one more with a default, and reason 1's row.
    void makeTable()
    {
        QStringList defs{QStringLiteral("IdMotivoVta nvarchar(4) NOT NULL PRIMARY KEY")};
        const QStringList& cols = ModGlobal::columnasInputVentas();
        for (int i = 1; i < cols.size(); ++i)
            defs << cols[i] + QStringLiteral(" nvarchar(20) NULL");
        defs << QStringLiteral("Extra int NULL DEFAULT 9");
        exec(QStringLiteral("CREATE TABLE V_TA_Input_Ventas (") + defs.join(QStringLiteral(", ")) +
             QLatin1Char(')'));
        QStringList values{QStringLiteral("'   1'")};
        for (int i = 1; i < cols.size(); ++i)
            values << QStringLiteral("'c%1'").arg(i);
        exec(QStringLiteral("INSERT INTO V_TA_Input_Ventas (") + cols.join(QStringLiteral(", ")) +
             QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
};

TEST_F(SalesReasonCopyTest, NewReasonGetsReasonOnesAccountsUnderItsFourCharacterCode)
{
    makeTable();
    QString codigo = QStringLiteral(" DF ");
    ModGlobal::CopiaMotivoVentaInput(session, codigo);
    EXPECT_EQ(codigo, QStringLiteral("  DF"));
    EXPECT_TRUE(db().gCnn.Errors().isEmpty());
    const QStringList& cols = ModGlobal::columnasInputVentas();
    for (int i = 1; i < cols.size(); ++i)
        EXPECT_EQ(scalar(QStringLiteral("SELECT ") + cols[i] +
                         QStringLiteral(" FROM V_TA_Input_Ventas WHERE IdMotivoVta = '  DF'"))
                      .toString(),
                  QStringLiteral("c%1").arg(i))
            << cols[i].toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Extra FROM V_TA_Input_Ventas WHERE IdMotivoVta = '  DF'")).toInt(), 9);

    // again: the same statement, the duplicate stays in the error list, nothing is shown
    ModGlobal::CopiaMotivoVentaInput(session, codigo);
    ASSERT_FALSE(db().gCnn.Errors().isEmpty());
    EXPECT_EQ(db().gCnn.Errors().Item(0).NativeError, 2627);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM V_TA_Input_Ventas")).toInt(), 2);
}

TEST_F(SalesReasonCopyTest, StatementTextAndCodeForms)
{
    RecordingServer server;
    db().setLink(&server);
    QString codigo = QStringLiteral("DF");
    ModGlobal::CopiaMotivoVentaInput(session, codigo);
    QString largo = QStringLiteral("ABCDEF");
    ModGlobal::CopiaMotivoVentaInput(session, largo);
    QString comilla = QStringLiteral("D'F");
    ModGlobal::CopiaMotivoVentaInput(session, comilla);
    db().setLink(nullptr);

    ASSERT_EQ(server.statements.size(), 3);
    const QString& sql = server.statements[0];
    EXPECT_TRUE(
        sql.startsWith(QStringLiteral(" INSERT INTO [dbo].[V_TA_Input_Ventas]            ([IdMotivoVta]"
                                      "            ,[CondIva]")));
    EXPECT_TRUE(sql.contains(QStringLiteral("            ,[V_DFI_IMPITC])      (select            '  DF'"
                                            "            ,CondIva")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("            ,V_DFI_IMPITC            From V_TA_Input_VENTAS"
                                            "             WHERE IdMotivoVta = '   1')")));
    EXPECT_EQ(sql.count(QStringLiteral("            ,")), 60);
    EXPECT_EQ(largo, QStringLiteral("ABCDEF"));
    EXPECT_TRUE(server.statements[1].contains(QStringLiteral("(select            'ABCDEF'")));
    EXPECT_EQ(comilla, QStringLiteral(" D'F"));
    EXPECT_TRUE(server.statements[2].contains(QStringLiteral("(select            ' D''F'")));
}

TEST(RegisteredServerField, OracleMarkAndAddress)
{
    EXPECT_EQ(LBM_Common::servidorRegistrado(QStringLiteral(" SRV1 "), QString(), false),
              QStringLiteral("SRV1"));
    EXPECT_EQ(LBM_Common::servidorRegistrado(QStringLiteral("ORA"), QString(), true), QStringLiteral("ORA#"));
    EXPECT_EQ(LBM_Common::servidorRegistrado(QStringLiteral("SRV1"), QStringLiteral("10.0.0.5"), false),
              QStringLiteral("SRV1/10.0.0.5:"));
    EXPECT_EQ(LBM_Common::servidorRegistrado(QStringLiteral("ORA"), QStringLiteral("10.0.0.5"), true),
              QStringLiteral("ORA#/10.0.0.5:"));
}

class RegistraBaseTest : public SqlTest {};

TEST_F(RegistraBaseTest, LineIsAppendedWithEncodedPasswordAndReadsBack)
{
    const QString path = dbaccess::registeredConnectionsFile(session.programFolder);
    script(QStringLiteral("BASES.TXT"), "A / B,A,u,x,B"); // last line without a line end
    ASSERT_TRUE(LBM_Common::RegistraBase(session, QStringLiteral("EMPRESA / ORA"), QStringLiteral("EMPRESA"),
                                         QStringLiteral("ana"), QStringLiteral("secreto"),
                                         QStringLiteral("ORA"), QStringLiteral("10.0.0.5"), true)
                    .ok());
    const QString text = readFile(path);
    EXPECT_TRUE(text.startsWith(QStringLiteral("A / B,A,u,x,B\r")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(",ORA#/10.0.0.5:\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("secreto")));

    QList<dbaccess::RegisteredConnection> lines;
    ASSERT_TRUE(dbaccess::readRegisteredConnections(path, &lines).ok());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].nombre, QStringLiteral("EMPRESA / ORA"));
    EXPECT_EQ(ts.codec.decode(lines[1].password), QStringLiteral("secreto"));
    EXPECT_EQ(lines[1].servidor, QStringLiteral("ORA#/10.0.0.5:"));
}
