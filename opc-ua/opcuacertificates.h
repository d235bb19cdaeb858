#pragma once
// The server's certificate and key, and the client certificates it trusts, all in one
// folder of the working folder:
//   <folder>/server_cert.der          the server's certificate (created at first start)
//   <folder>/private/server_key.der   its private key (mode 0600, folder 0700)
//   <folder>/trusted/                 client certificates that are trusted (DER or PEM)
// The certificate is made once and reused; it is made again only when it is missing,
// unreadable, expired or names another application URI.
#include <open62541/server.h>

#include <QByteArray>
#include <QString>

class OpcUaCertificates {
public:
    // The server's application URI (also in its certificate).
    static QString applicationUri();

    // Reads the certificate and key of `folder`, or creates them (2048-bit RSA, ten years).
    // False with a reason when neither works.
    static bool ensure(const QString& folder, const QString& applicationUri, QByteArray& certificate,
                       QByteArray& privateKey, QString* error = nullptr);

    // Client certificates are checked against the trust folder (read at server start). An
    // unknown one is refused, unless `trustOnFirstUse`: then, when the encrypting security
    // policies can take it (RSA, 2048 to 4096 bits, within its validity), it is trusted and
    // kept in the trust folder. Replaces the check held in `verification`.
    static UA_StatusCode installVerification(UA_CertificateVerification* verification, const QString& folder,
                                             bool trustOnFirstUse, const UA_Logger* logger);

    // File names inside the folder.
    static QString certificateFile(const QString& folder);
    static QString keyFile(const QString& folder);
    static QString trustFolder(const QString& folder);
};
