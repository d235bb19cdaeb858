/*
 * Turns an alarm text into one HTTPS form post and writes the outcome to the Telegram log. send()
 * checks the token and the base address, builds the request and returns at once; the answer
 * arrives later in replyFinished() through the network manager's finished signal. That slot writes
 * the failure line, if there was a failure, and then the reply body. m_pending counts the requests
 * between the two steps, so each post must be matched by one finished reply.
 */
#include "alarmchatnotifier.h"
#include "filewriter.h"

#include "systempaths.h"

#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSettings>
#include <QSslConfiguration>
#include <QUrl>

AlarmChatNotifier::AlarmChatNotifier(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    connect(m_network, &QNetworkAccessManager::finished, this, &AlarmChatNotifier::replyFinished);
}

QString AlarmChatNotifier::apiBase()
{
    QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    QString base = settings.value(QStringLiteral("alarms/chatApiBase"), defaultApiBase()).toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString AlarmChatNotifier::secureApiBase()
{
    const QString base = apiBase();
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QString();
    return base;
}

bool AlarmChatNotifier::isUsableToken(const QString& token)
{
    // Leaving out '/', '?', '#' and '%' keeps the token from altering the path or query it is
    // pasted into; the + refuses an empty token.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9:_-]+$"));
    return allowed.match(token).hasMatch();
}

QByteArray AlarmChatNotifier::formBody(const QString& chatId, const QString& text)
{
    // Encoding keeps '&', '=' and '+' in a text from splitting the form: "A & B" is sent as
    // "A%20%26%20B".
    return QByteArrayLiteral("chat_id=") + QUrl::toPercentEncoding(chatId) + QByteArrayLiteral("&text=")
        + QUrl::toPercentEncoding(text);
}

bool AlarmChatNotifier::send(const QString& token, const QString& chatId, const QString& text)
{
    if (!isUsableToken(token)) {
        qDebug() << "Alarm chat message not sent: the bot token is not usable";
        return false;
    }
    const QString base = secureApiBase();
    if (base.isEmpty()) {
        // The bot token would cross the network in clear.
        qWarning() << "Alarm chat message not sent: alarms/chatApiBase must be an https:// address";
        return false;
    }
    QNetworkRequest request(QUrl(base + QStringLiteral("/bot") + token + QStringLiteral("/sendMessage")));
    if (!m_extraCa.isEmpty()) {
        // Starting from the default configuration keeps the system's authorities; the extra ones
        // are added to them.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraCa);
        request.setSslConfiguration(ssl);
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A redirect from https to http is not followed, as the redirected address could still carry
    // the token.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A transfer stalled for 30 seconds is aborted and still ends in replyFinished(), so m_pending
    // comes down again.
    request.setTransferTimeout(30000);
    m_network->post(request, formBody(chatId, text));
    ++m_pending;
    qDebug() << "Alarm chat message request started";
    return true;
}

void AlarmChatNotifier::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCa += certificates;
}

QByteArray AlarmChatNotifier::failureLine(QNetworkReply::NetworkError error, int httpStatus, const QByteArray& reason)
{
    // Never the error text: Qt's names the request's address, which carries the bot token.
    QByteArray line = QByteArrayLiteral("Alarm chat message failed:");
    // Status 0 means no HTTP answer came. With 401 and "Unauthorized" the line ends in "HTTP 401
    // Unauthorized"; control characters become blanks so that the reason cannot break the log
    // line.
    if (httpStatus > 0) {
        line += " HTTP " + QByteArray::number(httpStatus);
        QByteArray shown = reason.left(80);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        if (!shown.trimmed().isEmpty())
            line += ' ' + shown.trimmed();
    } else {
        const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
        line += ' ' + (name ? QByteArray(name) : QByteArray::number(int(error)));
    }
    return line;
}

void AlarmChatNotifier::replyFinished(QNetworkReply* reply)
{
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // The manager leaves deleting the reply to its user, and it must not be deleted directly
    // inside this slot.
    reply->deleteLater();
    if (m_pending > 0)
        --m_pending;
    QByteArray entry;
    if (error != QNetworkReply::NoError) {
        entry = failureLine(error, status, reason) + '\n';
        qWarning().noquote() << QString::fromUtf8(entry.trimmed());
    }
    // A success with an empty body still logs a blank line; a failure with an empty body logs the
    // failure line alone.
    if (!body.isEmpty() || entry.isEmpty())
        entry += body + '\n';
    const QString log = SystemPaths::get(SystemPaths::TelegramLog);
    // The log is the owner's alone from its first byte on.
    if (QFileInfo::exists(log) || FileWriter::write(log, QByteArray(), nullptr,
                                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        FileWriter::append(log, entry);
    emit finished();
}
