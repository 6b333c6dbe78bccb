#include "sqltools/RegistraBase.h"

#include "dbaccess/RegisteredConnections.h"
#include "runtime/Session.h"

namespace LBM_Common {

QString servidorRegistrado(const QString& Servidor, const QString& Direccion, bool Oracle)
{
    QString servidor = Servidor;
    if (Oracle)
        servidor += QLatin1Char('#');
    servidor = servidor.trimmed();
    if (!Direccion.isEmpty())
        servidor += QLatin1Char('/') + Direccion + QLatin1Char(':');
    return servidor;
}

ado::Status RegistraBase(runtime::Session& session, const QString& Nombre, const QString& Base,
                         const QString& Usuario, const QString& Password, const QString& Servidor,
                         const QString& Direccion, bool Oracle)
{
    return dbaccess::RegistraBase(session.programFolder, Nombre, Base, Usuario, Password,
                                  servidorRegistrado(Servidor, Direccion, Oracle), QString(), false,
                                  session.services.codec);
}

} // namespace LBM_Common
