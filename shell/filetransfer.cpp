/*
 * Connects to the host named in the actClamp widget's variable description and streams one file to
 * it. The constructor only arms the handlers and a timer; the connected signal later runs send(),
 * which queues header and content, asks for a disconnect and closes the dialog. Errors go through
 * displayError(), which also closes it. Written-byte reports reach showProgress(), which relies on
 * the header length send() stored.
 */
#include "filetransfer.h"
#include "ui_filetransfer.h"

#include "modalbox.h"

#include <datastore.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

fileTransfer::fileTransfer(QWidget* parent, QString fileName)
    : QDialog(parent), ui(new Ui::fileTransfer), tcpSocket(new QTcpSocket(this))
{
    ui->setupUi(this);
    m_store = ui->actClamp->dataStore();
    const QString host = QString::fromStdString(ui->actClamp->variableDescr().remoteInfo.connection());

    connect(tcpSocket, &QAbstractSocket::errorOccurred, this, &fileTransfer::displayError);

    tcpSocket->abort();
    // The connection is made in the event loop; a peer that has not answered within the
    // limit ends the transfer.
    connect(tcpSocket, &QAbstractSocket::connected, this, [this, fileName] {
        qDebug() << "Connected!";
        send(fileName);
    });
    // The socket can be deleted after its disconnect while the timer is still pending; the
    // QPointer then reads null instead of dangling.
    QPointer<QTcpSocket> socket(tcpSocket);
    QTimer::singleShot(kConnectTimeoutMs, this, [this, socket] {
        // Only an attempt still in lookup or connecting is ended; once connected, a transfer may
        // take longer than the limit.
        if (!socket || (socket->state() != QAbstractSocket::HostLookupState
                        && socket->state() != QAbstractSocket::ConnectingState))
            return;
        qDebug() << "file transfer: no connection within" << kConnectTimeoutMs << "ms";
        socket->abort();
        close();
    });
    tcpSocket->connectToHost(host, kReceiverPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void fileTransfer::send(const QString& fileName)
{
    QFile file(fileName);
    if (!file.exists()) {
        qDebug() << "unable to open file\n";
    } else if (!file.open(QIODevice::ReadOnly)) {
        // Sending the name alone would leave an empty file on the controller.
        qDebug() << "unable to read file" << fileName << file.errorString();
    } else {
        const QByteArray content = file.readAll();
        // A short or failed read sends nothing, not even the name, so the receiver never gets a
        // truncated file.
        if (file.error() != QFileDevice::NoError || content.size() != file.size()) {
            qDebug() << "unable to read file" << fileName << file.errorString();
        } else {
            QByteArray header = fileName.toLatin1();
            header.append('\0');
            // Includes the zero byte: "a.txt" gives 6. Set before the write so that showProgress()
            // can subtract it.
            m_headerLeft = header.size();
            tcpSocket->write(header);
            // The bar takes an int, so sizes above INT_MAX are capped here, and showProgress()
            // caps its value to match.
            ui->progressBar->setMaximum(int(qMin<qint64>(content.size(), INT_MAX)));
            ui->progressBar->setValue(0);
            connect(tcpSocket, &QAbstractSocket::disconnected, tcpSocket, &QObject::deleteLater);
            connect(tcpSocket, &QIODevice::bytesWritten, this, &fileTransfer::showProgress);
            const qint64 accepted = tcpSocket->write(content);
            qDebug("sent = %lld", static_cast<long long>(accepted));
        }
    }
    // Qt sends what is still queued before it closes the connection; abort() here would discard
    // it.
    tcpSocket->disconnectFromHost();
    close();
}

fileTransfer::~fileTransfer() = default;

void fileTransfer::displayError(QAbstractSocket::SocketError error)
{
    // The peer closing the connection gets no message, just the same closing steps.
    if (error != QAbstractSocket::RemoteHostClosedError) {
        QString text;
        switch (error) {
        case QAbstractSocket::HostNotFoundError:
            text = tr("The host PLC was not found. Please check the PLCs settings and if properly turned on.");
            break;
        case QAbstractSocket::ConnectionRefusedError:
            text = tr("The connection was refused by the peer. Make sure the filesink server is running, "
                      "and check that the PLC host name and port settings are correct.");
            break;
        default:
            text = tr("The following error occurred: %1.").arg(tcpSocket->errorString());
        }
        QMessageBox box(QMessageBox::Information, tr("Files Transfer Manager"), text, QMessageBox::Ok, this);
        ModalBox::exec(box);
    }
    tcpSocket->disconnectFromHost();
    close();
}

// One report may span header and content: with 6 header bytes left, a report of 10 adds 4 to
// m_sent.
void fileTransfer::showProgress(qint64 bytes)
{
    // The name and its zero byte go out first; only the file's bytes count.
    const qint64 header = qMin(bytes, m_headerLeft);
    m_headerLeft -= header;
    m_sent += bytes - header;
    ui->progressBar->setValue(int(qMin<qint64>(m_sent, ui->progressBar->maximum())));
}
