/*
 * Implements the database test fixture. FaultLink sits between DB_Dll and the real ConnectionLink:
 * it records every open and statement, and it can fake a server that is down, a connection dropped
 * during an execute, or warnings left behind by a statement that worked. DbTest builds one DB_Dll
 * on the test's services with that link. When its parameter asks for ODBC, it first turns on the
 * setting that routes the embedded database through ODBC. Tests then call open before running
 * statements with exec.
 */
#include "DbFixture.h"

#include <QFile>

namespace dbtest {

ado::Error FaultLink::networkError()
{
    ado::Error e;
    e.Number = ado::errnum::Unspecified;
    // These fixed texts and codes are what the tests compare against when checking errors and the
    // log.
    e.Description = QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error.");
    e.NativeError = 11;
    e.SQLState = QStringLiteral("08S01");
    e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    return e;
}

ado::Error FaultLink::serverDownError()
{
    ado::Error e;
    e.Number = ado::errnum::Unspecified;
    e.Description = QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or "
                                   "access denied.");
    e.NativeError = 17;
    e.SQLState = QStringLiteral("08001");
    e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    return e;
}

ado::Status FaultLink::open(ado::Connection& cnn, const QString& text)
{
    // The count goes up before the check, so serverUpAfterOpens is 1-based. With 3, the first two
    // opens fail, the third succeeds and clears serverDown for all later opens.
    ++openCalls;
    opened << text;
    if (onOpen)
        onOpen();
    if (serverDown && openCalls == serverUpAfterOpens)
        serverDown = false;
    if (serverDown) {
        if (cnn.State() == ado::adStateOpen)
            return ConnectionLink::open(cnn, text); // the platform's own 3705
        // The error is placed in the connection's Errors, replacing what was there, and is also
        // returned.
        cnn.Errors().replace({serverDownError()});
        return ado::Status(serverDownError());
    }
    return ConnectionLink::open(cnn, text);
}

ado::Status FaultLink::execute(ado::Connection& cnn, const QString& sql, qint64* recordsAffected,
                               ado::Recordset* result)
{
    executed << sql;
    if (dropNextExecutes > 0) {
        --dropNextExecutes;
        // Closing first means the caller finds the connection closed, as after a real drop. The
        // counter lets a test fail just the next N statements.
        cnn.Close();
        cnn.Errors().replace({networkError()});
        return ado::Status(networkError());
    }
    const ado::Status st = ConnectionLink::execute(cnn, sql, recordsAffected, result);
    // Warnings are put in only after a success, replacing the Errors collection.
    if (st.ok() && !warnings.isEmpty())
        cnn.Errors().replace(warnings);
    return st;
}

void DbTest::SetUp()
{
    // The setting is written before makeDb, so it is already in place when db is created.
    if (odbc())
        ts.settings.set(QStringLiteral("Database"), QStringLiteral("EmbeddedThroughOdbc"),
                        QStringLiteral("1"));
    db = makeDb();
}

std::unique_ptr<dbaccess::DB_Dll> DbTest::makeDb()
{
    auto d = std::make_unique<dbaccess::DB_Dll>(ts.services());
    // link is declared before db in DbTest, so db is destroyed first and never holds a link that
    // is gone.
    d->setLink(&link);
    d->setReconnectWindowFactory({}); // the model alone; the window has tests of its own
    return d;
}

void DbTest::open(dbaccess::DB_Dll& d)
{
    d.gServidor = QStringLiteral("sqlite");
    d.gDBName = QStringLiteral("prueba");
    d.gUsuario = QStringLiteral("sa");
    d.gUserPassWord = QStringLiteral("clave");
    d.OpenServerADODB(false, 3, QString(), false, true);
    ASSERT_TRUE(d.gOpenFlag);
    ASSERT_EQ(d.gCnn.State(), ado::adStateOpen);
}

void DbTest::exec(dbaccess::DB_Dll& d, const QString& sql)
{
    const ado::Status st = d.gCnn.Execute(sql);
    ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
}

QString DbTest::readLog() const
{
    QFile f(ts.dir().file(QStringLiteral("BQERR.LOG")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll());
}

std::string driverName(const ::testing::TestParamInfo<Driver>& info)
{
    // Gives the parameterised tests readable name suffixes.
    return info.param == Driver::Sqlite ? "Sqlite" : "Odbc";
}

} // namespace dbtest
