#include "platform/Secrets.h"
#include "platform/SqlLexer.h"
#include "support/SecretForms.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

using platform::maskSecrets;
using platform::maskSecretsOf;
using testsupport::holdsASecret;
using testsupport::SecretForm;

void PrintTo(const SecretForm& c, std::ostream* os)
{
    *os << c.name;
}

class SecretMasking : public ::testing::TestWithParam<SecretForm> {};

TEST_P(SecretMasking, LeavesNoPartOfThePassword)
{
    const QString sql = QString::fromUtf8(GetParam().sql);
    ASSERT_TRUE(sql.contains(QString::fromUtf8(GetParam().secret)));
    const QString masked = maskSecrets(sql);
    EXPECT_FALSE(holdsASecret(masked)) << masked.toStdString();
    EXPECT_TRUE(masked.contains(QLatin1String("***"))) << masked.toStdString();
    // Masking what is masked changes nothing, so layers that mask again do no harm.
    EXPECT_EQ(maskSecrets(masked), masked);
}

INSTANTIATE_TEST_SUITE_P(Forms, SecretMasking, ::testing::ValuesIn(testsupport::secretForms()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMasking, MasksEveryValueOfTheStatementAndKeepsItsShape)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"EXEC sp_addlogin 'SUPERVISOR','Hunter2Secret'", "EXEC sp_addlogin '***','***'"},
        {"EXEC  sp_addlogin N'ANA', N'it''s', 'EMPRESA','Spanish'",
         "EXEC  sp_addlogin N'***', N'***', '***','***'"},
        {"EXEC sp_password NULL, 'nuevo', 'ANA'", "EXEC sp_password NULL, '***', '***'"},
        {"EXEC sp_addlogin NUEVO, abc", "EXEC sp_addlogin ***, ***"},
        {"EXEC [sp_addlogin] [NUEVO] , \"abc\"", "EXEC [sp_addlogin] [***] , \"***\""},
        {"CREATE LOGIN ana WITH PASSWORD = 'Hunter2Secret', DEFAULT_DATABASE = EMPRESA",
         "CREATE LOGIN ana WITH PASSWORD = '***', DEFAULT_DATABASE = EMPRESA"},
        {"CREATE USER ANA IDENTIFIED BY \"Hunter2Secret\"\r\n DEFAULT TABLESPACE USERS",
         "CREATE USER ANA IDENTIFIED BY \"***\"\r\n DEFAULT TABLESPACE USERS"},
        {"EXEC sp_executesql N'EXEC sp_addlogin ''A'', ''pw'''", "EXEC sp_executesql N'***'"},
        {"EXEC sp_addlogin 'A', 'open", "EXEC sp_addlogin '***', '***'"},
        {"DECLARE @p varchar(9) = 'pw', @n int = 1\r\nINSERT t VALUES ('keep')\r\nEXEC sp_addlogin 'A', @p",
         "DECLARE @p varchar(9) = '***', @n int = 1\r\nINSERT t VALUES ('keep')\r\nEXEC sp_addlogin '***', "
         "@p"},
        {"INSERT t VALUES ('x'); EXEC sp_addlogin 'A', 'pw'; SELECT 'y'",
         "INSERT t VALUES ('x'); EXEC sp_addlogin '***', '***'; SELECT 'y'"},
        {"SELECT Password FROM TA_USUARIOS WHERE Nombre = 'ANA'",
         "SELECT Password FROM TA_USUARIOS WHERE Nombre = 'ANA'"},
        {"@Server=srv;@Usuario=sa;@Password=abc;@DbName=X;",
         "@Server=srv;@Usuario=sa;@Password=***;@DbName=X;"},
        {"Unclosed quotation mark after the character string 'pw\r\nGO'.",
         "Unclosed quotation mark after the character string '***'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(SecretMasking, MasksInTheDescriptionWhatTheServerEchoesOfTheStatement)
{
    const QString statement = QStringLiteral("EXEC sp_addlogin 'NUEVO3' 'abcdef'");
    EXPECT_EQ(maskSecretsOf(QStringLiteral("Incorrect syntax near 'abcdef'."), statement),
              QStringLiteral("Incorrect syntax near '***'."));
    EXPECT_EQ(maskSecretsOf(QStringLiteral("Login abcdef failed"), statement),
              QStringLiteral("Login *** failed"));
    // A statement without secrets leaves its description alone.
    EXPECT_EQ(maskSecretsOf(QStringLiteral("Invalid object name 'T'."), QStringLiteral("SELECT * FROM T")),
              QStringLiteral("Invalid object name 'T'."));
}

// Batches of several forms, their tokens written back with random blanks, line breaks and comments between
// them and the case of their words changed at random.
TEST(SecretMasking, GeneratedBatchesOfMixedFormsKeepNoSecret)
{
    std::mt19937 random(5202612);
    const auto& forms = testsupport::secretForms();
    const auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QString separators[] = {QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral(" /* c */ "),
                                  QStringLiteral(" -- c's\r\n"), QStringLiteral("\t")};
    for (int round = 0; round < 400; ++round) {
        QString batch = QString(pick(40), QLatin1Char(' '));
        const int count = 1 + pick(4);
        for (int f = 0; f < count; ++f) {
            const SecretForm& form = forms[size_t(pick(int(forms.size())))];
            const QString sql = QString::fromUtf8(form.sql);
            const auto lex = platform::sql::tokenize(sql);
            // An unterminated literal takes the rest of the batch: it can only come last.
            if (lex.unterminated && f + 1 < count)
                continue;
            for (const platform::sql::Token& t : lex.tokens) {
                QString text = sql.mid(t.pos, t.end - t.pos);
                if (t.kind == platform::sql::Token::Word && pick(2))
                    text = pick(2) ? text.toLower() : text.toUpper();
                batch += text + separators[pick(std::size(separators))];
            }
            batch += pick(2) ? QStringLiteral(";\r\n") : QStringLiteral("\r\n");
        }
        const QString masked = maskSecrets(batch);
        ASSERT_FALSE(holdsASecret(masked)) << batch.toStdString() << "\n=> " << masked.toStdString();
        ASSERT_EQ(maskSecrets(masked).toStdString(), masked.toStdString()) << batch.toStdString();
    }
}

// Parameter strings and connection texts, masked by the same masker as the statements.
TEST(SecretMasking, ParameterStringsAndConnectionTexts)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"@Server=srv;@Usuario=sa;@Password=abc;@DbName=X;",
         "@Server=srv;@Usuario=sa;@Password=***;@DbName=X;"},
        {"Provider=SQLOLEDB;User ID=sa;Password = s e;Connect Timeout=5;",
         "Provider=SQLOLEDB;User ID=sa;Password = ***;Connect Timeout=5;"},
        {"DRIVER={FreeTDS};UID=sa;PWD={a;b}", "DRIVER={FreeTDS};UID=sa;PWD=***"},
        {"pwd='x;y';Data Source=z", "pwd='***';Data Source=z"},
        // A name holding "Password" given a value is taken for a password column.
        {"UserPassword=x", "UserPassword=***"},
        {"no secrets here", "no secrets here"},
    };
    for (const Case& c : cases) {
        const QString masked = maskSecrets(QString::fromUtf8(c.in));
        EXPECT_EQ(masked.toStdString(), c.out) << c.in;
        EXPECT_EQ(maskSecrets(masked), masked) << c.in;
    }
}

// Masking a masked text changes nothing: a key in a comment does not swallow the rest of the line.
TEST(SecretMasking, MaskingTwiceChangesNothing)
{
    const QString once = maskSecrets(QStringLiteral("SELECT 1 /* pwd='a' */ , 2"));
    EXPECT_EQ(once, QStringLiteral("SELECT 1 /* pwd=*** */ , 2"));
    EXPECT_EQ(maskSecrets(once), once);
}

TEST(SecretMasking, TheNewFormsKeepTheirShape)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        // The key's name a condition compares with stays: it names the row.
        {"UPDATE TA_CONFIGURACION SET VALOR = 'x1' WHERE CLAVE = 'SMTPPASSWORD'",
         "UPDATE TA_CONFIGURACION SET VALOR = '***' WHERE CLAVE = 'SMTPPASSWORD'"},
        {"UPDATE TA_USUARIOS SET email_password = 'x1'", "UPDATE TA_USUARIOS SET email_password = '***'"},
        {"DECLARE @proc sysname = 'sp_addlogin'\r\nEXEC @proc 'U', 'x1'",
         "DECLARE @proc sysname = 'sp_addlogin'\r\nEXEC @proc '***', '***'"},
        {"SELECT PWDENCRYPT('x1')", "SELECT PWDENCRYPT('***')"},
        {"UPDATE T SET [Password] = 'x1'", "UPDATE T SET [Password] = '***'"},
        // Reading a password column, or running a command without a password, masks nothing.
        {"SELECT Password FROM TA_USUARIOS", "SELECT Password FROM TA_USUARIOS"},
        {"EXEC xp_cmdshell 'dir c:\\'", "EXEC xp_cmdshell 'dir c:\\'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// An error's text is masked on its own: its number and the server's words outside literals stay; what it
// quotes of a statement with secrets, or of a row's password column, goes.
TEST(SecretMasking, AnErrorTextKeepsTheServersWords)
{
    struct Case {
        const char* description;
        const char* statement;
        const char* out;
    };
    const Case cases[] = {
        {"The server principal 'NUEVO' already exists.", "EXEC sp_addlogin 'NUEVO', 'Zq1Kpw'",
         "The server principal '***' already exists."},
        {"Conversion failed when converting the varchar value 'Zq2Kpw' to data type int.",
         "SELECT CAST(Password AS int) FROM TA_USUARIOS",
         "Conversion failed when converting the varchar value '***' to data type int."},
        {"Conversion failed when converting the nvarchar value 'Zq3Kpw' to data type int.",
         "SELECT CAST(VALOR AS int) FROM TA_CONFIGURACION WHERE CLAVE = 'SMTPPASSWORD'",
         "Conversion failed when converting the nvarchar value '***' to data type int."},
        {"Conversion failed when converting the varchar value 'abc' to data type int.",
         "SELECT CAST(Nombre AS int) FROM TA_USUARIOS",
         "Conversion failed when converting the varchar value 'abc' to data type int."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            maskSecretsOf(QString::fromUtf8(c.description), QString::fromUtf8(c.statement)).toStdString(),
            c.out)
            << c.statement;
}

// The first look for a word that may name a secret finds it in any case, anywhere in the text, and also
// where a character other than ASCII stands for one of its letters (the long s for "s").
TEST(SecretMasking, TheFirstLookFindsTheWordsInAnyCase)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"Server=x;PASSWORD=abc", u"Server=x;PASSWORD=***"},
        {u"Server=x;pWd=abc", u"Server=x;pWd=***"},
        {u"Server=x;Pa\u017Fsword=abc", u"Server=x;Pa\u017Fsword=***"},
        {u"\u00D1 Server=x;Password=abc", u"\u00D1 Server=x;Password=***"},
        {u"EXEC SP_ADDLOGIN 'u', 'abc'", u"EXEC SP_ADDLOGIN '***', '***'"},
        {u"Server=x;Pas=abc", u"Server=x;Pas=abc"},
        {u"Unclosed Quotation mark after the character string 'abc",
         u"Unclosed Quotation mark after the character string '***"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(maskSecrets(in), QString::fromUtf16(c.out)) << in.toStdString();
    }
}

// The first look reads every character but two as itself: no other character matches an ASCII letter
// without regard to case.
TEST(SecretMasking, OnlyTheLongSAndTheKelvinSignMatchALetterWithoutRegardToCase)
{
    const QRegularExpression letter(QStringLiteral("^[a-z]$"), QRegularExpression::CaseInsensitiveOption);
    QList<int> matching;
    for (int c = 0x80; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(char32_t(c)) && letter.match(QString(QChar(c))).hasMatch())
            matching << c;
    EXPECT_EQ(matching, (QList<int>{0x017F, 0x212A}));
    EXPECT_EQ(maskSecrets(QString::fromUtf16(u"Server=x;\u212Aey=1;Pwd=abc")),
              QString::fromUtf16(u"Server=x;\u212Aey=1;Pwd=***"));
}

// Every form of the table with a comment wrapped around each of its tokens: the comments change nothing the
// masker does outside them, and masking what is masked changes nothing, whatever the comments say.
TEST(SecretMasking, MaskingTwiceEqualsOnceWithCommentsAroundEveryPart)
{
    const QString comments[] = {
        QStringLiteral("/* c */"),
        QStringLiteral("/* Password= */"),
        QStringLiteral("/*pwd=x*/"),
        QStringLiteral("-- Password=\r\n"),
        QStringLiteral("/* it's */"),
        QStringLiteral("/* @Password=x; */"),
        QStringLiteral("/* Secretaria */"),
        QStringLiteral("/* /* pwd= */ */"),
        QStringLiteral("-- sp_addlogin 'a'\n"),
    };
    for (const SecretForm& form : testsupport::secretForms()) {
        const QString sql = QString::fromUtf8(form.sql);
        const auto lex = platform::sql::tokenize(sql);
        for (const QString& comment : comments) {
            QString wrapped = comment;
            for (const platform::sql::Token& t : lex.tokens)
                wrapped += sql.mid(t.pos, t.end - t.pos) + comment;
            // An unterminated literal swallows what follows it: the comments stay before its end.
            if (lex.unterminated)
                wrapped.chop(comment.size());
            const QString once = maskSecrets(wrapped);
            EXPECT_FALSE(holdsASecret(once)) << form.name << ": " << once.toStdString();
            EXPECT_EQ(maskSecrets(once).toStdString(), once.toStdString()) << form.name;
        }
    }
}

// Texts that name no secret, though some hold a word a secret's name is made of: they come out unchanged.
TEST(SecretMasking, OrdinaryWordsMaskNothing)
{
    struct Case {
        const char* name;
        const char* sql;
    };
    const Case cases[] = {
        {"secretary_as_a_value", "INSERT INTO MA_CONTACTOS (Nombre, Cargo) VALUES ('Ana', 'Secretaria')"},
        {"secretary_column", "UPDATE MA_CONTACTOS SET SecretariaId = 3 WHERE Nombre = 'Ana'"},
        {"secretary_variable", "DECLARE @SecretarioId int = 4\r\nUPDATE T SET Jefe = @SecretarioId"},
        {"configuration_key_column", "UPDATE TA_CONFIGURACION SET VALOR = 'x' WHERE CLAVE = 'EMPRESA'"},
        {"configuration_key_in_an_insert",
         "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, GRUPO) VALUES ('RUTA', 'c:\\datos', 'DATOS')"},
        {"keys_column_plural", "UPDATE T SET CLAVES = 'a,b' WHERE Id = 1"},
        {"carnation", "INSERT INTO MA_ARTICULOS (Nombre, Familia) VALUES ('Clavel', 'Flores')"},
        {"key_word_in_a_comment", "-- la clave del mes\r\nUPDATE T SET Valor = 'x'"},
        {"password_key_in_a_comment", "SELECT a /* Password= */ FROM t WHERE b = 'x'"},
        {"password_column_read", "SELECT Contraseña, claveweb FROM MA_CONTACTOS WHERE Nombre = 'Ana'"},
        {"procedure_without_password", "EXEC sp_rename 'T.a', 'b', 'COLUMN'"},
        {"mail_procedure_without_password", "EXEC msdb.dbo.sysmail_help_account_sp 'c'"},
        {"command_without_password", "EXEC xp_cmdshell 'dir c:\\datos'"},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(maskSecrets(sql).toStdString(), c.sql) << c.name;
    }
}

TEST(SecretMasking, PasswordsByPositionAndCommentsKeepTheStatementsShape)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"EXEC sp_adddistributor 'dist', 'pw'", "EXEC sp_adddistributor '***', '***'"},
        // Any blank before an option: here the ideographic space, which no Windows code page holds.
        {"EXEC xp_cmdshell 'tool /U ana\u3000/p pw'", "EXEC xp_cmdshell '***'"},
        {"EXEC msdb.dbo.sysmail_update_account_sp 1, 'a', NULL, 'pw'",
         "EXEC msdb.dbo.sysmail_update_account_sp ***, '***', NULL, '***'"},
        {"OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD /* Password= */ = 'x'",
         "OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD /* Password= */ = '***'"},
        {"SELECT a /* pwd=x */ FROM t WHERE b = 'y'", "SELECT a /* pwd=*** */ FROM t WHERE b = 'y'"},
        {"UPDATE MA_CONTACTOS SET claveweb = 'x' WHERE Nombre = 'Ana'",
         "UPDATE MA_CONTACTOS SET claveweb = '***' WHERE Nombre = 'Ana'"},
        // A password read from a table may be any literal of the batch.
        {"INSERT @t VALUES ('pw')\r\nSELECT @p = v FROM @t\r\nEXEC sp_addlogin 'u', @p\r\nSELECT 'y'",
         "INSERT @t VALUES ('***')\r\nSELECT @p = v FROM @t\r\nEXEC sp_addlogin '***', @p\r\nSELECT '***'"},
        // Only a password parameter's variable is followed there: a login name read from a table is not.
        {"SELECT @u = v FROM @t\r\nEXEC sp_addlogin @u, 'pw'\r\nSELECT 'y'",
         "SELECT @u = v FROM @t\r\nEXEC sp_addlogin @u, '***'\r\nSELECT 'y'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// Ordinary business statements whose columns hold a word a secret's name is made of, and password policy
// settings: of each shape and each column, the text comes out unchanged.
TEST(SecretMasking, OrdinaryColumnsWithKeyOrPolicyNamesKeepTheirValues)
{
    const char* const columns[] = {"ClaveProducto",
                                   "clave_articulo",
                                   "ClavePrimaria",
                                   "CLAVE",
                                   "ClaveCliente",
                                   "contrasena_dias",
                                   "PasswordExpiraDias",
                                   "pwd_intentos",
                                   "LongitudMinimaContrasena",
                                   "PasswordHistory"};
    const char* const shapes[] = {
        "SELECT %1 FROM MA_ARTICULOS WHERE %1 = 'A-100'",
        "SELECT Nombre, %1 FROM MA_ARTICULOS WHERE Familia = 'HERR' AND %1 > 10",
        "UPDATE MA_ARTICULOS SET %1 = 'B-200' WHERE Id = 7",
        "UPDATE MA_ARTICULOS SET %1 = 90, Nombre = 'Tuerca' WHERE Id = 8",
        "UPDATE a SET a.%1 = b.%1 FROM MA_ARTICULOS a JOIN MA_NUEVOS b ON a.Id = b.Id",
        "INSERT INTO MA_ARTICULOS (%1, Nombre) VALUES ('C-300', 'Perno')",
        "INSERT INTO MA_ARTICULOS (Nombre, %1, Precio) VALUES ('Perno', 45, 1.50)",
        "INSERT INTO MA_ARTICULOS (Nombre, %1) SELECT Nombre, %1 FROM MA_NUEVOS WHERE Alta = '20250101'",
        "INSERT MA_ARTICULOS (%1) SELECT 'D-1' UNION ALL SELECT 'D-2'",
        "DELETE FROM MA_ARTICULOS WHERE %1 = 'E-500'",
        "ALTER TABLE MA_ARTICULOS ADD %1 varchar(20) NULL DEFAULT 'F-1'",
        "CREATE TABLE MA_OTRAS (Id int, %1 int DEFAULT 30)",
        "DECLARE @v varchar(20) = 'G-7'\r\nUPDATE MA_ARTICULOS SET %1 = @v",
        "IF EXISTS (SELECT 1 FROM MA_ARTICULOS WHERE %1 = 'H-8') UPDATE MA_ARTICULOS SET Stock = 0",
        "SELECT COUNT(*) FROM MA_ARTICULOS GROUP BY %1 HAVING COUNT(*) > 2",
        "WITH s AS (SELECT %1 FROM MA_NUEVOS) UPDATE MA_ARTICULOS SET Nombre = 'x' FROM s",
        "MERGE MA_ARTICULOS t USING MA_NUEVOS s ON t.Id = s.Id WHEN MATCHED THEN UPDATE SET t.%1 = 'K-1';",
        "EXEC sp_rename 'MA_ARTICULOS.%1', 'Codigo', 'COLUMN'",
        "UPDATE MA_ARTICULOS SET %1 = REPLACE(%1, '-', '/') WHERE %1 LIKE 'L%'",
        "SELECT * FROM MA_ARTICULOS WHERE %1 IN ('M-1', 'M-2', 'M-3')",
    };
    int statements = 0;
    for (const char* column : columns)
        for (const char* shape : shapes) {
            const QString sql = QString::fromLatin1(shape).arg(QLatin1String(column));
            EXPECT_EQ(maskSecrets(sql).toStdString(), sql.toStdString());
            ++statements;
        }
    EXPECT_EQ(statements, 200);
}

// In a statement that bears a secret the values go and the names stay: column lists, a column given
// another column, and the object names an error quotes.
TEST(SecretMasking, NamesStayWhereValuesGo)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, GRUPO) VALUES ('SMTPPASSWORD', 'x1', 'DATOS')",
         "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, GRUPO) VALUES ('***', '***', '***')"},
        {"INSERT INTO [TA_USUARIOS] ([Nombre], [Password]) VALUES ('ANA', N'x1')",
         "INSERT INTO [TA_USUARIOS] ([Nombre], [Password]) VALUES ('***', N'***')"},
        {"INSERT INTO usuarios (login, password) SELECT 'ana', 'x1' UNION ALL SELECT 'eva', 'x2'",
         "INSERT INTO usuarios (login, password) SELECT '***', '***' UNION ALL SELECT '***', '***'"},
        {"WITH src AS (SELECT 'x1' AS pw) UPDATE usuarios SET password = src.pw FROM src",
         "WITH src AS (SELECT '***' AS pw) UPDATE usuarios SET password = src.pw FROM src"},
        {"EXEC sp_OAMethod @o, 'Open', NULL, 'DSN=x', 'sa', 'x1'",
         "EXEC sp_OAMethod @o, 'Open', NULL, '***', '***', '***'"},
        {"CREATE LOGIN ana WITH PASSWORD = 'x1', DEFAULT_DATABASE = EMPRESA",
         "CREATE LOGIN ana WITH PASSWORD = '***', DEFAULT_DATABASE = EMPRESA"},
        {"-- contraseña: x1\r\nSELECT 1", "-- contraseña: ***\r\nSELECT 1"},
        {"/* password: x1 */ SELECT 1", "/* password: *** */ SELECT 1"},
        {"SELECT 'ftp://admin:x1@host/dir'", "SELECT '***'"},
        {"No se pudo leer ftp://admin:x1@host/dir", "No se pudo leer ftp://admin:***@host/dir"},
    };
    for (const Case& c : cases) {
        const QString masked = maskSecrets(QString::fromUtf8(c.in));
        EXPECT_EQ(masked.toStdString(), c.out) << c.in;
        EXPECT_EQ(maskSecrets(masked), masked) << c.in;
    }
    EXPECT_EQ(maskSecretsOf(QStringLiteral("Invalid object name 'dbo.NoExiste'."),
                            QStringLiteral("INSERT INTO dbo.NoExiste (Nombre, Password) VALUES ('a', 'x1')"))
                  .toStdString(),
              "Invalid object name 'dbo.NoExiste'.");
    EXPECT_EQ(maskSecretsOf(QStringLiteral("Invalid column name 'x1'."),
                            QStringLiteral("INSERT INTO T (Nombre, Password) VALUES ('a', 'x1')"))
                  .toStdString(),
              "Invalid column name '***'.");
}

// Comments inside comments: a key's value ends at the next marker, so no "*/" is taken for a value and
// masking again changes nothing.
TEST(SecretMasking, NestedCommentsKeepTheirMarkersAndMaskOnce)
{
    const char* const texts[] = {
        "/* a /* Password= */ */ /* Password= */ SELECT 'x'",
        "/* a /* pwd=x1 */ b */ SELECT 'y'",
        "/* /* /* contraseña: x1 */ */ */ SELECT 1",
        "SELECT 1 /* Password=x1 /* c */ */ -- Password=x2\r\nSELECT 2",
    };
    for (const char* text : texts) {
        const QString in = QString::fromUtf8(text);
        const QString once = maskSecrets(in);
        EXPECT_EQ(QString(once).remove(QLatin1String("***")).count(QLatin1String("*/")),
                  in.count(QLatin1String("*/")))
            << text << " => " << once.toStdString();
        EXPECT_FALSE(once.contains(QLatin1String("x1")) || once.contains(QLatin1String("x2")))
            << once.toStdString();
        EXPECT_EQ(maskSecrets(once).toStdString(), once.toStdString()) << text;
    }
}

// What a log or an error file holds of ordinary statements beside a secret: the mask takes the secret's value
// and leaves the rest as written.
TEST(SecretMasking, AMaskCoversTheSecretsValueAndNothingElse)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"other_assignments_of_the_statement",
         "UPDATE TA_USUARIOS SET Password = NULL, CambiarPassword = 1 WHERE Nombre = 'ANA'",
         "UPDATE TA_USUARIOS SET Password = NULL, CambiarPassword = 1 WHERE Nombre = 'ANA'"},
        {"only_the_password_given",
         "update [TA_USUARIOS] set [Password]=N'Zq301Kpw',CambiarPassword=0/* alta */where Nombre='ANA'",
         "update [TA_USUARIOS] set [Password]=N'***',CambiarPassword=0/* alta */where Nombre='ANA'"},
        {"password_compared_in_a_condition",
         "SELECT Id FROM TA_USUARIOS WHERE Nombre = 'ANA' AND Password = 'Zq302Kpw'",
         "SELECT Id FROM TA_USUARIOS WHERE Nombre = 'ANA' AND Password = '***'"},
        {"column_name_in_an_error", "(207) Invalid column name 'CambiarPassword'.",
         "(207) Invalid column name 'CambiarPassword'."},
        {"password_column_name_in_an_error", "Invalid column name 'Password'.",
         "Invalid column name 'Password'."},
        {"numbers_beside_a_counter_named_pass",
         "DECLARE @pass int = 1\r\nWHILE @pass<=3 BEGIN\r\n  UPDATE T SET x = x + 10 WHERE Id = @pass\r\n"
         "  SET @pass = @pass + 1\r\nEND",
         "DECLARE @pass int = 1\r\nWHILE @pass<=3 BEGIN\r\n  UPDATE T SET x = x + 10 WHERE Id = @pass\r\n"
         "  SET @pass = @pass + 1\r\nEND"},
        {"text_given_to_a_variable_named_pass",
         "DECLARE @Pass varchar(20)\r\nSET @Pass = 'Zq303Kpw'\r\nUPDATE T SET n = 5 WHERE Id = 7",
         "DECLARE @Pass varchar(20)\r\nSET @Pass = '***'\r\nUPDATE T SET n = 5 WHERE Id = 7"},
        {"variable_named_password_read_from_its_column",
         "SELECT @Password = Password FROM TA_USUARIOS WHERE Nombre = 'ANA'",
         "SELECT @Password = Password FROM TA_USUARIOS WHERE Nombre = 'ANA'"},
        {"variable_named_password_given_a_text",
         "SET @Password = 'Zq307Kpw'\r\nUPDATE T SET a = 1 WHERE b = 'c'",
         "SET @Password = '***'\r\nUPDATE T SET a = 1 WHERE b = 'c'"},
        {"renamed_password_column", "EXEC sp_rename 'TA_USUARIOS.Password', 'Clave', 'COLUMN'",
         "EXEC sp_rename 'TA_USUARIOS.Password', 'Clave', 'COLUMN'"},
        {"configuration_key_name", "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'SMTPPASSWORD'",
         "SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'SMTPPASSWORD'"},
        {"configuration_key_pattern", "select CLAVE from TA_CONFIGURACION where CLAVE like '%PASSWORD%'",
         "select CLAVE from TA_CONFIGURACION where CLAVE like '%PASSWORD%'"},
        {"configuration_keys_listed",
         "DELETE FROM TA_CONFIGURACION WHERE [CLAVE] IN ('SMTP_PASS','SMTPPASSWORD')",
         "DELETE FROM TA_CONFIGURACION WHERE [CLAVE] IN ('SMTP_PASS','SMTPPASSWORD')"},
        {"item_code", "UPDATE MA_ARTICULOS SET Stock = 0 WHERE Codigo = 'PWD-100'",
         "UPDATE MA_ARTICULOS SET Stock = 0 WHERE Codigo = 'PWD-100'"},
        {"item_code_in_a_duplicate_key_error",
         "Violation of PRIMARY KEY constraint 'PK_MA_ARTICULOS'. Cannot insert duplicate key in object "
         "'dbo.MA_ARTICULOS'. The duplicate key value is (PWD-100).",
         "Violation of PRIMARY KEY constraint 'PK_MA_ARTICULOS'. Cannot insert duplicate key in object "
         "'dbo.MA_ARTICULOS'. The duplicate key value is (PWD-100)."},
        {"item_code_pattern", "SELECT Codigo FROM MA_ARTICULOS WHERE Codigo LIKE 'PWD%'",
         "SELECT Codigo FROM MA_ARTICULOS WHERE Codigo LIKE 'PWD%'"},
        // The value a secret key is given still goes.
        {"value_of_a_key_compared",
         "UPDATE TA_CONFIGURACION SET VALOR = 'Zq304Kpw' WHERE CLAVE = 'SMTP_PASS'",
         "UPDATE TA_CONFIGURACION SET VALOR = '***' WHERE CLAVE = 'SMTP_PASS'"},
        {"text_printed_beside_a_password_read_from_a_table",
         "DECLARE @t TABLE (v varchar(20))\r\nINSERT @t VALUES ('Zq305Kpw')\r\nDECLARE @p varchar(20)\r\n"
         "SELECT @p = v FROM @t\r\nEXEC sp_addlogin 'u305', @p\r\nPRINT 'msgA ' + ' clave ' + @p",
         "DECLARE @t TABLE (v varchar(20))\r\nINSERT @t VALUES ('***')\r\nDECLARE @p varchar(20)\r\n"
         "SELECT @p = v FROM @t\r\nEXEC sp_addlogin '***', @p\r\nPRINT 'msgA ' + ' clave ' + @p"},
    };
    for (const Case& c : cases) {
        const QString masked = maskSecrets(QString::fromUtf8(c.in));
        EXPECT_EQ(masked.toStdString(), c.out) << c.name;
        EXPECT_FALSE(holdsASecret(masked)) << c.name;
        EXPECT_EQ(maskSecrets(masked).toStdString(), masked.toStdString()) << c.name;
    }
    // What the batch printed keeps its words; the password it names goes.
    const QString batch = QString::fromUtf8(cases[std::size(cases) - 1].in);
    EXPECT_EQ(maskSecretsOf(QStringLiteral("msgA  clave Zq305Kpw"), batch).toStdString(), "msgA  clave ***");
    // An error about a column of a statement with a secret keeps the column's name.
    EXPECT_EQ(
        maskSecretsOf(QStringLiteral("Invalid column name 'CambiarPassword'."),
                      QStringLiteral("UPDATE TA_USUARIOS SET Password = 'Zq306Kpw', CambiarPassword = 1"))
            .toStdString(),
        "Invalid column name 'CambiarPassword'.");
}

TEST(SecretMasking, ARefusalShowsTheNameItRefusedAndHidesTheValue)
{
    struct Case {
        const char* statement;
        const char* description;
        const char* shown;
    };
    const Case cases[] = {
        {"UPDATE l SET password_hash='Zq51Kpw' FROM master..logins l", "Invalid object name 'master.logins'.",
         "Invalid object name 'master.logins'."},
        {"update master..logins set password_hash = 'Zq51Kpw' where name='sa'",
         "Invalid object name 'master..logins'.", "Invalid object name 'master..logins'."},
        {"UPDATE [master].[dbo].[logins] SET [password_hash]=N'Zq51Kpw'",
         "Invalid object name 'master.dbo.logins'.", "Invalid object name 'master.dbo.logins'."},
        {"UPDATE master.dbo.logins SET password_hash='Zq51Kpw'",
         "Invalid object name '[master].[dbo].[logins]'.", "Invalid object name '[master].[dbo].[logins]'."},
        {"UPDATE u SET password_hash='Zq51Kpw'",
         "Conversion failed when converting the varchar value 'Zq51Kpw' to data type int.",
         "Conversion failed when converting the varchar value '***' to data type int."},
        {"UPDATE u SET password_hash='master.logins'", "Invalid object name 'u'.",
         "Invalid object name 'u'."},
        {"UPDATE u SET password_hash='x.y'", "String or binary data would be truncated: 'x.y'.",
         "String or binary data would be truncated: '***'."},
        {"UPDATE u SET password_hash='u..'", "Invalid column name 'u..'.", "Invalid column name '***'."},
        {"UPDATE l SET password_hash='' FROM master..logins l", "Invalid object name 'master..logins'.",
         "Invalid object name 'master..logins'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            maskSecretsOf(QString::fromUtf8(c.description), QString::fromUtf8(c.statement)).toStdString(),
            c.shown)
            << c.statement;
}
