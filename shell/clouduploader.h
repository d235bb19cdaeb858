#pragma once
// Cloud upload of the reports waiting in "./production" (alarm documents "all*.json" and
// the cycle history's production documents), one at a time, oldest first, one step per
// refresh cycle. The request is an HTTPS multipart POST with the fields "token" and "json";
// the certificate of the cloud service is always verified. Per document X.json the files
// X.rep (reply), X.sending (request started) and X.jerr (parked) keep the state on disk.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <memory>

#include <QLabel>
class QNetworkAccessManager;
class QNetworkReply;

namespace Mivo {
class DataStore;
}

class CloudUploader : public QObject {
    Q_OBJECT
public:
    enum ReplyClass { Success, ErrorReply, WarningReply, NoAnswerText, Other };

    // Steps without an answer after which a request counts as lost.
    static const int kWaitLimit = 19;
    // Failures after which a document is parked as ".jerr".
    static const int kRetryLimit = 10;
    // Documents waiting beyond which new reports stop while the service does not answer.
    static const int kBlockThreshold = 10;

    explicit CloudUploader(std::shared_ptr<Mivo::DataStore> store,
                           const QString& workDir = QStringLiteral("."), QObject* parent = nullptr);
    ~CloudUploader() override;

    // The main window's warning label (labelWarning); messages go there.
    void setWarningLabel(QLabel* label) { m_label = label; }
    // Configuration hook: certificate authorities trusted in addition to the system's
    // (an installation's private authority, or a test's). Verification stays on.
    void addCaCertificates(const QList<QSslCertificate>& certificates);

    // One upload step; the refresh cycle calls it on the tick whose counter is 1. Does
    // nothing while the cloud reports are off or the cloud address (PanelState::cloudAddress)
    // is empty; refuses an address that is not https.
    void step();

    int waitCounter() const { return m_waitCounter; }
    int replyErrorCounter() const { return m_replyErrorCounter; }
    bool requestOutstanding() const { return m_reply != nullptr; }

    static bool isAlarmDocument(const QString& fileName);
    // Lowercase hex MD5 of the file name without ".json" and, for an alarm document,
    // without "all".
    static QString token(const QString& fileName);
    static QString endpoint(const QString& cloudAddress, const QString& fileName);
    static ReplyClass classify(const QString& firstLine);
    static bool addressAllowed(const QString& cloudAddress);

signals:
    void requestStarted(const QString& documentPath);
    void documentAccepted(const QString& documentPath);
    void documentParked(const QString& parkedPath);

private:
    struct Names {
        QString json, rep, sending, jerr, fileName;
    };
    static Names namesFor(const QString& jsonPath);
    void showWarning(const QString& text, const QString& styleSheet = QString());
    void handleReply(const Names& n, int waiting);
    void acceptDocument(const Names& n);
    void park(const Names& n);
    void requeueParked();
    void send(const Names& n);
    void abortRequest();
    void replyFinished(QNetworkReply* reply, const QString& repPath);
    QString productionDir() const;

    std::shared_ptr<Mivo::DataStore> m_store;
    QString m_workDir;
    QPointer<QLabel> m_label;
    QList<QSslCertificate> m_extraCa;
    QNetworkAccessManager* m_network;
    QNetworkReply* m_reply = nullptr;
    int m_waitCounter = 0;
    int m_replyErrorCounter = 0;
    QString m_refusedAddress;
};
