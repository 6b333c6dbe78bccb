#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

// A small HTTP/1.1 server on 127.0.0.1 for the icon download: serves `files` by path, answers 404 for
// anything else and 302 for `redirects`; records every request path as it arrived (still encoded).
class HttpTestServer : public QObject {
public:
    HttpTestServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    QHash<QByteArray, QByteArray> files;     // "/img_menu/CAJA%20Y%20BANCOS.png" -> body
    QHash<QByteArray, QByteArray> redirects; // path -> location
    QList<QByteArray> requests;
    QList<QByteArray> userAgents;

private:
    void serve(QTcpSocket* s)
    {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        while (true) {
            const qsizetype end = buf.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buf.left(end);
            buf.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            const QByteArray path = first.value(1);
            requests << path;
            for (const QByteArray& l : lines)
                if (l.toLower().startsWith("user-agent:"))
                    userAgents << l.mid(11).trimmed();
            QByteArray answer;
            if (redirects.contains(path)) {
                answer = "HTTP/1.1 302 Found\r\nLocation: " + redirects.value(path) +
                         "\r\nContent-Length: 0\r\n\r\n";
            } else if (files.contains(path)) {
                const QByteArray body = files.value(path);
                answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                         QByteArray::number(body.size()) + "\r\n\r\n" + body;
            } else {
                answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            }
            s->write(answer);
        }
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
