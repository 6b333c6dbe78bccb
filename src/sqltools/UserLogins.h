#pragma once

#include "platform/Operator.h"

#include <QString>
#include <QStringList>

namespace runtime {
class Session;
}

namespace sqltools {

// The plain text of a password kept in the users table's digit form: groups of three digits, last
// character first, each the character's code plus the number of whole groups. A group outside the
// character range adds nothing; leading characters that make no whole group are never read.
QString Decodifica(const QString& Palabra);

// What converting the application users into server logins came to, for the menu command to report.
struct UserConversion {
    bool usersRead = true; // false: TA_USUARIOS could not be read, no login was made
    QStringList refused;   // users without a password: no login made for them
};

// Gives every row of TA_USUARIOS a server login (its name, its decoded password, the connected database
// as default), then the statistics login. The update window's ConvertirUsuariosSis_a_UsuariosSQL calls it
// with its log box as `log`, where each login and the roles it received are reported. A user whose
// password decodes to nothing (Null, empty, shorter than one group) gets no login: it is logged and added
// to `refused`. False when TA_USUARIOS could not be read (nothing is created then).
bool ConvertirUsuariosSis_a_UsuariosSQL(runtime::Session& session, const platform::LogSink& log = {},
                                        QStringList* refused = nullptr);

} // namespace sqltools
