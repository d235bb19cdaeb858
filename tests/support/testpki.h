#pragma once
// A certificate authority and a server certificate for 127.0.0.1 made with openssl in a
// temporary folder, for HTTPS stand-ins on loopback that the code under test must trust.
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

namespace PressconTest {

class TestPki {
public:
    // False (with the reason in the debug log) when openssl is missing or fails.
    bool make()
    {
        if (!m_dir.isValid())
            return false;
        QFile ext(m_dir.filePath("server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1\n");
        ext.close();
        if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                      "-days", "2", "-subj", "/CN=presscon test CA", "-addext",
                      "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
            || !openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                         "-subj", "/CN=127.0.0.1"})
            || !openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}))
            return false;
        ca = QSslCertificate::fromPath(m_dir.filePath("ca.pem"));
        certificate = QSslCertificate::fromPath(m_dir.filePath("server.pem")).value(0);
        QFile keyFile(m_dir.filePath("server.key"));
        if (keyFile.open(QIODevice::ReadOnly))
            key = QSslKey(&keyFile, QSsl::Rsa);
        return ca.size() == 1 && !certificate.isNull() && !key.isNull();
    }

    QList<QSslCertificate> ca;   // to trust
    QSslCertificate certificate; // the server's, for 127.0.0.1
    QSslKey key;

private:
    bool openssl(const QStringList& arguments)
    {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.start(QStringLiteral("openssl"), arguments);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning() << "openssl" << arguments << p.readAllStandardError();
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
};

} // namespace PressconTest
