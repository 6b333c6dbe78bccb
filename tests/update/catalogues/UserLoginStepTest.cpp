#include "CatalogueSupport.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "update/catalogues/Catalogues.h"

using namespace catalogue_tests;

class UserLoginStep : public CatalogueTest {};

// The step of 13/02/2005 turns the application users into server logins, each with sysadmin.
TEST_F(UserLoginStep, AUserWithoutPasswordGetsNoLoginAndCountsAsAFailure)
{
    createStatistics();
    exec(s("CREATE TABLE TA_USUARIOS (Nombre nvarchar(20), Password nvarchar(60))"));
    // "ana" in the stored digit form; a Null password, an empty one and one too short to hold a character.
    exec(s("INSERT INTO TA_USUARIOS (Nombre, Password) VALUES ('ANA', '100113100'), ('LUIS', NULL), "
           "('EVA', ''), ('VENDEDORES', '12')"));
    newRun();
    runStep(catalogue2004(), s("13/02/2005"));

    const dialect::ServerContext server{ts.settings.dataFolder(), s("EMPRESA"), QString()};
    EXPECT_TRUE(dialect::verifyLogin(server, s("ANA"), s("ana")));
    EXPECT_TRUE(dialect::verifyLogin(server, s("BQ_ESTADISTICAS"), s("QX_PLANTIGRADOS")));
    for (const char* user : {"LUIS", "EVA", "VENDEDORES"}) {
        EXPECT_FALSE(dialect::verifyLogin(server, QString::fromLatin1(user), QString())) << user;
        EXPECT_TRUE(lines().contains(s("Usuario ") + QString::fromLatin1(user) +
                                     s(" sin contraseña: no se crea su login")))
            << user << "\n"
            << run->Text1().toStdString();
    }
    EXPECT_EQ(run->tally().statementsFailed, 3);
    EXPECT_TRUE(run->tally().failed());
}
