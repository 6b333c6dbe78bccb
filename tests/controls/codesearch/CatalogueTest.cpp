/*
 * Checks the catalogue that maps a table name to the description and code columns a search box
 * lists, and the closing pass that adds filters. A parameterised suite feeds applyCatalogue each
 * name and compares the two columns, the searched table afterwards and any rewritten caller text.
 * Family arrays check derived keys. Further tests cover the table tallies, letter case,
 * applyClosing's filters and flags, the salesperson SQL texts and which names may be searched.
 * Each case starts from a fresh SearchDefinition whose tabla already holds the name, so an
 * unchanged tabla shows the catalogue left it alone.
 */
#include "controls/codesearch/Catalogue.h"
#include "controls/codesearch/Statements.h"

#include <gtest/gtest.h>

using namespace codesearch;

namespace {

// One row of the catalogue suite. label names the generated test, found is the expected match
// flag, description and key are the expected campoDescripcion and campoCodigo, and searched is the
// expected tabla afterwards.
struct CatalogueCase {
    const char* label;
    const char* name;
    bool found;
    const char* description;
    const char* key;
    const char* searched;
    const char* callerName; // nullptr: the caller's text is not rewritten
};

// Printing only the label keeps gtest's parameter output readable instead of a dump of the
// struct's bytes.
std::ostream& operator<<(std::ostream& os, const CatalogueCase& c)
{
    return os << c.label;
}

class CatalogueCases : public ::testing::TestWithParam<CatalogueCase> {};

// The caller text is always "(PHONE) AS X". A case whose tabla or callerName equals it shows that
// the catalogue took the caller's text as the searched table, as the phone case does.
TEST_P(CatalogueCases, NameGivesItsColumnsTableAndCallerText)
{
    const CatalogueCase& c = GetParam();
    SearchDefinition def;
    // tabla is trimmed but the name is passed untrimmed. In the leading_blank case applyCatalogue
    // therefore sees " VT_CLIENTES" and finds nothing, while tabla stays "VT_CLIENTES".
    def.tabla = QString::fromLatin1(c.name).trimmed();
    const CatalogueMatch m = applyCatalogue(QString::fromLatin1(c.name), QStringLiteral("(PHONE) AS X"), def);
    EXPECT_EQ(m.found, c.found);
    EXPECT_EQ(def.campoDescripcion, QString::fromLatin1(c.description));
    EXPECT_EQ(def.campoCodigo, QString::fromLatin1(c.key));
    EXPECT_EQ(def.tabla, QString::fromLatin1(c.searched));
    // A null expected callerName means the optional must stay empty; otherwise it must hold
    // exactly the expected text.
    if (c.callerName) {
        ASSERT_TRUE(m.callerName.has_value());
        EXPECT_EQ(*m.callerName, QString::fromLatin1(c.callerName));
    } else {
        EXPECT_FALSE(m.callerName.has_value());
    }
}

// Names match in any letter case (vt_CLIENTES), and a few rewrite the caller's text
// (TA_COMPROBANTES gives VT_TA_Cpte). Some replace the searched table: FIS_TA_IVA becomes TA_IVA,
// SERIE and mpago become VT_MP_PAGOS, and TC becomes TA_COMPROBANTES. Prefix entries such as
// MV_OTRO or [MA_OTRO] match but leave both columns empty. V_TA_FAMILIAS is not found here, though
// the closing pass handles it.
INSTANTIATE_TEST_SUITE_P(
    Entries, CatalogueCases,
    ::testing::Values(
        CatalogueCase{"customers_any_case", "vt_CLIENTES", true, "Razon_Social", "Codigo", "vt_CLIENTES",
                      nullptr},
        CatalogueCase{"leading_blank_is_unknown", " VT_CLIENTES", false, "", "", "VT_CLIENTES", nullptr},
        CatalogueCase{"suppliers", "VT_PROVEEDORES", true, "Razon_Social", "Codigo", "VT_PROVEEDORES",
                      nullptr},
        CatalogueCase{"phone", "VT_CLIENTES_TEL", true, "TELEFONO", "CODIGO", "(PHONE) AS X", "(PHONE) AS X"},
        CatalogueCase{"documents_rewritten", "TA_COMPROBANTES", true, "Descripcion", "Codigo",
                      "TA_COMPROBANTES", "VT_TA_Cpte"},
        CatalogueCase{"v_ta_cpte", "V_TA_Cpte", true, "Descripcion", "Codigo", "V_TA_Cpte", "VT_TA_Cpte"},
        CatalogueCase{"perception", "V_TA_PERCEPCION", true, "DESCRIPCION", "IDPERCEPCION", "V_TA_PERCEPCION",
                      nullptr},
        CatalogueCase{"withholdings", "V_TA_RETENCIONES", true, "DESCRIPCION", "IDRETENCION",
                      "V_TA_RETENCIONES", nullptr},
        CatalogueCase{"business_unit", "V_TA_UNIDADNEGOCIO", true, "DESCRIPCION", "CODIGO",
                      "V_TA_UNIDADNEGOCIO", nullptr},
        CatalogueCase{"price_policy", "V_ta_PoliticaPrecios", true, "Descripcion", "codigo",
                      "V_ta_PoliticaPrecios", nullptr},
        CatalogueCase{"article_category", "V_TA_CATEGORIAARTICULO", true, "DESCRIPCION", "idcategoria",
                      "V_TA_CATEGORIAARTICULO", nullptr},
        CatalogueCase{"unions", "P_SINDICATOS", true, "Descripcion", "IdSindicato", "P_SINDICATOS", nullptr},
        CatalogueCase{"functions_keep_s", "P_TA_Funciones", true, "DESCRIPCION", "IDFunciones",
                      "P_TA_Funciones", nullptr},
        CatalogueCase{"personnel_customers", "P_MA_Clientes", true, "RAZON_SOCIAL", "IDCLIENTE",
                      "P_MA_Clientes", nullptr},
        CatalogueCase{"ta_cpte", "TA_Cpte", true, "DESCRIPCION", "CODIGO", "TA_Cpte", nullptr},
        CatalogueCase{"maintenance", "V_MA_MANTENIMIENTOS", true, "DESCRIPCION", "CODIGO",
                      "V_MA_MANTENIMIENTOS", nullptr},
        CatalogueCase{"salespeople", "V_TA_VENDEDORES", true, "NOMBRE", "idvendedor", "V_TA_VENDEDORES",
                      nullptr},
        CatalogueCase{"sales_articles", "V_MA_ARTICULOS", true, "DESCRIPCION", "IDARTICULO", "V_MA_ARTICULOS",
                      nullptr},
        CatalogueCase{"quotes", "V_MV_COTIZAR", true, "COT_OBSERVACIONES", "IDARTICULO", "V_MV_COTIZAR",
                      nullptr},
        CatalogueCase{"articles", "MA_ARTICULOS", true, "DESCRIPCION", "IDARTICULO", "MA_ARTICULOS", nullptr},
        CatalogueCase{"models", "MA_MODELOS", true, "NOMBRE", "NOMBRE", "MA_MODELOS", nullptr},
        CatalogueCase{"drivers", "MA_CHOFERES", true, "APELLIDO", "CODIGO", "MA_CHOFERES", nullptr},
        CatalogueCase{"consignees", "MA_DESTINATARIOS", true, "NOMBRE", "CODIGO", "MA_DESTINATARIOS",
                      nullptr},
        CatalogueCase{"vehicles", "MA_VEHICULOS", true, "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE",
                      "MA_VEHICULOS", nullptr},
        CatalogueCase{"years", "MV_EJERCICIOS", true, "DESCRIPCION", "PERIODO", "MV_EJERCICIOS", nullptr},
        CatalogueCase{"users", "TA_USUARIOS", true, "NOMBRE", "NOMBRE", "TA_USUARIOS", nullptr},
        CatalogueCase{"ta_prefix", "TA_PAISES", true, "DESCRIPCION", "CODIGO", "TA_PAISES", nullptr},
        CatalogueCase{"fis_prefix_dropped", "FIS_TA_IVA", true, "DESCRIPCION", "CODIGO", "TA_IVA", "TA_IVA"},
        CatalogueCase{"documents_1", "TA_COMPROBANTES_1", true, "DESCRIPCION", "CODIGO", "TA_COMPROBANTES",
                      "TA_COMPROBANTES"},
        CatalogueCase{"ma_companies", "MA_PROVEEDORES", true, "Razon_Social", "Codigo", "MA_PROVEEDORES",
                      nullptr},
        CatalogueCase{"ma_others", "MA_RUBROS", true, "Descripcion", "Codigo", "MA_RUBROS", nullptr},
        CatalogueCase{"cash_and_bank", "MA_CUENTAS_CAJAYBANCO", true, "Descripcion", "Codigo",
                      "MA_CUENTAS_CAJAYBANCO", nullptr},
        CatalogueCase{"bracket_ma_ca", "[MA_CAMPOS]", true, "nombre", "Codigo", "[MA_CAMPOS]", nullptr},
        CatalogueCase{"bracket_ma_other", "[MA_OTRO]", true, "", "", "[MA_OTRO]", nullptr},
        CatalogueCase{"mv_pro", "MV_PROYECTOS", true, "ASUNTO", "ID", "MV_PROYECTOS", nullptr},
        CatalogueCase{"mv_other", "MV_OTRO", true, "", "", "MV_OTRO", nullptr},
        CatalogueCase{"series", "SERIE", true, "Descripcion", "CodigoOpcional", "VT_MP_PAGOS", nullptr},
        CatalogueCase{"payment", "mpago", true, "Descripcion", "CodigoOpcional", "VT_MP_PAGOS", nullptr},
        CatalogueCase{"tc", "TC", true, "DESCRIPCION", "CODIGO", "TA_COMPROBANTES", "TA_COMPROBANTES"},
        CatalogueCase{"reasons", "V_TA_MOTIVOS", true, "DESCRIPCION", "CODIGO", "V_TA_MOTIVOS", nullptr},
        CatalogueCase{"date", "FECHA", true, "", "", "FECHA", nullptr},
        CatalogueCase{"families_unknown", "V_TA_FAMILIAS", false, "", "", "V_TA_FAMILIAS", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// Expected columns for one family name. The name is passed both as the catalogue name and as
// tabla, and tabla must come back unchanged.
struct FamilyCase {
    const char* name;
    const char* description;
    const char* key;
};

// Every name of the three families, in the catalogue's order, with the key it gives.
const FamilyCase kSales[] = {
    {"V_TA_ORIGEN", "DESCRIPCION", "IDORIGEN"},
    {"V_TA_DESTINO", "DESCRIPCION", "IDDESTINO"},
    {"V_TA_CATEGORIA", "DESCRIPCION", "IDCATEGORIA"},
    {"V_TA_MotivoStock", "DESCRIPCION", "IDMotivoStock"},
    {"V_TA_Rubros", "DESCRIPCION", "IDRubro"},
    {"V_TA_Unidad", "DESCRIPCION", "IDUnidad"},
    {"V_TA_Tareas", "DESCRIPCION", "IDTarea"},
    {"V_TA_Tecnicos", "NOMBRE", "IDTecnico"},
    {"V_TA_Deposito", "DESCRIPCION", "IDDeposito"},
    {"V_TA_MotivoCpra", "DESCRIPCION", "IDMotivoCpra"},
    {"V_TA_MotivoVta", "DESCRIPCION", "IDMotivoVta"},
    {"V_TA_Bancos", "DESCRIPCION", "IDBanco"},
    {"V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA"},
    {"V_TA_TipoArticulo", "DESCRIPCION", "IDTIPO"},
    {"V_TA_Cajas", "DESCRIPCION", "IDCajas"},
};
// Keys are ID plus the name after its prefix. In some a trailing s is dropped (P_TA_Grupos gives
// IDGrupo), in others it is kept (P_TA_Areas gives IDAreas). P_MA_Empresas also takes
// NombreEmpresa as its description.
const FamilyCase kPersonnel[] = {
    {"P_TA_EstadoCivil", "Descripcion", "IDEstadoCivil"},
    {"P_TA_Parentesco", "Descripcion", "IDParentesco"},
    {"P_TA_ESTADOPOSTULANTE", "Descripcion", "IDESTADOPOSTULANTE"},
    {"P_TA_TITULOs", "Descripcion", "IDTITULO"},
    {"P_TA_IDIOMAS", "Descripcion", "IDIDIOMA"},
    {"P_TA_EstadoBusqueda", "Descripcion", "IDEstadoBusqueda"},
    {"P_TA_Grupos", "Descripcion", "IDGrupo"},
    {"P_TA_MotivoEgreso", "Descripcion", "IDMotivoEgreso"},
    {"P_TA_ObraSocial", "Descripcion", "IDObraSocial"},
    {"P_TA_ZONARESIDENCIA", "Descripcion", "IDZONARESIDENCIA"},
    {"P_MA_Empresas", "NombreEmpresa", "IDEmpresa"},
    {"P_TA_FormasDePago", "Descripcion", "IDFormasDePago"},
    {"P_TA_CentroMedico", "Descripcion", "IDCentroMedico"},
    {"P_TA_Categorizacion", "Descripcion", "IDCategorizacion"},
    {"P_TA_CONOCIMIENTOS", "Descripcion", "IDCONOCIMIENTO"},
    {"P_TA_NIVELESTUDIO", "Descripcion", "IDNIVELESTUDIO"},
    {"P_TA_Areas", "Descripcion", "IDAreas"},
};
// Stock names are the V_TA_ sales names without the V_ and give the same keys up to letter case.
const FamilyCase kStock[] = {
    {"TA_Rubros", "DESCRIPCION", "IDRubro"},      {"TA_MotivoStock", "DESCRIPCION", "IDMotivoStock"},
    {"TA_Deposito", "DESCRIPCION", "IDDeposito"}, {"TA_Categoria", "DESCRIPCION", "IDCategoria"},
    {"TA_TipoArticulo", "DESCRIPCION", "IDTIPO"},
};

// The template over the array size lets each family array be passed by reference and walked whole.
// Each name is checked with an empty caller text and streamed into the failure message, so a
// failing entry is named.
template <size_t N> void expectFamily(const FamilyCase (&family)[N])
{
    for (const FamilyCase& f : family) {
        SearchDefinition def;
        def.tabla = QLatin1String(f.name);
        EXPECT_TRUE(applyCatalogue(QLatin1String(f.name), {}, def).found) << f.name;
        EXPECT_EQ(def.campoDescripcion, QLatin1String(f.description)) << f.name;
        EXPECT_EQ(def.campoCodigo, QLatin1String(f.key)) << f.name;
        EXPECT_EQ(def.tabla, QLatin1String(f.name));
    }
}

TEST(Catalogue, EveryFamilyNameGivesItsDerivedKeyOrItsException)
{
    expectFamily(kSales);
    expectFamily(kPersonnel);
    expectFamily(kStock);
}

// Pins the table sizes: 35 catalogue entries, family counts equal to the lengths of kSales,
// kPersonnel and kStock (15, 17, 5), and 7 closing entries. Adding an entry anywhere must update
// these numbers.
TEST(Catalogue, TablesHaveTheirStatedSizes)
{
    const CatalogueTally t = catalogueTally();
    EXPECT_EQ(t.entries, 35);
    EXPECT_EQ(t.salesFamily, 15);
    EXPECT_EQ(t.personnelFamily, 17);
    EXPECT_EQ(t.stockFamily, 5);
    EXPECT_EQ(t.closingEntries, 7);
}

// A derived key takes the name's tail as the caller wrote it. v_ta_rubros gives IDrubro, with ID
// in capitals and the trailing s dropped, not the IDRubro of the listed spelling.
TEST(Catalogue, DerivedKeysKeepTheCallersLetterCase)
{
    SearchDefinition def;
    applyCatalogue(QStringLiteral("v_ta_rubros"), {}, def);
    EXPECT_EQ(def.campoCodigo, "IDrubro");
}

// Expected effect of applyClosing on one table: the tabla afterwards, the filter it sets, and the
// match's makesFound and salesperson flags.
struct ClosingCase {
    const char* label;
    const char* tabla;
    const char* searched;
    const char* filter;
    bool makesFound;
    bool salesperson;
};

std::ostream& operator<<(std::ostream& os, const ClosingCase& c)
{
    return os << c.label;
}

class ClosingCases : public ::testing::TestWithParam<ClosingCase> {};

// Filters are compared exactly, leading and doubled blanks included.
TEST_P(ClosingCases, TableGetsItsFilter)
{
    const ClosingCase& c = GetParam();
    SearchDefinition def;
    def.tabla = QLatin1String(c.tabla);
    const ClosingMatch m = applyClosing(QLatin1String(c.tabla), def);
    EXPECT_EQ(def.tabla, QLatin1String(c.searched));
    EXPECT_EQ(def.filtroAdicional, QLatin1String(c.filter));
    EXPECT_EQ(m.makesFound, c.makesFound);
    EXPECT_EQ(m.salesperson, c.salesperson);
}

// MA_CUENTAS/SOLOIMPUTABLES and MA_CUENTAS_CAJAYBANCO both end up searching MA_CUENTAS, each with
// its own filter. Only the customer and supplier tables set salesperson. A table with no closing
// entry (MA_RUBROS) gets an empty filter and neither flag.
INSTANTIATE_TEST_SUITE_P(
    Entries, ClosingCases,
    ::testing::Values(
        ClosingCase{"cash_and_bank", "MA_CUENTAS_CAJAYBANCO", "MA_CUENTAS",
                    "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1", true,
                    false},
        ClosingCase{"accounts", "MA_CUENTAS", "MA_CUENTAS", " and Dada_De_Baja = 0 ", true, false},
        ClosingCase{
            "postable_accounts", "MA_CUENTAS/SOLOIMPUTABLES", "MA_CUENTAS",
            " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR "
            "MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND "
            "Dada_De_Baja = 0 ",
            true, false},
        ClosingCase{"suppliers", "VT_PROVEEDORES", "VT_PROVEEDORES", "and Dada_De_Baja = 0", false, true},
        ClosingCase{"customers", "vt_clientes", "vt_clientes", "and Dada_De_Baja = 0", false, true},
        ClosingCase{"articles", "V_MA_ARTICULOS", "V_MA_ARTICULOS", "and SUSPENDIDO = 0", true, false},
        ClosingCase{"article_view", "VT_MA_ARTICULOS", "VT_MA_ARTICULOS", "and SUSPENDIDO = 0", true, false},
        ClosingCase{"contacts", "MA_CONTACTOS", "MA_CONTACTOS", "", true, false},
        ClosingCase{"families", "V_TA_FAMILIAS", "V_TA_FAMILIAS", "", true, false},
        ClosingCase{"others", "MA_RUBROS", "MA_RUBROS", "", false, false}),
    [](const auto& info) { return std::string(info.param.label); });

// applyClosing can also set the columns. VT_MA_ARTICULOS, whose columns start empty, gets
// DESCRIPCION and IDARTICULO. MA_CONTACTOS has Razon_Social and Codigo replaced. V_MA_ARTICULOS
// keeps its key.
TEST(Catalogue, ClosingEntriesNameTheColumnsTheCatalogueLacks)
{
    // The aggregate starts with tabla, then the description and code columns, as the later
    // assignments show.
    SearchDefinition def{"VT_MA_ARTICULOS", {}, {}, {}};
    applyClosing(def.tabla, def);
    EXPECT_EQ(def.campoDescripcion, "DESCRIPCION");
    EXPECT_EQ(def.campoCodigo, "IDARTICULO");
    def = {"MA_CONTACTOS", "Razon_Social", "Codigo", {}};
    applyClosing(def.tabla, def);
    EXPECT_EQ(def.campoDescripcion, "Nombre_y_Apellido");
    EXPECT_EQ(def.campoCodigo, "IdContacto");
    def = {"V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", {}};
    applyClosing(def.tabla, def);
    EXPECT_EQ(def.campoCodigo, "IDARTICULO");
}

// Values are placed inside SQL literals with embedded single quotes doubled, so o'x becomes 'o''x'
// and cannot end the literal early.
TEST(Catalogue, SalespersonClauseKeepsTextsInsideTheirLiterals)
{
    EXPECT_EQ(salespersonClause("7"), " and IDVENDEDOR = '7'");
    EXPECT_EQ(salespersonQuery("ana"), "SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = 'ana'");
    EXPECT_EQ(salespersonQuery("o'x"), "SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = 'o''x'");
}

// Only a bare name, or one wrapped whole in brackets, passes. Blanks with a semicolon, a slash, an
// unclosed bracket or the empty string fail, so the slash-suffixed closing name cannot be searched
// as written.
TEST(Catalogue, OnlyPlainOrBracketedNamesCanBeSearched)
{
    EXPECT_TRUE(isSearchableName("MA_RUBROS"));
    EXPECT_TRUE(isSearchableName("[MA_CAMPOS]"));
    EXPECT_FALSE(isSearchableName("MA_X; DROP TABLE T"));
    EXPECT_FALSE(isSearchableName("MA_CUENTAS/SOLOIMPUTABLES"));
    EXPECT_FALSE(isSearchableName("[MA_X"));
    EXPECT_FALSE(isSearchableName(""));
}

} // namespace
