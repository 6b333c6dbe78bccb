#pragma once

// T-SQL forms that carry a password or a secret, each with a secret of its own that no other text holds,
// for the masking tests of the T-SQL layer and of the update run's log and error files.

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace testsupport {

struct SecretForm {
    const char* name;
    const char* sql;
    const char* secret; // appears in `sql`, and must appear nowhere once masked
};

inline const std::vector<SecretForm>& secretForms()
{
    static const std::vector<SecretForm> forms = {
        {"plain", "EXEC sp_addlogin 'NUEVO01','Zq01Kpw'", "Zq01Kpw"},
        {"block_comment_before_arguments", "EXEC sp_addlogin /*x*/ 'NUEVO02','Zq02Kpw'", "Zq02Kpw"},
        {"line_comment_between_arguments", "EXEC sp_addlogin 'NUEVO03', -- la clave\r\n 'Zq03Kpw'",
         "Zq03Kpw"},
        {"bracketed_procedure", "EXEC [sp_addlogin] 'NUEVO04', 'Zq04Kpw'", "Zq04Kpw"},
        {"master_dot_dot", "EXEC master..sp_addlogin 'NUEVO05', 'Zq05Kpw'", "Zq05Kpw"},
        {"three_part_name", "EXECUTE master.dbo.sp_addlogin 'NUEVO06', 'Zq06Kpw'", "Zq06Kpw"},
        {"bare_word_password", "EXEC sp_addlogin NUEVO07, Zq07Kpw", "Zq07Kpw"},
        {"comment_before_named_equals", "EXEC sp_addlogin @loginame='NUEVO08', @passwd /*c*/ = 'Zq08Kpw'",
         "Zq08Kpw"},
        {"sp_password_named_new_first", "sp_password @new='Zq09Kpw', @old=NULL, @loginame='sa'", "Zq09Kpw"},
        {"missing_comma", "EXEC sp_addlogin 'NUEVO10' 'Zq10Kpw'", "Zq10Kpw"},
        {"sp_executesql_text", "EXEC sp_executesql N'EXEC sp_addlogin ''NUEVO11'', ''Zq11Kpw'''", "Zq11Kpw"},
        {"exec_of_a_text", "EXEC('CREATE LOGIN NUEVO12 WITH PASSWORD = ''Zq12Kpw''')", "Zq12Kpw"},
        {"declared_variable", "DECLARE @p varchar(30) = 'Zq13Kpw'\r\nEXEC sp_addlogin 'NUEVO13', @p",
         "Zq13Kpw"},
        {"set_variable", "DECLARE @p varchar(30)\r\nSET @p = 'Zq14Kpw'\r\nEXEC sp_addlogin 'NUEVO14', @p",
         "Zq14Kpw"},
        {"create_login_comment_before_equals", "CREATE LOGIN NUEVO15 WITH PASSWORD /*c*/ = 'Zq15Kpw'",
         "Zq15Kpw"},
        {"linked_server_login", "EXEC sp_addlinkedsrvlogin 'SRV16', 'false', NULL, 'sa', 'Zq16Kpw'",
         "Zq16Kpw"},
        {"application_role", "EXEC sp_addapprole 'rol17', 'Zq17Kpw'", "Zq17Kpw"},
        {"credential_secret", "CREATE CREDENTIAL c18 WITH IDENTITY = 'u18', SECRET = 'Zq18Kpw'", "Zq18Kpw"},
        {"openrowset_connection_text",
         "SELECT * FROM OPENROWSET('SQLNCLI', 'Server=srv;Uid=sa;Pwd=Zq19Kpw;', 'SELECT 1')", "Zq19Kpw"},
        {"openrowset_user_and_password",
         "SELECT * FROM OPENROWSET('Microsoft.Jet.OLEDB.4.0', 'C:\\a.mdb'; 'admin'; 'Zq20Kpw', Tabla)",
         "Zq20Kpw"},
        {"unterminated_literal", "EXEC sp_addlogin 'NUEVO21', 'Zq21Kpw", "Zq21Kpw"},
        {"alter_login_old_password", "ALTER LOGIN NUEVO22 WITH PASSWORD = 'Zq22Kpw' OLD_PASSWORD = 'Zq22Old'",
         "Zq22Kpw"},
        {"create_application_role", "CREATE APPLICATION ROLE rol23 WITH PASSWORD = 'Zq23Kpw'", "Zq23Kpw"},
        {"alter_application_role_nstring", "ALTER APPLICATION ROLE rol24 WITH PASSWORD = N'Zq24Kpw'",
         "Zq24Kpw"},
        {"identified_by", "CREATE USER ANA25 IDENTIFIED BY \"Zq25Kpw\"", "Zq25Kpw"},
        {"sp_password_null_old", "EXEC sp_password NULL, 'Zq26Kpw', 'SUPERVISOR'", "Zq26Kpw"},
        {"numeric_password", "EXEC sp_addlogin 'NUEVO27', 31415927", "31415927"},
        {"return_value", "DECLARE @r int\r\nEXEC @r = sp_addlogin 'NUEVO28', 'Zq28Kpw'", "Zq28Kpw"},
        {"lower_and_upper_case", "exec SP_ADDLOGIN 'nuevo29','Zq29Kpw'", "Zq29Kpw"},
        {"doubled_quote_inside", "EXEC sp_addlogin 'NUEVO30', 'Zq30Kpw''s'", "Zq30Kpw"},
        {"arguments_on_lines", "EXEC sp_addlogin\r\n    'NUEVO31',\r\n    'Zq31Kpw'", "Zq31Kpw"},
        {"linked_server_provider_text",
         "EXEC sp_addlinkedserver @server='SRV32', @srvproduct='', @provider='SQLNCLI', "
         "@provstr='Server=x;Uid=sa;Pwd=Zq32Kpw;'",
         "Zq32Kpw"},
        {"opendatasource",
         "SELECT * FROM OPENDATASOURCE('SQLNCLI', 'Data Source=srv;User ID=sa;Password=Zq33Kpw').db.dbo.t",
         "Zq33Kpw"},
        {"variable_through_variable",
         "DECLARE @a varchar(20) = 'Zq34Kpw'; DECLARE @b varchar(20); SET @b = @a; EXEC sp_password NULL, "
         "@b, 'sa'",
         "Zq34Kpw"},
        {"exec_of_a_concatenation",
         "DECLARE @p varchar(20) = 'Zq35Kpw'\r\nEXEC('CREATE LOGIN x35 WITH PASSWORD = ''' + @p + '''')",
         "Zq35Kpw"},
        {"set_application_role", "EXEC sp_setapprole 'rol36', 'Zq36Kpw'", "Zq36Kpw"},
        {"master_key", "CREATE MASTER KEY ENCRYPTION BY PASSWORD = 'Zq37Kpw'", "Zq37Kpw"},
        {"sp_executesql_parameter",
         "EXEC sp_executesql N'EXEC sp_password NULL, @p, ''sa''', N'@p sysname', @p = N'Zq38Kpw'",
         "Zq38Kpw"},
        {"quote_inside_a_comment", "EXEC sp_addlogin 'NUEVO39', /* it's */ 'Zq39Kpw'", "Zq39Kpw"},
        {"bracketed_password", "EXEC sp_addlogin [NUEVO40], [Zq40Kpw]", "Zq40Kpw"},
        {"hashed_password", "CREATE LOGIN NUEVO41 WITH PASSWORD = 0x0200AB41CDEF HASHED", "0x0200AB41CDEF"},
        {"semicolons_and_select_after", "EXEC sp_addlogin 'NUEVO42', 'Zq42Kpw'; SELECT 1", "Zq42Kpw"},
        {"update_of_a_password_column", "UPDATE TA_USUARIOS SET Password = 'Zq43Kpw' WHERE Nombre = 'ANA'",
         "Zq43Kpw"},
        {"sp_password_all_named", "EXEC sp_password @old = 'Zq44Old', @new = N'Zq44Kpw', @loginame = 'ANA'",
         "Zq44Kpw"},
        {"double_quoted_password", "EXEC sp_addlogin \"NUEVO45\", \"Zq45Kpw\"", "Zq45Kpw"},
        {"password_column_in_an_insert", "INSERT TA_USUARIOS (Nombre, Password) VALUES ('ANA46', 'Zq46Kpw')",
         "Zq46Kpw"},
        {"bracketed_password_column_set",
         "UPDATE TA_USUARIOS SET [Password] = 'Zq47Kpw' WHERE Nombre = 'ANA'", "Zq47Kpw"},
        {"symmetric_key_material",
         "CREATE SYMMETRIC KEY k48 WITH ALGORITHM = AES_256, KEY_SOURCE = 'Zq48Kpw', IDENTITY_VALUE = "
         "'Zq48Idv' ENCRYPTION BY CERTIFICATE c48",
         "Zq48Kpw"},
        {"encrypt_by_passphrase", "SELECT ENCRYPTBYPASSPHRASE('Zq49Kpw', 'texto')", "Zq49Kpw"},
        {"pwdencrypt", "SELECT PWDENCRYPT('Zq50Kpw')", "Zq50Kpw"},
        {"pwdcompare", "SELECT name FROM sys.sql_logins WHERE PWDCOMPARE('Zq51Kpw', password_hash) = 1",
         "Zq51Kpw"},
        {"sqlcmd_option_in_cmdshell", "EXEC xp_cmdshell 'sqlcmd -S srv -U sa -P Zq52Kpw -Q \"SELECT 1\"'",
         "Zq52Kpw"},
        {"bcp_option_in_a_job_step",
         "EXEC msdb.dbo.sp_add_jobstep @job_name = N'copia', @step_name = N'bcp', @subsystem = N'CmdExec', "
         "@command = N'bcp EMPRESA.dbo.T out c:\\t.txt -c -U sa -PZq53Kpw'",
         "Zq53Kpw"},
        {"windows_option_in_cmdshell",
         "EXEC master..xp_cmdshell 'schtasks /create /tn t /tr c:\\x.bat /U ana /P Zq54Kpw'", "Zq54Kpw"},
        {"lower_case_option_in_cmdshell", "EXEC xp_cmdshell 'mysqldump -u root -pZq55Kpw empresa'",
         "Zq55Kpw"},
        {"procedure_name_in_a_variable",
         "DECLARE @proc sysname = 'sp_addlogin'\r\nEXEC @proc 'NUEVO56', 'Zq56Kpw'", "Zq56Kpw"},
        {"sp_executesql_named_inner_parameter",
         "EXEC sp_executesql N'EXEC sp_password @new = @x, @loginame = ''sa''', N'@x sysname', "
         "@x = N'Zq57Kpw'",
         "Zq57Kpw"},
        {"secret_configuration_key",
         "UPDATE TA_CONFIGURACION SET VALOR = 'Zq58Kpw' WHERE CLAVE = 'SMTPPASSWORD'", "Zq58Kpw"},
        {"secret_configuration_key_insert",
         "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, GRUPO) VALUES ('SMTPPASSWORD', 'Zq59Kpw', 'DATOS')",
         "Zq59Kpw"},
        {"bracketed_password_column_in_an_insert",
         "INSERT INTO [TA_USUARIOS] ([Nombre], [Password]) VALUES ('ANA60', N'Zq60Kpw')", "Zq60Kpw"},
        // Procedures that take a password by position, by name, with a database and schema before them.
        {"cmdshell_proxy_account_positional", "EXEC sp_xp_cmdshell_proxy_account 'DOM\\u61', 'Zq61Kpw'",
         "Zq61Kpw"},
        {"distributor_second_argument", "EXEC sp_adddistributor 'dist62', 'Zq62Kpw'", "Zq62Kpw"},
        {"distributor_third_argument", "EXEC sp_adddistributor 'dist63', 10, 'Zq63Kpw'", "Zq63Kpw"},
        {"link_publication_positional", "EXEC sp_link_publication 'pub', 'db', 'p', 0, 'sa', 'Zq64Kpw'",
         "Zq64Kpw"},
        {"mail_account_update_prefixed",
         "EXEC msdb.dbo.sysmail_update_account_sp 1, 'a', NULL, 'a@b', NULL, NULL, NULL, 'smtp', 'SMTP', 25, "
         "'u', 'Zq65Kpw'",
         "Zq65Kpw"},
        {"mail_account_named",
         "EXECUTE msdb.dbo.sysmail_add_account_sp @account_name = 'c66', @email_address = 'a@b', "
         "@mailserver_name = 'smtp', @username = 'u', @password = 'Zq66Kpw'",
         "Zq66Kpw"},
        {"subscriber_bracketed_prefix", "EXEC [master].[sys].[sp_addsubscriber] 'SUB67', 0, 'sa', 'Zq67Kpw'",
         "Zq67Kpw"},
        {"distributor_password_master_dot_dot", "EXEC master..sp_changedistributor_password N'Zq68Kpw'",
         "Zq68Kpw"},
        {"push_agent_named",
         "EXEC sp_addpushsubscription_agent @publication = N'p', @subscriber = N's', @subscriber_db = N'd', "
         "@subscriber_security_mode = 0, @subscriber_login = N'sa', @subscriber_password = N'Zq69Kpw'",
         "Zq69Kpw"},
        {"pull_agent_positional",
         "EXEC sp_addpullsubscription_agent 'PUB', 'db', 'p', 'SUB', 'sdb', 0, 'sa', 'Zq70Kpw'", "Zq70Kpw"},
        {"subscription_property_value",
         "EXEC sp_changesubscription 'p', 'all', 'SUB', 'db', 'subscriber_password', 'Zq71Kpw'", "Zq71Kpw"},
        {"distribution_publisher_positional",
         "EXEC sp_adddistpublisher 'PUB72', 'distribution', 0, 'sa', "
         "'Zq72Kpw'",
         "Zq72Kpw"},
        {"mail_account_password_in_a_variable",
         "DECLARE @s sysname\r\nSET @s = 'Zq73Kpw'\r\nEXEC msdb.dbo.sysmail_add_account_sp 'c', 'a@b', NULL, "
         "NULL, "
         "NULL, 'smtp', 'SMTP', 25, 'u', @s",
         "Zq73Kpw"},
        {"approle_password_positional", "EXEC sp_approlepassword 'rol74', 'Zq74Kpw'", "Zq74Kpw"},
        // Command lines inside a quoted command text.
        {"double_dash_password_option",
         "EXEC xp_cmdshell 'sqlcmd -S srv -U sa --password Zq75Kpw -Q \"SELECT 1\"'", "Zq75Kpw"},
        {"net_use_password_before_user", "EXEC xp_cmdshell 'net use \\\\srv\\share Zq76Kpw /user:dom\\u'",
         "Zq76Kpw"},
        {"single_dash_password_option", "EXEC xp_cmdshell 'tool.exe -user sa -PASSWORD Zq77Kpw'", "Zq77Kpw"},
        {"option_after_a_no_break_space", "EXEC xp_cmdshell 'sqlcmd -S srv -U sa\u00A0-P Zq78Kpw'",
         "Zq78Kpw"},
        {"option_after_a_no_break_space_upper_case",
         "EXEC xp_cmdshell 'schtasks /create /tn t /U ana\u00A0/P Zq79Kpw'", "Zq79Kpw"},
        {"runas_saved_credentials", "EXEC xp_cmdshell 'runas /savecred /user:dom\\adm \"cmd /c x Zq80Kpw\"'",
         "Zq80Kpw"},
        {"command_in_a_variable",
         "DECLARE @cmd varchar(200) = 'NET USE \\\\srv\\s Zq81Kpw /USER:u'\r\nEXEC master..xp_cmdshell @cmd",
         "Zq81Kpw"},
        // The schema's password columns with Spanish names.
        {"web_key_column_set", "UPDATE MA_CONTACTOS SET claveweb = 'Zq82Kpw' WHERE Nombre = 'ANA'",
         "Zq82Kpw"},
        {"web_key_column_in_an_insert",
         "INSERT INTO MA_CONTACTOS (Nombre, claveweb) VALUES ('ANA', 'Zq83Kpw')", "Zq83Kpw"},
        {"spanish_password_column_set", "UPDATE TA_USUARIOS SET Contraseña = N'Zq84Kpw'", "Zq84Kpw"},
        {"spanish_password_column_unaccented",
         "INSERT TA_USUARIOS ([Nombre], [Contrasena]) VALUES ('ANA', 'Zq85Kpw')", "Zq85Kpw"},
        {"access_key_column", "UPDATE TA_USUARIOS SET ClaveAcceso = 'Zq86Kpw'", "Zq86Kpw"},
        {"mail_key_column_in_an_insert", "INSERT INTO T (email, email_clave) VALUES ('a@b', 'Zq87Kpw')",
         "Zq87Kpw"},
        // Passwords reaching a procedure through what the batch does not show as a literal of its own.
        {"refused_batch_table_variable",
         "DECLARE @t TABLE (v varchar(20))\r\nINSERT @t VALUES ('Zq88Kpw')\r\nDECLARE @p varchar(20)\r\n"
         "SELECT @p = v FROM @t\r\nEXEC sp_addlogin 'u88', @p",
         "Zq88Kpw"},
        {"refused_batch_cursor",
         "DECLARE c CURSOR FOR SELECT 'Zq89Kpw'\r\nDECLARE @p sysname\r\nOPEN c\r\nFETCH NEXT FROM c INTO "
         "@p\r\n"
         "EXEC sp_password NULL, @p, 'sa'",
         "Zq89Kpw"},
        {"refused_batch_temporary_table",
         "CREATE TABLE #k (v varchar(20))\r\nINSERT #k VALUES ('Zq90Kpw')\r\n"
         "DECLARE @p varchar(20) = (SELECT TOP 1 v FROM #k)\r\nEXEC master.dbo.sp_addlogin 'u90', @p",
         "Zq90Kpw"},
        {"refused_batch_positional_distributor",
         "WHILE 1 = 0 BREAK\r\nDECLARE @x int = 1\r\nEXEC sp_adddistributor 'dist91', 10, 'Zq91Kpw'",
         "Zq91Kpw"},
        // Comments inside the forms.
        {"password_key_in_a_comment",
         "OPEN SYMMETRIC KEY k92 DECRYPTION BY PASSWORD /* Password= */ = 'Zq92Kpw'", "Zq92Kpw"},
        {"database_scoped_credential",
         "CREATE DATABASE SCOPED CREDENTIAL c93 WITH IDENTITY = 'u93', SECRET = 'Zq93Kpw'", "Zq93Kpw"},
        {"alter_credential", "ALTER CREDENTIAL c94 WITH IDENTITY = 'u94', SECRET = 'Zq94Kpw'", "Zq94Kpw"},
        // Password columns written through a query.
        {"insert_select", "INSERT INTO usuarios (login, password) SELECT 'ana', 'Zq95Kpw'", "Zq95Kpw"},
        {"insert_select_union_all",
         "INSERT INTO usuarios (login, password) SELECT 'ana', 'Zq96Kpw' UNION ALL SELECT 'eva', 'Zq96Kp2'",
         "Zq96Kpw"},
        {"common_table_expression_update",
         "WITH src AS (SELECT 'Zq97Kpw' AS pw) UPDATE usuarios SET password = src.pw FROM src", "Zq97Kpw"},
        // Credentials of common tools and objects.
        {"ole_automation_open", "EXEC sp_OAMethod @o, 'Open', NULL, 'DSN=x', 'sa', 'Zq98Kpw'", "Zq98Kpw"},
        {"curl_user_option", "EXEC xp_cmdshell 'curl -u admin:Zq99Kpw https://srv/x'", "Zq99Kpw"},
        {"address_with_credentials_in_a_command", "EXEC xp_cmdshell 'ftp ftp://admin:Zq100Kpw@host/dir'",
         "Zq100Kpw"},
        {"address_with_credentials_in_a_value",
         "INSERT INTO T_ENLACES (url) VALUES ('https://ana:Zq101Kpw@srv/app')", "Zq101Kpw"},
        {"secure_string_in_cmdshell",
         "EXEC xp_cmdshell 'powershell -Command \"$p = ConvertTo-SecureString ''Zq102Kpw'' -AsPlainText "
         "-Force\"'",
         "Zq102Kpw"},
        {"secure_string_in_a_job_step",
         "EXEC msdb.dbo.sp_add_jobstep @job_name = N'j', @step_name = N's', @subsystem = N'PowerShell', "
         "@command = N'$p = ConvertTo-SecureString ''Zq103Kpw'' -AsPlainText -Force'",
         "Zq103Kpw"},
        {"wget_ftp_password", "EXEC xp_cmdshell 'wget --ftp-user=ana --ftp-password Zq104Kpw ftp://srv/f'",
         "Zq104Kpw"},
        {"wget_password_equals", "EXEC xp_cmdshell 'wget --user=ana --password=Zq105Kpw https://srv/f'",
         "Zq105Kpw"},
        {"schtasks_run_password",
         "EXEC xp_cmdshell 'schtasks /create /tn t /tr c:\\x.bat /ru ana /rp Zq106Kpw'", "Zq106Kpw"},
        {"dtexec_decrypt", "EXEC xp_cmdshell 'dtexec /f c:\\p.dtsx /De Zq107Kpw'", "Zq107Kpw"},
        {"pass_suffix_column", "UPDATE TA_USUARIOS SET usr_pass = 'Zq108Kpw' WHERE usr_id = 1", "Zq108Kpw"},
        {"pass_prefix_column", "INSERT INTO T (usr, pass_smtp) VALUES ('ana', 'Zq109Kpw')", "Zq109Kpw"},
        {"spanish_key_in_a_line_comment", "-- contraseña: Zq110Kpw\r\nSELECT 1", "Zq110Kpw"},
        {"key_with_a_colon_in_a_block_comment", "/* password: Zq111Kpw */ SELECT 1", "Zq111Kpw"},
        {"password_column_default",
         "ALTER TABLE TA_USUARIOS ADD Password varchar(20) NULL DEFAULT 'Zq112Kpw'", "Zq112Kpw"},
        {"passwd_key_in_a_connection_text",
         "INSERT INTO T_CONEXIONES (texto) VALUES ('DSN=x;UID=sa;PASSWD=Zq113Kpw')", "Zq113Kpw"},
        {"configuration_key_with_pass",
         "INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('SMTP_PASS', 'Zq114Kpw')", "Zq114Kpw"},
        {"json_member_in_a_literal",
         "INSERT INTO T_AJUSTES (json) VALUES ('{\"usuario\":\"ana\",\"password\":\"Zq115Kpw\"}')",
         "Zq115Kpw"},
        {"bcp_command_in_a_literal",
         "INSERT INTO T_TAREAS (orden) VALUES ('bcp EMPRESA.dbo.T out c:\\t.txt -c -U sa -PZq116Kpw')",
         "Zq116Kpw"},
        // A common table expression naming the password column, and a module's parameter default.
        {"common_table_expression_insert",
         "WITH c (usuario, password) AS (SELECT 'ana', 'Zq117Kpw')\r\nINSERT INTO usuarios (login, clave) "
         "SELECT usuario, password FROM c",
         "Zq117Kpw"},
        {"procedure_first_parameter_default",
         "CREATE PROCEDURE dbo.PA_ALTA118 @p varchar(20) = 'Zq118Kpw' AS EXEC sp_addlogin 'ana', @p",
         "Zq118Kpw"},
    };
    return forms;
}

// Whatever survives of a secret of the forms: they all begin "Zq", or are the two number forms. The
// folders the tests write in are named "<program>-" and six random letters and digits, which can hold "zq"
// or "3141" by chance: those names are left out of the search.
inline bool holdsASecret(const QString& text)
{
    static const QRegularExpression temporaryFolder(
        QStringLiteral("(?<=/)[^/\\s]+-[A-Za-z0-9]{6}(?=/|$|\\s)"));
    QString rest = text;
    rest.remove(temporaryFolder);
    return rest.contains(QLatin1String("zq"), Qt::CaseInsensitive) || rest.contains(QLatin1String("3141")) ||
           rest.contains(QLatin1String("0x0200"), Qt::CaseInsensitive);
}

} // namespace testsupport
