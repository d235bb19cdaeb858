#pragma once
// Client of the controller's graph server: keeps a TCP connection to port 7001 of the
// controller, gathers one 240008-byte injection-profile record at a time, scales its
// samples with the injection drive's constants and hands them to the injection graph page
// (graphClear, then addPoint per filling sample, then addPointHolding per holding sample).
// Everything runs in the GUI thread.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QTcpSocket;
class QTimer;
#include "tformgraphini.h"

// Logs a byte buffer in hexadecimal, 16 bytes a line.
void dumpHexBuffer(const unsigned char* buffer, int length);

class TGraphConn : public QObject {
    Q_OBJECT
public:
    static constexpr int kSamples = 10000;
    static constexpr int kRecordSize = 8 + kSamples * 24; // 240008
    static constexpr quint16 kGraphServerPort = 7001;
    enum State { Idle = 0, Connected = 1, Connecting = 2 };

    explicit TGraphConn(QObject* parent = nullptr);
    ~TGraphConn() override;

    int state() const { return m_state; }
    bool isConnected() const { return m_state == Connected; }
    int receivedBytes() const { return m_received; }
    // The page the records go to; without one the main window's injection graph page.
    void setGraphPage(TFormGraphIni* page) { m_page = page; }
    // The host asked at each attempt; without one the main window's controller host.
    void setHost(const QString& host) { m_host = host; }
    void setPort(quint16 port) { m_port = port; }

public slots:
    void handler();
    void Read();
    void connected();
    void socketError(int err);
    void socketClosed();
    void disconnectFromHost();

private:
    QString currentHost() const;
    TFormGraphIni* currentPage() const;
    int32_t field(int offset) const;
    void handOver();

    QTcpSocket* m_socket;
    QTimer* m_timer;
    int m_received = 0;
    QByteArray m_record;
    int m_state = Idle;
    int m_loggedState = -1; // the state last told in the log
    int m_loggedError = -1; // the socket error last told since the last connection
    QPointer<TFormGraphIni> m_page;
    QString m_host;
    quint16 m_port = kGraphServerPort;
};
