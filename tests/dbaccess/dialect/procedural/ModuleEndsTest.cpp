// A module ends where the server ends it: a function at its body's END or its RETURN's query, a view at its
// query; a statement after it is the batch's next one (111) and nothing of the batch runs. A procedure's and a
// trigger's body run to the batch's end, the statements after a ';' included.

#include "dbaccess/dialect/Fixture.h"

namespace {

struct ModuleEnd {
    const char* tsql;
    int native; // 0: made
    const char* made; // the object the batch makes
};

const ModuleEnd kModuleEnds[] = {
    // scalar and multi-statement functions end at their END
    {"CREATE FUNCTION dbo.fUno() RETURNS int AS BEGIN RETURN 1 END; UPDATE CONF SET VALOR='mal' WHERE CLAVE='SUP'",
     111, "fUno"},
    {"create function [dbo].[fDos]()\nreturns int\nas\nbegin\n  return 2\nend\n/* luego */\nupdate CONF set VALOR='mal'",
     111, "fDos"},
    {"CREATE FUNCTION dbo.fTabla() RETURNS @t TABLE (a int) AS BEGIN INSERT @t VALUES (1) RETURN END\n"
     "DELETE FROM CONF",
     111, "fTabla"},
    {"CREATE OR ALTER FUNCTION dbo.fTres(@a int) RETURNS int WITH SCHEMABINDING BEGIN RETURN @a END;;"
     "INSERT INTO CONF VALUES ('X','1')",
     111, "fTres"},
    // inline functions end at their query
    {"CREATE FUNCTION dbo.fLinea() RETURNS TABLE AS RETURN SELECT CLAVE FROM CONF; UPDATE CONF SET VALOR='mal'", 111,
     "fLinea"},
    {"CREATE FUNCTION dbo.fLinea() RETURNS TABLE AS RETURN (SELECT CLAVE FROM CONF)\nDELETE FROM CONF", 111,
     "fLinea"},
    {"CREATE FUNCTION dbo.fLinea() RETURNS TABLE AS RETURN select 1 as a exec('delete from CONF')", 111, "fLinea"},
    // views end at their query, with or without a ';'
    {"CREATE VIEW dbo.vUno AS SELECT 1 AS x UPDATE CONF SET VALOR='mal'", 111, "vUno"},
    {"create view vDos as\nselect CLAVE from CONF\n-- sigue\nselect 2", 111, "vDos"},
    // what ends the module's batch alone is no tail
    {"CREATE FUNCTION dbo.fCuatro() RETURNS int AS BEGIN RETURN 4 END;\n-- fin\n", 0, "fCuatro"},
    {"CREATE FUNCTION dbo.fCinco() RETURNS TABLE AS RETURN (SELECT 5 AS a);", 0, "fCinco"},
    {"CREATE VIEW vTres AS SELECT CLAVE FROM CONF WITH CHECK OPTION;", 0, "vTres"},
};

class ModuleEnds : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok(QStringLiteral("CREATE TABLE CONF (CLAVE varchar(20) PRIMARY KEY, VALOR varchar(20))\n"
                          "INSERT INTO CONF VALUES ('SUP', '1')"));
    }

    QString conf() { return column(QStringLiteral("SELECT CLAVE+'='+VALOR FROM CONF ORDER BY CLAVE")); }
};

} // namespace

TEST_F(ModuleEnds, AStatementAfterAFunctionOrAViewIsTheBatchsNextAndNoneOfItRuns)
{
    for (const ModuleEnd& c : kModuleEnds) {
        const auto r = tsql_->execute(QString::fromUtf8(c.tsql));
        EXPECT_EQ(r.ok ? 0 : r.error.native, c.native) << c.tsql << "\n -> " << r.error.description.toStdString();
        EXPECT_EQ(conf(), QStringLiteral("SUP=1")) << c.tsql;
        EXPECT_EQ(column(QStringLiteral("SELECT COUNT(*) FROM sys.objects WHERE name = '%1'").arg(c.made)),
                  QLatin1String(c.native ? "0" : "1"))
            << c.tsql;
    }
    EXPECT_EQ(tsql_->execute(QString::fromUtf8(kModuleEnds[0].tsql)).error.description,
              QStringLiteral("'CREATE FUNCTION' must be the first statement in a query batch."));
    EXPECT_EQ(tsql_->execute(QString::fromUtf8(kModuleEnds[3].tsql)).error.description,
              QStringLiteral("'CREATE FUNCTION' must be the first statement in a query batch."));
    ok(QStringLiteral("CREATE FUNCTION dbo.fUno() RETURNS int AS BEGIN RETURN 1 END"));
    EXPECT_EQ(tsql_->execute(QStringLiteral("ALTER FUNCTION dbo.fUno() RETURNS int AS BEGIN RETURN 9 END "
                                            "DELETE FROM CONF"))
                  .error.description,
              QStringLiteral("'ALTER FUNCTION' must be the first statement in a query batch."));
    EXPECT_EQ(column(QStringLiteral("SELECT dbo.fUno()")), QStringLiteral("1"));
    EXPECT_EQ(column(QStringLiteral("SELECT a FROM dbo.fCinco()")), QStringLiteral("5"));
}

TEST_F(ModuleEnds, AProceduresAndATriggersBodyRunToTheBatchsEnd)
{
    ok(QStringLiteral("CREATE PROCEDURE dbo.pCola AS SELECT 1 AS a; UPDATE CONF SET VALOR='proc' WHERE CLAVE='SUP'"));
    ok(QStringLiteral("create trigger trCola on CONF after insert as\nselect 1 as a;\n"
                      "update CONF set VALOR='disparo' where CLAVE='SUP'"));
    EXPECT_EQ(conf(), QStringLiteral("SUP=1"));
    ok(QStringLiteral("EXEC dbo.pCola"));
    EXPECT_EQ(conf(), QStringLiteral("SUP=proc"));
    ok(QStringLiteral("INSERT INTO CONF VALUES ('OTRA', '2')"));
    EXPECT_EQ(conf(), QStringLiteral("OTRA=2,SUP=disparo"));
}

TEST_F(ModuleEnds, AFunctionAnEarlierBuildKeptWithStatementsAfterItsEndStillAnswers)
{
    ok(QStringLiteral("CREATE FUNCTION dbo.fVieja() RETURNS int AS BEGIN RETURN 3 END"));
    // as an earlier build stored it: the rest of its batch in its text
    QSqlQuery(QSqlDatabase::database(connection_))
        .exec(QStringLiteral("UPDATE _tsql_modules SET definition = definition || "
                             "'; UPDATE CONF SET VALOR=''mal''' WHERE name = 'fVieja'"));
    ASSERT_TRUE(column(QStringLiteral("SELECT OBJECT_DEFINITION(OBJECT_ID('dbo.fVieja'))")).endsWith("'mal'"));
    EXPECT_EQ(column(QStringLiteral("SELECT dbo.fVieja()")), QStringLiteral("3"));
    EXPECT_EQ(conf(), QStringLiteral("SUP=1"));
}
