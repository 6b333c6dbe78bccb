/*
 * Drives the update driver's one-off tasks against a query-mask file and account tables, then
 * reads back raw bytes or rows. AgregaConsulta appends one fixed-size encoded record to the mask
 * file, makes the file under a lowercase name when it is absent, and skips a table already
 * mentioned. CorrigeCuentaPrincipal copies each deferred account's bank into MA_CUENTAS from the
 * cheque-book control table.
 */
#include "runtime/DbFixture.h"
#include "runtime/MascaraConsulta.h"
#include "update/UpdateDriver.h"

#include <QDir>
#include <QFile>

using namespace update;
using ModGlobal::MascaraConsulta;

class OneOffTasksTest : public DbRuntimeTest {
protected:
    // The uppercase name is used to write the existing file, while the task must find it and, when
    // creating one, use the lowercase name.
    QString brq() const { return session.programFolder + QStringLiteral("CONSULTAS.BRQ"); }
    QByteArray bytes() const
    {
        QFile f(brq());
        // A missing file reads as an empty array, not a failure.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeMasks(const QList<MascaraConsulta>& masks)
    {
        QFile f(brq());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const MascaraConsulta& m : masks)
            f.write(ModGlobal::CodificaMascara(m));
    }
};

TEST_F(OneOffTasksTest, AgregaConsultaAppendsOneRecordByteExactUnlessListed)
{
    const MascaraConsulta otra{QStringLiteral("OTRA"), QStringLiteral("MA_OTRA"), QStringLiteral("|A|"), {}};
    writeMasks({otra, otra, otra});
    UpdateDriver driver(session);
    driver.runTask(QStringLiteral("AgregaConsulta"),
                   {QStringLiteral("V_MV_TARJETAS"), QStringLiteral("  TARJETAS ")});
    const QByteArray after = bytes();
    // Each record is 1202 bytes: three written plus one appended gives 4 × 1202 = 4808, and the
    // new one starts at 3 × 1202 = 3606.
    ASSERT_EQ(after.size(), 4 * 1202);
    // The title is the second argument with its padding trimmed ("  TARJETAS " becomes
    // "TARJETAS"), and the table is the first argument.
    const MascaraConsulta expected{
        QStringLiteral("TARJETAS"),
        QStringLiteral("V_MV_TARJETAS"),
        QStringLiteral("|CUENTA|FECHAHORA|NROSOCIO|NROCUPON|CUOTAS|IMPORTE|AUTORIZO|"
                       "UNEGOCIO|NROLOTE|TIPO|OBSERVACIONES|CONCILIACION|RECEPCION|ID|"),
        {}};
    EXPECT_EQ(after.mid(3606), ModGlobal::CodificaMascara(expected));

    // Listed now (also a mention inside a longer name counts): nothing more is written.
    driver.runTask(QStringLiteral("AgregaConsulta"), {QStringLiteral("v_mv_tarjetas"), QStringLiteral("X")});
    // "MA_OTR" only appears inside "MA_OTRA", and that still counts as listed.
    driver.runTask(QStringLiteral("AgregaConsulta"), {QStringLiteral("MA_OTR"), QStringLiteral("X")});
    EXPECT_EQ(bytes(), after);
}

// Without a masks file the run makes the one the lookups and the sign-in read, under the family's name, so a
// case-sensitive file system does not end with two files.
TEST_F(OneOffTasksTest, AgregaConsultaMakesTheFileTheLookupsRead)
{
    UpdateDriver driver(session);
    driver.runTask(QStringLiteral("AgregaConsulta"),
                   {QStringLiteral("V_MV_TARJETAS"), QStringLiteral("TARJETAS")});
    EXPECT_EQ(QDir(session.programFolder)
                  .entryList({QStringLiteral("*.brq"), QStringLiteral("*.BRQ")}, QDir::Files),
              QStringList{QStringLiteral("consultas.brq")});
    QList<MascaraConsulta> masks;
    ASSERT_TRUE(ModGlobal::LeeMascaras(session.programFolder + QStringLiteral("consultas.brq"), &masks));
    ASSERT_EQ(masks.size(), 1);
    EXPECT_EQ(masks.first().tabla, QStringLiteral("V_MV_TARJETAS"));
}

TEST_F(OneOffTasksTest, CorrigeCuentaPrincipalPairsDeferredAccountsWithTheirBank)
{
    exec(QStringLiteral(
        "CREATE TABLE V_TA_CTRL_CHEQUERAS (CUENTABANCO nvarchar(20), CUENTABANCODIFERIDO nvarchar(20))"));
    exec(QStringLiteral("CREATE TABLE MA_CUENTAS (CODIGO nvarchar(20), CUENTAPRINCIPAL nvarchar(20))"));
    // The code contains a quote, so the task's SQL must escape the value to match it.
    exec(QStringLiteral("INSERT INTO MA_CUENTAS VALUES ('D''1', NULL)"));
    exec(QStringLiteral("INSERT INTO MA_CUENTAS VALUES ('X', 'SIN CAMBIO')"));
    UpdateDriver driver(session);
    // The control table is still empty at this point, so this first run has nothing to pair.
    driver.runTask(QStringLiteral("CorrigeCuentaPrincipal"), {});
    exec(QStringLiteral("INSERT INTO V_TA_CTRL_CHEQUERAS VALUES ('B1', 'D''1')"));
    driver.runTask(QStringLiteral("CorrigeCuentaPrincipal"), {});
    ado::Recordset rs;
    rs.Open(QStringLiteral("SELECT CODIGO, CUENTAPRINCIPAL FROM MA_CUENTAS ORDER BY CODIGO"),
            session.gBaseDatos().gCnn);
    QStringList got;
    while (!rs.Eof()) {
        got << rs.value(0).toString() + QLatin1Char('=') + rs.value(1).toString();
        rs.MoveNext();
    }
    // Only the listed deferred account gets its bank; X keeps its own value.
    EXPECT_EQ(got, (QStringList{QStringLiteral("D'1=B1"), QStringLiteral("X=SIN CAMBIO")}));
}
