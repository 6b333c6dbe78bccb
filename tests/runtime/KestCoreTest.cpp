/*
 * Tests AbrirModuloKestCore. It takes a browser command whose --app address carries directo=1 and
 * a module path, posts a form to /api/auth/ticket on that address's base and, given the returned
 * ticket, starts the command pointed at /auth/ticket. TicketServer is a local HTTP server that
 * answers from a queue and records each request's path and body, so tests can check the form sent
 * and the arguments launched. Further tests cover failure statuses, the id prompt on status 428,
 * address checks and the URL helpers.
 */
#include "runtime/KestCore.h"
#include "DbFixture.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace ModKestCore;

namespace {
// A one-request-at-a-time HTTP server on 127.0.0.1 that answers from a queue and records the bodies.
class TicketServer {
public:
    // Port 0 lets the system choose a free port, which base() reads back.
    TicketServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Every pending connection gets its own readyRead handler.
            while (QTcpSocket* s = server.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(server.serverPort());
    }

    // Statuses and bodies are returned in queue order. An empty queue answers 500.
    QList<std::pair<int, QByteArray>> answers;
    QList<QByteArray> bodies;
    QList<QByteArray> paths;

private:
    // Bytes build up in buffer until the header end and the Content-Length body have arrived. For
    // example, a header ending at 100 with length 20 waits for 124 bytes. The buffer is shared by
    // all sockets, so requests must come one at a time.
    void serve(QTcpSocket* s)
    {
        buffer += s->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buffer.left(headerEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        // The path is the second space-separated word of the request line.
        paths << head.split(' ').value(1);
        bodies << buffer.mid(headerEnd + 4, length);
        buffer.clear();
        const auto [status, text] =
            answers.isEmpty() ? std::pair<int, QByteArray>{500, {}} : answers.takeFirst();
        // Connection: close and the disconnect end each exchange, so the next request uses a new
        // connection.
        s->write("HTTP/1.1 " + QByteArray::number(status) +
                 " X\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(text.size()) +
                 "\r\nConnection: close\r\n\r\n" + text);
        s->disconnectFromHost();
    }
    QTcpServer server;
    QByteArray buffer;
};
} // namespace

class KestCoreTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        session.gNombreUsuario = QStringLiteral("ANA");
        // This password holds &, =, + and a non-ASCII letter, to exercise form encoding.
        session.gPasswordUsuario = QStringLiteral("p&=+ñ");
        env.insert(QStringLiteral("COMPUTERNAME"), QStringLiteral("PC1"));
    }
    QString command(const QString& base) const
    {
        // The module path is ventas/pos, directo=1 marks the address as direct, and the fragment
        // does not reach the module path.
        return QStringLiteral("msedge --app=") + base + QStringLiteral("/ventas/pos?directo=1#x");
    }
    TicketServer server;
};

TEST_F(KestCoreTest, TicketOpensTheModulePage)
{
    // The ticket is trimmed and percent-encoded in the launched address, so "  T+1/ " becomes
    // T%2B1%2F.
    server.answers << std::pair<int, QByteArray>{200, "  T+1/ \r\n"};
    EXPECT_TRUE(AbrirModuloKestCore(session, command(server.base()), true));
    ASSERT_EQ(server.bodies.size(), 1);
    EXPECT_EQ(server.paths[0], QByteArray("/api/auth/ticket"));
    // The form fields come in fixed order with UTF-8 percent-encoded values. The session name
    // joins a fixed word, the user and COMPUTERNAME with "|".
    EXPECT_EQ(
        server.bodies[0],
        QByteArray(
            "servidor=sqlite&baseDatos=EMPRESA&usuarioSql=EMPRESA&passwordSql=EMPRESA&usuarioSistema=ANA"
            "&passwordSistema=p%26%3D%2B%C3%B1&modulo=ventas%2Fpos&nombreSesion=actualizador%7CANA%7CPC1"));
    ASSERT_EQ(ts.launcher.started.size(), 1);
    EXPECT_EQ(ts.launcher.started[0].arguments, QStringList{QStringLiteral("--app=") + server.base() +
                                                            QStringLiteral("/auth/ticket?t=T%2B1%2F")});
}

TEST_F(KestCoreTest, Status428AsksForTheIdOnceAndRetries)
{
    // The first 428 prompts for the id, stores the trimmed answer under KESTCORE_IDBASE and
    // retries with idBaseCentral appended.
    server.answers << std::pair<int, QByteArray>{428, "id"} << std::pair<int, QByteArray>{200, "tk"};
    ts.op.expectInput(QStringLiteral("Id de base"), platform::InputAnswer::value(QStringLiteral(" 17 ")));
    EXPECT_TRUE(AbrirModuloKestCore(session, command(server.base()), true));
    ASSERT_EQ(server.bodies.size(), 2);
    EXPECT_TRUE(server.bodies[1].endsWith("&idBaseCentral=17"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("KESTCORE_IDBASE|DATOS|17|<null>")});

    // A second 428 after the Id was asked shows the failure and asks no more.
    server.answers << std::pair<int, QByteArray>{428, "x"} << std::pair<int, QByteArray>{428, "x"};
    ts.op.expectInput(QStringLiteral("Id de base"), platform::InputAnswer::value(QStringLiteral("18")));
    ts.op.expectMessage(QStringLiteral("Falta configurar Cfg(\"KESTCORE_IDBASE\")"), platform::OK);
    // Within one call the id is asked once. The first 428 prompts and retries, the second shows
    // the missing-id message, and the call still returns true.
    EXPECT_TRUE(AbrirModuloKestCore(session, command(server.base()), true));
    EXPECT_EQ(server.bodies.size(), 4);
}

TEST_F(KestCoreTest, FailureStatusesGiveTheirHint)
{
    const QList<std::pair<int, const char*>> table = {
        {400, "algun dato enviado no es valido"}, {403, "rechazo las credenciales"},
        {404, "No existe el endpoint"},           {405, "no acepta POST"},
        {503, "fallo del lado servidor"},         {302, "Revisar respuesta HTTP"}};
    for (const auto& [status, hint] : table) {
        // The body is 600 bytes, and the message keeps only the first 500 after its closing header
        // line.
        server.answers << std::pair<int, QByteArray>{status, QByteArray(600, 'r')};
        bool requiere = true;
        QString mensaje;
        DatosTicket d{server.base(),
                      QStringLiteral("m"),
                      QStringLiteral("s"),
                      QStringLiteral("b"),
                      QStringLiteral("u"),
                      QStringLiteral("p"),
                      QStringLiteral("us"),
                      QStringLiteral("ps"),
                      {},
                      {}};
        // Each failing status gives an empty ticket, clears requiere, and builds a message with
        // the status and its hint. 302 gets the generic hint.
        EXPECT_TRUE(SolicitarTicket(session, d, requiere, mensaje).isEmpty());
        EXPECT_FALSE(requiere);
        EXPECT_TRUE(mensaje.contains(QStringLiteral("HTTP: ") + QString::number(status))) << status;
        EXPECT_TRUE(mensaje.contains(QString::fromLatin1(hint))) << status;
        EXPECT_TRUE(
            mensaje.endsWith(QStringLiteral("Respuesta KestCore:\r\n") + QString(500, QLatin1Char('r'))));
    }
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST_F(KestCoreTest, CommandsWithoutADirectModuleAreNotTaken)
{
    // An address without directo=1, or without a module path, is not taken, so the call returns
    // false.
    EXPECT_FALSE(AbrirModuloKestCore(session, QStringLiteral("msedge --app=https://h/ventas"), true));
    EXPECT_FALSE(AbrirModuloKestCore(session, QStringLiteral("msedge --app=https://h?directo=1"), true));
}

TEST_F(KestCoreTest, PlainHttpToAnotherHostIsRefusedBeforeSending)
{
    bool requiere = false;
    QString mensaje;
    // Plain http to a non-local host is refused before anything is sent, with a message naming
    // https.
    DatosTicket d{QStringLiteral("http://kest.example.test"),
                  QStringLiteral("m"),
                  QStringLiteral("s"),
                  QStringLiteral("b"),
                  QStringLiteral("u"),
                  QStringLiteral("p"),
                  QStringLiteral("us"),
                  QStringLiteral("ps"),
                  {},
                  {}};
    EXPECT_TRUE(SolicitarTicket(session, d, requiere, mensaje).isEmpty());
    EXPECT_TRUE(mensaje.startsWith(QStringLiteral("No se pudo solicitar el ticket a KestCore.")));
    EXPECT_TRUE(mensaje.contains(QStringLiteral("https")));
}

TEST_F(KestCoreTest, AnAddressWithoutAHostIsRefusedInSpanish)
{
    bool requiere = false;
    QString mensaje;
    // An address with no scheme or host gives the Spanish invalid-address message.
    DatosTicket d{QStringLiteral("sin-host"),
                  QStringLiteral("m"),
                  QStringLiteral("s"),
                  QStringLiteral("b"),
                  QStringLiteral("u"),
                  QStringLiteral("p"),
                  QStringLiteral("us"),
                  QStringLiteral("ps"),
                  {},
                  {}};
    EXPECT_TRUE(SolicitarTicket(session, d, requiere, mensaje).isEmpty());
    EXPECT_TRUE(mensaje.contains(QStringLiteral("La dirección no es válida."))) << mensaje.toStdString();
}

TEST_F(KestCoreTest, CancelledIdPromptTakesTheCommandWithoutARequest)
{
    // With CentralHost set, the id is asked before any request. Cancelling shows a message and
    // sends and launches nothing, yet the command still counts as taken.
    ts.settings.set(QStringLiteral("KestCore"), QStringLiteral("CentralHost"), QStringLiteral("127.0.0.1"));
    ts.op.expectInput(QStringLiteral("Id de base"), platform::InputAnswer::cancel());
    ts.op.expectMessage(QStringLiteral("No se configuro el Id de base."), platform::OK);
    EXPECT_TRUE(AbrirModuloKestCore(session, command(server.base()), true));
    EXPECT_TRUE(server.bodies.isEmpty());
    EXPECT_TRUE(ts.launcher.started.isEmpty());
}

TEST(KestCoreAddresses, CommandAndAddressParts)
{
    // --app is matched ignoring case. A quoted value keeps its spaces, while an unquoted one ends
    // at the first space.
    EXPECT_EQ(ObtenerUrlApp(QStringLiteral("msedge --APP='https://h/a b?directo=1' x")),
              QStringLiteral("https://h/a b?directo=1"));
    EXPECT_EQ(ObtenerUrlApp(QStringLiteral("msedge --app=https://h/a b")), QStringLiteral("https://h/a"));
    // UrlBase keeps the scheme, host and port, and drops the path and query.
    EXPECT_EQ(UrlBase(QStringLiteral("https://h:8443/ventas/x?directo=1")), QStringLiteral("https://h:8443"));
    EXPECT_EQ(UrlBase(QStringLiteral("https://h")), QStringLiteral("https://h"));
    // RutaModulo is the path without its leading slash, query or fragment.
    EXPECT_EQ(RutaModulo(QStringLiteral("https://h/ventas?directo=1")), QStringLiteral("ventas"));
    EXPECT_EQ(RutaModulo(QStringLiteral("https://h/a/b/c#f")), QStringLiteral("a/b/c"));
    // Unreserved characters stay as they are, and every UTF-8 byte of the rest is percent-encoded,
    // so a character outside the basic plane gives four escapes.
    EXPECT_EQ(CodificarUrlUtf8(QStringLiteral("año 1")), QStringLiteral("a%C3%B1o%201"));
    EXPECT_EQ(CodificarUrlUtf8(QStringLiteral("-._~Az9")), QStringLiteral("-._~Az9"));
    EXPECT_EQ(CodificarUrlUtf8(QString::fromUtf8("\xF0\x9F\x98\x80")), QStringLiteral("%F0%9F%98%80"));
}
