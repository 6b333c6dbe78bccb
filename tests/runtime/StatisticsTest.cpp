/*
 * Checks VerificaConexionBQ, which opens the BQ_ESTADISTICAS database on the main connection's
 * server with the configured password. It loads the TIMEOUT row of TA_CONFIGURACION into gTimeOut,
 * which defaults to 45. Missing, zero or unreadable values are replaced by a "BaseDeDatos" row
 * with value 0. Also checks ValorNumerico, which reads the number at the start of a text.
 */
#include "DbFixture.h"
#include "runtime/ConfigStore.h"

#include <QFile>

using namespace ModGlobal;

namespace {
// The TimeOut row of the statistics database, when given.
QStringList timeOutRow(const QString& timeOut)
{
    // A null text means no TIMEOUT row is inserted at all.
    if (timeOut.isNull())
        return {};
    return {
        QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('TIMEOUT', 'OTRO', '") +
        timeOut + QStringLiteral("')")};
}
} // namespace

TEST_F(DbRuntimeTest, StatisticsTimeOutTable)
{
    struct Case {
        const char* stored; // nullptr: no row
        int timeOut;
        const char* after; // the row afterwards
    };
    // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. For 40000 and -5 the
    // stored row is kept while gTimeOut stays 45.
    const Case table[] = {
        {nullptr, 45, "TIMEOUT|BaseDeDatos|0|<null>"}, {"30", 30, "TIMEOUT|OTRO|30|<null>"},
        {"12.5", 12, "TIMEOUT|OTRO|12.5|<null>"},      {"13.5", 14, "TIMEOUT|OTRO|13.5|<null>"},
        {"abc", 45, "TIMEOUT|BaseDeDatos|0|<null>"},   {"40000", 45, "TIMEOUT|OTRO|40000|<null>"},
        {"-5", 45, "TIMEOUT|OTRO|-5|<null>"},          {"0", 45, "TIMEOUT|BaseDeDatos|0|<null>"},
    };
    int n = 0;
    for (const Case& c : table) {
        const QString file = ts.dir().file(QStringLiteral("BQ_ESTADISTICAS.sqlite"));
        // The file is still open from the last case, so the connection is closed before the file
        // is removed. Each case then starts on a new database.
        if (session.gBaseEstadisticas().gOpenFlag)
            session.gBaseEstadisticas().gCnn.Close();
        session.gBaseEstadisticas().gOpenFlag = false;
        QFile::remove(file);
        createStatistics(timeOutRow(c.stored ? QString::fromLatin1(c.stored) : QString()));
        VerificaConexionBQ(session);
        const QString label =
            QString::number(n++) + QLatin1Char(' ') + QString::fromLatin1(c.stored ? c.stored : "none");
        ASSERT_TRUE(session.gBaseEstadisticas().gOpenFlag) << label.toStdString();
        EXPECT_EQ(session.gTimeOut, c.timeOut) << label.toStdString();
        EXPECT_EQ(rows(session.gBaseEstadisticas()), QStringList{QString::fromLatin1(c.after)})
            << label.toStdString();
        // The row written here is no business-policy row, as every earlier build wrote it.
        ado::Recordset policy;
        // Any "BaseDeDatos" row must carry PoliticaNegocio 0, not null.
        ASSERT_TRUE(policy
                        .Open(QStringLiteral("SELECT PoliticaNegocio FROM TA_CONFIGURACION WHERE GRUPO = "
                                             "'BaseDeDatos'"),
                              session.gBaseEstadisticas().gCnn)
                        .ok());
        if (!policy.Eof()) {
            EXPECT_FALSE(policy.value(0).isNull()) << label.toStdString();
            EXPECT_EQ(policy.value(0).toInt(), 0) << label.toStdString();
        }
    }
}

TEST_F(DbRuntimeTest, StatisticsUsesTheMainServerAndTheConfiguredPassword)
{
    createStatistics(timeOutRow(QStringLiteral("20")));
    // The password comes from the Statistics/Password setting.
    ts.settings.set(QStringLiteral("Statistics"), QStringLiteral("Password"), QStringLiteral("otra"));
    VerificaConexionBQ(session);
    dbaccess::DB_Dll& bq = session.gBaseEstadisticas();
    EXPECT_EQ(bq.gServidor, QStringLiteral("sqlite"));
    EXPECT_EQ(bq.gDBName, QStringLiteral("BQ_ESTADISTICAS"));
    EXPECT_EQ(bq.gUserPassWord, QStringLiteral("otra"));
    EXPECT_EQ(session.gTimeOut, 20);
    // A second call closes and reopens.
    VerificaConexionBQ(session);
    EXPECT_TRUE(bq.gOpenFlag);
    EXPECT_EQ(session.gTimeOut, 20);
}

TEST_F(DbRuntimeTest, StatisticsUnreachableLeavesTheDefault)
{
    // A failed connection leaves gOpenFlag false and gTimeOut at 45, and shows no prompt.
    session.gBaseDatos().gServidor = QStringLiteral("127.0.0.1,1"); // nothing listens there
    VerificaConexionBQ(session);
    EXPECT_FALSE(session.gBaseEstadisticas().gOpenFlag);
    EXPECT_EQ(session.gTimeOut, 45);
    EXPECT_TRUE(ts.op.prompts().isEmpty());
}

TEST(ValorNumerico, ReadsTheLeadingNumber)
{
    // "1 2" gives 12 because inner spaces are skipped. "-5x" stops at the letter, "7e2" reads the
    // exponent, and text with no leading number gives 0.
    const QList<std::pair<const char*, double>> table = {{"30", 30},   {" 12.5 ", 12.5}, {"1 2", 12},
                                                         {"abc", 0},   {"", 0},          {"-5x", -5},
                                                         {"7e2", 700}, {".5", 0.5}};
    for (const auto& [text, value] : table)
        EXPECT_DOUBLE_EQ(ValorNumerico(QString::fromLatin1(text)), value) << text;
}
