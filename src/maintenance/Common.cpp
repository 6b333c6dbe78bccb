/*
 * Helpers shared by the maintenance windows. They parse the operator's numbers and turn QVariant
 * column values into the text used by the configuration, the reports and SQL statements. They also
 * run statements whose success is judged by the connection's error collection, not by a return
 * value. runChecked empties that collection before each statement, so firstError afterwards sees
 * only that statement's errors. inTransaction and runInTransaction wrap such work in a
 * dbaccess::Transaction that commits only when the work gives no error. writeConfiguration writes
 * a key and then reads it back, turning a mismatch into an error.
 */
#include "maintenance/Common.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "dbaccess/Transaction.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

#include <QDateTime>
#include <QRegularExpression>

namespace maintenance {

std::optional<int> parseInteger(const QString& text)
{
    // The nine-digit limit keeps every accepted value inside int range, so toInt cannot overflow.
    // " -12 " passes after trimming, while "12.0", "1e3" and "1234567890" fail.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.toInt();
}

std::optional<int> parseMonth(const QString& text)
{
    // "0" and "13" parse as integers but are rejected here as months.
    const auto n = parseInteger(text);
    if (!n || *n < 1 || *n > 12)
        return std::nullopt;
    return n;
}

namespace {

// Only three stored types count as dates. A string goes through dbaccess::sql::parseDate, which
// may itself give nothing, and numbers are never read as dates.
std::optional<QDateTime> asDateTime(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime)
        return value.toDateTime();
    // A bare date becomes midnight, so reportText prints no time for it.
    if (type == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (type == QMetaType::QString)
        return dbaccess::sql::parseDate(value.toString());
    return std::nullopt;
}

} // namespace

QString configDateText(const QVariant& value)
{
    if (const auto dt = asDateTime(value))
        return dt->date().toString(QStringLiteral("dd/MM/yyyy"));
    // A value that is not null and not a date, such as a string parseDate rejects, falls back to
    // its plain text.
    return value.isNull() ? QString() : value.toString();
}

QString reportText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (const auto dt = asDateTime(value)) {
        QString text = dt->date().toString(QStringLiteral("dd/MM/yyyy"));
        // A value of 31/12/2023 14:05:00 gives "31/12/2023 14:05:00", while 31/12/2023 at 00:00
        // gives only "31/12/2023".
        if (dt->time() != QTime(0, 0))
            text += QLatin1Char(' ') + dt->time().toString(QStringLiteral("HH:mm:ss"));
        return text;
    }
    switch (value.metaType().id()) {
    // Floating types go through formatNumber; integers and all other types use toString.
    case QMetaType::Double:
    case QMetaType::Float:
        return dbaccess::sql::formatNumber(value.toDouble());
    default:
        return value.toString();
    }
}

QString numberLiteral(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("0");
    bool ok = false;
    const double d = value.toDouble(&ok);
    // When the value does not convert to a double, the number that dbaccess::sql::leadingNumber
    // takes from its text is used instead.
    return dbaccess::sql::formatNumber(ok ? d : dbaccess::sql::leadingNumber(value.toString()));
}

bool flagSet(const QVariant& value)
{
    if (value.isNull())
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    const QString t = value.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    // Any other text is set exactly when dbaccess::sql::leadingNumber gives a non-zero result.
    return dbaccess::sql::leadingNumber(t) != 0;
}

std::optional<ado::Error> firstError(dbaccess::DB_Dll& db)
{
    // The collection belongs to db.gCnn as a whole, so it holds only one statement's errors when
    // it was emptied first, as runChecked does.
    const ado::Errors& errors = db.gCnn.Errors();
    if (errors.isEmpty())
        return std::nullopt;
    return errors.Item(0);
}

std::optional<ado::Error> runChecked(dbaccess::DB_Dll& db, const QString& sql)
{
    db.gCnn.Errors().Clear();
    db.EjecutaConsultaSQL(sql);
    return firstError(db);
}

std::optional<ado::Error> inTransaction(dbaccess::DB_Dll& db,
                                        const std::function<std::optional<ado::Error>()>& work)
{
    dbaccess::Transaction tx(db.gCnn);
    // When begin fails, the work never runs and the begin status's error is given.
    if (!tx.active())
        return tx.beginStatus().error();
    if (const auto error = work())
        return error; // rolled back as the transaction goes
    // A failed commit is reported like a failed statement.
    const ado::Status st = tx.commit();
    if (!st.ok())
        return st.error();
    return std::nullopt;
}

std::optional<ado::Error> runInTransaction(dbaccess::DB_Dll& db, const QStringList& statements)
{
    // The first failing statement returns from the loop, so later statements never run and the
    // transaction is rolled back.
    return inTransaction(db, [&]() -> std::optional<ado::Error> {
        for (const QString& sql : statements)
            if (const auto error = runChecked(db, sql))
                return error;
        return std::nullopt;
    });
}

std::optional<ado::Error> writeConfiguration(runtime::Session& session, const QString& key,
                                             const QString& value)
{
    // GrabaCfg reports no status, so success is judged by the read-back that follows.
    ModGlobal::GrabaCfg(session, key, value, {}, /*politicaNegocio=*/false, QStringLiteral("DATOS"),
                        /*trim=*/true,
                        /*borrar=*/false);
    bool failed = false;
    const QString stored = ModGlobal::Cfg(session, key, nullptr, QStringLiteral("DATOS"), &failed);
    // Both sides are trimmed because the write itself trims the value.
    if (!failed && stored.trimmed() == value.trimmed())
        return std::nullopt;
    // If the read-back disagrees but the connection holds no error, a process error naming the key
    // is made instead.
    return firstError(session.gBaseDatos())
        .value_or(processError(QStringLiteral("No se pudo grabar ") + key));
}

ado::Error processError(const QString& description)
{
    ado::Error e;
    e.Description = description;
    return e;
}

QString failureText(const ado::Error& error)
{
    // The process's own errors carry no number: a "0 - " before them would read as an error code.
    if (error.Number == 0)
        return error.Description;
    return QString::number(error.Number) + QStringLiteral(" - ") + error.Description;
}

} // namespace maintenance
