#include "dbaccess/RowLookups.h"
#include "dbaccess/DB_Dll.h"

#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

struct LookupCase {
    const char* got;
    const char* expected;
};

TEST(RowLookupSql, KeepsTheStatementsTextForPlainValues)
{
    const SqlDialect ss = SqlDialect::SqlServer;
    const QString cases[][2] = {
        {lookups::maximoSql("MA_VEHICULOS", "id", std::nullopt), "SELECT MAX(id) AS MAYOR FROM MA_VEHICULOS"},
        {lookups::maximoSql("T", "C", QStringLiteral("  A = 1 ")),
         "SELECT MAX(C) AS MAYOR FROM T WHERE A = 1"},
        {lookups::minimoSql("T", "C", QStringLiteral(" A = 1")),
         "SELECT MIN(C) AS MENOR FROM T  with(nolock)  WHERE A = 1"},
        {lookups::ultimoCodigoSql("T", "C", QStringLiteral("  ")), "SELECT MAX(C) AS MAYOR FROM T"},
        {lookups::existeSql("T", " ab ", "C", 8, {}, false, ss),
         "SELECT TOP 1  * FROM T with(nolock)  WHERE LTRIM(RTRIM(C)) ='ab'"},
        {lookups::existeSql("T", "12abc", "C", 3, {}, false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE C = 12"},
        {lookups::existeSql("T", "1.5", "C", 5, {}, false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE C = 1.5"},
        {lookups::existeSql("T", "v", "C", 8, " (TAREA = 'D8060')", false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE  (TAREA = 'D8060')"},
        {lookups::existeSql("T", "v", "C", 8, "X WHERE Y", false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  X WHERE Y"},
        {lookups::existeSql("T", " ab ", "C", 8, {}, true, ss),
         "SELECT * FROM T with(nolock)   WHERE C =' ab '"},
        {lookups::existeSql("T", "v", "C", 8, "A=1", true, ss), "SELECT * FROM T with(nolock)   WHERE A=1"},
        {lookups::existeSql("T", "01/03/2024", "F", 7, {}, false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = '20240301' "},
        {lookups::datosSql("@Admin_V_TA_Cajas", "1", "IdCajas", 8, {}, true, ss),
         "SELECT TOP 1 * FROM @Admin_V_TA_Cajas with(nolock)  WHERE LTRIM(RTRIM(IdCajas)) ='1' "},
        {lookups::datosSql("T", " a", "C", QStringLiteral("'"), "X=1", false, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE C =' a'  AND X=1"},
        {lookups::datosSql("T", "a", "C", 8, "   ", true, ss),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE LTRIM(RTRIM(C)) ='a'    "},
        {lookups::datosSql("T", "01/03/2024", "F", 7, {}, true, SqlDialect::Oracle),
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = TO_DATE('01/03/2024','DD/MM/YYYY') "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[0], c[1]);
}

TEST(RowLookupSql, ArticleRuleExtendsTheCondition)
{
    EXPECT_EQ(lookups::articleRule(std::nullopt), QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    EXPECT_EQ(lookups::articleRule(QStringLiteral("A=1")),
              QStringLiteral("A=1 and substring(ltrim(idarticulo),1,1)<>'0'"));
    EXPECT_TRUE(lookups::articleRuleApplies(QStringLiteral("v_ma_articulos"), QStringLiteral(" 0123")));
    EXPECT_FALSE(lookups::articleRuleApplies(QStringLiteral("MA_ARTICULOS"), QStringLiteral("0123")));
}

class RowLookupsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<DB_Dll>(ts.services());
        db->gServidor = QStringLiteral("sqlite");
        db->gDBName = QStringLiteral("lookups");
        db->OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(db->gOpenFlag);
        exec("CREATE TABLE CLIENTES (CODIGO int, NOMBRE varchar(50), ALTA datetime)");
        exec("INSERT INTO CLIENTES (CODIGO, NOMBRE) VALUES (7, 'O''Brien')");
        exec("INSERT INTO CLIENTES (CODIGO, NOMBRE) VALUES (9, 'Ana')");
    }
    void exec(const char* sql)
    {
        const ado::Status st = db->gCnn.Execute(QString::fromLatin1(sql));
        ASSERT_TRUE(st.ok()) << sql << ": " << st.description().toStdString();
    }

    testsupport::TestServices ts;
    std::unique_ptr<DB_Dll> db;
};

TEST_F(RowLookupsDb, QuotedValuesFindTheirRowAndNothingElse)
{
    EXPECT_TRUE(
        db->ExisteEnTabla(QStringLiteral("CLIENTES"), QStringLiteral("O'Brien"), QStringLiteral("NOMBRE")));
    EXPECT_TRUE(
        db->ExisteEnTablaST(QStringLiteral("CLIENTES"), QStringLiteral("O'Brien"), QStringLiteral("NOMBRE")));
    EXPECT_FALSE(db->ExisteEnTabla(QStringLiteral("CLIENTES"), QStringLiteral("x' OR '1'='1"),
                                   QStringLiteral("NOMBRE")));
    // quoted beside an int column the text is converted, as the server does: 245, reported, nothing found
    ts.op.expectMessage(
        QStringLiteral("Conversion failed when converting the varchar value '0 OR 1=1' to data type int."),
        platform::Abort);
    EXPECT_FALSE(db->ExisteEnTabla(QStringLiteral("CLIENTES"), QStringLiteral("0 OR 1=1"),
                                   QStringLiteral("CODIGO"), nullptr, 20));
    EXPECT_EQ(db->DatosTabla(QStringLiteral("CLIENTES"), QStringLiteral("O'Brien"), QStringLiteral("CODIGO"),
                             QStringLiteral("NOMBRE")),
              QStringLiteral("7"));
    EXPECT_TRUE(ts.op.allAnswered());
    EXPECT_EQ(ts.op.prompts().size(), 1);
}

TEST_F(RowLookupsDb, NumericKeysAndOpenRecordsets)
{
    ado::Recordset rs;
    EXPECT_TRUE(db->ExisteEnTabla(QStringLiteral("CLIENTES"), QStringLiteral("9abc"),
                                  QStringLiteral("CODIGO"), &rs, 3));
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.value(QStringLiteral("NOMBRE")).toString(), QStringLiteral("Ana"));
    EXPECT_EQ(db->DatosTabla(QStringLiteral("CLIENTES"), QStringLiteral("1"), QStringLiteral("NOMBRE"),
                             QStringLiteral("CODIGO"), 3),
              QString());
}

TEST_F(RowLookupsDb, Aggregates)
{
    EXPECT_EQ(db->BuscaMaximo(QStringLiteral("CLIENTES"), QStringLiteral("CODIGO")).toDouble(), 9.0);
    EXPECT_EQ(db->BuscaMinimo(QStringLiteral("CLIENTES"), QStringLiteral("CODIGO")).toDouble(), 7.0);
    EXPECT_EQ(db->BuscaUltimoCodigo(QStringLiteral("CLIENTES"), QStringLiteral("CODIGO"), {},
                                    QStringLiteral("CODIGO < 9"))
                  .toDouble(),
              7.0);
    exec("CREATE TABLE VACIA (ID int)");
    EXPECT_EQ(db->BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("ID")).toDouble(), 0.0);
    EXPECT_EQ(db->BuscaMaximo(QStringLiteral("VACIA"), QStringLiteral("ID"), 7).toString(), QString());
    ado::Status error;
    db->BuscaMaximo(QStringLiteral("NO_EXISTE"), QStringLiteral("ID"), {}, nullptr, &error);
    EXPECT_FALSE(error.ok());
}

TEST_F(RowLookupsDb, ArticleRuleRunsOnceAndWritesTheConditionBack)
{
    exec("CREATE TABLE V_MA_ARTICULOS (idarticulo varchar(25))");
    exec("INSERT INTO V_MA_ARTICULOS VALUES ('0001')");
    QString condicion;
    EXPECT_EQ(db->BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), {}, &condicion)
                  .toDouble(),
              0.0);
    EXPECT_EQ(condicion, QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
}

TEST_F(RowLookupsDb, FailuresAskOrStaySilent)
{
    db->SinMensajes = true;
    EXPECT_FALSE(db->ExisteEnTabla(QStringLiteral("NO_EXISTE"), QStringLiteral("a"), QStringLiteral("B")));
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    db->SinMensajes = false;
    ts.op.expectMessage(QStringLiteral("Aviso al Operador"), platform::Retry);
    ts.op.expectMessage(QStringLiteral("Aviso al Operador"), platform::Abort);
    EXPECT_FALSE(db->ExisteEnTabla(QStringLiteral("NO_EXISTE"), QStringLiteral("a"), QStringLiteral("B")));
    EXPECT_TRUE(ts.op.allAnswered());
}

} // namespace
