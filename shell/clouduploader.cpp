/*
 * Sends waiting report documents to the cloud service one at a time, driven by repeated calls of
 * step(). A step takes the oldest ".json" and decides from its ".rep" and ".sending" files whether
 * to send, wait or act on a reply. send() creates an empty reply file, posts the document and
 * writes the marker; replyFinished() later stores the answer, which a following step reads through
 * handleReply(). An accepted document leaves the queue and brings one parked document back; one
 * that keeps failing is parked. The wait and error counters belong to the uploader, not to a
 * document.
 */
#include "clouduploader.h"
#include "filewriter.h"
#include "panellook.h"

#include "alarmstatusreport.h"
#include "panelstate.h"
#include "processvalues.h"
#include "servicevalues.h"

#include <datastore.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

#include <cstdio>

namespace {

const int kTransferTimeoutMs = 20000;
// A reply file below this size counts as not yet answered, which covers the empty one send()
// creates before posting.
const qint64 kMinReplySize = 10;

// The texts are marked in the class's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("CloudUploader", text);
}

bool serviceLevel()
{
    return PanelState::currentAccessLevel > 98;
}

// Renames, replacing an existing target in one step.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QHttpPart textPart(const char* name, const QByteArray& value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value);
    return part;
}

} // namespace

CloudUploader::CloudUploader(std::shared_ptr<Mivo::DataStore> store, const QString& workDir,
                             QObject* parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_workDir(workDir),
      m_network(new QNetworkAccessManager(this))
{
}

CloudUploader::~CloudUploader()
{
    abortRequest();
}

void CloudUploader::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCa += certificates;
}

bool CloudUploader::isAlarmDocument(const QString& fileName)
{
    // Matches these letters anywhere in the name, so "install.json" would count as an alarm
    // document too: it would go to the alarm endpoint and be deleted once accepted.
    return fileName.contains(QLatin1String("all"), Qt::CaseInsensitive);
}

QString CloudUploader::token(const QString& fileName)
{
    // For "all_12.json" the text hashed is "_12".
    QString name = fileName;
    if (name.endsWith(QLatin1String(".json")))
        name.chop(5);
    if (isAlarmDocument(fileName))
        name.remove(QStringLiteral("all"));
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString CloudUploader::endpoint(const QString& cloudAddress, const QString& fileName)
{
    // The script name is appended as it stands, so the configured address has to end with a slash.
    return cloudAddress
           + (isAlarmDocument(fileName) ? QStringLiteral("getalarm.php") : QStringLiteral("getdata.php"));
}

CloudUploader::ReplyClass CloudUploader::classify(const QString& line)
{
    auto has = [&line](const char* word) { return line.contains(QLatin1String(word)); };
    // Both words must be on the line: "1001" without "error" falls through to Other, and a line
    // with none of the known words, even an empty one, is NoAnswerText.
    if (has("1000") && has("success"))
        return Success;
    if (has("1001") && has("error"))
        return ErrorReply;
    if (has("1002") && has("warning"))
        return WarningReply;
    if (!has("1001") && !has("1002") && !has("code") && !has("result") && !has("message"))
        return NoAnswerText;
    return Other;
}

bool CloudUploader::addressAllowed(const QString& cloudAddress)
{
    const QUrl url(cloudAddress, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QString CloudUploader::productionDir() const
{
    return QDir(m_workDir).filePath(QStringLiteral("production"));
}

CloudUploader::Names CloudUploader::namesFor(const QString& jsonPath)
{
    // From the document's own base name; the folder's name plays no part.
    const QFileInfo info(jsonPath);
    // Only the last suffix is cut: "all.7.json" gives "all.7.rep", "all.7.sending" and
    // "all.7.jerr".
    const QString base = info.dir().filePath(info.completeBaseName());
    return {jsonPath, base + QStringLiteral(".rep"), base + QStringLiteral(".sending"),
            base + QStringLiteral(".jerr"), info.fileName()};
}

void CloudUploader::showWarning(const QString& text, const QString& styleSheet)
{
    // The label is a QPointer, so it reads as null once the label has been destroyed.
    if (!m_label)
        return;
    m_label->setText(text);
    // A null style, the default argument, leaves the label's present look alone.
    if (!styleSheet.isNull())
        m_label->setStyleSheet(styleSheet);
}

void CloudUploader::step()
{
    const QString address = PanelState::cloudAddress;
    if (!AlarmStatusReport::cloudReportsEnabled(*m_store) || address.isEmpty())
        return;
    if (!addressAllowed(address)) {
        // step() runs again and again, so a refused address is remembered and reported once; an
        // accepted address clears the memory.
        if (address != m_refusedAddress) {
            m_refusedAddress = address;
            // Keeps a user name and password inside the address out of the log.
            const QString shown = QUrl(address).toDisplayString(QUrl::RemoveUserInfo);
            qDebug() << "cloud upload refused: the cloud address is not https:" << shown;
            showWarning(tr("Cloud upload off: the cloud address must begin with https://"),
                        PanelLook::warningLineStyle(true));
        }
        return;
    }
    m_refusedAddress.clear();

    QDir production(productionDir());
    // Time order is newest first, so reversing it puts the oldest document at the front.
    const QFileInfoList documents = production.entryInfoList(
        {QStringLiteral("*.json")}, QDir::Files, QDir::Time | QDir::Reversed);
    if (documents.isEmpty())
        return;
    const Names n = namesFor(documents.first().filePath());
    const int waiting = documents.size();

    // Counts steps since the last send(), which sets it to 0. With a limit of 19, the 20th step
    // after sending is the first to give up on an inconclusive reply.
    ++m_waitCounter;

    // No answer within the wait limit: an empty reply, one too short to be read, or one
    // that never becomes conclusive. The outstanding request is dropped and the document
    // is sent again at once.
    QFileInfo rep(n.rep);
    if (m_waitCounter > kWaitLimit && rep.exists()) {
        bool conclusive = false;
        if (rep.size() >= kMinReplySize) {
            QFile f(n.rep);
            if (f.open(QIODevice::ReadOnly | QIODevice::Text))
                conclusive = classify(QString::fromUtf8(f.readLine()).trimmed()) != Other;
        }
        if (!conclusive) {
            showWarning(tr("Error Sending JSON file! Please check internet connection."),
                        PanelLook::warningLineStyle(true));
            if (waiting > kBlockThreshold)
                PanelState::jsonReportBlocked = true;
            abortRequest();
            QFile::remove(n.sending);
            QFile::remove(n.rep);
            // QFileInfo caches what it read. Without the refresh, a long but inconclusive reply
            // would still seem to exist below and go to handleReply() instead of being sent again.
            rep.refresh();
        }
    }

    // A marker together with a reply file that is still too short matches no branch: the step just
    // waits.
    if (rep.exists() && rep.size() >= kMinReplySize) {
        handleReply(n, waiting);
    } else if (QFileInfo::exists(n.sending) && !rep.exists()) {
        // Lost request: the marker without a reply file.
        ++m_replyErrorCounter;
        // The counter goes up by one per step here, so from 0 the tenth such step parks the
        // document.
        if (m_replyErrorCounter > kRetryLimit - 1) {
            m_replyErrorCounter = 0;
            const QString text = tr("Error sending JSON: ") + n.fileName;
            showWarning(text);
            qDebug() << text;
            abortRequest();
            park(n);
        }
    } else if (!QFileInfo::exists(n.sending)) {
        send(n);
    }
}

void CloudUploader::handleReply(const Names& n, int /*waiting*/)
{
    QFile f(n.rep);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QString first = QString::fromUtf8(f.readLine());
    const QString rest = QString::fromUtf8(f.readAll());
    f.close();

    const ReplyClass cls = classify(first);
    if (cls == Success) {
        if (serviceLevel())
            qDebug() << first;
        acceptDocument(n);
        return;
    }
    // The files stay as they are, since the rest of the answer may still follow.
    if (cls == Other)
        return; // read again; the wait limit ends it
    if (serviceLevel())
        qDebug() << rest;
    ++m_replyErrorCounter;
    // From the eleventh failure on, the message names the document even without a readable answer,
    // because that one is about to be parked.
    if (cls == NoAnswerText && m_replyErrorCounter <= kRetryLimit)
        showWarning(tr("Error sending JSON: Please check Internet Connection!"));
    else
        showWarning(tr("Err.JSON: ") + n.fileName + QLatin1Char(' ') + first.trimmed());
    // With marker and reply file gone, the next step sends the document again.
    abortRequest();
    QFile::remove(n.sending);
    QFile::remove(n.rep);
    // A document the service keeps refusing would hold up every later one.
    if (m_replyErrorCounter > kRetryLimit) {
        // Starts at 0 again so that the next document gets its full number of tries.
        m_replyErrorCounter = 0;
        park(n);
    }
}

void CloudUploader::acceptDocument(const Names& n)
{
    // Alarm documents are deleted; a production document replaces the last one kept, under a
    // suffix that the "*.json" search does not find.
    if (isAlarmDocument(n.fileName))
        QFile::remove(n.json);
    else
        replaceFile(n.json, QDir(productionDir()).filePath(QStringLiteral("last_sent_ok.sent")));
    QFile::remove(n.sending);
    QFile::remove(n.rep);
    // Clears only texts that mention JSON, so other messages on this label stay. The restart
    // message has to come after this, or it would be wiped at once.
    if (m_label && m_label->text().contains(QLatin1String("JSON")))
        m_label->clear();
    if (PanelState::jsonReportBlocked)
        showWarning(tr("JSON report restarted!!!\n"), PanelLook::warningLineStyle(false));
    PanelState::jsonReportBlocked = false;
    m_replyErrorCounter = 0;
    // Receivers get the path as a name only: the document has just been deleted or renamed.
    emit documentAccepted(n.json);
    // An accepted document shows that the service answers, so a parked one gets another chance,
    // one per success.
    requeueParked();
}

void CloudUploader::park(const Names& n)
{
    QFile::remove(n.sending);
    QFile::remove(n.rep);
    // If the rename fails the document is still a ".json" without a marker, so the next step sends
    // it again.
    if (replaceFile(n.json, n.jerr)) {
        qDebug() << "cloud upload: document parked" << n.jerr;
        emit documentParked(n.jerr);
    } else {
        qDebug() << "cloud upload: document could not be parked" << n.json;
    }
}

void CloudUploader::requeueParked()
{
    QDir production(productionDir());
    const QFileInfoList parked = production.entryInfoList(
        {QStringLiteral("*.jerr")}, QDir::Files, QDir::Time | QDir::Reversed);
    if (parked.isEmpty())
        return;
    const QFileInfo oldest = parked.first();
    const QString json = oldest.dir().filePath(oldest.completeBaseName() + QStringLiteral(".json"));
    // A waiting document of the same name is not overwritten; the parked one then stays parked.
    // Renaming keeps the file time, so a returned document is queued by its old age.
    if (!QFileInfo::exists(json))
        replaceFile(oldest.filePath(), json);
}

void CloudUploader::send(const Names& n)
{
    QFile doc(n.json);
    if (!doc.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Non riesco a inviare " + QFileInfo(n.json).absoluteFilePath();
        return;
    }
    // Only the first line is sent, so the whole JSON text must stand on one line.
    QByteArray line = doc.readLine();
    doc.close();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);

    const QString tok = token(n.fileName);
    const QString url = endpoint(PanelState::cloudAddress, n.fileName);

    // Ends a request still running, so that at most one is outstanding.
    abortRequest();
    // Must exist before the answer comes: replyFinished() drops an answer whose reply file is
    // gone, and step() takes a marker without a reply file for a lost request.
    if (!FileWriter::write(n.rep, QByteArray())) {
        qDebug() << "cloud upload: reply file cannot be created" << n.rep;
        return;
    }

    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_extraCa.isEmpty())
        ssl.addCaCertificates(m_extraCa);
    request.setSslConfiguration(ssl);
    // Redirects are not followed, so token and document go only to the address built above.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);

    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    multi->append(textPart("token", tok.toLatin1()));
    multi->append(textPart("json", line));
    QNetworkReply* reply = m_network->post(request, multi);
    // The reply owns the form data, which must live as long as the transfer and is then deleted
    // with it.
    multi->setParent(reply);
    m_reply = reply;
    const QString repPath = n.rep;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, repPath] { replyFinished(reply, repPath); });

    if (serviceLevel())
        qDebug() << "cloud upload:" << url << "token" << tok << "json" << line;

    FileWriter::write(n.sending, QByteArray());
    // The wait limit counts from this request.
    m_waitCounter = 0;
    emit requestStarted(n.json);
}

void CloudUploader::abortRequest()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    // Cleared and disconnected before abort(), because abort() emits finished() and would
    // otherwise run replyFinished() for a request already given up.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void CloudUploader::replyFinished(QNetworkReply* reply, const QString& repPath)
{
    // Ignores a reply that is no longer the current one.
    if (reply != m_reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    // The body is kept even after a network error, as classify() judges by text alone. An empty
    // body leaves the reply file empty until the wait limit ends the request.
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        qDebug() << "cloud upload:" << reply->errorString();
    // The reply file is the request's: when it is gone the request was given up.
    if (body.isEmpty() || !QFileInfo::exists(repPath))
        return;
    if (!FileWriter::write(repPath, body))
        qDebug() << "cloud upload: reply not stored" << repPath;
}
