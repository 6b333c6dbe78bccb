// Every registered table of SQL Server's answers (AnswerTables.h) answers alike in every spelling of its
// statements: SQL Server reads tokens, so blanks, line breaks, comments and the case of keywords change
// nothing. Each table runs per spelling on a fresh database, since its records may build on each other.

#include "AnswerTables.h"
#include "Respelling.h"

#include <QDir>

namespace {

class AnswerSpellings : public DialectTest {
protected:
    void freshDatabase()
    {
        close();
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        open(QStringLiteral("EMPRESA"));
    }

    // A record's statement in spelling `s` must give the record's answer.
    void expectRespelled(const ServerAnswer& c, const QString& text, bool reads)
    {
        const auto r = tsql_->execute(text);
        if (!reads || c.native) {
            const int expected = c.native == -1 ? 0 : c.native;
            EXPECT_EQ(r.ok ? 0 : r.error.native, expected) << r.error.description.toStdString();
            if (c.native == -1) {
                EXPECT_FALSE(r.rows && r.rows->next());
            }
            return;
        }
        ASSERT_TRUE(r.ok) << r.error.native << " " << r.error.description.toStdString();
        ASSERT_TRUE(r.rows && r.rows->next());
        const QVariant v = read(r.rows->value(0));
        EXPECT_EQ(v.isNull(), c.answer.isNull()) << v.toString().toStdString();
        if (!c.answer.isNull()) {
            EXPECT_EQ(v.toString().toStdString(), c.answer.toString().toStdString());
        }
    }
};

TEST_F(AnswerSpellings, RegisteredTablesAnswerAlikeInEverySpelling)
{
    ASSERT_FALSE(answertables::registered().empty());
    for (const answertables::Table& table : answertables::registered()) {
        for (const respelling::Spelling s : respelling::kSpellings) {
            freshDatabase();
            for (const char* sql : table.setUp)
                ok(QString::fromUtf8(sql));
            for (const ServerAnswer& c : table.answers) {
                const QString written = QString::fromUtf8(c.tsql);
                // a record that answers with a line number is read in the lines it was written in
                const bool lines =
                    !respelling::keepsLines(s) && written.contains(QLatin1String("ERROR_LINE"));
                const std::optional<QString> text = lines ? written : respelling::respell(written, s);
                ASSERT_TRUE(text) << c.tsql;
                SCOPED_TRACE(std::string(table.name) + ", " + respelling::spellingName(s) + ":\n" +
                             text->toStdString());
                const bool read =
                    table.order == answertables::Order::Each || QByteArray(c.tsql).startsWith("SELECT");
                expectRespelled(c, *text, read);
            }
        }
    }
}

// The spellings keep literals, bracketed names and numbers, and one blank between two words.
TEST_F(AnswerSpellings, SpellingsKeepTheTokensAsWritten)
{
    const QString text =
        QStringLiteral("SELECT [a b]=N'x  y' , 1.5e3 AS n FROM dbo . t WHERE k >= -1 --c\nGO\nselect 'z'");
    using respelling::Spelling;
    EXPECT_EQ(respelling::respell(text, Spelling::Tight)->toStdString(),
              "SELECT[a b]=N'x  y',1.5e3 AS n FROM dbo.t WHERE k>=-1\nGO\nselect'z'");
    EXPECT_EQ(respelling::respell(text, Spelling::Mixed)->toStdString(),
              "SeLeCt [a b]=N'x  y' , 1.5e3 As n FrOm dbo . t WhErE k >= -1\nGO\nSeLeCt 'z'");
    EXPECT_EQ(respelling::respell(QStringLiteral("SELECT 1 - -1"), Spelling::Tight)->toStdString(),
              "SELECT 1- -1");
    EXPECT_EQ(respelling::respell(QStringLiteral("SELECT 'a' 'b'"), Spelling::Tight)->toStdString(),
              "SELECT'a' 'b'");
    EXPECT_FALSE(respelling::respell(QStringLiteral("SELECT 'a"), Spelling::Tight));
}

} // namespace
