#pragma once
// A local stand-in for the chat service: an HTTP server on 127.0.0.1 (free port) that records
// each POST (request line and body) and answers with a fixed JSON body.
#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class ChatReceiver : public QObject {

public:
    struct Request {
        QByteArray requestLine;
        QByteArray body;
    };

    explicit ChatReceiver(QByteArray reply = QByteArrayLiteral("{\"ok\":true,\"result\":{}}"))
        : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QByteArray reply() const { return m_reply; }

    QList<Request> requests;
    int connections = 0;

private:
    void readFrom(QTcpSocket* s)
    {
        QByteArray& buf = m_buffers[s];
        buf += s->readAll();
        const int headerEnd = buf.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = buf.left(headerEnd);
        int length = 0;
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        if (buf.size() < headerEnd + 4 + length)
            return;
        requests.append({head.left(head.indexOf('\r')), buf.mid(headerEnd + 4, length)});
        m_buffers.remove(s);
        s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(m_reply.size()) + "\r\n\r\n" + m_reply);
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_reply;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
