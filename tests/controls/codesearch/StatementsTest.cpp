#include "controls/codesearch/Statements.h"
#include "controls/codesearch/QuickInsert.h"

#include <gtest/gtest.h>

using namespace codesearch;

namespace {

const char* const kPhoneCondition =
    "TELEFONO IS NOT NULL AND TELEFONO NOT LIKE '%[a-zA-Z]%' AND (LEN(TELEFONO) - "
    "LEN(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(TELEFONO,'0',''),'1'"
    ",''),"
    "'2',''),'3',''),'4',''),'5',''),'6',''),'7',''),'8',''),'9',''))) >= 6";

TEST(Statements, GeneralStatementForTheCustomersOfASalesperson)
{
    const SearchDefinition def{"VT_CLIENTES", "Razon_Social", "Codigo",
                               "and Dada_De_Baja = 0 and IDVENDEDOR = '7'"};
    EXPECT_EQ(
        generalStatement(def, "juan%perez"),
        "select top 100 Razon_Social,Codigo from VT_CLIENTES where (Razon_Social like '%juan%perez%' or "
        "Codigo like '%juan%perez%' )  and Dada_De_Baja = 0 and IDVENDEDOR = '7' order by Razon_Social");
}

TEST(Statements, ArticleStatementWithAPriceList)
{
    EXPECT_EQ(
        articleStatement("1", "torn", "and SUSPENDIDO = 0"),
        "select top 100 DESCRIPCION, v_ma_articulos.IDarticulo from v_ma_articulos inner join v_ma_precios "
        "on v_ma_articulos.idarticulo = v_ma_precios.idarticulo and idlista = '   1'   where "
        "(v_ma_articulos.idarticulo like '%torn%' or Descripcion like '%torn%')  and SUSPENDIDO = 0 order by "
        "DESCRIPCION ");
}

TEST(Statements, ModelsStatementListsEachNameOnce)
{
    EXPECT_EQ(modelsStatement("cor"),
              "select top 100 NOMBRE from MA_MODELOS where NOMBRE like '%cor%'  GROUP BY NOMBRE ");
}

TEST(Statements, PhoneDerivedTableForSqlServer)
{
    const QString condition = QLatin1String(kPhoneCondition);
    EXPECT_EQ(
        phoneTable(" C001 "),
        "(SELECT CODIGO, (TELEFONO + ISNULL(' - ' + NULLIF(LTRIM(RTRIM(RAZON_SOCIAL)), ''), '')) AS TELEFONO "
        "FROM VT_CLIENTES WHERE " +
            condition +
            " UNION SELECT DISTINCT IDCOMPROBANTE AS CODIGO, (TELEFONO + ISNULL(' - ' + "
            "NULLIF(LTRIM(RTRIM(NOMBRE)), ''), '')) AS TELEFONO FROM V_MV_CPTE WHERE CUENTA = 'C001' AND " +
            condition + ") AS X");
    const SearchDefinition def{phoneTable("C001"), "TELEFONO", "CODIGO", {}};
    EXPECT_TRUE(generalStatement(def, "4555")
                    .startsWith("select top 100 TELEFONO,CODIGO from (SELECT CODIGO, "));
}

TEST(Statements, QuotesInOutsideTextsStayInsideTheirLiterals)
{
    const SearchDefinition def{"VT_CLIENTES", "Razon_Social", "Codigo", {}};
    EXPECT_EQ(
        generalStatement(def, "x' OR '1'='1"),
        "select top 100 Razon_Social,Codigo from VT_CLIENTES where (Razon_Social like '%x'' OR ''1''=''1%' "
        "or Codigo like '%x'' OR ''1''=''1%' )   order by Razon_Social");
    EXPECT_TRUE(phoneTable("a'b").contains("CUENTA = 'a''b' AND"));
    EXPECT_TRUE(articleStatement("x'y", "a", "").contains("idlista = 'x''y'"));
    EXPECT_EQ(settingStatement("o'k"), "EXEC sp1_getCfg @Campo = 'o''k'");
}

TEST(Statements, SeveralDescriptionColumnsAreShownJoined)
{
    const SearchDefinition def{"MA_VEHICULOS", "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE", {}};
    EXPECT_EQ(
        generalStatement(def, "ab"),
        "select top 100 (ISNULL(PATENTE, '') + ' ' + ISNULL(TIPO_VEHICULO, '') + ' ' + ISNULL(MARCA, '') + ' "
        "' "
        "+ ISNULL(MODELO, '') + ' ' + ISNULL(TIPO, '')),PATENTE from MA_VEHICULOS where ((ISNULL(PATENTE, "
        "'') + "
        "' ' + ISNULL(TIPO_VEHICULO, '') + ' ' + ISNULL(MARCA, '') + ' ' + ISNULL(MODELO, '') + ' ' + "
        "ISNULL(TIPO, '')) like '%ab%' or PATENTE like '%ab%' )   order by (ISNULL(PATENTE, '') + ' ' + "
        "ISNULL(TIPO_VEHICULO, '') + ' ' + ISNULL(MARCA, '') + ' ' + ISNULL(MODELO, '') + ' ' + ISNULL(TIPO, "
        "''))");
}

struct CodeCase {
    const char* code;
    std::optional<int> width;
    const char* expected;
};

TEST(Statements, FmtLeerCodigoLaysOutNumericCodes)
{
    const CodeCase cases[] = {
        {"12", 4, "  12"},        {"12345", 4, "1234"},         {"A1", 4, "A1"},
        {"7", std::nullopt, "7"}, {" 7 ", std::nullopt, "  7"}, {"5", 0, "5"},
        {"  A ", 4, "A"},
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(FmtLeerCodigo(c.code, c.width), QLatin1String(c.expected)) << c.code;
}

TEST(QuickInsertStatements, OfferedTablesAndTheirCodeWidths)
{
    EXPECT_EQ(quickInsertTableNames().size(), 27);
    ASSERT_TRUE(quickInsertTable("v_ta_vendedores"));
    EXPECT_EQ(quickInsertTable("V_TA_VENDEDORES")->task, "D010160");
    EXPECT_EQ(quickInsertTable("V_MA_MANTENIMIENTOS")->task, "D010180");
    EXPECT_EQ(quickInsertTable("V_MA_MANTENIMIENTOS")->largoCodigo, 25);
    EXPECT_EQ(quickInsertTable("TA_PAISES")->task, "D010301");
    EXPECT_EQ(quickInsertTable("V_TA_UnidadNegocio")->largoCodigo, 4);
    EXPECT_FALSE(quickInsertTable("V_TA_STATUS"));
    EXPECT_FALSE(quickInsertTable("V_TA_TIPOACEITES"));
    EXPECT_FALSE(quickInsertTable("MA_RUBROS"));
}

TEST(QuickInsertStatements, CodesAndTheNextNumber)
{
    EXPECT_EQ(codeText(7, 4), "   7");
    EXPECT_EQ(codeText(12345, 4), "12345");
    EXPECT_EQ(codeText(13, 0), "13");
    EXPECT_EQ(nextNumber(QVariant()), 1);
    EXPECT_EQ(nextNumber(QString("  12")), 13);
    EXPECT_EQ(nextNumber(QString("9100")), 9101);
    EXPECT_EQ(nextNumber(QString("abc")), 1);
    EXPECT_FALSE(nextNumber(QString("2147483647")));
}

TEST(QuickInsertStatements, StatementTexts)
{
    const SearchDefinition def{"TA_PAISES", "DESCRIPCION", "CODIGO", {}};
    EXPECT_EQ(duplicateQuery(def, "O'Hara"),
              "SELECT DESCRIPCION FROM TA_PAISES where ltrim(rtrim(DESCRIPCION)) = 'O''Hara' ");
    EXPECT_EQ(highestCodeQuery(def),
              "SELECT MAX(CODIGO) as CODIGO FROM TA_PAISES where (left(CODIGO,1) = ' ' or "
              "left(CODIGO,1) = '9') ");
    EXPECT_EQ(storedDescription(" Uno, 'dos' "), "Uno dos" + QString(40, ' '));
    EXPECT_EQ(insertStatement(def, "   1", "Peru", {}, QDate(2024, 3, 5), dbaccess::SqlDialect::SqlServer),
              "INSERT INTO TA_PAISES(CODIGO,DESCRIPCION) VALUES ('   1','Peru')");
    const SearchDefinition cond{"V_TA_Cpra_Vta", "DESCRIPCION", "IDCOND_CPRA_VTA", {}};
    EXPECT_EQ(insertStatement(cond, "   2", "Contado", {}, QDate(2024, 3, 5), dbaccess::SqlDialect::SqlServer),
              "INSERT INTO V_TA_Cpra_Vta(IDCOND_CPRA_VTA,DESCRIPCION,CantidadDias,HabilitadoPara,DtoMaximo,"
              "FechaHora_Grabacion) VALUES ('   2','Contado',1,'VC',100,'20240305')");
    const SearchDefinition maint{"V_MA_MANTENIMIENTOS", "DESCRIPCION", "CODIGO", {}};
    EXPECT_EQ(insertStatement(maint, "1", "Aceite", " C9 ", QDate(2024, 3, 5), dbaccess::SqlDialect::SqlServer),
              "INSERT INTO V_MA_MANTENIMIENTOS(CODIGO,DESCRIPCION, CUENTA) VALUES ('1','Aceite','C9')");
}

} // namespace
