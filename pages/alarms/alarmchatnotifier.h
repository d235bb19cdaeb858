#pragma once
// Sends one alarm as a chat message through the Telegram Bot API ("sendMessage" of the
// configured bot) in the background and appends each reply body to the Telegram log file; a
// request that failed writes a line with the HTTP status or the network error first.
// The API's base address is the setting alarms/chatApiBase of the settings store (default
// the public Bot API). The token is part of the address, so only an https:// base is used:
// with any other nothing is sent and the log says why. The bot token is never logged.
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QString>

class QNetworkAccessManager;

class AlarmChatNotifier : public QObject {
    Q_OBJECT
public:
    explicit AlarmChatNotifier(QObject* parent = nullptr);

    static QString defaultApiBase() { return QStringLiteral("https://api.telegram.org"); }
    static QString apiBase();
    // The base address when it is an https:// address with a host, else empty.
    static QString secureApiBase();
    // A token that can only name the bot: letters, digits, ':', '_' and '-'.
    static bool isUsableToken(const QString& token);
    // The form body: chat_id and text, each percent-encoded UTF-8.
    static QByteArray formBody(const QString& chatId, const QString& text);
    // The log line of a failed request: the HTTP status and reason when the server answered,
    // else the network error's name; never the request's address.
    static QByteArray failureLine(QNetworkReply::NetworkError error, int httpStatus, const QByteArray& reason);

    // Starts the request; false (nothing sent) when the token is not usable or the base
    // address is not an https:// one.
    bool send(const QString& token, const QString& chatId, const QString& text);
    // Certificate authorities trusted besides the system's (a local chat service).
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    int pendingRequests() const { return m_pending; }

signals:
    // The reply came back (or failed) and its body was appended to the log.
    void finished();

private:
    void replyFinished(QNetworkReply* reply);

    QNetworkAccessManager* m_network = nullptr;
    QList<QSslCertificate> m_extraCa;
    int m_pending = 0;
};
