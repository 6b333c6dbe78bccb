#include "Fixture.h"

namespace {

class ConfigProcedureTest : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(50), GRUPO nvarchar(20), VALOR nvarchar(255), "
           "VALORAUX nvarchar(255))");
        ok("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
           "('DeshabilitaBusquedaCodigo', "
           "'VENTAS', 'si', 'aux')");
        ok("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('Mensaje_Bienvenida', "
           "'DATOS', NULL, 'Hola')");
    }

    // The rows the procedure gives, as "Valor|ValorAux" (NULL for a null).
    QStringList rows(const QString& text)
    {
        QStringList out;
        auto r = ok(text);
        while (r.rows && r.rows->next()) {
            auto cell = [&](const char* name) {
                const QVariant v = r.rows->value(QLatin1String(name));
                return v.isNull() ? QStringLiteral("NULL") : v.toString();
            };
            out << cell("Valor") + QLatin1Char('|') + cell("ValorAux");
        }
        return out;
    }
};

TEST_F(ConfigProcedureTest, SettingsProcedureAnswersTheKeyInAnyGroupWithoutRegardToCase)
{
    EXPECT_EQ(rows("EXEC sp1_getCfg @Campo = 'deshabilitabusquedacodigo'"), QStringList{"si|aux"});
    EXPECT_EQ(rows("EXEC dbo.sp1_getCfg 'Mensaje_Bienvenida  '"), QStringList{"NULL|Hola"});
    EXPECT_EQ(rows("exec SP1_GETCFG @Campo = 'Mensaje_Bienvenida'"), QStringList{"NULL|Hola"});
}

TEST_F(ConfigProcedureTest, SettingsProcedureGivesNoRowForAMissingKey)
{
    EXPECT_TRUE(rows("EXEC sp1_getCfg @Campo = 'NoExiste'").isEmpty());
    // a quote in the key stays inside the compared text
    EXPECT_TRUE(rows("EXEC sp1_getCfg @Campo = 'x'' OR ''1''=''1'").isEmpty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_CONFIGURACION").toInt(), 2);
}

TEST_F(ConfigProcedureTest, OtherStoredProceduresRunAsWritten)
{
    ok("CREATE PROCEDURE sp_Otro AS SELECT 1");
    EXPECT_EQ(scalar("EXEC sp_Otro").toInt(), 1);
    EXPECT_EQ(native("EXEC sp_NoHay"), 2812);
}

} // namespace
