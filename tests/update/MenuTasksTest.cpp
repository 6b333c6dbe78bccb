/*
 * Runs the update driver's menu and grant tasks against small user, task and menu tables made in
 * SetUp and counts what they write. The tasks are called by name through runTask, and the first
 * test calls the same three twice in a row. After each pass the counts must match, so a repeated
 * call adds and changes nothing. The second test checks that CorrigeUsuarios does nothing when
 * there are no users at all.
 */
#include "runtime/DbFixture.h"
#include "update/UpdateDriver.h"

using namespace update;

class MenuTasksTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        exec(QStringLiteral(
            "CREATE TABLE TA_MENU (MENU nvarchar(10), TITULO nvarchar(20), CLAVE nvarchar(20), NOMBRE "
            "nvarchar(100), IMAGEN nvarchar(50), PROCESO nvarchar(255), HABILITADO nvarchar(1), "
            "ORDEN nvarchar(20))"));
        exec(QStringLiteral(
            "CREATE TABLE TA_TAREAS (USUARIO nvarchar(50), SISTEMA nvarchar(20), TAREA nvarchar(20))"));
        exec(QStringLiteral(
            "CREATE TABLE TA_USUARIOS (Nombre nvarchar(50), SISTEMA nvarchar(20), ESGRUPO int)"));
        // Users span one program and another, include a group (ESGRUPO 1) and a name holding a
        // quote, so every grant count depends on which of these rows a task picks.
        exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('ANA', 'QELVIX', 0)"));
        exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('O''BRIEN', 'QELVIX', 0)"));
        exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('VENTAS', 'QELVIX', 1)"));
        exec(QStringLiteral("INSERT INTO TA_USUARIOS VALUES ('LUIS', 'OTRO', 0)"));
        exec(QStringLiteral("INSERT INTO TA_TAREAS VALUES ('ANA', 'QELVIX', 'D6001')"));
        exec(QStringLiteral("INSERT INTO TA_TAREAS VALUES ('LUIS', 'OTRO', 'D7000')"));
        // The one menu row starts with a null ORDEN. The first test expects none left afterwards,
        // and the empty-users test expects it untouched.
        exec(QStringLiteral("INSERT INTO TA_MENU (MENU, TITULO, CLAVE) VALUES ('KEST', 'D60', 'D6099')"));
    }
    int count(const QString& sql)
    {
        ado::Recordset rs;
        rs.Open(sql, session.gBaseDatos().gCnn);
        // A query with no row gives -1, so a missing result never reads as a count of zero.
        return rs.Eof() ? -1 : rs.value(0).toInt();
    }
    int grants(const char* tarea)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM TA_TAREAS WHERE TAREA = '") + QLatin1String(tarea) +
                     QLatin1Char('\''));
    }
};

TEST_F(MenuTasksTest, GrantsAndMenuRowsAreWrittenOnceAndUnchangedBySecondCalls)
{
    UpdateDriver driver(session);
    // Each pass must leave the tables exactly as the first did, which shows that a second call of
    // each task writes no duplicates.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        driver.runTask(QStringLiteral("AutorizarUsuarios"), {QStringLiteral("D7000")});
        driver.runTask(QStringLiteral("CorrigeUsuarios"), {});
        driver.runTask(QStringLiteral("AgregaMenuUsuario"),
                       {QStringLiteral("Agenda"), QStringLiteral("agenda.exe")});
        // Every row of TA_USUARIOS, group and other program included; LUIS already held it.
        EXPECT_EQ(grants("D7000"), 4);
        EXPECT_EQ(grants("D5099"), 4);
        EXPECT_EQ(grants("D6A01"), 1); // ANA held D6001
        EXPECT_EQ(grants("D6001"), 1);
        // The user entry goes to the users (not groups) of the main program.
        EXPECT_EQ(grants("D9601"), 2);
        // The total is the 2 rows from SetUp plus every grant the tasks add, and the second pass
        // must give the same number.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_TAREAS")), 2 + 3 + 4 + 8 + 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE IN ('D96', 'D9601') AND "
                                       "(CLAVE = 'D96' OR PROCESO = 'shell:agenda.exe')")),
                  2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE ORDEN IS NULL")), 0);
    }
    // A menu entry under a new name takes the next key, D9602, after D9601.
    driver.runTask(QStringLiteral("AgregaMenuUsuario"), {QStringLiteral("Otra"), QStringLiteral("otra.exe")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE CLAVE = 'D9602'")), 1);
}

TEST_F(MenuTasksTest, CorrigeUsuariosOnNoUsersChangesNothing)
{
    exec(QStringLiteral("DELETE FROM TA_USUARIOS"));
    UpdateDriver driver(session);
    driver.runTask(QStringLiteral("CorrigeUsuarios"), {});
    // Both SetUp grants survive, and the null ORDEN stays.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_TAREAS")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TA_MENU WHERE ORDEN IS NULL")), 1);
}
