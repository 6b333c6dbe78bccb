#pragma once

// The whole chain of step tables as an automatic run meets them, and the tables each action names: what the
// base-schema and end-to-end tests read from the tables themselves.

#include "update/StepsFrom2024.h"
#include "update/catalogues/Catalogues.h"
#include "update/catalogues/StepKey.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <functional>
#include <vector>

namespace chainwalk {

using namespace catalogues;

// The catalogues in the order the run calls them, the driver's own steps last.
inline std::vector<const Catalogue*> catalogues()
{
    return {&catalogue2004(),     &catalogue2005(), &catalogue2006(), &catalogue2007Y8(),
            &catalogue2009AL14(), &catalogue2017(), &catalogue2023(), &update::stepsFrom2024()};
}

struct ChainStep {
    const Catalogue* catalogue;
    QString key; // empty for the row of the empty key
    const Actions* actions;
};

// Every step of every catalogue, the row of the empty key first, in the tables' order.
inline std::vector<ChainStep> steps()
{
    std::vector<ChainStep> out;
    for (const Catalogue* c : catalogues()) {
        if (c->preKey)
            out.push_back({c, QString(), &c->preKey->actions});
        for (const Step& s : c->steps)
            out.push_back({c, s.keys.first(), &s.actions});
    }
    return out;
}

// Calls `fn` for each action an automatic run may reach: guards on what the run cannot know are entered, the
// guard of a screen's run is not, and a question follows its automatic answer.
inline void forEachAutomatic(const Actions& actions, const std::function<void(const Action&)>& fn)
{
    for (const Action& action : actions) {
        fn(action);
        if (const auto* g = std::get_if<Guard>(&action.v)) {
            const bool screenOnly =
                g->condition.kind == Condition::Kind::NotAutomatic && !g->condition.negate;
            const bool soloOnly =
                g->condition.kind == Condition::Kind::SoloCamposNuevosClear && g->condition.negate;
            if (!screenOnly && !soloOnly)
                forEachAutomatic(g->actions, fn);
        } else if (const auto* q = std::get_if<Question>(&action.v)) {
            forEachAutomatic(q->automaticAnswer == platform::Yes ? q->onYes : q->onNo, fn);
        }
    }
}

// The tables a T-SQL text reads or writes, and those it creates; names in lower case.
struct SqlTables {
    QSet<QString> named;
    QSet<QString> created;
};

inline SqlTables tablesOf(QString sql)
{
    static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression comment(QStringLiteral("--[^\\n]*"));
    static const QRegularExpression creates(
        QStringLiteral("\\bCREATE\\s+TABLE\\s+(?:\\[?dbo\\]?\\.)?\\[?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression names(
        QStringLiteral(
            "\\b(?:UPDATE|INTO|(FROM|JOIN)|ALTER\\s+TABLE|TRUNCATE\\s+TABLE|DROP\\s+TABLE|DELETE|INSERT|"
            "INDEX\\s+\\[?\\w+\\]?\\s+ON)\\s+(?:\\[?dbo\\]?\\.)?\\[?([#@]?\\w+)\\]?\\s*(\\()?"),
        QRegularExpression::CaseInsensitiveOption);
    static const QSet<QString> notTables = {QStringLiteral("from"),
                                            QStringLiteral("into"),
                                            QStringLiteral("select"),
                                            QStringLiteral("set"),
                                            QStringLiteral("where"),
                                            QStringLiteral("values"),
                                            QStringLiteral("sysobjects"),
                                            QStringLiteral("syscolumns"),
                                            QStringLiteral("sysindexes"),
                                            QStringLiteral("sys"),
                                            QStringLiteral("information_schema"),
                                            QStringLiteral("inserted"),
                                            QStringLiteral("deleted"),
                                            QStringLiteral("statistics"),
                                            QStringLiteral("master"),
                                            QStringLiteral("sysusers"),
                                            QStringLiteral("systypes"),
                                            QStringLiteral("top"),
                                            QStringLiteral("table")};
    sql.replace(comment, QString());
    sql.replace(literal, QStringLiteral("''"));
    SqlTables out;
    for (auto it = creates.globalMatch(sql); it.hasNext();)
        out.created.insert(it.next().captured(1).toLower());
    for (auto it = names.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(2).toLower();
        // A call (FROM dbo.fn(...)), a variable, a temporary table or a word of the statement is no table.
        if ((!m.captured(1).isEmpty() && !m.captured(3).isEmpty()) || name.startsWith(QLatin1Char('#')) ||
            name.startsWith(QLatin1Char('@')) || notTables.contains(name) || out.created.contains(name))
            continue;
        out.named.insert(name);
    }
    return out;
}

// The text of a script file of the folder, found without regard to case; empty when it is not there.
inline QString scriptText(const QString& folder, const QString& file)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(file, Qt::CaseInsensitive) == 0) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        }
    return {};
}

// The tables a script file creates, when the file is there.
inline QSet<QString> tablesScriptCreates(const QString& folder, const QString& file)
{
    return tablesOf(scriptText(folder, file)).created;
}

// The tables one action names and creates on the main database (the statistics database's are not its).
inline SqlTables tablesOf(const Action& action, const QString& scriptFolder)
{
    SqlTables out;
    std::visit(
        [&](const auto& a) {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, AddColumn>) {
                if (!a.statistics)
                    out.named.insert(a.table.toLower());
            } else if constexpr (std::is_same_v<T, Statement>) {
                if (!a.statistics)
                    out = tablesOf(a.sql);
            } else if constexpr (std::is_same_v<T, DirectStatement>) {
                out = tablesOf(a.sql);
            } else if constexpr (std::is_same_v<T, MenuRow> || std::is_same_v<T, MenuUpdate>) {
                out.named.insert(QStringLiteral("ta_menu"));
            } else if constexpr (std::is_same_v<T, Script>) {
                if (!a.statistics)
                    out.created = tablesScriptCreates(scriptFolder, a.file);
            } else if constexpr (std::is_same_v<T, RunScript>) {
                out.created = tablesScriptCreates(scriptFolder, a.file);
            }
        },
        action.v);
    return out;
}

// Each (table, column) a column addition of the chain names on the main database, with its first addition; a
// column a later statement drops is left out.
inline std::vector<AddColumn> columnAdditions()
{
    static const QRegularExpression drop(
        QStringLiteral("ALTER\\s+TABLE\\s+(?:\\[?dbo\\]?\\.)?\\[?(\\w+)\\]?\\s+"
                       "DROP\\s+COLUMN\\s+\\[?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<AddColumn> out;
    QSet<QString> seen;
    for (const ChainStep& s : steps())
        forEachAutomatic(*s.actions, [&](const Action& action) {
            if (const auto* st = std::get_if<Statement>(&action.v)) {
                const QRegularExpressionMatch m = drop.match(st->sql);
                if (m.hasMatch())
                    std::erase_if(out, [&](const AddColumn& a) {
                        return a.table.compare(m.captured(1), Qt::CaseInsensitive) == 0 &&
                               a.column.compare(m.captured(2), Qt::CaseInsensitive) == 0;
                    });
            }
            if (const auto* a = std::get_if<AddColumn>(&action.v)) {
                const QString id = (a->table + QLatin1Char('.') + a->column).toLower();
                if (!a->statistics && !seen.contains(id)) {
                    seen.insert(id);
                    out.push_back(*a);
                }
            }
        });
    return out;
}

} // namespace chainwalk
