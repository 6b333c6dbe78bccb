/*
 * Tests that AseguraCampos adds the planned columns to the tables that exist, runs the plan's
 * statement, and hands the plan's scripts to the runner it is given. SetUp builds five tables,
 * some with rows and two already holding a listed column. It records their upper-case names in
 * present, which the tests match against the planAseguraCampos entries. recorder() stands in for
 * the script runner with a lambda that only stores each call in scripts. StatementTrace, once
 * installed with setLink, keeps every statement sent, so a run's ALTER TABLE and UPDATE statements
 * can be counted.
 */
#include "sqltools/SqlFixture.h"

#include "verify/AseguraCampos.h"

#include <QFile>
#include <QSet>

namespace {

// Every statement the connection class sends, passed on to the database.
class StatementTrace : public dbaccess::ConnectionLink {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                        ado::Recordset* result) override
    {
        // The statement is recorded before it is forwarded, so it is listed whatever status the
        // base call returns.
        statements << sql;
        return ConnectionLink::execute(cnn, sql, recordsAffected, result);
    }
    // Statements are kept in the order they were sent; the second test clears the list between
    // runs so each run is counted on its own.
    QStringList statements;
};

// One call to the script runner as recorder() saw it: window keeps only whether a widget was
// passed, and drop keeps the flag's value on entry.
struct ScriptCall {
    QString path;
    bool window;
    QString filter;
    bool drop;
    bool lineMode;
};

} // namespace

class FieldCheckTest : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        for (const char* sql : {
                 "CREATE TABLE MV_ASIENTOS (Id int PRIMARY KEY, TC nvarchar(4), LIVA_TIPO nvarchar(4), "
                 "SucursalCuenta nvarchar(10))",
                 "INSERT INTO MV_ASIENTOS (Id, TC, LIVA_TIPO, SucursalCuenta) VALUES (1, 'NCFP', 'X', 'abc')",
                 "INSERT INTO MV_ASIENTOS (Id, TC, LIVA_TIPO, SucursalCuenta) VALUES (2, 'FC', 'X', 'def')",
                 "CREATE TABLE TA_USUARIOS (Id int PRIMARY KEY, Nombre nvarchar(20))",
                 "INSERT INTO TA_USUARIOS (Id, Nombre) VALUES (1, 'ana')",
                 "CREATE TABLE V_MA_Precios (Id int PRIMARY KEY, PRECIO6 nvarchar(10))",
                 "INSERT INTO V_MA_Precios (Id, PRECIO6) VALUES (1, 'abc')",
                 "CREATE TABLE MA_CUENTASADIC (Codigo nvarchar(15) PRIMARY KEY)",
                 "INSERT INTO MA_CUENTASADIC (Codigo) VALUES ('2110100001')",
                 "CREATE TABLE C_MV_CpteInsumos (Id int PRIMARY KEY)",
                 "INSERT INTO C_MV_CpteInsumos (Id) VALUES (1)",
             })
            ASSERT_TRUE(db().gCnn.Execute(QString::fromLatin1(sql)).ok()) << sql;
        // The names are upper case because the tests compare them with item.table.toUpper(), and
        // the plan spells some table names in other cases, such as Ma_CuentasAdic for
        // MA_CUENTASADIC.
        present = {QStringLiteral("MV_ASIENTOS"), QStringLiteral("TA_USUARIOS"),
                   QStringLiteral("V_MA_PRECIOS"), QStringLiteral("MA_CUENTASADIC"),
                   QStringLiteral("C_MV_CPTEINSUMOS")};
    }

    verify::ScriptRunnerFn recorder()
    {
        // The lambda captures this, so it works only while the fixture lives. It runs no script
        // and reports StepEnd::Ran, so the script files need not hold any SQL.
        return
            [this](const QString& path, QWidget* window, const QString& filter, bool& drop, bool lineMode) {
                scripts.push_back({path, window != nullptr, filter, drop, lineMode});
                return verify::StepEnd::Ran;
            };
    }

    QVariant value(const QString& sql) { return scalar(sql); }

    QSet<QString> present;
    std::vector<ScriptCall> scripts;
};

TEST_F(FieldCheckTest, AddsEveryListedColumnOfThePresentTablesAndLeavesTheRestAlone)
{
    // One script named in another letter case is found all the same.
    QFile lower(ts.dir().file(QStringLiteral("ta_config_imp_cpte.sql")));
    // An empty file is enough because the recording runner never reads it; what matters is its
    // lower-case name, set against the plan's TA_CONFIG_IMP_CPTE.SQL.
    ASSERT_TRUE(lower.open(QIODevice::WriteOnly));
    lower.close();

    verify::AseguraCampos(session, recorder());

    for (const verify::PlanItem& item : verify::planAseguraCampos()) {
        // Only the column entries of tables made in SetUp are checked; the checks below show that
        // entries for other tables leave those tables uncreated.
        if (item.kind == verify::PlanItem::Column && present.contains(item.table.toUpper())) {
            EXPECT_TRUE(db().ExisteCampoDB(item.table, item.column))
                << item.table.toStdString() << "." << item.column.toStdString();
        }
    }
    // No dialog came for the absent tables (the scripted operator fails on any prompt).
    EXPECT_TRUE(ts.op.prompts().isEmpty());
    EXPECT_FALSE(db().ExisteTablaDB(QStringLiteral("MV_TRANSMISIONES")));
    EXPECT_FALSE(db().ExisteTablaDB(QStringLiteral("AUX_ANEXOA")));

    // A column already there keeps its type and its value.
    EXPECT_EQ(value(QStringLiteral("SELECT DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = "
                                   "'MV_ASIENTOS' AND COLUMN_NAME = 'SucursalCuenta'"))
                  .toString()
                  .toLower(),
              QStringLiteral("nvarchar"));
    EXPECT_EQ(value(QStringLiteral("SELECT PRECIO6 FROM V_MA_Precios WHERE Id = 1")).toString(),
              QStringLiteral("abc"));

    // Rows already there: NULL in nullable columns added with a default, the default in NOT NULL ones.
    EXPECT_TRUE(value(QStringLiteral("SELECT EsGrupo FROM TA_USUARIOS WHERE Id = 1")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT V_ModificaPrecio FROM TA_USUARIOS WHERE Id = 1")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT TipoLista FROM V_MA_Precios WHERE Id = 1")).toString(),
              QStringLiteral("V"));
    EXPECT_EQ(value(QStringLiteral("SELECT Garantia FROM C_MV_CpteInsumos WHERE Id = 1")).toInt(), 0);

    // A row added later takes the defaults; the text default keeps its blanks.
    ASSERT_TRUE(
        db().gCnn.Execute(QStringLiteral("INSERT INTO TA_USUARIOS (Id, Nombre) VALUES (2, 'bob')")).ok());
    EXPECT_EQ(value(QStringLiteral("SELECT IDCAJA FROM TA_USUARIOS WHERE Id = 2")).toString(),
              QStringLiteral("   1"));
    EXPECT_EQ(value(QStringLiteral("SELECT V_ModificaPrecio FROM TA_USUARIOS WHERE Id = 2")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT EsGrupo FROM TA_USUARIOS WHERE Id = 2")).toInt(), 0);

    // The statement on MV_ASIENTOS ran before the entries of that table.
    EXPECT_TRUE(value(QStringLiteral("SELECT LIVA_TIPO FROM MV_ASIENTOS WHERE Id = 1")).isNull());
    // Row 2 has TC 'FC', which the WHERE clause of the plan's UPDATE on LIVA_TIPO does not match,
    // so its value stays.
    EXPECT_EQ(value(QStringLiteral("SELECT LIVA_TIPO FROM MV_ASIENTOS WHERE Id = 2")).toString(),
              QStringLiteral("X"));

    // The three scripts beside the program, without a window, every batch, no drops, batch mode.
    ASSERT_EQ(scripts.size(), 3u);
    // The path recorded is that of the lower-case file on disk rather than the plan's spelling,
    // which shows the script was found by a case-blind lookup.
    EXPECT_EQ(scripts[0].path, ts.dir().file(QStringLiteral("ta_config_imp_cpte.sql")));
    EXPECT_EQ(scripts[1].path, session.programFolder + QStringLiteral("MA_CUENTAS_USUARIOS.SQL"));
    EXPECT_EQ(scripts[2].path, session.programFolder + QStringLiteral("V_TA_UNIDADNEGOCIO.SQL"));
    for (const ScriptCall& c : scripts) {
        EXPECT_FALSE(c.window);
        EXPECT_TRUE(c.filter.isEmpty());
        EXPECT_FALSE(c.drop);
        EXPECT_FALSE(c.lineMode);
    }
}

TEST_F(FieldCheckTest, ASecondRunAltersNothingButRunsTheStatementAndScriptsAgain)
{
    StatementTrace trace;
    db().setLink(&trace);
    verify::AseguraCampos(session, recorder());
    // One ALTER TABLE for each listed column of a present table that was not there already.
    QSet<QString> missing;
    // missing is a set of upper-cased table.column names, so a column listed twice in the plan
    // counts once. That matches a single ALTER TABLE, since the second entry finds the column
    // already present.
    for (const verify::PlanItem& item : verify::planAseguraCampos())
        if (item.kind == verify::PlanItem::Column && present.contains(item.table.toUpper()))
            missing << (item.table + QLatin1Char('.') + item.column).toUpper();
    // SetUp made both of these columns, so AseguraCampos sends no ALTER TABLE for them.
    missing.remove(QStringLiteral("MV_ASIENTOS.SUCURSALCUENTA"));
    missing.remove(QStringLiteral("V_MA_PRECIOS.PRECIO6"));
    EXPECT_EQ(trace.statements.filter(QStringLiteral("ALTER TABLE")).size(), missing.size());
    // A NOT NULL column gets a default constraint named DF_ plus the table and the column, and the
    // statement keeps the plan's spelling of the table name.
    EXPECT_TRUE(trace.statements.contains(
        QStringLiteral("ALTER TABLE dbo.Ma_CuentasAdic ADD ExentoIVAOtros Bit Not Null  CONSTRAINT "
                       "DF_Ma_CuentasAdic_ExentoIVAOtros DEFAULT (0)")));

    trace.statements.clear();
    scripts.clear();
    verify::AseguraCampos(session, recorder());
    // The link is reset only after the second run, so trace sees the statements of both runs.
    db().setLink(nullptr);
    EXPECT_TRUE(trace.statements.filter(QStringLiteral("ALTER TABLE")).isEmpty())
        << trace.statements.join(QLatin1Char('\n')).toStdString();
    // The UPDATE is not skipped on a repeat run: each run sends it once, the second included.
    EXPECT_EQ(trace.statements.filter(QStringLiteral("UPDATE MV_ASIENTOS Set LIVA_TIPO")).size(), 1);
    // The scripts go to the runner again on every run, whether or not any column was added.
    EXPECT_EQ(scripts.size(), 3u);
}
