// Every view and trigger a file keeps as SQLite text meets the gate at every open, before any statement can
// run it, whatever its name and whatever T-SQL text the file keeps beside it: the layer's own translations
// pass, and those an earlier build made, or any written into the file past the layer, are read as a script's.
// A view the gate refuses is made again from its kept T-SQL where it has one; otherwise it is taken out of
// the schema and kept as a record with why, a trigger is disabled (one under the layer's name dropped), and
// it is listed with the open's leftovers; the file still opens. The file of a database about to be attached
// is read the same way before it is.

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/ObjectNames.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/upgrade/Upgrade.h"

#include <sqlite3.h>

#include <QMutex>
#include <QSet>

namespace dialect {

namespace {

// The texts this process has seen pass, read once however many files and opens hold them.
QMutex passedMutex;
QSet<QString> passedTexts;

// A view's or trigger's part's name as its T-SQL is kept: a trigger's parts are "name$n".
QString keptName(const QString& part)
{
    const qsizetype dollar = part.lastIndexOf(QLatin1Char('$'));
    if (dollar <= 0 || dollar + 1 == part.size())
        return part;
    for (qsizetype i = dollar + 1; i < part.size(); ++i)
        if (!part[i].isDigit())
            return part;
    return part.left(dollar);
}

bool layersName(const QString& name)
{
    return name.startsWith(QLatin1String("_tsql_"), Qt::CaseInsensitive);
}

// Why the gate refuses a view's or trigger's SQLite text; nothing when it passes. `callable` says which
// functions the connection's statements may call.
std::optional<SqlError> refusedText(const QString& sql, const std::function<bool(const QString&)>& callable)
{
    {
        const QMutexLocker lock(&passedMutex);
        if (passedTexts.contains(sql))
            return std::nullopt;
    }
    const LexResult lex = tokenize(sql);
    std::optional<SqlError> refused =
        lex.unterminated ? std::optional<SqlError>(errors::unterminated(sql, lex.openComment))
                         : detail::engineSurfaceInStoredText(lex.tokens, callable);
    if (!refused) {
        const QMutexLocker lock(&passedMutex);
        passedTexts.insert(sql);
    }
    return refused;
}

std::function<bool(const QString&)> callableOn(Engine& e)
{
    return [&e](const QString& name) { return e.callable(name.toLower().toUtf8().constData()); };
}

// A view made again from the T-SQL the file keeps of it, read as the script's CREATE VIEW of that name is.
bool madeAgain(Engine& e, const QString& name, const QString& definition)
{
    const LexResult lex = tokenize(definition);
    const detail::Toks& t = lex.tokens;
    size_t k = t.size() > 3 && t[1].is("OR") && t[2].is("ALTER") ? 3 : 1;
    if (lex.unterminated || t.empty() || !t[0].is("CREATE") || k + 1 >= t.size() || !t[k].is("VIEW"))
        return false;
    ++k;
    if (!detail::sameName(detail::readStoredName(t, k), name))
        return false;
    Savepoint sp(e);
    return sp.end(Engine::OwnStatements::exec(e, QLatin1String("DROP VIEW main.") + quoteIdent(name)) &&
                  e.execute(definition).ok);
}

bool setAside(Engine& e, const QString& type, const QString& name, const QString& table, const QString& sql,
              const QString& why)
{
    Savepoint sp(e);
    const bool trigger = type == QLatin1String("trigger");
    if (trigger && !layersName(name))
        return sp.end(disableTrigger(e, keptName(name), table, false));
    const bool dropped = Engine::OwnStatements::exec(
        e, QLatin1String(trigger ? "DROP TRIGGER main." : "DROP VIEW main.") + quoteIdent(name));
    return sp.end(dropped && (layersName(name) ||
                              recordModule(e, name, QStringLiteral("V"), QString(), sql, why, true)));
}

} // namespace

void gateStoredTexts(Engine& e, const QString& database)
{
    const SqlError keep = e.lastError();
    bool texts = false;
    layerTableKept(e, "_tsql_object_texts", &texts);
    std::vector<QVariantList> rows;
    if (!Engine::OwnStatements::query(
            e,
            QStringLiteral(
                "SELECT m.type, m.name, m.tbl_name, m.sql, %1 FROM main.sqlite_master m WHERE m.type IN "
                "('view', 'trigger') ORDER BY m.rowid")
                .arg(texts ? QStringLiteral("(SELECT o.definition FROM main._tsql_object_texts o WHERE "
                                            "o.name = m.name COLLATE NOCASE AND o.type = 'view' AND "
                                            "m.type = 'view')")
                           : QStringLiteral("NULL")),
            {}, &rows)) {
        e.fail(keep);
        return;
    }
    const auto callable = callableOn(e);
    QSet<QString> setAsideTriggers;
    for (const QVariantList& r : rows) {
        const QString type = r[0].toString();
        const QString name = r[1].toString();
        const QString sql = r[3].toString();
        const std::optional<SqlError> refused = refusedText(sql, callable);
        if (!refused)
            continue;
        const bool trigger = type == QLatin1String("trigger");
        // a trigger's parts go aside together, with the first refused
        if (trigger && setAsideTriggers.contains(keptName(name).toLower()))
            continue;
        const QString why = refused->description;
        const QString what = trigger ? QStringLiteral("el desencadenador %1 guardado como texto de SQLite")
                                     : QStringLiteral("la vista %1 guardada como texto de SQLite");
        if (!r[4].isNull() && madeAgain(e, name, r[4].toString())) {
            e.upgradeChanges().append(
                QStringLiteral("%1: %2 no pasa la lectura de la capa (%3): se hace de nuevo "
                               "desde su texto T-SQL")
                    .arg(database, what.arg(name), why));
            continue;
        }
        if (!setAside(e, type, name, r[2].toString(), sql, why)) {
            e.upgradeLeftovers().append(
                QStringLiteral("%1: %2 no pasa la lectura de la capa (%3) y no se pudo "
                               "apartar (%4)")
                    .arg(database, what.arg(keptName(name)), why, e.lastError().description));
            continue;
        }
        if (trigger)
            setAsideTriggers.insert(keptName(name).toLower());
        e.upgradeLeftovers().append(
            QStringLiteral("%1: %2 no pasa la lectura de la capa (%3): queda %4")
                .arg(database, what.arg(keptName(name)), why,
                     QLatin1String(layersName(name) ? (trigger ? "quitado" : "quitada")
                                                    : (trigger ? "deshabilitado" : "desactivada"))));
    }
    e.fail(keep);
}

bool storedTextsPass(Engine& e, sqlite3* file)
{
    sqlite3_stmt* st = nullptr;
    bool pass =
        sqlite3_prepare_v2(file, "SELECT sql FROM main.sqlite_master WHERE type IN ('view', 'trigger')", -1,
                           &st, nullptr) == SQLITE_OK;
    const auto callable = callableOn(e);
    while (pass && sqlite3_step(st) == SQLITE_ROW)
        pass = !refusedText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                            callable);
    sqlite3_finalize(st);
    return pass;
}

} // namespace dialect
