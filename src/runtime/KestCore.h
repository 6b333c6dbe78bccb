#pragma once

#include "runtime/Session.h"

#include <QString>

namespace ModKestCore {

// What a ticket request carries.
struct DatosTicket {
    QString serverBaseUrl;
    QString modulo;
    QString servidor;
    QString baseDatos;
    QString usuarioSql;
    QString passwordSql;
    QString usuarioSistema;
    QString passwordSistema;
    QString nombreSesion;
    QString idBaseCentral;
};

// Opens a hosted web module for a command "msedge --app=<address with directo=1>": asks the service for a
// ticket with the connection's and the user's credentials and opens the ticket page in an Edge app
// window. False when the command is not such a command; true otherwise, whatever then happened.
bool AbrirModuloKestCore(runtime::Session& session, const QString& Comando, bool Avisar);
// Asks the operator for the database Id and stores it as KESTCORE_IDBASE.
bool PedirIdBase(runtime::Session& session, QString& IdBase);
// The address names the central hosted server (setting [KestCore] CentralHost).
bool EsServidorCentral(runtime::Session& session, const QString& address);
bool AbrirConTicket(runtime::Session& session, DatosTicket datos, bool& requiereIdBase,
                    QString& mensajeError);
// The ticket, or empty with mensajeError set; requiereIdBase on a 428 answer. Plain http is refused
// unless the host is loopback, so credentials never travel in the clear.
QString SolicitarTicket(runtime::Session& session, const DatosTicket& datos, bool& requiereIdBase,
                        QString& mensajeError);
QString MensajeErrorTicket(runtime::Session& session, int status, const QString& url,
                           const QString& serverBaseUrl, const QString& modulo, const QString& servidor,
                           const QString& baseDatos, const QString& usuarioSistema, const QString& respuesta);
// Starts Edge with "--app=<address>"; above 32 means started.
int AbrirEdgeApp(runtime::Session& session, const QString& address);

// UTF-8 percent-encoding; letters, digits and "-._~" pass.
QString CodificarUrlUtf8(const QString& text);
QString ObtenerUrlApp(const QString& comando);
QString UrlBase(const QString& address);
QString RutaModulo(const QString& address);

// Settings of the hosted service, with their defaults.
QString RutaTicket(runtime::Session& session);      // [KestCore] TicketEndpoint
QString PaginaTicket(runtime::Session& session);    // [KestCore] TicketPage, the query ends in "t="
QString TelefonoSoporte(runtime::Session& session); // [KestCore] SupportPhone

} // namespace ModKestCore
