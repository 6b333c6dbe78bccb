#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/catalog/ForeignKeys.h"
#include "dbaccess/dialect/catalog/Principals.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Rules.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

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
            const char* kind = what.is("TABLE") ? "table" : "view";
            Step s =
                sqlStep(QStringLiteral("DROP %1 %2%3")
                            .arg(what.upper, ifExists ? QStringLiteral("IF EXISTS ") : QString(), objSql),
                        ctx.attach);
            s.missingNative = 3701;
            if (what.is("VIEW")) {
                // a view recorded because it could not be translated
                const QString name = obj;
                const QString sql = s.sql;
                out.push_back(nativeStep([name, sql, ifExists](Engine& e) {
                    QString xtype;
                    if (moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("V"))
                        return dropModule(e, name, QStringLiteral("V"), QStringLiteral("view"));
                    QString type;
                    if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("view")))
                        return e.fail(errors::cannotDrop(QStringLiteral("view"), name));
                    return e.exec(sql);
                }));
                continue;
            }
            (void)kind;
            // a table another's key references stays (3726); its own keys' triggers go with it
            if (ctx.attach.isEmpty() && j == p.first + 1) {
                out.push_back(nativeStep([obj, drop = Program{s}](Engine& e) {
                    Savepoint sp(e);
                    return sp.end(beforeDropTable(e, obj) && forgetColumnsOfAliasTypes(e, obj) &&
                                  forgetStatistics(e, realTableName(e, obj)) && e.run(drop));
                }));
                continue;
            }
            out.push_back(s);
        } else if (what.is("INDEX")) {
            // DROP INDEX [schema.]table.index | index ON table: the index of that table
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
            out.push_back(nativeStep([idx, table, ifExists](Engine& e) {
                const QString stored =
                    findIndex(e, table.isEmpty() ? QString() : realTableName(e, table), idx);
                if (stored.isEmpty()) {
                    if (ifExists)
                        return true;
                    return e.fail(errors::cannotDrop(QStringLiteral("index"),
                                                     table.isEmpty() ? idx : table + QLatin1Char('.') + idx));
                }
                return dropIndexKeepingKeys(e, stored);
            }));
        } else if (what.is("TRIGGER")) {
            const QString name = obj;
            out.push_back(nativeStep([name, ifExists](Engine& e) {
                QString type;
                QString xtype;
                if (!ifExists && !(objectExists(e, name, &type) && type == QLatin1String("trigger")) &&
                    !(moduleExists(e, name, &xtype) && xtype.trimmed() == QLatin1String("TR")))
                    return e.fail(errors::cannotDrop(QStringLiteral("trigger"), name));
                return dropTrigger(e, name);
            }));
        } else if (what.is("PROCEDURE") || what.is("PROC") || what.is("FUNCTION")) {
            const QString name = obj;
            const bool proc = !what.is("FUNCTION");
            out.push_back(nativeStep([name, proc, ifExists](Engine& e) {
                QString xtype;
                if (!moduleExists(e, name, &xtype) || xtype == QLatin1String("SO")) {
                    if (ifExists)
                        return true;
                    return e.fail(errors::cannotDrop(
                        proc ? QStringLiteral("procedure") : QStringLiteral("function"), name));
                }
                return dropModule(e, name, QString(),
                                  proc ? QStringLiteral("procedure") : QStringLiteral("function"));
            }));
        } else if (what.is("RULE")) {
            out.push_back(nativeStep([name = obj, ifExists](Engine& e) { return dropRule(e, name, ifExists); }));
        } else if (what.is("SEQUENCE")) {
            out.push_back(nativeStep([name = obj, ifExists](Engine& e) { return dropSequence(e, name, ifExists); }));
        } else if (what.is("SCHEMA")) {
            if (p.second != p.first + 1 || !t[p.first].isName()) {
                out.push_back(failStep(errors::syntaxNear(t[std::min(p.first + 1, t.size() - 1)].text)));
                return;
            }
            const QString name = t[p.first].text;
            out.push_back(nativeStep([name, ifExists](Engine& e) { return dropSchema(e, name, ifExists); }));
        } else if (what.is("USER") || what.is("ROLE")) {
            if (p.second != p.first + 1 || !t[p.first].isName()) {
                out.push_back(failStep(errors::syntaxNear(t[std::min(p.first + 1, t.size() - 1)].text)));
                return;
            }
            const QString name = t[p.first].text;
            const bool user = what.is("USER");
            out.push_back(nativeStep([name, user, ifExists](Engine& e) {
                return user ? dropUser(e, name, ifExists) : dropRole(e, name, ifExists);
            }));
        } else if (what.is("DATABASE") || what.is("LOGIN") ||
                   what.is("STATISTICS")) {
            out.push_back(failStep(errors::notOnEmbeddedEngine(QLatin1String("DROP ") + what.upper)));
            return;
        } else {
            out.push_back(sqlStep(sqlText(t), ctx.attach));
            return;
        }
    }
}

} // namespace dialect::detail
