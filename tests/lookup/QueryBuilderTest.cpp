/*
 * Tests the lookup query helpers and the search class that builds and shows a lookup window.
 * Parameterized suites check how RowLimit reads a row-limit text, where addCondition puts a
 * condition inside a statement, how the filter builders quote operator text, and which names
 * isTableName accepts. SearchClassTest writes a mask file and creates tables in the embedded
 * database. It replaces the modal show with a lambda that records the window's SQL, sort flag,
 * search column and row count, so each test calls run() and compares what would have been shown.
 * LookupFilterOnTheDatabase runs built conditions against real rows to check case and accent
 * matching.
 */
#include "LookupFixture.h"
#include "lookup/Lib_ClsCons3.h"
#include "lookup/LookupQuery.h"

#include <QDialog>

using namespace lookup;

namespace {

// The name becomes the test-name suffix through the lambda at the end of the instantiation, so it
// must be a valid identifier.
struct LimitCase {
    const char* name;
    const char* text;
    int limit;
};

class RowLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(RowLimitTest, ComesFromTheLeadingNumber)
{
    EXPECT_EQ(RowLimit(QString::fromLatin1(GetParam().text)), GetParam().limit);
}

// Any text that gives no positive whole number falls back to 1000. A leading number is kept even
// with trailing text, so "300filas" gives 300. Halves round to even: 2.5 gives 2 and 3.5 gives 4.
// The suite is named after the TopConsArt setting, which SearchClassTest sets to change the limit.
INSTANTIATE_TEST_SUITE_P(TopConsArt, RowLimitTest,
                         ::testing::Values(LimitCase{"missing", " ", 1000},
                                           LimitCase{"unconnected", "", 1000}, LimitCase{"zero", "0", 1000},
                                           LimitCase{"text", "abc", 1000}, LimitCase{"negative", "-5", 1000},
                                           LimitCase{"plain", "250", 250},
                                           LimitCase{"trailing_text", "300filas", 300},
                                           LimitCase{"half_to_even_down", "2.5", 2},
                                           LimitCase{"half_to_even_up", "3.5", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// first tells addCondition whether this is the first condition added to the statement. When true,
// an existing WHERE is wrapped in parentheses before the AND. When false, as in "later_appends",
// the condition is appended with AND and nothing is wrapped again.
struct ConditionCase {
    const char* name;
    const char* sql;
    bool first;
    const char* expected;
};

class AddConditionTest : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(AddConditionTest, GoesAtTopLevelBeforeTheTail)
{
    const ConditionCase& c = GetParam();
    // The result is compared trimmed, so blanks left around the statement do not decide the
    // outcome.
    EXPECT_EQ(addCondition(QString::fromLatin1(c.sql), QStringLiteral("N"), c.first).trimmed(),
              QString::fromLatin1(c.expected));
}

// The condition must land at the top level, before GROUP BY or ORDER BY. WHERE or ORDER BY inside
// a quoted literal, a parenthesized subquery or a bracketed name does not count as a clause, and
// neither does a keyword that is part of a word such as Somewhere. An ORDER BY written with two
// spaces is still found. An existing OR is wrapped so the new AND applies to the whole old
// condition.
INSTANTIATE_TEST_SUITE_P(
    Clauses, AddConditionTest,
    ::testing::Values(
        ConditionCase{"no_where", "SELECT A FROM T ", true, "SELECT A FROM T WHERE (N)"},
        ConditionCase{"wraps_an_or", "SELECT A FROM T WHERE A=1 OR B=2 ORDER BY A", true,
                      "SELECT A FROM T WHERE (A=1 OR B=2) AND (N) ORDER BY A"},
        ConditionCase{"later_appends", "SELECT A FROM T WHERE (A=1 OR B=2) AND (N) ORDER BY A", false,
                      "SELECT A FROM T WHERE (A=1 OR B=2) AND (N) AND (N) ORDER BY A"},
        ConditionCase{"before_group_by", "SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY A", true,
                      "SELECT A, COUNT(*) FROM T WHERE (N) GROUP BY A ORDER BY A"},
        ConditionCase{"where_in_a_literal", "SELECT A FROM T WHERE B = 'x where y order by z' ORDER BY A",
                      true, "SELECT A FROM T WHERE (B = 'x where y order by z') AND (N) ORDER BY A"},
        ConditionCase{
            "where_in_a_subquery",
            "SELECT A, (SELECT TOP 1 B FROM U WHERE U.C = T.C ORDER BY B) AS R FROM T ORDER BY A", true,
            "SELECT A, (SELECT TOP 1 B FROM U WHERE U.C = T.C ORDER BY B) AS R FROM T WHERE (N) ORDER BY "
            "A"},
        ConditionCase{"word_inside_a_name", "SELECT Somewhere FROM [Order By] ORDER  BY Somewhere", true,
                      "SELECT Somewhere FROM [Order By] WHERE (N) ORDER  BY Somewhere"}),
    [](const auto& info) { return std::string(info.param.name); });

// Single quotes are doubled so the text stays inside the literal, and '*' becomes '%'. The column
// is bracketed with a ']' doubled, and the prefix is put in front. With the last argument false
// the pattern is anchored at the start ('ab%cd%'). With it true it gets a leading '%' and blanks
// become '%' ('%red%wine%'). treeFilterCondition always matches Descripcion anywhere in the text.
TEST(LookupFilters, OperatorTextOnlyEntersAsALiteral)
{
    EXPECT_EQ(gridFilterCondition({}, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("x' OR '1'='1"), false),
              QStringLiteral("[RAZON_SOCIAL] like 'x'' OR ''1''=''1%'"));
    EXPECT_EQ(gridFilterCondition({}, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("ab*cd"), false),
              QStringLiteral("[RAZON_SOCIAL] like 'ab%cd%'"));
    EXPECT_EQ(gridFilterCondition(QStringLiteral("v_ma_articulos."), QStringLiteral("A]B"),
                                  QStringLiteral("red wine"), true),
              QStringLiteral("v_ma_articulos.[A]]B] like '%red%wine%'"));
    EXPECT_EQ(treeFilterCondition(QStringLiteral("d'a")), QStringLiteral("Descripcion like '%d''a%'"));
}

// Accepted are one to three dot-separated parts, including a leading '@'. Rejected are the empty
// string, four parts, a leading digit, blanks, ';' and '--'.
TEST(LookupTables, OnlyPlainNamesAreTables)
{
    for (const char* ok : {"VT_CLIENTES", "dbo.V_MA_ARTICULOS", "@Admin_v_ta_familias", "emp.dbo.T1"})
        EXPECT_TRUE(isTableName(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"", "T; DROP TABLE X", "T WHERE 1=1", "a.b.c.d", "1T", "T--"})
        EXPECT_FALSE(isTableName(QString::fromLatin1(bad))) << bad;
}

} // namespace

// The search class over a mask file and an embedded database; the window is replaced by a recorder.
class SearchClassTest : public LookupTest {
protected:
    // T_DEF is created with no mask so the default-query path can be tested. The mask path points
    // into the program folder, and masks are switched on for every test unless a test turns them
    // off.
    void SetUp() override
    {
        LookupTest::SetUp();
        createCustomers();
        createArticles();
        article(QStringLiteral("A1"), QStringLiteral("Tornillo"), 0, 5);
        exec("CREATE TABLE T_DEF (ID int, CODIGO nvarchar(10), DESCRIPCION nvarchar(40), PRECIO money)");
        exec("INSERT INTO T_DEF VALUES (1, 'C1', 'Uno', 2.5)");
        maskPath = session.programFolder + QStringLiteral("consultas.brq");
        session.gConsultas.gRutaMascaraConsultas = maskPath;
        session.gConsultas.gUsarMascarasConsultas = true;
        // The window is never executed. The recorder copies what a Lib_FrmCons3 would display and
        // counts every show, so tests can assert that nothing was shown.
        search.setModalShow([this](QDialog& window) {
            if (auto* g = dynamic_cast<Lib_FrmCons3*>(&window)) {
                shownSql = g->sql;
                shownLwv = g->OrdenarPorLwv;
                shownCampo = g->CampoBusqueda;
                shownRows = g->ListView1->topLevelItemCount();
            }
            ++shows;
        });
    }

    // Each mask is encoded with CodificaMascara and concatenated in the order given, then the raw
    // extra bytes follow. The file is rewritten each call. ASSERT_TRUE here only leaves this
    // helper, not the test.
    void writeMasks(const QList<ModGlobal::MascaraConsulta>& masks, const QByteArray& extra = {})
    {
        QByteArray bytes;
        for (const auto& m : masks)
            bytes += ModGlobal::CodificaMascara(m);
        bytes += extra;
        QFile f(maskPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A record whose fields are padded with NUL and 0xFF instead of blanks.
    static QByteArray paddedRecord(const QByteArray& table, const QByteArray& columns)
    {
        // Bytes 0-99 stay NUL. The table name starts at 100 and the columns at 200, and CR LF
        // closes the record at 1200-1201, giving 1202 bytes in all.
        QByteArray r(1202, '\0');
        r.replace(100, table.size(), table);
        // From the end of the table name up to byte 199, every second byte is set to 0xFF and the
        // ones between stay NUL, so both kinds of padding follow the name.
        for (int i = 100 + int(table.size()); i < 200; i += 2)
            r[i] = char(0xFF);
        r.replace(200, columns.size(), columns);
        r[1200] = '\r';
        r[1201] = '\n';
        return r;
    }

    // CampoDevuelto is set before every call so tests can see whether the search clears it. campo
    // goes by pointer so ConsultaSearch can change it, and the changed value is kept in lastCampo.
    // shownSql is cleared first, so an empty return means no window was shown.
    QString run(const QString& sql, QString campo = {}, const QString& where = {},
                const QString& opcional = {})
    {
        shownSql.clear();
        search.CampoDevuelto = QStringLiteral("CODIGO");
        search.ConsultaSearch(sql, nullptr, QString(), &campo, where, opcional, false);
        lastCampo = campo;
        return shownSql.trimmed();
    }

    QString maskPath;
    Lib_ClsCons3 search{session};
    QString shownSql;
    QString shownCampo;
    QString lastCampo;
    bool shownLwv = false;
    int shownRows = 0;
    int shows = 0;
};

TEST_F(SearchClassTest, MaskOfThePaddedRecordNamesTheMasksSpelling)
{
    // The file holds, in order, a mask for another table, the padded record for VT_CLIENTES and a
    // second VT_CLIENTES mask. The expected columns come from the padded record, so the first
    // matching record wins over a later one.
    writeMasks({{QStringLiteral("t"), QStringLiteral("Otra"), QStringLiteral("|A|B|"), {}}},
               paddedRecord("VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|") +
                   ModGlobal::CodificaMascara({QStringLiteral("second"),
                                               QStringLiteral("VT_CLIENTES"),
                                               QStringLiteral("|CODIGO|CONTACTO|"),
                                               {}}));
    // The table is asked for in lower case with trailing blanks and still matches the mask. The
    // search column becomes the mask's first column, and Dada_De_Baja = 0 is the default condition
    // added for this table.
    EXPECT_EQ(
        run(QStringLiteral("vt_clientes  ")),
        QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES WHERE Dada_De_Baja = 0 "
                       "ORDER BY RAZON_SOCIAL"));
    EXPECT_EQ(lastCampo, QStringLiteral("RAZON_SOCIAL"));
    EXPECT_FALSE(shownLwv);
    EXPECT_EQ(shownRows, 4); // the query ran: the one row given up is left out
    EXPECT_EQ(search.CampoDevuelto, QString());
}

TEST_F(SearchClassTest, QueriesOfTheMaskTable)
{
    // The limit of 250 from this setting replaces the default of 1000 in every case below.
    setting(QStringLiteral("TopConsArt"), QStringLiteral("250"));
    writeMasks({
        {QStringLiteral("c"), QStringLiteral("VT_CLIENTES"), QStringLiteral("|RAZON_SOCIAL|CODIGO|"), {}},
        {QStringLiteral("f"), QStringLiteral("VT_PROVEEDORES"), QStringLiteral("|CODIGO|RAZON_SOCIAL|"),
         QStringLiteral("CONTACTO = 'Olga' OR CODIGO = '0001'")},
        {QStringLiteral("a"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|IdArticulo|"), {}},
        {QStringLiteral("s"), QStringLiteral("T_DEF"), QStringLiteral("   "), {}},
    });
    exec("CREATE VIEW VT_PROVEEDORES AS SELECT * FROM VT_CLIENTES");
    struct Case {
        const char* name;
        const char* table;
        const char* campo;
        const char* where;
        const char* expected;
    };
    // A caller's where replaces the table's default condition. A mask filter replaces the caller's
    // where entirely. A one-column mask is accepted when a search column is given, with SUSPENDIDO
    // = 0 as the default for articles. Blank mask columns give '*'.
    const Case cases[] = {
        {"where_over_the_default", "VT_CLIENTES", "", "CODIGO <> '0002'",
         "SELECT TOP 250 RAZON_SOCIAL,CODIGO FROM VT_CLIENTES WHERE CODIGO <> '0002' ORDER BY RAZON_SOCIAL"},
        {"mask_filter_over_both", "VT_PROVEEDORES", "", "CODIGO = 'x'",
         "SELECT TOP 250 CODIGO,RAZON_SOCIAL FROM VT_PROVEEDORES WHERE CONTACTO = 'Olga' OR CODIGO = '0001' "
         "ORDER BY CODIGO"},
        {"one_column_with_campo", "V_MA_ARTICULOS", "IdArticulo", "",
         "SELECT TOP 250 IdArticulo FROM V_MA_ARTICULOS WHERE SUSPENDIDO = 0 ORDER BY IdArticulo"},
        {"blank_columns_with_campo", "T_DEF", "CODIGO", "", "SELECT TOP 250 * FROM T_DEF ORDER BY CODIGO"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            run(QString::fromLatin1(c.table), QString::fromLatin1(c.campo), QString::fromLatin1(c.where)),
            QString::fromLatin1(c.expected))
            << c.name;
        // runs() executes the recorded statement, so each expected text is also valid on the
        // database.
        EXPECT_TRUE(runs(shownSql)) << c.name;
    }
}

// Compare with the earlier test, where a shown search clears CampoDevuelto: here nothing is shown
// and it keeps its value, while the out parameter stays empty.
TEST_F(SearchClassTest, OneColumnMaskWithoutSearchColumnOnlyTellsTheOperator)
{
    writeMasks({{QStringLiteral("a"), QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("|IdArticulo|"), {}}});
    search.ValorDevuelto = QStringLiteral("previo");
    ts.op.expectMessage(QStringLiteral("Debe configurar la consulta para esta tabla"), platform::OK);
    search.CampoDevuelto = QStringLiteral("CODIGO");
    QString campo;
    search.ConsultaSearch(QStringLiteral("V_MA_ARTICULOS"), nullptr, {}, &campo);
    EXPECT_EQ(shows, 0);
    // The previous search's answer is not left to be read as this one's.
    EXPECT_FALSE(search.ValorDevuelto.isValid());
    EXPECT_EQ(search.CampoDevuelto, QStringLiteral("CODIGO"));
    EXPECT_EQ(campo, QString());
}

TEST_F(SearchClassTest, CompleteQueriesAndTheDefaultQuery)
{
    writeMasks(
        {{QStringLiteral("c"), QStringLiteral("VT_CLIENTES"), QStringLiteral("|RAZON_SOCIAL|CODIGO|"), {}}});
    // A complete query passes unchanged, masks on or off.
    const QString complete = QStringLiteral("select CODIGO from VT_CLIENTES where CODIGO > '0003'");
    // The where and opcional arguments are ignored for a complete statement. Two rows come back
    // because only codes 0004 and 0005 are above '0003'.
    EXPECT_EQ(run(complete, {}, QStringLiteral("ignored"), QStringLiteral("ignored")), complete);
    EXPECT_TRUE(shownLwv);
    EXPECT_EQ(shownRows, 2);

    // No mask for the table: the default query from the probe, last field first.
    EXPECT_EQ(run(QStringLiteral("T_DEF"), QStringLiteral("CODIGO")),
              QStringLiteral("SELECT TOP 1000 PRECIO,DESCRIPCION,CODIGO FROM T_DEF ORDER BY DESCRIPCION"));
    EXPECT_EQ(lastCampo, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(shownRows, 1);

    // Masks off with an optional statement: it is the query, without a row limit.
    session.gConsultas.gUsarMascarasConsultas = false;
    const QString opcional = QStringLiteral("SELECT CODIGO, CONTACTO FROM VT_CLIENTES ORDER BY CODIGO");
    EXPECT_EQ(run(QStringLiteral("VT_CLIENTES"), {}, {}, opcional), opcional);
    EXPECT_FALSE(shownLwv);

    // Masks on but no file: as with masks off.
    session.gConsultas.gUsarMascarasConsultas = true;
    QFile::remove(maskPath);
    // With no mask file, Dada_De_Baja = 0 is not added, so all five customers come back. That
    // condition comes only with a matching mask.
    EXPECT_EQ(
        run(QStringLiteral("VT_CLIENTES")),
        QStringLiteral("SELECT TOP 1000 Dada_De_Baja,CONTACTO,RAZON_SOCIAL,CODIGO FROM VT_CLIENTES ORDER BY "
                       "CODIGO"));
    EXPECT_EQ(shownRows, 5);
}

TEST_F(SearchClassTest, TableNamesThatAreNotPlainRunNothingAndTellTheOperator)
{
    session.gConsultas.gUsarMascarasConsultas = false;
    search.ValorDevuelto = QStringLiteral("0002"); // the answer of a search before
    ts.op.expectMessage(QStringLiteral("Nombre de tabla no valido: VT_CLIENTES; DELETE FROM VT_CLIENTES"),
                        platform::OK);
    // The whole text is rejected before any SQL runs. The count of 5 afterwards shows the appended
    // DELETE never executed, and the earlier answer is cleared so it cannot be read as this
    // search's result.
    run(QStringLiteral("VT_CLIENTES; DELETE FROM VT_CLIENTES"));
    EXPECT_TRUE(ts.op.allAnswered());
    EXPECT_EQ(shows, 0);
    EXPECT_FALSE(search.ValorDevuelto.isValid());
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES")), QStringList{QStringLiteral("5")});
}

TEST_F(SearchClassTest, EveryBuiltQueryRunsOnTheDatabase)
{
    writeMasks({{QStringLiteral("c"),
                 QStringLiteral("VT_CLIENTES"),
                 QStringLiteral("|RAZON_SOCIAL|CODIGO|CONTACTO|"),
                 {}}});
    // This covers three paths: a table with a mask, T_DEF with no mask, and the articles view with
    // no mask. shows only grows, so its check after the first pass is cumulative.
    for (const char* table : {"VT_CLIENTES", "T_DEF", "V_MA_ARTICULOS"}) {
        run(QString::fromLatin1(table));
        EXPECT_EQ(shows > 0, true);
        EXPECT_TRUE(runs(shownSql)) << table << ": " << shownSql.toStdString();
    }
}

// The grid's filter and the tree's find a name whatever the case of its letters, accents kept apart.
class LookupFilterOnTheDatabase : public LookupTest {};

// Row 0006 is accented upper case and 0007 is the same name without accents. Lower-case accented
// input finds only 0006 and plain "munoz" finds only 0007, so letter case is ignored but accents
// are not. '*' works as a wildcard inside the text.
TEST_F(LookupFilterOnTheDatabase, AnAccentedUpperCaseNameTypedInLowerCase)
{
    createCustomers();
    exec("INSERT INTO VT_CLIENTES VALUES ('0006', N'MUÑOZ ÁLVAREZ', 'Íñigo', 0)");
    exec("INSERT INTO VT_CLIENTES VALUES ('0007', 'MUNOZ ALVAREZ', 'Inigo', 0)");
    const auto codes = [this](const QString& condition) {
        return rows(QStringLiteral("SELECT CODIGO FROM VT_CLIENTES WHERE ") + condition +
                    QStringLiteral(" ORDER BY CODIGO"));
    };
    EXPECT_EQ(codes(gridFilterCondition({}, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("muñoz"), false)),
              QStringList{QStringLiteral("0006")});
    EXPECT_EQ(codes(gridFilterCondition({}, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("mu*álv"), false)),
              QStringList{QStringLiteral("0006")});
    EXPECT_EQ(codes(gridFilterCondition({}, QStringLiteral("CONTACTO"), QStringLiteral("íñ"), true)),
              QStringList{QStringLiteral("0006")});
    EXPECT_EQ(codes(gridFilterCondition({}, QStringLiteral("RAZON_SOCIAL"), QStringLiteral("munoz"), false)),
              QStringList{QStringLiteral("0007")});
}
