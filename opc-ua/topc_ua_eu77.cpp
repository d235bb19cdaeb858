#include "topc_ua_eu77.h"

#include "euromapinstances.h"
#include "freememory.h"
#include "opcuaaccesscontrol.h"
#include "opcuaasynccalls.h"
#include "opcuacallbacks.h"
#include "opcuacertificates.h"
#include "opcuaconnectiontrace.h"
#include "opcuaservercontext.h"
#include "opcuavalues.h"

#include "datastore.h"

#include <open62541/namespace_di_generated.h>
#include <open62541/namespace_imm2mes_generated.h>
#include <open62541/namespace_plastics_generated.h>
#include <open62541/plugin/log_stdout.h>
#include <open62541/server_config_default.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace {

// Texts written into nodes go through a 128-byte working buffer.
constexpr int kTextBytes = OpcUa::kNodeTextBytes;

std::shared_ptr<Mivo::DataStore> store()
{
    return PanelState::opcUaDataStore;
}

int storeInt(const char* name)
{
    auto s = store();
    return s ? s->getValueAsInt(name) : 0;
}

QString storeCString(const char* name)
{
    auto s = store();
    return s ? QString::fromUtf8(s->getCString(name).c_str()) : QString();
}

QString storeString(const char* name)
{
    auto s = store();
    return s ? QString::fromStdString(s->getValueAsString(name)) : QString();
}

UA_StatusCode writeStrings(UA_Server* server, UA_UInt32 id, const QStringList& texts)
{
    std::vector<QByteArray> bytes;
    for (const QString& t : texts)
        bytes.push_back(OpcUa::utf8Limited(t, kTextBytes));
    std::vector<UA_String> strings(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        strings[i].length = size_t(bytes[i].size());
        strings[i].data = reinterpret_cast<UA_Byte*>(bytes[i].data());
    }
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setArray(&v, strings.data(), strings.size(), &UA_TYPES[UA_TYPES_STRING]);
    return UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, id), v);
}

template <class T>
UA_StatusCode writeScalar(UA_Server* server, UA_UInt32 id, T value, int type)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setScalar(&v, &value, &UA_TYPES[type]);
    return UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, id), v);
}

// Ports of the servers of this process that exist (created, not yet deleted): a new server
// on the same port waits for the one before it, e.g. after Stop and Start at once.
std::mutex portsLock;
std::condition_variable portsChanged;
std::multiset<quint16> portsInUse;

bool claimPort(quint16 port, const std::atomic<bool>& running)
{
    std::unique_lock<std::mutex> lock(portsLock);
    while (running && portsInUse.count(port) != 0)
        portsChanged.wait_for(lock, std::chrono::milliseconds(100));
    if (!running)
        return false;
    portsInUse.insert(port);
    return true;
}

void releasePort(quint16 port)
{
    {
        std::lock_guard<std::mutex> lock(portsLock);
        const auto it = portsInUse.find(port);
        if (it != portsInUse.end())
            portsInUse.erase(it);
    }
    portsChanged.notify_all();
}

// The listening socket is made without address reuse, so that a port another server holds
// is never shared. Connections that an earlier server closed keep the port for a while
// (TIME_WAIT): when nothing but those holds the port (it cannot be bound and no server
// answers on it), the new server takes it over them (address reuse, which on Linux never
// lets a second server listen on a port). A port that a server holds is left to the
// start-up, which then fails.
bool onlyClosedConnectionsHold(const QString& host, quint16 port)
{
    QHostAddress address = host.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(host);
    if (address.isNull())
        return false; // a host name: the start-up finds out
    const QHostAddress probeTarget = host.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : address;
    const bool ipv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int rc = -1;
    if (ipv6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a.sin6_addr, &bytes, sizeof(bytes));
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(address.toIPv4Address());
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    }
    const int error = errno;
    ::close(fd);
    if (rc == 0 || error != EADDRINUSE)
        return false;
    QTcpSocket probe;
    probe.connectToHost(probeTarget, port);
    if (probe.waitForConnected(1000))
        return false; // a server holds it
    qDebug() << "OPC UA: port" << port << "is held by closed connections only; it is taken over them";
    return true;
}

// Longest sleep of the server thread: the server's own housekeeping needs no more.
constexpr int kMaxWaitMs = 200;

quint16 localPort(int fd, bool* listening)
{
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    int accepting = 0;
    socklen_t optLen = sizeof(accepting);
    *listening = ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &optLen) == 0 && accepting;
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return 0;
}

// The descriptor on which the server's event loop waits for its sockets: the epoll set that
// holds the server's listening socket. It is readable whenever one of the server's sockets
// has something to do, so the server thread can wait on it beside its wake descriptor.
// -1 when it cannot be found (the server thread then lets the event loop wait itself).
int serverEventDescriptor(quint16 port)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const QByteArray path = fds.filePath(name).toLocal8Bit();
        const ssize_t n = ::readlink(path.constData(), target, sizeof(target) - 1);
        if (n <= 0 || std::strcmp(target, "anon_inode:[eventpoll]") != 0)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + name);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (!line.startsWith("tfd:"))
                continue;
            bool ok = false;
            const int watched = line.mid(4).trimmed().split(' ').value(0).toInt(&ok);
            bool listening = false;
            if (ok && localPort(watched, &listening) == port && listening)
                return name.toInt();
        }
    }
    return -1;
}

// Deletes a server and its context; the calls it runs outside its thread end first.
void deleteServer(UA_Server* server)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (context && context->asyncCalls)
        context->asyncCalls->stop(server);
    UA_Server_delete(server);
    delete context;
}

} // namespace

topc_ua_eu77::topc_ua_eu77(QObject* parent)
    : QObject(parent)
{
    std::fputs("OPC-UA-Worker create\n", stdout);
    std::fflush(stdout);
}

topc_ua_eu77::~topc_ua_eu77()
{
    running = false;
    resultSent = false;
    m_slot->setServing(false);
    if (server) {
        deleteServer(server);
        server = nullptr;
        releasePort(options.port);
    }
}

void topc_ua_eu77::stop()
{
    running = false;
    m_slot->wake();
}

UA_Server* topc_ua_eu77::createServer()
{
    UA_ServerConfig config;
    std::memset(&config, 0, sizeof(config));
    if (UA_ServerConfig_setBasics_withPort(&config, options.port) != UA_STATUSCODE_GOOD) {
        UA_ServerConfig_clean(&config);
        return nullptr;
    }
    // A port that another server holds is not taken over.
    config.tcpReuseAddr = m_reusePort;
    if (!options.listenHost.isEmpty()) {
        const QByteArray url = QStringLiteral("opc.tcp://%1:%2").arg(options.listenHost).arg(options.port).toUtf8();
        UA_Array_delete(config.serverUrls, config.serverUrlsSize, &UA_TYPES[UA_TYPES_STRING]);
        config.serverUrls = static_cast<UA_String*>(UA_Array_new(1, &UA_TYPES[UA_TYPES_STRING]));
        config.serverUrlsSize = 1;
        config.serverUrls[0] = UA_STRING_ALLOC(url.constData());
    }
    const QByteArray applicationUri = OpcUaCertificates::applicationUri().toUtf8();
    UA_String_clear(&config.applicationDescription.applicationUri);
    config.applicationDescription.applicationUri = UA_STRING_ALLOC(applicationUri.constData());

    auto* context = new OpcUaServerContext;
    context->writeLevel = options.writeLevel;
    context->recipesFolder = options.recipesFolder;
    config.context = context;

    // Encrypted endpoints need the server's certificate; without one only the plain
    // endpoint is offered, for anonymous reading.
    QByteArray certificate;
    QByteArray key;
    QString error;
    bool secure = !options.securityFolder.isEmpty()
        && OpcUaCertificates::ensure(options.securityFolder, QString::fromUtf8(applicationUri), certificate, key, &error);
    if (!options.securityFolder.isEmpty() && !secure)
        qDebug().noquote() << QStringLiteral("OPC UA: %1; only the unencrypted endpoint is offered").arg(error);
    UA_ByteString cert = {size_t(certificate.size()), reinterpret_cast<UA_Byte*>(certificate.data())};
    UA_ByteString privateKey = {size_t(key.size()), reinterpret_cast<UA_Byte*>(key.data())};
    if (secure)
        secure = OpcUaCertificates::installVerification(&config.secureChannelPKI, options.securityFolder,
                                                        options.trustOnFirstUse, config.logging)
            == UA_STATUSCODE_GOOD;
    UA_StatusCode rc = UA_ServerConfig_addSecurityPolicyNone(&config, secure ? &cert : nullptr);
    const UA_String none = UA_STRING(const_cast<char*>("http://opcfoundation.org/UA/SecurityPolicy#None"));
    if (rc == UA_STATUSCODE_GOOD)
        rc = UA_ServerConfig_addEndpoint(&config, none, UA_MESSAGESECURITYMODE_NONE);
    if (rc == UA_STATUSCODE_GOOD && secure) {
        const UA_String policies[2] = {
            UA_STRING(const_cast<char*>("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256")),
            UA_STRING(const_cast<char*>("http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep"))};
        rc = UA_ServerConfig_addSecurityPolicyBasic256Sha256(&config, &cert, &privateKey);
        if (rc == UA_STATUSCODE_GOOD)
            rc = UA_ServerConfig_addSecurityPolicyAes128Sha256RsaOaep(&config, &cert, &privateKey);
        for (const UA_String& policy : policies)
            for (UA_MessageSecurityMode mode : {UA_MESSAGESECURITYMODE_SIGN, UA_MESSAGESECURITYMODE_SIGNANDENCRYPT})
                if (rc == UA_STATUSCODE_GOOD)
                    rc = UA_ServerConfig_addEndpoint(&config, policy, mode);
    }
    if (rc == UA_STATUSCODE_GOOD)
        rc = OpcUaAccessControl::install(&config, context);
    if (rc == UA_STATUSCODE_GOOD && secure)
        rc = OpcUaCertificates::installVerification(&config.sessionPKI, options.securityFolder,
                                                    options.trustOnFirstUse, config.logging);
    if (rc != UA_STATUSCODE_GOOD) {
        qDebug().noquote() << QStringLiteral("OPC UA: server configuration failed: %1")
                                  .arg(QString::fromLatin1(UA_StatusCode_name(rc)));
        UA_ServerConfig_clean(&config);
        delete context;
        return nullptr;
    }
    // Method calls that wait run outside this thread (opcuaasynccalls.h).
    std::shared_ptr<OpcUaServerSlot> slot = m_slot;
    context->asyncCalls = std::make_unique<OpcUaAsyncCalls>([slot] { slot->wake(); });
    OpcUaAsyncCalls::configure(&config);
    context->connectionRelay = OpcUaConnectionTrace::install(&config);
    UA_Server* created = nullptr;
    {
        OpcUaAsyncCalls::ServerCycles cycles(*context->asyncCalls, config.eventLoop);
        created = UA_Server_newWithConfig(&config);
    }
    if (!created)
        delete context;
    return created;
}

void topc_ua_eu77::process()
{
    resultSent = false;
    qDebug() << "Start OPC requested";

    if (!claimPort(options.port, running)) {
        emit finished();
        return;
    }
    m_reusePort = onlyClosedConnectionsHold(options.listenHost, options.port);
    server = createServer();
    if (!server) {
        releasePort(options.port);
        emit resultFailure(UA_STATUSCODE_BADUNEXPECTEDERROR);
        emit finished();
        return;
    }

    struct Model {
        UA_StatusCode (*load)(UA_Server*);
        const char* failure;
    };
    const Model models[] = {
        {namespace_di_generated, "Adding the DI namespace failed. Please check previous error output."},
        {namespace_plastics_generated,
         "Adding the PlasticsRubber/GeneralTypes namespace failed. Please check previous error output."},
        {namespace_imm2mes_generated,
         "Adding the PlasticsRubber/IMM2MES namespace failed. Please check previous error output."},
        {nullptr, "Adding the Euromap instance namespace failed. Please check previous error output."},
    };
    EuromapInstanceOptions instanceOptions;
    instanceOptions.namespaceUri = options.instanceUri.toStdString();
    instanceOptions.machineId = OpcUa::utf8Limited(options.machineId, 99).toStdString();
    for (const Model& m : models) {
        const UA_StatusCode rc = m.load ? m.load(server) : addEuromapInstancesNamespace(server, instanceOptions);
        if (rc != UA_STATUSCODE_GOOD) {
            UA_LOG_ERROR(UA_Log_Stdout, UA_LOGCATEGORY_SERVER, "%s", m.failure);
            deleteServer(server);
            server = nullptr;
            releasePort(options.port);
            emit resultFailure(UA_STATUSCODE_BADUNEXPECTEDERROR);
            emit finished();
            return;
        }
    }

    addActiveDataSet(server);
    qDebug() << "Starting OPC without error, so far......";

    UA_StatusCode status = UA_Server_run_startup(server);
    if (status != UA_STATUSCODE_GOOD)
        running = false;
    else {
        OpcUaAccessControl::restrictEndpoints(server);
        OpcUaAccessControl::restrictDiagnostics(server);
    }
    status = writeInitialValues();
    // Before the first serving step, which takes the first client in: a client that calls
    // at once finds the behaviour in place, and no method answers without it.
    if (running) {
        if (status == UA_STATUSCODE_GOOD)
            OpcUa::registerCallbacks(server);
        const int retired = OpcUa::retireUncallableMethods(server);
        qDebug() << "OPC UA: methods no client may call, published not executable:" << retired;
    }
    // Building the address space (and a first start's key) freed megabytes in this thread's
    // heap: handed back before serving rather than kept for the whole run.
    FreeMemory::handBack();

    // Work of the GUI thread runs after every serving step; posting it wakes the thread.
    const int serverEvents = running ? serverEventDescriptor(options.port) : -1;
    if (running) {
        m_slot->setServing(true);
        if (serverEvents < 0 || m_slot->wakeDescriptor() < 0) {
            qDebug() << "OPC UA: the server's sockets are not known; queued work runs every 20 ms";
            UA_Server_addRepeatedCallback(
                server, [](UA_Server* s, void* slot) { static_cast<OpcUaServerSlot*>(slot)->runQueued(s); },
                m_slot.get(), 20.0, nullptr);
        }
    }
    if (running)
        OpcUaServerContext::of(server)->asyncCalls->start(server, OpcUa::incomingCaller);
    while (running) {
        serveStep(serverEvents);
        if (!resultSent) {
            resultSent = true;
            emit resultReady(status);
        }
    }

    resultSent = false;
    m_slot->setServing(false);
    // Every call taken is answered before the server shuts down.
    OpcUaServerContext::of(server)->asyncCalls->stop(server);
    UA_Server_run_shutdown(server);
    deleteServer(server);
    server = nullptr;
    releasePort(options.port);
    qDebug() << "OPC server deleted";
    emit finished();
}

void topc_ua_eu77::serveStep(int serverEvents)
{
    const int wakeFd = m_slot->wakeDescriptor();
    OpcUaAsyncCalls& calls = *OpcUaServerContext::of(server)->asyncCalls;
    if (serverEvents < 0 || wakeFd < 0) {
        UA_Server_run_iterate(server, true);
        m_slot->runQueued(server);
        calls.deliver(server);
        return;
    }
    // Due timed tasks and the network events waiting now, without sleeping.
    UA_Server_run_iterate(server, false);
    m_slot->takeWake();
    m_slot->runQueued(server);
    calls.deliver(server);
    if (!running)
        return;
    // Sleep until a socket of the server has something, the next timed task is due (rounded
    // up: waking a little early would only spin) or the GUI thread wakes the thread.
    UA_EventLoop* loop = UA_Server_getConfig(server)->eventLoop;
    const UA_DateTime left = loop->nextCyclicTime(loop) - loop->dateTime_nowMonotonic(loop);
    int timeoutMs = kMaxWaitMs;
    if (left <= 0)
        timeoutMs = 0;
    else if (left < UA_DateTime(kMaxWaitMs) * UA_DATETIME_MSEC)
        timeoutMs = int((left + UA_DATETIME_MSEC - 1) / UA_DATETIME_MSEC);
    pollfd fds[2] = {{serverEvents, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
}

UA_StatusCode topc_ua_eu77::writeInitialValues()
{
    UA_StatusCode status = UA_STATUSCODE_GOOD;
    auto check = [&status](UA_StatusCode rc) {
        status = rc;
        if (rc != UA_STATUSCODE_GOOD)
            qDebug() << QStringLiteral("[1] Writing value to OPCUA server error=%1").arg(UA_StatusCode_name(rc));
    };
    const auto one = [](const QString& t) { return QStringList{t}; };

    check(writeScalar<UA_UInt32>(server, 6098, UA_UInt32(storeInt("RSMldCav")), UA_TYPES_UINT32));
    check(writeScalar<UA_Int32>(server, 6027, OpcUa::machineModeFromStatus(OpcUa::currentStatusFlags()),
                                UA_TYPES_INT32));
    check(writeStrings(server, 6032, one(storeCString("MICustName"))));
    check(writeStrings(server, 6033, one(startTexts.jobDescription)));
    check(writeStrings(server, 6034, one(storeCString("OrderIDCode"))));
    check(writeStrings(server, 6040, one(storeCString("WhareName"))));
    check(writeStrings(server, 6037, one(storeCString("WhareIDCode"))));
    check(writeStrings(server, 6038, one(startTexts.datasetDescription)));
    check(writeStrings(server, 6096, one(storeCString("MoldIDCode"))));
    check(writeStrings(server, 6039, one(startTexts.datasetName)));
    check(writeStrings(server, 6035, one(startTexts.materialName)));
    check(writeScalar<UA_UInt64>(server, 6036, UA_UInt64(qint64(storeInt("SCntGodPrd"))), UA_TYPES_UINT64));
    check(writeScalar<UA_UInt64>(server, 6097, UA_UInt64(qint64(storeInt("SCntGodLot"))), UA_TYPES_UINT64));
    check(writeScalar<UA_Double>(server, 6095, OpcUa::expectedCycleTimeMs(), UA_TYPES_DOUBLE));
    check(writeStrings(server, 6010, one(storeString("MIMachIDNum"))));
    {
        const QByteArray text = OpcUa::utf8Limited(startTexts.machineType, kTextBytes);
        UA_LocalizedText lt;
        lt.locale = UA_STRING(const_cast<char*>("en"));
        lt.text.length = size_t(text.size());
        lt.text.data = reinterpret_cast<UA_Byte*>(const_cast<char*>(text.constData()));
        check(writeScalar<UA_LocalizedText>(server, 6009, lt, UA_TYPES_LOCALIZEDTEXT));
    }
    check(writeStrings(server, 6006, one(QStringLiteral("LogicLab3 ") + startTexts.controllerVersion)));
    check(writeStrings(server, 6083,
                       {startTexts.panelVersion, QStringLiteral("prova riga array 2"),
                        QStringLiteral("prova riga array 3")}));
    return status;
}

topc_ua_eu77* startOpcUaWorker(QThread*& thread, const OpcUaStartTexts& texts, const OpcUaServerOptions& options)
{
    thread = new QThread();
    auto* worker = new topc_ua_eu77();
    worker->startTexts = texts;
    worker->options = options;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &topc_ua_eu77::process);
    QObject::connect(worker, &topc_ua_eu77::finished, thread, &QThread::quit);
    QObject::connect(worker, &topc_ua_eu77::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return worker;
}

OpcUaServerSlot::OpcUaServerSlot()
    : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

OpcUaServerSlot::~OpcUaServerSlot()
{
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool OpcUaServerSlot::post(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_serving)
            return false;
        m_jobs.push_back(std::move(job));
    }
    wake();
    return true;
}

void OpcUaServerSlot::wake()
{
    if (m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    // Never blocks: a full counter means a wake is pending already.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
}

void OpcUaServerSlot::takeWake()
{
    if (m_wakeFd < 0)
        return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof(count));
}

bool OpcUaServerSlot::serving() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_serving;
}

void OpcUaServerSlot::setServing(bool serving)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_serving = serving;
    if (!serving)
        m_jobs.clear();
}

void OpcUaServerSlot::runQueued(UA_Server* server)
{
    std::vector<Job> jobs;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        jobs.swap(m_jobs);
    }
    for (Job& job : jobs)
        job(server);
}
