#include "tgraphconn.h"

#include "pagegraph.h"
#include "processvalues.h"
#include "tformgraphini.h"
#include "tracedriveconstants.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>

void dumpHexBuffer(const unsigned char* buffer, int length)
{
    if (!buffer || length <= 0)
        return;
    QString line;
    for (int i = 0; i < length; ++i) {
        line += QString::asprintf("%02X ", buffer[i]);
        if ((i + 1) % 16 == 0) {
            qDebug().noquote() << line;
            line.clear();
        }
    }
    if (!line.isEmpty())
        qDebug().noquote() << line;
}

TGraphConn::TGraphConn(QObject* parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_timer(new QTimer(this))
    , m_record(kRecordSize, '\0')
{
    connect(m_socket, &QTcpSocket::readyRead, this, &TGraphConn::Read);
    connect(m_socket, &QTcpSocket::connected, this, &TGraphConn::connected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError err) { socketError(int(err)); });
    connect(m_socket, &QTcpSocket::disconnected, this, &TGraphConn::socketClosed);
    connect(m_timer, &QTimer::timeout, this, &TGraphConn::handler);
    m_timer->start(500);
}

TGraphConn::~TGraphConn() = default;

QString TGraphConn::currentHost() const
{
    if (!m_host.isNull())
        return m_host;
    return PanelState::plcHost;
}

TFormGraphIni* TGraphConn::currentPage() const
{
    return m_page;
}

void TGraphConn::handler()
{
    // Told once per change of state: a server that stays away is not told at every attempt.
    const int found = m_state;
    if (found != m_loggedState && (found == Idle || found == Connected)) {
        if (found == Idle)
            qDebug() << "[GRAPH] TRYING TO CONNECT TO GRAPH SERVER...";
        else
            qDebug() << "[GRAPH] CONNECTED TO GRAPH SERVER...";
        m_loggedState = found;
    }
    if (found == Idle) {
        m_state = Connecting;
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->abort();
        m_socket->connectToHost(currentHost(), m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
}

void TGraphConn::connected()
{
    qDebug() << "[GRAPH] CONNECTED TO GRAPH SERVER";
    m_state = Connected;
    m_loggedError = -1;
    // A new connection starts a new stream: its first byte is the first byte of a record.
    m_received = 0;
}

void TGraphConn::socketError(int err)
{
    // Every attempt fails alike while no server listens: an error is told again only when
    // it changes or after a connection.
    if (err != m_loggedError)
        qDebug().noquote() << QStringLiteral("[GRAPH] : FATAL ERROR: SOCKET ERROR :%1").arg(err);
    m_loggedError = err;
    m_state = Idle;
    m_received = 0;
}

void TGraphConn::socketClosed()
{
    qDebug() << "[GRAPH] DISCONNECTED FROM GRAPH SERVER";
    m_state = Idle;
    m_received = 0;
}

void TGraphConn::disconnectFromHost()
{
    if (m_state != Connected)
        return;
    m_timer->stop();
    m_socket->disconnectFromHost();
}

void TGraphConn::Read()
{
    // Gather as many whole records as have arrived: a record that is complete in the
    // socket's buffer is drawn now, not only when further data arrive.
    while (m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_record.data() + m_received, kRecordSize - m_received);
        if (n < 0) {
            qDebug() << "[GRAPH] FATAL ERROR: ERROR READING SOCKET";
            m_state = Idle;
            m_received = 0;
            return;
        }
        if (n == 0)
            return;
        m_received += int(n);
        if (m_received < kRecordSize)
            return;
        const int32_t count = field(0);
        const int32_t holdStart = field(4);
        // Holding start 0: no holding part; else the holding part runs from that sample to
        // the last, so it must begin before the count (its time range is read from it).
        if (count >= 1 && count <= kSamples - 1 && holdStart >= 0 && holdStart < count) {
            handOver();
        } else if (count >= 1 && count <= kSamples - 1 && holdStart >= count && holdStart <= kSamples - 1) {
            qDebug().noquote() << QStringLiteral("[GRAPH] RECORD DROPPED: holding start %1 not below the sample count %2")
                                      .arg(holdStart)
                                      .arg(count);
        }
        m_received = 0;
    }
}

int32_t TGraphConn::field(int offset) const
{
    const auto* b = reinterpret_cast<const unsigned char*>(m_record.constData()) + offset;
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

void TGraphConn::handOver()
{
    const TraceDriveConstants c = traceDriveConstants();
    const double bit2mm = c.bit2mmInj;
    const double bit2mmsec = c.bit2mmsecInj;
    const double pressNom = c.press_nom;
    const int n = field(0);
    const int h = field(4);
    auto time = [this](int i) { return field(8 + 24 * i); };
    auto pos = [this](int i) { return field(12 + 24 * i); };
    auto speed = [this](int i) { return field(16 + 24 * i); };
    auto prs = [this](int i) { return field(20 + 24 * i); };
    auto setSpeed = [this](int i) { return field(24 + 24 * i); };
    auto setPrs = [this](int i) { return field(28 + 24 * i); };
    // A product outside the int range (a non-finite scale from a 0 divisor on the set-up
    // page) is never converted: it is passed on as it is, without its sign.
    auto scaledSpeed = [bit2mmsec](int32_t raw) {
        const double v = std::trunc(double(raw) * bit2mmsec);
        if (!(std::fabs(v) < 2147483648.0))
            return float(std::fabs(v));
        return float(std::abs(int32_t(v)));
    };

    float start;
    float stop;
    float timeHoldStop;
    if (h >= 1) {
        start = float(pos(0) * bit2mm);
        stop = float(pos(h - 1) * bit2mm);
        timeHoldStop = float(time(n - 1) * 0.001 - time(h) * 0.001);
    } else {
        start = float(pos(0) * bit2mm);
        stop = float(pos(n - 1) * bit2mm);
        timeHoldStop = 0.0f;
    }
    TFormGraphIni* page = currentPage();
    if (page)
        page->graphClear(start, stop, timeHoldStop);

    long long maxSpeed = 0;
    const int fillCount = h == 0 ? n : h;
    for (int i = 0; i < fillCount; ++i) {
        maxSpeed = std::max<long long>(maxSpeed, std::llabs(speed(i)));
        if (page)
            page->addPoint(float(time(i) * 0.001), float(pos(i) * bit2mm), scaledSpeed(speed(i)),
                           float(prs(i) * pressNom / 32768.0), scaledSpeed(setSpeed(i)),
                           float(setPrs(i) * pressNom / 4096.0));
    }
    if (h >= 1) {
        const double t0 = time(h) * 0.001;
        for (int i = h; i < n; ++i) {
            maxSpeed = std::max<long long>(maxSpeed, std::llabs(speed(i)));
            if (page)
                page->addPointHolding(float(time(i) * 0.001 - t0), float(pos(i) * bit2mm),
                                      scaledSpeed(speed(i)), float(prs(i) * pressNom / 32768.0),
                                      scaledSpeed(setSpeed(i)), float(setPrs(i) * pressNom / 4096.0));
        }
    }
    const int mid = fillCount / 2;
    const int positions = PanelState::pageGraph ? int(PanelState::pageGraph->fillingPosition.size()) : 0;
    qDebug().noquote() << QString::asprintf(
        "[GRAPH] maxspeed=%f bit2mmsecInj=%f press_nom=%f bit2mmInj=%f endTime=%f lastfill=%d setprs=%d "
        "prs=%f size=%d\nsetPrsHolding=%d",
        double(maxSpeed), bit2mmsec, pressNom, bit2mm, double(timeHoldStop), fillCount, setPrs(mid),
        prs(mid) * pressNom / 32768.0, positions, setPrs(h + (n - h) / 2));
}
