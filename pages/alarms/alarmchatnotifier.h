#pragma once
// Sends one alarm as a chat message through the Telegram Bot API ("sendMessage" of the
// configured bot) in the background and appends each reply body to the Telegram log file.
// The API's base address is the setting alarms/chatApiBase of the settings store (default
// the public Bot API); the bot token is never logged.
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

class AlarmChatNotifier : public QObject {
    Q_OBJECT
public:
    explicit AlarmChatNotifier(QObject* parent = nullptr);

    static QString defaultApiBase() { return QStringLiteral("https://api.telegram.org"); }
    static QString apiBase();
    // A token that can only name the bot: letters, digits, ':', '_' and '-'.
    static bool isUsableToken(const QString& token);
    // The form body: chat_id and text, each percent-encoded UTF-8.
    static QByteArray formBody(const QString& chatId, const QString& text);

    // Starts the request; false (nothing sent) when the token is not usable.
    bool send(const QString& token, const QString& chatId, const QString& text);
    int pendingRequests() const { return m_pending; }

signals:
    // The reply came back (or failed) and its body was appended to the log.
    void finished();

private:
    void replyFinished(QNetworkReply* reply);

    QNetworkAccessManager* m_network = nullptr;
    int m_pending = 0;
};
