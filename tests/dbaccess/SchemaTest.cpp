#include "DbFixture.h"

#include <QFile>
#include <QSqlQuery>

using dbtest::DbTest;

TEST_P(DbTest, TableAndColumnTestsIgnoreCaseAndBlanks)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE MA_CUENTAS (Codigo varchar(10), Nombre varchar(40))"));
    exec(*db, QStringLiteral("CREATE VIEW VT_CUENTAS AS SELECT Codigo FROM MA_CUENTAS"));
    EXPECT_TRUE(db->ExisteTablaDB(QStringLiteral("  ma_cuentas ")));
    EXPECT_TRUE(db->ExisteTablaDB(QStringLiteral("VT_CUENTAS"))); // a view counts
    EXPECT_FALSE(db->ExisteTablaDB(QStringLiteral("MA_CUENTA")));
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral(" NOMBRE ")));
    EXPECT_FALSE(db->ExisteCampoDB(QStringLiteral("MA_CUENTAS"), QStringLiteral("Saldo")));
    EXPECT_FALSE(db->ExisteCampoDB(QStringLiteral("NO_EXISTE"), QStringLiteral("Codigo")));
}

// Column checks may be answered from memory: a change of the schema made around the connection's own
// statements, or undone by a rollback, must still show at the next check.
TEST_P(DbTest, ColumnChecksSeeEveryChangeOfTheSchema)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    EXPECT_FALSE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("b")));
    {
        QSqlQuery around(db->gCnn.database());
        ASSERT_TRUE(around.exec(QStringLiteral("ALTER TABLE T1 ADD COLUMN b int")));
    }
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("b")));

    ASSERT_TRUE(db->gCnn.BeginTrans().ok());
    exec(*db, QStringLiteral("ALTER TABLE T1 ADD c int NULL"));
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("c")));
    ASSERT_TRUE(db->gCnn.RollbackTrans().ok());
    // the rollback takes the schema version back; a new change brings it to where it was with c
    ASSERT_TRUE(db->gCnn.BeginTrans().ok());
    exec(*db, QStringLiteral("ALTER TABLE T1 ADD d int NULL"));
    EXPECT_FALSE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("c")));
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("d")));
    ASSERT_TRUE(db->gCnn.CommitTrans().ok());
    EXPECT_TRUE(db->ExisteTablaDB(QStringLiteral("T1")));
    exec(*db, QStringLiteral("DROP TABLE T1"));
    EXPECT_FALSE(db->ExisteTablaDB(QStringLiteral("T1")));
}

TEST_P(DbTest, OracleMainInstanceAnswersEveryColumnWithoutAQuery)
{
    auto main = makeDb();
    main->gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    db->setMainInstance(main.get());
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("nada")));
    link.executed.clear();
    db->VerCampoDB(QStringLiteral("T1"), QStringLiteral("nada"), true, QStringLiteral("int"), true);
    EXPECT_TRUE(link.executed.isEmpty());
}

TEST_P(DbTest, VerCampoDBAddsTheColumnOnceWithItsDefault)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE MV_ASIENTOS (Numero int)"));
    exec(*db, QStringLiteral("INSERT INTO MV_ASIENTOS (Numero) VALUES (1)"));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(db->VerCampoDB(QStringLiteral("MV_ASIENTOS"), QStringLiteral("Conciliado"), true,
                                   QStringLiteral("bit"), true, 0));
    EXPECT_EQ(link.executed.count(QStringLiteral("ALTER TABLE dbo.MV_ASIENTOS ADD Conciliado bit Null  "
                                                 "CONSTRAINT DF_MV_ASIENTOS_Conciliado DEFAULT (0)")),
              1);
    EXPECT_EQ(db->gCnn.Errors().Count(), 0) << db->gCnn.Errors().Item(0).Description.toStdString();
    EXPECT_TRUE(db->ExisteCampoDB(QStringLiteral("MV_ASIENTOS"), QStringLiteral("Conciliado")));
    exec(*db, QStringLiteral("INSERT INTO MV_ASIENTOS (Numero) VALUES (2)"));
    ado::Recordset rs;
    db->AbrirRecordset(QStringLiteral("SELECT Conciliado FROM MV_ASIENTOS WHERE Numero = 2"), rs);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.value(0).toInt(), 0);
    EXPECT_FALSE(rs.value(0).isNull());
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, VerCampoDBOnAMissingTableOrWithoutAgregarAddsNothing)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE T1 (a int)"));
    link.executed.clear();
    EXPECT_TRUE(
        db->VerCampoDB(QStringLiteral("NO_EXISTE"), QStringLiteral("b"), true, QStringLiteral("int"), true));
    EXPECT_TRUE(
        db->VerCampoDB(QStringLiteral("T1"), QStringLiteral("b"), false, QStringLiteral("int"), true));
    EXPECT_TRUE(link.executed.isEmpty());
    EXPECT_FALSE(db->ExisteTablaDB(QStringLiteral("NO_EXISTE")));
}

TEST_P(DbTest, SilentMainInstanceOnAClosedConnectionAnswersFalseAndLogsNothing)
{
    open(*db);
    db->gCnn.Close();
    db->SinMensajes = true;
    EXPECT_FALSE(db->ExisteTablaDB(QStringLiteral("T1")));
    EXPECT_FALSE(QFile::exists(ts.dir().file(QStringLiteral("BQERR.LOG"))));
}

TEST_P(DbTest, SchemaErrorGoesToTheDialogAndAbortEnds)
{
    db->gDBName = QStringLiteral("prueba");
    ts.op.expectMessage(QStringLiteral("VerificaCampos Aviso al operador!!! - 5 "), platform::Abort);
    EXPECT_FALSE(db->ExisteCampoDB(QStringLiteral("T1"), QStringLiteral("a"))); // never opened
    EXPECT_TRUE(readLog().contains(
        QStringLiteral("Rutina: - VerificaCampos Mensaje Ha ocurrido el Siguiente Error (")));
}

// The statements the column adder builds, as the server receives them.
TEST(AddFieldStatement, ExactText)
{
    testsupport::TestServices ts;
    dbtest::FaultLink link;
    dbaccess::DB_Dll db(ts.services());
    db.setLink(&link);
    link.dropNextExecutes = 0;
    struct Case {
        QString tabla, campo, tipo;
        bool nulos;
        QVariant def;
        QString sql;
    };
    const QList<Case> cases{
        {"TA_CONFIGURACION", "ValorAux", "ntext", true, QVariant(),
         "ALTER TABLE dbo.TA_CONFIGURACION ADD ValorAux ntext Null "},
        {"MV_ASIENTOS", "Conciliado", "bit", true, 0,
         "ALTER TABLE dbo.MV_ASIENTOS ADD Conciliado bit Null  CONSTRAINT DF_MV_ASIENTOS_Conciliado DEFAULT "
         "(0)"},
        {"V_TA_TAREAS", "PideDatosAdic", "bit", false, 0,
         "ALTER TABLE dbo.V_TA_TAREAS ADD PideDatosAdic bit Not Null  CONSTRAINT "
         "DF_V_TA_TAREAS_PideDatosAdic DEFAULT (0)"},
        {"T", "C", "NVARCHAR(15)", false, QVariant(), "ALTER TABLE dbo.T ADD C NVARCHAR(15) Not Null "},
        {" T ", " C ", "int", true, QStringLiteral("2"),
         "ALTER TABLE dbo. T  ADD  C  int Null  CONSTRAINT DF_T_C DEFAULT (2)"},
        {"T", "C", "NVARCHAR(4)", true, QStringLiteral("   1"),
         "ALTER TABLE dbo.T ADD C NVARCHAR(4) Null  CONSTRAINT DF_T_C DEFAULT ('   1')"},
        {"T", "C", "int", true, QStringLiteral("Null"),
         "ALTER TABLE dbo.T ADD C int Null  CONSTRAINT DF_T_C DEFAULT (Null)"},
        {"T", "C", "char(1)", true, QStringLiteral("'V'"),
         "ALTER TABLE dbo.T ADD C char(1) Null  CONSTRAINT DF_T_C DEFAULT ('V')"},
        {"T", "C", "DateTime", true, QStringLiteral("getdate()"),
         "ALTER TABLE dbo.T ADD C DateTime Null  CONSTRAINT DF_T_C DEFAULT (getdate())"},
        {"T", "C", "DateTime", true, QStringLiteral("dbo.FN_HOY()"),
         "ALTER TABLE dbo.T ADD C DateTime Null  CONSTRAINT DF_T_C DEFAULT (dbo.FN_HOY())"},
        {"T", "C", "DateTime", true, QStringLiteral("[dbo].[FN_HOY]( 1, ')' )"),
         "ALTER TABLE dbo.T ADD C DateTime Null  CONSTRAINT DF_T_C DEFAULT ([dbo].[FN_HOY]( 1, ')' ))"},
        {"T", "C", "int", true, QStringLiteral("(0)"),
         "ALTER TABLE dbo.T ADD C int Null  CONSTRAINT DF_T_C DEFAULT ((0))"},
        {"T", "C", "float", true, QStringLiteral("1e3"),
         "ALTER TABLE dbo.T ADD C float Null  CONSTRAINT DF_T_C DEFAULT (1e3)"},
        {"T", "C", "nvarchar(9)", true, QStringLiteral("N'x'"),
         "ALTER TABLE dbo.T ADD C nvarchar(9) Null  CONSTRAINT DF_T_C DEFAULT (N'x')"},
        {"T", "C", "nvarchar(9)", true, QStringLiteral("O'Neil"),
         "ALTER TABLE dbo.T ADD C nvarchar(9) Null  CONSTRAINT DF_T_C DEFAULT ('O''Neil')"},
        {"T", "C", "money", true, 1e15,
         "ALTER TABLE dbo.T ADD C money Null  CONSTRAINT DF_T_C DEFAULT (1000000000000000)"},
    };
    // The connection is closed: each statement fails as an ordinary error, silently.
    for (const Case& c : cases) {
        link.executed.clear();
        db.AddField(c.tabla, c.campo, c.tipo, c.nulos, c.def);
        ASSERT_EQ(link.executed.size(), 1);
        EXPECT_EQ(link.executed.first(), c.sql);
    }
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST_P(DbTest, TextDefaultKeepsItsBlanks)
{
    open(*db);
    exec(*db, QStringLiteral("CREATE TABLE MA_UNIDADES (Codigo int)"));
    db->VerCampoDB(QStringLiteral("MA_UNIDADES"), QStringLiteral("Unidad"), true,
                   QStringLiteral("NVARCHAR(4)"), false, QStringLiteral("   1"));
    exec(*db, QStringLiteral("INSERT INTO MA_UNIDADES (Codigo) VALUES (1)"));
    ado::Recordset rs;
    db->AbrirRecordset(QStringLiteral("SELECT Unidad FROM MA_UNIDADES"), rs);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("   1"));
}

// A default that is already an SQL expression reaches the server as it is; a bare word is a text.
TEST_P(DbTest, DefaultsStoreTheirValueAndType)
{
    open(*db);
    struct Case {
        const char* tipo;
        QVariant def;
        QVariant expected; // null: a null is stored
    };
    const QDate today = QDate::currentDate();
    const Case cases[] = {
        {"int", QStringLiteral("(0)"), 0},
        {"int", QStringLiteral("((0))"), 0},
        {"int", QStringLiteral("-1"), -1},
        {"int", 1, 1},
        {"float", QStringLiteral("1e3"), 1000.0},
        {"money", 1e15, 1e15},
        {"int", QStringLiteral("Null"), QVariant()},
        {"nvarchar(10)", QStringLiteral("N'x'"), QStringLiteral("x")},
        {"nvarchar(10)", QStringLiteral("'V'"), QStringLiteral("V")},
        {"nvarchar(4)", QStringLiteral("   1"), QStringLiteral("   1")},
        {"nvarchar(10)", QStringLiteral("abc"), QStringLiteral("abc")},
        {"nvarchar(10)", QStringLiteral("(0) + (1)"), QStringLiteral("(0) + (1)")},
        {"datetime", QStringLiteral("(getdate())"), today},
        {"datetime", QStringLiteral("getdate()"), today},
        {"datetime", QStringLiteral("CURRENT_TIMESTAMP"), today},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString tabla = QStringLiteral("T%1").arg(++n);
        const QString what = QString::fromLatin1(c.tipo) + QLatin1Char(' ') + c.def.toString();
        exec(*db, QStringLiteral("CREATE TABLE %1 (Id int)").arg(tabla));
        db->VerCampoDB(tabla, QStringLiteral("C"), true, QString::fromLatin1(c.tipo), true, c.def);
        ASSERT_EQ(db->gCnn.Errors().Count(), 0)
            << what.toStdString() << ": " << db->gCnn.Errors().Item(0).Description.toStdString();
        exec(*db, QStringLiteral("INSERT INTO %1 (Id) VALUES (1)").arg(tabla));
        ado::Recordset rs;
        db->AbrirRecordset(QStringLiteral("SELECT C FROM %1").arg(tabla), rs);
        ASSERT_FALSE(rs.Eof()) << what.toStdString();
        const QVariant v = rs.value(0);
        if (c.expected.isNull()) {
            EXPECT_TRUE(v.isNull()) << what.toStdString();
        } else if (c.expected.typeId() == QMetaType::QDate) {
            EXPECT_EQ(v.toDateTime().date(), today)
                << what.toStdString() << " " << v.toString().toStdString();
        } else if (c.expected.typeId() == QMetaType::QString) {
            EXPECT_EQ(v.typeId(), QMetaType::QString) << what.toStdString();
            EXPECT_EQ(v.toString(), c.expected.toString()) << what.toStdString();
        } else {
            // A number, stored as one: a text "(0)" in an int column would not be.
            EXPECT_NE(v.typeId(), QMetaType::QString)
                << what.toStdString() << " " << v.toString().toStdString();
            EXPECT_EQ(v.toDouble(), c.expected.toDouble()) << what.toStdString();
        }
    }
}
