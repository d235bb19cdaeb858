/*
 * Supplies the server's own certificate and key, and installs the check that decides which client
 * certificates are accepted. ensure() reuses the stored pair when usable() passes it; otherwise
 * create() makes a new pair and both files are written. installVerification() reads the trust
 * folder once into the library's trust-list verifier and wraps that in a TrustFolderCheck, held by
 * the context pointer of the UA_CertificateVerification. The callbacks here get the check back
 * from that pointer, and clearCheck() ends its life. A file put into the trust folder by hand
 * therefore counts only after the next installVerification().
 */
#include "opcuacertificates.h"
#include "filewriter.h"

#include <open62541/plugin/create_certificate.h>
#include <open62541/plugin/log_stdout.h>
#include <open62541/plugin/pki_default.h>

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QSysInfo>

#include <cstring>
#include <vector>

namespace {

// Lends the array's bytes without copying them. The array must outlive the view and stay
// unchanged, and the view must not go to UA_ByteString_clear, which would free memory that Qt
// owns.
UA_ByteString view(const QByteArray& bytes)
{
    UA_ByteString s;
    s.length = size_t(bytes.size());
    s.data = reinterpret_cast<UA_Byte*>(const_cast<char*>(bytes.constData()));
    return s;
}

// A missing, an unreadable and an empty file all give an empty array, so callers only test
// isEmpty().
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// False can also mean that the data was written but the permissions could not be set.
bool writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions mode)
{
    return FileWriter::write(path, data, nullptr, mode) && QFile::setPermissions(path, mode);
}

// A certificate that names `uri` and is valid for at least another day.
bool usable(const QByteArray& certificate, const QString& uri)
{
    UA_CertificateVerification cv;
    // Zeroed first, so that a function the library does not provide reads as null in the tests
    // below.
    std::memset(&cv, 0, sizeof(cv));
    // Empty lists are enough: this verifier is made only for its URI and expiry functions, and its
    // verifyCertificate is not called.
    if (UA_CertificateVerification_Trustlist(&cv, nullptr, 0, nullptr, 0, nullptr, 0) != UA_STATUSCODE_GOOD)
        return false;
    UA_ByteString cert = view(certificate);
    // A named variable, because appUri points into it; a temporary would be gone before the check
    // reads it.
    const QByteArray uriBytes = uri.toUtf8();
    UA_String appUri = view(uriBytes);
    bool ok = cv.verifyApplicationURI && cv.verifyApplicationURI(&cv, &cert, &appUri) == UA_STATUSCODE_GOOD;
    UA_DateTime expires = 0;
    // UA_DateTime counts steps of 100 ns, so the day added is 86400 * 10,000,000 =
    // 864,000,000,000, which needs 64 bits. A certificate with 23 hours left fails and one with 25
    // hours passes. Without an expiry function the URI alone decides.
    if (ok && cv.getExpirationDate)
        ok = cv.getExpirationDate(&expires, &cert) == UA_STATUSCODE_GOOD
            && expires > UA_DateTime_now() + 24LL * 3600 * UA_DATETIME_SEC;
    if (cv.clear)
        cv.clear(&cv);
    return ok;
}

// Makes the pair in memory only; ensure() stores it. On failure the two output arrays keep what
// they held.
bool create(const QString& uri, QByteArray& certificate, QByteArray& privateKey)
{
    // UA_STRING wraps a pointer and copies nothing, so these arrays must live until
    // UA_CreateCertificate returns.
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray common = "CN=presscon@" + host;
    const QByteArray dns = "DNS:" + host;
    // This entry is what usable() compares at the next start. If it differed from the application
    // URI, the pair would be made anew each time.
    const QByteArray uriEntry = "URI:" + uri.toUtf8();
    UA_String subject[2] = {UA_STRING(const_cast<char*>("O=Solvane Soft")),
                            UA_STRING(const_cast<char*>(common.constData()))};
    UA_String altNames[2] = {UA_STRING(const_cast<char*>(dns.constData())),
                             UA_STRING(const_cast<char*>(uriEntry.constData()))};
    UA_KeyValueMap* params = UA_KeyValueMap_new();
    UA_UInt16 days = 3650;
    UA_UInt16 bits = 2048;
    UA_KeyValueMap_setScalar(params, UA_QUALIFIEDNAME(0, const_cast<char*>("expires-in-days")), &days,
                             &UA_TYPES[UA_TYPES_UINT16]);
    UA_KeyValueMap_setScalar(params, UA_QUALIFIEDNAME(0, const_cast<char*>("key-size-bits")), &bits,
                             &UA_TYPES[UA_TYPES_UINT16]);
    UA_ByteString key = UA_BYTESTRING_NULL;
    UA_ByteString cert = UA_BYTESTRING_NULL;
    const UA_StatusCode rc = UA_CreateCertificate(UA_Log_Stdout, subject, 2, altNames, 2, UA_CERTIFICATEFORMAT_DER,
                                                  params, &key, &cert);
    UA_KeyValueMap_delete(params);
    if (rc == UA_STATUSCODE_GOOD) {
        // Copied out with explicit lengths, since DER may contain zero bytes, and before the
        // library's buffers are cleared below.
        certificate = QByteArray(reinterpret_cast<const char*>(cert.data), int(cert.length));
        privateKey = QByteArray(reinterpret_cast<const char*>(key.data), int(key.length));
    }
    UA_ByteString_clear(&key);
    UA_ByteString_clear(&cert);
    return rc == UA_STATUSCODE_GOOD;
}

// Certificate check of the trust folder, with trust-on-first-use when allowed.
struct TrustFolderCheck {
    // The library's verifier, owned by this struct and released in clearCheck().
    UA_CertificateVerification inner;
    QString folder;
    bool trustOnFirstUse = false;
    int trusted = 0;                // certificates read from the folder
    // Holds whole DER certificates. It is needed because `inner` is built once and does not learn
    // of files written to the folder later.
    QSet<QByteArray> firstUse;      // certificates trusted on first use in this run
};

QByteArray bytesOf(const UA_ByteString* s)
{
    return s && s->data ? QByteArray(reinterpret_cast<const char*>(s->data), int(s->length)) : QByteArray();
}

// Why the encrypting security policies (Basic256Sha256, Aes128_Sha256_RsaOaep: RSA keys of
// 2048 to 4096 bits) cannot take a certificate; empty when they can.
QString policyRefusal(const QByteArray& der)
{
    const QSslCertificate certificate(der, QSsl::Der);
    if (certificate.isNull())
        return QStringLiteral("not a certificate");
    const QSslKey key = certificate.publicKey();
    if (key.isNull() || key.algorithm() != QSsl::Rsa)
        return QStringLiteral("not an RSA key");
    // Both limits are allowed: 2048 and 4096 pass, while 1024 is refused with its size in the
    // text.
    if (key.length() < 2048 || key.length() > 4096)
        return QStringLiteral("a %1-bit key (2048 to 4096 bits needed)").arg(key.length());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (certificate.effectiveDate() > now || certificate.expiryDate() < now)
        return QStringLiteral("outside its validity");
    return QString();
}

// Asks the trust list first, then the certificates accepted earlier in this run, and only then
// considers trust on first use. `cv` must be the struct filled by installVerification(), as its
// context is cast unchecked.
UA_StatusCode verifyCertificate(const UA_CertificateVerification* cv, const UA_ByteString* certificate)
{
    auto* check = static_cast<TrustFolderCheck*>(cv->context);
    const QByteArray der = bytesOf(certificate);
    const QByteArray thumbprint = QCryptographicHash::hash(der, QCryptographicHash::Sha1).toHex();
    // With an empty list the library would accept any certificate: here it trusts none.
    UA_StatusCode rc = UA_STATUSCODE_BADCERTIFICATEUNTRUSTED;
    if (check->trusted > 0)
        rc = check->inner.verifyCertificate(&check->inner, certificate);
    if (rc == UA_STATUSCODE_GOOD || check->firstUse.contains(der))
        return UA_STATUSCODE_GOOD;
    // The results that count as not known yet. Any other, such as the one for an expired
    // certificate, is returned unchanged even with trustOnFirstUse. With an empty folder rc is
    // still BadCertificateUntrusted, so the very first client can get past this test.
    const bool unknown = rc == UA_STATUSCODE_BADCERTIFICATEUNTRUSTED || rc == UA_STATUSCODE_BADCERTIFICATECHAININCOMPLETE
        || rc == UA_STATUSCODE_BADCERTIFICATEISSUERREVOCATIONUNKNOWN
        || rc == UA_STATUSCODE_BADCERTIFICATEREVOCATIONUNKNOWN || rc == UA_STATUSCODE_BADSECURITYCHECKSFAILED;
    if (!check->trustOnFirstUse || !unknown) {
        qDebug().noquote() << QStringLiteral("OPC UA: client certificate %1 refused (%2); put it into %3 to trust it")
                                  .arg(QString::fromLatin1(thumbprint), QString::fromLatin1(UA_StatusCode_name(rc)),
                                       check->folder);
        return rc;
    }
    // Only a certificate the server's security policies can take is kept.
    const QString refusal = policyRefusal(der);
    if (!refusal.isEmpty()) {
        qDebug().noquote() << QStringLiteral("OPC UA: client certificate %1 refused: %2")
                                  .arg(QString::fromLatin1(thumbprint), refusal);
        return UA_STATUSCODE_BADCERTIFICATEUSENOTALLOWED;
    }
    // The name is the SHA-1 in 40 hex digits, so the same certificate maps to the same file and
    // nothing the client chose as text enters the path.
    const QString path = QDir(check->folder).filePath(QString::fromLatin1(thumbprint) + QStringLiteral(".der"));
    // A failed write is only logged: firstUse still accepts the certificate in this run, but after
    // a restart it is unknown again.
    if (!writeFile(path, der, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                  | QFileDevice::ReadOther))
        qDebug().noquote() << QStringLiteral("OPC UA: cannot keep the client certificate in %1").arg(path);
    check->firstUse.insert(der);
    qDebug().noquote() << QStringLiteral("OPC UA: client certificate %1 trusted on first use").arg(QString::fromLatin1(thumbprint));
    return UA_STATUSCODE_GOOD;
}

UA_StatusCode verifyApplicationUri(const UA_CertificateVerification* cv, const UA_ByteString* certificate,
                                   const UA_String* uri)
{
    auto* check = static_cast<TrustFolderCheck*>(cv->context);
    // Passes `inner` and not `cv`, because the library's function expects its own context there
    // and not a TrustFolderCheck.
    return check->inner.verifyApplicationURI(&check->inner, certificate, uri);
}

// Accepts a null context, and sets it to null at the end, so a second call does nothing.
void clearCheck(UA_CertificateVerification* cv)
{
    auto* check = static_cast<TrustFolderCheck*>(cv->context);
    if (check && check->inner.clear)
        check->inner.clear(&check->inner);
    delete check;
    cv->context = nullptr;
}

} // namespace

// The host name is part of the URI. After the machine is renamed, the stored certificate no longer
// matches and ensure(), called with the new URI, creates another pair.
QString OpcUaCertificates::applicationUri()
{
    return QStringLiteral("urn:%1:SolvaneSoft:presscon").arg(QSysInfo::machineHostName());
}

QString OpcUaCertificates::certificateFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("server_cert.der"));
}

QString OpcUaCertificates::keyFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("private/server_key.der"));
}

QString OpcUaCertificates::trustFolder(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("trusted"));
}

// The output arrays count only when this returns true; after a failure they may hold a rejected or
// an unsaved pair.
bool OpcUaCertificates::ensure(const QString& folder, const QString& applicationUri, QByteArray& certificate,
                               QByteArray& privateKey, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QDir dir(folder);
    const QString privateFolder = dir.filePath(QStringLiteral("private"));
    // mkpath creates `folder` itself as well, and succeeds when the folders already exist.
    if (!dir.mkpath(QStringLiteral("private")) || !dir.mkpath(QStringLiteral("trusted")))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    // Closed to other users before a new key is written into it.
    QFile::setPermissions(privateFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    certificate = readAll(certificateFile(folder));
    privateKey = readAll(keyFile(folder));
    // A certificate fits only its own key, so when either file is missing both are made again.
    if (!certificate.isEmpty() && !privateKey.isEmpty() && usable(certificate, applicationUri)) {
        // A key left readable by others is closed again.
        QFile::setPermissions(keyFile(folder), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return true;
    }
    qDebug().noquote() << QStringLiteral("OPC UA: creating the server certificate in %1").arg(folder);
    if (!create(applicationUri, certificate, privateKey))
        return fail(QStringLiteral("the server certificate could not be created"));
    if (!writeFile(keyFile(folder), privateKey, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1").arg(keyFile(folder)));
    if (!writeFile(certificateFile(folder), certificate,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        return fail(QStringLiteral("cannot write %1").arg(certificateFile(folder)));
    return true;
}

// Builds the new verifier completely before touching `verification`, so on an error the previous
// check stays in place.
UA_StatusCode OpcUaCertificates::installVerification(UA_CertificateVerification* verification, const QString& folder,
                                                     bool trustOnFirstUse, const UA_Logger* logger)
{
    if (!verification)
        return UA_STATUSCODE_BADINVALIDARGUMENT;
    std::vector<QByteArray> files;
    const QDir trust(trustFolder(folder));
    const QFileInfoList entries = trust.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& fi : entries) {
        QByteArray data = readAll(fi.filePath());
        // Skipped files are not counted in `trusted` either; a folder with nothing but empty files
        // trusts no one.
        if (data.isEmpty())
            continue;
        if (data.contains("-----BEGIN"))
            data.append('\0'); // the PEM reader wants the terminating NUL
        files.push_back(data);
    }
    // These views borrow from `files`, which must stay unchanged until the trust list has been
    // built.
    std::vector<UA_ByteString> list;
    for (const QByteArray& f : files)
        list.push_back(view(f));

    auto* check = new TrustFolderCheck;
    // Only the C struct may be zeroed; clearing the whole object would wreck its QString and QSet.
    std::memset(&check->inner, 0, sizeof(check->inner));
    check->folder = trust.absolutePath();
    check->trustOnFirstUse = trustOnFirstUse;
    check->trusted = int(list.size());
    const UA_StatusCode rc = UA_CertificateVerification_Trustlist(&check->inner, list.data(), list.size(), nullptr, 0,
                                                                   nullptr, 0);
    if (rc != UA_STATUSCODE_GOOD) {
        delete check;
        return rc;
    }
    check->inner.logging = logger;
    // The old check frees its own context here, before the memset wipes the pointer to it.
    if (verification->clear)
        verification->clear(verification);
    std::memset(verification, 0, sizeof(*verification));
    // Ownership of the check passes to `verification`; clearCheck() deletes it.
    verification->context = check;
    verification->verifyCertificate = verifyCertificate;
    verification->verifyApplicationURI = verifyApplicationUri;
    // These two are called with the outer struct. A function that reads the context would need a
    // wrapper like verifyApplicationUri() instead.
    verification->getExpirationDate = check->inner.getExpirationDate;
    verification->getSubjectName = check->inner.getSubjectName;
    verification->clear = clearCheck;
    verification->logging = logger;
    return UA_STATUSCODE_GOOD;
}
