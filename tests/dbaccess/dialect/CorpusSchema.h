/*
 * Reads a corpus file of T-SQL batches and derives a fixture schema from it. readCorpus splits the
 * file on GO lines into entries, lifting a skip mark out of each entry's leading comment lines.
 * fixtureSchema tokenizes every entry that has no skip reason and collects the tables it names and
 * the columns it mentions. It then emits one CREATE TABLE for each table the corpus uses but never
 * creates itself. isKeyword keeps SQL words and built-ins out of both the table list and the
 * column list.
 */
#pragma once

// The corpus of the system's T-SQL statements and the fixture schema built from it (shared by the
// corpus test and the benchmark).

#include "dbaccess/dialect/text/Lexer.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace corpus {

// One batch of the corpus. skipReason is non-empty when the batch carried a "-- skip:" line, and
// fixtureSchema then ignores that batch.
struct Entry {
    QString text;
    QString skipReason;
};

// If the file cannot be opened, the result is an empty vector, the same as for an empty file.
inline std::vector<Entry> readCorpus(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<Entry> entries;
    QString current;
    // Closes the current batch. A batch that is blank after trimming, or that holds only comment
    // lines, adds no entry.
    auto flush = [&] {
        const QString t = current.trimmed();
        current.clear();
        if (t.isEmpty())
            return;
        Entry e;
        // leading comment lines: the file header or a skip mark
        QStringList lines = t.split(QLatin1Char('\n'));
        // Only leading comment lines are removed, so comments inside the statement stay in the
        // text. When there are several skip lines, the last one wins.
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
        // The separator line must be exactly GO apart from surrounding whitespace, so a GO inside
        // a longer line stays part of the statement.
        if (line.trimmed() == QLatin1String("GO"))
            flush();
        else
            current += line + QLatin1Char('\n');
    }
    // Saves the last batch, which need not end with a GO.
    flush();
    return entries;
}

// The caller must pass the word already in upper case, because the set lookup is case-sensitive.
inline bool isKeyword(const QString& upper)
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

// CREATE TABLE statements for the tables and columns the entries name but do not create.
inline QStringList fixtureSchema(const std::vector<Entry>& entries, int* tableCount = nullptr)
{
    // Every column is stored in upper case, so columns are merged case-insensitively. spelling
    // keeps the last seen original spelling, and that spelling is used in the emitted DDL.
    QStringList ddl;
    QMap<QString, QSet<QString>> tables; // upper name -> columns (upper)
    QMap<QString, QString> spelling;
    QSet<QString> created; // tables or columns the corpus creates itself
    QSet<QString> keyColumns; // named in a PRIMARY KEY (...): they hold no NULL, as the server wants them
    for (const Entry& e : entries) {
        if (!e.skipReason.isEmpty())
            continue;
        const auto& t = dialect::tokenize(e.text).tokens;
        // Finds the first "(" or "," after PRIMARY KEY and takes the names that follow it, up to
        // the next parenthesis. For "PRIMARY KEY CLUSTERED (Id ASC)" it skips CLUSTERED and
        // records ID.
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if (!t[k].is("PRIMARY") || !t[k + 1].is("KEY"))
                continue;
            size_t j = k + 2;
            while (j < t.size() && !t[j].isOp("(") && !t[j].isOp(","))
                ++j;
            for (++j; j < t.size() && t[j].isOp("(") == false && !t[j].isOp(")"); ++j)
                if (t[j].isName() && !t[j].is("ASC") && !t[j].is("DESC"))
                    keyColumns.insert(t[j].text.toUpper());
        }
        QStringList named;
        QSet<QString> columns;
        // This is an ALTER statement with an ADD that is not followed by CONSTRAINT. Its names are
        // the added columns, so they are kept out of columns and are recorded as created below.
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
            // A name followed by a dot is a schema or alias prefix, such as dbo, and is not
            // counted.
            if (next && next->isOp("."))
                continue; // dbo., aliases
            const bool afterDot = prev && prev->isOp(".");
            // For a qualified name, the head is the token before the prefix. In FROM dbo.X, the
            // head of X is FROM, which sits three tokens back.
            const dialect::Token* head = afterDot && k >= 3 ? &t[k - 3] : prev;
            // Names in table position are collected as tables. For DELETE FROM and INSERT INTO the
            // head is the second keyword, so FROM and INTO are not taken as tables themselves. ON
            // counts only in CREATE statements, as in CREATE INDEX i ON T.
            if (head && (head->is("FROM") || head->is("JOIN") || head->is("UPDATE") || head->is("INTO") ||
                         head->is("TABLE") || (head->is("DELETE") && !t[k].is("FROM")) ||
                         (head->is("INSERT") && !t[k].is("INTO")) || (head->is("ON") && t[0].is("CREATE")))) {
                if (!isKeyword(up))
                    named << t[k].text;
                continue;
            }
            // Index, constraint and trigger names, and aliases after AS, are neither tables nor
            // columns.
            if (head &&
                (head->is("INDEX") || head->is("CONSTRAINT") || head->is("TRIGGER") || head->is("AS")))
                continue;
            if (next && next->isOp("("))
                continue; // functions
            // Any other name that is not a keyword is taken as a column.
            if (!isKeyword(up) && !alterAdd)
                columns.insert(up);
        }
        // The first table named in CREATE TABLE is the one the corpus creates, so no fixture is
        // emitted for it.
        if (t.size() > 3 && t[0].is("CREATE") && t[1].is("TABLE"))
            created.insert(named.value(0).toUpper());
        // Every column seen in the statement goes to every table it names. A join of A and B
        // therefore gives both tables the columns of both.
        for (const QString& n : named) {
            const QString up = n.toUpper();
            // Temp tables and the system catalog need no fixture.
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
    // QMap iterates in key order, so the DDL is sorted by upper-case table name.
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        if (created.contains(it.key()))
            continue;
        QStringList cols;
        // Columns that the corpus adds itself through ALTER ... ADD are left out. keyColumns is
        // matched by column name alone, so a key column of one table is NOT NULL in every table
        // that has it.
        for (const QString& c : it.value())
            if (!created.contains(it.key() + "." + c))
                cols << QStringLiteral("[%1] nvarchar(100) %2")
                            .arg(c, keyColumns.contains(c) ? "NOT NULL" : "NULL");
        // A table must have at least one column, so a table with no collected columns gets a
        // placeholder column.
        if (cols.isEmpty())
            cols << "[Fixture] int NULL";
        ddl << QStringLiteral("CREATE TABLE dbo.[%1] (%2)").arg(spelling.value(it.key()), cols.join(", "));
    }

    // This counts every distinct table name collected, including the tables the corpus creates
    // itself. It can therefore exceed the number of statements returned.
    if (tableCount)
        *tableCount = int(tables.size());
    return ddl;
}

} // namespace corpus
