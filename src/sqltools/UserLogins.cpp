#include "sqltools/UserLogins.h"

#include "dbaccess/DB_Dll.h"
#include "platform/Text.h"
#include "platform/TextCodec.h"
#include "runtime/Session.h"
#include "sqltools/ServerAdmin.h"

namespace sqltools {

namespace {

// The number the leading digits of a group spell (none: 0).
int leadingDigits(const QString& group)
{
    int value = 0;
    for (const QChar c : group) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

QString Decodifica(const QString& Palabra)
{
    QString result;
    const int n = int(Palabra.size());
    const int offset = n / 3;
    for (int i = n; i >= 3; i -= 3) {
        const int code = leadingDigits(Palabra.mid(i - 3, 3)) - offset;
        if (code < 0 || code > 255)
            continue;
        result += platform::fromWindows1252(QByteArray(1, char(code)));
    }
    return result;
}

bool ConvertirUsuariosSis_a_UsuariosSQL(runtime::Session& session, const platform::LogSink& log,
                                        QStringList* refused)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(QStringLiteral("SELECT * FROM TA_USUARIOS"), rs);
    if (rs.State() != ado::adStateOpen)
        return false;
    if (!rs.Bof()) {
        rs.MoveFirst();
        while (!rs.Eof()) {
            const QString base = db.gDBName;
            const QString nombre = platform::text::nullSafe(rs.value(QStringLiteral("Nombre")));
            const QString password =
                Decodifica(platform::text::nullSafe(rs.value(QStringLiteral("Password"))));
            // Every login gets sysadmin: one without a password would let anybody in.
            if (isNoPassword(password)) {
                if (log)
                    log(QStringLiteral("Usuario ") + nombre +
                        QStringLiteral(" sin contraseña: no se crea su login"));
                if (refused)
                    *refused << nombre;
            } else {
                ModGlobal::CreateSqlUser(session, base, nombre, password, nullptr, log);
            }
            rs.MoveNext();
        }
    }
    const StatisticsLogin stats = StatisticsLogin::from(session.settings());
    ModGlobal::CreateSqlUser(session, stats.database, stats.login, stats.password, nullptr, log);
    db.CierraRecordset(rs);
    return true;
}

} // namespace sqltools
