#include "Fixture.h"

#include "dbaccess/dialect/Lexer.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QTextStream>

#include <iostream>

namespace {

struct Entry {
    QString text;
    QString skipReason;
};

std::vector<Entry> readCorpus()
{
    QFile f(QStringLiteral(ACT_FIXTURES_DIR "/tsql/corpus.sql"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<Entry> entries;
    QString current;
    auto flush = [&] {
        const QString t = current.trimmed();
        current.clear();
        if (t.isEmpty())
            return;
        Entry e;
        // leading comment lines: the file header or a skip mark
        QStringList lines = t.split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.first().startsWith(QLatin1String("--"))) {
            if (lines.first().startsWith(QLatin1String("-- skip:")))
                e.skipReason = lines.first().mid(8).trimmed();
            lines.removeFirst();
        }
        e.text = lines.join(QLatin1Char('\n'));
        if (!e.text.isEmpty())
            entries.push_back(e);
    };
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.trimmed() == QLatin1String("GO"))
            flush();
        else
            current += line + QLatin1Char('\n');
    }
    flush();
    return entries;
}

bool isKeyword(const QString& upper)
{
    static const QSet<QString> words = {"SELECT",
                                        "FROM",
                                        "WHERE",
                                        "AND",
                                        "OR",
                                        "NOT",
                                        "NULL",
                                        "IS",
                                        "IN",
                                        "EXISTS",
                                        "UPDATE",
                                        "SET",
                                        "INSERT",
                                        "INTO",
                                        "VALUES",
                                        "DELETE",
                                        "CREATE",
                                        "INDEX",
                                        "ON",
                                        "TABLE",
                                        "ALTER",
                                        "ADD",
                                        "DROP",
                                        "TRIGGER",
                                        "VIEW",
                                        "IF",
                                        "TOP",
                                        "AS",
                                        "LIKE",
                                        "ORDER",
                                        "BY",
                                        "GROUP",
                                        "INNER",
                                        "JOIN",
                                        "LEFT",
                                        "OUTER",
                                        "CASE",
                                        "WHEN",
                                        "THEN",
                                        "ELSE",
                                        "END",
                                        "WITH",
                                        "NOLOCK",
                                        "DBO",
                                        "PRIMARY",
                                        "KEY",
                                        "CLUSTERED",
                                        "NONCLUSTERED",
                                        "UNIQUE",
                                        "CONSTRAINT",
                                        "DEFAULT",
                                        "ASC",
                                        "DESC",
                                        "DISABLE",
                                        "ENABLE",
                                        "ALL",
                                        "TRUNCATE",
                                        "COLUMN",
                                        "EXEC",
                                        "BEGIN",
                                        "DISTINCT",
                                        "HAVING",
                                        "UNION",
                                        "BETWEEN",
                                        "NOCHECK",
                                        "OBJECT_ID",
                                        "OBJECTPROPERTY",
                                        "SYSOBJECTS",
                                        "N",
                                        "FOR",
                                        "GETDATE",
                                        "COUNT",
                                        "MAX",
                                        "MIN",
                                        "SUM"};
    return words.contains(upper);
}

} // namespace

// Builds, from the corpus itself, the tables and columns its statements name, then runs every
// entry in order on the embedded engine.
TEST_F(DialectTest, CorpusOfTheSystemsStatementsRuns)
{
    const std::vector<Entry> entries = readCorpus();
    ASSERT_FALSE(entries.empty());

    QMap<QString, QSet<QString>> tables; // upper name -> columns (upper)
    QMap<QString, QString> spelling;
    QSet<QString> created; // tables or columns the corpus creates itself
    for (const Entry& e : entries) {
        if (!e.skipReason.isEmpty())
            continue;
        const auto& t = dialect::tokenize(e.text).tokens;
        QStringList named;
        QSet<QString> columns;
        const bool alterAdd =
            t.size() > 4 && t[0].is("ALTER") &&
            std::adjacent_find(t.begin(), t.end(), [](const dialect::Token& a, const dialect::Token& b) {
                return a.is("ADD") && !b.is("CONSTRAINT");
            }) != t.end();
        for (size_t k = 0; k < t.size(); ++k) {
            if (!t[k].isName())
                continue;
            const QString up = t[k].text.toUpper();
            const dialect::Token* prev = k > 0 ? &t[k - 1] : nullptr;
            const dialect::Token* next = k + 1 < t.size() ? &t[k + 1] : nullptr;
            if (next && next->isOp("."))
                continue; // dbo., aliases
            const bool afterDot = prev && prev->isOp(".");
            const dialect::Token* head = afterDot && k >= 3 ? &t[k - 3] : prev;
            if (head && (head->is("FROM") || head->is("JOIN") || head->is("UPDATE") || head->is("INTO") ||
                         head->is("TABLE") || (head->is("DELETE") && !t[k].is("FROM")) ||
                         (head->is("INSERT") && !t[k].is("INTO")) || (head->is("ON") && t[0].is("CREATE")))) {
                if (!isKeyword(up))
                    named << t[k].text;
                continue;
            }
            if (head &&
                (head->is("INDEX") || head->is("CONSTRAINT") || head->is("TRIGGER") || head->is("AS")))
                continue;
            if (next && next->isOp("("))
                continue; // functions
            if (!isKeyword(up) && !alterAdd)
                columns.insert(up);
        }
        if (t.size() > 3 && t[0].is("CREATE") && t[1].is("TABLE"))
            created.insert(named.value(0).toUpper());
        for (const QString& n : named) {
            const QString up = n.toUpper();
            if (up == "SYSOBJECTS" || up.startsWith('#'))
                continue;
            spelling.insert(up, n);
            tables[up].unite(columns);
        }
        if (alterAdd) {
            for (size_t k = 0; k + 1 < t.size(); ++k)
                if (t[k].is("ADD") && t[k + 1].isName() && !t[k + 1].is("CONSTRAINT") && !named.isEmpty())
                    created.insert(named.first().toUpper() + "." + t[k + 1].text.toUpper());
        }
    }
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (created.contains(it.key()))
            continue;
        QStringList cols;
        for (const QString& c : it.value())
            if (!created.contains(it.key() + "." + c))
                cols << QStringLiteral("[%1] nvarchar(100) NULL").arg(c);
        if (cols.isEmpty())
            cols << "[Fixture] int NULL";
        ok(QStringLiteral("CREATE TABLE dbo.[%1] (%2)").arg(spelling.value(it.key()), cols.join(", ")));
    }

    int ran = 0;
    int skipped = 0;
    QStringList failures;
    for (const Entry& e : entries) {
        if (!e.skipReason.isEmpty()) {
            ++skipped;
            continue;
        }
        const auto r = tsql_->execute(e.text);
        if (r.ok)
            ++ran;
        else
            failures << QStringLiteral("%1 [%2 %3]")
                            .arg(e.text.left(160))
                            .arg(r.error.native)
                            .arg(r.error.description);
    }
    std::cout << "[ corpus   ] " << ran << " of " << entries.size() << " statements ran; " << skipped
              << " listed as exceptions; " << tables.size() << " fixture tables" << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}
