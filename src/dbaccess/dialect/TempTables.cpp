// The #tables of a batch and of the modules it runs: noted as a step makes them, a caller's hidden under its
// own name, dropped when their scope ends.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/types/TypeFacts.h"

namespace dialect {

namespace {

// The #table a step makes, quoted; empty for none. ##tables are the session's, "#__" ones the layer's own
// (a table function's result).
QString madeTempTable(const Step& step)
{
    static const QLatin1String kCreate("CREATE TEMP TABLE \"#");
    const QString& made = step.selectInto.isEmpty() ? step.sql : step.selectInto;
    if (made.size() <= kCreate.size() + 1 || !made.startsWith(kCreate) ||
        made.at(kCreate.size()) == QLatin1Char('#') || QStringView(made).mid(kCreate.size(), 2) == u"__")
        return QString();
    const qsizetype end = made.indexOf(QLatin1Char('"'), kCreate.size());
    return end > 0 ? made.mid(kCreate.size() - 2, end - kCreate.size() + 3) : QString();
}

} // namespace

void Engine::noteTempTable(const Step& step)
{
    const QString made = madeTempTable(step);
    if (!made.isEmpty())
        tempTables_->append(made);
}

bool Engine::hideCallersTempTable(const Step& step, bool* hidden)
{
    const QString made = madeTempTable(step);
    if (made.isEmpty() || tempTables_->contains(made, Qt::CaseInsensitive))
        return true;
    // the caller's under its own spelling, which it gets back
    QVariant there;
    const Bindings* was = setBindings(nullptr);
    const bool read =
        OwnStatements::value(*this,
                             QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'table' AND "
                                            "name = ?1 COLLATE " TSQL_NAMES),
                             {made.mid(1, made.size() - 2)}, &there);
    setBindings(was);
    if (!read || there.isNull())
        return read;
    *hidden = true;
    return procedural::takeTable(*this, *tempFrame_, there.toString(), true);
}

Engine::TempTableScope::~TempTableScope()
{
    e_.tempTables_ = outer_;
    e_.tempFrame_ = outerFrame_;
    if (made_.isEmpty())
        return;
    const SqlError keep = e_.error_;
    QStringList drops;
    for (const QString& table : std::as_const(made_))
        drops << QLatin1String("DROP TABLE IF EXISTS temp.") + table;
    e_.alterTempTables(drops, true);
    e_.error_ = keep;
}

bool Engine::alterTempTables(const QStringList& statements, bool whenReleased)
{
    if (whenReleased)
        tempTableEnds_ << statements;
    const QStringList& run = whenReleased ? tempTableEnds_ : statements;
    if (run.isEmpty())
        return true;
    const Bindings* was = setBindings(nullptr);
    const OwnStatements own(*this);
    // no other schema object is read again for a rename (a view left over tables that are gone stays as it
    // is)
    bool ok = exec(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    qsizetype done = 0;
    for (; ok && done < run.size(); ++done) {
        if (exec(run[done]))
            continue;
        if (!whenReleased) {
            ok = false;
            break;
        }
        if (busyStatement())
            break;
    }
    const SqlError keep = error_;
    exec(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
    error_ = keep;
    setBindings(was);
    if (whenReleased)
        tempTableEnds_.remove(0, done);
    return ok;
}

} // namespace dialect
