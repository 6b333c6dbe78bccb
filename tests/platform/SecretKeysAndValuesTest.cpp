// The masker on what failing update scripts log: a secret reached through a MERGE's source, a key held by a
// variable or matched by a pattern, a module's text quoted by an error; and settings, actions, paths and
// algorithms that only look like secrets, which keep their values.
#include "platform/Secrets.h"
#include "support/SecretForms.h"

#include <gtest/gtest.h>

namespace {

struct MaskedForm {
    const char* name;
    const char* in;
    const char* out;
};

const MaskedForm kKeyAndValueForms[] = {
    // A MERGE's source written before the action that names the key or the password column.
    {"merge_values_source_key_in_the_action",
     "MERGE TA_CONFIGURACION AS t USING (VALUES ('Zq201Kpw')) AS s(VALOR) ON t.CLAVE IS NULL WHEN "
     "MATCHED THEN UPDATE SET VALOR=s.VALOR WHEN NOT MATCHED THEN INSERT (CLAVE,VALOR) "
     "VALUES ('SMTP_PASS',s.VALOR);",
     "MERGE TA_CONFIGURACION AS t USING (VALUES ('***')) AS s(VALOR) ON t.CLAVE IS NULL WHEN "
     "MATCHED THEN UPDATE SET VALOR=s.VALOR WHEN NOT MATCHED THEN INSERT (CLAVE,VALOR) "
     "VALUES ('***',s.VALOR);"},
    {"merge_values_source_into_a_password_column",
     "merge into [dbo].[TA_USUARIOS] as t\r\nusing (values (N'ANA', N'Zq202Kpw')) as s ([Nombre],[Clave]) -- "
     "alta\r\non t.[Nombre]=s.[Nombre]\r\nwhen matched then /*x*/ update set t.[Password]=s.[Clave];",
     "merge into [dbo].[TA_USUARIOS] as t\r\nusing (values (N'***', N'***')) as s ([Nombre],[Clave]) -- "
     "alta\r\non t.[Nombre]=s.[Nombre]\r\nwhen matched then /*x*/ update set t.[Password]=s.[Clave];"},
    // The key held by a variable the batch set earlier: the value goes, the type's length stays.
    {"key_in_a_declared_variable",
     "DECLARE @k varchar(30) = 'SMTPPASSWORD'\r\nUPDATE TA_CONFIGURACION SET VALOR = 'Zq203Kpw' WHERE CLAVE "
     "= @k",
     "DECLARE @k varchar(30) = '***'\r\nUPDATE TA_CONFIGURACION SET VALOR = '***' WHERE CLAVE = @k"},
    {"key_in_a_set_variable",
     "declare @clave nvarchar (50)\r\nset @clave=N'SMTPPASSWORD'\r\nupdate TA_CONFIGURACION set "
     "VALOR='Zq204Kpw' where CLAVE=@clave",
     "declare @clave nvarchar (50)\r\nset @clave=N'***'\r\nupdate TA_CONFIGURACION set "
     "VALOR='***' where CLAVE=@clave"},
    {"key_in_a_variable_inserted",
     "DECLARE @k varchar(30), @v varchar(100)\r\nSELECT @k='SMTPPASSWORD'\r\nIF NOT EXISTS (SELECT * FROM "
     "TA_CONFIGURACION WHERE CLAVE=@k)\r\n  INSERT INTO TA_CONFIGURACION (CLAVE,VALOR) VALUES "
     "(@k,'Zq205Kpw')",
     "DECLARE @k varchar(30), @v varchar(100)\r\nSELECT @k='***'\r\nIF NOT EXISTS (SELECT * FROM "
     "TA_CONFIGURACION WHERE CLAVE=@k)\r\n  INSERT INTO TA_CONFIGURACION (CLAVE,VALOR) VALUES (@k,'***')"},
    // A key matched by a pattern: the pattern stays, it names the key.
    {"key_matched_by_like", "UPDATE TA_CONFIGURACION SET VALOR='Zq206Kpw' WHERE CLAVE LIKE '%PASSWORD%'",
     "UPDATE TA_CONFIGURACION SET VALOR='***' WHERE CLAVE LIKE '%PASSWORD%'"},
    {"key_matched_by_like_with_wildcards",
     "update TA_CONFIGURACION\r\n   set VALOR = N'Zq207Kpw'\r\n where CLAVE like N'SMTP[_]PASS%' -- correo",
     "update TA_CONFIGURACION\r\n   set VALOR = N'***'\r\n where CLAVE like N'SMTP[_]PASS%' -- correo"},
    // Values that only look like secrets keep their place; secrets next to them go.
    {"password_length_setting", "UPDATE TA_PARAMETROS SET PasswordMinimoLargo = 8 WHERE Id = 1",
     "UPDATE TA_PARAMETROS SET PasswordMinimoLargo = 8 WHERE Id = 1"},
    {"password_length_setting_as_a_key",
     "INSERT INTO TA_CONFIGURACION (CLAVE,VALOR) VALUES ('PasswordMinimoLargo','8')",
     "INSERT INTO TA_CONFIGURACION (CLAVE,VALOR) VALUES ('PasswordMinimoLargo','8')"},
    {"ask_for_supervisor_key_name",
     "IF NOT EXISTS(SELECT * FROM TA_CONFIGURACION WHERE CLAVE='PEDIR_CLAVE_SUPERVISOR') INSERT INTO "
     "TA_CONFIGURACION (CLAVE,VALOR,GRUPO) VALUES ('PEDIR_CLAVE_SUPERVISOR','S','TPV')",
     "IF NOT EXISTS(SELECT * FROM TA_CONFIGURACION WHERE CLAVE='PEDIR_CLAVE_SUPERVISOR') INSERT INTO "
     "TA_CONFIGURACION (CLAVE,VALOR,GRUPO) VALUES ('PEDIR_CLAVE_SUPERVISOR','S','TPV')"},
    {"change_users_login_report", "EXEC sp_change_users_login 'Report'",
     "EXEC sp_change_users_login 'Report'"},
    {"change_users_login_named_report", "exec dbo.sp_change_users_login @Action = N'Report'",
     "exec dbo.sp_change_users_login @Action = N'Report'"},
    {"change_users_login_auto_fix", "EXEC sp_change_users_login 'Auto_Fix', 'ANA', NULL, 'Zq208Kpw'",
     "EXEC sp_change_users_login 'Auto_Fix', '***', NULL, '***'"},
    {"openrowset_bulk_path",
     "SELECT BulkColumn FROM OPENROWSET(BULK 'C:\\Datos\\logo.bmp', SINGLE_BLOB) AS img",
     "SELECT BulkColumn FROM OPENROWSET(BULK 'C:\\Datos\\logo.bmp', SINGLE_BLOB) AS img"},
    {"openrowset_bulk_path_inserted",
     "INSERT INTO TA_IMAGENES (Imagen)\r\nSELECT * FROM OPENROWSET (BULK N'\\\\srv\\datos\\fondo.png', "
     "SINGLE_BLOB) x",
     "INSERT INTO TA_IMAGENES (Imagen)\r\nSELECT * FROM OPENROWSET (BULK N'\\\\srv\\datos\\fondo.png', "
     "SINGLE_BLOB) x"},
    {"hash_algorithm_name",
     "UPDATE TA_USUARIOS SET PasswordHash=HASHBYTES('SHA2_256',N'Zq209Kpw') WHERE Nombre='ANA'",
     "UPDATE TA_USUARIOS SET PasswordHash=HASHBYTES('SHA2_256',N'***') WHERE Nombre='ANA'"},
    {"hash_algorithm_name_inserted",
     "INSERT INTO TA_USUARIOS (Nombre,[Password]) VALUES ('ANA',HASHBYTES('SHA1','Zq215Kpw'))",
     "INSERT INTO TA_USUARIOS (Nombre,[Password]) VALUES ('***',HASHBYTES('SHA1','***'))"},
    // A password spelled by character codes: the codes go, a type's length stays.
    {"character_codes", "DECLARE @p varchar(20) = CHAR(90)+char(113)+ CHAR (50)\r\nEXEC sp_addlogin 'u', @p",
     "DECLARE @p varchar(20) = CHAR(***)+char(***)+ CHAR (***)\r\nEXEC sp_addlogin '***', @p"},
    {"character_type_lengths",
     "DECLARE @p nchar(10), @q char(8)\r\nSET @p=CONVERT(char(8), 'Zq216Kpw')\r\nSET @q=CAST(@p AS nchar(4))"
     "\r\nEXEC sp_password NULL, @q, 'sa'",
     "DECLARE @p nchar(10), @q char(8)\r\nSET @p=CONVERT(char(8), '***')\r\nSET @q=CAST(@p AS nchar(4))"
     "\r\nEXEC sp_password NULL, @q, '***'"},
    // A module's parameter whose default it passes on, first in the list or in parentheses.
    {"first_parameter_default",
     "CREATE PROCEDURE dbo.PA_ALTA @p varchar(20) = 'Zq217Kpw' AS\r\nEXEC sp_addlogin 'ANA', @p",
     "CREATE PROCEDURE dbo.PA_ALTA @p varchar(20) = '***' AS\r\nEXEC sp_addlogin '***', @p"},
    {"parameters_in_parentheses",
     "create proc [dbo].[PA_ALTA] (@p AS sysname=N'Zq218Kpw', @u sysname='ANA')\r\nas\r\nexec "
     "sp_addlogin @u, @p",
     "create proc [dbo].[PA_ALTA] (@p AS sysname=N'***', @u sysname='***')\r\nas\r\nexec "
     "sp_addlogin @u, @p"},
    // A common table expression naming a password column for the INSERT after it.
    {"common_table_expression_insert",
     "WITH c (usuario, [password]) AS (SELECT 'ANA', 'Zq219Kpw')\r\nINSERT INTO T_USR (Nombre, Clave) "
     "SELECT usuario, [password] FROM c",
     "WITH c (usuario, [password]) AS (SELECT '***', '***')\r\nINSERT INTO T_USR (Nombre, Clave) "
     "SELECT usuario, [password] FROM c"},
    {"common_table_expression_alias",
     "with c as (select 'ANA' as usuario, 'Zq220Kpw' as pwd_web) insert T_USR (Nombre, Clave) select * "
     "from c",
     "with c as (select '***' as usuario, '***' as pwd_web) insert T_USR (Nombre, Clave) select * "
     "from c"},
    // Character codes and common table expressions with nothing secret keep their values.
    {"character_codes_of_a_plain_text", "UPDATE T_USR SET Nombre = CHAR(65)+CHAR(78) WHERE Id = 1",
     "UPDATE T_USR SET Nombre = CHAR(65)+CHAR(78) WHERE Id = 1"},
    {"common_table_expression_of_logins",
     "WITH c (login) AS (SELECT 'ANA') INSERT INTO T_USR (Nombre) SELECT login FROM c",
     "WITH c (login) AS (SELECT 'ANA') INSERT INTO T_USR (Nombre) SELECT login FROM c"},
    {"hash_algorithm_name_of_a_variable",
     "DECLARE @h varbinary(32) = hashbytes(N'SHA2_512', 'Zq210Kpw')\r\nUPDATE TA_USUARIOS SET "
     "[Password]=@h",
     "DECLARE @h varbinary(32) = hashbytes(N'SHA2_512', '***')\r\nUPDATE TA_USUARIOS SET [Password]=@h"},
};

std::ostream& operator<<(std::ostream& os, const MaskedForm& form)
{
    return os << form.name;
}

} // namespace

TEST(SecretKeysAndValues, MaskTheSecretsAndKeepWhatOnlyLooksLikeOne)
{
    for (const MaskedForm& form : kKeyAndValueForms) {
        const QString masked = platform::maskSecrets(QString::fromUtf8(form.in));
        EXPECT_EQ(masked.toStdString(), form.out) << form;
        EXPECT_FALSE(testsupport::holdsASecret(masked)) << form;
        EXPECT_EQ(platform::maskSecrets(masked).toStdString(), masked.toStdString()) << form;
    }
}

// A conversion error quotes a value as it is, quotes and all: a module's text keeps its own literals inside
// the quote, and they are read as that text's literals.
TEST(SecretKeysAndValues, AConversionErrorQuotingAModulesText)
{
    struct Case {
        const char* name;
        const char* description;
        const char* statement;
        const char* out;
    };
    const Case cases[] = {
        {"login_procedure",
         "Conversion failed when converting the nvarchar value 'CREATE PROCEDURE dbo.PA_ALTA AS\r\nEXEC "
         "sp_addlogin 'ANA', 'Zq211Kpw'' to data type int.",
         "SELECT CAST(definition AS int) FROM sys.sql_modules",
         "Conversion failed when converting the nvarchar value 'CREATE PROCEDURE dbo.PA_ALTA AS\r\nEXEC "
         "sp_addlogin '***', '***'' to data type int."},
        {"secret_with_blanks",
         "Conversion failed when converting the nvarchar value 'CREATE PROCEDURE PA_CORREO AS UPDATE "
         "TA_CONFIGURACION SET VALOR = 'Zq212 Kpw de correo' WHERE CLAVE = 'SMTPPASSWORD'' to data type int.",
         "INSERT INTO #t (n) SELECT definition FROM sys.sql_modules",
         "Conversion failed when converting the nvarchar value 'CREATE PROCEDURE PA_CORREO AS UPDATE "
         "TA_CONFIGURACION SET VALOR = '***' WHERE CLAVE = 'SMTPPASSWORD'' to data type int."},
        {"cut_short",
         "Conversion failed when converting the varchar value 'ALTER PROCEDURE PA_X AS SET @p = 'Zq213Kpw'; "
         "EXEC sp_password NULL, @p, 'sa'",
         "SELECT CONVERT(int, texto) FROM TA_MODULOS",
         "Conversion failed when converting the varchar value 'ALTER PROCEDURE PA_X AS SET @p = '***'; "
         "EXEC sp_password NULL, @p, '***'"},
    };
    for (const Case& c : cases) {
        const QString description = QString::fromUtf8(c.description);
        const QString statement = QString::fromUtf8(c.statement);
        const QString masked = platform::maskSecretsOf(description, statement);
        EXPECT_EQ(masked.toStdString(), c.out) << c.name;
        EXPECT_FALSE(testsupport::holdsASecret(masked)) << c.name;
        // The log line that carries the error alone is masked the same way.
        const QString logged = platform::maskSecrets(description);
        EXPECT_EQ(logged.toStdString(), c.out) << c.name;
        EXPECT_EQ(platform::maskSecrets(logged).toStdString(), logged.toStdString()) << c.name;
    }
}

// A batch that failed is logged with its error: the key matched by a pattern takes its value with it.
TEST(SecretKeysAndValues, AFailedBatchWithAKeyMatchedByAPattern)
{
    const QString statement =
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR='Zq214Kpw' WHERE CLAVE LIKE '%PASSWORD%'");
    const QString description = QStringLiteral(
        "String or binary data would be truncated in table 'EMPRESA.dbo.TA_CONFIGURACION', column 'VALOR'. "
        "Truncated value: 'Zq214K'.");
    const QString masked = platform::maskSecretsOf(description, statement);
    EXPECT_FALSE(testsupport::holdsASecret(masked)) << masked.toStdString();
    EXPECT_TRUE(masked.startsWith(QLatin1String("String or binary data would be truncated")))
        << masked.toStdString();
}

// The variables whose values a running batch or module hides from what it prints: what it passes to a
// password, what that came from, and what is named for one; never the login's name or an ordinary value.
TEST(SecretKeysAndValues, TheVariablesThatHoldASecret)
{
    struct Case {
        const char* name;
        const char* text;
        QStringList variables;
    };
    const Case cases[] = {
        {"procedure_passing_a_parameter_on",
         "CREATE PROCEDURE dbo.PA_ALTA @u sysname, @clave varchar(20) AS\r\nPRINT 'Clave asignada: '+@clave\r\n"
         "EXEC sp_addlogin @u, @clave",
         {"@CLAVE"}},
        {"login_spelled_for_exec",
         "create procedure PA_ALTA @u sysname, @c sysname as\r\nexec ('CREATE LOGIN '+@u+' WITH PASSWORD = '''"
         "+@c+'''')",
         {"@C"}},
        {"password_key_joined_with_a_quote_code",
         "DECLARE @s nvarchar(300) = N'Server=srv;Uid=sa;Pwd=' + CHAR(39) + @k + CHAR(39)\r\nEXEC (@s)",
         {"@K"}},
        {"through_another_variable",
         "DECLARE @a varchar(20) = CHAR(81)+CHAR(50), @b varchar(20)\r\nSET @b=@a\r\nEXEC sp_password "
         "NULL, @b, 'sa'",
         {"@A", "@B"}},
        {"named_for_a_secret", "DECLARE @smtp_password varchar(50)\r\nPRINT 'sin cambios'", {"@SMTP_PASSWORD"}},
        {"nothing_secret", "DECLARE @n int = 1, @login sysname = 'ANA'\r\nPRINT @login", {}},
    };
    for (const Case& c : cases) {
        QStringList got = platform::secretVariables(QString::fromUtf8(c.text)).values();
        got.sort();
        QStringList expected = c.variables;
        expected.sort();
        EXPECT_EQ(got, expected) << c.name;
    }
    EXPECT_EQ(platform::hideValues(QStringLiteral("Clave asignada: Q26 para Q2"),
                                   {QStringLiteral("Q26"), QStringLiteral("Q2")}),
              QStringLiteral("Clave asignada: *** para Q2"));
}
