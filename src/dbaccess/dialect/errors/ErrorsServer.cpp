// What the embedded engine does not do, and errors of the server's databases, logins, users and roles.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError switchingDatabases(const QString& database)
{
    SqlError e = notOnEmbeddedEngine(QStringLiteral("USE [%1]").arg(database));
    e.description += QStringLiteral("; three-part names reach its tables");
    return e;
}

namespace {
const char kViewNotUpdatable[] = "View or function '%1' is not updatable because the embedded engine changes "
                                 "base tables only.";
}

SqlError viewNotUpdatable(const QString& view)
{
    return error(native::NotOnEmbeddedEngine, QString::fromLatin1(kViewNotUpdatable).arg(view));
}

bool isViewNotUpdatable(const SqlError& e)
{
    static const QString head = QString::fromLatin1(kViewNotUpdatable).section(QLatin1Char('\''), 0, 0);
    return e.native == native::NotOnEmbeddedEngine && e.description.startsWith(head);
}

SqlError layerFailure(const char* what)
{
    return error(
        native::NotOnEmbeddedEngine,
        QStringLiteral("The embedded engine could not run the statement (%1)").arg(QString::fromUtf8(what)));
}

SqlError createLoginNotSupported()
{
    SqlError e = notOnEmbeddedEngine(QStringLiteral("CREATE LOGIN"));
    e.description += QStringLiteral("; use sp_addlogin");
    return e;
}

SqlError connectionNotOpen(const QString& sqlState)
{
    SqlError e = error(native::NotOnEmbeddedEngine, QStringLiteral("The connection is not open."));
    e.sqlState = sqlState;
    return e;
}

SqlError unknownDatabase(const QString& database, bool detail)
{
    QString text =
        QStringLiteral("The database '%1' does not exist. Supply a valid database name.").arg(database);
    if (detail)
        text += QStringLiteral(" To see available databases, use sys.databases.");
    return error(15010, text);
}

SqlError ambiguousRename(const QString& kind)
{
    const QString claimed = kind.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(kind);
    return error(15248, QStringLiteral(
                            "Either the parameter @objname is ambiguous or the claimed @objtype%1 is wrong.")
                            .arg(claimed));
}

} // namespace dialect::errors
