// The local database file: the embedded engine's files stand in for the desktop database formats.
#include "dbaccess/DB_Dll.h"

#include "dbaccess/LocalDatabase.h"
#include "platform/Services.h"

#include <QFileInfo>

namespace dbaccess {

namespace {
constexpr int kFileNotFound = 3024;
}

void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD)
{
    auto askFile = [this]() {
        platform::FileRequest req;
        req.title = QStringLiteral("Buscar Base de Datos");
        req.filter = QStringLiteral("Base de Datos (*.sqlite)|*.sqlite");
        const platform::FileAnswer answer = services_.op.chooseFile(req);
        if (answer.cancelled)
            return false;
        gDBName = answer.path;
        return true;
    };
    if (gDBName.trimmed().isEmpty() && !askFile())
        return;
    for (;;) {
        const QString text = ConnString.isEmpty()
                                 ? localConnectionText(gProveedor, gDBName, CadenaID, gUsuario, CadenaPWD,
                                                       gUserPassWord, gExtended)
                                 : ConnString;
        QString folder;
        const QString embedded = embeddedTextForFile(gDBName, &folder);
        ado::Status st;
        if (embedded.isEmpty() || !QFileInfo::exists(gDBName.trimmed())) {
            st = ado::Status::fail(
                kFileNotFound,
                QStringLiteral("No se encuentra el archivo de base de datos '%1'.").arg(gDBName),
                QStringLiteral("DB_Dll"));
        } else {
            ado::Environment env = gCnn.environment();
            env.dataFolder = folder;
            gCnn.setEnvironment(env);
            st = link_->open(gCnn, embedded);
        }
        if (st.ok()) {
            gConnString = text;
            return;
        }
        if (st.number() == kFileNotFound) {
            if (!askFile())
                return;
            continue;
        }
        services_.op.message(QString::number(st.number()) + QStringLiteral("  ") + st.description(),
                             platform::style::Critical | platform::style::OkOnly, QString(), platform::OK);
        return;
    }
}

} // namespace dbaccess
