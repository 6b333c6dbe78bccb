#pragma once

// The catalogue of 2009 to 2017 counted by stretches of its table, as its stated totals count them; the table
// and the runs of its stretches both walk it.

#include "update/catalogues/Catalogue2009AL14.h"
#include "update/catalogues/Catalogues.h"

#include <QRegularExpression>
#include <QSet>

#include <string>
#include <vector>

namespace al14_tests {

using namespace catalogues;

// What a stretch of a table holds, counted the way its totals are stated.
struct StretchTally {
    int steps = 0;
    int keys = 0;
    int empty = 0;
    int columns = 0;
    QSet<QString> distinctColumns; // TABLE.COLUMN, upper case: the server compares names without case
    QSet<QString> tables;
    int scripts = 0;
    int scriptsWithDrops = 0;
    QSet<QString> files;
    int statsScripts = 0;
    int statements = 0; // main database, menu rows included
    int menuInserts = 0;
    QSet<QString> menuKeys;
    int menuDeletes = 0;
    int menuUpdates = 0;
    int grants = 0;
    int fills = 0;
    int otherStatements = 0;
    int statsStatements = 0;
    int builtStatements = 0; // named actions that build one statement when they run, named by its text
    int direct = 0;
    int soloGuarded = 0; // actions behind the box's own test
    int tasks = 0;
    int taskGrants = 0;
    int errorNotices = 0;
    int named = 0; // other named actions
    int statsColumns = 0;

    // The counts in words, so that a difference shows which count moved.
    std::string summary() const
    {
        const auto n = [](qsizetype v) { return std::to_string(v); };
        return "steps " + n(steps) + ", keys " + n(keys) + ", empty " + n(empty) + ", columns " + n(columns) +
               " (" + n(distinctColumns.size()) + " distinct, " + n(tables.size()) + " tables, " +
               n(statsColumns) + " on statistics), scripts " + n(scripts) + " (" + n(files.size()) +
               " files, " + n(scriptsWithDrops) + " with drops), statistics scripts " + n(statsScripts) +
               ", statements " + n(statements) + " (menu rows " + n(menuInserts) + " of " +
               n(menuKeys.size()) + " keys, menu deletes " + n(menuDeletes) + ", menu updates " +
               n(menuUpdates) + ", grants " + n(grants) + ", fills " + n(fills) + ", other " +
               n(otherStatements) + "), built at run time " + n(builtStatements) +
               ", statistics statements " + n(statsStatements) + ", direct " + n(direct) +
               ", behind the box " + n(soloGuarded) + ", tasks " + n(tasks) + " (" + n(taskGrants) +
               " grants), error notices " + n(errorNotices) + ", named " + n(named);
    }

    void add(const Actions& actions)
    {
        for (const Action& action : actions)
            add(action);
    }
    void add(const Action& action)
    {
        if (const auto* c = std::get_if<AddColumn>(&action.v)) {
            ++columns;
            statsColumns += c->statistics ? 1 : 0;
            distinctColumns << (c->table + QLatin1Char('.') + c->column).toUpper();
            tables << c->table.toUpper();
        } else if (const auto* s = std::get_if<Script>(&action.v)) {
            if (s->statistics) {
                ++statsScripts;
                return;
            }
            ++scripts;
            scriptsWithDrops += s->dropAllowed ? 1 : 0;
            files << s->file.toUpper();
        } else if (const auto* st = std::get_if<Statement>(&action.v)) {
            if (st->statistics) {
                ++statsStatements;
                return;
            }
            ++statements;
            const QString sql = st->sql.trimmed().toUpper();
            if (sql.startsWith(QLatin1String("DELETE")) && sql.contains(QLatin1String("TA_MENU")))
                ++menuDeletes;
            else if (sql.startsWith(QLatin1String("UPDATE TA_MENU")))
                ++menuUpdates;
            else if (sql.startsWith(QLatin1String("INSERT INTO TA_TAREAS")))
                ++grants;
            else if (sql.startsWith(QLatin1String("UPDATE")))
                ++fills;
            else
                ++otherStatements;
        } else if (const auto* m = std::get_if<MenuRow>(&action.v)) {
            ++statements;
            ++menuInserts;
            menuKeys << m->clave;
        } else if (std::holds_alternative<MenuUpdate>(action.v)) {
            ++statements;
            ++menuUpdates;
        } else if (std::holds_alternative<DirectStatement>(action.v)) {
            ++direct;
        } else if (const auto* task = std::get_if<Task>(&action.v)) {
            ++tasks;
            taskGrants += task->name == QLatin1String("AutorizarUsuarios") ? 1 : 0;
        } else if (std::holds_alternative<ErrorNotice>(action.v)) {
            ++errorNotices;
        } else if (const auto* custom = std::get_if<Custom>(&action.v)) {
            static const QRegularExpression statement(QStringLiteral("^(INSERT|UPDATE) "),
                                                      QRegularExpression::CaseInsensitiveOption);
            if (statement.match(custom->name).hasMatch())
                ++builtStatements;
            else
                ++named;
        } else if (const auto* g = std::get_if<Guard>(&action.v)) {
            if (g->condition.kind == Condition::Kind::SoloCamposNuevosClear && !g->condition.negate)
                soloGuarded += int(g->actions.size());
            add(g->actions);
        }
    }
    void add(const Step& step)
    {
        ++steps;
        keys += int(step.keys.size());
        empty += step.actions.empty() ? 1 : 0;
        add(step.actions);
    }
};

inline StretchTally tallyOf(const std::vector<Step>& steps, size_t from, size_t to)
{
    StretchTally t;
    for (size_t i = from; i < to && i < steps.size(); ++i)
        t.add(steps[i]);
    return t;
}

inline size_t indexOf(const std::vector<Step>& steps, const QString& key)
{
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].keys.contains(key))
            return i;
    return steps.size();
}

inline std::vector<Step> wholeTable()
{
    std::vector<Step> all = steps2009To2011();
    const std::vector<Step> second = steps2011To2017();
    all.insert(all.end(), second.begin(), second.end());
    return all;
}

} // namespace al14_tests
