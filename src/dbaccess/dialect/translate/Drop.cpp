#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

// DROP VIEW of one view, a view recorded because it could not be translated among them.
Step dropViewStep(const QString& name, const QString& sql, bool ifExists)
{
    return nativeStep([name, sql, ifExists](Engine& e) {
        QString xtype;
        if (moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("V"))
            return dropModule(e, name, QStringLiteral("V"), QStringLiteral("view"));
        QString type;
        if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("view")))
            return e.fail(errors::cannotDrop(QStringLiteral("view"), name));
        return e.exec(sql);
    });
}

// DROP TABLE of a table of the main database: a table another's key references stays (3726); its own keys'
// triggers, its alias-typed columns and its statistics go with it.
Step dropTableStep(const QString& table, const Step& drop)
{
    return nativeStep([table, drop = Program{drop}](Engine& e) {
        Savepoint sp(e);
        return sp.end(beforeDropTable(e, table) && forgetColumnsOfAliasTypes(e, table) &&
                      forgetStatistics(e, realTableName(e, table)) && e.runHeld(drop));
    });
}

// DROP INDEX [schema.]table.index | index ON table of the item `p`: the index of that table.
Step dropIndexStep(const Toks& t, Range p, const QString& obj, bool ifExists)
{
    QStringList names;
    for (size_t n = p.first; n < p.second && t[n].isName(); n += 2) {
        names << t[n].text;
        if (!(n + 1 < p.second && t[n + 1].isOp(".")))
            break;
    }
    QString table = names.size() >= 2 ? names[names.size() - 2] : QString();
    const size_t on = findTop(t, p.first, p.second, "ON");
    if (on != npos) {
        size_t at = on + 1;
        table = readObject(t, at, nullptr);
    }
    const QString idx = names.isEmpty() ? obj : names.last();
    return nativeStep([idx, table, ifExists](Engine& e) {
        const QString stored = findIndex(e, table.isEmpty() ? QString() : realTableName(e, table), idx);
        if (stored.isEmpty()) {
            if (ifExists)
                return true;
            return e.fail(
                errors::cannotDrop(QStringLiteral("index"), table.isEmpty() ? idx : table + QLatin1Char('.') + idx));
        }
        return dropIndexKeepingKeys(e, stored);
    });
}

Step dropTriggerStep(const QString& name, bool ifExists)
{
    return nativeStep([name, ifExists](Engine& e) {
        QString type;
        QString xtype;
        if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("trigger")) &&
            !(moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("TR")))
            return e.fail(errors::cannotDrop(QStringLiteral("trigger"), name));
        return dropTrigger(e, name);
    });
}

// DROP PROCEDURE or FUNCTION of one routine.
Step dropRoutineStep(const QString& name, bool proc, bool ifExists)
{
    return nativeStep([name, proc, ifExists](Engine& e) {
        QString xtype;
        if (!moduleExists(e, name, &xtype) || xtype == QLatin1String("SO")) {
            if (ifExists)
                return true;
            return e.fail(
                errors::cannotDrop(proc ? QStringLiteral("procedure") : QStringLiteral("function"), name));
        }
        return dropModule(e, name, QString(), proc ? QStringLiteral("procedure") : QStringLiteral("function"));
    });
}

// DROP SCHEMA, USER or ROLE of the item `p`, which is one name (102 otherwise).
Step dropPrincipalStep(const Toks& t, Range p, const Token& what, bool ifExists)
{
    if (p.second != p.first + 1 || !t[p.first].isName())
        return failStep(errors::syntaxNear(t[std::min(p.first + 1, t.size() - 1)].text));
    const QString name = t[p.first].text;
    if (what.is("SCHEMA"))
        return nativeStep([name, ifExists](Engine& e) { return dropSchema(e, name, ifExists); });
    const bool user = what.is("USER");
    return nativeStep([name, user, ifExists](Engine& e) {
        return user ? dropUser(e, name, ifExists) : dropRole(e, name, ifExists);
    });
}

} // namespace

void Translator::drop(const Toks& t, Ctx& ctx, Program& out)
{
    if (t.size() < 3) {
        out.push_back(failStep(errors::syntaxNear(QStringLiteral("DROP"))));
        return;
    }
    const Token& what = t[1];
    size_t k = 2;
    bool ifExists = false;
    if (k + 1 < t.size() && t[k].is("IF") && t[k + 1].is("EXISTS")) {
        ifExists = true;
        k += 2;
    }
    const auto parts = splitCommas(t, k, t.size());
    for (const auto& p : parts) {
        size_t j = p.first;
        QString objSql;
        QString obj = readObject(t, j, &objSql);
        if (what.is("TABLE") || what.is("VIEW")) {
            Step s =
                sqlStep(QStringLiteral("DROP %1 %2%3")
                            .arg(what.upper, ifExists ? QStringLiteral("IF EXISTS ") : QString(), objSql),
                        ctx.attach);
            s.missingNative = 3701;
            if (what.is("VIEW"))
                out.push_back(dropViewStep(obj, s.sql, ifExists));
            else if (ctx.attach.isEmpty() && j == p.first + 1)
                out.push_back(dropTableStep(obj, s));
            else
                out.push_back(s);
        } else if (what.is("INDEX")) {
            out.push_back(dropIndexStep(t, p, obj, ifExists));
        } else if (what.is("TRIGGER")) {
            out.push_back(dropTriggerStep(obj, ifExists));
        } else if (what.isOneOf({"PROCEDURE", "PROC", "FUNCTION"})) {
            out.push_back(dropRoutineStep(obj, !what.is("FUNCTION"), ifExists));
        } else if (what.is("RULE") || what.is("DEFAULT")) {
            out.push_back(nativeStep([name = obj, ifExists, isDefault = what.is("DEFAULT")](Engine& e) {
                return dropRule(e, name, ifExists, isDefault);
            }));
        } else if (what.is("SEQUENCE")) {
            out.push_back(nativeStep([name = obj, ifExists](Engine& e) { return dropSequence(e, name, ifExists); }));
        } else if (what.isOneOf({"SCHEMA", "USER", "ROLE"})) {
            out.push_back(dropPrincipalStep(t, p, what, ifExists));
            if (out.back().kind == Step::Fail)
                return;
        } else if (what.isOneOf({"DATABASE", "LOGIN", "STATISTICS"})) {
            out.push_back(failStep(errors::notOnEmbeddedEngine(QLatin1String("DROP ") + what.upper)));
            return;
        } else {
            out.push_back(sqlStep(sqlText(t), ctx.attach));
            return;
        }
    }
}

} // namespace dialect::detail
