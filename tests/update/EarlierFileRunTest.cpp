// The update run on a database an earlier release wrote (tests/fixtures/releases), whose first open by this
// build remakes its triggers: killed at a chosen statement of that open, the next run leaves the database as
// an uninterrupted run leaves it, and the audit trigger of the file records every price its step changes.

#include "dbaccess/DB_Dll.h"
#include "runtime/RuntimeFixture.h"
#include "update/StepsFrom2024.h"
#include "update/UpdateDriver.h"
#include "update/catalogues/Forms.h"
#include "support/RawRows.h"

#include <QFile>

#include <sqlite3.h>
#include <unistd.h>

namespace {

// The open is killed when SQLite starts the statement after the first that begins with `after`.
struct KillPoint {
    const char* release;
    const char* after;
};

void PrintTo(const KillPoint& k, std::ostream* os)
{
    *os << k.release << " after " << k.after;
}

const char* killAfter = nullptr;
bool killNext = false;

int killAtTheNextStatement(unsigned, void*, void* statement, void*)
{
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (killNext)
        ::_exit(9);
    killNext = sql && killAfter && std::string_view(sql).starts_with(killAfter);
    return 0;
}

int traceEveryStatement(sqlite3* handle, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &killAtTheNextStatement, nullptr);
    return SQLITE_OK;
}

// What SQLite holds in the file of database `name`, read past the layer: the schema and every table's stored
// columns, row by row, but the id and time the layer gives a module it records and the database's own name
// (its constraints' messages name it).
QStringList fileContents(const QString& path, const QString& name)
{
    sqlite3* h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot open")};
    const auto each = [h, &out](const QString& sql) { return testsupport::appendRawRows(h, sql, out); };
    each(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    for (const QString& table :
         each(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QStringList columns =
            each(QStringLiteral("SELECT '\"' || name || '\"' FROM pragma_table_xinfo('%1') WHERE hidden = 0 "
                                "AND NOT ('%1' = '_tsql_modules' AND name IN ('id', 'created'))")
                     .arg(table));
        // ordered past the layer's collation, which this connection has not
        each(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY %3")
                 .arg(columns.join(QLatin1Char(',')), table,
                      columns.join(QLatin1String(" COLLATE BINARY,")) + QLatin1String(" COLLATE BINARY")));
    }
    sqlite3_close(h);
    return out.replaceInStrings(name, QStringLiteral("<database>"));
}

class EarlierFileRun : public RuntimeTest, public ::testing::WithParamInterface<KillPoint> {
protected:
    void SetUp() override
    {
        session.gParametroAdicional = QStringLiteral("Automatica");
        ts.op.setStrict(false);
    }

    QString file(const QString& name) const
    {
        return ts.dir().path() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
    }

    // The release's file as the database `name` of the data folder.
    void copyRelease(const QString& name)
    {
        const QString release =
            QStringLiteral(ACT_FIXTURES_DIR "/releases/R") + QLatin1String(GetParam().release);
        ASSERT_TRUE(QFile::copy(release + QStringLiteral(".sqlite"), file(name)));
        QFile::setPermissions(file(name), QFile::ReadOwner | QFile::WriteOwner);
    }

    void openDatabase(const QString& name)
    {
        dbaccess::DB_Dll& db = session.gBaseDatos();
        db.setReconnectWindowFactory({});
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = name;
        db.gUsuario = name;
        db.gUserPassWord = name;
        db.OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(db.gOpenFlag);
    }

    // One step from the file's key whose script changes every article's price and moves stock, run to its end
    // with no failed statement; then the database is closed.
    void runStepAndClose()
    {
        QFile script(session.programFolder + QStringLiteral("precios.sql"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("UPDATE dbo.MA_ARTICULOS SET Precio=Precio+1 WHERE IdArticulo<=1000\r\nGO\r\n"
                     "insert into MV_MOVIMIENTOS (IdArticulo, Fecha, Cantidad, Importe) values (9, "
                     "'20251106', 4, 3)\r\n"
                     "GO\r\n");
        script.close();
        catalogues::Catalogue c = update::stepsFrom2024();
        c.steps = {
            catalogues::forms::step("05/11/2025", "10/10/2026", {catalogues::forms::script("precios.sql")})};
        update::UpdateDriver driver(session);
        driver.driverSteps = &c;
        driver.VerificaCampos();
        EXPECT_EQ(driver.fechaActual(), QStringLiteral("10/10/2026")) << driver.Text1().toStdString();
        EXPECT_EQ(driver.tally().statementsFailed, 0) << driver.Text1().toStdString();
        ado::Recordset rs;
        ASSERT_TRUE(session.gBaseDatos()
                        .gCnn.Execute(QStringLiteral("SELECT COUNT(*) FROM AUD_ARTICULOS"), nullptr, &rs)
                        .ok());
        audited = rs.value(0).toInt();
        rs.Close();
        session.gBaseDatos().gCnn.Close();
    }

    int audited = -1;
};

TEST_P(EarlierFileRun, KilledInItsFirstOpenLeavesTheDatabaseAsAnUninterruptedRun)
{
    copyRelease(QStringLiteral("REFERENCIA"));
    openDatabase(QStringLiteral("REFERENCIA"));
    runStepAndClose();
    EXPECT_EQ(audited, 1000);
    const QStringList uninterrupted =
        fileContents(file(QStringLiteral("REFERENCIA")), QStringLiteral("REFERENCIA"));

    copyRelease(QStringLiteral("EMPRESA"));
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            killAfter = GetParam().after;
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceEveryStatement));
            openDatabase(QStringLiteral("EMPRESA"));
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    openDatabase(QStringLiteral("EMPRESA"));
    runStepAndClose();
    EXPECT_EQ(audited, 1000);
    const QStringList afterKill = fileContents(file(QStringLiteral("EMPRESA")), QStringLiteral("EMPRESA"));
    ASSERT_GT(uninterrupted.size(), 1000);
    EXPECT_EQ(afterKill, uninterrupted);
}

// The statements where the first open takes a trigger or its record away before it makes it again.
INSTANTIATE_TEST_SUITE_P(
    Points, EarlierFileRun,
    ::testing::Values(KillPoint{"99301aa", "DROP TRIGGER main.\"TR_MV_MOVIMIENTOS_STOCK\""},
                      KillPoint{"99301aa",
                                "DELETE FROM main._tsql_modules WHERE name = 'TR_MA_ARTICULOS_AUD'"},
                      KillPoint{"99301aa", "CREATE TRIGGER main.\"TR_MA_ARTICULOS_AUD\""},
                      KillPoint{"15b6d36", "DROP TRIGGER main.\"_tsql_fk_pu_FK_MV_MOVIMIENTOS_ART\""}));

} // namespace
