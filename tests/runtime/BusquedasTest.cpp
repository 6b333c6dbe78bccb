#include "runtime/Busquedas.h"
#include "RuntimeDbFixture.h"

using namespace ModGlobal;

class ProvinciaTest : public RuntimeDbTest {
protected:
    void SetUp() override
    {
        RuntimeDbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE TA_ESTADOS (CODIGO varchar(4), DESCRIPCION varchar(50))"));
        exec(QStringLiteral("INSERT INTO TA_ESTADOS VALUES ('C', 'Capital Federal'), ('X', 'Cordoba'), "
                            "('Q', 'Neuquen'), ('Z', 'Santiago de l''Estero')"));
    }
};

TEST_F(ProvinciaTest, FindsByDescriptionWithFallbackToTheCapital)
{
    const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("  cordoba "), QStringLiteral("X")},
        {QStringLiteral("Capital Federal"), QStringLiteral("C")},
        {QStringLiteral("caba"), QStringLiteral("C")},
        {QStringLiteral("Ciudad de Rosario"), QStringLiteral("C")},
        {QStringLiteral("Santiago de l'Estero"), QStringLiteral("Z")}, // apostrophe: a value, not SQL
        {QStringLiteral("x' OR '1'='1"), QString()},
        {QStringLiteral("Mendoza"), QString()},
    };
    for (const auto& [desc, code] : table)
        EXPECT_EQ(BuscaProvinciaPorDescripcion(session, desc), code) << desc.toStdString();
}

TEST_F(ProvinciaTest, WithoutACapitalRowTheFallbackIsEmpty)
{
    exec(QStringLiteral("DELETE FROM TA_ESTADOS WHERE CODIGO = 'C'"));
    EXPECT_EQ(BuscaProvinciaPorDescripcion(session, QStringLiteral("CABA")), QString());
}

TEST_F(ProvinciaTest, FailingQueryAsksTheOperator)
{
    exec(QStringLiteral("DROP TABLE TA_ESTADOS"));
    ts.op.setStrict(false); // the recordset routine's own dialog and the lookup's report
    EXPECT_EQ(BuscaProvinciaPorDescripcion(session, QStringLiteral("Cordoba")), QString());
    EXPECT_FALSE(ts.op.prompts().isEmpty());
}

class ArticuloTest : public RuntimeDbTest {
protected:
    void SetUp() override
    {
        RuntimeDbTest::SetUp();
        exec(QStringLiteral(
            "CREATE TABLE V_MA_ARTICULOS (IdArticulo varchar(25), Descripcion varchar(50), idTipo "
            "varchar(4), IDUNIDAD varchar(4), codigobarra varchar(25), CODIGOBARRADUN varchar(25), "
            "UD_TTE varchar(4), CODIGOBARRA1 varchar(25), UMCB1 varchar(4), CODIGOBARRA2 varchar(25), "
            "UMCB2 varchar(4), CODIGOBARRA3 varchar(25), UMCB3 varchar(4), CODIGOBARRA4 varchar(25), "
            "UMCB4 varchar(4), CodigoArtProveedor varchar(25), CuentaProveedor varchar(15))"));
        exec(QStringLiteral(
            "CREATE TABLE V_MA_PRECIOS (IDARTICULO varchar(25), IDARTICULOPROVEEDOR varchar(25), "
            "idunidad varchar(4), IDLISTA varchar(4), TIPOLISTA varchar(1))"));
    }

    void article(const QString& id, const QString& desc, const QString& column = {},
                 const QString& value = {})
    {
        QString sql = QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IDUNIDAD") +
                      (column.isEmpty() ? QString() : QStringLiteral(", ") + column) +
                      QStringLiteral(") VALUES (") + pad(id) + QStringLiteral(", '") + desc +
                      QStringLiteral("', '  UN'") +
                      (column.isEmpty() ? QString() : QStringLiteral(", ") + pad(value)) + QLatin1Char(')');
        exec(sql);
    }
    static QString pad(const QString& code)
    {
        return QLatin1Char('\'') + code.rightJustified(25) + QLatin1Char('\'');
    }

    struct Out {
        bool found;
        QString codigo, descripcion, udBase, lote;
        double cantidad;
        bool buscaPorCodigo;
    };
    Out lookup(const QString& code, bool buscaPorCodigo = false, const QString& cuenta = {},
               const QString& lista = {})
    {
        Out o{false, code, {}, QStringLiteral("prev"), QStringLiteral("none"), 1, buscaPorCodigo};
        ado::Recordset rs;
        double importe = 0;
        int modo = 0;
        o.found = ExisteArticulo(session, o.codigo, rs, true, o.buscaPorCodigo, o.descripcion, cuenta,
                                 o.udBase, lista, o.cantidad, importe, o.lote, QStringLiteral("FC"), modo);
        return o;
    }
};

TEST_F(ArticuloTest, ArticleCodeWinsOverTheBarCodesOfOthers)
{
    article(QStringLiteral("1001"), QStringLiteral("Por codigo"));
    article(QStringLiteral("2002"), QStringLiteral("Por barra"), QStringLiteral("codigobarra"),
            QStringLiteral("1001"));
    article(QStringLiteral("3003"), QStringLiteral("Por DUN"), QStringLiteral("CODIGOBARRADUN"),
            QStringLiteral("777"));
    article(QStringLiteral("4004"), QStringLiteral("Alterno 3"), QStringLiteral("CODIGOBARRA3"),
            QStringLiteral("888"));

    const Out a = lookup(QStringLiteral("1001"));
    ASSERT_TRUE(a.found);
    EXPECT_EQ(a.codigo.trimmed(), QStringLiteral("1001")); // L3 before L4
    EXPECT_EQ(a.descripcion, QStringLiteral("Por codigo"));
    EXPECT_EQ(a.udBase, QStringLiteral("  UN"));

    const Out b = lookup(QStringLiteral("1001"), true); // code first: L1 hits
    EXPECT_EQ(b.codigo.trimmed(), QStringLiteral("1001"));

    const Out c = lookup(QStringLiteral("777"));
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.codigo.trimmed(), QStringLiteral("3003"));
    EXPECT_FALSE(c.buscaPorCodigo);

    EXPECT_EQ(lookup(QStringLiteral("888")).codigo.trimmed(), QStringLiteral("4004"));
}

TEST_F(ArticuloTest, PrefixesSupplierCodesAndMisses)
{
    article(QStringLiteral("12345"), QStringLiteral("Tornillo"));
    exec(QStringLiteral("UPDATE V_MA_ARTICULOS SET CodigoArtProveedor = ") + pad(QStringLiteral("PRV-9")) +
         QStringLiteral(", CuentaProveedor = '2.1.1'"));
    exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IDUNIDAD, CodigoArtProveedor, "
                        "CuentaProveedor) VALUES ('X.1', 'Con punto', 'KG', 'A.B', '2.1.1')"));

    const Out q = lookup(QStringLiteral("3*12345"));
    ASSERT_TRUE(q.found);
    EXPECT_EQ(q.cantidad, 3);

    session.gAsignaLoteIngreso = true;
    const Out l = lookup(QStringLiteral("123A12345"));
    ASSERT_TRUE(l.found);
    EXPECT_EQ(l.lote, QStringLiteral("123"));
    session.gAsignaLoteIngreso = false;

    const Out s = lookup(QStringLiteral("PRV-9"), false, QStringLiteral(" 2.1.1 "));
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.codigo.trimmed(), QStringLiteral("12345"));

    const Out dot = lookup(QStringLiteral("A.B"), false, QStringLiteral("2.1.1"));
    ASSERT_TRUE(dot.found);
    EXPECT_EQ(dot.codigo, QStringLiteral("A.B")); // not replaced
    EXPECT_EQ(dot.descripcion, QStringLiteral("Con punto"));

    const Out miss = lookup(QStringLiteral("x' OR '1'='1"));
    EXPECT_FALSE(miss.found);
    EXPECT_EQ(miss.descripcion, QString());

    const Out blank = lookup(QStringLiteral("   "), true);
    EXPECT_FALSE(blank.found);
    EXPECT_EQ(blank.udBase, QStringLiteral("prev"));
    EXPECT_TRUE(blank.buscaPorCodigo);
    EXPECT_FALSE(lookup(QStringLiteral("12"), true).buscaPorCodigo);
}

// The article-maintenance programs take what is typed as the code itself: "3*12345" is no quantity there.
TEST_F(ArticuloTest, ArticleMaintenanceProgramsTakeNoQuantityPrefix)
{
    article(QStringLiteral("12345"), QStringLiteral("Tornillo"));
    article(QStringLiteral("3*12345"), QStringLiteral("Con asterisco"));

    session.programName = QStringLiteral("articulos");
    Out m = lookup(QStringLiteral("3*12345"));
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.descripcion, QStringLiteral("Con asterisco"));
    EXPECT_EQ(m.cantidad, 1);

    // The list is the installation's: once the setting names another program, "ARTICULOS" reads prefixes.
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("ArticleMaintenancePrograms"),
                    QStringLiteral("MAESTRO"));
    m = lookup(QStringLiteral("3*12345"));
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.descripcion, QStringLiteral("Tornillo"));
    EXPECT_EQ(m.cantidad, 3);
}
