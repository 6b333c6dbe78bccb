#include "dbaccess/ado/ConnectionText.h"

#include "dbaccess/ado/Types.h"
#include "dbaccess/dialect/SqliteTsql.h"
#include "platform/Paths.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

namespace ado {

namespace {

struct Pair {
    QString key;
    QString value;
};

QList<Pair> splitText(const QString& text)
{
    // Pairs end at ";" except inside a value enclosed in quotes.
    QList<Pair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0)
            break;
        if (semi >= 0 && semi < eq) {
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < n && text.at(j).isSpace())
            ++j;
        QString value;
        if (j < n && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
            const QChar quote = text.at(j);
            const qsizetype close = text.indexOf(quote, j + 1);
            if (close > 0) {
                value = text.mid(j + 1, close - j - 1);
                const qsizetype next = text.indexOf(QLatin1Char(';'), close);
                pairs.append({key, value});
                i = next < 0 ? n : next + 1;
                continue;
            }
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), eq);
        value = text.mid(eq + 1, (end < 0 ? n : end) - eq - 1).trimmed();
        pairs.append({key, value});
        i = end < 0 ? n : end + 1;
    }
    return pairs;
}

// ODBC connection strings take braces around values that hold separators.
QString odbcValue(const QString& value)
{
    if (value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
        value.contains(QLatin1Char('}')) || value != value.trimmed()) {
        QString v = value;
        v.replace(QLatin1String("}"), QLatin1String("}}"));
        return QLatin1Char('{') + v + QLatin1Char('}');
    }
    return value;
}

const QStringList kServer = {QStringLiteral("Data Source"), QStringLiteral("Server"),
                             QStringLiteral("Address"), QStringLiteral("Addr"),
                             QStringLiteral("Network Address")};
const QStringList kCatalog = {QStringLiteral("Initial Catalog"), QStringLiteral("Database")};
const QStringList kUser = {QStringLiteral("User ID"), QStringLiteral("UID"), QStringLiteral("User Id"),
                           QStringLiteral("User")};
const QStringList kPassword = {QStringLiteral("Password"), QStringLiteral("PWD")};
const QStringList kTimeout = {QStringLiteral("Connect Timeout"), QStringLiteral("Connection Timeout"),
                              QStringLiteral("Timeout")};

} // namespace

QString connectionTextValue(const QString& text, const QStringList& names, bool* found)
{
    const QList<Pair> pairs = splitText(text);
    for (const QString& name : names) {
        for (const Pair& p : pairs) {
            if (p.key.compare(name, Qt::CaseInsensitive) == 0) {
                if (found)
                    *found = true;
                return p.value;
            }
        }
    }
    if (found)
        *found = false;
    return {};
}

Status resolveConnectionText(const QString& text, const Environment& env, DriverTarget* target)
{
    DriverTarget t;
    const QString provider = connectionTextValue(text, {QStringLiteral("Provider")});
    t.server = connectionTextValue(text, kServer);
    t.catalog = connectionTextValue(text, kCatalog);
    t.user = connectionTextValue(text, kUser);
    t.password = connectionTextValue(text, kPassword);
    bool hasTimeout = false;
    const QString timeout = connectionTextValue(text, kTimeout, &hasTimeout);
    if (hasTimeout) {
        bool ok = false;
        const int seconds = timeout.toInt(&ok);
        if (ok && seconds >= 0)
            t.connectTimeout = seconds;
    }

    if (provider.startsWith(QLatin1String("SQLOLEDB"), Qt::CaseInsensitive) ||
        provider.startsWith(QLatin1String("SQLNCLI"), Qt::CaseInsensitive) ||
        provider.startsWith(QLatin1String("MSOLEDBSQL"), Qt::CaseInsensitive)) {
        if (t.server.trimmed().compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0) {
            if (t.catalog.trimmed().isEmpty())
                return Status::fail(errnum::Unspecified,
                                    QStringLiteral("No database named for the embedded engine."), provider);
            if (const QString fault = dialect::databaseNameFault(t.catalog.trimmed()); !fault.isEmpty())
                return Status::fail(errnum::Unspecified,
                                    QStringLiteral("Invalid database name for the embedded engine. ") + fault,
                                    provider);
            // The server catalogue is master.sqlite: a run there would write its tables among the logins.
            if (dialect::isSystemDatabase(t.catalog))
                return Status::fail(errnum::Unspecified,
                                    QStringLiteral("'%1' is a system database: the embedded engine keeps no "
                                                   "database of the installation under that name.")
                                        .arg(t.catalog.trimmed()),
                                    provider);
            const QString wanted = QDir(env.dataFolder.isEmpty() ? QDir::currentPath() : env.dataFolder)
                                       .filePath(t.catalog.trimmed() + QStringLiteral(".sqlite"));
            // Database names are case-blind on the server; an existing file in another case is the
            // same database, not a new empty one.
            const QString existing = platform::findFileIgnoringCase(wanted);
            const QString file = existing.isEmpty() ? wanted : existing;
            t.file = file;
            if (env.embeddedThroughOdbc) {
                t.kind = DriverTarget::EmbeddedOdbc;
                t.qtDriver = QStringLiteral("QODBC");
                t.databaseName =
                    QStringLiteral("DRIVER={%1};Database=%2;").arg(env.sqliteOdbcDriver, odbcValue(file));
            } else {
                t.kind = DriverTarget::Embedded;
                t.qtDriver = QStringLiteral("QSQLITE");
                t.databaseName = file;
            }
            *target = t;
            return {};
        }
        // "host,port" and "host\instance" are SQL Server's own forms; "." and "(local)" the local host.
        QString host = t.server.trimmed();
        int port = env.sqlServerPort;
        const int comma = host.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            bool ok = false;
            const int p = host.mid(comma + 1).trimmed().toInt(&ok);
            if (ok)
                port = p;
            host = host.left(comma).trimmed();
        }
        if (host == QLatin1String(".") || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            host = QStringLiteral("localhost");
        QString odbc = QStringLiteral("DRIVER={%1};SERVER=%2;").arg(env.sqlServerDriver, odbcValue(host));
        if (!host.contains(QLatin1Char('\\')))
            odbc += QStringLiteral("PORT=%1;").arg(port);
        if (!t.catalog.isEmpty())
            odbc += QStringLiteral("DATABASE=%1;").arg(odbcValue(t.catalog));
        odbc += QStringLiteral("UID=%1;PWD=%2;").arg(odbcValue(t.user), odbcValue(t.password));
        odbc += QStringLiteral("TDS_Version=%1;ClientCharset=UTF-8;").arg(env.tdsVersion);
        t.kind = DriverTarget::SqlServer;
        t.qtDriver = QStringLiteral("QODBC");
        t.databaseName = odbc;
        *target = t;
        return {};
    }
    if (provider.startsWith(QLatin1String("OraOLEDB"), Qt::CaseInsensitive) ||
        provider.startsWith(QLatin1String("MSDAORA"), Qt::CaseInsensitive)) {
        if (env.oracleDriver.isEmpty())
            return Status::fail(errnum::ProviderNotFound,
                                QStringLiteral("No ODBC driver for Oracle is configured."),
                                QStringLiteral("ADODB.Connection"));
        t.kind = DriverTarget::Oracle;
        t.qtDriver = QStringLiteral("QODBC");
        t.databaseName = QStringLiteral("DRIVER={%1};DBQ=%2;UID=%3;PWD=%4;")
                             .arg(env.oracleDriver, odbcValue(t.server.isEmpty() ? t.catalog : t.server),
                                  odbcValue(t.user), odbcValue(t.password));
        // The Oracle text names its data source as "Data Source"; there is no catalog.
        t.catalog = t.server.isEmpty() ? t.catalog : t.server;
        *target = t;
        return {};
    }
    return Status::fail(errnum::ProviderNotFound,
                        QStringLiteral("Provider cannot be found. It may not be properly installed."),
                        QStringLiteral("ADODB.Connection"));
}

} // namespace ado
