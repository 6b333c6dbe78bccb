/*
 * Checks the SQL text builders. AgregaCampoValor adds a field and value to a CamposValores list;
 * it also strips quotes and wraps text values. ArmaSentenciaSQL turns the list into an INSERT or
 * UPDATE and appends it to a list of statements. ArmaInsertSQL appends to a given prefix.
 * LimitarFilasSQL rewrites TOP and len only when the connection string is Oracle's.
 */
#include "runtime/SentenciasSQL.h"
#include "RuntimeFixture.h"

using namespace ModGlobal;

namespace {
runtime::CamposValores abc()
{
    runtime::CamposValores l;
    QString v1 = QStringLiteral("1"), v2 = QStringLiteral("2"), v3 = QStringLiteral("3");
    // Only the first call passes true, which starts the list. With the "@" delimiter, numeric text
    // goes in without quotes.
    AgregaCampoValor(l, QStringLiteral("A"), v1, QStringLiteral("@"), true);
    AgregaCampoValor(l, QStringLiteral("B"), v2, QStringLiteral("@"));
    AgregaCampoValor(l, QStringLiteral("C"), v3, QStringLiteral("@"));
    return l;
}
} // namespace

TEST(ArmaSentenciaSQL, BuildsInsertAndUpdate)
{
    runtime::CamposValores l = abc();
    QStringList sentencias;
    QString cond;
    // Update is false, so the result is an INSERT with the columns and values in list order.
    ASSERT_TRUE(ArmaSentenciaSQL(l, sentencias, QStringLiteral("T"), false, cond, true));
    EXPECT_EQ(sentencias.last(), QStringLiteral("INSERT INTO T (A,B,C) VALUES (1,2,3)"));

    cond = QStringLiteral("ID = 5");
    // The condition "ID = 5" gains " WHERE " in place, which leaves two spaces after the last
    // value.
    ASSERT_TRUE(ArmaSentenciaSQL(l, sentencias, QStringLiteral("T"), true, cond));
    EXPECT_EQ(sentencias.last(), QStringLiteral("UPDATE T SET A = 1,B = 2,C = 3  WHERE ID = 5"));
    EXPECT_EQ(cond, QStringLiteral(" WHERE ID = 5"));
    EXPECT_EQ(sentencias.size(), 2);
    // The list is left as one empty entry: the next value must start a new list.
    ASSERT_EQ(l.size(), 1);
    EXPECT_TRUE(l[0].Campo.isEmpty());

    l = abc();
    // A condition already starting with "where" is used as given, with a single space.
    cond = QStringLiteral("where ID = 5");
    ArmaSentenciaSQL(l, sentencias, QStringLiteral("T"), true, cond);
    EXPECT_EQ(sentencias.last(), QStringLiteral("UPDATE T SET A = 1,B = 2,C = 3 where ID = 5"));

    runtime::CamposValores empty;
    // An empty list builds nothing, so the count stays at 3.
    EXPECT_FALSE(ArmaSentenciaSQL(empty, sentencias, QStringLiteral("T"), false, cond));
    EXPECT_EQ(sentencias.size(), 3);
}

TEST(AgregaCampoValor, RemovesQuotesAndKeepsValuesLiteral)
{
    runtime::CamposValores l;
    QString obrien = QStringLiteral("O'Brien");
    QString nulo = QStringLiteral("null");
    QString texto = QStringLiteral("x\\'); DROP TABLE T; --");
    QString numero = QStringLiteral("1; DROP TABLE T");
    // Without the start flag, an empty list takes no value.
    EXPECT_FALSE(AgregaCampoValor(l, QStringLiteral("A"), obrien)); // no list yet
    // The quote is removed from the caller's variable too, which is passed by reference.
    ASSERT_TRUE(AgregaCampoValor(l, QStringLiteral("A"), obrien, QStringLiteral("'"), true));
    ASSERT_TRUE(AgregaCampoValor(l, QStringLiteral("B"), nulo));
    ASSERT_TRUE(AgregaCampoValor(l, QStringLiteral("C"), texto));
    ASSERT_TRUE(AgregaCampoValor(l, QStringLiteral("D"), numero, QStringLiteral("@")));
    EXPECT_EQ(obrien, QStringLiteral("OBrien"));
    EXPECT_EQ(l[0].Valor, QStringLiteral("'OBrien'"));
    // The text "null" becomes the bare keyword Null.
    EXPECT_EQ(l[1].Valor, QStringLiteral("Null"));
    // The single quote is removed and the backslash is kept, so the text stays inside one quoted
    // literal.
    EXPECT_EQ(l[2].Valor, QStringLiteral("'x\\); DROP TABLE T; --'"));
    // Even with "@", non-numeric text is quoted.
    EXPECT_EQ(l[3].Valor, QStringLiteral("'1; DROP TABLE T'"));

    QString sql = QStringLiteral(" INSERT INTO V ");
    // The column list and value list are appended to the prefix, and the field list is emptied
    // afterwards.
    ASSERT_TRUE(ArmaInsertSQL(sql, l));
    EXPECT_EQ(sql, QStringLiteral(
                       " INSERT INTO V (A,B,C,D) VALUES ('OBrien',Null,'x\\); DROP TABLE T; --','1; DROP "
                       "TABLE T')"));
    EXPECT_TRUE(l.isEmpty());
}

TEST_F(RuntimeTest, LimitarFilasRewritesOnlyOnOracle)
{
    const QString q = QStringLiteral("Select TOP 1 * from Control_Acceso  with(nolock) ");
    EXPECT_EQ(LimitarFilasSQL(session, q), q);
    EXPECT_EQ(LimitarFilasSQL(session, QStringLiteral("len")), QStringLiteral("len"));

    // The Oracle provider in the connection string is what turns the rewriting on.
    session.gBaseDatos().gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=X;");
    // "TOP 1" is removed and " WHERE ROWNUM <=  1 " is appended at the end of the query.
    EXPECT_EQ(LimitarFilasSQL(session, q),
              QStringLiteral("Select  *  from Control_Acceso  with(nolock)  WHERE ROWNUM <=  1 "));
    EXPECT_EQ(LimitarFilasSQL(session, QStringLiteral("len")), QStringLiteral("LENGTH"));
    EXPECT_EQ(LimitarFilasSQL(session, QStringLiteral("other")), QStringLiteral("other"));
    EXPECT_EQ(LimitarFilasSQL(session, QStringLiteral("select a from t")), QStringLiteral("select a from t"));
    // A lowercase "top" gives no result at all.
    EXPECT_FALSE(LimitarFilasSQL(session, QStringLiteral("select top 5 a from t")).has_value());
}
