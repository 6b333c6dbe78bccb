/*
 * Tests the login and start-up reads. UsuarioValido is checked against a TA_USUARIOS table,
 * CfgMasUsadas and DatosEmpresaUnidadNegocio against empty or seeded settings tables, and
 * VerificaConexion against a parameter string. UsuarioTest seeds two users with the fixture
 * codec's encoding of one password: one in the program's SISTEMA and one in another. Each check's
 * session flags are then compared.
 */
#include "runtime/Ingreso.h"
#include "RuntimeDbFixture.h"
#include "runtime/DatosEmpresa.h"

using namespace ModGlobal;

class UsuarioTest : public RuntimeDbTest {
protected:
    void SetUp() override
    {
        RuntimeDbTest::SetUp();
        // Passwords are stored in the codec's encoded form, so the check must go through the same
        // codec to compare.
        exec(QStringLiteral(
            "CREATE TABLE TA_USUARIOS (NOMBRE varchar(30), SISTEMA varchar(10), Password varchar(200), "
            "Administrador int, UNegocio varchar(4), CLASEPUSA varchar(30), verproforma int)"));
        const QString enc = ts.codec.encode(QStringLiteral("Secreto"));
        exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('ANA', 'qelvix', '") + enc +
             QStringLiteral("', 1, '   2', '1,2,3', 0), ('LUIS', 'OTRO', '") + enc +
             QStringLiteral("', 1, '', '', 0)"));
    }
};

TEST_F(UsuarioTest, ChecksPasswordAndSetsFlagsOnlyOnSuccess)
{
    // Failed checks leave the user name and admin flag unset. A user of another SISTEMA is
    // refused, and so is a name written like a condition.
    EXPECT_FALSE(UsuarioValido(session, QStringLiteral("ANA"), QStringLiteral("mala")));
    EXPECT_TRUE(session.gNombreUsuario.isEmpty());
    EXPECT_FALSE(session.gUsuarioAdministrador);
    EXPECT_FALSE(UsuarioValido(session, QStringLiteral("LUIS"), QStringLiteral("Secreto"))); // other SISTEMA
    EXPECT_FALSE(UsuarioValido(session, QStringLiteral("x' OR '1'='1"), QStringLiteral("Secreto")));

    // The name is matched after trimming but stored as typed, and the password is compared
    // ignoring case. Success sets both admin flags.
    EXPECT_TRUE(UsuarioValido(session, QStringLiteral(" ANA "), QStringLiteral("SECRETO")));
    EXPECT_EQ(session.gNombreUsuario, QStringLiteral(" ANA "));
    EXPECT_TRUE(session.gUsuarioAdministrador);
    EXPECT_TRUE(db().gEsAdmin);
}

TEST_F(UsuarioTest, DatabaseLoginAcceptedOnlyWhileTheServerAuthenticatedIt)
{
    // The connection's own login name, in any case, with an empty password, is accepted only while
    // it equals the open connection's user.
    EXPECT_TRUE(UsuarioValido(session, QStringLiteral("empresa"), QString()));
    db().gUsuario = QStringLiteral("OTRO");
    EXPECT_FALSE(UsuarioValido(session, QStringLiteral("empresa"), QString()));
}

TEST_F(UsuarioTest, MostUsedSettingsOnAnEmptySettingsTable)
{
    exec(QStringLiteral(
        "CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), GRUPO varchar(50), VALOR varchar(250), "
        "VALORAUX varchar(250), PoliticaNegocio int)"));
    exec(QStringLiteral("CREATE TABLE v_ta_unidadNegocio (codigo varchar(4), razon_social varchar(50), Cuit "
                        "varchar(13), PDV varchar(5))"));
    session.gNombreUsuario = QStringLiteral("ANA");
    session.gUsaFacturaProforma = true;
    // On empty tables, defaults fill the session. UNegocio keeps its leading spaces, commas are
    // removed from CLASEPUSA, the document path is built from the folder argument, and the two
    // colour keys are written back to the table.
    CfgMasUsadas(session, QStringLiteral("/p/"));
    EXPECT_FALSE(session.gSSConfidencialidad);
    EXPECT_TRUE(session.gModuloOrdenDeTrabajo);
    EXPECT_FALSE(session.gVModificaCPrecio);
    EXPECT_EQ(session.gCantidadDecimales, QStringLiteral(" "));
    EXPECT_EQ(session.gUNegocio, QStringLiteral("   2"));
    EXPECT_EQ(session.gClasesPUsa, QStringLiteral("123"));
    EXPECT_EQ(session.gArchivoDocTareas, QStringLiteral("/p/BQDOCTareas.brq"));
    EXPECT_EQ(session.gColorFondo, kCelesteClaro);
    EXPECT_EQ(session.gColorLetra, 0);
    EXPECT_EQ(session.gCondicionIva, 1);
    EXPECT_EQ(session.gTopDefault, QStringLiteral("1000"));
    EXPECT_EQ(rows(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION ORDER BY CLAVE")),
              (QStringList{QStringLiteral("CFONDO|") + QString::number(kCelesteClaro),
                           QStringLiteral("CLETRA|0")}));
}

TEST_F(UsuarioTest, CompanyDataOfAUnitWithItsOwnCuit)
{
    exec(QStringLiteral(
        "CREATE TABLE TA_CONFIGURACION (CLAVE varchar(50), GRUPO varchar(50), VALOR varchar(250), "
        "VALORAUX varchar(250), PoliticaNegocio int)"));
    exec(QStringLiteral("CREATE TABLE v_ta_unidadNegocio (codigo varchar(4), razon_social varchar(50), Cuit "
                        "varchar(13), PDV varchar(5))"));
    exec(QStringLiteral(
        "INSERT INTO v_ta_unidadNegocio VALUES ('   1', 'Unidad Uno', '20123456789', ' 0003 ')"));
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('CONDICIONIVA_UN_1', 'DATOS', "
        "' 4 '), ('NROINGRESOSBRUTOS', 'DATOS', ' 99 ')"));
    QString razon, cuit, inicio, iibb, cond, pdv, dom;
    // Code "1" matches the padded "   1". PDV and the IIBB number are trimmed, and the unit's IVA
    // condition " 4 " sets the session value to 4.
    EXPECT_TRUE(
        DatosEmpresaUnidadNegocio(session, QStringLiteral("1"), razon, cuit, inicio, iibb, cond, pdv, dom));
    EXPECT_EQ(razon, QStringLiteral("Unidad Uno"));
    EXPECT_EQ(cuit, QStringLiteral("20123456789"));
    EXPECT_EQ(pdv, QStringLiteral("0003"));
    EXPECT_EQ(iibb, QStringLiteral("99"));
    EXPECT_EQ(inicio, QString());
    EXPECT_EQ(dom, QString(8, QLatin1Char(' ')));
    EXPECT_EQ(session.gCondicionIva, 4);

    razon.clear(), cuit.clear(), inicio.clear(), iibb.clear(), cond.clear(), pdv.clear(), dom.clear();
    // An empty unit fails and sets the condition text to the missing-key blank, but the earlier
    // numeric condition is kept.
    EXPECT_FALSE(DatosEmpresaUnidadNegocio(session, QString(), razon, cuit, inicio, iibb, cond, pdv, dom));
    EXPECT_EQ(session.gCondicionIvaTexto, QStringLiteral(" "));
    EXPECT_EQ(session.gCondicionIva, 4);
}

// The connect-and-login procedure reads the parameter string as the start-up does: a password holding
// "=" reaches the user check whole.
TEST_F(UsuarioTest, ParameterStringPasswordKeepsItsEquals)
{
    const QString enc = ts.codec.encode(QStringLiteral("a=b"));
    exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('PEPE', 'qelvix', '") + enc +
         QStringLiteral("', 0, '', '', 0)"));
    // With the connection closed, VerificaConexion must open it from the parameter string.
    db().gCnn.Close();
    db().gOpenFlag = false;
    ts.op.setStrict(false); // the settings and log tables the procedure also reads are not here
    QString connString;
    // Entries are split at ";" and at their first "=", so "a=b" reaches the check whole. The stray
    // entry and the spaces around names are tolerated, and the program must not end.
    EXPECT_TRUE(VerificaConexion(session, false,
                                 QStringLiteral(" ; @server=sqlite; @dbname=EMPRESA; @usuario=PEPE; "
                                                "@Password=a=b; @ParametroAdicional=; druv@ ; "
                                                "@UsuarioLogeado = PEPE; @Caja=7;"),
                                 connString, 3, {}, {}));
    EXPECT_FALSE(ts.exit.ended);
    EXPECT_EQ(session.gPasswordUsuario, QStringLiteral("a=b"));
    EXPECT_EQ(session.gNombreUsuario, QStringLiteral("PEPE"));
    EXPECT_EQ(session.gCaja, QStringLiteral("7"));
}
