#include "AnswerTables.h"

namespace {

// Each DDL form changes what the next statement reads of the schema: the typed values of an INSERT, the
// columns of a SELECT *, a view's columns, a trigger's firing, an index's key.
const DialectTest::ServerAnswer kAfterEachDdl[] = {
    {"CREATE TABLE [dbo].[Cta]([Id] int NOT NULL,[Nota] varchar(10) NULL)", QVariant(), 0},
    {"INSERT INTO Cta(Id,Nota)VALUES(1,'1.5')", QVariant(), 0},
    {"ALTER TABLE [dbo].[Cta] ALTER COLUMN [Nota] int NULL", QVariant(), 245},
    {"alter table Cta add Saldo money null", QVariant(), 0},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Cta'", 3},
    {"INSERT INTO Cta VALUES(2,'x',/* saldo */'2.5')", QVariant(), 0},
    {"SELECT CAST(Saldo*100 AS int) FROM Cta WHERE Id=2", 250},
    {"DROP TABLE Cta", QVariant(), 0},
    {"CREATE TABLE Cta(Id int NOT NULL,Nota int NULL)", QVariant(), 0},
    {"INSERT INTO Cta(Id,Nota)VALUES(1,'1.5')", QVariant(), 245},
    {"INSERT INTO Cta(Id,Nota)VALUES(1,'15')", QVariant(), 0},
    {"EXEC sp_rename 'Cta.Nota', 'Numero', 'COLUMN'", QVariant(), 0},
    {"INSERT INTO Cta(Id,Nota)VALUES(2,3)", QVariant(), 207},
    {"INSERT INTO Cta(Id,Numero)VALUES(2,'1.5')", QVariant(), 245},
    {"EXEC sp_rename 'Cta', 'Cuenta'", QVariant(), 0},
    {"SELECT COUNT(*) FROM Cta", QVariant(), 208},
    {"SELECT SUM(Numero) FROM Cuenta", 15},
    {"CREATE UNIQUE INDEX IX_Cuenta_Id ON Cuenta(Id)", QVariant(), 0},
    {"INSERT INTO Cuenta(Id,Numero)VALUES(1,1)", QVariant(), 2601},
    {"DROP INDEX Cuenta.IX_Cuenta_Id", QVariant(), 0},
    {"INSERT INTO Cuenta(Id,Numero)VALUES(1,1)", QVariant(), 0},
    {"CREATE VIEW VCuenta AS SELECT Id FROM Cuenta", QVariant(), 0},
    {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='VCuenta'", 1},
    {"ALTER VIEW VCuenta AS SELECT Id,Numero,Id*2 AS Doble FROM Cuenta", QVariant(), 0},
    {"SELECT MAX(Doble) FROM VCuenta", 2},
    {"DROP VIEW VCuenta", QVariant(), 0},
    {"SELECT COUNT(*) FROM VCuenta", QVariant(), 208},
    {"CREATE TABLE Bitacora(Id int NULL)", QVariant(), 0},
    {"CREATE TRIGGER TrCuenta ON Cuenta FOR INSERT AS INSERT INTO Bitacora(Id) SELECT Id FROM inserted",
     QVariant(), 0},
    {"INSERT INTO Cuenta(Id,Numero)VALUES(7,7)", QVariant(), 0},
    {"SELECT COUNT(*) FROM Bitacora", 1},
    {"DROP TRIGGER TrCuenta", QVariant(), 0},
    {"INSERT INTO Cuenta(Id,Numero)VALUES(8,8)", QVariant(), 0},
    {"SELECT COUNT(*) FROM Bitacora", 1},
};

// A nullable column added with a default to a table with rows: the rows there stay NULL through whatever
// reads or writes them after, the default drops and is bound again, the column is renamed or retyped; new
// rows get the default; WITH VALUES and NOT NULL give the rows there the default.
const DialectTest::BatchAnswer kLateDefaults[] = {
    {"CREATE TABLE [dbo].[Cli]([Id] int NOT NULL,[Nom] varchar(10) NULL)"},
    {"INSERT INTO Cli(Id,Nom)VALUES(1,'a')\nINSERT INTO Cli(Id,Nom)VALUES(2,'b')"},
    {"alter table dbo.Cli add Saldo money NULL constraint DF_Cli_Saldo default ((0)),\n Tipo char(1) null "
     "DEFAULT 'x', Neg int NULL DEFAULT -1, Pais char(2) NULL DEFAULT('AR') WITH VALUES"},
    {"ALTER TABLE [dbo].[Cli] ADD [Alta] int NOT NULL /* the rows there get it */ DEFAULT (7)"},
    {"SELECT COUNT(*) FROM Cli WHERE Saldo IS NULL AND Tipo IS NULL AND Neg IS NULL AND Pais='AR' AND Alta=7",
     "2"},
    {"INSERT INTO Cli(Id)VALUES(3)"},
    {"SELECT CAST(Saldo AS varchar(10))+Tipo+CAST(Neg AS varchar(5))+Pais FROM Cli WHERE Id=3", "0.00x-1AR"},
    {"SELECT COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='Cli' AND COLUMN_NAME='Saldo'",
     "((0))"},
    {"select definition from sys.default_constraints where parent_column_id=4", "('x')"},
    {"CREATE INDEX IX_Cli_Saldo ON Cli(Saldo)"},
    {"SELECT COUNT(*) FROM Cli WITH(NOLOCK) WHERE Saldo IS NULL", "2"},
    {"UPDATE Cli SET Nom='z' WHERE Id=1"},
    {"SELECT COUNT(*) FROM Cli WHERE Saldo IS NULL AND Nom IN('z','b')", "2"},
    {"ALTER TABLE Cli ADD Obs varchar(5) NULL"},
    {"ALTER TABLE Cli DROP CONSTRAINT DF_Cli_Saldo"},
    {"SELECT COUNT(*) FROM sys.default_constraints WHERE name='DF_Cli_Saldo'", "0"},
    {"ALTER TABLE Cli ADD CONSTRAINT DF_Cli_Saldo5 DEFAULT (5) FOR Saldo"},
    {"INSERT INTO Cli(Id)VALUES(4)"},
    {"SELECT CAST(SUM(Saldo) AS int)*10+COUNT(Saldo) FROM Cli", "52"},
    {"EXEC sp_rename 'Cli.Tipo','Clase','COLUMN'"},
    {"SELECT COUNT(*) FROM Cli WHERE Clase IS NULL", "2"},
    {"ALTER TABLE Cli ALTER COLUMN Nom varchar(20) NULL"},
    {"SELECT COUNT(*) FROM Cli WHERE Neg IS NULL", "2"},
    {"SELECT * INTO CliCopia FROM Cli"},
    {"SELECT COUNT(*) FROM CliCopia WHERE Saldo IS NULL AND Clase IS NULL AND Neg IS NULL", "2"},
    {"DELETE FROM Cli WHERE Id>2"},
    {"ALTER TABLE Cli DROP COLUMN Obs"},
    {"SELECT COUNT(*) FROM Cli WHERE Saldo IS NULL AND Clase IS NULL AND Neg IS NULL AND Pais='AR'", "2"},
};

class SchemaReadBackTest : public DialectTest {
protected:
    QString columnsOf(const QString& table)
    {
        return column(
            QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME='%1' "
                           "ORDER BY ORDINAL_POSITION")
                .arg(table));
    }
};

} // namespace

TEST_F(SchemaReadBackTest, EachDdlFormIsSeenByTheNextStatement)
{
    runAnswers(kAfterEachDdl);
}

// The column additions of a step go in as one batch of ALTER TABLE ... ADD statements over several tables, in
// one edit of their texts. One that cannot go in (2705) fails alone: those before it stay, those after it
// run.
TEST_F(SchemaReadBackTest, AFailingAdditionInTheMiddleOfAStepsListFailsAlone)
{
    ok(QStringLiteral("CREATE TABLE A(x int NULL); CREATE TABLE B(y int NULL); CREATE TABLE C(z int NULL)"));
    ok(QStringLiteral("INSERT INTO A VALUES(1); INSERT INTO B VALUES(2); INSERT INTO C VALUES(3)"));
    const auto r = tsql_->execute(
        QStringLiteral("ALTER TABLE dbo.A ADD a1 int Null , A2 bit Not Null CONSTRAINT DF_A_A2 DEFAULT (0);\n"
                       "ALTER TABLE dbo.b ADD Y money Null ;\n"
                       "ALTER TABLE dbo.C ADD c1 varchar(5) Null CONSTRAINT DF_C_c1 DEFAULT ('k');\n"
                       "ALTER TABLE dbo.a ADD a3 int Null"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.native, 2705) << r.error.description.toStdString();
    EXPECT_EQ(columnsOf(QStringLiteral("A")), QStringLiteral("x,a1,A2,a3"));
    EXPECT_EQ(columnsOf(QStringLiteral("B")), QStringLiteral("y"));
    EXPECT_EQ(columnsOf(QStringLiteral("C")), QStringLiteral("z,c1"));
    // the rows there: NULL in a nullable column with a default, the default in a NOT NULL one
    EXPECT_EQ(column(QStringLiteral("SELECT CAST(A2 AS int) FROM A")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("SELECT c1 FROM C")), QStringLiteral("NULL"));
    ok(QStringLiteral("INSERT INTO C(z) VALUES(4)"));
    EXPECT_EQ(column(QStringLiteral("SELECT c1 FROM C WHERE z=4")), QStringLiteral("k"));
}

// Names written in another case than they were made in are one table: its additions go in one edit.
TEST_F(SchemaReadBackTest, AdditionsToOneTableWrittenInOtherCasesGoInTogether)
{
    ok(QStringLiteral("CREATE TABLE [dbo].[MA_Stock]([Id] int NULL)"));
    ok(QStringLiteral("INSERT INTO MA_Stock VALUES(1)"));
    ok(QStringLiteral(
        "ALTER TABLE dbo.ma_stock ADD Cant money Null ;\n"
        "ALTER TABLE dbo.MA_STOCK ADD Fecha datetime Null ;\n"
        "alter table [MA_Stock] add Obs varchar(20) Null CONSTRAINT DF_MA_Stock_Obs DEFAULT ('')"));
    EXPECT_EQ(columnsOf(QStringLiteral("MA_Stock")), QStringLiteral("Id,Cant,Fecha,Obs"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM MA_Stock WHERE Obs IS NULL")).toInt(), 1);
}

// A table another connection changed between two statements is read as it is now by the next one.
TEST_F(SchemaReadBackTest, AChangeByAnotherConnectionIsSeenByTheNextStatement)
{
    ok(QStringLiteral("CREATE TABLE Art(Id int NULL, Precio money NULL)"));
    ok(QStringLiteral("INSERT INTO Art(Id,Precio) VALUES(1,'2.5')"));
    EXPECT_EQ(columnsOf(QStringLiteral("Art")), QStringLiteral("Id,Precio"));
    sqlite3* other = nullptr;
    const QByteArray path = QFile::encodeName(dir_.file(QStringLiteral("EMPRESA.sqlite")));
    ASSERT_EQ(sqlite3_open(path.constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "ALTER TABLE Art ADD COLUMN Stock int", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(columnsOf(QStringLiteral("Art")), QStringLiteral("Id,Precio,Stock"));
    ok(QStringLiteral("INSERT INTO Art VALUES(2,'3',4)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(Stock) FROM Art")).toInt(), 4);
    // the layer's own edit of the table's text starts from the text the other connection left
    ok(QStringLiteral(
        "ALTER TABLE dbo.Art ADD Obs varchar(10) NULL;\nALTER TABLE dbo.Art ADD Activo bit NULL"));
    EXPECT_EQ(columnsOf(QStringLiteral("Art")), QStringLiteral("Id,Precio,Stock,Obs,Activo"));
    ASSERT_EQ(sqlite3_exec(other, "DROP TABLE Art; CREATE TABLE Art(Codigo text)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Art(Id) VALUES(3)")), 207);
    EXPECT_EQ(columnsOf(QStringLiteral("Art")), QStringLiteral("Codigo"));
}

// An empty table takes added columns by being made again from its new text: it keeps its id and its
// objects' ids, its keys, indexes and triggers, and its identity's next value.
TEST_F(SchemaReadBackTest, AnEmptyTableTakesNewColumnsAndKeepsItsObjects)
{
    ok(QStringLiteral("CREATE TABLE [dbo].[Pedido]([Id] int IDENTITY(1,1) NOT NULL,[Cod] varchar(5) NOT NULL,"
                      "CONSTRAINT [PK_Pedido] PRIMARY KEY ([Id]))"));
    ok(QStringLiteral("CREATE UNIQUE INDEX IX_Pedido_Cod ON Pedido(Cod)"));
    ok(QStringLiteral("CREATE TABLE Nota(Id int NULL)"));
    ok(QStringLiteral(
        "CREATE TRIGGER TrPedido ON Pedido FOR INSERT AS INSERT INTO Nota(Id) SELECT Id FROM inserted"));
    ok(QStringLiteral("INSERT INTO Pedido(Cod) VALUES('a')\nINSERT INTO Pedido(Cod) VALUES('b')\n"
                      "DELETE FROM Pedido"));
    const auto ids = [&] {
        return column(QStringLiteral("SELECT name+'='+CAST(id AS varchar(12)) FROM sysobjects WHERE "
                                     "name LIKE '%Pedido%' AND xtype<>'D' ORDER BY id")) +
               QLatin1Char(';') +
               column(QStringLiteral(
                   "SELECT name+'='+CAST(indid AS varchar(12)) FROM sysindexes WHERE name='IX_Pedido_Cod'"));
    };
    const QString before = ids();
    ok(QStringLiteral("alter table dbo.Pedido add Obs varchar(20) NULL"));
    ok(QStringLiteral("ALTER TABLE [dbo].[Pedido] ADD [Cant] int NOT NULL CONSTRAINT [DF_Pedido_Cant] "
                      "DEFAULT (1), Marca bit NULL CONSTRAINT DF_Pedido_Marca DEFAULT (0)"));
    EXPECT_EQ(ids().toStdString(), before.toStdString());
    EXPECT_EQ(columnsOf(QStringLiteral("Pedido")), QStringLiteral("Id,Cod,Obs,Cant,Marca"));
    ok(QStringLiteral("INSERT INTO Pedido(Cod) VALUES('c')"));
    EXPECT_EQ(column(QStringLiteral("SELECT CAST(Id AS varchar(5))+'|'+CAST(Cant AS varchar(5))+'|'+"
                                    "CAST(Marca AS varchar(5)) FROM Pedido")),
              QStringLiteral("3|1|0"));
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Pedido(Cod) VALUES('c')")), 2601);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Nota")).toInt(), 3);
    EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check")).toString(),
              QStringLiteral("ok"));
}

// A table with rows takes added columns, a few rows as many: each row keeps its values as they are stored
// and its row id, the table its id and its objects', its unique index, its trigger (which fires for no row
// that was there) and its identity's next value; a nullable column added with a default reads NULL in the
// rows there, a NOT NULL one its default.
TEST_F(SchemaReadBackTest, ATableWithRowsTakesNewColumnsAndKeepsItsRowsAndObjects)
{
    for (const int count : {3, 200}) {
        SCOPED_TRACE(count);
        ok(QStringLiteral("IF OBJECT_ID('dbo.Caja') IS NOT NULL DROP TABLE dbo.Caja\n"
                          "IF OBJECT_ID('Bitacora') IS NOT NULL DROP TABLE Bitacora"));
        ok(QStringLiteral(
            "CREATE TABLE [dbo].[Caja]([Id] int IDENTITY(1,1) NOT NULL CONSTRAINT [PK_Caja] "
            "PRIMARY KEY,[Cod] varchar(5) NOT NULL,Importe money NULL,Alta datetime NULL,"
            "Firma varbinary(4) NULL,Nota varchar(10) NULL)\n"
            "CREATE UNIQUE INDEX IX_Caja_Cod ON Caja(Cod)\nCREATE TABLE Bitacora(Id int NULL)"));
        ok(QStringLiteral("create trigger TrCaja on dbo.Caja for insert as insert into Bitacora(Id) select "
                          "Id from inserted"));
        ok(QStringLiteral(
               "DECLARE @i int\nSET @i=1\nWHILE @i<=%1 BEGIN\n"
               "  INSERT INTO Caja(Cod,Importe,Alta,Firma,Nota)VALUES(CAST(@i AS varchar(5)),@i*1.25,"
               "DATEADD(day,@i,'20040906'),0x0A0B,CASE WHEN @i%2=0 THEN 'par  ' END)\n"
               "  SET @i=@i+1\nEND\nDELETE FROM Caja WHERE Id IN(2,%1)")
               .arg(count));
        const auto stored = [&] {
            return sqliteScalar(QStringLiteral("SELECT group_concat(rowid||'='||quote(Id)||quote(Cod)||"
                                               "quote(Importe)||quote(Alta)||quote(Firma)||quote(Nota),';') "
                                               "FROM (SELECT * FROM Caja ORDER BY rowid)"))
                .toString();
        };
        const auto ids = [&] {
            return column(QStringLiteral("SELECT name+'='+CAST(id AS varchar(12)) FROM sysobjects WHERE "
                                         "name LIKE '%Caja%' AND xtype<>'D' ORDER BY id"));
        };
        const QString rows = stored();
        const QString objects = ids();
        const QString identity = scalar(QStringLiteral("SELECT IDENT_CURRENT('Caja')")).toString();
        ok(QStringLiteral(
            "ALTER TABLE [dbo].[Caja] ADD [Saldo] money NULL CONSTRAINT [DF_Caja_Saldo] DEFAULT "
            "((0)), Marca bit NOT NULL CONSTRAINT DF_Caja_Marca DEFAULT (1),Obs varchar(9) null"));
        ok(QStringLiteral("alter table Caja add Fin int NULL -- another edit"));
        EXPECT_EQ(stored().toStdString(), rows.toStdString());
        EXPECT_EQ(ids().toStdString(), objects.toStdString());
        EXPECT_EQ(scalar(QStringLiteral("SELECT IDENT_CURRENT('Caja')")).toString(), identity);
        EXPECT_EQ(columnsOf(QStringLiteral("Caja")),
                  QStringLiteral("Id,Cod,Importe,Alta,Firma,Nota,Saldo,Marca,Obs,Fin"));
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT COUNT(*) FROM Caja WHERE Saldo IS NULL AND Marca=1 AND Obs IS "
                                  "NULL AND Fin IS NULL"))
                .toInt(),
            count - 2);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Bitacora")).toInt(), count);
        ok(QStringLiteral("INSERT INTO Caja(Cod)VALUES('n')"));
        EXPECT_EQ(column(QStringLiteral("SELECT CAST(Id AS varchar(5))+'|'+CAST(Saldo AS varchar(9))+'|'+"
                                        "CAST(Marca AS varchar(1)) FROM Caja WHERE Cod='n'")),
                  QStringLiteral("%1|0.00|1").arg(count + 1));
        EXPECT_EQ(native(QStringLiteral("INSERT INTO Caja(Cod)VALUES('n')")), 2601);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Bitacora")).toInt(), count + 1);
        EXPECT_EQ(
            sqliteScalar(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check")).toString(),
            QStringLiteral("ok"));
    }
}

// Edits of empty tables one after another keep every object in its row of the catalogue whatever the edit
// adds (a key SQLite indexes itself) and whatever was made, dropped or given back between them.
TEST_F(SchemaReadBackTest, EditsOfEmptyTablesInARowSeeTheCatalogueAsItIs)
{
    const auto rows = [&](const char* table) {
        return sqliteScalar(
                   QStringLiteral("SELECT group_concat(rowid || ':' || type || ':' || name, ' ') FROM "
                                  "(SELECT rowid, type, name FROM sqlite_master WHERE tbl_name = '%1' "
                                  "ORDER BY rowid)")
                       .arg(QLatin1String(table)))
            .toString();
    };
    ok(QStringLiteral("CREATE TABLE Caja (Id int NOT NULL CONSTRAINT PK_Caja PRIMARY KEY, Cod varchar(5) NULL "
                      "CONSTRAINT UQ_Caja_Cod UNIQUE)\nCREATE INDEX IX_Caja ON Caja (Cod, Id)"));
    const QString made = rows("Caja");
    ok(QStringLiteral("ALTER TABLE Caja ADD Obs varchar(9) NULL"));
    EXPECT_EQ(rows("Caja"), made);
    ok(QStringLiteral("BEGIN TRAN\nDROP TABLE Caja\nCREATE TABLE Otra (Id int)\nROLLBACK"));
    ok(QStringLiteral("alter table [dbo].[Caja] add Marca bit null"));
    EXPECT_EQ(rows("Caja"), made);
    ok(QStringLiteral(
        "CREATE TABLE Caja2 (Id int)\n/* then at once */ ALTER TABLE dbo.Caja2 ADD Nota varchar(3) NULL"));
    ok(QStringLiteral("DROP INDEX IX_Caja ON Caja\nALTER TABLE Caja ADD Fin int NULL"));
    EXPECT_EQ(columnsOf(QStringLiteral("Caja")), QStringLiteral("Id,Cod,Obs,Marca,Fin"));
    EXPECT_EQ(columnsOf(QStringLiteral("Caja2")), QStringLiteral("Id,Nota"));
    EXPECT_EQ(native(QStringLiteral("SELECT * FROM Otra")), 208);
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Caja (Id, Cod) VALUES (1, 'a')\n"
                                    "INSERT INTO Caja (Id, Cod) VALUES (2, 'a')")),
              2627);
    EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check")).toString(),
              QStringLiteral("ok"));
}

// A table of many rows edited in place, then tables made again, in one batch and one after another: every
// object stays in its row of the catalogue.
TEST_F(SchemaReadBackTest, EditsInPlaceThenTablesMadeAgainKeepEveryObjectInItsRow)
{
    const auto rows = [&] {
        return sqliteScalar(QStringLiteral("SELECT group_concat(rowid || ':' || name, ' ') FROM (SELECT rowid, "
                                           "name FROM sqlite_master WHERE tbl_name IN ('Mov', 'Caja', 'Banco') "
                                           "ORDER BY rowid)"))
            .toString();
    };
    ok(QStringLiteral("CREATE TABLE Mov (Id int NOT NULL PRIMARY KEY, Imp money NULL)\n"
                      "CREATE TABLE Caja (Id int NOT NULL CONSTRAINT PK_Caja PRIMARY KEY)\n"
                      "CREATE INDEX IX_Mov ON Mov (Imp)\nCREATE TABLE Banco (Cod char(2) NULL)\n"
                      "CREATE UNIQUE INDEX IX_Banco ON Banco (Cod)"));
    ok(QStringLiteral("DECLARE @i int\nSET @i=1\nWHILE @i<=200 BEGIN\n  INSERT INTO Mov(Id,Imp)VALUES(@i,@i)\n"
                      "  SET @i=@i+1\nEND"));
    const QString made = rows();
    ok(QStringLiteral("ALTER TABLE dbo.Mov ADD Nota varchar(5) NULL;\nALTER TABLE dbo.Caja ADD Nota varchar(5) NULL"));
    ok(QStringLiteral("alter table [Mov] add Marca bit null"));
    ok(QStringLiteral("ALTER TABLE Banco ADD Nombre varchar(9) NULL"));
    EXPECT_EQ(rows().toStdString(), made.toStdString());
    EXPECT_EQ(columnsOf(QStringLiteral("Mov")), QStringLiteral("Id,Imp,Nota,Marca"));
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Banco (Cod) VALUES ('a')\nINSERT INTO Banco (Cod) VALUES ('A')")),
              2601);
    EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check")).toString(),
              QStringLiteral("ok"));
}

TEST_F(SchemaReadBackTest, RowsThereStayNullInAColumnAddedWithADefault)
{
    runBatches(kLateDefaults);
    // the file holds them so for any reader, and again after it is opened anew
    const QString nulls = QStringLiteral("SELECT COUNT(*) FROM Cli WHERE Saldo IS NULL AND Clase IS NULL");
    EXPECT_EQ(sqliteScalar(nulls).toInt(), 2);
    EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT integrity_check FROM pragma_integrity_check")).toString(),
              QStringLiteral("ok"));
    close();
    open(QStringLiteral("EMPRESA"));
    EXPECT_EQ(scalar(nulls).toInt(), 2);
    ok(QStringLiteral("INSERT INTO Cli(Id) VALUES(9)"));
    EXPECT_EQ(column(QStringLiteral("SELECT CAST(Saldo AS int) FROM Cli WHERE Id=9")), QStringLiteral("5"));
}

// Columns added one statement after another go after the table's last column whatever follows it (its own
// constraints, a comment, no blank at all), and each edit starts from the text the one before left: the
// stored text is the one each edit gives when it reads its text whole.
TEST_F(SchemaReadBackTest, ColumnsAddedOneAfterAnotherGoAfterTheLastColumn)
{
    openEarlierFile(QStringLiteral("EMPRESA"),
                    "CREATE TABLE Cfg(Id int NOT NULL,Valor varchar(20)/* valor */,CONSTRAINT PK_Cfg PRIMARY "
                    "KEY(Id));\n"
                    "CREATE TABLE Lin(Id int,Cant int -- cantidad\n,CHECK(Cant>0));\n"
                    "INSERT INTO Lin VALUES(1,2);\n"
                    "CREATE TABLE Tot(Id int);");
    const auto stored = [&](const char* table) {
        return sqliteScalar(
                   QStringLiteral("SELECT sql FROM sqlite_master WHERE name='%1'").arg(QLatin1String(table)))
            .toString();
    };
    ok(QStringLiteral("ALTER TABLE [dbo].[Cfg] ADD [Obs] varchar(10) NULL\n"
                      "ALTER TABLE Lin ADD Precio money NULL DEFAULT 0\nalter table tot add A int null"));
    ok(QStringLiteral("alter table Cfg add Marca bit null;\nALTER TABLE Lin ADD Nota varchar(5)--n\n NULL"));
    ok(QStringLiteral("ALTER TABLE Tot ADD [B] int/**/NULL"));
    ok(QStringLiteral("ALTER TABLE dbo.Cfg ADD Fin int NULL CONSTRAINT DF_Cfg_Fin DEFAULT (0)"));
    ok(QStringLiteral("alter table [dbo].[lin] add [Alta] datetime null"));
    ok(QStringLiteral("ALTER TABLE Tot ADD C int NULL"));
    EXPECT_EQ(stored("Cfg").toStdString(),
              "CREATE TABLE Cfg(Id int NOT NULL,Valor varchar(20), \"Obs\" varchar(10) COLLATE TSQLCI NULL, "
              "Marca bit null, Fin int NULL CONSTRAINT DF_Cfg_Fin DEFAULT (0)/* valor */,CONSTRAINT PK_Cfg "
              "PRIMARY KEY(Id))");
    EXPECT_EQ(
        stored("Lin").toStdString(),
        "CREATE TABLE Lin(Id int,Cant int, Precio money NULL DEFAULT (/*tsql:late*/0 COLLATE BINARY), Nota "
        "varchar(5) COLLATE TSQLCI NULL, \"Alta\" datetime null -- cantidad\n,CHECK(Cant>0))");
    EXPECT_EQ(stored("Tot").toStdString(),
              "CREATE TABLE Tot(Id int, A int null, \"B\" int NULL, C int NULL)");
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Cfg(Id) VALUES(1)\nINSERT INTO Cfg(Id) VALUES(1)")), 2627);
    EXPECT_EQ(native(QStringLiteral("INSERT INTO Lin(Id,Cant) VALUES(2,0)")), 547);
    EXPECT_EQ(column(QStringLiteral("SELECT ISNULL(CAST(Precio AS varchar(9)),'NULL')+'|'+CAST(Cant AS "
                                    "varchar(9)) FROM Lin")),
              QStringLiteral("NULL|2"));
    EXPECT_EQ(columnsOf(QStringLiteral("Tot")), QStringLiteral("Id,A,B,C"));
}

// Columns named outside ASCII, of types written in any case, are read back as they were written, edit after
// edit of one table, whether it was made again or edited in place.
TEST_F(SchemaReadBackTest, ColumnsNamedOutsideAsciiAreReadBackEditAfterEdit)
{
    ok(QStringLiteral("CREATE TABLE [dbo].[Año]([Id] int NOT NULL,[Descripción] varchar(10) NULL)"));
    ok(QStringLiteral("INSERT INTO Año(Id,Descripción) VALUES(1,'uno')"));
    ok(QStringLiteral("ALTER TABLE dbo.Año ADD Señal bit Null"));
    ok(QStringLiteral("alter table [AñO] add [Cantidad] INT null , Ñandú varchar(5) Null CONSTRAINT "
                      "DF_Año_Ñandú DEFAULT ('ñ');\nALTER TABLE dbo.año ADD Ítem   MONEY  Null"));
    ok(QStringLiteral("ALTER TABLE dbo.Año ADD Último datetime Null"));
    // a name there in another case is there
    EXPECT_EQ(native(QStringLiteral("ALTER TABLE Año ADD [cantidad] int NULL,Otra int NULL")), 2705);
    EXPECT_EQ(native(QStringLiteral("alter table año add ÚLTIMO int NULL")), 2705);
    EXPECT_EQ(columnsOf(QStringLiteral("Año")),
              QStringLiteral("Id,Descripción,Señal,Cantidad,Ñandú,Ítem,Último"));
    ok(QStringLiteral("INSERT INTO Año(Id,Ítem) VALUES(2,2.5)"));
    EXPECT_EQ(column(QStringLiteral("SELECT ISNULL(Ñandú,'-')+CAST(ISNULL(Ítem,0) AS varchar(9)) FROM Año "
                                    "ORDER BY Id")),
              QStringLiteral("-0.00,ñ2.50"));
    // past the rows a table is made again with: edited in place
    for (int i = 3; i < 200; ++i)
        ok(QStringLiteral("INSERT INTO Año(Id) VALUES(%1)").arg(i));
    ok(QStringLiteral("ALTER TABLE Año ADD Código char(3) Null;\nALTER TABLE [dbo].[año] ADD Ñu int Null"));
    ok(QStringLiteral("ALTER TABLE Año ADD Fin INT Null"));
    EXPECT_EQ(columnsOf(QStringLiteral("Año")),
              QStringLiteral("Id,Descripción,Señal,Cantidad,Ñandú,Ítem,Último,Código,Ñu,Fin"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Año WHERE Fin IS NULL AND Código IS NULL")).toInt(),
              199);
}

// Names holding double quotes keep them through additions: the table made again and its read back name them
// as written.
TEST_F(SchemaReadBackTest, NamesHoldingQuotesTakeNewColumns)
{
    ok(QStringLiteral("CREATE TABLE [dbo].[Cta\"Aux]([Id] int NOT NULL,[Nota\"1] varchar(10) NULL)"));
    ok(QStringLiteral("CREATE INDEX [IX\"Nota] ON [Cta\"Aux]([Nota\"1])"));
    ok(QStringLiteral("INSERT INTO [Cta\"Aux]([Id],[Nota\"1]) VALUES(1,'a\"b')"));
    ok(QStringLiteral("ALTER TABLE [dbo].[Cta\"Aux] ADD [Saldo\"] money Null,[\"Fin] int Null"));
    ok(QStringLiteral("alter table [Cta\"Aux] add [Obs] varchar(5) null"));
    EXPECT_EQ(columnsOf(QStringLiteral("Cta\"Aux")), QStringLiteral("Id,Nota\"1,Saldo\",\"Fin,Obs"));
    ok(QStringLiteral("UPDATE [Cta\"Aux] SET [Saldo\"]=2.5,[\"Fin]=3 WHERE [Nota\"1]='a\"b'"));
    EXPECT_EQ(
        column(QStringLiteral("SELECT CAST([Saldo\"] AS varchar(9))+'|'+CAST([\"Fin] AS varchar(9)) FROM "
                              "[Cta\"Aux]")),
        QStringLiteral("2.50|3"));
    EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type='index' AND "
                                          "name='IX\"Nota'"))
                  .toString(),
              QStringLiteral("Cta\"Aux"));
}

// An empty table whose identity moved takes a column and goes on from the same next value, whatever its name
// and whether a temporary table of its name stands in the way, which the texts of its objects would name
// (the edit is then made in place): the temporary table stays as it was, and every object keeps its row of
// the catalogue.
TEST_F(SchemaReadBackTest, AnEmptyTableKeepsItsCounterBesideATemporaryTableOfItsName)
{
    for (const char* name : {"Pedido", "Pedidoñ"}) {
        for (const bool temporary : {false, true}) {
            const QString table = QString::fromUtf8(name);
            SCOPED_TRACE(table.toStdString() + (temporary ? " beside a temporary table" : ""));
            const auto rows = [&] {
                return sqliteScalar(QStringLiteral("SELECT group_concat(r||':'||type||':'||name,' ') FROM "
                                                   "(SELECT rowid AS r,type,name FROM main.sqlite_master WHERE "
                                                   "tbl_name='%1' ORDER BY rowid)")
                                        .arg(table))
                    .toString();
            };
            ok(QStringLiteral("IF OBJECT_ID('%1') IS NOT NULL DROP TABLE [%1]").arg(table));
            ok(QStringLiteral("CREATE TABLE [dbo].[%1]([Id] int IDENTITY(1,1) NOT NULL CONSTRAINT [PK_%1] "
                              "PRIMARY KEY,[Cod] varchar(5) NULL)\nCREATE INDEX IX_%1 ON [%1](Cod)")
                   .arg(table));
            ok(QStringLiteral("INSERT INTO [%1](Cod) VALUES('a')\nINSERT INTO [%1](Cod) VALUES('b')\n"
                              "delete [%1]")
                   .arg(table));
            if (temporary)
                sqliteScalar(QStringLiteral("CREATE TEMP TABLE \"%1\"(Cod varchar(5),Otra int)").arg(table));
            const QString before = rows();
            ok(QStringLiteral("ALTER TABLE dbo.[%1] ADD Obs varchar(9) NULL").arg(table));
            EXPECT_EQ(rows().toStdString(), before.toStdString());
            EXPECT_EQ(columnsOf(table), QStringLiteral("Id,Cod,Obs"));
            EXPECT_EQ(
                sqliteScalar(QStringLiteral("SELECT seq FROM main.sqlite_sequence WHERE name='%1'").arg(table))
                    .toInt(),
                2);
            if (temporary) {
                EXPECT_EQ(sqliteScalar(QStringLiteral("SELECT sql FROM temp.sqlite_master WHERE name='%1'")
                                           .arg(table))
                              .toString(),
                          QStringLiteral("CREATE TABLE \"%1\"(Cod varchar(5),Otra int)").arg(table));
                sqliteScalar(QStringLiteral("DROP TABLE temp.\"%1\"").arg(table));
            }
            ok(QStringLiteral("INSERT INTO [%1](Cod) VALUES('c')").arg(table));
            EXPECT_EQ(scalar(QStringLiteral("SELECT Id FROM [%1] WHERE Cod='c'").arg(table)).toInt(), 3);
        }
    }
}
