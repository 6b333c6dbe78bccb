#include "Fixture.h"

#include "dbaccess/dialect/SqliteTsql.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sodium.h>
#include <sqlite3.h>

TEST_F(DialectTest, BatchWithGoRunsEveryStatementInOrder)
{
    ok("CREATE TABLE T (a int)\nGO\nINSERT T (a) VALUES (1)\nINSERT T (a) VALUES (2);\n"
       "SET NOCOUNT ON\nGO\nUPDATE T SET a = a * 10\ngo\n");
    EXPECT_EQ(scalar("SELECT SUM(a) FROM T").toInt(), 30);
}

TEST_F(DialectTest, BatchStopsAtTheFirstError)
{
    auto r = tsql_->execute("CREATE TABLE T (a int) INSERT INTO Missing VALUES (1) INSERT INTO T VALUES (1)");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 208);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").toInt(), 0);
}

TEST_F(DialectTest, ConfigurationKeysCompareWithoutCaseAndTrailingBlanks)
{
    ok("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(50), GRUPO nvarchar(20), VALOR nvarchar(255))");
    ok("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE  ', 'DATOS', '15/01/2024')");
    EXPECT_EQ(scalar("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'fechaupdate'").toString(),
              "15/01/2024");
    auto r = ok("UPDATE TA_CONFIGURACION SET VALOR = '22/01/2024' WHERE CLAVE = 'FechaUpdate'");
    EXPECT_EQ(r.recordsAffected, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE IN ('FECHAUPDATE')").toInt(), 1);
    // accents still count, as with the family's collation
    ok("INSERT INTO TA_CONFIGURACION (CLAVE) VALUES ('AÑO')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'año'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE = 'ano'").toInt(), 0);
}

TEST_F(DialectTest, TriggerSurvivesDisableAndEnableAndFiresAgain)
{
    ok("CREATE TABLE T (id int, n int)");
    ok("CREATE TABLE LOG (id int)");
    ok("CREATE TRIGGER TRG_T ON dbo.T FOR INSERT AS\nSET NOCOUNT ON\nINSERT INTO LOG (id) SELECT id FROM "
       "inserted");
    ok("INSERT INTO T (id, n) VALUES (1, 0)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 1);

    ok("DISABLE TRIGGER TRG_T ON T");
    EXPECT_EQ(scalar("SELECT OBJECTPROPERTY(OBJECT_ID('TRG_T'), 'ExecIsTriggerDisabled')").toInt(), 1);
    ok("INSERT INTO T (id, n) VALUES (2, 0)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE name = 'trg_t' AND xtype = 'TR'").toInt(), 1);

    ok("ALTER TABLE T ENABLE TRIGGER ALL");
    ok("INSERT INTO T (id, n) VALUES (3, 0)");
    EXPECT_EQ(scalar("SELECT MAX(id) FROM LOG").toInt(), 3);
}

TEST_F(DialectTest, MultiEventTriggerUsesTheRowsOfEachEvent)
{
    ok("CREATE TABLE T (id int, n int)");
    ok("CREATE TABLE AUD (id int, n int, what nvarchar(3))");
    ok("CREATE TRIGGER TRG_A ON T AFTER INSERT, UPDATE, DELETE AS\n"
       "INSERT INTO AUD SELECT id, n, 'new' FROM inserted\nINSERT INTO AUD SELECT d.id, d.n, 'old' FROM "
       "deleted d");
    ok("INSERT INTO T VALUES (1, 5)");
    ok("UPDATE T SET n = 6");
    ok("DELETE T WHERE id = 1");
    EXPECT_EQ(scalar("SELECT STRING_AGG(what+CAST(n AS varchar(9)), ',') WITHIN GROUP (ORDER BY what, n) FROM AUD").toString(), "new5,new6,old5,old6");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysobjects WHERE xtype = 'TR'").toInt(), 1);
    ok("DROP TRIGGER dbo.TRG_A");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('TRG_A')").isNull());
}

// An empty table made again by a column added keeps its id: OBJECT_ID, in the same batch, gives the id the
// catalogue lists.
TEST_F(DialectTest, ObjectIdOfATableMadeAgainByAColumnAdded)
{
    ok("CREATE TABLE t_Vacia (id int)\n"
       "ALTER TABLE T_VACIA ADD n int NULL\n"
       "IF OBJECT_ID('dbo.t_vacia','U') <> (SELECT id FROM sysobjects WHERE name = 'T_Vacia') "
       "RAISERROR('moved', 16, 1)");
    EXPECT_EQ(scalar("SELECT xtype FROM sysobjects WHERE id = OBJECT_ID('[T_VACIA]')").toString().trimmed(), "U");
}

TEST_F(DialectTest, CatalogueSeesTablesViewsTriggersAndRecordedProcedures)
{
    ok("CREATE TABLE MA_CUENTAS (Cuenta nvarchar(20), Nombre nvarchar(50))");
    ok("CREATE VIEW dbo.VT_CUENTAS AS SELECT TOP 100 PERCENT Cuenta FROM dbo.MA_CUENTAS ORDER BY Cuenta");
    ok("CREATE TRIGGER TRG_C ON MA_CUENTAS FOR DELETE AS DELETE FROM MA_CUENTAS WHERE 1 = 0");
    ok("CREATE PROCEDURE dbo.SP_X @a int AS\nBEGIN\n  SELECT @a\nEND");
    ok("CREATE FUNCTION dbo.FN_X (@a int) RETURNS int AS BEGIN RETURN @a END");

    struct Case {
        const char* name;
        const char* xtype;
        const char* property;
    };
    for (const Case& c : {Case{"ma_cuentas", "U", "IsUserTable"}, Case{"[dbo].[VT_CUENTAS]", "V", "IsView"},
                          Case{"dbo.TRG_C", "TR", "IsTrigger"}, Case{"SP_X", "P", "IsProcedure"},
                          Case{"FN_X", "FN", "IsScalarFunction"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(scalar(QStringLiteral("SELECT OBJECT_ID(N'%1')").arg(c.name)).isNull());
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT OBJECTPROPERTY(OBJECT_ID('%1'), N'%2')").arg(c.name, c.property))
                .toInt(),
            1);
        EXPECT_EQ(
            scalar(QStringLiteral(
                       "SELECT COUNT(*) FROM dbo.sysobjects WHERE id = OBJECT_ID('%1') AND xtype = '%2'")
                       .arg(c.name, c.xtype))
                .toInt(),
            1);
    }
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('MA_CUENTAS', 'V')").isNull());
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('NADA')").isNull());
    // The answer kept for a constant name still meets each row's own type; another database's name is none
    // on every row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dbo.sysobjects WHERE OBJECT_ID('MA_CUENTAS', xtype) IS NOT NULL")
                  .toInt(),
              1);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM dbo.sysobjects WHERE OBJECT_ID('OTRA.dbo.MA_CUENTAS') IS NULL").toInt(),
        scalar("SELECT COUNT(*) FROM dbo.sysobjects").toInt());
    // A name that changes from row to row is looked up for each row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dbo.sysobjects WHERE OBJECT_ID(name) = id").toInt(),
              scalar("SELECT COUNT(*) FROM dbo.sysobjects").toInt());
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE'").toInt(), 1);
    EXPECT_EQ(
        scalar(
            "SELECT CHARACTER_MAXIMUM_LENGTH FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'ma_cuentas' "
            "AND COLUMN_NAME = 'NOMBRE'")
            .toInt(),
        50);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM syscolumns WHERE id = OBJECT_ID('MA_CUENTAS')").toInt(), 2);

    // the classic guard of generated scripts
    ok("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[SP_X]') and OBJECTPROPERTY(id, "
       "N'IsProcedure') = 1) drop procedure [dbo].[SP_X]");
    EXPECT_TRUE(scalar("SELECT OBJECT_ID('SP_X')").isNull());
    EXPECT_EQ(native("CREATE PROCEDURE FN_X AS SELECT 1"), 2714);
    EXPECT_EQ(native("EXEC FN_X"), 201); // a function runs by EXEC too; @a has no value
    EXPECT_EQ(native("EXEC SP_NOPE"), 2812);
}

TEST_F(DialectTest, IfElseAndBlocks)
{
    ok("IF OBJECT_ID('dbo.V_MV_PreciosSnapshot','U') IS NULL BEGIN CREATE TABLE dbo.V_MV_PreciosSnapshot (Id "
       "INT "
       "IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MV_PreciosSnapshot PRIMARY KEY, Transmision INT NOT NULL, "
       "FechaHora "
       "DATETIME NOT NULL CONSTRAINT DF_V_MV_PreciosSnapshot_FechaHora DEFAULT (GETDATE()), IdArticulo "
       "NVARCHAR(25) NOT "
       "NULL) CREATE INDEX IX_V_MV_PreciosSnapshot_Transmision ON dbo.V_MV_PreciosSnapshot (Transmision, "
       "IdArticulo) "
       "END");
    ok("INSERT INTO V_MV_PreciosSnapshot (Transmision, IdArticulo) VALUES (1, 'A')");
    EXPECT_EQ(scalar("SELECT Id FROM V_MV_PreciosSnapshot").toInt(), 1);
    EXPECT_TRUE(scalar("SELECT FechaHora FROM V_MV_PreciosSnapshot").toString().startsWith("20"));
    // second run: the guard skips the block
    ok("IF OBJECT_ID('dbo.V_MV_PreciosSnapshot','U') IS NULL BEGIN CREATE TABLE dbo.V_MV_PreciosSnapshot (Id "
       "INT) END");

    ok("CREATE TABLE TA_MENU (MENU nvarchar(10), CLAVE nvarchar(10))");
    const QString guarded = "IF NOT EXISTS(SELECT * FROM TA_MENU WHERE CLAVE = 'D6060')  INSERT INTO TA_MENU "
                            "(MENU,CLAVE)    VALUES('KEST','D6060')";
    ok(guarded);
    ok(guarded);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TA_MENU").toInt(), 1);
    ok("IF EXISTS (SELECT 1 FROM TA_MENU WHERE CLAVE = 'nada') DELETE TA_MENU ELSE BEGIN UPDATE TA_MENU SET "
       "MENU = 'X' "
       "END");
    EXPECT_EQ(scalar("SELECT MENU FROM TA_MENU").toString(), "X");
}

TEST_F(DialectTest, AddedNullableColumnWithDefaultLeavesExistingRowsNull)
{
    ok("CREATE TABLE MV_ASIENTOS (id int)");
    ok("INSERT INTO MV_ASIENTOS VALUES (1)");
    ok("ALTER TABLE dbo.MV_ASIENTOS ADD Conciliado bit Null  CONSTRAINT DF_MV_ASIENTOS_Conciliado DEFAULT "
       "(0)");
    ok("ALTER TABLE dbo.MV_ASIENTOS ADD Marca bit Not Null  CONSTRAINT DF_MV_ASIENTOS_Marca DEFAULT (1)");
    ok("INSERT INTO MV_ASIENTOS (id) VALUES (2)");
    EXPECT_TRUE(scalar("SELECT Conciliado FROM MV_ASIENTOS WHERE id = 1").isNull());
    EXPECT_EQ(scalar("SELECT Conciliado FROM MV_ASIENTOS WHERE id = 2").toInt(), 0);
    EXPECT_EQ(scalar("SELECT Marca FROM MV_ASIENTOS WHERE id = 1").toInt(), 1);
    EXPECT_EQ(native("ALTER TABLE dbo.MV_ASIENTOS ADD Conciliado bit Null"), 2705);
    EXPECT_EQ(native("ALTER TABLE dbo.MV_ASIENTOS ADD Otro int Not Null"), 4901);
}

namespace {

// What a table shows after its columns were added: each column's declaration and every row's values.
QStringList tableShape(dialect::SqliteTsql& tsql, const QString& table, const QString& connection)
{
    QStringList out;
    // the declarations as SQLite holds them, past the layer
    QSqlQuery info(QSqlDatabase::database(connection, false));
    EXPECT_TRUE(info.exec(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                         "pragma_table_info('%1') ORDER BY cid")
                              .arg(table)))
        << info.lastError().text().toStdString();
    while (info.next())
        out << QStringLiteral("column %1 %2 %3 %4 %5")
                   .arg(info.value(0).toString(), info.value(1).toString(), info.value(2).toString(),
                        info.value(3).isNull() ? QStringLiteral("-") : info.value(3).toString(),
                        info.value(4).toString());
    auto rows = tsql.execute(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table));
    EXPECT_TRUE(rows.ok) << rows.error.description.toStdString();
    while (rows.ok && rows.rows->next()) {
        QStringList values;
        for (int i = 0; i < rows.rows->record().count(); ++i)
            values << (rows.rows->value(i).isNull() ? QStringLiteral("NULL")
                                                    : rows.rows->value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Rows enough that a table's text is edited in place, not the table made again with them (ids from 1000).
QString manyRows(const char* table, const char* columns = "id", const char* values = "@i")
{
    return QStringLiteral(
               "DECLARE @i int\nSET @i=1000\nWHILE @i<1200 BEGIN\n  INSERT INTO %1 (%2) VALUES (%3)\n"
               "  SET @i=@i+1\nEND")
        .arg(QLatin1String(table), QLatin1String(columns), QLatin1String(values));
}

} // namespace

// The column additions of an update step to one table arrive as one ALTER TABLE: they must leave the table
// exactly as the same additions one at a time would, rows and triggers included.
TEST_F(DialectTest, SeveralColumnsInOneAddMatchTheSameColumnsAddedOneByOne)
{
    const QStringList columns{
        "Nota nvarchar(30) Null ",
        "Conciliado bit Null  CONSTRAINT DF_%1_Conciliado DEFAULT (0)",
        "Marca bit Not Null  CONSTRAINT DF_%1_Marca DEFAULT (1)",
        "Codigo nvarchar(4) Not Null  CONSTRAINT DF_%1_Codigo DEFAULT ('   1')",
        "Importe money Null  CONSTRAINT DF_%1_Importe DEFAULT ((-2.5))",
        "Nulo int Null  CONSTRAINT DF_%1_Nulo DEFAULT (Null)",
    };
    for (const QString table : {"UNO", "JUNTOS"}) {
        ok(QStringLiteral("CREATE TABLE %1 (id int NOT NULL PRIMARY KEY, n int)").arg(table));
        ok(QStringLiteral("CREATE TABLE LOG_%1 (id int)").arg(table));
        ok(QStringLiteral("CREATE TRIGGER TRG_%1 ON %1 FOR UPDATE AS INSERT INTO LOG_%1 (id) SELECT id FROM "
                          "inserted")
               .arg(table));
        ok(QStringLiteral("INSERT INTO %1 (id, n) VALUES (1, 10)").arg(table));
        ok(QStringLiteral("INSERT INTO %1 (id, n) VALUES (2, NULL)").arg(table));
    }
    for (const QString& c : columns)
        ok(QStringLiteral("ALTER TABLE dbo.UNO ADD ") + QString(c).replace("%1", "UNO"));
    QStringList together;
    for (const QString& c : columns)
        together << QString(c).replace("%1", "JUNTOS");
    ok(QStringLiteral("ALTER TABLE dbo.JUNTOS ADD ") + together.join(QStringLiteral(", ")));
    for (const QString table : {"UNO", "JUNTOS"}) {
        ok(QStringLiteral("INSERT INTO %1 (id) VALUES (3)").arg(table));
        ok(QStringLiteral("UPDATE %1 SET n = 7 WHERE id = 1").arg(table));
    }
    const QStringList one = tableShape(*tsql_, "UNO", connection_);
    EXPECT_EQ(one.size(), 8 + 3);
    EXPECT_EQ(tableShape(*tsql_, "JUNTOS", connection_), one);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG_JUNTOS").toInt(),
              scalar("SELECT COUNT(*) FROM LOG_UNO").toInt());
    EXPECT_EQ(sqliteScalar("SELECT integrity_check FROM pragma_integrity_check").toString(), "ok");
}

TEST_F(DialectTest, SeveralColumnsInOneAddChangeTheSchemaOnce)
{
    ok("CREATE TABLE T (id int)");
    ok("INSERT INTO T VALUES (1)");
    ok(manyRows("T"));
    const int before = sqliteScalar("SELECT schema_version FROM pragma_schema_version").toInt();
    ok("ALTER TABLE dbo.T ADD a int Null , b bit Not Null  CONSTRAINT DF_T_b DEFAULT (0), c nvarchar(9) Null "
       " "
       "CONSTRAINT DF_T_c DEFAULT ('x')");
    EXPECT_EQ(sqliteScalar("SELECT schema_version FROM pragma_schema_version").toInt(), before + 1);
    EXPECT_TRUE(scalar("SELECT c FROM T").isNull());
    EXPECT_EQ(scalar("SELECT b FROM T").toInt(), 0);
}

// As on SQL Server, one column that cannot be added leaves the others out too.
TEST_F(DialectTest, SeveralColumnsInOneAddAreAllOrNone)
{
    struct Case {
        const char* name;
        const char* columns;
        int native;
    };
    const Case cases[] = {
        {"a column that is there", "a int Null , n int Null ", 2705},
        {"the same new column twice", "a int Null , a bit Null ", 2705},
        {"NOT NULL without a default on rows", "a int Null , b int Not Null ", 4901},
    };
    for (const Case& c : cases) {
        ok("CREATE TABLE T (id int, n int)");
        ok("INSERT INTO T VALUES (1, 2)");
        EXPECT_EQ(native(QStringLiteral("ALTER TABLE dbo.T ADD ") + c.columns), c.native) << c.name;
        EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM pragma_table_info('T')").toInt(), 2) << c.name;
        ok("DROP TABLE T");
    }
}

// The column additions of an update step to several tables arrive as one batch of ALTER TABLE statements:
// one schema change for them all, with the tables as the same statements one at a time leave them.
TEST_F(DialectTest, ABatchOfColumnAdditionsToSeveralTablesChangesTheSchemaOnce)
{
    for (const QString prefix : {"UNO", "LOTE"}) {
        for (const QString suffix : {"_A", "_B"}) {
            const QString table = prefix + suffix;
            // the second table's key is a table constraint: new columns go before it
            ok(QString(suffix == QLatin1String("_A") ? "CREATE TABLE %1 (id int NOT NULL PRIMARY KEY, n int)"
                                                     : "CREATE TABLE %1 (id int NOT NULL, n int, CONSTRAINT "
                                                       "PK_%1 PRIMARY KEY (id))")
                   .arg(table));
            ok(QStringLiteral("CREATE TABLE LOG_%1 (id int)").arg(table));
            ok(QStringLiteral("CREATE TRIGGER TRG_%1 ON %1 FOR UPDATE AS INSERT INTO LOG_%1 (id) SELECT id "
                              "FROM inserted")
                   .arg(table));
            ok(QStringLiteral("INSERT INTO %1 (id, n) VALUES (1, 10)").arg(table));
        }
    }
    // the statements of the batch; %1 is the table prefix
    const QStringList statements{
        "ALTER TABLE dbo.%1_A ADD Nota nvarchar(30) Null , Conciliado bit Null  CONSTRAINT DF_%1_A_C DEFAULT "
        "(0)",
        "ALTER TABLE dbo.%1_B ADD Marca bit Not Null  CONSTRAINT DF_%1_B_M DEFAULT (1)",
        "ALTER TABLE dbo.%1_A ADD Codigo nvarchar(4) Not Null  CONSTRAINT DF_%1_A_K DEFAULT ('   1')",
        "ALTER TABLE dbo.%1_B ADD Importe money Null  CONSTRAINT DF_%1_B_I DEFAULT ((-2.5))",
    };
    for (const QString& st : statements)
        ok(QString(st).arg("UNO"));
    QStringList batch;
    for (const QString& st : statements)
        batch << QString(st).arg("LOTE");
    ok(batch.join(QStringLiteral(";\n")));
    for (const QString table : {"UNO_A", "UNO_B", "LOTE_A", "LOTE_B"}) {
        ok(QStringLiteral("INSERT INTO %1 (id) VALUES (2)").arg(table));
        ok(QStringLiteral("UPDATE %1 SET n = 7 WHERE id = 1").arg(table));
    }
    for (const QString suffix : {"_A", "_B"}) {
        const QStringList one = tableShape(*tsql_, QStringLiteral("UNO") + suffix, connection_);
        EXPECT_EQ(tableShape(*tsql_, QStringLiteral("LOTE") + suffix, connection_), one);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_LOTE%1").arg(suffix)).toInt(),
                  scalar(QStringLiteral("SELECT COUNT(*) FROM LOG_UNO%1").arg(suffix)).toInt());
    }
    EXPECT_EQ(tableShape(*tsql_, "UNO_A", connection_).size(), 5 + 2);
    EXPECT_EQ(sqliteScalar("SELECT integrity_check FROM pragma_integrity_check").toString(), "ok");
    // Without triggers to set aside for the NULL pass, the schema version moves once for the tables edited in
    // place (an empty one, or one of a few rows, is made again).
    ok("CREATE TABLE C (id int)");
    ok("CREATE TABLE D (id int NOT NULL, k int NOT NULL, PRIMARY KEY (id, k), CHECK (k > 0))");
    ok("INSERT INTO C VALUES (1)");
    ok("INSERT INTO D VALUES (5, 5)");
    ok(manyRows("C"));
    ok(manyRows("D", "id, k", "@i, @i"));
    const int before = sqliteScalar("SELECT schema_version FROM pragma_schema_version").toInt();
    ok("ALTER TABLE dbo.C ADD a int Null , b bit Null  CONSTRAINT DF_C_b DEFAULT (1);\n"
       "ALTER TABLE dbo.D ADD c nvarchar(5) Not Null  CONSTRAINT DF_D_c DEFAULT ('x')");
    EXPECT_EQ(sqliteScalar("SELECT schema_version FROM pragma_schema_version").toInt(), before + 1);
    EXPECT_TRUE(scalar("SELECT b FROM C").isNull());
    ok("INSERT INTO D (id, k) VALUES (1, 1)");
    EXPECT_EQ(scalar("SELECT c FROM D").toString(), "x");
    EXPECT_EQ(native("INSERT INTO D (id, k) VALUES (1, 1)"), 2627);
    EXPECT_NE(native("INSERT INTO D (id, k) VALUES (2, 0)"), 0);
}

// When one statement of such a batch fails, the batch runs as written: what went in before it stays, its
// error is the batch's, and the statements after it run unless the error ends the batch.
TEST_F(DialectTest, ABatchOfColumnAdditionsWithAFailingStatementRunsAsWritten)
{
    struct Case {
        const char* name;
        const char* second;
        int native;
        int columnsOfC;
    };
    const Case cases[] = {
        {"a column that is there", "ALTER TABLE dbo.B ADD n int Null ", 2705, 3},
        {"NOT NULL without a default on rows", "ALTER TABLE dbo.B ADD x int Not Null ", 4901, 3},
        {"no such table", "ALTER TABLE dbo.NADA ADD x int Null ", 4902, 3},
        {"the first table's column again", "ALTER TABLE dbo.A ADD a bit Null ", 2705, 3},
    };
    for (const Case& c : cases) {
        for (const char* t : {"A", "B", "C"}) {
            ok(QStringLiteral("CREATE TABLE %1 (id int, n int)").arg(t));
            ok(QStringLiteral("INSERT INTO %1 VALUES (1, 2)").arg(t));
        }
        EXPECT_EQ(native(QStringLiteral("ALTER TABLE dbo.A ADD a int Null ;\n") + c.second +
                         QStringLiteral(";\nALTER TABLE dbo.C ADD c int Null ")),
                  c.native)
            << c.name;
        EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM pragma_table_info('A')").toInt(), 3) << c.name;
        EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM pragma_table_info('B')").toInt(), 2) << c.name;
        EXPECT_EQ(sqliteScalar("SELECT COUNT(*) FROM pragma_table_info('C')").toInt(), c.columnsOfC) << c.name;
        for (const char* t : {"A", "B", "C"})
            ok(QStringLiteral("DROP TABLE %1").arg(t));
    }
}

TEST_F(DialectTest, AddConstraintFormsOfThePerceptionTable)
{
    ok("CREATE TABLE [dbo].[V_TA_Percepcion] ([idPercepcion] [nvarchar] (4) NOT NULL ,[Descripcion] "
       "[nvarchar] (100) NOT "
       "NULL ,[MinimoNoImponible] [money] NULL ,[Percepcion] [int] NOT NULL ,[IVA] [bit] NOT NULL) ON "
       "[PRIMARY]");
    ok("INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion, IVA) VALUES ('P1', 'x', 1, 1)");
    ok("ALTER TABLE [dbo].[V_TA_Percepcion] WITH NOCHECK ADD CONSTRAINT "
       "[DF_V_TA_Percepciones_MinimoNoImponible] DEFAULT (0) FOR [MinimoNoImponible],CONSTRAINT "
       "[DF_V_TA_Percepcion_IVA] DEFAULT (0) FOR [IVA],CONSTRAINT [PK_V_TA_Percepciones] PRIMARY KEY  "
       "NONCLUSTERED([idPercepcion])  ON [PRIMARY]");
    ok("INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion) VALUES ('P2', 'y', 2)");
    EXPECT_EQ(scalar("SELECT IVA FROM V_TA_Percepcion WHERE idPercepcion = 'P2'").toInt(), 0);
    EXPECT_EQ(scalar("SELECT MinimoNoImponible FROM V_TA_Percepcion WHERE idPercepcion = 'P2'").toInt(), 0);
    EXPECT_TRUE(scalar("SELECT MinimoNoImponible FROM V_TA_Percepcion WHERE idPercepcion = 'P1'").isNull());
    EXPECT_EQ(
        native("INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion) VALUES ('p1 ', 'z', 3)"),
        2627);
    ok("ALTER TABLE V_TA_Percepcion DROP CONSTRAINT DF_V_TA_Percepcion_IVA");
    EXPECT_EQ(
        native("INSERT INTO V_TA_Percepcion (idPercepcion, Descripcion, Percepcion) VALUES ('P3', 'y', 2)"),
        515);
}

TEST_F(DialectTest, TruncateFiresNoTriggerAndRestartsIdentity)
{
    ok("CREATE TABLE T (Id INT IDENTITY(1,1), n int)");
    ok("CREATE TABLE LOG (n int)");
    ok("CREATE TRIGGER TRG_D ON T FOR DELETE AS INSERT INTO LOG SELECT n FROM deleted");
    ok("INSERT INTO T (n) VALUES (1) INSERT INTO T (n) VALUES (2)");
    ok("TRUNCATE TABLE dbo.T");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 0);
    ok("INSERT INTO T (n) VALUES (3)");
    EXPECT_EQ(scalar("SELECT Id FROM T").toInt(), 1);
    ok("DELETE FROM T");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 1);
}

TEST_F(DialectTest, UpdateFromJoinsOnTheTarget)
{
    ok("CREATE TABLE A (id int, x int)");
    ok("CREATE TABLE B (id int, y int)");
    ok("INSERT INTO A VALUES (1, 0) INSERT INTO A VALUES (2, 0) INSERT INTO B VALUES (1, 7)");
    auto r = ok("UPDATE A SET A.x = B.y FROM A INNER JOIN B ON A.id = B.id");
    EXPECT_EQ(r.recordsAffected, 1);
    EXPECT_EQ(scalar("SELECT SUM(x) FROM A").toInt(), 7);
    ok("UPDATE a SET x = b.y + 1 FROM B b, A a WHERE a.id = b.id");
    EXPECT_EQ(scalar("SELECT x FROM A WHERE id = 1").toInt(), 8);
}

TEST_F(DialectTest, ErrorsCarrySqlServerNumbersAndTheStatement)
{
    ok("CREATE TABLE T (a int NOT NULL PRIMARY KEY)");
    ok("CREATE INDEX IX_T ON T (a)");
    struct Case {
        const char* tsql;
        int native;
    };
    for (const Case& c :
         {Case{"SELECT * FROM NADA", 208}, Case{"CREATE TABLE T (b int)", 2714},
          Case{"CREATE INDEX IX_T ON T (a)", 1913}, Case{"SELECT nada FROM T", 207},
          Case{"INSERT INTO T VALUES (NULL)", 515}, Case{"SELEC 1", 2812}, Case{"DROP TABLE NADA", 3701},
          Case{"DROP VIEW NADA", 3701}, Case{"COMMIT TRANSACTION", 3902}, Case{"ROLLBACK TRAN", 3903},
          // a missing column is no text to index
          Case{"CREATE INDEX IX_T2 ON dbo.T ([nada])", 207}}) {
        auto r = tsql_->execute(c.tsql);
        EXPECT_FALSE(r.ok) << c.tsql;
        EXPECT_EQ(r.error.native, c.native) << c.tsql << " " << r.error.description.toStdString();
        EXPECT_EQ(r.error.statement, QString::fromUtf8(c.tsql));
    }
    ok("INSERT INTO T VALUES (1)");
    EXPECT_EQ(native("INSERT INTO T VALUES (1)"), 2627);
}

TEST_F(DialectTest, FunctionsOfTheFormsMet)
{
    struct Case {
        const char* expr;
        QVariant expected;
    };
    for (const Case& c : {
             Case{"LEN('ab  ')", 2},
             Case{"CHARINDEX('b', 'ABC')", 2},
             Case{"LEFT('abcd', 2) + RIGHT('abcd', 1)", "abd"},
             Case{"CONVERT(varchar(10), '2024-01-15T10:20:30.000', 103)", "15/01/2024"},
             Case{"CONVERT(int, ' 42 ')", 42},
             Case{"CAST('12.345' AS money)", 12.345},
             Case{"DATEADD(month, 1, '2024-01-31T00:00:00')", "2024-02-29T00:00:00.000"},
             Case{"DATEDIFF(day, '2024-01-01', '2024-03-01')", 60},
             Case{"YEAR(CONVERT(datetime, '01/10/2023', 103))", 2023},
             Case{"SERVERPROPERTY('Edition')", "SQLite embedded"},
             Case{"SYSTEM_USER", "sa"},
             Case{"DB_NAME()", "EMPRESA"},
             Case{"ISNULL(NULL, 'x')", "x"},
         }) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT %1").arg(c.expr)).toString(), c.expected.toString())
            << c.expr;
    }
    EXPECT_FALSE(scalar("SELECT SERVERPROPERTY('productversion')").toString().isEmpty());
    EXPECT_EQ(
        scalar("SELECT CASE WHEN OBJECT_ID('dbo.NADA','U') IS NULL THEN 0 ELSE 1 END AS Existe").toInt(), 0);
}

TEST_F(DialectTest, OtherDatabasesOfTheServerAreReachedByName)
{
    ok("CREATE DATABASE OTRADB");
    EXPECT_EQ(native("CREATE DATABASE otradb"), 1801);
    {
        // give the other database a table through its own connection
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(dir_.file("OTRADB.sqlite"));
        ASSERT_TRUE(other.open());
        dialect::SqliteTsql t(other, {dir_.path(), "OTRADB", "sa"});
        ASSERT_TRUE(t.install(nullptr));
        ASSERT_TRUE(t.execute("CREATE TABLE TABLA (a int) INSERT INTO TABLA VALUES (5)").ok);
    }
    QSqlDatabase::removeDatabase("other");
    EXPECT_EQ(scalar("SELECT a FROM OTRADB.dbo.TABLA").toInt(), 5);
    EXPECT_EQ(native("SELECT * FROM NOEXISTE.dbo.TABLA"), 208);
    EXPECT_FALSE(QFile::exists(dir_.file("NOEXISTE.sqlite")));
}

TEST_F(DialectTest, ServerPrincipalsKeepSqlServerErrorNumbers)
{
    ok("EXEC  sp_addlogin N'juan', 'secreto', 'EMPRESA','Spanish'");
    auto dup = tsql_->execute("EXEC  sp_addlogin N'JUAN', 'otro', 'EMPRESA','Spanish'");
    EXPECT_EQ(dup.error.native, 15025);
    EXPECT_FALSE(dup.error.statement.contains("otro"));
    EXPECT_EQ(native("EXEC  sp_addlogin N'ana', 'x', 'BQ_ESTADISTICAS','Spanish'"), 15010);
    ok(" EXEC sp_addsrvrolemember N'juan', sysadmin EXEC sp_addsrvrolemember N'juan',  setupadmin");
    EXPECT_EQ(native("EXEC sp_addsrvrolemember N'juan', nadaadmin"), 15402);
    ok(" EXEC sp_grantdbaccess @loginame = 'juan' , @name_in_db ='juan'");
    EXPECT_EQ(native(" EXEC sp_grantdbaccess @loginame = 'juan' , @name_in_db ='juan'"), 15023);
    ok(" EXEC sp_addrolemember N'db_accessadmin', N'juan' EXEC sp_addrolemember N'db_owner', N'juan'");
    EXPECT_EQ(native("EXEC sp_addrolemember N'db_owner', N'pedro'"), 15410);
    EXPECT_TRUE(dialect::verifyLogin({dir_.path(), "EMPRESA", "sa"}, "Juan", "secreto"));
    EXPECT_FALSE(dialect::verifyLogin({dir_.path(), "EMPRESA", "sa"}, "juan", "otro"));
    QFile f(dir_.file("master.sqlite"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secreto"));
    ok("EXEC sp_droplogin 'juan'");
    EXPECT_EQ(native("EXEC sp_droplogin 'juan'"), 15007);
}

// Earlier releases hashed logins' passwords with libsodium's heavier interactive setting; the setting is
// read back from each stored hash, so those logins keep their passwords.
TEST_F(DialectTest, LoginsHashedWithTheEarlierSettingStillVerify)
{
    ok("EXEC sp_addlogin N'antiguo', 'nueva', 'EMPRESA'");
    ASSERT_GE(sodium_init(), 0);
    const QByteArray password("clave de antes");
    char earlier[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(earlier, password.constData(), quint64(password.size()),
                                crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    sqlite3* master = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir_.file("master.sqlite")).constData(), &master), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(master, "UPDATE logins SET password_hash = ?1 WHERE name = 'antiguo'", -1, &st,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_text(st, 1, earlier, -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_changes(master), 1);
    sqlite3_close(master);

    const dialect::ServerContext server{dir_.path(), "EMPRESA", "sa"};
    EXPECT_TRUE(dialect::verifyLogin(server, "ANTIGUO", "clave de antes"));
    EXPECT_FALSE(dialect::verifyLogin(server, "antiguo", "nueva"));
    // A new password is stored with today's setting and verifies as well.
    ok("EXEC sp_password NULL,'otra','antiguo'");
    EXPECT_TRUE(dialect::verifyLogin(server, "antiguo", "otra"));
    EXPECT_FALSE(dialect::verifyLogin(server, "antiguo", "clave de antes"));
}

TEST_F(DialectTest, ExecArgumentsFollowSqlServer)
{
    const dialect::ServerContext server{dir_.path(), "EMPRESA", "sa"};
    // A missing comma is a syntax error of the whole batch: nothing of it runs.
    ok("CREATE TABLE T (a int)");
    auto missing = tsql_->execute("INSERT T (a) VALUES (1);\nEXEC sp_addlogin 'NUEVO3' 'abc'");
    EXPECT_EQ(missing.error.native, 102);
    EXPECT_EQ(missing.error.description, "Incorrect syntax near '***'.");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    EXPECT_FALSE(dialect::verifyLogin(server, "NUEVO3", ""));
    EXPECT_FALSE(dialect::verifyLogin(server, "NUEVO3", "abc"));
    EXPECT_EQ(native("EXEC sp_addlogin 'NUEVO3', 'abc',"), 102);

    // NULL, numbers, DEFAULT and bare words are positional arguments; a bare word is a string.
    ok("EXEC sp_addlogin NUEVO, 'abc'");
    EXPECT_TRUE(dialect::verifyLogin(server, "NUEVO", "abc"));
    ok("EXEC sp_password NULL, 'def', 'NUEVO'");
    EXPECT_TRUE(dialect::verifyLogin(server, "NUEVO", "def"));
    ok("EXEC master..sp_password 'def', ghi, NUEVO");
    EXPECT_TRUE(dialect::verifyLogin(server, "NUEVO", "ghi"));
    ok("EXEC sp_addlogin [OTRO], 12345, DEFAULT");
    EXPECT_TRUE(dialect::verifyLogin(server, "OTRO", "12345"));
}

TEST_F(DialectTest, CatalogueOperationsOfABatchStayWhenALaterOneFailsAndLeaveTheCatalogueFree)
{
    // The operations of a batch share one transaction on the server catalogue: what the batch did around
    // its failure (an unknown login ends only its statement) must still be there, and nothing may keep the
    // catalogue locked afterwards.
    EXPECT_EQ(
        native("EXEC sp_addlogin N'rosa', 'clave', 'EMPRESA' EXEC sp_addsrvrolemember N'rosa', sysadmin "
               "EXEC sp_addsrvrolemember N'nadie', sysadmin EXEC sp_addsrvrolemember N'rosa', diskadmin"),
        15007);
    ok("CREATE TABLE T (a int)");
    ok("EXEC sp_grantdbaccess @loginame = 'rosa' , @name_in_db ='rosa'\nINSERT T (a) VALUES (1);\n"
       "EXEC sp_addrolemember N'db_owner', N'rosa'");
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dir_.file("master.sqlite")).constData(), &h), SQLITE_OK);
    const auto count = [h](const char* sql) {
        sqlite3_stmt* st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM logins WHERE name = 'rosa'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM server_role_members WHERE login = 'rosa'"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_users WHERE name = 'rosa'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM db_role_members WHERE member = 'rosa'"), 1);
    EXPECT_EQ(
        sqlite3_exec(h, "BEGIN IMMEDIATE; DELETE FROM db_role_members; COMMIT;", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(h);
    EXPECT_TRUE(dialect::verifyLogin({dir_.path(), "EMPRESA", "sa"}, "rosa", "clave"));
}

TEST_F(DialectTest, RewritesAreCachedAndRepeatable)
{
    ok("CREATE TABLE T (a int)");
    for (int i = 0; i < 3; ++i)
        ok("INSERT T (a) VALUES (1)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T").toInt(), 3);
}

namespace {
QString integrity(const QString& connection)
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.exec("PRAGMA integrity_check") || !q.next())
        return q.lastError().text();
    return q.value(0).toString();
}
} // namespace

TEST_F(DialectTest, DroppingAKeyDeclaredInCreateTableRebuildsTheTable)
{
    struct Case {
        const char* create;
        const char* constraint;
    };
    for (const Case& c :
         {Case{"CREATE TABLE dbo.Mv_Agenda (ID int NOT NULL, A int NOT NULL, B nvarchar(4) NOT NULL, "
               "CONSTRAINT PK_Mv_Agenda PRIMARY KEY CLUSTERED (ID) ON [PRIMARY])",
               "PK_Mv_Agenda"},
          Case{"CREATE TABLE Mv_Agenda (ID nvarchar(4) NOT NULL CONSTRAINT PK_Mv_Agenda PRIMARY KEY, A int "
               "NOT NULL, "
               "B nvarchar(4) NOT NULL)",
               "PK_Mv_Agenda"},
          Case{"CREATE TABLE Mv_Agenda (ID int, A int NOT NULL, B nvarchar(4) NOT NULL, CONSTRAINT "
               "UQ_Mv_Agenda "
               "UNIQUE (ID), CONSTRAINT CK_Mv_Agenda CHECK (A >= 0))",
               "UQ_Mv_Agenda"}}) {
        SCOPED_TRACE(c.create);
        ok(c.create);
        ok("CREATE INDEX IX_Mv_Agenda_B ON Mv_Agenda (B)");
        ok("CREATE TABLE LOG (n int)");
        ok("CREATE TRIGGER TRG_Agenda ON Mv_Agenda FOR INSERT AS INSERT INTO LOG SELECT A FROM inserted");
        ok("INSERT INTO Mv_Agenda (ID, A, B) VALUES (1, 10, '1') INSERT INTO Mv_Agenda (ID, A, B) VALUES (2, "
           "10, '2')");
        ok(QStringLiteral("ALTER TABLE dbo.Mv_Agenda DROP CONSTRAINT %1").arg(c.constraint));
        EXPECT_EQ(integrity(connection_), "ok");
        ok("INSERT INTO Mv_Agenda (ID, A, B) VALUES (1, 11, '1')"); // the key is gone
        ok(QStringLiteral(
               "ALTER TABLE dbo.Mv_Agenda ADD CONSTRAINT %1 PRIMARY KEY CLUSTERED (A,B) ON [PRIMARY]")
               .arg(c.constraint));
        EXPECT_EQ(integrity(connection_), "ok");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM Mv_Agenda").toInt(), 3);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM LOG").toInt(), 3);
        EXPECT_EQ(native("INSERT INTO Mv_Agenda (ID, A, B) VALUES (9, 10, '2')"), 2627);
        EXPECT_FALSE(scalar("SELECT OBJECT_ID('TRG_Agenda')").isNull());
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sysindexes WHERE name = 'IX_Mv_Agenda_B'").toInt(), 1);
        EXPECT_EQ(native(QStringLiteral("ALTER TABLE Mv_Agenda DROP CONSTRAINT NADA")), 3728);
        ok("DROP TABLE Mv_Agenda DROP TABLE LOG");
    }
}

TEST_F(DialectTest, DroppingTheKeyOfAnIdentityKeepsItCounting)
{
    ok("CREATE TABLE S (Id INT IDENTITY(1,1) NOT NULL CONSTRAINT PK_S PRIMARY KEY, Numero int NOT NULL)");
    ok("INSERT INTO S (Numero) VALUES (5) INSERT INTO S (Numero) VALUES (6)");
    ok("ALTER TABLE S DROP CONSTRAINT PK_S");
    ok("ALTER TABLE S ADD CONSTRAINT PK_S PRIMARY KEY CLUSTERED (Numero)");
    ok("INSERT INTO S (Numero) VALUES (7)");
    EXPECT_EQ(integrity(connection_), "ok");
    EXPECT_EQ(scalar("SELECT Id FROM S WHERE Numero = 7").toInt(), 3);
    EXPECT_EQ(native("INSERT INTO S (Numero) VALUES (7)"), 2627);
}

TEST_F(DialectTest, DayFirstTextsAreStoredAsDatesInDateColumns)
{
    ok("CREATE TABLE MV (id int, F DateTime NULL, D date NULL, S smalldatetime NULL, T nvarchar(20) NULL)");
    ok("INSERT INTO MV (id, F, D, S, T) VALUES (1, '22/04/2016', '22/04/2016', '22/04/2016 10:20:40', "
       "'22/04/2016')");
    ok("INSERT INTO dbo.MV VALUES (2, '1/10/2023 14:05', '01/02/2023', NULL, N'x')");
    ok("INSERT INTO MV (id, F) SELECT 3, '05/06/2020 08:09:10'");
    ok("INSERT INTO MV (id, F, D) VALUES (4, '2016-04-22T10:00:00.000', '2016-04-22')");
    ok("UPDATE MV SET D = '31/12/2024', T = '31/12/2024' WHERE id = 2");
    ok("UPDATE m SET m.F = '29/02/2024' FROM MV m WHERE m.id = 3");
    struct Case {
        int id;
        const char* column;
        const char* stored;
    };
    for (const Case& c : {Case{1, "F", "2016-04-22T00:00:00.000"}, Case{1, "D", "2016-04-22"},
                          Case{1, "S", "2016-04-22T10:21:00.000"}, Case{1, "T", "22/04/2016"},
                          Case{2, "F", "2023-10-01T14:05:00.000"}, Case{2, "D", "2024-12-31"},
                          Case{2, "T", "31/12/2024"}, Case{3, "F", "2024-02-29T00:00:00.000"},
                          Case{4, "F", "2016-04-22T10:00:00.000"}, Case{4, "D", "2016-04-22"}}) {
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT %1 FROM MV WHERE id = %2").arg(c.column).arg(c.id)).toString(),
            c.stored)
            << c.id << " " << c.column;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV WHERE F >= '01/10/2023'").toInt(), 2);
    // a text of a date's shape that names no day is out of range (242), any other text no date (241)
    for (const auto& [bad, number] : {std::pair{"INSERT INTO MV (id, F) VALUES (9, '31/02/2016')", 242},
                                      std::pair{"INSERT INTO MV (id, D) VALUES (9, 'mañana')", 241},
                                      std::pair{"UPDATE MV SET F = '22/13/2016'", 242}}) {
        EXPECT_EQ(native(bad), number) << bad;
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MV WHERE id = 9").toInt(), 0);
    EXPECT_EQ(scalar("SELECT F FROM MV WHERE id = 1").toString(), "2016-04-22T00:00:00.000");
}

TEST_F(DialectTest, ComputedTextsCompareWithoutCaseAndTrailingBlanks)
{
    ok("CREATE TABLE TA_USUARIOS (NOMBRE nvarchar(20), CLAVE nvarchar(10), N int)");
    ok("INSERT INTO TA_USUARIOS VALUES ('ANA  ', 'x1', 1) INSERT INTO TA_USUARIOS VALUES (' Bea', 'X2', 2) "
       "INSERT INTO TA_USUARIOS VALUES ('carlos', 'x3', 3) INSERT INTO TA_USUARIOS VALUES (NULL, 'x4', 4)");
    struct Case {
        const char* condition;
        int rows;
    };
    for (const Case& c :
         {Case{"LTRIM(RTRIM(NOMBRE)) = 'ana'", 1}, Case{"RTRIM(NOMBRE) <> 'ANA'", 2},
          Case{"'ana' = LTRIM(NOMBRE)", 1}, Case{"SUBSTRING(NOMBRE, 1, 3) = 'ana'", 1},
          Case{"LEFT(NOMBRE, 3) = 'ana' OR RIGHT(NOMBRE, 3) = 'LOS'", 2},
          Case{"REPLACE(NOMBRE, ' ', '') = 'bea'", 1}, Case{"ISNULL(NOMBRE, '') = 'CARLOS'", 1},
          Case{"COALESCE(NOMBRE, CLAVE) = 'X4 '", 1}, Case{"CAST(CLAVE AS varchar(5)) = 'X1'", 1},
          Case{"CONVERT(nvarchar(10), CLAVE) IN ('X1', 'x2')", 2},
          Case{"LTRIM(RTRIM(NOMBRE)) NOT IN ('ana', 'BEA')", 1}, Case{"RTRIM(NOMBRE) + CLAVE = 'anaX1'", 1},
          Case{"'x' + CLAVE = 'XX2'", 1}, Case{"LTRIM(NOMBRE) LIKE 'bea%'", 1},
          Case{"UPPER(NOMBRE) = 'carlos' AND N = 3", 1}}) {
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM TA_USUARIOS WHERE %1").arg(c.condition)).toInt(),
            c.rows)
            << c.condition;
    }
    EXPECT_EQ(
        scalar("IF EXISTS (SELECT 1 FROM TA_USUARIOS WHERE LTRIM(NOMBRE) = 'bea') SELECT 1 ELSE SELECT 0")
            .toInt(),
        1);

    ok("CREATE TABLE T2 (N nvarchar(10))");
    ok("INSERT INTO T2 VALUES ('bob') INSERT INTO T2 VALUES ('Ana') INSERT INTO T2 VALUES ('alex') INSERT "
       "INTO T2 "
       "VALUES ('BOB ')");
    EXPECT_EQ(scalar("SELECT TOP 1 N FROM T2 ORDER BY LTRIM(N)").toString(), "alex");
    EXPECT_EQ(scalar("SELECT TOP 1 N FROM T2 ORDER BY LTRIM(N) DESC, N").toString().trimmed().toLower(),
              "bob");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM (SELECT RTRIM(N) AS k FROM T2 GROUP BY RTRIM(N)) x").toInt(), 3);
}
