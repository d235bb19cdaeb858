#pragma once
// A local stand-in for the chat service on 127.0.0.1 (free port): plain HTTP, or HTTPS once
// it has a certificate and key. It records each POST (request line and body) and answers
// with a fixed status and body (200 and a JSON body unless told otherwise).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

class ChatReceiver : public QTcpServer {

public:
    struct Request {
        QByteArray requestLine;
        QByteArray body;
    };

    explicit ChatReceiver(QByteArray reply = QByteArrayLiteral("{\"ok\":true,\"result\":{}}"))
        : m_reply(std::move(reply))
    {
        listen(QHostAddress::LocalHost, 0);
    }

    // Speaks HTTPS from the next connection on.
    void useTls(const QSslCertificate& certificate, const QSslKey& key)
    {
        m_certificate = certificate;
        m_key = key;
    }

    // The status line's code and reason, e.g. "502 Bad Gateway".
    void setStatus(const QByteArray& status) { m_status = status; }

    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
            .arg(serverPort());
    }
    QByteArray reply() const { return m_reply; }

    QList<Request> requests;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++connections;
        QTcpSocket* s = nullptr;
        if (m_certificate.isNull()) {
            s = new QTcpSocket(this);
            s->setSocketDescriptor(descriptor);
        } else {
            auto* tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            tls->setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->startServerEncryption();
            s = tls;
        }
        connect(s, &QTcpSocket::readyRead, this, [this, s] { readFrom(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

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
        s->write("HTTP/1.1 " + m_status + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                 + QByteArray::number(m_reply.size()) + "\r\n\r\n" + m_reply);
        s->disconnectFromHost();
    }

    QByteArray m_reply;
    QByteArray m_status = QByteArrayLiteral("200 OK");
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};
