#pragma once
// Sends one file to the controller's file receiver (TCP port 3000) from inside the panel,
// with a progress bar: the file name as given, one zero byte, then the file's bytes; the
// end of the connection ends the file. The whole transfer, the connection too, is started
// by the constructor and completes in the event loop.
#include <QAbstractSocket>
#include <QDialog>
#include <QString>

#include <memory>

class QTcpSocket;

namespace Mivo {
class DataStore;
}
namespace Ui {
class fileTransfer;
}

class fileTransfer : public QDialog {
    Q_OBJECT
public:
    static const quint16 kReceiverPort = 3000;
    static const int kConnectTimeoutMs = 1000;

    fileTransfer(QWidget* parent, QString fileName);
    ~fileTransfer() override;

    // Bytes of the file handed to the connection so far.
    qint64 bytesSent() const { return m_sent; }

public slots:
    void displayError(QAbstractSocket::SocketError error);
    void showProgress(qint64 bytes);

private:
    void send(const QString& fileName);

    std::unique_ptr<Ui::fileTransfer> ui;
    QTcpSocket* tcpSocket;
    std::shared_ptr<Mivo::DataStore> m_store;
    qint64 m_headerLeft = 0; // name bytes not yet reported as written
    qint64 m_sent = 0;
};
