/*
 * Exercises the configuration store over TA_CONFIGURACION in the fixture's embedded database. Cfg
 * reads and GrabaCfg writes. A per-session cache takes part only when EsProcesoVentas matches the
 * program name against a settings list. Each test starts from the empty table made in SetUp, and
 * rows() shows what was stored as CLAVE|GRUPO|VALOR|VALORAUX, so each write can be checked column
 * by column. A missing key reads as one blank, a NULL value as an empty string, and a failed read
 * as an empty string plus a failure flag.
 */
#include "runtime/ConfigStore.h"
#include "DbFixture.h"

using namespace ModGlobal;

// A missing key gives one space, not an empty string, and the aux out-parameter is cleared rather
// than left at its old value.
TEST_F(DbRuntimeTest, MissingKeyReadsAsOneBlank)
{
    QString aux = QStringLiteral("old");
    EXPECT_EQ(Cfg(session, QStringLiteral("NOEXISTE"), &aux), QStringLiteral(" "));
    EXPECT_EQ(aux, QString());
}

TEST_F(DbRuntimeTest, WriteTrimsAndUpperCasesTheKey)
{
    // With the default arguments, the key is trimmed and upper-cased, the value is trimmed, the
    // group is DATOS and VALORAUX stays NULL.
    GrabaCfg(session, QStringLiteral("fechaupdate"), QStringLiteral(" x "));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("FECHAUPDATE|DATOS|x|<null>")});
    EXPECT_EQ(Cfg(session, QStringLiteral("FECHAUPDATE")), QStringLiteral("x"));

    // With these arguments, value and aux are stored exactly as given, spaces included, while the
    // key is still trimmed and upper-cased.
    GrabaCfg(session, QStringLiteral("otra"), QStringLiteral(" y "), QStringLiteral(" a "), false,
             QStringLiteral("DATOS"), false);
    EXPECT_EQ(rows().last(), QStringLiteral("OTRA|DATOS| y | a "));
}

TEST_F(DbRuntimeTest, GroupDatosReadsAnyGroupOtherGroupsMustMatch)
{
    // A row in a group other than DATOS, with its own aux text.
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES "
                        "('TIMEOUT', 'BaseDeDatos', '30', 'aux')"));
    QString aux;
    // Asking in group datos, in any case, finds the row whatever its group. A named group must
    // match exactly, so OTRO gets the missing-key blank.
    EXPECT_EQ(Cfg(session, QStringLiteral("TIMEOUT"), &aux, QStringLiteral("datos")), QStringLiteral("30"));
    EXPECT_EQ(aux, QStringLiteral("aux"));
    EXPECT_EQ(Cfg(session, QStringLiteral("TIMEOUT"), nullptr, QStringLiteral("BaseDeDatos")),
              QStringLiteral("30"));
    EXPECT_EQ(Cfg(session, QStringLiteral("TIMEOUT"), nullptr, QStringLiteral("OTRO")), QStringLiteral(" "));

    // A write in group DATOS finds the row of the other group and moves it to DATOS.
    GrabaCfg(session, QStringLiteral("TIMEOUT"), 40);
    // The write passes no aux, so VALORAUX keeps its old text, and the number 40 is stored as
    // text.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("TIMEOUT|DATOS|40|aux")});
}

TEST_F(DbRuntimeTest, ValueRulesNullEmptyAndTheme)
{
    // A NULL VALOR reads as an empty string, which is not the same as the blank returned for a
    // missing key.
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('NULO', 'DATOS', NULL)"));
    EXPECT_EQ(Cfg(session, QStringLiteral("NULO")), QString());
    // With no row, THEME defaults to "1" in any case, but the untrimmed " THEME" misses the
    // default. Once a row exists, its value wins.
    EXPECT_EQ(Cfg(session, QStringLiteral("THEME")), QStringLiteral("1"));
    EXPECT_EQ(Cfg(session, QStringLiteral("theme")), QStringLiteral("1"));
    EXPECT_EQ(Cfg(session, QStringLiteral(" THEME")), QStringLiteral(" "));
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('THEME', 'DATOS', '3')"));
    EXPECT_EQ(Cfg(session, QStringLiteral("THEME")), QStringLiteral("3"));
}

TEST_F(DbRuntimeTest, DeleteRemovesAnExistingKeyAndAddsNothingOtherwise)
{
    // A second write to an existing key updates that row in place instead of adding another.
    GrabaCfg(session, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("aux"));
    GrabaCfg(session, QStringLiteral("A"), QStringLiteral("2")); // an empty aux keeps the column
    EXPECT_EQ(rows(), QStringList{QStringLiteral("A|DATOS|2|aux")});
    // The last flag deletes. The existing key's row goes, and a key with no row gets nothing
    // inserted even though a value is passed.
    GrabaCfg(session, QStringLiteral("A"), {}, {}, false, QStringLiteral("DATOS"), true, true);
    EXPECT_TRUE(rows().isEmpty());
    GrabaCfg(session, QStringLiteral("B"), QStringLiteral("1"), {}, false, QStringLiteral("DATOS"), true,
             true);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(DbRuntimeTest, QuotesInKeysStayLiterals)
{
    // Keys holding quotes round-trip, and a key written like a condition is matched literally,
    // giving the missing-key blank.
    GrabaCfg(session, QStringLiteral("K'1"), QStringLiteral("v"));
    EXPECT_EQ(Cfg(session, QStringLiteral("K'1")), QStringLiteral("v"));
    EXPECT_EQ(Cfg(session, QStringLiteral("x' OR '1'='1")), QStringLiteral(" "));
}

TEST_F(DbRuntimeTest, NoConnectionReadsEmptyAndSaysItFailed)
{
    // With the connection flag off, the read returns empty, sets the failure flag and leaves aux
    // as it was, unlike a missing key, which clears it.
    session.gBaseDatos().gOpenFlag = false;
    QString aux = QStringLiteral("keep");
    bool fallo = false;
    EXPECT_EQ(Cfg(session, QStringLiteral("X"), &aux, QStringLiteral("DATOS"), &fallo), QString());
    EXPECT_TRUE(fallo);
    EXPECT_EQ(aux, QStringLiteral("keep"));
}

TEST_F(DbRuntimeTest, FailedReadIsReportedAndNotTakenForAValue)
{
    // A table that does not exist makes the query fail. The result must be an empty string plus
    // the flag, never a value.
    session.gTablaConfiguracion = QStringLiteral("NO_EXISTE");
    ts.op.setStrict(false); // the database layer's own dialog comes first
    bool fallo = false;
    EXPECT_EQ(Cfg(session, QStringLiteral("X"), nullptr, QStringLiteral("DATOS"), &fallo), QString());
    EXPECT_TRUE(fallo);
    bool reported = false;
    // Other prompts may come first, so any prompt holding the standard error text counts.
    for (const QString& p : ts.op.prompts())
        reported = reported || p.contains(QStringLiteral("Ha ocurrido el Siguiente Error"));
    EXPECT_TRUE(reported) << ts.op.prompts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DbRuntimeTest, CacheIsOffInThisProgram)
{
    // Outside sales programs every read goes to the database, so a direct UPDATE is seen at once
    // and the cache is never created.
    EXPECT_FALSE(EsProcesoVentas(session));
    GrabaCfg(session, QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(Cfg(session, QStringLiteral("A")), QStringLiteral("1"));
    exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '2'"));
    EXPECT_EQ(Cfg(session, QStringLiteral("A")), QStringLiteral("2"));
    EXPECT_FALSE(session.cfgCache.exists);
}

TEST_F(DbRuntimeTest, SalesProgramsAreASetting)
{
    // Entries are trimmed and compared, ignoring case, with the whole program name, so Caja and an
    // empty name do not match. VENTAS, a sales program in the later tests where this setting is
    // unset, is not one here.
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("SalesPrograms"),
                    QStringLiteral(" Caja2000 , TPV"));
    for (const auto& [name, sales] :
         {std::pair{"caja2000", true}, {"TPV", true}, {"VENTAS", false}, {"Caja", false}, {"", false}}) {
        session.programName = QString::fromLatin1(name);
        EXPECT_EQ(EsProcesoVentas(session), sales) << name;
    }
    // A list changed between two questions is read anew.
    session.programName = QStringLiteral("TPV");
    // The list is read again on each call. Empty entries from stray commas match nothing.
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("SalesPrograms"), QStringLiteral("OTRO,,"));
    EXPECT_FALSE(EsProcesoVentas(session));
    ts.settings.set(QStringLiteral("Programs"), QStringLiteral("SalesPrograms"), QStringLiteral(",tpv"));
    EXPECT_TRUE(EsProcesoVentas(session));
}

TEST_F(DbRuntimeTest, CacheInSalesProgramsAnswersWithoutTheDatabase)
{
    // With no list set, this name counts as a sales program, so the cache is used.
    session.programName = QStringLiteral("ventas");
    ASSERT_TRUE(EsProcesoVentas(session));
    GrabaCfg(session, QStringLiteral("A"), QStringLiteral("1"));
    // The lookup key "a " is trimmed and upper-cased to hit A. The miss for MISSING is cached too,
    // so the later UPDATE and INSERT are not seen.
    EXPECT_EQ(Cfg(session, QStringLiteral("a ")), QStringLiteral("1"));
    EXPECT_EQ(Cfg(session, QStringLiteral("MISSING")), QStringLiteral(" "));
    exec(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '2'"));
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('MISSING', 'DATOS', 'z')"));
    EXPECT_EQ(Cfg(session, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(Cfg(session, QStringLiteral("MISSING")), QStringLiteral(" "));
    // A cache key joins the table, the upper-cased group and the trimmed, upper-cased key with
    // "|".
    EXPECT_EQ(CfgCacheClave(session, QStringLiteral(" theme "), QStringLiteral("datos")),
              QStringLiteral("TA_CONFIGURACION|DATOS|THEME"));

    // A write drops its key; a blank key empties the cache.
    GrabaCfg(session, QStringLiteral("A"), QStringLiteral("3"));
    // The write dropped A from the cache, so the new value is read.
    EXPECT_EQ(Cfg(session, QStringLiteral("A")), QStringLiteral("3"));
    // A blank key clears every entry, including the cached miss, so the row inserted earlier is
    // now found.
    CfgCacheBorrar(session, QStringLiteral(" "), QStringLiteral("DATOS"));
    EXPECT_EQ(Cfg(session, QStringLiteral("MISSING")), QStringLiteral("z"));
}

TEST_F(DbRuntimeTest, PreloadCachesShortRowsUnderTheirGroup)
{
    // The preload fills the cache in one pass. A row with NULL group is served to a DATOS read,
    // and the row whose VALORAUX is 9000 characters is left out.
    session.programName = QStringLiteral("VENTAS");
    exec(QStringLiteral(
        "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('A', NULL, 'x', 'ax')"));
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('THEME', 'DATOS', '')"));
    // past 8000 bytes: only the ntext column holds that much (VALOR, nvarchar(4000), refuses it: 8152)
    exec(
        QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR, VALORAUX) VALUES ('LARGO', 'DATOS', 'x', '") +
        QString(9000, QLatin1Char('L')) + QStringLiteral("')"));
    CfgCachePrecargarConfiguracion(session, false);
    EXPECT_TRUE(session.cfgCache.loaded);
    // Two entries: A and THEME. LARGO is skipped.
    EXPECT_EQ(session.cfgCache.entries.size(), 2);
    exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    QString aux;
    // The table is now empty, so these answers can only come from the cache.
    EXPECT_EQ(Cfg(session, QStringLiteral("A"), &aux), QStringLiteral("x"));
    EXPECT_EQ(aux, QStringLiteral("ax"));
    EXPECT_EQ(Cfg(session, QStringLiteral("THEME")), QString()); // no "1" default from the cache

    CfgCachePrecargarConfiguracion(session, false); // already loaded: nothing happens
    EXPECT_EQ(session.cfgCache.entries.size(), 2);
    // Passing true forces a reload, which finds the emptied table and leaves no entries.
    CfgCachePrecargarConfiguracion(session, true);
    EXPECT_TRUE(session.cfgCache.entries.isEmpty());
}
